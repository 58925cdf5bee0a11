// One framed request and its reply for the kernel operations whose error
// rules differ from the plain request pattern: the reply body kept for the
// caller to decode, and the error number of a failed exchange optionally
// replaced ("The cluster is not responding" for most administration calls).
#pragma once

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

// A reply: header and body (heap, released with the record).
struct VemReply {
    vemHeader hdr = {};
    char *body = nullptr;
    int len = 0;
    VemReply() = default;
    VemReply(const VemReply &) = delete;
    VemReply &operator=(const VemReply &) = delete;
    ~VemReply();
};

// Frames the body (none when codec is null) into 28 + bodySize zeroed bytes
// and exchanges it expecting replyOp. 0 with the reply; -1 with error 2 or 3
// (framing), failErr (when non-zero) or the exchange's own number when the
// exchange failed, or the reply's non-zero status.
int vemExchange(vem_handle *h, int opcode, int replyOp, void *body, vemBodyCodec codec, int bodySize,
                int failErr, VemReply *reply);

// The same for a message the caller framed itself.
int vemExchangeRaw(vem_handle *h, const char *req, int reqLen, int replyOp, int failErr, VemReply *reply);

// Runs a decoder over the reply body under the reply header; false for a
// reply without body when needBody is set.
template <typename F>
bool vemDecodeReply(VemReply *reply, F decode, bool needBody = true) {
    if (needBody && (reply->body == nullptr || reply->len <= 0)) return false;
    XDR xdrs;
    xdrmem_create(&xdrs, reply->body != nullptr ? reply->body : const_cast<char *>(""),
                  static_cast<u_int>(reply->len), XDR_DECODE);
    bool ok = decode(&xdrs, &reply->hdr);
    xdr_destroy(&xdrs);
    return ok;
}
