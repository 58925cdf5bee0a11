// Cluster and shared-resource messages; see batch/objmsg/msg_cluster.h.
#include "batch/objmsg/msg_cluster.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/vq_errno.h"
#include "batch/objmsg/codec_util.h"

using objmsg::codeElemArray;
using objmsg::codeElemList;
using objmsg::codeTextList;
using objmsg::countFits;
using objmsg::freeText;
using objmsg::gate;
using objmsg::gateBoth;
using objmsg::textSize;

namespace {

constexpr uint64_t kPairBytes = 4 + 8 + 8;
// The pair count is left out of this floor because it travels only from version 27; an older entry
// can be just a length word and two empty texts, 12 bytes.
constexpr uint64_t kAppBytes = 4 + 8;
// Length word, empty name and queue pair count, 12 bytes. The application count is absent below
// version 17 and so is not included.
constexpr uint64_t kClusterBytes = 4 + 4 + 4;
constexpr uint64_t kExtBytes = 4 + 4 + 4;
constexpr uint64_t kKeyValBytes = 4 + 8;
constexpr uint64_t kResourceBytes = 4 + 4 + 4;
// Length word, two empty texts and the host count, 16 bytes.
constexpr uint64_t kInstanceBytes = 4 + 8 + 4;

// The cluster array the last decode of a cluster reply made.
struct ClusterStore {
    rmbCluInfoEnt *held;
    int32_t count;
};
// Shared by every cluster reply decode in the process, whichever reply record it fills. Decoding a
// second reply therefore invalidates the array the first one points at.
ClusterStore gStore;

// Frees the entries before the array that contains them, then resets the store, so calling it
// again does nothing. The blank header is needed because the entry codec returns FALSE without
// freeing when its header is null.
void releaseHeld() {
    VQDHeader any{};
    for (int32_t i = 0; gStore.held != nullptr && i < gStore.count; i++)
        objmsg::releaseWith<xdr_rmbCluInfoEnt>(&gStore.held[i], &any);
    free(gStore.held);
    gStore = ClusterStore{};
}

bool_t xdr_cInfoExtEnt(XDR *xdrs, cInfoExtEnt *e, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        freeText(&e->name);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) e->name = nullptr;
    bool ok = xdr_var_string(xdrs, &e->name) && xdr_int(xdrs, &e->value);
    // The entry cleans up after itself, so a failed element holds no text when the list codec
    // takes over.
    if (!ok && xdrs->x_op == XDR_DECODE) freeText(&e->name);
    return ok;
}

// A name of "abcd" counts (4 + 1) rounded down to 4, plus 12, which is 16. A null name is measured
// as an empty one: 1 rounds down to 0, giving 12. A null list gives 0 whatever its count.
unsigned extListSize(int32_t n, const cInfoExtEnt *list) {
    unsigned size = 0;
    for (int32_t i = 0; list != nullptr && i < n; i++)
        size += static_cast<unsigned>((strlen(list[i].name != nullptr ? list[i].name : "") + 1) &
                                      ~static_cast<size_t>(3)) +
                12;
    return size;
}

// Expects numHosts to match the allocated host array. The decoder keeps to this by setting the
// count only after the allocation has succeeded.
void releaseInstance(shareResourceInstance *inst) {
    freeText(&inst->value1);
    freeText(&inst->value2);
    objmsg::releaseTextList(&inst->numHosts, &inst->hosts);
}

}  // namespace

bool_t xdr_cInfoReq(XDR *xdrs, cInfoReq *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    return codeTextList(xdrs, &req->numClusters, &req->clusters);
}

bool_t xdr_queuePairEnt(XDR *xdrs, queuePairEnt *p, VQDHeader *) {
    if (xdrs == nullptr || p == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&p->queue1);
        freeText(&p->queue2);
        return TRUE;
    }
    // Both pointers are cleared together because a failure on queue1 makes the branch below free
    // queue2 as well.
    if (xdrs->x_op == XDR_DECODE) p->queue1 = p->queue2 = nullptr;
    bool ok = xdr_var_string(xdrs, &p->queue1) && xdr_var_string(xdrs, &p->queue2) &&
              xdr_int(xdrs, &p->value1) && xdr_int(xdrs, &p->value2);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        freeText(&p->queue1);
        freeText(&p->queue2);
    }
    return ok;
}

bool_t xdr_rmbCluAppEnt(XDR *xdrs, rmbCluAppEnt *app, VQDHeader *hdr) {
    if (xdrs == nullptr || app == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&app->text1);
        freeText(&app->text2);
        // Freeing does not look at the version: an entry decoded below version 27 has no pairs, so
        // there is nothing to release.
        return codeElemArray<xdr_keyVal>(xdrs, hdr, &app->numParams, &app->params, kKeyValBytes);
    }
    // The zero-fill also supplies the result for versions below 27, where the gate skips the pairs
    // and the count has to read as 0.
    if (xdrs->x_op == XDR_DECODE) *app = rmbCluAppEnt{};
    bool ok = xdr_var_string(xdrs, &app->text1) && xdr_var_string(xdrs, &app->text2);
    if (ok && gate(xdrs, hdr, RMBCLUAPP_PARAMS_VERSION))
        ok = codeElemList<xdr_keyVal>(xdrs, hdr, &app->numParams, &app->params, kKeyValBytes);
    if (!ok && xdrs->x_op == XDR_DECODE) objmsg::releaseWith<xdr_rmbCluAppEnt>(app, hdr);
    return ok;
}

int xdrsize_rmbCluAppEnt(const rmbCluAppEnt *app) {
    if (app == nullptr) return 0;
    // The 4 is the pair count. It is added without regard to the version, since this function gets
    // no header.
    int size = static_cast<int>(textSize(app->text1) + textSize(app->text2)) + 4;
    for (int32_t i = 0; app->params != nullptr && i < app->numParams; i++)
        size += xdrsize_keyVal(&app->params[i]) + 4;
    return size;
}

bool_t xdr_rmbCluInfoEnt(XDR *xdrs, rmbCluInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&ent->clusterName);
        // The result is ignored on purpose of control flow: the applications must still be
        // released whatever this call returns.
        codeElemArray<xdr_queuePairEnt>(xdrs, hdr, &ent->numQueuePairs, &ent->queuePairs, kPairBytes);
        return codeElemArray<xdr_rmbCluAppEnt>(xdrs, hdr, &ent->numApps, &ent->apps, kAppBytes);
    }
    if (xdrs->x_op == XDR_DECODE) *ent = rmbCluInfoEnt{};
    bool ok = xdr_var_string(xdrs, &ent->clusterName) &&
              codeElemList<xdr_queuePairEnt>(xdrs, hdr, &ent->numQueuePairs, &ent->queuePairs, kPairBytes);
    // Below version 17 the applications keep the zero and null set above.
    if (ok && gate(xdrs, hdr, RMBCLU_APPS_VERSION))
        ok = codeElemList<xdr_rmbCluAppEnt>(xdrs, hdr, &ent->numApps, &ent->apps, kAppBytes);
    // Frees through the branch at the top, which handles whichever of the name, pairs and
    // applications were already decoded.
    if (!ok && xdrs->x_op == XDR_DECODE) objmsg::releaseWith<xdr_rmbCluInfoEnt>(ent, hdr);
    return ok;
}

bool_t xdr_rmbInfoReply(XDR *xdrs, rmbInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            // Empties the entries; the array stays held until the next decode.
            for (int32_t i = 0; reply->clusterEnts != nullptr && i < reply->numClusters; i++)
                objmsg::releaseWith<xdr_rmbCluInfoEnt>(&reply->clusterEnts[i], hdr);
            // The reply keeps its count and pointer. Freeing the array here would leave the store
            // with a dangling pointer that the next decode would free again.
            return TRUE;
        case XDR_ENCODE:
            return codeElemList<xdr_rmbCluInfoEnt>(xdrs, hdr, &reply->numClusters, &reply->clusterEnts,
                                                   kClusterBytes);
        case XDR_DECODE: {
            // Happens before the new message is known to be good, so a failed decode also ends the
            // life of the previous array.
            releaseHeld();
            bool ok = codeElemList<xdr_rmbCluInfoEnt>(xdrs, hdr, &reply->numClusters, &reply->clusterEnts,
                                                      kClusterBytes);
            // The store takes ownership only of a complete array. After a failure the list codec
            // has already released its own, and the store stays empty.
            if (ok) {
                gStore.held = reply->clusterEnts;
                gStore.count = reply->numClusters;
            }
            return ok;
        }
    }
    return FALSE;
}

bool_t xdr_cInfoReply(XDR *xdrs, cInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    // The cluster part is coded through a temporary reply of the plain type, so both reply forms
    // share one code path and one store.
    rmbInfoReply part{reply->numClusters, reply->clusterEnts};
    bool ok = xdr_rmbInfoReply(xdrs, &part, hdr);
    // Copied back even on failure; otherwise a failed decode would leave the caller with a pointer
    // to the array just released.
    reply->numClusters = part.numClusters;
    reply->clusterEnts = part.clusterEnts;
    // Below version 11 the call ends here and leaves the extension fields untouched. This applies
    // to freeing too, so the header passed for a free must carry the version used for the decode.
    if (!ok || !gateBoth(hdr, CINFO_EXT_VERSION)) return ok;
    if (xdrs->x_op == XDR_FREE) {
        codeElemArray<xdr_cInfoExtEnt>(xdrs, hdr, &reply->numFirst, &reply->first, kExtBytes);
        return codeElemArray<xdr_cInfoExtEnt>(xdrs, hdr, &reply->numSecond, &reply->second, kExtBytes);
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Both lists are cleared before extWord is read, because the failure branch frees them
        // even if neither was reached.
        reply->numFirst = reply->numSecond = 0;
        reply->first = reply->second = nullptr;
    }
    ok = xdr_int(xdrs, &reply->extWord) &&
         codeElemList<xdr_cInfoExtEnt>(xdrs, hdr, &reply->numFirst, &reply->first, kExtBytes) &&
         codeElemList<xdr_cInfoExtEnt>(xdrs, hdr, &reply->numSecond, &reply->second, kExtBytes);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        // The order matters. This call empties the cluster entries through clusterEnts and frees
        // both lists; only then may releaseHeld free the array itself. The pointer is nulled last
        // because it would otherwise dangle.
        objmsg::releaseWith<xdr_cInfoReply>(reply, hdr);
        releaseHeld();
        reply->numClusters = 0;
        reply->clusterEnts = nullptr;
    }
    return ok;
}

int xdrSize_cInfoReply(const cInfoReply *reply) {
    if (reply == nullptr) return 0;
    // One cluster without pairs or applications and two empty lists gives 100 + 16, then 100 more,
    // then 12 for the extension and 4, in total 232. Each queue pair adds a flat 144 without
    // looking at its names.
    int size = 100 * reply->numClusters + 16;
    for (int32_t i = 0; reply->clusterEnts != nullptr && i < reply->numClusters; i++) {
        const rmbCluInfoEnt &c = reply->clusterEnts[i];
        size += 144 * c.numQueuePairs;
        for (int32_t j = 0; c.apps != nullptr && j < c.numApps; j++)
            size += xdrsize_rmbCluAppEnt(&c.apps[j]) + 4;
    }
    size += 100;
    // The extension is counted whatever the version, so the list counts and pointers must be set
    // before this is called.
    unsigned ext =
        8 + extListSize(reply->numFirst, reply->first) + 4 + extListSize(reply->numSecond, reply->second);
    return size + static_cast<int>(objmsg::roundDown4(ext)) + 4;
}

bool_t xdr_shareResourceInstance(XDR *xdrs, shareResourceInstance *inst, VQDHeader *) {
    if (xdrs == nullptr || inst == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseInstance(inst);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *inst = shareResourceInstance{};
    // On encode this carries the record's count; on decode the zero-fill makes it 0 until the wire
    // value arrives. The record gets its count only together with an array.
    int32_t n = inst->numHosts;
    bool ok = xdr_var_string(xdrs, &inst->value1) && xdr_var_string(xdrs, &inst->value2) && xdr_int(xdrs, &n);
    if (ok && xdrs->x_op == XDR_DECODE) {
        // Each host name takes at least its 4-byte length word, so this bounds the allocation
        // below by what the message can hold.
        if (!countFits(xdrs, n, 4)) {
            ok = false;
        } else if (n > 0) {
            inst->hosts = objmsg::callocArray<char *>(n);
            if (inst->hosts == nullptr) {
                // Set here only for a failed allocation, not for a refused count, which lets a
                // caller tell the two apart.
                vqerrno = 23;
                ok = false;
            } else {
                inst->numHosts = n;
            }
        }
    } else if (ok && n > 0 && inst->hosts == nullptr) {
        // An encoder that claims hosts but has no array is refused before the null pointer is
        // used.
        ok = false;
    }
    // The slots start out null, so if a name fails midway releaseInstance can walk all numHosts of
    // them.
    if (ok && n > 0) ok = xdr_array_string(xdrs, inst->hosts, SHARERES_HOST_MAX, n);
    if (!ok && xdrs->x_op == XDR_DECODE) releaseInstance(inst);
    return ok;
}

bool_t xdr_shareResourceInfoEnt(XDR *xdrs, shareResourceInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&ent->name);
        return codeElemArray<xdr_shareResourceInstance>(xdrs, hdr, &ent->numInstances, &ent->instances,
                                                        kInstanceBytes);
    }
    if (xdrs->x_op == XDR_DECODE) *ent = shareResourceInfoEnt{};
    bool ok = xdr_var_string(xdrs, &ent->name) &&
              codeElemList<xdr_shareResourceInstance>(xdrs, hdr, &ent->numInstances, &ent->instances,
                                                      kInstanceBytes);
    if (!ok && xdrs->x_op == XDR_DECODE) objmsg::releaseWith<xdr_shareResourceInfoEnt>(ent, hdr);
    return ok;
}

bool_t xdr_vqbShareResourceInfoReply(XDR *xdrs, vqbShareResourceInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return codeElemArray<xdr_shareResourceInfoEnt>(xdrs, hdr, &reply->numResources, &reply->resources,
                                                       kResourceBytes);
    if (xdrs->x_op == XDR_DECODE) {
        reply->numResources = 0;
        reply->resources = nullptr;
    }
    // Despite its name, lastWord travels second, between the count and the resources. That is why
    // the count is coded by hand here.
    if (!xdr_int(xdrs, &reply->numResources) || !xdr_int(xdrs, &reply->lastWord)) {
        // The resources are still null at this point, so a count that was already read must not
        // survive.
        if (xdrs->x_op == XDR_DECODE) reply->numResources = 0;
        return FALSE;
    }
    return codeElemArray<xdr_shareResourceInfoEnt>(xdrs, hdr, &reply->numResources, &reply->resources,
                                                   kResourceBytes);
}

// Any reply still pointing at the held array is invalid after this call.
void msgClusterCleanup_(void) { releaseHeld(); }
