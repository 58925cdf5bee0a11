/*
 * Answers queries about clusters, hosts and resources by sending a coded request through callKio_,
 * decoding the reply into the shared state g_ci and building plain records from it. Host replies
 * pass through expandSHinfo and fillHost, cluster replies through expandSCinfo and fillCluster,
 * and both pick names out of the reply's tables with selectNames. The records borrow most of their
 * texts from the decoded reply, so the reply has to stay in place as long as they are used. The
 * single-host getters run the ordinary host query and therefore replace the kept host array. Names
 * in host queries are first tested against a cluster-name list that is loaded once and cached.
 */
#include "base/hosts/cluster_info.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/wire/channel.h"
#include "base/conf/env_startup.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/sockaddr_util.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/xdr_prim.h"

namespace {

// Request codes of the information daemon used here.
const int kReqClusterName = 4;
const int kReqMasterInfo = 5;
const int kReqHostInfo = 6;
const int kReqModelFactor = 7;
const int kReqInfo = 8;
const int kReqClusterInfo = 9;
const int kReqClusterList = 12;
const int kReqSharedRes = 14;

// Records point straight at these two arrays when nothing better is known, so one array can serve
// many records: it must not be freed or written through a record.
char kUnknown[] = "unknown";
char kNoWindows[] = "-";

// Everything this module keeps between calls.
struct ClusterInfoState {
    // An empty first character means the name has not been fetched yet; vq_getclustername tests
    // exactly that.
    char clName[KIO_NAME_LEN + 1];
    char master[KIO_HOSTNAME_LEN + 1];
    char hostType[KIO_NAME_LEN + 1];
    char hostModel[KIO_NAME_LEN + 1];
    // Result of vq_gethostfactor, kept apart from cpuf, the result of vq_getmodelfactor, so that a
    // model query does not overwrite a host factor already handed out.
    float cpufactor;
    float cpuf;

    shortVqInfo hostTables;    // the host reply's name-table record
    hostInfoReply hostReply;
    // Array built by expandSHinfo; nHosts must match its length, because the release loop frees
    // the lists of that many records.
    hostInfo *hosts;
    int nHosts;

    shortVqInfo clusterTables;
    clusterInfoReply clusterReply;
    clusterInfo *clusters;
    int nClusters;

    vqInfo info;
    // Only the pointer array is owned here; the names in it belong to the table that vq_indexnames
    // was given.
    char **indicies;

    clusterList clNameList;
    // Kept apart from the list itself, because a daemon that returns no names also gives a valid,
    // loaded answer.
    bool clNameListLoaded;

    resourceInfoReply sharedReply;
    // The header filled in when sharedReply was decoded; releaseSharedReply hands the same one
    // back to free that reply.
    RUKHeader sharedHdr;
};

// Static storage starts zeroed, so the release steps that run at the start of the first queries
// find null pointers and zero counts.
ClusterInfoState g_ci;

// A blank header with only the version set, for release calls that have no header from a decode at
// hand.
RUKHeader freeHeader() {
    RUKHeader h{};
    h.version = RUK_HEADER_VERSION;
    return h;
}

void trace(int level, const char *fn) {
    if (logclass & LC_TRACE) vq_syslog(level, "%s: Entering this routine...", fn);
}

// The name table of at most `cap` slots with `count` names, as the number of
// names a selection may reach.
int tableCount(int count, int cap) {
    // With a cap of 8, a count of -1 gives 0, 5 gives 5 and 12 gives 8, so a selection stays
    // inside both the filled part and the array.
    if (count < 0) return 0;
    return count < cap ? count : cap;
}

// Fills *list with the names whose bit is set among the first `limit`
// positions of the bit set (or mask).
int selectNames(char ***list, const int *bits, int64_t limit, char **names) {
    // The caller must keep limit within both the bit words and the name table, since neither is
    // checked here. The new array holds borrowed pointers: freeing it leaves the names alone.
    std::vector<char *> picked;
    // Growing the vector can throw; the failure is turned into -1 and vqerrno here, which is how
    // the callers expect to learn of it.
    try {
        for (int64_t i = 0; i < limit; i++) {
            // Unsigned, so that testing bit 31 involves no sign. Position 37, for example, is bit
            // 5 of word 1.
            uint32_t word = static_cast<uint32_t>(bits[i / 32]);
            if ((word >> (i % 32)) & 1u) {
                // A set bit over an empty table slot is dropped, so the result can be shorter than
                // the number of set bits and its positions need not match the table's.
                if (names[i] != nullptr) picked.push_back(names[i]);
            }
        }
    } catch (const std::bad_alloc &) {
        vqerrno = 23;
        return -1;
    }
    // Handled apart so that an empty selection gives a null list and not a zero-sized allocation.
    if (picked.empty()) {
        *list = nullptr;
        return 0;
    }
    auto *arr = static_cast<char **>(malloc(picked.size() * sizeof(char *)));
    if (arr == nullptr) {
        vqerrno = 23;
        return -1;
    }
    memcpy(arr, picked.data(), picked.size() * sizeof(char *));
    *list = arr;
    return static_cast<int>(picked.size());
}

// Frees the two pointer arrays and the copied tree only. The type, model, window and threshold
// pointers lead into the reply or to static text and are not the record's to free. Clearing the
// pointers makes a second release find nothing.
void releaseHostRecord(hostInfo *h) {
    free(h->resources);
    free(h->resources2);
    xtree_destroy(h->tree);
    h->resources = h->resources2 = nullptr;
    h->tree = nullptr;
}

// Expects records that came zeroed from calloc, so one that was only partly filled can be released
// as well.
void releaseHostRecords(hostInfo *hosts, int n) {
    if (hosts == nullptr) return;
    for (int i = 0; i < n; i++) releaseHostRecord(&hosts[i]);
    free(hosts);
}

// Unlike the name lists, the administrator names are the record's own copies, so each one is freed
// before the array that holds it.
void releaseClusterRecord(clusterInfo *c) {
    free(c->resources);
    free(c->hostTypes);
    free(c->hostModels);
    if (c->admins != nullptr) {
        for (int i = 0; i < c->nAdmins; i++) free(c->admins[i]);
    }
    free(c->admins);
    free(c->adminIds);
    c->resources = c->hostTypes = c->hostModels = c->admins = nullptr;
    c->adminIds = nullptr;
}

void releaseClusterRecords(clusterInfo *clusters, int n) {
    if (clusters == nullptr) return;
    for (int i = 0; i < n; i++) releaseClusterRecord(&clusters[i]);
    free(clusters);
}

// Copies the entry's administrators into the record. 0, or -1 with vqerrno 23
// (nothing left allocated).
int copyAdmins_(clusterInfo *dst, const shortCInfo *src) {
    // Cleared first and set again only at the very end, so after a failure the record shows no
    // administrators and a later release does not touch the freed arrays.
    dst->nAdmins = 0;
    dst->admins = nullptr;
    dst->adminIds = nullptr;
    if (src->nAdmins <= 0 || src->admins == nullptr || src->adminIds == nullptr) return 0;
    int n = src->nAdmins;
    auto *ids = static_cast<int *>(malloc(n * sizeof(int)));
    // Zeroed, because the failure path frees all n slots, including those the loop never reached.
    auto *names = static_cast<char **>(calloc(n, sizeof(char *)));
    bool ok = ids != nullptr && names != nullptr;
    for (int i = 0; ok && i < n; i++) {
        ids[i] = src->adminIds[i];
        names[i] = putstr_(src->admins[i]);
        ok = names[i] != nullptr;
    }
    if (!ok) {
        if (names != nullptr) {
            for (int i = 0; i < n; i++) free(names[i]);
        }
        free(names);
        free(ids);
        vqerrno = 23;
        return -1;
    }
    dst->nAdmins = n;
    dst->admins = names;
    dst->adminIds = ids;
    return 0;
}

// Fills one host record from its entry. 0, or -1 with vqerrno 23.
int fillHost(hostInfo *h, shortHInfo *e, const hostInfoReply *reply) {
    const shortVqInfo *t = reply->tables;
    mystrncpy(h->hostName, e->hostName, sizeof h->hostName);

    int nTypes = tableCount(t->nTypes, KIO_MAX_TYPES);
    // An index equal to the table count is already outside. Index and slot are both tested, so an
    // entry that refers to nothing still gets a printable type.
    int ti = e->hostTypeIndex;
    h->hostType = (ti >= 0 && ti < nTypes && t->hostTypes[ti] != nullptr) ? t->hostTypes[ti] : kUnknown;

    int nModels = tableCount(t->nModels, KIO_MAX_MODELS);
    int mi = e->hostModelIndex;
    if (mi >= 0 && mi < nModels && t->hostModels[mi] != nullptr) {
        h->hostModel = t->hostModels[mi];
        h->cpuFactor = t->cpuFactors[mi];
    } else {
        h->hostModel = kUnknown;
        h->cpuFactor = 1.0f;
    }

    // The length is that of the record's array, so the entry's array must be at least as long; the
    // same holds for the three copies further down.
    memcpy(h->hostValues, e->hostValues, sizeof h->hostValues);
    // The resource count is cut only at zero and not at a fixed maximum as for types and models; a
    // missing table counts as empty.
    int nRes = t->resNames != nullptr ? (t->nRes > 0 ? t->nRes : 0) : 0;
    // No bit words means the entry carries its resources in the single 32-bit mask. The second
    // list is then left null with a count of 0, as calloc set it.
    if (e->nWords == 0) {
        int n = expandList_(&h->resources, e->resourceMask, t->resNames, nRes);
        if (n < 0) return -1;
        h->nRes = n;
    } else {
        // Asks for as many positions as the table has names; expandList1_ shortens that further to
        // the bits that nWords can hold.
        int n = expandList1_(&h->resources, nRes, e->resBits, e->nWords, t->resNames, nRes);
        if (n < 0) return -1;
        h->nRes = n;
        n = expandList1_(&h->resources2, nRes, e->resBits2, e->nWords, t->resNames, nRes);
        if (n < 0) return -1;
        h->nRes2 = n;
    }

    // Windows and thresholds are borrowed from the reply entry, not copied, so they go when the
    // reply is released.
    h->windows = e->windows != nullptr ? e->windows : kNoWindows;
    h->nIndex = reply->nIndex;
    h->loadThreshold = e->loadThreshold;
    // Bit 3 is tested first: flags of 0x9 give 2, 0x1 gives 1 and 0x4 gives 0.
    h->serverFlag = (e->flags & 0x8) ? 2 : ((e->flags & 0x1) ? 1 : 0);
    h->flag2Clear = (e->flags & 0x2) ? 0 : 1;
    memcpy(h->entryValues, e->entryValues, sizeof h->entryValues);
    memcpy(h->pairValues, e->pairValues, sizeof h->pairValues);
    memcpy(h->tripleValues, e->tripleValues, sizeof h->tripleValues);

    h->addressText[0] = '\0';
    // Family 0 marks an entry without an address. If the conversion fails the text is emptied
    // again, so a partial result is not left behind.
    if (e->address.ss_family != 0 &&
        sockaddr_ntop_address(reinterpret_cast<const sockaddr *>(&e->address), h->addressText,
                              sizeof h->addressText, 0) == nullptr)
        h->addressText[0] = '\0';

    h->tree = nullptr;
    // A tree of type 0 is treated as no tree. The entry's tree is finalised only after the copy
    // has succeeded, because the copy is made from it.
    if (e->tree != nullptr && e->tree->type != 0) {
        h->tree = xtree_duplicate(e->tree);
        if (h->tree == nullptr) {
            vqerrno = 23;
            return -1;
        }
        xtree_fini(e->tree);
    }
    return 0;
}

// Fills one cluster record from its entry. 0, or -1 with vqerrno 23.
int fillCluster(clusterInfo *c, const shortCInfo *e, const shortVqInfo *t) {
    mystrncpy(c->clusterName, e->clusterName, sizeof c->clusterName);
    c->status = e->status;
    mystrncpy(c->masterName, e->masterName, sizeof c->masterName);
    mystrncpy(c->managerName, e->managerName, sizeof c->managerName);
    memcpy(c->clusterValues, e->clusterValues, sizeof c->clusterValues);
    c->extraValue = e->extraValue;
    mystrncpy(c->longText, e->longText, sizeof c->longText);
    mystrncpy(c->auxName1, e->auxName1, sizeof c->auxName1);
    mystrncpy(c->auxName2, e->auxName2, sizeof c->auxName2);
    // Done before the lists, so if a list fails later the administrators are already in the record
    // and go with it when expandSCinfo releases the array.
    if (copyAdmins_(c, e) < 0) return -1;

    int nRes = t->resNames != nullptr ? (t->nRes > 0 ? t->nRes : 0) : 0;
    int nTypes = tableCount(t->nTypes, KIO_MAX_TYPES);
    int nModels = tableCount(t->nModels, KIO_MAX_MODELS);
    // A bit set over n names holds n / 32 + 1 words.
    auto words = [](int n) { return n > 0 ? n / 32 + 1 : 0; };
    // The casts only fit the parameter type of the expand functions, which read the tables and do
    // not write to them.
    char **types = const_cast<char **>(t->hostTypes);
    char **models = const_cast<char **>(t->hostModels);
    int n;

    // Each list is nulled before its expansion, because expandList1_ leaves the pointer alone when
    // there is nothing to select.
    c->resources = nullptr;
    // A bit count of 0 selects the 32-bit mask form. With 40 bits the set has 40 / 32 + 1 = 2
    // words. The types and models below follow the same pattern, but ask for the entry's own bit
    // count where this asks for the table size.
    if (e->nResBits != 0)
        n = expandList1_(&c->resources, nRes, e->resBits, words(e->nResBits), t->resNames, nRes);
    else
        n = expandList_(&c->resources, e->resourceMask, t->resNames, nRes);
    if (n < 0) return -1;
    c->nRes = n;

    c->hostTypes = nullptr;
    if (e->nTypeBits != 0)
        n = expandList1_(&c->hostTypes, e->nTypeBits, e->typeBits, words(e->nTypeBits), types, nTypes);
    else
        n = expandList_(&c->hostTypes, e->typeMask, types, nTypes);
    if (n < 0) return -1;
    c->nTypes = n;

    c->hostModels = nullptr;
    if (e->nModelBits != 0)
        n = expandList1_(&c->hostModels, e->nModelBits, e->modelBits, words(e->nModelBits), models, nModels);
    else
        n = expandList_(&c->hostModels, e->modelMask, models, nModels);
    if (n < 0) return -1;
    c->nModels = n;
    return 0;
}

// The official name of `name` into an owned text, or "" when it does not
// resolve.
std::string officialName(const char *name) {
    char buf[KIO_HOSTNAME_LEN + 1];
    if (ns_getHostNameByName_(name, buf, sizeof buf) == nullptr) return std::string();
    return std::string(buf);
}

// The request names of a host query: the local host's, then one per listed
// name. false with vqerrno set.
bool buildHostNames(std::vector<std::string> &out, const char *local, char **hostList, int listSize) {
    // The local name always takes the first place, so a request carries one name more than the
    // caller listed.
    out.emplace_back(local);
    for (int i = 0; i < listSize; i++) {
        const char *name = hostList[i];
        if (name == nullptr) {
            vqerrno = 3;
            return false;
        }
        // Cluster names are tested before host names and go out unchanged; they are not passed to
        // the name service.
        int known = vq_isclustername(name);
        if (known < 0) return false;
        if (known > 0) {
            out.emplace_back(name);
            continue;
        }
        // For h@c only the part before the sign is resolved, and the part after it must be a
        // listed cluster. The result is the official name of h followed by @c.
        const char *at = twc_strchr(name, '@');
        if (at != nullptr) {
            std::string host(name, static_cast<size_t>(at - name));
            std::string official = officialName(host.c_str());
            if (official.empty()) {
                vqerrno = 46;
                return false;
            }
            int isCluster = vq_isclustername(at + 1);
            if (isCluster < 0) return false;
            if (isCluster == 0) {
                vqerrno = 51;
                return false;
            }
            out.push_back(official + "@" + (at + 1));
            continue;
        }
        std::string official = officialName(name);
        if (official.empty()) {
            vqerrno = 46;
            return false;
        }
        out.push_back(official);
    }
    return true;
}

// Master record steps after a successful code-5 call: re-aims the call
// layer's master slots and copies the name. 0, or -1 with vqerrno 46.
int learnMaster(char *buf, int len) {
    struct addrinfo *ai = ns_getAddrinfoByName_(masterInfo_.hostName);
    if (ai == nullptr || ai->ai_addr == nullptr) {
        ns_freeaddrinfo(ai);
        vqerrno = 46;
        return -1;
    }
    // Open channels are dropped only when the master has moved to another address, since they
    // would still lead to the old host; otherwise they are kept for reuse.
    if (sockaddr_cmpaddr(ai->ai_addr, &sockIds_[MASTER].sa) != 0) {
        for (int slot : {MASTER, TCP}) {
            if (kiochans_[slot] >= 0) chanClose_(kiochans_[slot]);
            kiochans_[slot] = -1;
        }
    }
    size_t addrLen = ai->ai_addrlen < sizeof(kioSockAddr) ? ai->ai_addrlen : sizeof(kioSockAddr);
    // Read before the slot is wiped, because the resolved address replaces the whole structure and
    // the master slot has to keep the port it had. The TCP slot takes its port from the master
    // record instead.
    int masterPort = sockaddr_getport(&sockIds_[MASTER].sa);
    memset(&sockIds_[MASTER], 0, sizeof(kioSockAddr));
    memcpy(&sockIds_[MASTER], ai->ai_addr, addrLen);
    if (masterPort >= 0) sockaddr_setport(&sockIds_[MASTER].sa, masterPort);
    memset(&sockIds_[TCP], 0, sizeof(kioSockAddr));
    memcpy(&sockIds_[TCP], ai->ai_addr, addrLen);
    sockaddr_setport(&sockIds_[TCP].sa, masterInfo_.port);
    masterknown_ = 1;
    mystrncpy(buf, masterInfo_.hostName, len);
    ns_freeaddrinfo(ai);
    return 0;
}

// Releases the kept shared-resource reply.
void releaseSharedReply() {
    // The test avoids a release call when nothing was decoded; the reply is then reset so that a
    // second call finds it empty.
    if (g_ci.sharedReply.nResources > 0 || g_ci.sharedReply.resources != nullptr)
        xdr_vqdfree(xdrElemCodecOf<xdr_resourceInfoReply>, &g_ci.sharedReply, &g_ci.sharedHdr);
    g_ci.sharedReply = resourceInfoReply{};
}

// The first record of a one-host query about `hostName` (the local host for
// null), or null.
hostInfo *queryOneHost(const char *hostName, int *count) {
    // Uses vq_gethostinfo itself, so success replaces the array an earlier caller received. The
    // returned record belongs to that array, and callers copy what they need from it at once.
    const char *name = hostName != nullptr ? hostName : vq_getmyhostname2();
    if (name == nullptr) return nullptr;
    char *list[1] = {const_cast<char *>(name)};
    int n = 0;
    hostInfo *h = vq_gethostinfo("-", &n, list, 1, 0);
    if (count != nullptr) *count = n;
    // An answer with no hosts is a non-null array with a count of 0, so the count has to be tested
    // too.
    if (h == nullptr || n < 1) return nullptr;
    return h;
}

// Gives xdr_float the three-argument shape callKio_ takes for a reply body; the header is not
// needed for a single number.
bool_t xdrFloatBody(XDR *xdrs, void *body, VQDHeader *) {
    return xdr_float(xdrs, static_cast<float *>(body));
}

}  // namespace

// ---- Name selection and record building ----

int expandList_(char ***list, int mask, char **names, int nNames) {
    if (list == nullptr) return 0;
    // The mask is one int, so position 32 and beyond would read past it; a missing or
    // negative-sized table gives a limit of 0 and an empty selection.
    int limit = names == nullptr ? 0 : (nNames < 32 ? nNames : 32);
    if (limit < 0) limit = 0;
    return selectNames(list, &mask, limit, names);
}

int expandList1_(char ***list, int n, const int *bits, int nWords, char **names, int nNames) {
    if (list == nullptr || n <= 0 || bits == nullptr) return 0;
    int64_t limit = n;
    // Computed in 64 bits so that a large word count cannot overflow. With n = 70, nWords = 2 and
    // nNames = 50 the limit goes from 70 to 64 to 50.
    int64_t room = nWords > 0 ? static_cast<int64_t>(nWords) * 32 : 0;
    if (room < limit) limit = room;
    if (names == nullptr || nNames < 0) nNames = 0;
    if (nNames < limit) limit = nNames;
    return selectNames(list, bits, limit, names);
}

hostInfo *expandSHinfo(hostInfoReply *reply) {
    if (reply == nullptr || reply->tables == nullptr || reply->nHost < 0 ||
        (reply->nHost > 0 && reply->hosts == nullptr)) {
        vqerrno = 3;
        return nullptr;
    }
    int n = reply->nHost;
    // At least one element is allocated, so an empty reply still returns a non-null array and null
    // is left to mean failure.
    auto *fresh = static_cast<hostInfo *>(calloc(n > 0 ? n : 1, sizeof(hostInfo)));
    if (fresh == nullptr) {
        vqerrno = 23;
        return nullptr;
    }
    for (int i = 0; i < n; i++) {
        if (fillHost(&fresh[i], &reply->hosts[i], reply) < 0) {
            // Includes record i, which may have received some of its lists before it failed.
            releaseHostRecords(fresh, i + 1);
            vqerrno = 23;
            return nullptr;
        }
    }
    // The old array goes only once the new one is complete, so pointers from the previous query
    // stay usable if this build fails.
    releaseHostRecords(g_ci.hosts, g_ci.nHosts);
    g_ci.hosts = fresh;
    g_ci.nHosts = n;
    return fresh;
}

clusterInfo *expandSCinfo(clusterInfoReply *reply) {
    // The old records go first here, even when the reply is then rejected, so a failed build
    // leaves no cluster array at all.
    releaseClusterRecords(g_ci.clusters, g_ci.nClusters);
    g_ci.clusters = nullptr;
    g_ci.nClusters = 0;
    if (reply == nullptr || reply->tables == nullptr || reply->nClus < 0 ||
        (reply->nClus > 0 && reply->entries == nullptr)) {
        vqerrno = 3;
        return nullptr;
    }
    int n = reply->nClus;
    auto *fresh = static_cast<clusterInfo *>(calloc(n > 0 ? n : 1, sizeof(clusterInfo)));
    if (fresh == nullptr) {
        vqerrno = 23;
        return nullptr;
    }
    for (int i = 0; i < n; i++) {
        if (fillCluster(&fresh[i], &reply->entries[i], reply->tables) < 0) {
            releaseClusterRecords(fresh, i + 1);
            vqerrno = 23;
            return nullptr;
        }
    }
    g_ci.clusters = fresh;
    g_ci.nClusters = n;
    return fresh;
}

// ---- Cluster and master ----

int getname_(int reqCode, char *buf, int len) {
    trace(LOG_DEBUG, "getname_");
    if (initenv_(nullptr, nullptr) < 0) return -1;
    if (buf == nullptr || len <= 0) {
        vqerrno = 3;
        return -1;
    }
    if (reqCode == kReqClusterName) {
        // The decoder writes into the caller's buffer, with one byte held back for the terminator
        // that is set after the call.
        stringLen s{buf, len - 1};
        buf[0] = '\0';
        if (callKio_(kReqClusterName, nullptr, nullptr, &s, xdrElemCodecOf<xdr_stringLen>, nullptr,
                     KIO_CALL_LOCAL, nullptr) < 0) {
            buf[0] = '\0';
            return -1;
        }
        buf[len - 1] = '\0';
        return 0;
    }
    // Any code other than 4 is decoded as a master record into the shared masterInfo_, which
    // learnMaster then reads.
    if (callKio_(reqCode, nullptr, nullptr, &masterInfo_, xdrElemCodecOf<xdr_masterInfo>, nullptr,
                 KIO_CALL_LOCAL, nullptr) < 0)
        return -1;
    return learnMaster(buf, len);
}

char *vq_getclustername(void) {
    trace(LOG_DEBUG, "vq_getclustername");
    // Only a failed or first fetch reaches the daemon. The buffer is emptied after a failure so
    // that the next call tries again.
    if (g_ci.clName[0] == '\0' && getname_(kReqClusterName, g_ci.clName, sizeof g_ci.clName) < 0) {
        g_ci.clName[0] = '\0';
        return nullptr;
    }
    return g_ci.clName;
}

char *vq_getmastername(void) {
    trace(LOG_DEBUG, "vq_getmastername");
    bool enforce = vq_isCallKioUdpOptimize() != 0;
    // Switched on around this one request and off again before the result is looked at, so a
    // failure does not leave it on.
    if (enforce) callKioUdpEnforceMulticast_(1);
    int rc = getname_(kReqMasterInfo, g_ci.master, sizeof g_ci.master);
    if (enforce) callKioUdpEnforceMulticast_(0);
    return rc < 0 ? nullptr : g_ci.master;
}

int vq_isclustername(const char *name) {
    if (name == nullptr) return 0;
    if (!g_ci.clNameListLoaded) {
        // Reset before and after a failed call, so a half-decoded list is neither searched nor
        // released later.
        g_ci.clNameList = clusterList{};
        if (callKio_(kReqClusterList, nullptr, nullptr, &g_ci.clNameList, xdrElemCodecOf<xdr_clusterList>,
                     nullptr, 0, nullptr) < 0) {
            g_ci.clNameList = clusterList{};
            return -1;
        }
        g_ci.clNameListLoaded = true;
    }
    if (g_ci.clNameList.names == nullptr) return 0;
    for (int i = 0; i < g_ci.clNameList.count; i++) {
        // The match is exact and case-sensitive.
        if (g_ci.clNameList.names[i] != nullptr && strcmp(g_ci.clNameList.names[i], name) == 0) return 1;
    }
    return 0;
}

clusterInfo *vq_clusterinfo(const char *resReq, int *numClusters, char **clusterList, int listSize,
                            int options) {
    if (listSize < 0 || (listSize > 0 && clusterList == nullptr)) {
        vqerrno = 3;
        return nullptr;
    }
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    for (int i = 0; i < listSize; i++) {
        // A null entry counts as not being a cluster name and ends with 51, while -1 means the
        // list itself could not be had and keeps the error of that call.
        int known = vq_isclustername(clusterList[i]);
        if (known < 0) return nullptr;
        if (known == 0) {
            vqerrno = 51;
            return nullptr;
        }
    }
    clusterInfoReq req{};
    req.resReq = const_cast<char *>(resReq != nullptr ? resReq : "");
    req.numClusters = listSize;
    req.options = options;
    req.clusterList = clusterList;
    // Set before every call, because the decoder and expandSCinfo both reach the name tables
    // through this pointer.
    g_ci.clusterReply.tables = &g_ci.clusterTables;
    if (callKio_(kReqClusterInfo, &req, xdrElemCodecOf<xdr_clusterInfoReq>, &g_ci.clusterReply,
                 xdrElemCodecOf<xdr_clusterInfoReply>, nullptr, KIO_CALL_TCP, nullptr) < 0)
        return nullptr;
    if (numClusters != nullptr) *numClusters = g_ci.clusterReply.nClus;
    return expandSCinfo(&g_ci.clusterReply);
}

// ---- Hosts ----

hostInfo *vq_gethostinfo(const char *resReq, int *numHosts, char **hostList, int listSize, int options) {
    trace(LOG_DEBUG1, "vq_gethostinfo");
    if (vq_strlen(resReq) > VQ_RESREQ_MAXLEN || listSize < 0 || (listSize > 0 && hostList == nullptr)) {
        vqerrno = 3;
        return nullptr;
    }
    const char *local = vq_getmyhostname2();
    if (local == nullptr) {
        vqerrno = 46;
        return nullptr;
    }
    std::string localName(local);

    // The local-only form is checked before anything is sent.
    int callOptions = KIO_CALL_TCP;
    if (options & VQ_HOSTINFO_LOCAL_ONLY) {
        if (listSize != 1 || hostList[0] == nullptr) {
            vqerrno = 3;
            return nullptr;
        }
        // The official names are compared, so an alias of the local host is accepted too.
        std::string official = officialName(hostList[0]);
        if (official.empty() || !equalHost_(official.c_str(), localName.c_str())) {
            vqerrno = 3;
            return nullptr;
        }
        // The bit only steers the choice of daemon on this side and is removed from the options
        // that are sent.
        options &= ~VQ_HOSTINFO_LOCAL_ONLY;
        callOptions = KIO_CALL_LOCAL;
    }

    std::vector<std::string> names;
    std::vector<char *> ptrs;
    try {
        if (!buildHostNames(names, localName.c_str(), hostList, listSize)) return nullptr;
        // Pointers are taken only after the last name is in: a growing vector moves its strings,
        // which would leave earlier pointers dangling. names must also outlive the call below.
        for (auto &s : names) ptrs.push_back(&s[0]);
    } catch (const std::bad_alloc &) {
        vqerrno = 23;
        return nullptr;
    }

    decisionReq req{};
    // Scope 0 means no hosts were listed, though the local name is still sent. Two listed hosts
    // give scope 1 and a name count of 3.
    req.scope = listSize == 0 ? 0 : 1;
    req.options = options;
    mystrncpy(req.hostField, " ", sizeof req.hostField);
    mystrncpy(req.resReq, resReq != nullptr ? resReq : " ", sizeof req.resReq);
    req.nameCount = static_cast<int>(ptrs.size());
    req.names = ptrs.data();

    g_ci.hostReply.tables = &g_ci.hostTables;
    if (callKio_(kReqHostInfo, &req, xdrElemCodecOf<xdr_decisionReq>, &g_ci.hostReply,
                 xdrElemCodecOf<xdr_hostInfoReply>, nullptr, callOptions, nullptr) < 0)
        return nullptr;
    hostInfo *records = expandSHinfo(&g_ci.hostReply);
    // Written only on success, so on failure the caller's count keeps its old value;
    // vq_gethostfactor4Meshgate relies on having set its own to 0.
    if (records != nullptr && numHosts != nullptr) *numHosts = g_ci.hostReply.nHost;
    return records;
}

char *vq_gethosttype(const char *hostName) {
    hostInfo *h = queryOneHost(hostName, nullptr);
    if (h == nullptr) return nullptr;
    // Copied because the record's text lives in the reply tables, which the next host query
    // replaces.
    mystrncpy(g_ci.hostType, h->hostType, sizeof g_ci.hostType);
    return g_ci.hostType;
}

char *vq_gethostmodel(const char *hostName) {
    hostInfo *h = queryOneHost(hostName, nullptr);
    if (h == nullptr) return nullptr;
    mystrncpy(g_ci.hostModel, h->hostModel, sizeof g_ci.hostModel);
    return g_ci.hostModel;
}

float *vq_gethostfactor(const char *hostName) {
    hostInfo *h = queryOneHost(hostName, nullptr);
    if (h == nullptr) return nullptr;
    g_ci.cpufactor = h->cpuFactor;
    return &g_ci.cpufactor;
}

int vq_gethostfactor4Meshgate(const char *hostName, float *factor) {
    if (factor == nullptr) {
        vqerrno = 3;
        return -1;
    }
    *factor = 0.0f;
    int n = 0;
    hostInfo *h = queryOneHost(hostName, &n);
    // Tested before the null check, so several records are told apart from a failed query; n stays
    // 0 when the query fails.
    if (n > 1) return -2;
    if (h == nullptr) return -1;
    *factor = h->cpuFactor;
    return 0;
}

float *vq_getmodelfactor(const char *modelName) {
    // This path returns the address of the host factor and not of cpuf, so the next
    // vq_gethostfactor call overwrites it.
    if (modelName == nullptr) return vq_gethostfactor(nullptr);
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    stringLen s{const_cast<char *>(modelName), KIO_NAME_LEN};
    // Decoded into a local first, so a failed call leaves the factor from an earlier call
    // unchanged.
    float value = 0.0f;
    if (callKio_(kReqModelFactor, &s, xdrElemCodecOf<xdr_stringLen>, &value, xdrFloatBody, nullptr, 0,
                 nullptr) < 0)
        return nullptr;
    g_ci.cpuf = value;
    return &g_ci.cpuf;
}

vqInfo *vq_info(void) {
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    RUKHeader h = freeHeader();
    // The previous table is released before the request, so pointers from the last call are
    // invalid even if this one fails. Pointer and count are then cleared so that the decoder
    // starts from an empty table.
    xdr_vqdfree(xdrElemCodecOf<xdr_vqInfo>, &g_ci.info, &h);
    g_ci.info.resTable = nullptr;
    g_ci.info.nRes = 0;
    if (callKio_(kReqInfo, nullptr, nullptr, &g_ci.info, xdrElemCodecOf<xdr_vqInfo>, nullptr, KIO_CALL_TCP,
                 nullptr) < 0)
        return nullptr;
    return &g_ci.info;
}

char **vq_indexnames(vqInfo *info) {
    if (info == nullptr) {
        info = vq_info();
        if (info == nullptr) return nullptr;
    }
    // When info was null, vq_info has just released the table the old names pointed into; freeing
    // the list is still correct, as only the pointer array is freed.
    free(g_ci.indicies);
    g_ci.indicies = nullptr;
    int nRes = info->resTable != nullptr && info->nRes > 0 ? info->nRes : 0;
    int count = 0;
    for (int i = 0; i < nRes; i++) {
        // Both bits are required: 0x6 and 0x7 count, 0x2 and 0x4 do not. The second loop must use
        // the same test, because the array is sized by this count.
        if ((info->resTable[i].flags & 0x6) == 0x6) count++;
    }
    // The extra zeroed slot ends the list, and it makes a table without load indices give an empty
    // list and not null.
    auto *list = static_cast<char **>(calloc(count + 1, sizeof(char *)));
    if (list == nullptr) {
        vqerrno = 23;
        return nullptr;
    }
    int k = 0;
    for (int i = 0; i < nRes; i++) {
        if ((info->resTable[i].flags & 0x6) == 0x6) list[k++] = info->resTable[i].name;
    }
    g_ci.indicies = list;
    return list;
}

vqResourceInfo *vq_sharedresourceinfo(char **resourceNames, int *numResources, const char *hostName,
                                      int options) {
    trace(LOG_DEBUG1, "vq_sharedresourceinfo");
    // Comes before the argument checks, so even a rejected call ends the life of the array
    // returned last time.
    releaseSharedReply();
    if (numResources == nullptr || *numResources < 0 || (*numResources > 0 && resourceNames == nullptr)) {
        vqerrno = 3;
        return nullptr;
    }
    char empty[] = "";
    std::vector<char *> names;
    char host[KIO_HOSTNAME_LEN + 1];
    try {
        // No count and no list sends a single entry, the local text above. A count of 0 with a
        // list goes the other way and sends no names at all.
        if (*numResources == 0 && resourceNames == nullptr) {
            names.push_back(empty);
        } else {
            for (int i = 0; i < *numResources; i++) {
                // The position of the bad name goes back through numResources: if the third name
                // is missing, the caller reads 2.
                if (resourceNames[i] == nullptr || vq_strlen(resourceNames[i]) > VQ_SHARED_RESNAME_MAXLEN) {
                    vqerrno = 90;
                    *numResources = i;
                    return nullptr;
                }
                names.push_back(resourceNames[i]);
            }
        }
    } catch (const std::bad_alloc &) {
        vqerrno = 23;
        return nullptr;
    }
    if (hostName == nullptr) {
        mystrncpy(host, " ", sizeof host);
    } else if (vq_strlen(hostName) >= KIO_HOSTNAME_LEN ||
               ns_getHostNameByName_(hostName, host, sizeof host) == nullptr) {
        vqerrno = 46;
        return nullptr;
    }

    resourceInfoReq req{};
    req.numResourceNames = static_cast<int>(names.size());
    req.options = options;
    req.resourceNames = names.empty() ? nullptr : names.data();
    req.hostName = host;
    // Prepared afresh and then filled by the call; it has to stay with the reply until
    // releaseSharedReply uses both.
    g_ci.sharedHdr = freeHeader();
    if (callKio_(kReqSharedRes, &req, xdrElemCodecOf<xdr_resourceInfoReq>, &g_ci.sharedReply,
                 xdrElemCodecOf<xdr_resourceInfoReply>, nullptr, KIO_CALL_TCP, &g_ci.sharedHdr) < 0) {
        // After a failure the header is blanked, so the next release does not work with one left
        // by a broken exchange.
        g_ci.sharedHdr = freeHeader();
        return nullptr;
    }
    *numResources = g_ci.sharedReply.nResources;
    return g_ci.sharedReply.resources;
}

// ---- Clean-up ----

int free4hostinfo(void) {
    releaseHostRecords(g_ci.hosts, g_ci.nHosts);
    g_ci.hosts = nullptr;
    g_ci.nHosts = 0;
    RUKHeader h = freeHeader();
    // The tables pointer is null until the first host query, so it is set here for the release
    // routine to walk the reply in either case.
    g_ci.hostReply.tables = &g_ci.hostTables;
    xdr_vqdfree(xdrElemCodecOf<xdr_hostInfoReply>, &g_ci.hostReply, &h);
    // Only a loaded list owns memory. The cluster records, the index list and the shared-resource
    // reply are not touched here; their own functions replace them.
    if (g_ci.clNameListLoaded) xdr_vqdfree(xdrElemCodecOf<xdr_clusterList>, &g_ci.clNameList, &h);
    g_ci.clNameList = clusterList{};
    g_ci.clNameListLoaded = false;
    return 0;
}
