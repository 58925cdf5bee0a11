#include "grid/transport/chan_auth.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "grid/kernel/vem_header.h"
#include "grid/transport/chan_io.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/plugin_file.h"
#include "grid/transport/sec_context.h"

int chanAuthAllowUnauth_ = 0;

namespace {

const int kMsgRoom = 512;

void die(bool ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "channel authentication: cannot allocate %s\n", what);
        assert(ok);
        abort();
    }
}

const char *text(const void *p) { return p != nullptr ? static_cast<const char *>(p) : "(null)"; }

chan_buf *authRecvBuf(chan_entry *c) {
    list_t *q = c->auth_recv;
    return q->forw != q ? reinterpret_cast<chan_buf *>(q->forw) : nullptr;
}

bool complete(const chan_buf *b) { return b != nullptr && b->data != nullptr && b->len > 0 && b->pos == b->len; }

void freeToken(void **token) {
    free(*token);
    *token = nullptr;
}

// Releases the plug-in an entry's initialisation took and clears its name.
void dropEntry(char **registeredName) {
    if (*registeredName == nullptr) return;
    if (sec_finalize2(registeredName) != 0) {
        free(*registeredName);
        *registeredName = nullptr;
    }
}

// Steps 1 and 2 of both initialisations.
int loadEntry(const char *me, const char *pluginName, const char *param, char **registeredName,
              const char *principal, const char *principal2) {
    *registeredName = nullptr;
    int code = SEC_LOADFAIL;
    if (char *real = gridPluginFile_(pluginName, nullptr)) {
        // Channels know a plug-in by its file name alone (it is all the first
        // token carries): entries naming a file already registered share it.
        const char *slash = strrchr(real, '/');
        const char *base = slash != nullptr ? slash + 1 : real;
        code = sec_initialize2(get_plugin_by_filename(base) != nullptr ? base : real, param, registeredName);
        free(real);
    }
    if (code != 0) {
        char msg[kMsgRoom];
        parseErrorMsg(msg, sizeof(msg), code, principal, principal2, pluginName);
        vem_syslog(3, "%s: channel security plug-in initialization failed. %s Restart daemon after error is fixed.",
                   me, msg);
        *registeredName = nullptr;
        return -1;
    }
    if (strlen(*registeredName) > CHAN_AUTH_NAMELEN) {
        vem_syslog(3, "%s: plug-in name %s too long.", me, *registeredName);
        dropEntry(registeredName);
        return -1;
    }
    return 0;
}

void logPluginInitFailure(const char *me, const char *fmt, int code, const char *t1, const char *t2,
                          const char *plugin) {
    char msg[kMsgRoom];
    parseErrorMsg(msg, sizeof(msg), code, t1, t2, plugin);
    vem_syslog(3, fmt, me, msg);
    parseDebugMsg(msg, sizeof(msg), code, t1, t2, plugin);
    if (msg[0] != '\0') vem_syslog(7, fmt, me, msg);
}

// The connect callback hears of a failed client exchange.
void clientFailed(chan_entry *c) {
    c->flags |= CHAN_FLAG_AUTH_FAILED;
    connectNotify(c, 0);
}

// Takes the complete buffer off auth_recv and unpacks its token; false
// when there is none or it cannot be unpacked (nothing left behind).
bool takeToken(chan_entry *c, void **token, int *len) {
    *token = nullptr;
    *len = 0;
    chan_buf *b = _chanAuthDequeue_(c);
    if (b == nullptr) return false;
    int rc = UnpackToken(c, b, token, len);
    _chanFreeBuf_(b);
    if (rc != 0 || *token == nullptr || *len <= 0) {
        freeToken(token);
        return false;
    }
    return true;
}

// Application data reached an authenticating channel: the header just read
// (and any body) belongs to the owner's queue only when unauthenticated
// peers are allowed.
void unauthenticatedData(chan_entry *c, chan_buf *b) {
    if (chanAuthAllowUnauth_ == 0) {
        free(b->data);
        b->data = nullptr;
        b->pos = b->len = 0;
        if ((c->flags & CHAN_FLAG_AUTH_CLIENT) != 0) {
            vem_syslog(3, "%s: unauthenticated data from %s before authentication completed", "ReadToken()", c->who);
            clientFailed(c);
        } else {
            vem_syslog(3, "%s: unauthenticated data from %s declined", "ReadToken()", c->who);
            _chanauthErrorReply_(c, -2);
        }
        return;
    }
    // An empty last buffer of recv takes the message; one holding a message
    // the owner has not taken keeps it.
    list_t *q = c->recv;
    chan_buf *to = q->forw != q ? reinterpret_cast<chan_buf *>(q->back) : nullptr;
    if (to == nullptr || to->data != nullptr) {
        to = static_cast<chan_buf *>(calloc(1, sizeof(chan_buf)));
        die(to != nullptr, "buf2");
        listpush(q, reinterpret_cast<list_t *>(to));
    }
    to->data = b->data;
    to->pos = b->pos;
    to->len = b->len;
    b->data = nullptr;
    b->pos = b->len = 0;
    c->state = CHAN_CONNECTED;
    c->flags |= CHAN_FLAG_UNAUTH_DATA;
}

// Reads and forgets what a peer sends after its exchange failed; its close
// fails the channel.
void discardInput(chan_entry *c) {
    char scratch[4096];
    ssize_t r = recv(c->sock, scratch, sizeof(scratch), 0);
    if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) c->ready = CHAN_ERROR;
}

}  // namespace

int parseErrorMsg(char *buf, int size, int code, const char *t1, const char *t2, const char *plugin) {
    if (buf == nullptr || size <= 0) return 0;
    memset(buf, 0, static_cast<size_t>(size));
    size_t n = static_cast<size_t>(size);
    switch (code) {
        case 3: snprintf(buf, n, "Cannot open %s.", text(plugin)); break;
        case 11: snprintf(buf, n, "With principal %s and %s.", text(t1), text(t2)); break;
        case 16: snprintf(buf, n, "%s or %s are too long.", text(t1), text(t2)); break;
        case 18: snprintf(buf, n, "Credential of principal %s expired.", text(t1)); break;
        case 19:
            snprintf(buf, n, "Cannot get the credential of principal %s. Or name format of %s and %s are not supported.",
                     text(t1), text(t1), text(t2));
            break;
        case 22: snprintf(buf, n, "Token received expired."); break;
        case 23: snprintf(buf, n, "RUK_AUTH_CONF is not properly defined."); break;
        default: break;
    }
    return 0;
}

int parseDebugMsg(char *buf, int size, int code, const char *, const char *, const char *plugin) {
    if (buf == nullptr || size <= 0) return 0;
    size_t n = static_cast<size_t>(size < kMsgRoom ? size : kMsgRoom);
    memset(buf, 0, n);
    const char *t = nullptr;
    switch (code) {
        case 3: t = "Plug-in load error"; break;
        case 7: t = "Out of memory"; break;
        case 8: t = "Bad argument"; break;
        case 13: t = "No plug-in initialization funcion"; break;
        case 14: t = "plug-in initialization error"; break;
        case 15: t = "Default plug-in already initialized"; break;
        case 20: t = "Load too many plug-ins"; break;
        case 21: snprintf(buf, n, "No such plug-in %s", text(plugin)); return 0;
        default: return 0;
    }
    snprintf(buf, n, "%s", t);
    return 0;
}

int channelcallback(int id, void *data, void **out, int *outlen) {
    if (out == nullptr || outlen == nullptr || data == nullptr) return 1;
    if (id != SEC_CB_USER && id != SEC_CB_USER2) return 1;
    char *copy = strdup(static_cast<const char *>(data));
    if (copy == nullptr) return 1;
    *out = copy;
    *outlen = static_cast<int>(strlen(copy));
    return 0;
}

int _AuthServerInit_(const char *pluginName, const char *param, char **registeredName, const char *principal,
                     const char *principal2) {
    return loadEntry("_AuthServerInit_()", pluginName, param, registeredName, principal, principal2);
}

int _AuthClientInit_(const char *pluginName, const char *param, char **registeredName, const char *principal,
                     const char *principal2) {
    static const char me[] = "_AuthClientInit_()";
    if (loadEntry(me, pluginName, param, registeredName, principal, principal2) != 0) return -1;
    // A trial start shows a broken client set-up now rather than at the
    // first connection.
    sec_callback table[3] = {{SEC_CB_USER, channelcallback, const_cast<char *>(principal)},
                             {SEC_CB_USER2, channelcallback, const_cast<char *>(principal2)},
                             {0, nullptr, nullptr}};
    sec_ctx *ctx = nullptr;
    int code = sec_client_initialize2(&ctx, table, *registeredName);
    if (code != 0) {
        logPluginInitFailure(me, "%s: client security plug-in initialization failed. %s Restart daemon after error is fixed.",
                             code, principal, principal2, *registeredName);
        dropEntry(registeredName);
        return -1;
    }
    void *token = nullptr;
    int len = 0;
    code = sec_client_start(ctx, &token, &len);
    if (token != nullptr && len != 0) free(token);
    if (code != SEC_COMPLETE && code != SEC_CONTINUE) {
        char msg[kMsgRoom];
        parseErrorMsg(msg, sizeof(msg), code, principal, principal2, *registeredName);
        vem_syslog(3, "%s: Authentication failed: %s Restart daemon after error is fixed", me, msg);
        sec_client_finalize(&ctx);
        dropEntry(registeredName);
        return -1;
    }
    sec_client_finalize(&ctx);
    return 0;
}

int chanAuthInitEntries_(void) {
    chan_prm &prm = chanTable_.prm;
    for (int i = 0; i < prm.nAuth; i++) {
        chan_auth_ent &e = prm.authEnt[i];
        int rc = e.kind == 1 ? _AuthServerInit_(e.pluginName, e.pluginParam, &e.registeredName, e.principal,
                                                 e.principal2)
                             : _AuthClientInit_(e.pluginName, e.pluginParam, &e.registeredName, e.principal,
                                                 e.principal2);
        if (rc != 0) return -1;
    }
    return 0;
}

int _chanAuthServerSocket_(int first, int last) {
    chan_entry *c = nullptr;
    int sock = _chanServerSocket2(first, last, &c);
    if (sock >= 0 && c != nullptr) c->flags |= CHAN_FLAG_AUTH_SERVER;
    return sock;
}

chan_entry *_chanAuthOpenAsync_(const struct sockaddr *peer, int timeoutMs, chanConnectCb cb, void *, void *,
                                const char *name) {
    chan_entry *c = _chanOpenAsync_(peer, timeoutMs, cb);
    if (c == nullptr) return nullptr;
    chan_prm &prm = chanTable_.prm;
    for (int i = 0; name != nullptr && i < prm.nAuth; i++) {
        chan_auth_ent &e = prm.authEnt[i];
        if (e.registeredName == nullptr || strcmp(e.registeredName, name) != 0) continue;
        c->callbacks[0] = {SEC_CB_USER, channelcallback, e.principal};
        c->callbacks[1] = {SEC_CB_USER2, channelcallback, e.principal2};
        c->authPlugin = e.registeredName;
        c->flags |= CHAN_FLAG_AUTH_CLIENT;
        c->authStarted = 0;
        return c;
    }
    c->state = CHAN_DORMANT;
    vem_syslog(3, "Plug-in %s has not been load in", text(name));
    return nullptr;
}

int ReadToken(chan_entry *c) {
    static const char me[] = "ReadToken()";
    if ((c->flags & CHAN_FLAG_AUTH_FAILED) != 0) {
        discardInput(c);
        return 0;
    }
    chan_buf *b = authRecvBuf(c);
    if (b == nullptr) {
        b = static_cast<chan_buf *>(calloc(1, sizeof(chan_buf)));
        die(b != nullptr, "buf");
        listpush(c->auth_recv, reinterpret_cast<list_t *>(b));
    }
    if (b->len == 0) {
        b->data = static_cast<char *>(calloc(1, VEM_HEADER_LEN));
        die(b->data != nullptr, "buf->data");
        b->pos = 0;
        b->len = VEM_HEADER_LEN;
    }
    if (b->pos == b->len) return 0;  // a whole token waits for its step
    if (!chanRecvSome(c, b)) return 0;
    if (b->len != VEM_HEADER_LEN || b->pos != VEM_HEADER_LEN) return 0;
    vemHeader hdr;
    if (!chanDecodeHeader(b->data, &hdr)) {
        vem_syslog(3, "%s: failed decode header from %s %m", me, c->who);
        c->ready = CHAN_ERROR;
        return -1;
    }
    if (hdr.length != 0) {
        // Nothing is allocated for a peer that has not authenticated beyond
        // what a channel accepts.
        if (hdr.length < 0 || hdr.length > chanMaxBody_) {
            vem_syslog(3, "%s: invalid message length %d from %s", me, hdr.length, c->who);
            _chanFreeBuf_(_chanAuthDequeue_(c));
            c->ready = CHAN_ERROR;
            if ((c->flags & CHAN_FLAG_AUTH_CLIENT) != 0) clientFailed(c);
            return -1;
        }
        char *grown = static_cast<char *>(realloc(b->data, static_cast<size_t>(VEM_HEADER_LEN) + hdr.length));
        if (grown == nullptr) {
            vem_syslog(3, "%s: out of memory", me);
            c->ready = CHAN_ERROR;
            return 0;
        }
        b->data = grown;
        b->len = VEM_HEADER_LEN + hdr.length;
    }
    switch (hdr.opcode) {
        case -2:
            vem_syslog(3, "%s: authentication request was declined by %s.", me, c->who);
            _chanFreeBuf_(_chanAuthDequeue_(c));
            c->flags |= CHAN_FLAG_AUTH_FAILED;
            if ((c->flags & CHAN_FLAG_AUTH_CLIENT) != 0) connectNotify(c, 0);
            return 0;
        case -1:
            return 0;
        default:
            if (chanTable_.prm.checkOpcode != nullptr && !chanTable_.prm.checkOpcode(&hdr)) {
                vem_syslog(3, "%s: invalid %d operation code received socket %d from %s, abort connection", me,
                           hdr.opcode, c->sock, c->who);
                c->ready = CHAN_ERROR;
                return -1;
            }
            unauthenticatedData(c, b);
            return 0;
    }
}

int WriteToken(chan_entry *c) {
    int count = 0;
    while (c->auth_send->back != c->auth_send) {
        auto *b = reinterpret_cast<chan_buf *>(c->auth_send->back);
        if (b->pos < b->len) {
            ssize_t w = send(c->sock, b->data + b->pos, static_cast<size_t>(b->len - b->pos), MSG_NOSIGNAL);
            if (w < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c->ready = CHAN_ERROR;
                return -1;
            }
            b->pos += static_cast<int>(w);
        }
        if (b->pos < b->len) return 0;
        _chanFreeBuf_(reinterpret_cast<chan_buf *>(listpop(c->auth_send)));
        if (++count > chanTable_.prm.writeBatch) return 0;
    }
    return 0;
}

int PackToken(chan_entry *c, const void *token, int n, const char *nameField) {
    static const char me[] = "PackToken()";
    if (n < 0 || (n > 0 && token == nullptr)) return -1;
    size_t copyLen = static_cast<size_t>(n) + (nameField != nullptr ? CHAN_AUTH_NAMELEN : 0);
    if (copyLen > static_cast<size_t>(chanMaxBody_ - 16)) {
        vem_syslog(3, "%s: out of memory", me);
        return -1;
    }
    char *copy = static_cast<char *>(malloc(copyLen > 0 ? copyLen : 1));
    if (copy == nullptr) {
        vem_syslog(3, "%s: out of memory", me);
        return -1;
    }
    size_t at = 0;
    if (nameField != nullptr) {
        memcpy(copy, nameField, CHAN_AUTH_NAMELEN);
        at = CHAN_AUTH_NAMELEN;
    }
    if (n > 0) memcpy(copy + at, token, static_cast<size_t>(n));
    vem_lendata block = {static_cast<int32_t>(copyLen), copy};
    int len = 0;
    bool noMemory = false;
    char *out = chanFrameLendata(&block, -1, me, &len, &noMemory);
    free(copy);
    if (out == nullptr) return -1;
    _chanAuthEnque_(c, out, len);
    return 0;
}

int UnpackToken(chan_entry *, chan_buf *buf, void **token, int *length) {
    static const char me[] = "UnpackToken()";
    if (buf == nullptr || buf->data == nullptr || token == nullptr || length == nullptr) return -1;
    XDR xdrs;
    xdrmem_create(&xdrs, buf->data, static_cast<u_int>(buf->len), XDR_DECODE);
    vemHeader hdr;
    if (!xdr_header(&xdrs, &hdr)) {
        xdr_destroy(&xdrs);
        vem_syslog(3, "%s: failed decode header", me);
        return -1;
    }
    vem_lendata block = {0, nullptr};
    bool ok = xdr_vem_lendata(&xdrs, &block, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        vem_syslog(3, "%s: failed decode message", me);
        return -1;
    }
    *token = block.data;
    *length = block.len;
    return 0;
}

int doClientAuthentication(chan_entry *c) {
    static const char me[] = "doClientAuthentication()";
    void *in = nullptr;
    int inLen = 0;
    if (complete(authRecvBuf(c))) {
        if (!takeToken(c, &in, &inLen)) {
            clientFailed(c);
            return 1;
        }
    } else if (c->authStarted == 1) {
        return 0;
    }
    void *out = nullptr;
    int outLen = 0;
    int code;
    char nameField[CHAN_AUTH_NAMELEN];
    bool first = c->authStarted == 0;
    if (first) {
        freeToken(&in);
        if (c->authPlugin == nullptr) {
            clientFailed(c);
            return 1;
        }
        memset(nameField, 0, sizeof(nameField));
        memcpy(nameField, c->authPlugin, strnlen(c->authPlugin, CHAN_AUTH_NAMELEN));
        code = sec_client_initialize2(&c->secCtx, c->callbacks, c->authPlugin);
        if (code != 0) {
            logPluginInitFailure(me, "%s: client security plug-in initialization failed. %s", code,
                                 text(c->callbacks[0].data), text(c->callbacks[1].data), c->authPlugin);
            clientFailed(c);
            return 11;
        }
        code = sec_client_start(c->secCtx, &out, &outLen);
        c->authStarted = 1;
    } else {
        code = sec_client_step(c->secCtx, in, inLen, &out, &outLen);
    }
    if (out != nullptr && outLen > 0 && PackToken(c, out, outLen, first ? nameField : nullptr) != 0) code = 1;
    free(out);
    freeToken(&in);
    if (code == SEC_COMPLETE) {
        connectNotify(c, 1);
    } else if (code != SEC_CONTINUE) {
        char msg[kMsgRoom];
        parseErrorMsg(msg, sizeof(msg), code, static_cast<char *>(c->callbacks[0].data),
                      static_cast<char *>(c->callbacks[1].data), nullptr);
        vem_syslog(3, "%s: Authentication failed: %s", me, msg);
        clientFailed(c);
    }
    return code;
}

int doServerAuthentication(chan_entry *c) {
    static const char me[] = "doServerAuthentication()";
    // A failed exchange is not resumed: the peer has had its decline.
    if ((c->flags & CHAN_FLAG_AUTH_FAILED) != 0) return 1;
    if (!complete(authRecvBuf(c))) return 0;
    void *in = nullptr;
    int inLen = 0;
    if (!takeToken(c, &in, &inLen)) {
        _chanauthErrorReply_(c, -2);
        return 1;
    }
    void *out = nullptr;
    int outLen = 0;
    int code;
    if (c->authStarted == 0) {
        if (inLen < CHAN_AUTH_NAMELEN) {
            freeToken(&in);
            _chanauthErrorReply_(c, -2);
            return 1;
        }
        char name[CHAN_AUTH_NAMELEN + 1];
        memcpy(name, in, CHAN_AUTH_NAMELEN);
        name[CHAN_AUTH_NAMELEN] = '\0';
        chan_prm &prm = chanTable_.prm;
        chan_auth_ent *e = nullptr;
        for (int i = 0; i < prm.nAuth && e == nullptr; i++)
            if (prm.authEnt[i].registeredName != nullptr && strcmp(prm.authEnt[i].registeredName, name) == 0)
                e = &prm.authEnt[i];
        if (e == nullptr) {
            freeToken(&in);
            vem_syslog(3, "%s: server security plug-in %s not found.", me, name);
            _chanauthErrorReply_(c, -2);
            return 1;
        }
        c->callbacks[0] = {SEC_CB_USER, channelcallback, e->principal};
        c->callbacks[1] = {SEC_CB_USER2, channelcallback, e->principal2};
        c->authPlugin = e->registeredName;
        code = sec_server_initialize2(&c->secCtx, c->callbacks, c->authPlugin);
        if (code != 0) {
            logPluginInitFailure(me, "%s: server security plug-in initialization failed. %s", code,
                                 text(c->callbacks[1].data), text(c->callbacks[0].data), c->authPlugin);
            freeToken(&in);
            _chanauthErrorReply_(c, -2);
            return code;
        }
        code = sec_server_start(c->secCtx, static_cast<char *>(in) + CHAN_AUTH_NAMELEN, inLen - CHAN_AUTH_NAMELEN,
                                &out, &outLen);
        c->authStarted = 1;
    } else {
        code = sec_server_step(c->secCtx, in, inLen, &out, &outLen);
    }
    if (out != nullptr && outLen > 0 && PackToken(c, out, outLen, nullptr) != 0) code = 1;
    free(out);
    freeToken(&in);
    if (code == SEC_COMPLETE) {
        c->state = CHAN_CONNECTED;
        free(c->remoteUser);
        c->remoteUser = nullptr;
        sec_remote_username(c->secCtx, &c->remoteUser);
    } else if (code != SEC_CONTINUE) {
        char msg[kMsgRoom];
        parseErrorMsg(msg, sizeof(msg), code, static_cast<char *>(c->callbacks[1].data),
                      static_cast<char *>(c->callbacks[0].data), nullptr);
        vem_syslog(3, "%s: Authentication failed: %s", me, msg);
        _chanauthErrorReply_(c, -2);
    }
    return code;
}

int _chanauthErrorReply_(chan_entry *c, int code) {
    static const char me[] = "_chanauthErrorReply_()";
    if (c == nullptr) return -1;
    if (code == -2 || code == -3)
        c->flags |= CHAN_FLAG_AUTH_FAILED;
    else if (code == -5)
        c->flags |= CHAN_FLAG_INTEGRITY;
    else
        return -1;
    char *block = static_cast<char *>(malloc(VEM_HEADER_LEN));
    if (block == nullptr) {
        vem_syslog(3, "%s: out of memory", me);
        c->state = CHAN_DORMANT;
        return -1;
    }
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = code;
    XDR xdrs;
    xdrmem_create(&xdrs, block, VEM_HEADER_LEN, XDR_ENCODE);
    bool ok = xdr_header(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        vem_syslog(3, "%s: failed to encode header", me);
        free(block);
        c->state = CHAN_DORMANT;
        return -1;
    }
    if (c->state == CHAN_AUTH_CLIENT || c->state == CHAN_AUTH_SERVER)
        _chanAuthEnque_(c, block, VEM_HEADER_LEN);
    else
        _chanEnque_(c, block, VEM_HEADER_LEN);
    return 0;
}

int _chanAuthEnque_(chan_entry *c, char *data, int length) {
    auto *b = static_cast<chan_buf *>(calloc(1, sizeof(chan_buf)));
    die(b != nullptr, "buf");
    b->data = data;
    b->len = length;
    b->pos = 0;
    listenque(c->auth_send, reinterpret_cast<list_t *>(b));
    return 0;
}

chan_buf *_chanAuthDequeue_(chan_entry *c) { return reinterpret_cast<chan_buf *>(listdeque(c->auth_recv)); }

int _chanAuthPeek_(chan_entry *c, chan_buf **buf) {
    chan_buf *b = authRecvBuf(c);
    if (buf != nullptr) *buf = b;
    return b != nullptr ? 0 : -1;
}
