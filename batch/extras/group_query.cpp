// Group and compute-unit queries; see batch/extras/group_query.h.
#include "batch/extras/group_query.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/hosts/cluster_info.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/objmsg/msg_generic.h"
#include "batch/extras/cleanup_registry.h"

namespace {

constexpr int kNoSuchCu = 398;  // "No such compute unit defined in vqb.hosts"

struct GroupQueryState {
    groupInfoReply groups{};
    cuInfoReply cu{};
};
GroupQueryState gGroup;

bool_t infoReqBody(XDR *x, void *b, VQDHeader *h) { return xdr_infoReq(x, static_cast<infoReq *>(b), h); }

// The request's buffer allowance: 4096 bytes, more when the names need it.
int requestRoom(const infoReq *req) { return std::max(4096, xdrsize_infoReq(req)); }

// 0 when the master answered 0 or 28 (the reply decoded, vqberrno the
// status); -1 otherwise.
int sendGroupInfoReq(const char *cluster, infoReq *req, groupInfoReply *reply) {
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return -1;
    VQDHeader any{};
    xdr_vqdfree(xdrElemCodecOf<xdr_groupInfoReply>, reply, &any);
    *reply = groupInfoReply{};
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_GRP_INFO;
    static const int kDecoded[] = {VQBE_BAD_GROUP};
    if (vqbExchangeReply_(
            VQB_ROUTE_MASTER, cluster, &hdr, &auth, req, infoReqBody, requestRoom(req), reply,
            [](XDR *x, void *b, VQDHeader *h) { return xdr_groupInfoReply(x, static_cast<groupInfoReply *>(b), h); },
            nullptr, kDecoded, 1) < 0)
        return -1;
    return vqberrno == 0 || vqberrno == VQBE_BAD_GROUP ? 0 : -1;
}

// 0 when the master answered (vqberrno its status; the reply decoded for 0
// and 398); -1 when no answer came or the reply could not be decoded.
int sendCuInfoReq(const char *cluster, infoReq *req, cuInfoReply *reply) {
    if (!(req->options & GRP_INFO_CU)) return -1;
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return -1;
    // The earlier reply goes first: the decode would not release it.
    freeCuInfoReply(reply);
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_GRP_INFO;
    static const int kDecoded[] = {kNoSuchCu};
    return vqbExchangeReply_(
        VQB_ROUTE_MASTER, cluster, &hdr, &auth, req, infoReqBody, requestRoom(req), reply,
        [](XDR *x, void *b, VQDHeader *h) { return xdr_cuInfoReply(x, static_cast<cuInfoReply *>(b), h); }, nullptr,
        kDecoded, 1);
}

groupInfoEnt *groupInfoQuery(char **names, int *numNames, int options, char **cuString) {
    if (numNames == nullptr || *numNames < 0 || *numNames > GRP_INFO_MAX_NAMES ||
        ((options & GRP_INFO_CU) && cuString == nullptr)) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    // The kept reply goes back with vqb_memcleanup.
    register4cleanup(
        []() {
            groupQueryCleanup_();
            return 0;
        },
        "vqb_groupinfo");
    char empty[] = "";
    infoReq req{options, 0, nullptr, empty};
    const char *cluster = nullptr;
    if (names != nullptr && *numNames != 0) {
        for (int i = 0; i < *numNames; i++) {
            if (!(options & GRP_INFO_USER) && names[i] != nullptr && vq_isclustername(names[i]) > 0) {
                req.options |= GRP_INFO_ALL;
                cluster = names[i];
            }
        }
        if (cluster == nullptr) {
            req.numNames = *numNames;
            req.names = names;
        }
    } else {
        req.options |= GRP_INFO_ALL;
    }
    if (options & GRP_INFO_CU) {
        gGroup.cu.cuGroups = &gGroup.groups;
        if (sendCuInfoReq(cluster, &req, &gGroup.cu) < 0 || gGroup.cu.cuTypes == nullptr ||
            gGroup.cu.cuTypes[0] == '\0') {
            freeCuInfoReply(&gGroup.cu);
            *numNames = 0;
            return nullptr;
        }
        if ((*cuString = strdup(gGroup.cu.cuTypes)) == nullptr) {
            vqberrno = VQBE_NO_MEM;
            *numNames = 0;
            return nullptr;
        }
        *numNames = gGroup.groups.numGroups;
        return gGroup.groups.groups;
    }
    if (sendGroupInfoReq(cluster, &req, &gGroup.groups) < 0) {
        *numNames = gGroup.groups.numGroups;
        return nullptr;
    }
    *numNames = gGroup.groups.numGroups;
    return gGroup.groups.groups;
}

}  // namespace

groupInfoEnt *vqb_usergrpinfo(char **names, int *numNames, int options) {
    return groupInfoQuery(names, numNames, options | GRP_INFO_USER, nullptr);
}

groupInfoEnt *vqb_hostgrpinfo(char **names, int *numNames, int options) {
    return groupInfoQuery(names, numNames, options | GRP_INFO_HOST, nullptr);
}

groupInfoEnt *vqb_cu_info(char **names, int *numNames, int options, char **cuString) {
    return groupInfoQuery(names, numNames, options | GRP_INFO_HOST, cuString);
}

void freeGroupInfoReply(groupInfoReply *reply) {
    if (reply == nullptr) return;
    for (int32_t i = 0; reply->groups != nullptr && i < reply->numGroups; i++) {
        groupInfoEnt &g = reply->groups[i];
        for (char **s : {&g.group, &g.memberList, &g.adminList}) {
            free(*s);
            *s = nullptr;
        }
        if (g.numUserShares != 0 && g.userShares != nullptr) {
            for (int32_t j = 0; j < g.numUserShares; j++) free(g.userShares[j].user);
            free(g.userShares);
            g.userShares = nullptr;
        }
        for (int32_t j = 0; g.fsPolicy != nullptr && j < g.numFsPolicy; j++) free(g.fsPolicy[j]);
        free(g.fsPolicy);
        g.fsPolicy = nullptr;
    }
    free(reply->groups);
    reply->groups = nullptr;
    reply->numGroups = 0;
}

void freeCuInfoReply(cuInfoReply *reply) {
    if (reply == nullptr) return;
    if (reply->cuGroups != nullptr) freeGroupInfoReply(reply->cuGroups);
    free(reply->cuTypes);
    reply->cuTypes = nullptr;
}

void groupQueryCleanup_(void) {
    freeGroupInfoReply(&gGroup.groups);
    freeCuInfoReply(&gGroup.cu);
    gGroup = GroupQueryState{};
}
