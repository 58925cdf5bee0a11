/*
 * Builds placement requests, sends them through callKio_ and turns the answer into a
 * null-terminated array of host names. vq_placereq and vq_placeofhosts differ in how they fill the
 * name slots and the scope; both end in placement_, which adds the asking host, makes the call and
 * hands the decoded answer to placeHostnames_. The answer and the array are kept in g_pl between
 * calls, and the array borrows its strings from the answer, so cleanupPlacement releases both
 * together.
 */
#include "base/hosts/placement.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/hosts/cluster_info.h"
#include "base/wire/conn_table.h"
#include "base/conf/env_startup.h"
#include "base/hosts/kio_call.h"
#include "base/hosts/name_service.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/xdr_prim.h"

placeReply *placeReplyPtr = nullptr;

namespace {

const int kReqPlacement = 1;
const int kReqSyntax = 11;

// The array in hostnames is allocated here, but its strings belong to reply.entries and must not
// be freed through it.
struct PlacementState {
    placeReply reply;   // entries live in the codec's kept block
    char **hostnames;   // the last result list
};

PlacementState g_pl;

// Slots not yet filled are null, which free ignores, so a half-built request can be passed. The
// reset fields make a second call harmless.
void freeNames(decisionReq *req) {
    if (req->names != nullptr) {
        for (int i = 0; i < req->nameCount; i++) free(req->names[i]);
        free(req->names);
    }
    req->names = nullptr;
    req->nameCount = 0;
}

// A zeroed name array of n slots, or null with vqerrno 23.
char **newNames(int n) {
    auto *names = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
    if (names == nullptr) vqerrno = 23;
    return names;
}

// Gives 0 for a missing answer, missing entries or a negative host count, so loops bounded by it
// never touch a null array.
int entryCount(const placeReply *reply) {
    return reply != nullptr && reply->entries != nullptr && reply->nHost > 0 ? reply->nHost : 0;
}

// The tasks an answer places, or -1 when an entry's count is negative.
int64_t taskTotal(const placeReply *reply) {
    // Summed in 64 bits because int counts can exceed an int together: two entries of 2000000000
    // tasks give 4000000000, which placeHostnames_ refuses.
    int64_t total = 0;
    for (int i = 0; i < entryCount(reply); i++) {
        if (reply->entries[i].taskCount < 0) return -1;
        total += reply->entries[i].taskCount;
    }
    return total;
}

}  // namespace

char **placeHostnames_(const placeReply *reply, int *numHosts) {
    int nHost = entryCount(reply);
    int64_t total = taskTotal(reply);
    // The limit is one below INT_MAX because the array needs one more slot for the closing null.
    if (total < 0 || total > INT_MAX - 1) {
        vqerrno = 84;
        return nullptr;
    }
    free(g_pl.hostnames);
    g_pl.hostnames = nullptr;
    auto *list = static_cast<char **>(calloc(static_cast<size_t>(total) + 1, sizeof(char *)));
    if (list == nullptr) {
        vqerrno = 23;
        return nullptr;
    }
    int64_t k = 0;
    for (int i = 0; i < nHost; i++) {
        // Entries A with 2 tasks and B with 1 give A, A, B, null; an entry with 0 tasks adds
        // nothing. calloc has already set the closing null.
        for (int t = 0; t < reply->entries[i].taskCount; t++) list[k++] = reply->entries[i].hostName;
    }
    g_pl.hostnames = list;
    if (numHosts != nullptr) *numHosts = static_cast<int>(total);
    return list;
}

char **placement_(const char *resReq, decisionReq *req, const char *fromHost, int *numHosts) {
    if (req == nullptr) {
        vqerrno = 3;
        return nullptr;
    }
    if (initenv_(nullptr, nullptr) < 0) {
        // The names were handed over by the caller, so they are released even though nothing has
        // been sent yet.
        freeNames(req);
        return nullptr;
    }
    // The length test must come before the requirement is copied into the request's fixed buffer
    // below.
    if (req->numHosts < 1 || vq_strlen(resReq) > VQ_RESREQ_MAXLEN || req->names == nullptr ||
        req->nameCount < 1) {
        freeNames(req);
        vqerrno = 3;
        return nullptr;
    }
    const char *asking = fromHost != nullptr ? fromHost : vq_getmyhostname2();
    if (asking == nullptr) {
        freeNames(req);
        vqerrno = 46;
        return nullptr;
    }
    free(req->names[0]);
    req->names[0] = putstr_(asking);
    if (req->names[0] == nullptr) {
        freeNames(req);
        vqerrno = 23;
        return nullptr;
    }
    size_t n = vq_strlen(resReq);
    if (resReq != nullptr) memcpy(req->resReq, resReq, n);
    req->resReq[n] = '\0';

    // Taken before the call, so the answer is measured against the count that was asked for.
    const int asked = req->numHosts;
    int rc = callKio_(kReqPlacement, req, xdrElemCodecOf<xdr_decisionReq>, &g_pl.reply,
                      xdrElemCodecOf<xdr_placeReply>, nullptr, KIO_CALL_TCP, nullptr);
    // The names serve the request alone, so one release here covers both the failed and the
    // successful call.
    freeNames(req);
    if (rc < 0) return nullptr;
    // Set before the answer is checked, so cleanupPlacement can release the entries of an answer
    // that is refused below.
    placeReplyPtr = &g_pl.reply;
    // The answer sizes the result: more tasks than hosts asked is no answer
    // to this question.
    if (taskTotal(&g_pl.reply) > asked) {
        vqerrno = 84;
        return nullptr;
    }
    return placeHostnames_(&g_pl.reply, numHosts);
}

char **vq_placereq(const char *resReq, int *numHosts, int options, const char *fromHost) {
    decisionReq req{};
    req.scope = 0;
    req.options = options;
    strcpy(req.hostField, " ");
    req.numHosts = numHosts != nullptr ? *numHosts : 1;
    // PLACE_ALL_HOSTS serves as an upper bound here; with PLACE_EXACT left on, the request would
    // demand exactly 99999 hosts.
    if (req.numHosts == 0) {
        req.numHosts = PLACE_ALL_HOSTS;
        req.options &= ~PLACE_EXACT;
    }
    char **conns = vq_findmyconnections();
    if (conns == nullptr) return nullptr;
    int nConn = 0;
    while (conns[nConn] != nullptr) nConn++;
    // Slot 0 stays null until placement_ fills it, so 3 connections need 4 slots, with the copies
    // in slots 1 to 3.
    req.names = newNames(nConn + 1);
    if (req.names == nullptr) return nullptr;
    req.nameCount = nConn + 1;
    for (int i = 0; i < nConn; i++) {
        req.names[i + 1] = putstr_(conns[i]);
        if (req.names[i + 1] == nullptr) {
            freeNames(&req);
            vqerrno = 23;
            return nullptr;
        }
    }
    return placement_(resReq, &req, fromHost, numHosts);
}

char **vq_placeofhosts(const char *resReq, int *numHosts, int options, const char *fromHost,
                       char **hostList, int listSize) {
    if (listSize <= 0 || hostList == nullptr) {
        vqerrno = 3;
        return nullptr;
    }
    decisionReq req{};
    req.scope = 1;
    req.options = options;
    strcpy(req.hostField, " ");
    req.numHosts = numHosts != nullptr ? *numHosts : 1;
    // A count of 0 asks for up to as many hosts as were listed: a list of 5 gives 5, without the
    // demand for an exact number.
    if (req.numHosts == 0) {
        req.numHosts = listSize;
        req.options &= ~PLACE_EXACT;
    }
    // Keeps listSize + 1 below from overflowing.
    if (listSize > INT_MAX - 1) {
        vqerrno = 3;
        return nullptr;
    }
    req.names = newNames(listSize + 1);
    if (req.names == nullptr) return nullptr;
    req.nameCount = listSize + 1;
    for (int i = 0; i < listSize; i++) {
        const char *name = hostList[i];
        char official[KIO_HOSTNAME_LEN + 1];
        const char *keep = nullptr;
        // A cluster name goes out as given, any other name as the official host name. One entry
        // that is neither fails the whole request.
        if (name != nullptr && vq_isclustername(name) > 0)
            keep = name;
        else if (name != nullptr && ns_getHostNameByName_(name, official, sizeof official) != nullptr)
            keep = official;
        if (keep == nullptr) {
            freeNames(&req);
            vqerrno = 3;
            return nullptr;
        }
        req.names[i + 1] = putstr_(keep);
        if (req.names[i + 1] == nullptr) {
            freeNames(&req);
            vqerrno = 23;
            return nullptr;
        }
    }
    return placement_(resReq, &req, fromHost, numHosts);
}

int cleanupPlacement(void) {
    if (placeReplyPtr != nullptr) {
        // The free routine takes a header along with the codec, so one with the current version is
        // made up for it.
        RUKHeader h{};
        h.version = RUK_HEADER_VERSION;
        xdr_vqdfree(xdrElemCodecOf<xdr_placeReply>, placeReplyPtr, &h);
        placeReplyPtr = nullptr;
    }
    // Drops the pointers into the released entries, so the next call starts from an empty answer.
    g_pl.reply = placeReply{};
    // The result list points into the answer just released.
    free(g_pl.hostnames);
    g_pl.hostnames = nullptr;
    return 0;
}

// No reply buffer or codec is passed, so the daemon's verdict arrives purely as the status of the
// call.
int expSyntax_(const char *resReq) {
    if (initenv_(nullptr, nullptr) < 0) return -1;
    stringLen s{const_cast<char *>(resReq != nullptr ? resReq : " "), KIO_RESREQ_LEN};
    return callKio_(kReqSyntax, &s, xdrElemCodecOf<xdr_stringLen>, nullptr, nullptr, nullptr, 0, nullptr) < 0
               ? -1
               : 0;
}
