#include "grid/kernel/vem_logon.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_conf.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_xdr.h"
#include "grid/svcctl/rsc_logon.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/sec_context.h"
#include "grid/transport/thread_prims.h"

int sec_init = 0;

namespace {

const int kOpLogon = 92;
const int kOpRefresh = 108;
const int kOpLogoff = 94;

const int kErrSecInit = 49;
const int kErrAuthenticated = 50;
const int kErrNotLoggedOn = 45;
const int kErrCredExpired = 66;
const int kErrClock = 67;
const int kErrSecLibrary = 137;

const char kDefaultPlugin[] = "sec_ruk_default";

// The kernel client's own guard of the plug-in load.
pthread_mutex_t sec_mutex = PTHREAD_MUTEX_INITIALIZER;

enum LoadResult { kLoaded, kNoDefault, kFailed };

// Loads the plug-in once per process: "<name>.so", then "<RUK_LIBDIR>/<name>.so".
// A configured plug-in that fails gives *err (137 when the library itself
// could not be loaded, else 49).
LoadResult loadPlugin(vem_handle *h, int *err) {
    pthread_mutex_lock(&sec_mutex);
    if (sec_init) {
        pthread_mutex_unlock(&sec_mutex);
        return kLoaded;
    }
    const char *confPath = h->openParams != nullptr ? h->openParams->confPath : nullptr;
    char *configured = vem_getconfparam("RUK_SEC_PLUGIN", confPath);
    char *param = vem_getconfparam("RUK_SEC_CONF", confPath);
    const char *name = configured != nullptr ? configured : kDefaultPlugin;
    char file[1024];
    snprintf(file, sizeof(file), "%s.so", name);
    int rc = sec_initialize(file, param);
    if (rc != 0) {
        char *dir = vem_getconfparam("RUK_LIBDIR", confPath);
        if (dir != nullptr) {
            snprintf(file, sizeof(file), "%s/%s.so", dir, name);
            rc = sec_initialize(file, param);
        }
        free(dir);
    }
    LoadResult result = rc == 0 ? kLoaded : configured != nullptr ? kFailed : kNoDefault;
    if (rc == 0) sec_init = 1;
    *err = rc == SEC_LOADFAIL ? kErrSecLibrary : kErrSecInit;
    free(configured);
    free(param);
    pthread_mutex_unlock(&sec_mutex);
    return result;
}

// Whether the handle holds a security context, read under its mutex.
bool hasContext(vem_handle *h) {
    vem_mutex_lock(&h->mutex);
    bool held = h->secCtx != nullptr;
    vem_mutex_unlock(&h->mutex);
    return held;
}

void wipeFree(char *secret) {
    if (secret == nullptr) return;
    explicit_bzero(secret, strlen(secret));
    free(secret);
}

// Keeps a private copy of a given logon text in *slot; an absent one leaves
// the slot as it is.
void keepCopy(char **slot, const char *text) {
    if (text == nullptr) return;
    char *copy = strdup(text);
    if (copy == nullptr) return;
    wipeFree(*slot);
    *slot = copy;
}

// A NUL-terminated copy of the context's credential; null when it has none.
char *credentialOf(sec_ctx *ctx) {
    void *bytes = nullptr;
    int len = 0;
    if (sec_get_cred(ctx, &bytes, &len) != 0 || bytes == nullptr || len < 0) {
        free(bytes);
        return nullptr;
    }
    auto *text = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
    if (text != nullptr) {
        memcpy(text, bytes, static_cast<size_t>(len));
        text[len] = '\0';
    }
    explicit_bzero(bytes, static_cast<size_t>(len));
    free(bytes);
    return text;
}

int contextError(int rc) {
    return rc == SEC_NOMEM ? VEME_NO_MEM : rc == SEC_BADARG ? VEME_BAD_ARGS : kErrSecInit;
}

int refusalError(sec_ctx *ctx) {
    int reason = 0;
    return sec_failreason(ctx, &reason) == 0 ? secreason2veme(reason) : VEME_AUTH;
}

bool_t lendataBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_lendata(xdrs, static_cast<vem_lendata *>(body), hdr);
}

// How a token round reaches the daemon: through callcorekd (any failure is
// 25), or, while recovering, through callcorekd_helper (its error stands).
enum class Path { Call, Recovery };

struct Outcome {
    int err = 0;           // 0: finished
    bool refused = false;  // the plug-in refused (for good)
};

// One round: sends the token, gives back the daemon's token (heap).
int tokenRound(vem_handle *h, int opcode, Path path, void *token, int len, vem_lendata *reply) {
    vem_lendata block = {len, static_cast<char *>(token)};
    int size = xdrsize_vem_lendata(&block) + VEM_HEADER_LEN;
    auto *buf = static_cast<char *>(calloc(1, static_cast<size_t>(size)));
    if (buf == nullptr) return VEME_NO_MEM;
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = opcode;
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(size), XDR_ENCODE);
    bool_t ok = xdr_encodemsg(&xdrs, &block, &hdr, lendataBody);
    int reqLen = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok) {
        free(buf);
        return VEME_XDR;
    }
    char *body = nullptr;
    int got;
    if (path == Path::Call) {
        got = callcorekd(h, buf, reqLen, &hdr, &body, opcode + 1);
        free(buf);
        if (got < 0) return VEME_NO_CLUSTER;
    } else {
        got = callcorekd_helper(h, buf, reqLen, &hdr, &body);
        free(buf);
        // Notices met on the way are dropped: recovery rebuilds them.
        while (got >= 0 && hdr.opcode != opcode + 1) {
            free(body);
            got = callcorekd_helper(h, nullptr, 0, &hdr, &body);
        }
        if (got < 0) return vemerrno;
    }
    if (hdr.status != 0) {
        free(body);
        return hdr.status;
    }
    if (body == nullptr) return VEME_BAD_PROTOCOL;
    xdrmem_create(&xdrs, body, static_cast<u_int>(got), XDR_DECODE);
    ok = xdr_vem_lendata(&xdrs, reply, &hdr);
    xdr_destroy(&xdrs);
    free(body);
    return ok ? 0 : VEME_XDR;
}

// The plug-in's start and steps, each token carried to the daemon, until the
// plug-in says finished or failed.
Outcome exchange(vem_handle *h, sec_ctx *ctx, int opcode, Path path) {
    Outcome out;
    void *token = nullptr;
    int len = 0;
    int state = sec_client_start(ctx, &token, &len);
    if (state == SEC_REFUSED || state == SEC_AUTHFAIL) {
        free(token);
        out.err = refusalError(ctx);
        out.refused = true;
        return out;
    }
    while (state != SEC_COMPLETE) {
        vem_lendata reply = {0, nullptr};
        int err = tokenRound(h, opcode, path, token, len, &reply);
        free(token);
        token = nullptr;
        len = 0;
        if (err != 0) {
            out.err = err;
            return out;
        }
        state = sec_client_step(ctx, reply.data, reply.len, &token, &len);
        free(reply.data);
        if (state == SEC_AUTHFAIL) {
            free(token);
            out.err = refusalError(ctx);
            out.refused = true;
            return out;
        }
    }
    // A token that comes with the end of the exchange is not sent.
    free(token);
    return out;
}

void endContext(sec_ctx **ctx) {
    if (*ctx != nullptr) sec_client_finalize(ctx);
}

// Creates a context with the callback table of the logon.
int newContext(sec_ctx **ctx, const char *user, const char *password, char *lifetime) {
    sec_callback inputs[] = {{1, getstaticinput, const_cast<char *>(user)},
                             {3, getstaticinput, const_cast<char *>(password)},
                             {4, getstaticinput, lifetime},
                             {0, nullptr, nullptr}};
    return sec_client_initialize(ctx, inputs);
}

// Hands the context's credential to the caller's slot.
void fillCredential(sec_ctx *ctx, char **cred) {
    if (cred == nullptr) return;
    free(*cred);
    *cred = credentialOf(ctx);
}

}  // namespace

int getCredttl(vem_handle *h, char *buf) {
    int32_t life = h != nullptr ? h->credLifetime : 0;
    if (life <= 0)
        snprintf(buf, 12, "480");
    else
        snprintf(buf, 12, "%d", life);
    return 0;
}

int secreason2veme(int reason) {
    switch (reason) {
        case 2:
            return kErrCredExpired;
        case 3:
            return kErrClock;
        default:
            return VEME_AUTH;
    }
}

int _vem_common_logon(vem_handle *h, sec_ctx **ctx, const char *user, const char *password, char **cred,
                      int refresh) {
    if (h == nullptr || ctx == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    char lifetime[12];
    getCredttl(h, lifetime);
    int rc = newContext(ctx, user, password, lifetime);
    if (rc != 0) {
        vemerrno = contextError(rc);
        return -1;
    }
    if (cred != nullptr && *cred != nullptr) {
        rc = sec_set_cred(*ctx, *cred, static_cast<int>(strlen(*cred)));
        if (rc == SEC_CREDEXPIRED && (user == nullptr || password == nullptr)) {
            endContext(ctx);
            vemerrno = kErrCredExpired;
            return -1;
        }
    }
    Outcome out = exchange(h, *ctx, refresh ? kOpRefresh : kOpLogon, Path::Call);
    if (out.err != 0) {
        endContext(ctx);
        vemerrno = out.err;
        return -1;
    }
    fillCredential(*ctx, cred);
    return 0;
}

int vem_logon(vem_handle *h, const char *user, const char *password, char **cred) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    bool loggedOn = hasContext(h);
    if (loggedOn) {
        vemerrno = kErrAuthenticated;
        return -1;
    }
    int loadErr = 0;
    switch (loadPlugin(h, &loadErr)) {
        case kFailed:
            vemerrno = loadErr;
            return -1;
        case kNoDefault:
            // Clusters without a plug-in still work; the daemon refuses what
            // needs a logon itself.
            vem_syslog(4, "vem_logon: no security plug-in could be loaded; the handle stays anonymous");
            return 0;
        case kLoaded:
            break;
    }
    // The exchange runs on a context of its own; the handle gets it when the
    // daemon accepted, so a failure leaves the handle anonymous.
    sec_ctx *ctx = nullptr;
    char *fresh = cred != nullptr ? *cred : nullptr;
    if (_vem_common_logon(h, &ctx, user, password, cred != nullptr ? &fresh : nullptr, 0) != 0) return -1;
    vem_mutex_lock(&h->mutex);
    h->secCtx = ctx;
    if (h->recover != nullptr) {
        keepCopy(&h->recover->userName, user);
        keepCopy(&h->recover->password, password);
    }
    vem_mutex_unlock(&h->mutex);
    if (cred != nullptr) *cred = fresh;  // the old one was freed by the exchange
    return 0;
}

int vem_logon_as_service(vem_handle *h, const char *user, const char *password, char **cred,
                         int32_t lifetime) {
    if (h == nullptr || lifetime <= 0) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    h->credLifetime = lifetime > VEM_MAX_CRED_LIFETIME ? VEM_MAX_CRED_LIFETIME : lifetime;
    return vem_logon(h, user, password, cred);
}

int vem_logoff(vem_handle *h) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    bool loggedOn = hasContext(h);
    if (!loggedOn) return 0;
    char req[VEM_HEADER_LEN] = {};
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = kOpLogoff;
    XDR xdrs;
    xdrmem_create(&xdrs, req, sizeof(req), XDR_ENCODE);
    bool_t ok = xdr_header(&xdrs, &hdr);
    int len = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok) {
        vemerrno = VEME_XDR;
        return -1;
    }
    if (callcorekd(h, req, len, &hdr, nullptr, kOpLogoff + 1) < 0) {
        vemerrno = VEME_NO_CLUSTER;
        return -1;
    }
    if (hdr.status != 0) {
        vemerrno = hdr.status;
        return -1;
    }
    vem_mutex_lock(&h->mutex);
    int rc = sec_client_finalize(&h->secCtx);
    if (rc == 0) h->credLifetime = 0;
    vem_mutex_unlock(&h->mutex);
    if (rc != 0) {
        vemerrno = VEME_AUTH;
        return -1;
    }
    return 0;
}

int vem_getlogonuser(vem_handle *h, char **user) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_mutex_lock(&h->mutex);
    int rc = h->secCtx == nullptr ? -1 : sec_local_username(h->secCtx, user);
    vem_mutex_unlock(&h->mutex);
    if (rc < 0) {
        vemerrno = kErrNotLoggedOn;
        return -1;
    }
    if (rc == 0) return 0;
    vemerrno = rc == SEC_NOMEM ? VEME_NO_MEM : rc == SEC_BADARG ? VEME_BAD_ARGS : VEME_AUTH;
    return -1;
}

int vem_refreshcredential(vem_handle *h, char **cred) {
    if (h == nullptr || cred == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_mutex_lock(&h->mutex);
    int err = 0;
    char *current = nullptr;
    if (h->secCtx == nullptr)
        err = kErrNotLoggedOn;
    else if (h->recovering)
        err = VEME_RECOVERING;
    else if ((current = credentialOf(h->secCtx)) == nullptr)
        err = kErrNotLoggedOn;
    vem_mutex_unlock(&h->mutex);
    if (err != 0) {
        vemerrno = err;
        return -1;
    }
    sec_ctx *ctx = nullptr;
    if (_vem_common_logon(h, &ctx, nullptr, nullptr, &current, 1) != 0) {
        wipeFree(current);
        return -1;
    }
    vem_mutex_lock(&h->mutex);
    if (h->recovering) {
        vem_mutex_unlock(&h->mutex);
        endContext(&ctx);
        wipeFree(current);
        vemerrno = VEME_RECOVERING;
        return -1;
    }
    sec_ctx *old = h->secCtx;
    h->secCtx = ctx;
    vem_mutex_unlock(&h->mutex);
    endContext(&old);
    free(*cred);
    *cred = current;
    return 0;
}

int recover_logon(vem_handle *h) {
    const char *user = h->recover != nullptr ? h->recover->userName : nullptr;
    const char *password = h->recover != nullptr ? h->recover->password : nullptr;
    char lifetime[12];
    getCredttl(h, lifetime);
    vem_mutex_lock(&h->mutex);
    char *cred = h->secCtx != nullptr ? credentialOf(h->secCtx) : nullptr;
    vem_mutex_unlock(&h->mutex);
    sec_ctx *ctx = nullptr;
    int rc = newContext(&ctx, user, password, lifetime);
    if (rc != 0) {
        wipeFree(cred);
        vemerrno = contextError(rc);
        return rc == SEC_NOMEM ? -1 : -2;
    }
    if (cred != nullptr) {
        rc = sec_set_cred(ctx, cred, static_cast<int>(strlen(cred)));
        wipeFree(cred);
        if (rc == SEC_CREDEXPIRED && (user == nullptr || password == nullptr)) {
            endContext(&ctx);
            vemerrno = kErrCredExpired;
            return -2;
        }
    }
    Outcome out = exchange(h, ctx, kOpLogon, Path::Recovery);
    if (out.err != 0) {
        endContext(&ctx);
        vemerrno = out.err;
        return out.refused ? -2 : -1;
    }
    vem_mutex_lock(&h->mutex);
    sec_ctx *old = h->secCtx;
    h->secCtx = ctx;
    vem_mutex_unlock(&h->mutex);
    endContext(&old);
    return 0;
}

bool_t xdr_setpass_req(XDR *xdrs, setpass_req *req, vemHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        xdr_string2(xdrs, &req->user);
        free(req->bytes);
        req->bytes = nullptr;
        req->count = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        req->user = nullptr;
        req->bytes = nullptr;
    }
    if (!xdr_string2(xdrs, &req->user) || !xdr_int32_t(xdrs, &req->count)) goto fail;
    if (xdrs->x_op == XDR_DECODE) {
        // The bytes are padded to a word on the wire: the stream must hold them.
        if (req->count < 1 ||
            !vemCountFits(xdrs, static_cast<int32_t>((static_cast<int64_t>(req->count) + 3) / 4)))
            goto fail;
        req->bytes = static_cast<char *>(malloc(static_cast<size_t>(req->count)));
        if (req->bytes == nullptr) goto fail;
    }
    if (req->count < 0 || (req->count > 0 && req->bytes == nullptr)) goto fail;
    if (!xdr_opaque(xdrs, req->bytes, static_cast<u_int>(req->count))) goto fail;
    return TRUE;
fail:
    if (xdrs->x_op == XDR_DECODE) {
        free(req->user);
        free(req->bytes);
        req->user = req->bytes = nullptr;
        req->count = 0;
    }
    return FALSE;
}

int xdrsize_setpass_req(const setpass_req *req) {
    if (req == nullptr) return 0;
    return xdrsize_string2(req->user) + 4 + (req->count > 0 ? req->count : 0);
}
