/*
 * Applies a channel's security context to whole messages: dataWrap turns an outgoing message into
 * the body of a new one with operation code -4, and dataUnwrap puts the original back in its
 * place. Both replace the data of the queued buffer, so the queues and their order stay as they
 * were. Failures are recorded in the channel's flags, ready or state, which _doread_, _dowrite_
 * and _chanPoll_ act on afterwards.
 */
#include "grid/transport/chan_protect.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_header.h"
#include "grid/transport/chan_auth.h"
#include "grid/transport/chan_io.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/log_class.h"
#include "grid/transport/sec_context.h"

namespace {

bool decodeHeader(const char *data, int len, vemHeader *hdr) {
    // chanDecodeHeader reads a full header without checking, so the pointer and length are tested
    // first.
    return data != nullptr && len >= VEM_HEADER_LEN && chanDecodeHeader(data, hdr);
}

bool clientSide(const chan_entry *c) { return (c->flags & CHAN_FLAG_AUTH_CLIENT) != 0; }

// The first protection failure: flag 32; a client-side channel fails, a
// server-side one tells its peer (when reply is set).
void failProtection(chan_entry *c, bool reply) {
    // The flag is not cleared here; from now on _doread_ drops what arrives and _dowrite_ lets
    // just control replies out.
    c->flags |= CHAN_FLAG_INTEGRITY;
    if (clientSide(c))
        c->ready = CHAN_ERROR;
    else if (reply)
        _chanauthErrorReply_(c, -5);
}

// The plug-in's credential has expired: the channel ends without a reply.
void credentialExpired(chan_entry *c) {
    if (clientSide(c))
        c->ready = CHAN_ERROR;
    else
        c->state = CHAN_DORMANT;
}

// Frees what the plug-in handed out, unless it is the input itself.
void releaseOut(void **out, const void *input) {
    // A plug-in may return the input pointer to say nothing was changed; that block belongs to the
    // buffer, and freeing it here would free it twice.
    if (*out != input) sec_free(out);
    *out = nullptr;
}

chan_buf *firstRecv(chan_entry *c) {
    list_t *q = c->recv;
    return q->forw != q ? reinterpret_cast<chan_buf *>(q->forw) : nullptr;
}

}  // namespace

int dataWrap(chan_entry *c, chan_buf *b) {
    static const char me[] = "dataWrap()";
    vemHeader hdr;
    if (!decodeHeader(b->data, b->len, &hdr)) {
        vem_syslog(3, "%s: failed decode header", me);
        return -1;
    }
    // Already wrapped. This happens when the first send took no bytes: pos is still 0, so
    // _dowrite_ calls again, and a second layer would be unreadable after one unwrap.
    if (hdr.opcode == -4) return 0;
    if ((vemlogclass & VEM_LC_AUTH) != 0) vem_syslog(7, "%s: protecting a message to %s", me, c->who);
    void *out = nullptr;
    int outLen = 0;
    int code = sec_encrypt(c->secCtx, b->data, b->len, &out, &outLen);
    if (code == SEC_CREDEXPIRED) {
        releaseOut(&out, b->data);
        credentialExpired(c);
        return -1;
    }
    if (code != 0) {
        releaseOut(&out, b->data);
        vem_syslog(3, "%s: failed to get message signature", me);
        failProtection(c, true);
        return -1;
    }
    // Same pointer and same length mean the plug-in left the message as it was, and it goes out
    // without a -4 frame.
    if (out == b->data && outLen == b->len) return 0;
    vem_lendata block = {outLen, static_cast<char *>(out)};
    int len = 0;
    bool noMemory = false;
    char *msg = chanFrameLendata(&block, -4, me, &len, &noMemory);
    // The frame holds its own copy of the protected bytes, so the plug-in's block is released
    // whether or not framing worked.
    sec_free(&out);
    if (msg == nullptr) {
        failProtection(c, noMemory);
        return -1;
    }
    // The original is freed after the frame exists; until then a failure leaves b intact for the
    // caller to drop.
    free(b->data);
    b->data = msg;
    b->len = len;
    b->pos = 0;
    return 0;
}

int dataUnwrap(chan_entry *c) {
    static const char me[] = "dataUnwrap()";
    chan_buf *b = firstRecv(c);
    if (b == nullptr) return -1;
    vemHeader hdr;
    if (!decodeHeader(b->data, b->len, &hdr)) {
        vem_syslog(3, "%s: failed decode header", me);
        failProtection(c, true);
        return -1;
    }
    void *out = nullptr;
    int outLen = 0;
    // An unprotected message is still shown to the plug-in, which decides whether this side may
    // accept it: an unchanged result means yes.
    if (hdr.opcode != -4) {
        int code = sec_decrypt(c->secCtx, b->data, b->len, &out, &outLen);
        if (code != 0) {
            releaseOut(&out, b->data);
            vem_syslog(3, "%s: message-integrity check is unavailable on remote node %s", me, c->who);
            failProtection(c, true);
            return -1;
        }
        if (out == b->data && outLen == b->len) return 0;  // this side requires no protection
        releaseOut(&out, b->data);
    }
    XDR xdrs;
    xdrmem_create(&xdrs, b->data, static_cast<u_int>(b->len), XDR_DECODE);
    // The outer header is decoded again just to move the stream on to the body. block.data starts
    // null so that the decoder provides the memory, which is freed below.
    vemHeader skip;
    vem_lendata block = {0, nullptr};
    bool ok = xdr_header(&xdrs, &skip) && xdr_vem_lendata(&xdrs, &block, &skip);
    xdr_destroy(&xdrs);
    if (!ok) {
        vem_syslog(3, "%s: failed decode message", me);
        return -1;
    }
    int code = sec_decrypt(c->secCtx, block.data, block.len, &out, &outLen);
    // Tested before the code, because here out is block.data itself and must be freed once.
    if (out == block.data && outLen == block.len) {
        vem_syslog(3, "%s: message-integrity check is not configured", me);
        free(block.data);
        failProtection(c, true);
        return -1;
    }
    if (code != 0) {
        releaseOut(&out, block.data);
        free(block.data);
        if (code == SEC_CREDEXPIRED) {
            credentialExpired(c);
            return -1;
        }
        vem_syslog(3, "%s: connection of %s closed due to message-integrity check failure.", me, c->who);
        failProtection(c, true);
        return -1;
    }
    free(block.data);
    vemHeader inner;
    // The restored bytes must form a message of their own, starting with a complete header.
    if (!decodeHeader(static_cast<char *>(out), outLen, &inner)) {
        vem_syslog(3, "%s: failed decode header", me);
        sec_free(&out);
        failProtection(c, true);
        return -1;
    }
    // onHeader saw just the outer -4, so the inner operation code gets its check here.
    if (chanTable_.prm.checkOpcode != nullptr && !chanTable_.prm.checkOpcode(&inner)) {
        vem_syslog(3, "invalid %d operation code received socket %d from %s, abort connection", inner.opcode, c->sock,
                   c->who);
        sec_free(&out);
        c->ready = CHAN_ERROR;
        return -1;
    }
    free(b->data);
    b->data = static_cast<char *>(out);
    b->len = outLen;
    // pos equal to len marks the message as complete, so _doread_ reports it and reads nothing
    // more until the owner takes it.
    b->pos = outLen;
    if ((vemlogclass & VEM_LC_AUTH) != 0) vem_syslog(7, "%s: restored a message from %s", me, c->who);
    return 0;
}
