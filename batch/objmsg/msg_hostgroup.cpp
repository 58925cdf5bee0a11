// The host-group membership change and its reply; see batch/objmsg/msg_hostgroup.h.
#include "batch/objmsg/msg_hostgroup.h"

#include <cstdlib>

#include "base/runtime/vq_errno.h"
#include "base/wire/xdr_prim.h"

namespace {

// Safe on a half-filled array: the entries start zeroed, free ignores null, and a null array is
// skipped. Only the strings go; the array itself is left to the caller.
void releaseTexts(char **texts, int n) {
    if (texts == nullptr) return;
    for (int i = 0; i < n; i++) {
        free(texts[i]);
        texts[i] = nullptr;
    }
}

// A zero-filled array of n entries of `size` bytes, or null with vqerrno 23.
void *newArray(int32_t n, size_t size) {
    // Zero filling matters because a decode can fail midway: the entries not yet read are then
    // null and the release routines can walk the whole array. The callers ask only for counts
    // above 0, so a null result here means memory ran out.
    void *p = calloc(static_cast<size_t>(n), size);
    if (p == nullptr) vqerrno = 23;
    return p;
}

bool_t encodeTexts(XDR *xdrs, char **texts, int32_t n) {
    if (n < 0 || (n > 0 && texts == nullptr)) return FALSE;
    for (int32_t i = 0; i < n; i++)
        if (!xdr_var_string(xdrs, &texts[i])) return FALSE;
    return TRUE;
}

// Names go first, while numHosts still bounds the loop. Pointers and count are reset afterwards,
// so a second release finds nothing to free.
void releaseReq(hgCtrlReq *req) {
    if (req->numHosts > 0) releaseTexts(req->hosts, req->numHosts);
    free(req->hosts);
    req->hosts = nullptr;
    req->numHosts = 0;
    free(req->groupName);
    req->groupName = nullptr;
    free(req->message);
    req->message = nullptr;
}

// The record is cleared without freeing, so a caller that reuses one releases it first. From then
// on a failure can jump to the shared exit at any step, because releaseReq copes with whatever has
// been filled so far.
bool_t decodeReq(XDR *xdrs, hgCtrlReq *req) {
    req->groupName = nullptr;
    req->hosts = nullptr;
    req->message = nullptr;
    req->numHosts = 0;
    // The count is read into a local, and numHosts stays 0 until the array exists. The size check
    // widens to 64 bits before multiplying, so a huge count cannot wrap: 3 names need (3 + 1) * 4
    // = 16 bytes still in the stream.
    int32_t count = 0;
    if (!xdr_int(xdrs, &req->opCode) || !xdr_var_string(xdrs, &req->groupName) ||
        !xdr_int(xdrs, &count))
        goto fail;
    // Every name takes at least its length word; the comment's word follows.
    if (count < 0 || !xdrStreamHolds(xdrs, (static_cast<uint64_t>(count) + 1) * 4)) goto fail;
    if (count > 0) {
        req->hosts = static_cast<char **>(newArray(count, sizeof(char *)));
        if (req->hosts == nullptr) goto fail;
        req->numHosts = count;
        for (int32_t i = 0; i < count; i++)
            if (!xdr_var_string(xdrs, &req->hosts[i])) goto fail;
    }
    if (!xdr_var_string(xdrs, &req->message)) goto fail;
    return TRUE;
fail:
    releaseReq(req);
    return FALSE;
}

void releaseReply(hgCtrlReply *reply) {
    if (reply->numSucc > 0) releaseTexts(reply->succHosts, reply->numSucc);
    if (reply->numFail > 0) releaseTexts(reply->failHosts, reply->numFail);
    free(reply->succHosts);
    free(reply->failHosts);
    free(reply->failReasons);
    reply->succHosts = nullptr;
    reply->failHosts = nullptr;
    reply->failReasons = nullptr;
    reply->numSucc = 0;
    reply->numFail = 0;
}

bool_t decodeReply(XDR *xdrs, hgCtrlReply *reply) {
    reply->succHosts = nullptr;
    reply->failHosts = nullptr;
    reply->failReasons = nullptr;
    reply->numSucc = 0;
    reply->numFail = 0;
    int32_t nSucc = 0, nFail = 0;
    // Nothing has been allocated up to the size check, so these failures return directly instead
    // of going through the release. For 2 names done and 1 refused the check asks for (2 + 2 * 1)
    // * 4 = 16 bytes.
    if (!xdr_int(xdrs, &nSucc) || !xdr_int(xdrs, &nFail)) return FALSE;
    // A name takes at least its length word, a reason one word.
    if (nSucc < 0 || nFail < 0 ||
        !xdrStreamHolds(xdrs, (static_cast<uint64_t>(nSucc) + 2 * static_cast<uint64_t>(nFail)) * 4))
        return FALSE;
    if (nSucc > 0) {
        reply->succHosts = static_cast<char **>(newArray(nSucc, sizeof(char *)));
        if (reply->succHosts == nullptr) goto fail;
        reply->numSucc = nSucc;
    }
    if (nFail > 0) {
        reply->failReasons = static_cast<int32_t *>(newArray(nFail, sizeof(int32_t)));
        reply->failHosts = static_cast<char **>(newArray(nFail, sizeof(char *)));
        // Set before the null test: if just one of the two allocations failed, releaseReply frees
        // the other and skips a null name array.
        reply->numFail = nFail;
        if (reply->failReasons == nullptr || reply->failHosts == nullptr) goto fail;
    }
    for (int32_t i = 0; i < nSucc; i++)
        if (!xdr_var_string(xdrs, &reply->succHosts[i])) goto fail;
    // All refused names come before all reasons on the wire, so failHosts[i] and failReasons[i]
    // are paired by index, not by position in the stream.
    for (int32_t i = 0; i < nFail; i++)
        if (!xdr_var_string(xdrs, &reply->failHosts[i])) goto fail;
    for (int32_t i = 0; i < nFail; i++)
        if (!xdr_int(xdrs, &reply->failReasons[i])) goto fail;
    return TRUE;
fail:
    releaseReply(reply);
    return FALSE;
}

}  // namespace

bool_t xdr_hgCtrlReq(XDR *xdrs, hgCtrlReq *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_DECODE:
        return decodeReq(xdrs, req);
    case XDR_FREE:
        releaseReq(req);
        return TRUE;
    case XDR_ENCODE:
        // Checked before the first field is written; encodeTexts tests the same thing, but by then
        // opCode, the group name and the count are already in the stream.
        if (req->numHosts < 0 || (req->numHosts > 0 && req->hosts == nullptr)) return FALSE;
        return xdr_int(xdrs, &req->opCode) && xdr_var_string(xdrs, &req->groupName) &&
               xdr_int(xdrs, &req->numHosts) && encodeTexts(xdrs, req->hosts, req->numHosts) &&
               xdr_var_string(xdrs, &req->message);
    }
    return FALSE;
}

bool_t xdr_hgCtrlReply(XDR *xdrs, hgCtrlReply *reply, VQDHeader *) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_DECODE:
        return decodeReply(xdrs, reply);
    case XDR_FREE:
        releaseReply(reply);
        return TRUE;
    case XDR_ENCODE:
        // Reasons are tested here because the loop below indexes them directly, whereas
        // encodeTexts tests the name arrays itself.
        if (reply->numSucc < 0 || reply->numFail < 0 || (reply->numFail > 0 && reply->failReasons == nullptr))
            return FALSE;
        if (!xdr_int(xdrs, &reply->numSucc) || !xdr_int(xdrs, &reply->numFail)) return FALSE;
        if (!encodeTexts(xdrs, reply->succHosts, reply->numSucc) ||
            !encodeTexts(xdrs, reply->failHosts, reply->numFail))
            return FALSE;
        for (int32_t i = 0; i < reply->numFail; i++)
            if (!xdr_int(xdrs, &reply->failReasons[i])) return FALSE;
        return TRUE;
    }
    return FALSE;
}
