/*
 * Fills request limits from the process's own limits, and turns a text of requeue exit values into
 * a checked string and parsed entries held by the request. The two halves share no state. A limit
 * slot is converted only while it still holds -1, so a value already given wins. The requeue text
 * goes through the check first and the parser second, and a failure in either releases what the
 * request holds.
 */
#include "batch/submit/shell_limits.h"

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "base/runtime/units.h"
#include "base/wire/conn_table.h"
#include "batch/submit/submit_rec.h"
#include "batch/jobmsg/requeue_values.h"
#include "rexec/jex_records.h"
#include "rexec/proc_control.h"

int32_t convertRlimit(uint64_t value, int unit) {
    // Tested before dividing: in unit 6 the value 2^64-1 would otherwise round up to a finite 16.
    if (value == static_cast<uint64_t>(RLIM_INFINITY)) return -1;
    uint64_t divisor = 1024;
    for (int u = 2; u <= unit && u <= 7; u++) {
        // 1024^7 does not fit in 64 bits, so unit 7 ends here.
        if (divisor > UINT64_MAX / 1024) return value == 0 ? 0 : -1;
        divisor *= 1024;
    }
    // Rounds up without overflow: 1025 bytes in kilobytes give 2.
    uint64_t res = value / divisor + (value % divisor != 0 ? 1 : 0);
    return res > 2147483647ULL ? -1 : static_cast<int32_t>(res);
}

int getUserShellLimits(int32_t *limits) {
    vqdLimit shell[JEX_LIMIT_SLOTS];
    if (getLimits(shell) != 0) return -1;
    for (int i = 0; i < VQB_RLIM_NLIMITS; i++) {
        if (limits[i] != -1 || i == VQ_RLIMIT_RUN) continue;
        struct rlimit lim;
        rlimitDecode_(&shell[i], &lim, i);
        switch (i) {
            case VQ_RLIMIT_FSIZE:
            case VQ_RLIMIT_DATA:
            case VQ_RLIMIT_STACK:
            case VQ_RLIMIT_CORE:
            case VQ_RLIMIT_RSS:
            case VQ_RLIMIT_SWAP:
                limits[i] = convertRlimit(lim.rlim_cur, unifiedUnit);
                break;
            default:
                limits[i] = (lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur > 2147483647)
                                ? -1
                                : static_cast<int32_t>(lim.rlim_cur);
        }
    }
    return 0;
}

void freeReqRequeueEValues(submitReq *req) {
    free(req->requeueEValues);
    req->requeueEValues = nullptr;
    free(req->requeue.reqValues);
    req->requeue.reqValues = nullptr;
    req->requeue.numReqValues = 0;
}

int setReqRequeueEValues(submitReq *req, const char *text) {
    // Cleared without being freed, so a request that already holds values must be released first.
    req->requeueEValues = nullptr;
    req->requeue.reqValues = nullptr;
    req->requeue.numReqValues = 0;
    if (text == nullptr || strlen(text) >= 512) return -1;
    char work[512];
    strcpy(work, text);
    if (requeueEValuesCheck(&req->requeueEValues, work, nullptr, nullptr, 0, REQUEUE_KIND_SUBMIT) < 0) {
        freeReqRequeueEValues(req);
        return -1;
    }
    const int n = requeueEStructParse(&req->requeue.reqValues, work, nullptr, REQUEUE_KIND_SUBMIT);
    if (n < 0) {
        freeReqRequeueEValues(req);
        return -1;
    }
    req->requeue.numReqValues = n;
    return 0;
}
