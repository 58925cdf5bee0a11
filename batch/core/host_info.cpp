// The host query; see batch/core/host_info.h.
#include "batch/core/host_info.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/hbd_call.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/objmsg/msg_generic.h"
#include "batch/objmsg/msg_usergroup.h"

namespace {

// Status classes of a host, tested in this order.
constexpr int kStatus01 = 0x1;
constexpr int kUnavail = 0x40;
constexpr int kUnreach = 0x20;
constexpr int kStatus4171e = 0x4171e;
constexpr int kStatus10 = 0x10;
// A status holding no other tested bit but this one raises no counter in countStatus, yet
// addIntoGroup still takes such a host as ok.
constexpr int kUncounted = 0x80;
// A group's status bit that does not stop an ok host from making it ok.
constexpr int kKeptGroupBit = 0x100000;
// Group flag of a group marked for condensing.
constexpr int kCondensedGroup = 0x2;

// The state kept between queries. The records outlive the call that fetched them because plain
// results point straight at them, so they are released when the next query starts or by
// cleanupHostInfo.
struct HostInfoState {
    hostDataReply reply;     // the plain form's reply
    hostInfoEnt *lastHosts;  // the decoder's records of the last reply, for the next query
    int lastCount;
    // Whether the current exchange decoded a host reply; cleared before each exchange, set by
    // decodeHosts.
    bool decoded;
};
HostInfoState gHosts;

// A writable empty string, since the request's name and requirement fields are plain char
// pointers.
char gEmpty[] = "";

// The reply of a query, plain or with the host groups.
struct HostReply {
    bool condensed;
    hostAndHostGrpDataReply both;
    // In the condensed form this pointer dies with release(), so the record array and count must
    // be read from it first.
    hostDataReply *hosts() { return condensed ? both.hostReply : &gHosts.reply; }
    // Frees the group reply with its contents, but of the host reply just the head: the records
    // stay behind for gHosts.lastHosts. In the plain form both pointers are null and nothing
    // happens.
    void release() {
        if (both.groupReply != nullptr) {
            VQDHeader hdr{};
            xdr_vqdfree(xdrElemCodecOf<xdr_groupInfoReply>, both.groupReply, &hdr);
        }
        free(both.groupReply);
        free(both.hostReply);
        both = hostAndHostGrpDataReply{};
    }
};

// The decoding callback of the exchange; `body` is the HostReply whose `condensed` flag was set
// before the request went out, and which picks the decoder.
bool_t decodeHosts(XDR *xdrs, void *body, VQDHeader *hdr) {
    auto *r = static_cast<HostReply *>(body);
    bool_t ok = r->condensed ? xdr_hostAndHostGrpDataReply(xdrs, &r->both, hdr)
                             : xdr_hostDataReply(xdrs, &gHosts.reply, hdr);
    gHosts.decoded = ok;
    return ok;
}

// Releases what each remembered record holds, not the record array itself. The count in the plain
// reply drops to 0 too, so that the reply no longer claims records whose parts are gone.
void forgetLastHosts() {
    for (int i = 0; gHosts.lastHosts != nullptr && i < gHosts.lastCount; i++)
        freeHostInfoEntExt(&gHosts.lastHosts[i]);
    gHosts.lastHosts = nullptr;
    gHosts.lastCount = 0;
    gHosts.reply.numHosts = 0;
}

// n + b within int32, the largest value where it would pass it.
int32_t addSaturated(int32_t a, int32_t b) {
    // Summed in 64 bits, where two int32 values cannot overflow: 2147483647 + 1 gives 2147483648
    // here and is returned as 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

// Raises at most one counter per host, the first matching class winning: 0x60 holds both 0x40 and
// 0x20 and counts as unavailable, 0x41 counts under 0x1, and 0 counts as ok.
void countStatus(condHostEnt *e, int status) {
    if (status & kStatus01)
        e->numStatus01++;
    else if (status & kUnavail)
        e->numUnavail++;
    else if (status & kUnreach)
        e->numUnreach++;
    else if (status & kStatus4171e)
        e->numStatus4171e++;
    else if (status & kStatus10)
        e->numStatus10++;
    else if (!(status & kUncounted))
        e->numOk++;
}

// Adds a host into a group's aggregate record.
void addIntoGroup(hostInfoEnt *group, const hostInfoEnt *host) {
    // The job slot limit: summed, the largest value once the sum would
    // overflow or turn negative.
    const int64_t slots = static_cast<int64_t>(group->maxJobs) + host->maxJobs;
    // Unlike addSaturated, a negative sum also becomes the largest value: 8 + -10 gives
    // 2147483647, not -2.
    group->maxJobs = slots < 0 || slots > INT32_MAX ? INT32_MAX : static_cast<int32_t>(slots);
    group->numJobs = addSaturated(group->numJobs, host->numJobs);
    group->numRun = addSaturated(group->numRun, host->numRun);
    group->numSsusp = addSaturated(group->numSsusp, host->numSsusp);
    group->numUsusp = addSaturated(group->numUsusp, host->numUsusp);
    group->numReserved = addSaturated(group->numReserved, host->numReserved);
    const int st = host->status;
    // The order differs from countStatus, but the test below just asks whether the class is zero,
    // so it does not matter here.
    const int cls = (st & kUnavail)       ? kUnavail
                    : (st & kUnreach)     ? kUnreach
                    : (st & kStatus01)    ? kStatus01
                    : (st & kStatus4171e) ? st
                                          : 0;
    // One ok host makes the group ok.
    if ((group->status & ~kKeptGroupBit) != 0 && cls == 0) group->status = 0;
}

// The cluster part of a name: the text after its at-sign, or null.
const char *clusterPart(const char *name) {
    const char *at = twc_strchr(name, '@');
    // A name ending in its at-sign yields an empty text, not null, and so still counts as having a
    // cluster part.
    return at != nullptr ? at + 1 : nullptr;
}

// The groups of one reply by the words of their member lists, built once per
// reply so that each host finds its groups without reading every list.
// Only condensed groups with a name and a member list other than "-" are
// kept; a group appears once per word however often the word repeats.
struct GroupIndex {
    std::unordered_map<std::string, std::vector<int>> byWord;  // group positions, ascending
    std::vector<int> all, allRemote;                           // groups listing "all", "allremote"
    // These point into the group reply's own names, so the index must not outlive that reply.
    // Skipped groups keep null.
    std::vector<const char *> cluster;                         // each group's cluster part, or null

    explicit GroupIndex(const groupInfoReply *groups) {
        // Without a group reply the index stays empty and no host finds a taker.
        const int numGroups = groups != nullptr ? groups->numGroups : 0;
        cluster.resize(static_cast<size_t>(numGroups > 0 ? numGroups : 0));
        for (int g = 0; g < numGroups; g++) {
            const groupInfoEnt &group = groups->groups[g];
            if (!(group.flags & kCondensedGroup) || group.group == nullptr || group.memberList == nullptr ||
                strcmp(group.memberList, "-") == 0)
                continue;
            cluster[static_cast<size_t>(g)] = clusterPart(group.group);
            char *cursor = group.memberList;
            for (char *word; (word = getNextWord_(&cursor)) != nullptr;) {
                // The word is copied into the map's key, so the entry does not depend on the
                // buffer the word came from.
                once(byWord[word], g);
                if (strcmp(word, "all") == 0) once(all, g);
                if (strcmp(word, "allremote") == 0) once(allRemote, g);
            }
        }
    }

    // Comparing with the last element is enough because groups are visited in rising order: for
    // group 3 with the list "h1 h2 h1", the second "h1" finds 3 at the back and adds nothing. This
    // also keeps the lists ascending, which the merge in takers relies on.
    static void once(std::vector<int> &list, int g) {
        if (list.empty() || list.back() != g) list.push_back(g);
    }

    // The groups that take `host`, ascending: those naming it (with
    // `meshgate`, by the name before its at-sign and only of its own cluster
    // part), and by "all" every host of this cluster or by "allremote" every
    // host of another (with `meshgate`, "all" every host of the cluster part).
    void takers(const hostInfoEnt &host, bool meshgate, std::vector<int> *out) const {
        // The output vector is reused from host to host, so it is emptied first. The host's name
        // must not be null.
        out->clear();
        const char *hostCluster = clusterPart(host.host);
        const bool remote = hostCluster != nullptr;
        std::string match = host.host;
        // For "h1@c2" the cluster part starts at offset 3, so the name is cut to 3 - 1 = 2
        // characters, "h1".
        if (meshgate && remote) match.resize(static_cast<size_t>(hostCluster - 1 - host.host));
        static const std::vector<int> none;
        auto named = byWord.find(match);
        const std::vector<int> &byName = named != byWord.end() ? named->second : none;
        const std::vector<int> &byAll = meshgate || !remote ? all : allRemote;
        // The two ascending lists merged, a group in both taken once.
        size_t i = 0, j = 0;
        while (i < byName.size() || j < byAll.size()) {
            // With byName {1, 4} and byAll {1, 3}, the first step takes 1 by name and also moves
            // past the 1 in byAll; then 3 and 4 follow, giving 1, 3, 4.
            const bool fromName = j == byAll.size() || (i < byName.size() && byName[i] <= byAll[j]);
            const int g = fromName ? byName[i] : byAll[j];
            if (fromName) i++;
            if (j < byAll.size() && byAll[j] == g) j++;
            if (meshgate) {
                const char *groupCluster = cluster[static_cast<size_t>(g)];
                // Lets through two names with a cluster part or two without. It must come before
                // the strcmp, which would otherwise be handed a null group part.
                if ((hostCluster == nullptr) != (groupCluster == nullptr)) continue;
                if (remote && strcmp(hostCluster, groupCluster) != 0) continue;
            }
            out->push_back(g);
        }
    }
};

// Room for the encoded request: its counted names, the extra local host
// name when one follows them, the resource requirement and 124 bytes more.
int requestSize(const infoReq *req) {
    int size = xdrsize_infoReq(req) + 124;
    // The extra name sits just past the counted ones and is not in numNames, so it has to be added
    // separately.
    if (req->options & HOST_INFO_LOCAL_EXTRA) size += xdrsize_string_(req->names[req->numNames]);
    return size;
}

// Appends an entry named `name` (null: none) holding a copy of `host`.
bool appendEntry(condHostEnt *ents, int *n, const char *name, const hostInfoEnt *host) {
    condHostEnt &e = ents[*n];
    e = condHostEnt{};
    e.hostEnt = static_cast<hostInfoEnt *>(calloc(1, sizeof(hostInfoEnt)));
    // The entry is not yet counted here and holds nothing. From the increment on it is counted, so
    // that after a later failure freeCondHostEnts_ also releases this half-built entry; its zeroed
    // record makes that possible.
    if (e.hostEnt == nullptr) return false;
    (*n)++;
    if (name != nullptr && (e.name = strdup(name)) == nullptr) return false;
    return copyHostInfo(e.hostEnt, host, name) == 0;
}

}  // namespace

condHostEnt *condenseHosts_(const hostDataReply *hosts, const groupInfoReply *groups, int meshgate,
                            int *count) {
    *count = 0;
    const int numGroups = groups != nullptr ? groups->numGroups : 0;
    // Enough for the worst case, one entry per host and one per group: 3 hosts and 2 groups get 3
    // + 2 + 1 = 6. The extra one avoids a request for zero elements.
    const size_t room = static_cast<size_t>(hosts->numHosts) + static_cast<size_t>(numGroups) + 1;
    auto *ents = static_cast<condHostEnt *>(calloc(room, sizeof(condHostEnt)));
    if (ents == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return nullptr;
    }
    int n = 0;
    // Container allocations and failed appendEntry calls both end in the one handler, which frees
    // the entries built so far.
    try {
        const GroupIndex index(groups);
        // Keyed by name rather than position, so groups of the same name share one entry.
        std::unordered_map<std::string, int> entryOf;  // a group name's entry
        std::vector<int> takers;
        for (int h = 0; h < hosts->numHosts; h++) {
            const hostInfoEnt &host = hosts->hosts[h];
            index.takers(host, meshgate == 1, &takers);
            for (int g : takers) {
                const groupInfoEnt &group = groups->groups[g];
                auto found = entryOf.find(group.group);
                condHostEnt *e;
                if (found == entryOf.end()) {
                    // The first host taken becomes the aggregate record under the group's name;
                    // addIntoGroup must run just for later ones, or the first would be added
                    // twice. The status count below covers both cases.
                    if (!appendEntry(ents, &n, group.group, &host)) throw std::bad_alloc();
                    entryOf.emplace(group.group, n - 1);
                    e = &ents[n - 1];
                } else {
                    e = &ents[found->second];
                    addIntoGroup(e->hostEnt, &host);
                }
                countStatus(e, host.status);
            }
            // A host taken by several groups is added to each of them; one taken by none gets its
            // own nameless entry with zero counts.
            if (takers.empty() && !appendEntry(ents, &n, nullptr, &host)) throw std::bad_alloc();
        }
    } catch (const std::bad_alloc &) {
        freeCondHostEnts_(ents, n);
        vqberrno = VQBE_NO_MEM;
        return nullptr;
    }
    // No entries is not an error: vqberrno is left as it was.
    if (n == 0) {
        free(ents);
        return nullptr;
    }
    *count = n;
    return ents;
}

int copyHostInfo(hostInfoEnt *dest, const hostInfoEnt *src, const char *name) {
    if (dest == nullptr || src == nullptr) return -1;
    *dest = *src;
    // After the whole-record copy the pointers still belong to the source; each one that `dest`
    // must own is replaced from here on.
    dest->host = putstr_(name != nullptr ? name : (src->host != nullptr ? src->host : ""));
    dest->windows = src->windows != nullptr ? putstr_(src->windows) : nullptr;
    // Cleared before any allocation, so that the failure path cannot free the source's arrays.
    // They stay null unless the source has both arrays and a positive index count.
    dest->loadSched = dest->loadStop = nullptr;
    bool ok = dest->host != nullptr && (src->windows == nullptr || dest->windows != nullptr);
    const int nIdx = src->numLoadIndices;
    if (ok && nIdx > 0 && src->loadSched != nullptr && src->loadStop != nullptr) {
        const size_t bytes = static_cast<size_t>(nIdx) * sizeof(float);
        dest->loadSched = static_cast<float *>(malloc(bytes));
        dest->loadStop = static_cast<float *>(malloc(bytes));
        ok = dest->loadSched != nullptr && dest->loadStop != nullptr;
        if (ok) {
            memcpy(dest->loadSched, src->loadSched, bytes);
            memcpy(dest->loadStop, src->loadStop, bytes);
        }
    }
    if (!ok) {
        free(dest->host);
        free(dest->windows);
        free(dest->loadSched);
        free(dest->loadStop);
        // Nulled after the free, since freeCondHostEnts_ may later visit this same record and
        // would free the pointers again.
        dest->host = dest->windows = nullptr;
        dest->loadSched = dest->loadStop = nullptr;
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    return 0;
}

int cleanupHostInfo(void) {
    // Goes first, while the record pointer and count are still there; the reset at the end leaves
    // null pointers for a repeated call.
    forgetLastHosts();
    VQDHeader hdr{};
    xdr_vqdfree(xdrElemCodecOf<xdr_hostDataReply>, &gHosts.reply, &hdr);
    gHosts = HostInfoState{};
    return 0;
}

condHostEnt *vqb_hostinfo_cond(char **names, int *numHosts, const char *resReq, int options) {
    if (numHosts == nullptr || *numHosts < 0) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    // Read before the count is zeroed, so failures after this point report 0 unless a bad name's
    // index is stored.
    int n = *numHosts;
    *numHosts = 0;
    register4cleanup(cleanupHostInfo, "vqb_hostinfo_cond");
    if (n > 1 && names == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    // From here the records of an earlier plain query are gone, even if this query then fails.
    forgetLastHosts();

    std::vector<char *> slots;
    const char *cluster = nullptr;
    infoReq req{};
    req.options = options;
    char *local = nullptr;
    // The local name is needed as the single name when none was given, or as the extra name of an
    // all-hosts query; only the first use fails without it.
    if (n == 0 || (n == 1 && names == nullptr)) {
        vqbTiming tm;
        vqbTimingStart_(&tm, 0);
        local = vq_getmyhostname2();
        vqbTimingEnd_(&tm, 0, n == 0 ? "vq_getmyhostnames" : "vq_getmyhostname2");
        if (n == 1 && local == nullptr) {
            vqberrno = VQBE_VQDLIB;
            return nullptr;
        }
    }
    if (n == 0) {
        if (resReq != nullptr && local != nullptr) {
            slots.push_back(local);
            req.options |= HOST_INFO_LOCAL_EXTRA;
        } else {
            slots.push_back(gEmpty);
        }
    } else if (names == nullptr) {
        slots.push_back(local);
        req.numNames = 1;
    } else {
        // One cluster name anywhere in the list turns the whole query into one for that cluster:
        // the first found sets the route, the other names are dropped and numNames stays 0.
        for (int i = 0; i < n && cluster == nullptr; i++)
            if (names[i] != nullptr && vq_isclustername(names[i]) > 0) cluster = names[i];
        if (cluster != nullptr) {
            slots.push_back(gEmpty);
        } else {
            for (int i = 0; i < n; i++) {
                // A name of 254 characters passes, one of 255 does not. If the third name is bad,
                // the caller finds 2 in *numHosts.
                if (names[i] == nullptr || strlen(names[i]) > HOST_INFO_NAME_MAX) {
                    *numHosts = i;
                    vqberrno = VQBE_BAD_HOST;
                    return nullptr;
                }
                slots.push_back(names[i]);
            }
            req.numNames = n;
        }
    }
    if (resReq != nullptr && strlen(resReq) > HOST_INFO_RESREQ_MAX) {
        vqberrno = VQBE_BAD_RESREQ;
        return nullptr;
    }
    // Keeps names[numNames] inside the vector in every case. All slots must be added before data()
    // is taken, as growth can move the storage.
    slots.push_back(nullptr);
    slots.push_back(nullptr);
    req.names = slots.data();
    req.resReq = resReq != nullptr ? const_cast<char *>(resReq) : gEmpty;
    // Depends on the pointer, not the text: an empty requirement also sets the option.
    if (resReq != nullptr) req.options |= HOST_INFO_RESREQ;

    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_HOST_INFO;
    // Without this, a true left by an earlier query could make an undecoded reply look decoded.
    gHosts.decoded = false;
    HostReply reply{(options & HOST_INFO_CONDENSED) != 0, {}};
    const int decodeAlso[] = {VQBE_BAD_HOST, VQBE_EMPTY_HOSTGROUP};
    vqbTiming tm;
    vqbTimingStart_(&tm, 0);
    int cc = vqbExchangeReply_(
        VQB_ROUTE_MASTER, cluster, &hdr, &auth, &req,
        [](XDR *x, void *b, VQDHeader *h) { return xdr_infoReq(x, static_cast<infoReq *>(b), h); },
        requestSize(&req), &reply, decodeHosts, nullptr, decodeAlso, 2);
    vqbTimingEnd_(&tm, 0, "callmaster");
    if (cc < 0) {
        reply.release();
        return nullptr;
    }
    // Saved at once, before later calls can change vqberrno.
    const int status = vqberrno;
    hostDataReply *hosts = gHosts.decoded ? reply.hosts() : nullptr;
    // Remembered even when the status is an error, so that the next query releases these records
    // too.
    if (hosts != nullptr) {
        gHosts.lastHosts = hosts->hosts;
        gHosts.lastCount = hosts->numHosts;
    }
    if (status != 0) {
        if (hosts != nullptr) *numHosts = hosts->badHost;
        reply.release();
        return nullptr;
    }
    if (hosts == nullptr || hosts->numHosts == 0) {
        reply.release();
        return nullptr;
    }
    condHostEnt *ents = nullptr;
    if (reply.condensed) {
        int count = 0;
        const int mode = isServerMeshgate();
        // A negative mode leaves the result null and vqberrno untouched.
        if (mode >= 0) ents = condenseHosts_(hosts, reply.both.groupReply, mode, &count);
        if (ents != nullptr) *numHosts = count;
    } else {
        ents = static_cast<condHostEnt *>(calloc(1, sizeof(condHostEnt)));
        if (ents == nullptr) {
            vqberrno = VQBE_NO_MEM;
        } else {
            // Points at the decoder's records without copying them, so the caller may free the
            // array but not what it points at.
            ents->hostEnt = hosts->hosts;
            *numHosts = hosts->numHosts;
        }
    }
    // Must follow the condensing, which reads the group reply; the group names in the entries are
    // copies by now.
    reply.release();
    return ents;
}

hostInfoEnt *vqb_hostinfo_ex(char **names, int *numHosts, const char *resReq, int options) {
    // The condensed bit is masked out so that the result is the one-entry array, whose shell can
    // be freed while its records live on until the next query.
    condHostEnt *one = vqb_hostinfo_cond(names, numHosts, resReq, options & ~HOST_INFO_CONDENSED);
    if (one == nullptr) return nullptr;
    hostInfoEnt *hosts = one->hostEnt;
    free(one);
    return hosts;
}

hostInfoEnt *vqb_hostinfo(char **names, int *numHosts) {
    return vqb_hostinfo_ex(names, numHosts, nullptr, 0);
}

// Gives "b", then "z@c1", then "a@c2": the cluster part outranks the host name, which decides just
// within one cluster. Both names must be non-null.
int sortHostByCluster(const void *a, const void *b) {
    const char *x = static_cast<const hostInfoEnt *>(a)->host;
    const char *y = static_cast<const hostInfoEnt *>(b)->host;
    const char *cx = strchr(x, '@');
    const char *cy = strchr(y, '@');
    if ((cx == nullptr) != (cy == nullptr)) return cx == nullptr ? -1 : 1;
    if (cx != nullptr) {
        int c = strcmp(cx + 1, cy + 1);
        if (c != 0) return c;
    }
    return strcmp(x, y);
}

// Frees just what appendEntry and copyHostInfo allocated; other pointers in the record are shared.
// Do not pass the plain form's array, whose hostEnt belongs to the decoder.
void freeCondHostEnts_(condHostEnt *ents, int n) {
    for (int i = 0; ents != nullptr && i < n; i++) {
        free(ents[i].name);
        if (ents[i].hostEnt != nullptr) {
            free(ents[i].hostEnt->host);
            free(ents[i].hostEnt->loadSched);
            free(ents[i].hostEnt->loadStop);
            free(ents[i].hostEnt->windows);
            free(ents[i].hostEnt);
        }
    }
    free(ents);
}
