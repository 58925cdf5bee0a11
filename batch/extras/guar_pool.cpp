// Guaranteed resource pools; see batch/extras/guar_pool.h.
#include "batch/extras/guar_pool.h"

#include <cstdlib>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"

int vqb_guaranteedResourcePoolInfo(const guaranteedResourcePoolInfoReq *req, guaranteedResourcePoolEnt **pools,
                                   int *count) {
    if (req == nullptr || pools == nullptr || count == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        if (logclass & (LC_EXEC | LC_TRACE))
            vq_syslog(LOG_DEBUG, "%s: Bad argument for guaranteedResourcePoolInfo call. ",
                      "vqb_guaranteedResourcePoolInfo");
        return -1;
    }
    guaranteedResourcePoolInfoReply reply{};
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return -1;
    hdr.opCode = BATCH_GRP_INFO_GUARANTEE;
    guaranteedResourcePoolInfoReq body = *req;
    // The decode replaces the pointer: a reply without a body leaves it.
    static guaranteedResourcePoolEnt noBody;
    reply.pools = &noBody;
    int cc = vqbExchange_(
        VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &body,
        [](XDR *x, void *b, VQDHeader *h) {
            return xdr_guaranteedResourcePoolInfoReq(x, static_cast<guaranteedResourcePoolInfoReq *>(b), h);
        },
        static_cast<int>(xdrSize_guaranteedResourcePoolInfoReq(&body)), &reply,
        [](XDR *x, void *b, VQDHeader *h) {
            return xdr_guaranteedResourcePoolInfoReply(x, static_cast<guaranteedResourcePoolInfoReply *>(b), h);
        },
        nullptr);
    if (cc < 0) return -1;
    if (reply.pools == &noBody) return 0;
    *count = reply.numPools > 0 ? reply.numPools : 0;
    *pools = *count > 0 ? reply.pools : nullptr;
    if (*count == 0) free(reply.pools);
    return 0;
}

void vqb_freeGuaranteedResourcePoolEntArray(guaranteedResourcePoolEnt *pools, int count) {
    if (pools == nullptr || count <= 0) return;
    VQDHeader any{};
    for (int i = 0; i < count; i++)
        xdr_vqdfree(xdrElemCodecOf<xdr_guaranteedResourcePoolEnt>, &pools[i], &any);
    free(pools);
}
