/*
 * Exchanges requests, replies and notices with the daemon over a plain or TLS connection. A call
 * holds the handle mutex, writes its request once and reads message after message until its reply
 * comes; notices met on the way are decoded and appended to h->messages. A successful free or
 * release by a client registered with callbacks also queues a locally built note there. vem_read
 * empties that queue before it touches the socket. One table ties each message kind to the
 * functions that decode and release its notice, so kind and notice must stay paired.
 */
#include "grid/kernel/vem_call.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

#include "grid/kernel/vem_alloc.h"
#include "grid/kernel/vem_allocreply.h"
#include "grid/kernel/vem_clock.h"
#include "grid/kernel/vem_xdr.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_notice.h"
#include "grid/kernel/vem_register.h"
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

// Wraps a typed decoder and release function behind void pointers. Both are template arguments, so
// the table can hold plain function pointers and none is called through a mismatched type.
template <typename T, T *(*Decode)(XDR *, vemHeader *), void (*Release)(T *)>
struct NoticeCodec {
    static void *decode(XDR *xdrs, vemHeader *hdr) { return Decode(xdrs, hdr); }
    static void release(void *notice) { Release(static_cast<T *>(notice)); }
};

template <int Kind, typename T, T *(*Decode)(XDR *, vemHeader *), void (*Release)(T *)>
constexpr NoticeKind noticeKind() {
    return {Kind, NoticeCodec<T, Decode, Release>::decode, NoticeCodec<T, Decode, Release>::release};
}

// Release notes are built by the client itself (postcallcorekd); they are
// never decoded, only released.
template <int Kind, typename T, void (*Release)(T *)>
constexpr NoticeKind localKind() {
    return {Kind, nullptr, [](void *notice) { Release(static_cast<T *>(notice)); }};
}

// A kind needs its row here to be released as well as decoded: vem_clear_message drops the notice
// pointer of an unlisted kind without freeing anything.
const NoticeKind kKinds[] = {
    noticeKind<VEM_MSG_ALLOCREPLY, vem_allocreply, xdr_allocreply_a, vem_free_allocreply>(),
    noticeKind<VEM_MSG_RECLAIM, vem_allocreclaim, xdr_allocreclaim_a, vem_free_allocreclaim>(),
    noticeKind<VEM_MSG_RECLAIM_EXT, vem_allocreclaim_ext, xdr_allocreclaim_ext_a,
               vem_free_allocreclaim_ext>(),
    localKind<VEM_MSG_RELEASENOTE, vem_allocreclaim, vem_free_allocreclaimbackup>(),
    localKind<VEM_MSG_RELEASENOTE_EXT, vem_allocreclaim_ext, vem_free_allocreclaim_extbackup>(),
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
            // The same opcode has two body forms. The flag tested here also picks the form of the
            // local note in postcallcorekd, so both follow one setting of the handle.
            return (h->clientFlags & 2) ? VEM_MSG_RECLAIM_EXT : VEM_MSG_RECLAIM;
        case 27:
            return VEM_MSG_ALLOCREPLY;
        case 51:
            return VEM_MSG_CONTAINERSTATE;
        case 52:
            return VEM_MSG_HOSTSTATE;
        case 210:
            // Only vem_read passes true. During a call this yields 0, so decodeMessage refuses the
            // notice and it is not queued.
            return withClientData ? VEM_MSG_CLIENTDATA : 0;
        default:
            return 0;
    }
}

// The notice of a kind decoded from a body; null when it does not decode.
void *decodeNotice(int kind, vemHeader *hdr, const char *body, int len) {
    const NoticeKind *k = kindEntry(kind);
    // A null body counts as a failed decode. A notice of length 0 that arrives during a call is
    // therefore not queued, whereas vem_read delivers it with a null notice.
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
    // Whatever message the header opens, a notice included, counts as traffic and ends the wait
    // for an answer.
    h->lastTraffic = vem_now();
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
    // Checked before malloc, since the length comes from the peer and would turn into a huge
    // size_t if negative.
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
    // With a null request this only waits for the next message, which is how callcorekd reads on
    // after a notice.
    if (req != nullptr && reqLen > 0) {
        if (writeWhole(h, req, reqLen) != reqLen) {
            vemerrno = VEME_SOCKET;
            return -1;
        }
        h->lastTraffic = vem_now();
        h->awaitingReply = 1;
    }
    // The time-out covers the wait for one message, not the whole call: a call that meets two
    // notices before its reply can wait up to three times as long.
    if (socktimer(h->sock, vem_timeoutMs(h->conf->readTimeout)) <= 0) {
        vemerrno = VEME_TIMEOUT;
        return -1;
    }
    if (readHeader(h, hdr) != 0) return -1;
    int len = readBody(h, hdr, body);
    h->lastTraffic = vem_now();
    h->awaitingReply = 0;
    return len;
}

int callcorekd(vem_handle *h, const char *req, int reqLen, vemHeader *hdr, char **body, int expectedOp) {
    if (body != nullptr) *body = nullptr;
    vem_mutex_lock(&h->mutex);
    // Tested under the mutex and before anything is written, so a refused call leaves the
    // connection untouched.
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
        // Cleared after the first pass so that the request goes out only once; req itself is kept
        // because postcallcorekd decodes it again.
        send = nullptr;
        if (len < 0) {
            result = -1;
            break;
        }
        // An error reply ends the call whatever operation was expected, and its status becomes the
        // caller's error number.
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
            // Queued while the mutex is still held. The result is ignored: the daemon has already
            // answered, so a note that cannot be made does not turn the call into a failure.
            if (hdr->status == 0 || (hdr->status == 18 && expectedOp == 48))
                postcallcorekd(h, req, reqLen, expectedOp, hdr);
            result = len;
            break;
        }
        // A message that is no known notice, or does not decode, is dropped here and the loop goes
        // on waiting for the reply.
        pushMessage(h, hdr, replyBody);
        free(replyBody);
    }
    vem_mutex_unlock(&h->mutex);
    return result;
}

int postcallcorekd(vem_handle *h, const char *req, int reqLen, int expectedOp, vemHeader *replyHdr) {
    // Without a registration that has callbacks no note is wanted, which is a success and not an
    // error.
    if (h->registration == nullptr || h->registration->callbacks == nullptr) return 0;
    if (expectedOp != 11 && expectedOp != 48) return 0;
    if (req == nullptr || reqLen < VEM_HEADER_LEN) return -1;
    char *allocId = nullptr;
    int32_t numHosts = 0;
    vem_host *hosts = nullptr;
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char *>(req) + VEM_HEADER_LEN,
                  static_cast<u_int>(reqLen - VEM_HEADER_LEN), XDR_DECODE);
    bool_t ok;
    if (expectedOp == 11) {
        // Of a free request only the leading string, the allocation id, is needed; no hosts are
        // read, and the note is marked whole below.
        ok = xdr_string2(&xdrs, &allocId);
    } else {
        // The request is read under the header it was sent with: a reply of
        // another version would misread its sub-demands and lose the note.
        vem_releasereq rel;
        vemHeader hdr = *replyHdr;
        XDR hx;
        xdrmem_create(&hx, const_cast<char *>(req), VEM_HEADER_LEN, XDR_DECODE);
        xdr_header(&hx, &hdr);
        xdr_destroy(&hx);
        ok = xdr_vem_releasereq(&xdrs, &rel, &hdr);
        if (ok) {
            // The note takes over just the id and the hosts. Everything else is freed here, and
            // the linger fields are reset so that the XDR_FREE pass below does not free them
            // again.
            for (int32_t i = 0; rel.lingers != nullptr && i < rel.numLingers; i++)
                vem_free_linger(rel.lingers[i]);
            free(rel.lingers);
            rel.lingers = nullptr;
            rel.numLingers = 0;
            XDR fx;
            fx.x_op = XDR_FREE;
            if (rel.flags & VEM_ALLOC_SUBDEMANDS) {
                // Freed under the options the codec decoded them with.
                hdr.options = hdr.version > 5 ? VEM_SUBDEM_LINGERTAGS | VEM_SUBDEM_TEXT3 : 0;
                for (int32_t i = 0; rel.subDemands != nullptr && i < rel.numSubDemands; i++)
                    xdr_vem_alloc_sub_demand_new(&fx, &rel.subDemands[i], &hdr);
                free(rel.subDemands);
            }
            // The request asks for no note, so the id and hosts are released too. Clearing the
            // sub-demand fields and the flags first keeps the codec from walking the array freed
            // above.
            if (rel.flags & VEM_RELEASE_NONOTE) {
                rel.subDemands = nullptr;
                rel.numSubDemands = 0;
                rel.flags = 0;
                xdr_vem_releasereq(&fx, &rel, &hdr);
                xdr_destroy(&xdrs);
                return 0;
            }
            allocId = rel.allocId;
            numHosts = rel.numHosts;
            hosts = rel.hosts;
        }
    }
    xdr_destroy(&xdrs);
    if (!ok) return -1;
    int whole = expectedOp == 11 ? 1 : 0;
    auto *msg = static_cast<vem_message *>(calloc(1, sizeof(vem_message)));
    bool built = msg != nullptr;
    // Once a note is built it owns allocId and hosts, and msg owns the note. Until then they
    // belong to this function, which is why the failure branch below frees them one by one.
    if (built && (h->clientFlags & 2)) {
        auto *note = static_cast<vem_allocreclaim_ext *>(calloc(1, sizeof(vem_allocreclaim_ext)));
        auto **arr = static_cast<vem_reclaim_ext **>(calloc(1, sizeof(vem_reclaim_ext *)));
        auto *entry = static_cast<vem_reclaim_ext *>(calloc(1, sizeof(vem_reclaim_ext)));
        built = note != nullptr && arr != nullptr && entry != nullptr;
        if (built) {
            *entry = {allocId, nullptr, numHosts, hosts, whole, 0, nullptr};
            arr[0] = entry;
            note->numReclaims = 1;
            note->reclaims = arr;
            msg->kind = VEM_MSG_RELEASENOTE_EXT;
            msg->notice = note;
        } else {
            free(note);
            free(arr);
            free(entry);
        }
    } else if (built) {
        auto *note = static_cast<vem_allocreclaim *>(calloc(1, sizeof(vem_allocreclaim)));
        auto *entry = static_cast<vem_reclaim *>(calloc(1, sizeof(vem_reclaim)));
        built = note != nullptr && entry != nullptr;
        if (built) {
            *entry = {allocId, nullptr, numHosts, hosts, whole};
            note->numReclaims = 1;
            note->reclaims = entry;
            msg->kind = VEM_MSG_RELEASENOTE;
            msg->notice = note;
        } else {
            free(note);
            free(entry);
        }
    }
    if (!built) {
        free(msg);
        free(allocId);
        for (int32_t i = 0; hosts != nullptr && i < numHosts; i++) free(hosts[i].host);
        free(hosts);
        return -1;
    }
    // If the append fails, freeing the message releases note, id and hosts together through the
    // kind set above.
    if (enqueueLink(h->messages, msg) != 0) {
        vem_free_message(msg);
        return -1;
    }
    return 0;
}

int decodeMessage(vem_handle *h, vem_message *msg, vemHeader *hdr, const char *body) {
    msg->kind = 0;
    msg->notice = nullptr;
    int kind = kindOfOpcode(h, hdr->opcode, false);
    if (kind == 0) return -1;
    void *notice = decodeNotice(kind, hdr, body, hdr->length);
    // The message keeps kind 0 and a null notice, so pushMessage can hand it to vem_free_message,
    // which then frees the record alone.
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
    // Queued notices have already left the socket, so poll would not report them and the caller
    // could wait with work at hand.
    if (h->messages != nullptr && h->messages->count > 0) return 1;
    struct pollfd pfd = {h->sock, POLLIN, 0};
    // Whole milliseconds only: 2 s and 500000 us give 2500, while 999 us gives 0 and polls without
    // waiting.
    long ms = timeout->tv_sec * 1000 + timeout->tv_usec / 1000;
    return poll(&pfd, 1, static_cast<int>(ms));
}

int vem_read(vem_handle *h, vem_message *msg) {
    if (h == nullptr || msg == nullptr || h->messages == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    // The record is copied flat and then freed, so the notice passes to the caller, who releases
    // it with vem_clear_message. What msg held before is overwritten, not released.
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
    // The kind was set before the body was read; it goes back to 0 so that a failed read never
    // leaves a kind that looks delivered.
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
    // The kind alone selects the release function, so it must not be changed while a notice is
    // attached. Emptying the message afterwards makes a second call do nothing.
    const NoticeKind *k = kindEntry(msg->kind);
    if (k != nullptr && msg->notice != nullptr) k->release(msg->notice);
    msg->kind = 0;
    msg->notice = nullptr;
}

void vem_free_message(vem_message *msg) {
    vem_clear_message(msg);
    free(msg);
}
