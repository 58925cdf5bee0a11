/*
 * Moves framed messages between sockets and per-channel queues, and drives the channels from one
 * poll loop. _chanPoll_ picks the step for a channel from its state, its TLS bits and the returned
 * events: finishing a connect, a token step, a TLS step, _doread_ or _dowrite_. A received message
 * grows in place in one buffer on recv, header first and body after, and is reported through ready
 * once it is whole. Outgoing blocks enter send at the front and leave from the back, so they keep
 * their order. When a security context exists, messages pass through dataUnwrap after reading and
 * dataWrap before writing.
 */
#include "grid/transport/chan_io.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include "grid/kernel/vem_header.h"
#include "grid/transport/block_io.h"
#include "grid/transport/chan_auth.h"
#include "grid/transport/chan_protect.h"
#include "grid/transport/chan_tls.h"
#include "grid/transport/grid_log.h"

// 64 MiB, or 67108864 bytes; a body of exactly that size is accepted and one byte more is refused
// by growForBody.
int chanMaxBody_ = 64 * 1024 * 1024;

namespace {

// The abort keeps the check in force when NDEBUG turns assert into nothing, so callers may use the
// pointer without testing it again.
void die(bool ok) {
    assert(ok);
    if (!ok) abort();
}

chan_buf *newBuf() {
    auto *b = static_cast<chan_buf *>(calloc(1, sizeof(chan_buf)));
    die(b != nullptr);
    return b;
}

// The queues are circular with the head as sentinel, so an empty one has forw pointing at itself.
// The cast works because the list links come first in a chan_buf.
chan_buf *recvBuf(chan_entry *c) {
    list_t *q = c->recv;
    return q->forw != q ? reinterpret_cast<chan_buf *>(q->forw) : nullptr;
}

// out must have room for VEM_HEADER_LEN bytes; the XDR stream is bounded to that size.
bool encodeHeader(char *out, vemHeader *hdr) {
    XDR xdrs;
    xdrmem_create(&xdrs, out, VEM_HEADER_LEN, XDR_ENCODE);
    bool ok = xdr_header(&xdrs, hdr);
    xdr_destroy(&xdrs);
    return ok;
}

// Makes room for the body the header announces; false when the length is
// negative or above the limit, or the block cannot grow.
bool growForBody(chan_buf *b, int length, const char *me, chan_entry *c) {
    if (length == 0) return true;
    if (length < 0 || length > chanMaxBody_) {
        vem_syslog(3, "%s: invalid message length %d from %s", me, length, c->who);
        return false;
    }
    // realloc keeps the header bytes already received, and pos is left alone so reading goes on
    // right after them. With a length of 100, len goes from 28 to 128 while pos stays 28. On
    // failure the old block still belongs to b.
    char *n = static_cast<char *>(realloc(b->data, static_cast<size_t>(VEM_HEADER_LEN) + length));
    if (n == nullptr) {
        vem_syslog(3, "%s: out of memory", me);
        return false;
    }
    b->data = n;
    b->len = VEM_HEADER_LEN + length;
    return true;
}

void dropRecv(chan_entry *c) {
    list_t *e = listdeque(c->recv);
    if (e != nullptr) _chanFreeBuf_(reinterpret_cast<chan_buf *>(e));
}

// The operation codes of the header just completed (see _doread_); -1 when
// the channel is to fail with -1.
int onHeader(chan_entry *c, chan_buf *b, vemHeader *hdr) {
    // Negative codes from -1 to -5 are control messages and are handled before checkOpcode, so a
    // service's own check never sees them here. A return of 0 does not mean success: _doread_ must
    // also look at ready.
    static const char me[] = "_doread_()";
    switch (hdr->opcode) {
        case -1:
            // The announced body is given room even though the request is declined, so that its
            // bytes are read as part of this message and not taken for the next header.
            if (!growForBody(b, hdr->length, me, c)) {
                c->ready = CHAN_ERROR;
                return 0;
            }
            vem_syslog(3, "%s: authentication request from %s was declined, since authentication is not configured.",
                       me, c->who);
            _chanauthErrorReply_(c, -2);
            return 0;
        case -2:
            vem_syslog(3, "%s: Operations were declined by %s, since authenticaiton is required.", me, c->who);
            c->flags |= CHAN_FLAG_AUTH_FAILED;
            c->ready = CHAN_ERROR;
            return 0;
        // A server-side channel gets just the flag here, without CHAN_ERROR; the flag makes
        // _doread_ drop what arrives from then on. A client-side channel fails at once.
        case -3: {
            const char *principal = static_cast<const char *>(c->callbacks[0].data);
            vem_syslog(3, "%s: principal %s, is inconsistent with remote node %s", me,
                       principal != nullptr ? principal : "", c->who);
            c->flags |= CHAN_FLAG_AUTH_FAILED;
            if ((c->flags & CHAN_FLAG_AUTH_CLIENT) != 0) c->ready = CHAN_ERROR;
            return 0;
        }
        // A protected message: the real operation code is inside the body, so checkOpcode runs
        // later, in dataUnwrap.
        case -4:
            if (!growForBody(b, hdr->length, me, c)) c->ready = CHAN_ERROR;
            return 0;
        case -5:
            vem_syslog(3, "%s: connection of %s closed due to message-integrity failure.", me, c->who);
            c->flags |= CHAN_FLAG_INTEGRITY;
            if ((c->flags & CHAN_FLAG_AUTH_CLIENT) != 0) c->ready = CHAN_ERROR;
            return 0;
        default:
            // Without a checkOpcode callback every code that reaches this point is accepted.
            if (chanTable_.prm.checkOpcode != nullptr && !chanTable_.prm.checkOpcode(hdr)) {
                vem_syslog(3, "%s: invalid %d operation code received socket %d from %s, abort connection", me,
                           hdr->opcode, c->sock, c->who);
                c->ready = CHAN_ERROR;
                return -1;
            }
            if (!growForBody(b, hdr->length, me, c)) {
                c->ready = CHAN_ERROR;
                return -1;
            }
            return 0;
    }
}

}  // namespace

int _chanEnque_(chan_entry *chan, char *data, int length) {
    chan_buf *b = newBuf();
    b->data = data;
    b->pos = 0;
    b->len = length;
    // New nodes go in at the front, and both chanMerge and _dowrite_ take from the back, which
    // gives first in, first out. In chunk mode the piece waits on chunk, where _dowrite_ does not
    // look, until chanMerge joins it.
    listenque((chan->flags & CHAN_FLAG_CHUNK) != 0 ? chan->chunk : chan->send, reinterpret_cast<list_t *>(b));
    return 0;
}

int chanEnqueHeader(chan_entry *chan, int opcode, int status) {
    if (chan == nullptr) return -1;
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = opcode;
    hdr.status = status;
    hdr.length = 0;
    char *block = static_cast<char *>(malloc(VEM_HEADER_LEN));
    die(block != nullptr);
    if (!encodeHeader(block, &hdr)) {
        // The block changes hands only in _chanEnque_, so on this path it is still ours to free.
        free(block);
        return -1;
    }
    return _chanEnque_(chan, block, VEM_HEADER_LEN);
}

int chanMerge(chan_entry *chan, int opcode) {
    long total = 0;
    for (list_t *e = chan->chunk->forw; e != chan->chunk; e = e->forw) total += reinterpret_cast<chan_buf *>(e)->len;
    // The sum is kept in a long and bounded so that body plus header still fits the int length of
    // a chan_buf.
    if (total > 0x7fffffffL - VEM_HEADER_LEN) return -1;
    char *block = static_cast<char *>(malloc(static_cast<size_t>(total) + VEM_HEADER_LEN));
    if (block == nullptr) return -1;
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = opcode;
    hdr.length = static_cast<int32_t>(total);
    // The header is encoded before any piece is taken off, so a failure up to here leaves the
    // chunk queue and the mode flag untouched. Pieces of 10 and 20 bytes give a header length of
    // 30 and a block of 58 bytes.
    if (!encodeHeader(block, &hdr)) {
        free(block);
        return -1;
    }
    size_t at = VEM_HEADER_LEN;
    // Pieces were put at the front: the back is the oldest.
    while (list_t *e = listpop(chan->chunk)) {
        auto *b = reinterpret_cast<chan_buf *>(e);
        if (b->len > 0) memcpy(block + at, b->data, static_cast<size_t>(b->len));
        at += static_cast<size_t>(b->len);
        _chanFreeBuf_(b);
    }
    // The flag must be cleared before the call below, since _chanEnque_ would otherwise put the
    // joined message back on chunk.
    chan->flags &= ~CHAN_FLAG_CHUNK;
    return _chanEnque_(chan, block, static_cast<int>(total) + VEM_HEADER_LEN);
}

int _chanPeek_(chan_entry *chan, chan_buf **buf) {
    chan_buf *b = recvBuf(chan);
    if (b == nullptr) return -1;
    *buf = b;
    return 0;
}

chan_buf *_chanDequeue_(chan_entry *chan) {
    return reinterpret_cast<chan_buf *>(listdeque(chan->recv));
}

void _chanFreeBuf_(chan_buf *buf) {
    if (buf == nullptr) return;
    free(buf->data);
    free(buf);
}

bool chanDecodeHeader(const char *data, vemHeader *hdr) {
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char *>(data), VEM_HEADER_LEN, XDR_DECODE);
    bool ok = xdr_header(&xdrs, hdr);
    xdr_destroy(&xdrs);
    return ok;
}

bool chanRecvSome(chan_entry *c, chan_buf *b) {
    // b->pos must be below b->len: a request for zero bytes would return 0 and be taken for a
    // closed peer.
    ssize_t r = recv(c->sock, b->data + b->pos, static_cast<size_t>(b->len - b->pos), 0);
    if (r == 0) {
        c->ready = CHAN_ERROR;
        return false;
    }
    if (r < 0) {
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) c->ready = CHAN_ERROR;
        return false;
    }
    b->pos += static_cast<int>(r);
    return true;
}

namespace {

bool_t lendataCodec(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_lendata(xdrs, static_cast<vem_lendata *>(body), hdr);
}

}  // namespace

char *chanFrameLendata(vem_lendata *block, int opcode, const char *me, int *len, bool *noMemory) {
    *noMemory = false;
    char *msg = nullptr;
    size_t room = 0;
    if (block->len >= 0) {
        room = VEM_HEADER_LEN + static_cast<size_t>(xdrsize_vem_lendata(block));
        // room is an upper bound for the header and the encoded block; the real size is read from
        // the stream position after encoding and stored in *len.
        msg = static_cast<char *>(calloc(1, room));
    }
    if (msg == nullptr) {
        vem_syslog(3, "%s: out of memory", me);
        *noMemory = true;
        return nullptr;
    }
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = opcode;
    XDR xdrs;
    xdrmem_create(&xdrs, msg, static_cast<u_int>(room), XDR_ENCODE);
    bool ok = xdr_encodemsg(&xdrs, block, &hdr, lendataCodec);
    *len = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok) {
        vem_syslog(3, "%s: failed encode message", me);
        free(msg);
        return nullptr;
    }
    return msg;
}

int _doread_(chan_entry *c) {
    static const char me[] = "_doread_()";
    // While tokens are exchanged the stream belongs to ReadToken; the caller runs the
    // authentication step afterwards.
    if (c->state == CHAN_AUTH_CLIENT || c->state == CHAN_AUTH_SERVER) {
        ReadToken(c);
        return 0;
    }
    // A partly received message stays at the front of recv between calls, and pos tells where the
    // next receive continues.
    chan_buf *b = recvBuf(c);
    if (b == nullptr) {
        b = newBuf();
        listpush(c->recv, reinterpret_cast<list_t *>(b));
    }
    if (b->data == nullptr) {
        b->data = static_cast<char *>(malloc(VEM_HEADER_LEN));
        die(b->data != nullptr);
        b->pos = 0;
        b->len = VEM_HEADER_LEN;
    }
    if (b->pos == b->len) {
        // A complete message still waits for the caller: it is kept whole.
        c->ready = CHAN_READY;
        return 0;
    }
    if (!chanRecvSome(c, b)) return 0;
    // Both fields equal to the header size means the header has just been completed. Once
    // growForBody has raised len this test cannot match again for the same message, so the header
    // is handled once. With a body length of 0, len stays 28 and the message is already complete
    // below.
    if (b->len == VEM_HEADER_LEN && b->pos == VEM_HEADER_LEN) {
        vemHeader hdr;
        if (!chanDecodeHeader(b->data, &hdr)) {
            vem_syslog(3, "%s: failed decode header from %s %m", me, c->who);
            c->ready = CHAN_ERROR;
            return -1;
        }
        if (onHeader(c, b, &hdr) != 0) return -1;
        if (c->ready == CHAN_ERROR) return 0;
    }
    if (b->pos == b->len) {
        // Nothing reaches the owner of a channel whose peer was declined or
        // whose protection failed.
        const int failed = CHAN_FLAG_AUTH_FAILED | CHAN_FLAG_INTEGRITY;
        bool ok = (c->flags & failed) == 0;
        // The integrity flag is tested again because dataUnwrap can set it. A rejected message is
        // dropped from recv, and the next read starts with a new buffer and a new header.
        if (ok && c->secCtx != nullptr) ok = dataUnwrap(c) == 0 && (c->flags & CHAN_FLAG_INTEGRITY) == 0;
        if (ok)
            c->ready = CHAN_READY;
        else
            dropRecv(c);
    }
    return 0;
}

namespace {

// After a channel's authentication or protection failed only the
// header-only control replies still go out; any other message is dropped.
bool controlReply(const chan_buf *b) {
    vemHeader hdr;
    // The length test comes first, so the decoder has the full header to read and anything with a
    // body is refused without decoding.
    return b->len == VEM_HEADER_LEN && chanDecodeHeader(b->data, &hdr) &&
           (hdr.opcode == -2 || hdr.opcode == -3 || hdr.opcode == -5);
}

}  // namespace

int _dowrite_(chan_entry *c) {
    // Tokens go ahead of messages, and the return keeps queued messages back for this call even if
    // all tokens were written.
    if (c->auth_send->forw != c->auth_send) {
        WriteToken(c);
        return 0;
    }
    int count = 0;
    while (c->send->back != c->send) {
        auto *b = reinterpret_cast<chan_buf *>(c->send->back);
        // pos is 0 until the first byte has gone out, so a message that was sent in part is not
        // wrapped a second time. Control replies let through after a failure skip dataWrap and go
        // out unprotected.
        if (c->secCtx != nullptr && b->pos == 0) {
            bool send = (c->flags & (CHAN_FLAG_AUTH_FAILED | CHAN_FLAG_INTEGRITY)) != 0 ? controlReply(b)
                                                                                         : dataWrap(c, b) == 0;
            if (!send) {
                // Dropped as if it had been written.
                _chanFreeBuf_(reinterpret_cast<chan_buf *>(listpop(c->send)));
                if (++count > chanTable_.prm.writeBatch) return 0;
                continue;
            }
        }
        if (b->pos < b->len) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that would end the process.
            ssize_t w = send(c->sock, b->data + b->pos, static_cast<size_t>(b->len - b->pos), MSG_NOSIGNAL);
            if (w < 0) {
                // A full socket buffer or an interrupt also returns -1 but leaves ready alone; the
                // message stays queued and continues from pos on a later call.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c->ready = CHAN_ERROR;
                return -1;
            }
            if (w == 0) return 0;
            b->pos += static_cast<int>(w);
        }
        if (b->pos < b->len) return 0;
        _chanFreeBuf_(reinterpret_cast<chan_buf *>(listpop(c->send)));
        // The test follows the increment, so a writeBatch of 4 lets five messages go before the
        // call returns and other channels get their turn.
        if (++count > chanTable_.prm.writeBatch) return 0;
    }
    return 0;
}

namespace {

bool deadlinePassed(const chan_entry *c) {
    // A zero tv_sec means no deadline. Otherwise the time must be strictly past: a deadline equal
    // to now has not expired.
    if (c->deadline.tv_sec == 0) return false;
    struct timeval now;
    gettimeofday(&now, nullptr);
    return c->deadline.tv_sec < now.tv_sec ||
           (c->deadline.tv_sec == now.tv_sec && c->deadline.tv_usec < now.tv_usec);
}

bool tlsPending(chan_entry *c) {
    // SSL_pending counts bytes OpenSSL has already taken from the socket and decrypted; poll
    // cannot see them, so without this test they could sit until the peer sends more.
    return c->secType == 1 && c->isConn && c->ssl != nullptr && (c->sslState & (2 | 16)) == 0 &&
           SSL_pending(static_cast<SSL *>(c->ssl)) > 0;
}

void onConnectWritable(chan_entry *c) {
    // Writability tells just that a non-blocking connect has ended; SO_ERROR holds the outcome,
    // with 0 for success.
    int err = 0;
    socklen_t len = sizeof(err);
    if (getsockopt(c->sock, SOL_SOCKET, SO_ERROR, &err, &len) < 0) {
        vem_syslog(7, "%s:getsockopt failed(%m)", "_chanPoll_()");
        connectNotify(c, 0);
    } else if (err != 0) {
        vem_syslog(7, "%s:connect failed, getsockopt SO_ERROR=%d", "_chanPoll_()", err);
        connectNotify(c, 0);
    } else if ((c->flags & CHAN_FLAG_AUTH_CLIENT) != 0) {
        // The first token goes out at once; the exchange ends in
        // connectNotify.
        c->state = CHAN_AUTH_CLIENT;
        doClientAuthentication(c);
        // The authentication step may have ended the channel, and a dormant one must not be
        // written to.
        if (c->state != CHAN_DORMANT) _dowrite_(c);
    } else {
        connectNotify(c, 1);
        _dowrite_(c);
    }
}

void tlsReadable(chan_entry *c) {
    // A TLS operation can need the opposite socket direction, so a readable socket does not always
    // mean a read: bit 1 continues the accept and bit 16 resumes a write.
    if ((c->sslState & 1) != 0) {
        if (chanSSLAccept(c) < 0) c->ready = CHAN_ERROR;
    } else if ((c->sslState & 16) != 0) {
        sslchanasyncwrite(c, 0);
    } else {
        sslchanasyncread(c);
    }
}

void tlsWritable(chan_entry *c) {
    if ((c->sslState & 1) != 0) {
        if (chanSSLAccept(c) < 0) c->ready = CHAN_ERROR;
    } else if ((c->sslState & 8) != 0) {
        sslchanasyncread(c);
    } else {
        sslchanasyncwrite(c, 0);
    }
}

}  // namespace

int _chanPoll_(struct pollfd *entries, int count, list_t **active, int timeoutMs) {
    static const char me[] = "_chanPoll_()";
    chanTableState &t = chanTable_;
    if (count < 0 || count > t.nsocks || (count > 0 && entries == nullptr)) {
        errno = EINVAL;
        return -1;
    }
    // Only the entries a poll fills are cleared: the arrays are as long as
    // the open-file limit, which can run to a million descriptors. The map is
    // left all null after every poll.
    if (count > 0) memcpy(t.socks, entries, sizeof(struct pollfd) * static_cast<size_t>(count));
    // Slots below count belong to the caller and the channels follow, so with 2 caller entries the
    // first channel sits in slot 2. The loops after poll start at count for this reason.
    int n = count;
    int pendingTls = 0;
    int pendingConnects = 0;
    for (list_t *e = t.active->forw; e != t.active;) {
        auto *c = reinterpret_cast<chan_entry *>(e);
        // The next link is taken first, because a dormant channel is moved to another list in this
        // pass.
        e = e->forw;
        if (c->state == CHAN_DORMANT) {
            listrm(t.active, reinterpret_cast<list_t *>(c));
            _chanClose_(c);
            listpush(t.inactive, reinterpret_cast<list_t *>(c));
            continue;
        }
        // The socket number indexes the map, so it must lie within mapSize. A channel that finds
        // no slot is marked as failed and not polled.
        if (n >= t.nsocks || c->sock < 0 || c->sock >= t.mapSize) {
            c->ready = CHAN_ERROR;
            continue;
        }
        struct pollfd &p = t.socks[n++];
        p = {};
        p.fd = c->sock;
        p.events = POLLIN;
        p.revents = 0;
        c->ready = 0;
        bool authState = c->state == CHAN_AUTH_CLIENT || c->state == CHAN_AUTH_SERVER;
        // Queued messages do not ask for POLLOUT during authentication; with no token pending,
        // _dowrite_ would send them before the exchange has ended.
        if (c->send->forw != c->send && !authState) p.events |= POLLOUT;
        if (c->state == CHAN_CONNECTING) {
            p.events = POLLOUT;
            if (c->deadline.tv_sec != 0) pendingConnects++;
        } else if (c->secType == 1) {
            if ((c->sslState & (4 | 8)) != 0) p.events |= POLLOUT;
            else if (tlsPending(c)) {
                pendingTls++;
                // Decrypted data is already waiting, so poll just collects events and does not
                // sleep.
                timeoutMs = 0;
            }
        } else if (c->auth_send->forw != c->auth_send) {
            p.events |= POLLOUT;
        }
        t.map[c->sock] = c;
    }
    if (t.prm.debug) vem_syslog(6, "%s: N %d sockets ready to poll()", me, n);
    int rc = poll(t.socks, static_cast<nfds_t>(n), timeoutMs);
    // With no event the second pass can be skipped, unless buffered TLS data must be read or a
    // connect deadline must be checked.
    if (pendingTls == 0 && rc <= 0 && pendingConnects == 0) {
        for (int i = count; i < n; i++) t.map[t.socks[i].fd] = nullptr;
        if (t.prm.debug) vem_syslog(6, "%s: poll() cc %d", me, rc);
        *active = t.active;
        return rc;
    }
    // Saved because the channel steps below make calls that can change errno.
    int pollErrno = errno;
    for (int i = count; i < n; i++) {
        struct pollfd &p = t.socks[i];
        chan_entry *c = t.map[p.fd];
        if (c == nullptr) continue;
        // Unless poll reported events, revents is not used; channels then act on pending TLS data
        // or deadlines alone.
        short ev = rc > 0 ? p.revents : 0;
        if (c->state == CHAN_CONNECTING && (ev & (POLLOUT | POLLHUP | POLLERR)) != 0) {
            // A refused connect shows as a hang-up: its socket error tells.
            onConnectWritable(c);
        } else if ((ev & (POLLHUP | POLLERR)) != 0) {
            c->ready = CHAN_ERROR;
        } else if ((ev & POLLIN) != 0) {
            // Nothing is read for a channel that is not a connection; its owner is told and does
            // the work.
            if (!c->isConn)
                c->ready = CHAN_READY;
            else if (c->secType == 1)
                tlsReadable(c);
            else {
                _doread_(c);
                // The state is looked at after the read, since reading may have changed it.
                if (c->state == CHAN_AUTH_CLIENT)
                    doClientAuthentication(c);
                else if (c->state == CHAN_AUTH_SERVER)
                    doServerAuthentication(c);
            }
        } else if (tlsPending(c)) {
            sslchanasyncread(c);
        } else if ((ev & POLLOUT) != 0) {
            // Each channel takes one branch per poll. One that is both readable and writable reads
            // now, and poll reports the writability again next time.
            if (c->secType == 1)
                tlsWritable(c);
            else
                _dowrite_(c);
        } else if (c->state == CHAN_CONNECTING && deadlinePassed(c)) {
            connectNotify(c, 0);
        }
    }
    // The map is cleared by the descriptors that were polled, not through the channels, whose sock
    // may have changed in a step.
    for (int i = count; i < n; i++) t.map[t.socks[i].fd] = nullptr;
    *active = t.active;
    if (rc < 0) {
        errno = pollErrno;
        return pendingTls;
    }
    // Channels with buffered TLS data are added, so a poll with 2 events and 1 such channel
    // returns 3.
    return rc + pendingTls;
}

int chanWriteBlock(chan_entry *chan, const char *buf, int n) {
    if (chan->secType == 1) return sslwriteblock(static_cast<SSL *>(chan->ssl), buf, n);
    return writeblock(chan->sock, buf, n);
}
