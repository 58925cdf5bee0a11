/*
 * Asks the master batch daemon for cluster entries, in a plain or an extended reply. Both public
 * calls first release the previous extension, then share askClusters for the argument check,
 * authentication and exchange. The replies are decoded into file-level variables whose pointers
 * are handed to the caller, so a new query of either form invalidates earlier results.
 */
#include "batch/core/cluster_query.h"

#include <cstdlib>

#include "base/runtime/vq_errno.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"

namespace {

bool_t encodeReq(XDR *x, void *b, VQDHeader *h) { return xdr_cInfoReq(x, static_cast<cInfoReq *>(b), h); }

// One exchange into `reply` with `codec`; the cluster count, or -1.
int askClusters(int *numClusters, char **names, int count, void *reply, vqdBodyCodec codec) {
    // A count of 0 may come with null names; this failure is reported in vqerrno, whereas the
    // exchange reports in vqberrno.
    if (numClusters == nullptr || (count != 0 && names == nullptr)) {
        vqerrno = 3;  // "Bad arguments"
        return -1;
    }
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return -1;
    cInfoReq req{count, names};
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_CLUSTER_INFO;
    if (vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &req, encodeReq, 2048, reply, codec, nullptr) <
        0) {
        *numClusters = 0;
        return -1;
    }
    return 0;
}

rmbInfoReply gPlain;
cInfoReply gExt;

// The extension of the last extended reply, held (as the entries are by the
// decoder) until the next cluster query. Its entries are not touched: a
// plain query may have replaced them already.
void releaseExtension() {
    // The codec frees through a copy holding just the pair arrays; its entry count and pointer
    // stay zero.
    cInfoReply ext{};
    ext.numFirst = gExt.numFirst;
    ext.first = gExt.first;
    ext.numSecond = gExt.numSecond;
    ext.second = gExt.second;
    XDR x{};
    x.x_op = XDR_FREE;
    VQDHeader h{};
    // The extension depends on the protocol version, so the codec must be given one that carries
    // it.
    h.version = CINFO_EXT_VERSION;
    xdr_cInfoReply(&x, &ext, &h);
    // Cleared so that a second release finds no stale pointers to free again.
    gExt = cInfoReply{};
}

}  // namespace

rmbCluInfoEnt *vqb_clusterinfo(int *numClusters, char **clusterNames, int count) {
    // Done before the exchange, so earlier extension arrays are gone even when this query fails.
    releaseExtension();
    gPlain = rmbInfoReply{};
    if (askClusters(numClusters, clusterNames, count, &gPlain, [](XDR *x, void *b, VQDHeader *h) {
            return xdr_rmbInfoReply(x, static_cast<rmbInfoReply *>(b), h);
        }) < 0)
        return nullptr;
    *numClusters = gPlain.numClusters;
    return gPlain.clusterEnts;
}

clusterInfoExRec *vqb_clusterinfoEx(int *numClusters, char **clusterNames, int count) {
    releaseExtension();
    if (askClusters(numClusters, clusterNames, count, &gExt, [](XDR *x, void *b, VQDHeader *h) {
            return xdr_cInfoReply(x, static_cast<cInfoReply *>(b), h);
        }) < 0)
        return nullptr;
    auto *rec = static_cast<clusterInfoExRec *>(calloc(1, sizeof(clusterInfoExRec)));
    if (rec == nullptr) {
        *numClusters = 0;
        // The decoded extension stays in gExt and is released by the next query.
        vqberrno = VQBE_NO_MEM;
        return nullptr;
    }
    *numClusters = gExt.numClusters;
    *rec = {gExt.clusterEnts, gExt.extWord, gExt.numFirst, gExt.first, gExt.numSecond, gExt.second};
    return rec;
}
