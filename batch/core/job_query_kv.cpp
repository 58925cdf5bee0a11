// The key-value job query; see batch/core/job_query_kv.h.
#include "batch/core/job_query_kv.h"

#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/hbd_call.h"
#include "batch/core/job_query.h"
#include "batch/core/request_auth.h"

int vqb_queryjobinfo2(PKVPs *list, const char *cluster) {
    if (list == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return -1;
    // The list travels from a copy: once sent, the record waits for the reply.
    PKVPs out = *list;
    *list = PKVPs{};
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_JOB_QUERY_KV;
    const int decodeAlso[] = {VQBE_QUERY_NO_MATCH};
    // One query at a time: a session still open (a stream not read to its
    // end) is closed rather than dropped with its connection.
    vqb_closejobinfo();
    vqbTiming tm;
    vqbTimingStart_(&tm, 0);
    int cc = vqbExchangeReply_(VQB_ROUTE_MASTER, cluster, &hdr, &auth, &out, xdrElemCodecOf<xdr_PKVPs>,
                               xdrsize_PKVPs(&out), list, xdrElemCodecOf<xdr_PKVPs>, &vqbJobInfoChan_,
                               decodeAlso, 1);
    vqbTimingEnd_(&tm, 0, "callmaster");
    free_PKVPs(&out);
    return cc < 0 ? -1 : 1;
}
