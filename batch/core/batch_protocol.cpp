// One batch request exchange: buffer, framing, routing and the reply's
// status and body. See batch/core/batch_protocol.h.

#include "batch/core/batch_protocol.h"

#include <climits>
#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/master_route.h"

// Encodes a request into one heap buffer, sends it through the routing call that the route
// selects, and decodes the reply. The first two functions are thin layers over vqbExchangeReply_,
// which does the work and leaves the reply's status in vqberrno; vqbExchangeEx_ then turns a
// nonzero status into -1. The credential in the authentication block is released on every path,
// including refused arguments, so a caller must not release it again after the call.
int vqbExchange_(int route, const char *target, VQDHeader *hdr, vqdAuth *auth, void *body,
                 vqdBodyCodec bodyCodec, int bodySize, void *reply, vqdBodyCodec replyCodec,
                 int *connectedSock) {
    return vqbExchangeEx_(route, target, hdr, auth, body, bodyCodec, bodySize, reply, replyCodec, connectedSock, 0);
}

int vqbExchangeEx_(int route, const char *target, VQDHeader *hdr, vqdAuth *auth, void *body,
                   vqdBodyCodec bodyCodec, int bodySize, void *reply, vqdBodyCodec replyCodec,
                   int *connectedSock, int decodeStatus) {
    // With decodeStatus 0 the list is passed with length 0, because status 0 is decoded anyway.
    const int statuses[1] = {decodeStatus};
    if (vqbExchangeReply_(route, target, hdr, auth, body, bodyCodec, bodySize, reply, replyCodec, connectedSock,
                          statuses, decodeStatus != 0 ? 1 : 0) < 0)
        return -1;
    return vqberrno == 0 ? 0 : -1;
}

int vqbExchangeReply_(int route, const char *target, VQDHeader *hdr, vqdAuth *auth, void *body,
                      vqdBodyCodec bodyCodec, int bodySize, void *reply, vqdBodyCodec replyCodec,
                      int *connectedSock, const int *decodeStatuses, int numStatuses) {
    if (hdr == nullptr || bodySize < 0 || route < VQB_ROUTE_MASTER || route > VQB_ROUTE_GRL ||
        (route == VQB_ROUTE_NBD && target == nullptr)) {
        if (auth != nullptr) xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, auth, hdr);
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }

    // Summed as long long so that a huge bodySize cannot wrap: 2147483647 plus a header exceeds
    // INT_MAX, leaves buf null and ends as VQBE_NO_MEM.
    long long size = static_cast<long long>(auth != nullptr ? xdr_vqdAuthSize(auth) : 0) + bodySize +
                     getVqdHeaderLen();
    char *buf = size <= INT_MAX ? static_cast<char *>(calloc(1, static_cast<size_t>(size))) : nullptr;
    if (buf == nullptr) {
        if (auth != nullptr) xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, auth, hdr);
        vqberrno = VQBE_NO_MEM;
        return -1;
    }

    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(size), XDR_ENCODE);
    int encoded = xdr_encodeMsg(&xdrs, body, hdr, bodyCodec, 0, auth);
    // The bytes actually encoded, usually fewer than the allowance; read before the stream is
    // destroyed.
    int reqLen = static_cast<int>(XDR_GETPOS(&xdrs));
    xdr_destroy(&xdrs);
    // The credential is not needed once it is in the buffer.
    if (auth != nullptr) xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, auth, hdr);
    if (!encoded) {
        free(buf);
        vqberrno = VQBE_XDR;
        return -1;
    }

    char *replyBuf = nullptr;
    int cc;
    switch (route) {
        case VQB_ROUTE_MASTER:
            cc = callmaster(target, buf, reqLen, &replyBuf, hdr, connectedSock, 0, nullptr);
            break;
        case VQB_ROUTE_MASTER_DIRECT:
            cc = callhbd(target, buf, reqLen, &replyBuf, hdr, connectedSock, 0, nullptr);
            break;
        case VQB_ROUTE_NBD:
            cc = cmdCallNBD_(target, buf, reqLen, &replyBuf, hdr, connectedSock);
            break;
        // The range check above leaves just VQB_ROUTE_GRL for this branch.
        default:
            cc = callgrl(buf, reqLen, &replyBuf, hdr, connectedSock, 0, nullptr);
            break;
    }
    free(buf);
    if (cc < 0) {
        free(replyBuf);
        return -1;
    }

    vqberrno = hdr->opCode;  // int16: sign-extended
    const int status = vqberrno;
    bool decode = status == 0;
    // With status 463 and a list {463} the body is decoded; with an empty list the call returns 0,
    // the body unread and 463 in vqberrno.
    for (int i = 0; !decode && decodeStatuses != nullptr && i < numStatuses; i++)
        decode = status == decodeStatuses[i];
    if (!decode) {
        free(replyBuf);
        return 0;
    }
    // A status without body bytes still counts as success and leaves the reply untouched, so a
    // caller that needs a body must detect this itself, as vqb_hghostcontrol does with hgDecoded.
    if (replyCodec != nullptr && reply != nullptr && replyBuf != nullptr && cc > 0) {
        XDR in;
        xdrmem_create(&in, replyBuf, static_cast<u_int>(cc), XDR_DECODE);
        bool ok = replyCodec(&in, reply, hdr);
        xdr_destroy(&in);
        if (!ok) {
            free(replyBuf);
            vqberrno = VQBE_XDR;
            return -1;
        }
    }
    free(replyBuf);
    // Set again from the saved copy, since the codec may have changed vqberrno while decoding.
    vqberrno = status;
    return 0;
}
