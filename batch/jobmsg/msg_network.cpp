// Network requirement and allocation codecs; see batch/jobmsg/msg_network.h.
#include "batch/jobmsg/msg_network.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"

bool_t xdr_networkReq(XDR *xdrs, networkReq *req, VQDHeader *) {
    // The free direction is handled ahead of the null check, because freeing a null record
    // succeeds while coding one fails.
    if (xdrs->x_op == XDR_FREE) {
        freeNetworkReq(req);
        return TRUE;
    }
    if (req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) req->protocols = nullptr;
    if (!xdr_int(xdrs, &req->options) || !xdr_int(xdrs, &req->instance) ||
        !xdr_int(xdrs, &req->protocolCount))
        return FALSE;
    // Both sides test the same count, which has just been coded, so they agree on whether a text
    // follows. With a count of 0 nothing is written, even if protocols is set.
    if (req->protocolCount > 0) return xdr_var_string(xdrs, &req->protocols);
    return TRUE;
}

int xdrsize_networkReq(const networkReq *req) {
    if (req == nullptr) return 0;
    return 12 + xdrsize_string_(req->protocols);
}

bool_t xdr_networkAlloc(XDR *xdrs, networkAlloc *alloc, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        if (alloc != nullptr) {
            free(alloc->networkId);
            alloc->networkId = nullptr;
        }
        return TRUE;
    }
    if (alloc == nullptr) return FALSE;
    // Cleared first, so that a decode failing at windows does not leave an old pointer to be freed
    // later.
    if (xdrs->x_op == XDR_DECODE) alloc->networkId = nullptr;
    return xdr_int(xdrs, &alloc->windows) && xdr_var_string(xdrs, &alloc->networkId);
}

int xdrsize_networkAlloc(const networkAlloc *alloc) {
    if (alloc == nullptr) return 0;
    return 4 + xdrsize_string_(alloc->networkId);
}
