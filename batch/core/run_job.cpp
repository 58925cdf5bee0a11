// Forced job start and per-queue scheduler information; see batch/core/run_job.h.
#include "batch/core/run_job.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wire/auth_block.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/hbd_call.h"
#include "batch/core/master_route.h"
#include "batch/core/request_auth.h"

namespace {

bool validRunJob(const runJobReq *req) {
    if (req == nullptr || req->numHosts <= 0 || req->hostname == nullptr || req->jobId < 0) return false;
    if (req->options != 0 && !(req->options & (RUNJOB_OPT_NORMAL | RUNJOB_OPT_NOSTOP))) return false;
    for (int i = 0; req->slots != nullptr && i < req->numHosts; i++)
        if (req->slots[i] < 0) return false;
    return true;
}

// Body allowance of the request: 12, then per host 4 and its text as it
// travels, "#<slots>" included.
long long runJobBodySize(const runJobReq *req) {
    long long n = 12;
    for (int i = 0; i < req->numHosts; i++) {
        n += 4 + 8;
        if (req->hostname[i] == nullptr) continue;
        size_t len = strlen(req->hostname[i]);
        if (req->slots != nullptr && req->slots[i] >= 1) len += 1 + std::to_string(req->slots[i]).size();
        n += static_cast<long long>((len + 1) & ~static_cast<size_t>(3));
    }
    return n;
}

}  // namespace

int vqb_runjob(runJobReq *req) {
    if (!validRunJob(req)) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    if (!(req->options & (RUNJOB_OPT_NORMAL | RUNJOB_OPT_NOSTOP))) req->options |= RUNJOB_OPT_NORMAL;

    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    const long long bodySize = runJobBodySize(req);
    if (bodySize > INT_MAX / 2) {
        xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, nullptr);
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_JOB_FORCE;
    return vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, req, xdrElemCodecOf<xdr_runJobReq>,
                        static_cast<int>(bodySize), nullptr, nullptr, nullptr);
}

int getjobinfo4queues(jobExtschInfoReq *req, jobExtschInfoReply *reply) {
    if (req == nullptr || reply == nullptr) return -1;
    *reply = jobExtschInfoReply{};

    const int size = xdrsize_jobExtschInfoReq(req) + getVqdHeaderLen();
    char *buf = static_cast<char *>(calloc(1, static_cast<size_t>(size)));
    if (buf == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return -2;
    }
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_JOB_EXTSCH_INFO;
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(size), XDR_ENCODE);
    const int encoded = xdr_encodeMsg(&xdrs, req, &hdr, xdrElemCodecOf<xdr_jobExtschInfoReq>, 0, nullptr);
    const int reqLen = static_cast<int>(XDR_GETPOS(&xdrs));
    xdr_destroy(&xdrs);
    if (!encoded) {
        free(buf);
        vqberrno = VQBE_XDR;
        return -3;
    }

    char *replyBuf = nullptr;
    vqbTiming timing;
    vqbTimingStart_(&timing, 0);
    const int cc = callmaster(nullptr, buf, reqLen, &replyBuf, &hdr, nullptr, 0, nullptr);
    vqbTimingEnd_(&timing, 0, "callmaster");
    free(buf);
    if (cc < 0) {
        free(replyBuf);
        return -4;
    }
    vqberrno = hdr.opCode;
    if (vqberrno != 0) {
        free(replyBuf);
        return -5;
    }
    XDR in;
    xdrmem_create(&in, replyBuf, static_cast<u_int>(cc), XDR_DECODE);
    const bool ok = replyBuf != nullptr && xdr_jobExtschInfoReply(&in, reply, &hdr);
    xdr_destroy(&in);
    free(replyBuf);
    if (!ok) {
        vqberrno = VQBE_XDR;
        return -5;
    }
    return 0;
}
