// The global policy daemon client; see batch/extras/grl_ctrl.h.
#include "batch/extras/grl_ctrl.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/conf/master_list.h"
#include "base/hosts/cluster_info.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/extras/debug_req.h"

namespace {

// The replies the queries hand out.
struct GrlQueryState {
    globalFairshareConfReply conf{};
    globalFairshareLoadReply load{};
    globalPolicyStatusReply status{};
};
// One set for the whole process. The pointers the queries return lead into these replies, so
// callers must not free them, and they last until the next query of the same kind or
// grlQueryCleanup_.
GrlQueryState gGrl;

// Turns a typed codec into the void * signature the exchange takes. The codec is a template
// argument, so each instantiation is an ordinary function that can be passed by pointer.
template <typename T, bool_t (*Codec)(XDR *, T *, VQDHeader *)>
bool_t asBody(XDR *x, void *b, VQDHeader *h) {
    return Codec(x, static_cast<T *>(b), h);
}

// Frees each string, then the array, and nulls the caller's pointer, so a second call returns at
// the first test even though the count is left unchanged.
void freeTexts(int32_t count, char ***texts) {
    if (*texts == nullptr) return;
    for (int32_t i = 0; i < count; i++) free((*texts)[i]);
    free(*texts);
    *texts = nullptr;
}

// Sends a query without authentication; 0 when the daemon answered
// (vqberrno its status, the reply decoded for 0 and the statuses given).
int grlQuery(int code, void *req, vqdBodyCodec reqCodec, int reqSize, void *reply, vqdBodyCodec replyCodec,
             const int *statuses, int numStatuses) {
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = static_cast<short>(code);
    // The statuses listed are non-zero answers that still carry a reply body. The queries need
    // this to learn which name was refused.
    return vqbExchangeReply_(VQB_ROUTE_GRL, nullptr, &hdr, nullptr, req, reqCodec, reqSize, reply, replyCodec,
                             nullptr, statuses, numStatuses);
}

// The replies kept until the next query go back with vqb_memcleanup.
void registerCleanup() {
    // The wrapper exists to supply an int result, as grlQueryCleanup_ returns nothing.
    register4cleanup(
        []() {
            grlQueryCleanup_();
            return 0;
        },
        "vqb_globalPolicyQuery");
}

}  // namespace

// Sends a restart request to the daemon; other operation codes are refused before anything is
// allocated or sent. The steps run in order: cluster check, master list, candidate test,
// authentication, exchange. The third argument is ignored.
int vqb_grlCtrl(int opCode, const char *text, int) {
    if (opCode != GRL_CTRL_RESTART) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    char *copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    // Starts as failure, so a step that stops the sequence before the exchange ends in -1 without
    // setting cc itself.
    int cc = -1;
    if (checkGrlCluster_() == 0) {
        initMasterList_();
        vqdAuth auth{};
        if (!getIsMasterCandidate_()) {
            vqberrno = VQBE_NOT_MASTER_CANDIDATE;
        } else if (authTicketTokens_(&auth, nullptr, nullptr) == 0) {
            grlCtrlReq req{opCode, copy, 0};
            VQDHeader hdr;
            initVQDHeader_(&hdr);
            hdr.opCode = GRL_CTRL;
            // The size is 48 plus the text length, 58 for ten characters. Capping the scan at
            // INT_MAX - 48 keeps the sum within int.
            cc = vqbExchange_(VQB_ROUTE_GRL, nullptr, &hdr, &auth, &req, asBody<grlCtrlReq, xdr_grlCtrlReq>,
                              48 + static_cast<int>(strnlen(copy, INT_MAX - 48)), nullptr, nullptr, nullptr);
        }
    }
    free(copy);
    return cc < 0 ? -1 : 0;
}

// Uses *count both ways: the number of names going in, the number of policies coming out. On
// VQBE_NO_GRL_POLICY it returns null and *count becomes the reply's badName; on other failures
// *count keeps its input value. Callers therefore need vqberrno to interpret a null result.
globalFairshareConfEnt *vqb_globalFairshareConf(char **names, int *count) {
    if (count == nullptr || *count < 0 || (*count > 0 && names == nullptr)) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    registerCleanup();
    // The previous reply goes before the new request is encoded, so names must not point into it,
    // and earlier results are lost even if this query fails. A bad argument returns above and
    // leaves them intact.
    freeGlobalFairshareConfReply(&gGrl.conf);
    gGrl.conf = globalFairshareConfReply{};
    // Only borrows the caller's names, which is why the request is not passed to
    // freeGlobalFairshareConfReq.
    globalFairshareConfReq req{*count, names};
    static const int kDecoded[] = {VQBE_NO_GRL_POLICY};
    if (grlQuery(GRL_FS_CONF, &req, asBody<globalFairshareConfReq, xdr_globalFairshareConfReq>,
                 static_cast<int>(xdrsize_globalFairshareConfReq(&req)) + 8, &gGrl.conf,
                 asBody<globalFairshareConfReply, xdr_globalFairshareConfReply>, kDecoded, 1) < 0)
        return nullptr;
    if (vqberrno == VQBE_NO_GRL_POLICY) {
        *count = gGrl.conf.badName;
        return nullptr;
    }
    if (vqberrno != 0) return nullptr;
    *count = gGrl.conf.numPolicies;
    return gGrl.conf.policies;
}

globalFairshareLoadEnt *vqb_globalFairshareLoad(char **names, int *count, char *cluster) {
    if (count == nullptr || *count < 0 || (*count > 0 && names == nullptr)) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    registerCleanup();
    freeGlobalFairshareLoadReply(&gGrl.load);
    gGrl.load = globalFairshareLoadReply{};
    // With a count of 0 the names pointer is replaced by null, so whatever the caller passed there
    // is not used.
    globalFairshareLoadReq req{*count, *count > 0 ? names : nullptr, cluster};
    // Both statuses bring a decoded reply, but only VQBE_NO_GRL_POLICY changes *count.
    // VQBE_NO_GRL_PARTICIPANT falls to the general test below and returns null with *count
    // untouched.
    static const int kDecoded[] = {VQBE_NO_GRL_POLICY, VQBE_NO_GRL_PARTICIPANT};
    if (grlQuery(GRL_FS_LOAD, &req, asBody<globalFairshareLoadReq, xdr_globalFairshareLoadReq>,
                 static_cast<int>(xdrsize_globalFairshareLoadReq(&req)) + 8, &gGrl.load,
                 asBody<globalFairshareLoadReply, xdr_globalFairshareLoadReply>, kDecoded, 2) < 0)
        return nullptr;
    if (vqberrno == VQBE_NO_GRL_POLICY) {
        *count = gGrl.load.badName;
        return nullptr;
    }
    if (vqberrno != 0) return nullptr;
    *count = gGrl.load.numPolicies;
    return gGrl.load.policies;
}

globalPolicyStatus *vqb_globalPolicyStatus(globalPolicyStatusReq *req, int *badIndex) {
    if (req == nullptr || (req->options & (GPOLICY_STATUS_ALL | GPOLICY_STATUS_NAMED)) == 0) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    registerCleanup();
    freeGlobalPolicyStatusReply(&gGrl.status);
    gGrl.status = globalPolicyStatusReply{};
    // Names matter only with GPOLICY_STATUS_NAMED, and zero names with a null array is accepted.
    // This test runs after the old reply was released, so failing it still invalidates earlier
    // results, unlike the options test above.
    if ((req->options & GPOLICY_STATUS_NAMED) && (req->numNames < 0 || (req->numNames > 0 && req->names == nullptr))) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    static const int kDecoded[] = {VQBE_NO_GRL_POLICY};
    if (grlQuery(GRL_STATUS, req, asBody<globalPolicyStatusReq, xdr_globalPolicyStatusReq>,
                 static_cast<int>(xdrsize_globalPolicyStatusReq(req)) + 8, &gGrl.status,
                 asBody<globalPolicyStatusReply, xdr_globalPolicyStatusReply>, kDecoded, 1) < 0)
        return nullptr;
    if (vqberrno == VQBE_NO_GRL_POLICY) {
        // The reply's first word is handed out as the index of the refused name; a caller that
        // does not need it may pass null.
        if (badIndex != nullptr) *badIndex = gGrl.status.firstWord;
        return nullptr;
    }
    if (vqberrno != 0) return nullptr;
    return gGrl.status.status;
}

void freeGlobalFairshareConfReq(globalFairshareConfReq *req) {
    if (req == nullptr || req->numNames < 1) return;
    freeTexts(req->numNames, &req->names);
}

void freeGlobalFairshareConfReply(globalFairshareConfReply *r) {
    // numPolicies keeps its value after a release, so the null policies pointer is what makes a
    // second call harmless.
    if (r == nullptr || r->numPolicies < 1 || r->policies == nullptr) return;
    for (int32_t i = 0; i < r->numPolicies; i++) {
        globalFairshareConfEnt &e = r->policies[i];
        free(e.name);
        e.name = nullptr;
        freeTexts(e.numMembers, &e.members);
        free(e.text);
        e.text = nullptr;
    }
    free(r->policies);
    r->policies = nullptr;
}

void freeGlobalFairshareLoadReq(globalFairshareLoadReq *req) {
    if (req == nullptr) return;
    if (req->numNames > 0) freeTexts(req->numNames, &req->names);
    // Outside the names test, because a request for all policies can still carry this text.
    free(req->text);
    req->text = nullptr;
}

// Frees what the node owns but not the node, which is an element of the array that
// freeGlobalFairshareLoadEnt frees afterwards.
void freeShareLoadNode(shareLoadNode *node) {
    if (node == nullptr) return;
    free(node->name);
    node->name = nullptr;
    if (node->numLeaves >= 1 && node->leaves != nullptr) {
        for (int32_t i = 0; i < node->numLeaves; i++) free(node->leaves[i].name);
        free(node->leaves);
        node->leaves = nullptr;
    }
}

void freeGlobalFairshareLoadEnt(globalFairshareLoadEnt *ent) {
    if (ent == nullptr) return;
    free(ent->name);
    ent->name = nullptr;
    if (ent->numNodes > 0 && ent->nodes != nullptr) {
        for (int32_t i = 0; i < ent->numNodes; i++) freeShareLoadNode(&ent->nodes[i]);
        free(ent->nodes);
        ent->nodes = nullptr;
    }
}

void freeGlobalFairshareLoadReply(globalFairshareLoadReply *r) {
    if (r == nullptr || r->numPolicies < 1 || r->policies == nullptr) return;
    for (int32_t i = 0; i < r->numPolicies; i++) freeGlobalFairshareLoadEnt(&r->policies[i]);
    free(r->policies);
    r->policies = nullptr;
}

void freeGlobalPolicyStatusReq(globalPolicyStatusReq *req) {
    if (req == nullptr || req->numNames < 1) return;
    freeTexts(req->numNames, &req->names);
}

void freeGlobalPolicyStatusReply(globalPolicyStatusReply *reply) {
    if (reply == nullptr || reply->status == nullptr) return;
    freeGlobalPolicyStatusInfo(reply->status);
    // The record is gone: the pointer is not left dangling.
    reply->status = nullptr;
}

// Frees the record itself as well as its contents, so the caller's pointer is dead afterwards;
// freeGlobalPolicyStatusReply nulls its copy for that reason. The inner pointers are not nulled,
// since the memory holding them goes too.
void freeGlobalPolicyStatusInfo(globalPolicyStatus *s) {
    if (s == nullptr) return;
    free(s->text1);
    free(s->text2);
    if (s->numEnts > 0 && s->ents != nullptr) {
        for (int32_t i = 0; i < s->numEnts; i++) {
            globalPolicyStatusEnt &e = s->ents[i];
            free(e.name);
            for (int32_t j = 0; e.items != nullptr && j < e.numItems; j++) free(e.items[j].name);
            free(e.items);
        }
        free(s->ents);
    }
    free(s);
}

void grlQueryCleanup_(void) {
    freeGlobalFairshareConfReply(&gGrl.conf);
    freeGlobalFairshareLoadReply(&gGrl.load);
    freeGlobalPolicyStatusReply(&gGrl.status);
    // The release routines null pointers but leave counts behind. Resetting the whole state clears
    // those too, so cleanup may run repeatedly and a later query starts from zeros.
    gGrl = GrlQueryState{};
}
