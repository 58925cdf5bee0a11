#include "grid/kernel/vem_call.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_notice.h"
#include "grid/transport/block_io.h"
#include "grid/transport/chan_tls.h"
#include "grid/transport/thread_prims.h"

namespace {

const int kOpErrorReply = 110;
const int kOpKeepAliveReply = 107;

typedef void *(*NoticeDecoder)(XDR *xdrs, vemHeader *hdr);
typedef void (*NoticeRelease)(void *notice);

struct NoticeKind {
    int kind;
    NoticeDecoder decode;  // null: this client does not decode the kind
    NoticeRelease release;
};

template <typename T, T *(*Decode)(XDR *, vemHeader *), void (*Release)(T *)>
struct NoticeCodec {
    static void *decode(XDR *xdrs, vemHeader *hdr) { return Decode(xdrs, hdr); }
    static void release(void *notice) { Release(static_cast<T *>(notice)); }
};

template <int Kind, typename T, T *(*Decode)(XDR *, vemHeader *), void (*Release)(T *)>
constexpr NoticeKind noticeKind() {
    return {Kind, NoticeCodec<T, Decode, Release>::decode, NoticeCodec<T, Decode, Release>::release};
}

// Allocation replies, reclaims and release notes are not decoded by this
// client: such notices are dropped during calls and vem_read reports them
// as undecodable.
const NoticeKind kKinds[] = {
    noticeKind<VEM_MSG_CONTAINERSTATE, vem_containerstatechg, xdr_containerstatechg_a,
               vem_free_containerstatechg>(),
    noticeKind<VEM_MSG_HOSTSTATE, vem_hoststatechange, xdr_hoststatechange_a, vem_free_hoststatechange>(),
    noticeKind<VEM_MSG_CLIENTDATA, vem_datachgnotify, xdr_clientdatanotify_a, vem_free_datachgnotify>(),
};

const NoticeKind *kindEntry(int kind) {
    for (const NoticeKind &k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// The kind a notice opcode arrives as; 0 for an opcode that is no notice.
int kindOfOpcode(const vem_handle *h, int opcode, bool withClientData) {
    switch (opcode) {
        case 26:
            return h->clientFlags == 2 ? VEM_MSG_RECLAIM_EXT : VEM_MSG_RECLAIM;
        case 27:
            return VEM_MSG_ALLOCREPLY;
        case 51:
            return VEM_MSG_CONTAINERSTATE;
        case 52:
            return VEM_MSG_HOSTSTATE;
        case 210:
            return withClientData ? VEM_MSG_CLIENTDATA : 0;
        default:
            return 0;
    }
}

// The notice of a kind decoded from a body; null when it does not decode.
void *decodeNotice(int kind, vemHeader *hdr, const char *body, int len) {
    const NoticeKind *k = kindEntry(kind);
    if (k == nullptr || k->decode == nullptr || body == nullptr) return nullptr;
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char *>(body), static_cast<u_int>(len), XDR_DECODE);
    void *notice = k->decode(&xdrs, hdr);
    xdr_destroy(&xdrs);
    return notice;
}

int readWhole(vem_handle *h, char *buf, int n) {
    return h->transportSec ? sslreadblock(h->ssl, buf, n) : readblock(h->sock, buf, n);
}

int writeWhole(vem_handle *h, const char *buf, int n) {
    return h->transportSec ? sslwriteblock(h->ssl, buf, n) : writeblock(h->sock, buf, n);
}

// Reads and decodes a header; 0, or -1 with error 26 or 3.
int readHeader(vem_handle *h, vemHeader *hdr) {
    char raw[VEM_HEADER_LEN];
    if (readWhole(h, raw, VEM_HEADER_LEN) != VEM_HEADER_LEN) {
        vemerrno = VEME_SOCKET;
        return -1;
    }
    h->lastTraffic = time(nullptr);
    h->awaitingReply = 0;
    XDR xdrs;
    xdrmem_create(&xdrs, raw, VEM_HEADER_LEN, XDR_DECODE);
    bool_t ok = xdr_header(&xdrs, hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        vemerrno = VEME_XDR;
        return -1;
    }
    return 0;
}

// Reads the body the header announces; its length (0: none), or -1 with
// error 13 (negative or oversized length), 2 or 26.
int readBody(vem_handle *h, const vemHeader *hdr, char **body) {
    *body = nullptr;
    if (hdr->length < 0 || hdr->length > VEM_MAX_BODY) {
        vemerrno = VEME_BAD_PROTOCOL;
        return -1;
    }
    if (hdr->length == 0) return 0;
    auto *buf = static_cast<char *>(malloc(static_cast<size_t>(hdr->length)));
    if (buf == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    if (readWhole(h, buf, hdr->length) != hdr->length) {
        free(buf);
        vemerrno = VEME_SOCKET;
        return -1;
    }
    *body = buf;
    return hdr->length;
}

}  // namespace

int callcorekd_helper(vem_handle *h, const char *req, int reqLen, vemHeader *hdr, char **body) {
    *body = nullptr;
    if (req != nullptr && reqLen > 0) {
        if (writeWhole(h, req, reqLen) != reqLen) {
            vemerrno = VEME_SOCKET;
            return -1;
        }
        h->lastTraffic = time(nullptr);
        h->awaitingReply = 1;
    }
    if (socktimer(h->sock, vem_timeoutMs(h->conf->readTimeout)) <= 0) {
        vemerrno = VEME_TIMEOUT;
        return -1;
    }
    if (readHeader(h, hdr) != 0) return -1;
    int len = readBody(h, hdr, body);
    h->lastTraffic = time(nullptr);
    h->awaitingReply = 0;
    return len;
}

int callcorekd(vem_handle *h, const char *req, int reqLen, vemHeader *hdr, char **body, int expectedOp) {
    if (body != nullptr) *body = nullptr;
    vem_mutex_lock(&h->mutex);
    if (h->recovering) {
        vem_mutex_unlock(&h->mutex);
        vemerrno = VEME_RECOVERING;
        return -1;
    }
    const char *send = req;
    int result;
    for (;;) {
        char *replyBody = nullptr;
        int len = callcorekd_helper(h, send, reqLen, hdr, &replyBody);
        send = nullptr;
        if (len < 0) {
            result = -1;
            break;
        }
        if (hdr->opcode == kOpErrorReply) {
            free(replyBody);
            vemerrno = hdr->status;
            result = -1;
            break;
        }
        if (hdr->opcode == expectedOp || (expectedOp == 71 && hdr->opcode == 205)) {
            if (body != nullptr)
                *body = replyBody;
            else
                free(replyBody);
            if (hdr->status == 0 || (hdr->status == 18 && expectedOp == 48))
                postcallcorekd(h, req, reqLen, expectedOp, hdr);
            result = len;
            break;
        }
        pushMessage(h, hdr, replyBody);
        free(replyBody);
    }
    vem_mutex_unlock(&h->mutex);
    return result;
}

int postcallcorekd(vem_handle *h, const char *, int, int, vemHeader *) {
    // Notes are kept only for a registered client with callbacks; this client
    // keeps no registration, so there is nothing to note.
    (void)h;
    return 0;
}

int decodeMessage(vem_handle *h, vem_message *msg, vemHeader *hdr, const char *body) {
    msg->kind = 0;
    msg->notice = nullptr;
    int kind = kindOfOpcode(h, hdr->opcode, false);
    if (kind == 0) return -1;
    void *notice = decodeNotice(kind, hdr, body, hdr->length);
    if (notice == nullptr) return -1;
    msg->kind = kind;
    msg->notice = notice;
    return 0;
}

int pushMessage(vem_handle *h, vemHeader *hdr, const char *body) {
    auto *msg = static_cast<vem_message *>(calloc(1, sizeof(vem_message)));
    if (msg == nullptr) return -1;
    if (decodeMessage(h, msg, hdr, body) != 0 || enqueueLink(h->messages, msg) != 0) {
        vem_free_message(msg);
        return -1;
    }
    return 0;
}

int vem_select(vem_handle *h, struct timeval *timeout) {
    if (h == nullptr || timeout == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (h->messages != nullptr && h->messages->count > 0) return 1;
    struct pollfd pfd = {h->sock, POLLIN, 0};
    long ms = timeout->tv_sec * 1000 + timeout->tv_usec / 1000;
    return poll(&pfd, 1, static_cast<int>(ms));
}

int vem_read(vem_handle *h, vem_message *msg) {
    if (h == nullptr || msg == nullptr || h->messages == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (auto *queued = static_cast<vem_message *>(popLink(h->messages))) {
        *msg = *queued;
        free(queued);
        return 0;
    }
    vemHeader hdr;
    if (readHeader(h, &hdr) != 0) return -1;
    msg->kind = 0;
    msg->notice = nullptr;
    if (hdr.opcode == kOpKeepAliveReply) return -2;
    int kind = kindOfOpcode(h, hdr.opcode, true);
    if (kind == 0) {
        vemerrno = VEME_BAD_PROTOCOL;
        return -1;
    }
    msg->kind = kind;
    if (hdr.length == 0) return 0;
    char *body = nullptr;
    int len = readBody(h, &hdr, &body);
    if (len < 0) {
        msg->kind = 0;
        return -1;
    }
    msg->notice = decodeNotice(kind, &hdr, body, len);
    free(body);
    if (msg->notice == nullptr) {
        msg->kind = 0;
        vemerrno = VEME_XDR;
        return -1;
    }
    return 0;
}

void vem_clear_message(vem_message *msg) {
    if (msg == nullptr) return;
    const NoticeKind *k = kindEntry(msg->kind);
    if (k != nullptr && msg->notice != nullptr) k->release(msg->notice);
    msg->kind = 0;
    msg->notice = nullptr;
}

void vem_free_message(vem_message *msg) {
    vem_clear_message(msg);
    free(msg);
}
