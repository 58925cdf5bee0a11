/*
 * Carries one request to the kernel and back: vemExchange frames a body and hands the bytes to
 * vemExchangeRaw, which fills the caller's VemReply and turns a failed call or a non-zero status
 * into -1.
 */
#include "grid/kernel/vem_exchange.h"

#include <cstdlib>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_request.h"

VemReply::~VemReply() { free(body); }

int vemExchangeRaw(vem_handle *h, const char *req, int reqLen, int replyOp, int failErr, VemReply *reply) {
    // One VemReply can serve several exchanges, so the body of the previous one goes first.
    free(reply->body);
    reply->body = nullptr;
    reply->len = callcorekd(h, req, reqLen, &reply->hdr, &reply->body, replyOp);
    if (reply->len < 0) {
        reply->len = 0;
        if (failErr != 0) vemerrno = failErr;
        return -1;
    }
    // failErr is not applied here: the status reaches the caller unchanged.
    if (reply->hdr.status != 0) {
        vemerrno = reply->hdr.status;
        return -1;
    }
    return 0;
}

int vemExchange(vem_handle *h, int opcode, int replyOp, void *body, vemBodyCodec codec, int bodySize,
                int failErr, VemReply *reply) {
    int len = 0;
    int err = 0;
    char *req = vemFrame(opcode, body, codec, bodySize, &len, &err);
    if (req == nullptr) {
        vemerrno = err;
        return -1;
    }
    int rc = vemExchangeRaw(h, req, len, replyOp, failErr, reply);
    free(req);
    return rc;
}
