// The diagnose requests; see batch/jobmsg/msg_diagnose.h.
#include "batch/jobmsg/msg_diagnose.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"

// Codes the two diagnose requests in the direction the stream asks for. The job request is a count
// followed by a number word and an index word per id; the index is always sent, so the header
// plays no part. Its decoder allocates the id array and drops it again if an id fails, while the
// query request leaves its one text to xdr_VAR_stringA.
bool_t xdr_diagnoseJobReq(XDR *xdrs, diagnoseJobReq *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(req->jobIds);
        req->jobIds = nullptr;
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        req->numJobs = 0;
        req->jobIds = nullptr;
    }
    int32_t n = req->numJobs;
    if (!xdr_int32_t(xdrs, &n)) return FALSE;
    if (decoding) {
        // Each id takes two 4-byte words, so a count of 3 needs 24 more bytes before memory is
        // taken.
        if (n < 0 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(n) * 8)) return FALSE;
        if (n > 0) {
            req->jobIds = static_cast<int64_t *>(calloc(static_cast<size_t>(n), sizeof(int64_t)));
            if (req->jobIds == nullptr) return FALSE;
        }
        // Set only once the array exists; after an earlier failure the record still says 0 jobs.
        req->numJobs = n;
    } else if (n < 0 || (n > 0 && req->jobIds == nullptr)) {
        return FALSE;
    }
    for (int32_t i = 0; i < n; i++) {
        int num = 0, idx = 0;
        if (!decoding) jobId64To32(req->jobIds[i], &num, &idx);
        if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &idx)) {
            if (decoding) {
                free(req->jobIds);
                req->jobIds = nullptr;
                req->numJobs = 0;
            }
            return FALSE;
        }
        if (decoding) jobId32To64(&req->jobIds[i], num, idx);
    }
    return TRUE;
}

// The count word plus 8 bytes per id: 3 ids give 28.
int xdrsize_diagnoseJobReq(const diagnoseJobReq *req) { return req == nullptr ? 0 : 4 + 8 * req->numJobs; }

bool_t xdr_diagnoseQueryReq(XDR *xdrs, diagnoseQueryReq *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    // Only fileName owns memory, so the two numbers are skipped.
    if (xdrs->x_op == XDR_FREE) return xdr_VAR_stringA(xdrs, &req->fileName);
    return xdr_int32_t(xdrs, &req->duration) && xdr_int32_t(xdrs, &req->options) &&
           xdr_VAR_stringA(xdrs, &req->fileName);
}

int xdrsize_diagnoseQueryReq(const diagnoseQueryReq *req) {
    return req == nullptr ? 0 : 8 + xdrsize_string_(req->fileName);
}
