#include "grid/svcctl/rsc_ops.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <openssl/ssl.h>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_xdr.h"
#include "grid/svcctl/rsc_errno.h"
#include "grid/transport/chan_tls.h"
#include "grid/transport/grid_log.h"

namespace {

enum Op {
    kCreate = 0,
    kEnable = 2,
    kDisable = 4,
    kRemove = 6,
    kQuery = 8,
    kSubscribe = 16,
    kControl = 18,
    kNoticeService = 20,
    kNoticeInstance = 21,
    kUpdate = 22,
    kControl2 = 24,
    kQuery2 = 26,
    kFreeze = 28,
    kUnfreeze = 30,
    kConfig = 32,
};

int fail(int err) {
    rscerrno = err;
    return -1;
}

bool_t textBody(XDR *xdrs, void *body, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(body)); }

// Log-off and close after a logged-on exchange; a failing log-off's number
// replaces the call's.
int endLogon(rsc_handle *h, int err) {
    if (rsc_logoff(h) < 0) err = rscerrno;
    closeHandle(h);
    if (err != 0) return fail(err);
    rscerrno = 0;
    return 0;
}

// One logged-on request on an open, logged-on connection; 0 or the error.
int exchangeOn(rsc_handle *h, int op, void *body, vemBodyCodec codec, int bodySize) {
    int len = 0;
    char *req = rscFrameRequest(op, body, codec, bodySize, &len);
    if (req == nullptr) return rscerrno;
    vemHeader hdr;
    char *reply = nullptr;
    int rc = callrsc_helper(h, req, len, &hdr, &reply, op + 1);
    free(req);
    free(reply);
    if (rc < 0) return rscerrno;
    return hdr.status;
}

int loggedOnCall(rsc_user_info *user, int op, void *body, vemBodyCodec codec, int bodySize) {
    rsc_handle *h = rsc_logon(user->user, user->password, &user->credential);
    if (h == nullptr) return -1;
    return endLogon(h, exchangeOn(h, op, body, codec, bodySize));
}

int textCall(const char *text, rsc_user_info *user, int op) {
    if (text == nullptr || user == nullptr) return fail(RSCE_BAD_ARGS);
    char *t = const_cast<char *>(text);
    return loggedOnCall(user, op, &t, textBody, xdrsize_string2(text));
}

// A query: one exchange on a connection of its own, the reply decoded into
// the caller's record.
int queryCall(int op, void *body, vemBodyCodec codec, int bodySize, void *reply, vemBodyCodec decode) {
    int len = 0;
    char *req = rscFrameRequest(op, body, codec, bodySize, &len);
    if (req == nullptr) return -1;
    vemHeader hdr;
    char *data = nullptr;
    int rc = callrsc(req, len, &hdr, &data, op + 1, nullptr);
    free(req);
    if (rc < 0) return -1;
    if (hdr.status != 0) {
        free(data);
        return fail(hdr.status);
    }
    XDR xdrs;
    xdrmem_create(&xdrs, data != nullptr ? data : const_cast<char *>(""), static_cast<u_int>(hdr.length),
                  XDR_DECODE);
    bool_t ok = decode(&xdrs, reply, &hdr);
    xdr_destroy(&xdrs);
    free(data);
    if (!ok) return fail(RSCE_XDR);
    rscerrno = 0;
    return 0;
}

bool empty(const char *text) { return text == nullptr || text[0] == '\0'; }

// The addressing mode of a location, or -1 for none; *flag4 tells whether
// the mode allows flag 0x4.
int locationMode(const rsc_service_instance_location *loc, bool *flag4) {
    bool host = !empty(loc->hostName), service = !empty(loc->serviceName), key = !empty(loc->instanceKey);
    bool onHost = loc->flags & RSC_INST_ONHOST;
    *flag4 = false;
    if (host && !service) return 0;
    if (host && onHost) return 4;
    if (host && !key) return 1;
    if (host || (service && key)) {
        *flag4 = true;
        return 3;
    }
    if (service) return 2;
    return -1;
}

struct LocationBody {
    rsc_service_instance_location *loc;
    int32_t mode;
};

bool_t locationBody(XDR *xdrs, void *body, vemHeader *hdr) {
    auto *b = static_cast<LocationBody *>(body);
    return xdr_rsc_service_instance_location(xdrs, b->loc, &b->mode, hdr);
}

struct Query2Body {
    rsc_service_filter *filter;
    int32_t option;
};

bool_t query2Body(XDR *xdrs, void *body, vemHeader *hdr) {
    auto *b = static_cast<Query2Body *>(body);
    return xdr_rsc_service_filter(xdrs, b->filter, hdr) && xdr_int(xdrs, &b->option);
}

template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t bodyOf(XDR *xdrs, void *body, vemHeader *hdr) {
    return Codec(xdrs, static_cast<T *>(body), hdr);
}

// The listener looks at the stop request at least this often, in the
// middle of a message too.
const int kLookMs = 1000;

bool stopAsked(rsc_handle *h) {
    pthread_mutex_lock(&h->sockLock);
    bool stop = h->stopRequest == 1;
    pthread_mutex_unlock(&h->sockLock);
    return stop;
}

// Reads exactly n bytes of a notice, plain or TLS, with the socket's reads
// bounded by one look interval, so that no read holds the listener past a
// stop request; the lock is taken only to look at the request. A message
// that makes no progress for idleLimitMs (the connection's read time-out;
// 0: none) fails as one blocking read would. 1 when read, 0 on a stop
// request, -1 on failure, a closed connection or the time-out.
int readNotice(rsc_handle *h, char *buf, int n, int64_t idleLimitMs) {
    int done = 0;
    int64_t idleMs = 0;
    while (done < n) {
        if (stopAsked(h)) return 0;
        int r;
        bool wouldBlock = false;
        if (h->ssl != nullptr) {
            r = SSL_read(h->ssl, buf + done, n - done);
            if (r <= 0) {
                int e = SSL_get_error(h->ssl, r);
                wouldBlock = e == SSL_ERROR_WANT_READ;
                if (!wouldBlock && !(e == SSL_ERROR_SYSCALL && errno == EINTR)) return -1;
            }
        } else {
            r = static_cast<int>(recv(h->sock, buf + done, static_cast<size_t>(n - done), 0));
            if (r == 0) return -1;
            if (r < 0) {
                wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK;
                if (!wouldBlock && errno != EINTR) return -1;
            }
        }
        if (r > 0) {
            done += r;
            idleMs = 0;
        } else if (wouldBlock && (idleMs += kLookMs) >= idleLimitMs && idleLimitMs > 0) {
            return -1;
        }
    }
    return 1;
}

// The connection's read time-out in milliseconds (0: none); the socket's
// reads are then bounded by one look interval.
int64_t takeReadBound(int sock) {
    struct timeval tv = {0, 0};
    socklen_t len = sizeof(tv);
    int64_t ms = 0;
    if (getsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, &len) == 0)
        ms = static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
    struct timeval look = {kLookMs / 1000, (kLookMs % 1000) * 1000};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &look, sizeof(look));
    return ms;
}

template <typename T>
void deliver(const char *body, vemHeader *hdr, bool_t (*codec)(XDR *, T *, vemHeader *), void (*clear)(T *),
             void (*callback)(T *)) {
    T rec = {};
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char *>(body), static_cast<u_int>(hdr->length), XDR_DECODE);
    if (codec(&xdrs, &rec, hdr)) {
        if (callback != nullptr) callback(&rec);
        clear(&rec);
    }
    xdr_destroy(&xdrs);
}

// The listener is the only reader of the socket: the lock guards only the
// stop request and the ended flag, so that the owner's looks at them never
// wait for a read.
void *listenNotification(void *arg) {
    auto *h = static_cast<rsc_handle *>(arg);
    if (h == nullptr || h->callbacks == nullptr) return nullptr;
    int64_t idleLimitMs = takeReadBound(h->sock);
    for (;;) {
        int ready = 1;
        if (h->ssl == nullptr || SSL_pending(h->ssl) <= 0) {
            struct pollfd pfd = {h->sock, POLLIN, 0};
            ready = poll(&pfd, 1, kLookMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) break;
        }
        if (stopAsked(h)) break;
        if (ready == 0) continue;
        char head[VEM_HEADER_LEN];
        if (readNotice(h, head, VEM_HEADER_LEN, idleLimitMs) != 1) break;
        vemHeader hdr;
        XDR xdrs;
        xdrmem_create(&xdrs, head, VEM_HEADER_LEN, XDR_DECODE);
        bool_t ok = xdr_header(&xdrs, &hdr);
        xdr_destroy(&xdrs);
        if (!ok || hdr.length > VEM_MAX_BODY) break;
        if (hdr.length <= 0) continue;
        char *body = static_cast<char *>(malloc(static_cast<size_t>(hdr.length)));
        if (body == nullptr) break;
        if (readNotice(h, body, hdr.length, idleLimitMs) != 1) {
            free(body);
            break;
        }
        if (hdr.opcode == kNoticeService)
            deliver(body, &hdr, xdr_rsc_service_statechange, rsc_clear_service_statchange,
                    h->callbacks->serviceState);
        else if (hdr.opcode == kNoticeInstance)
            deliver(body, &hdr, xdr_rsc_service_instance_statechange, rsc_clear_service_instance_statechange,
                    h->callbacks->instanceState);
        free(body);
    }
    pthread_mutex_lock(&h->sockLock);
    h->listenerEnded = 1;
    pthread_mutex_unlock(&h->sockLock);
    return nullptr;
}

}  // namespace

int unicommand(const char *name, rsc_user_info *user, int reqOp, int replyOp) {
    (void)replyOp;  // always the request code plus one
    return textCall(name, user, reqOp);
}

int rsc_createservice(const char *definition, rsc_user_info *user) {
    return textCall(definition, user, kCreate);
}
int rsc_updateservice(const char *definition, rsc_user_info *user) {
    return textCall(definition, user, kUpdate);
}
int rsc_enableservice(const char *name, rsc_user_info *user) {
    return unicommand(name, user, kEnable, kEnable + 1);
}
int rsc_disableservice(const char *name, rsc_user_info *user) {
    return unicommand(name, user, kDisable, kDisable + 1);
}
int rsc_removeservice(const char *name, rsc_user_info *user) {
    return unicommand(name, user, kRemove, kRemove + 1);
}
int rsc_freezeservice(const char *name, rsc_user_info *user) {
    return unicommand(name, user, kFreeze, kFreeze + 1);
}
int rsc_unfreezeservice(const char *name, rsc_user_info *user) {
    return unicommand(name, user, kUnfreeze, kUnfreeze + 1);
}

int rsc_queryservice(const char *name, rsc_service_info_reply *reply) {
    if (reply == nullptr) return fail(RSCE_BAD_ARGS);
    char *t = const_cast<char *>(name);
    return queryCall(kQuery, &t, textBody, xdrsize_string2(name), reply,
                     bodyOf<rsc_service_info_reply, xdr_rsc_service_info_reply>);
}

int checkFilterForQueryService(const rsc_service_filter *filter) {
    if (filter == nullptr || empty(filter->text2)) return 0;
    return !empty(filter->text3) || filter->word2 != 0 ? 1 : 0;
}

int rsc_queryservice2(rsc_service_filter *filter, int32_t option, rsc_service_info2_reply *reply) {
    if (reply == nullptr || checkFilterForQueryService(filter)) return fail(RSCE_BAD_ARGS);
    if (filter == nullptr) return fail(RSCE_XDR);
    Query2Body body = {filter, option};
    return queryCall(kQuery2, &body, query2Body, xdrsize_rsc_service_filter(filter) + 4, reply,
                     bodyOf<rsc_service_info2_reply, xdr_rsc_service_info2_reply>);
}

int rsc_controlinstance(rsc_service_instance_location *location, rsc_user_info *user) {
    if (location == nullptr || user == nullptr) return fail(RSCE_BAD_ARGS);
    int f = location->flags & (RSC_INST_FLAG1 | RSC_INST_ONHOST | RSC_INST_FLAG4);
    if (f != 0 && (f & (f - 1)) != 0) return fail(RSCE_FLAG_CONFLICT);
    rsc_handle *h = rsc_logon(user->user, user->password, &user->credential);
    if (h == nullptr) return -1;
    bool flag4Allowed = false;
    int mode = locationMode(location, &flag4Allowed);
    if (mode < 0) {
        vem_syslog(4, "rsc_controlinstance: not supported yet");
        return endLogon(h, RSCE_BAD_ARGS);
    }
    if ((location->flags & RSC_INST_FLAG4) && !flag4Allowed) return endLogon(h, RSCE_BAD_ARGS);
    vemHeader hdr;
    initheader(&hdr);
    LocationBody body = {location, mode};
    return endLogon(h, exchangeOn(h, kControl, &body, locationBody,
                                  4 + xdrsize_rsc_service_instance_location(location, mode, &hdr)));
}

int rsc_controlinstance2(rsc_service_instance_control_req *req, rsc_user_info *user) {
    if (req == nullptr || user == nullptr || req->numLocations < 1 || req->locations == nullptr)
        return fail(RSCE_BAD_ARGS);
    return loggedOnCall(user, kControl2, req,
                        bodyOf<rsc_service_instance_control_req, xdr_rsc_service_instance_control_req>,
                        xdrsize_rsc_service_instance_control_req(req));
}

int rsc_configService(rsc_config_service_req *req, rsc_user_info *user) {
    if (req == nullptr || user == nullptr) return fail(RSCE_BAD_ARGS);
    return loggedOnCall(user, kConfig, req, bodyOf<rsc_config_service_req, xdr_rsc_config_service_req>,
                        xdrsize_rsc_config_service_req(req));
}

rsc_handle *rsc_subscribe(const rsc_notification_callbacks *callbacks) {
    if (callbacks == nullptr) {
        rscerrno = RSCE_BAD_ARGS;
        return nullptr;
    }
    int len = 0;
    char *req = rscFrameRequest(kSubscribe, nullptr, nullptr, 0, &len);
    if (req == nullptr) return nullptr;
    vemHeader hdr;
    char *body = nullptr;
    rsc_handle *h = nullptr;
    int rc = callrsc(req, len, &hdr, &body, kSubscribe + 1, &h);
    free(req);
    free(body);
    if (rc < 0) return nullptr;
    if (hdr.status != 0) {
        closeHandle(h);
        rscerrno = hdr.status;
        return nullptr;
    }
    h->listenerStarted = 0;
    h->stopRequest = 0;
    h->listenerEnded = 0;
    h->callbacks = static_cast<rsc_notification_callbacks *>(malloc(sizeof(rsc_notification_callbacks)));
    if (h->callbacks == nullptr) {
        closeHandle(h);
        rscerrno = RSCE_NO_MEM;
        return nullptr;
    }
    *h->callbacks = *callbacks;
    pthread_mutex_init(&h->sockLock, nullptr);
    h->lockCreated = 1;
    if (pthread_create(&h->listener, nullptr, listenNotification, h) != 0) {
        pthread_mutex_destroy(&h->sockLock);
        h->lockCreated = 0;
        closeHandle(h);
        rscerrno = RSCE_THREAD;
        return nullptr;
    }
    h->listenerStarted = 1;
    rscerrno = 0;
    return h;
}

void rsc_unsubscribe(rsc_handle *sub) {
    if (sub == nullptr) return;
    if (sub->lockCreated) {
        pthread_mutex_lock(&sub->sockLock);
        sub->stopRequest = 1;
        pthread_mutex_unlock(&sub->sockLock);
    }
    if (sub->listenerStarted) pthread_join(sub->listener, nullptr);
    sub->listenerStarted = 0;
    if (sub->lockCreated) pthread_mutex_destroy(&sub->sockLock);
    sub->lockCreated = 0;
    closeHandle(sub);
}

int rsc_checknotification(rsc_handle *sub) {
    if (sub == nullptr || !sub->lockCreated) return 0;
    pthread_mutex_lock(&sub->sockLock);
    int ended = sub->listenerEnded;
    pthread_mutex_unlock(&sub->sockLock);
    return ended == 1 ? -1 : 0;
}

void rscFreeCallbacks(rsc_notification_callbacks *callbacks) { free(callbacks); }
