// The submission request's buffer allowance; see batch/submit/req_size.h.
#include "batch/submit/req_size.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "batch/jobmsg/msg_network.h"

namespace {

// Four bytes for the length, then the text rounded up to a multiple of four: 5 characters give 4 +
// 8 = 12. Null counts as empty and gives 4.
uint64_t textAllowance(const char *s) {
    const uint64_t len = s != nullptr ? strlen(s) : 0;
    return 4 + ((len + 3) & ~static_cast<uint64_t>(3));
}

// A null list adds nothing, whatever its count says.
uint64_t listAllowance(int n, char *const *list) {
    uint64_t total = 0;
    for (int i = 0; list != nullptr && i < n; i++) total += textAllowance(list[i]);
    return total;
}

// Rounding down is made up for by the 8: with 7 bytes, a 4-byte length and padded data take 4 + 8
// = 12, and this gives 8 + 4 = 12.
uint64_t blockAllowance(const lenData &d) {
    return 8 + (static_cast<uint64_t>(d.len > 0 ? d.len : 0) & ~static_cast<uint64_t>(3));
}

}  // namespace

int xdrSubReqSize(const submitReq *req) {
    if (req == nullptr) return 0;
    // The sum is kept in 64 bits so that long texts cannot overflow it before the limit is applied
    // at the end.
    uint64_t n = 1676;
    for (const char *s : {req->jobName,      req->queue,          req->resReq,        req->hostSpec,
                          req->dependCond,   req->timeEvent,      req->subHomeDir,    req->inFile,
                          req->outFile,      req->errFile,        req->command,       req->inFileSpool,
                          req->commandSpool, req->chkpntDir,      req->jobFile,       req->fromHost,
                          req->cwd,          req->preExecCmd,     req->mailUser,      req->projectName,
                          req->loginShell,   req->schedHostType,  req->userGroup,     req->exceptList,
                          req->rsvId,        req->extsched,       req->warningAction, req->jobGroup,
                          req->sla,          req->licenseProject, req->app,           req->apsString,
                          req->postExecCmd,  req->requeueEValues, req->notifyCmd,     req->jobDescription,
                          req->flow_id,      req->subcwd,         req->outdir})
        n += textAllowance(s);
    // These two count only when set, while a null text in the list above still adds 4.
    if (req->vcTmpls != nullptr) n += textAllowance(req->vcTmpls);
    if (req->vcVmActions != nullptr) n += textAllowance(req->vcVmActions);
    n += listAllowance(req->numAskedHosts, req->askedHosts);
    n += listAllowance(req->numAskedClusters, req->askedClusters);
    for (int i = 0; req->xf != nullptr && i < req->nxf; i++)
        n += 44 + textAllowance(req->xf[i].subFn) + textAllowance(req->xf[i].execFn);
    // A negative count is taken as zero; two requeue entries give 36 + 48 = 84.
    n += 36 + 24 * static_cast<uint64_t>(req->requeue.numReqValues > 0 ? req->requeue.numReqValues : 0);
    n += blockAllowance(req->jobFileData) + blockAllowance(req->userTgt);
    n += static_cast<uint64_t>(xdrsize_submit_ext(req->submitExt));
    n += static_cast<uint64_t>(xdrsize_networkReq(&req->network));
    // The forwarded AFS tokens travel too; the allowance must cover them.
    n += static_cast<uint64_t>(xdrsize_afsTokens(&req->afsTokens));
    n += 72;
    // A larger sum is cut to INT32_MAX, so the conversion to int never yields a negative size.
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}
