#include "grid/svcctl/rsc_logon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_conf.h"
#include "grid/svcctl/rsc_errno.h"
#include "grid/transport/grid_conf.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/sec_plugin.h"

namespace {

const int kOpLogon = 12;

bool_t lendataBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_lendata(xdrs, static_cast<vem_lendata *>(body), hdr);
}
const int kOpLogoff = 14;
const char kDefaultPlugin[] = "sec_ruk_default";

// This client's own guard of the plug-in load.
pthread_mutex_t sec_mutex = PTHREAD_MUTEX_INITIALIZER;
int sec_init = 0;

enum LoadResult { kLoaded, kNoDefault, kFailed };

// Loads the plug-in once per process: "<name>.so", then "<libdir>/<name>.so".
LoadResult loadPlugin() {
    pthread_mutex_lock(&sec_mutex);
    if (sec_init) {
        pthread_mutex_unlock(&sec_mutex);
        return kLoaded;
    }
    char *configured = vem_getconfparam("RUK_SEC_PLUGIN", nullptr);
    char *param = vem_getconfparam("RUK_SEC_CONF", nullptr);
    const char *name = configured != nullptr ? configured : kDefaultPlugin;
    char file[1024];
    int rc = -1;
    if (snprintf(file, sizeof(file), "%s.so", name) < static_cast<int>(sizeof(file)))
        rc = sec_initialize(file, param);
    if (rc != 0) {
        // A process with raised rights takes the library directory from the
        // grid environment file only.
        const char *envDir = rukconf_getenv("RUK_LIBDIR");
        char *fileDir = envDir == nullptr ? vem_getconfparam("RUK_LIBDIR", nullptr) : nullptr;
        const char *dir = envDir != nullptr ? envDir : fileDir;
        if (dir != nullptr &&
            snprintf(file, sizeof(file), "%s/%s.so", dir, name) < static_cast<int>(sizeof(file)))
            rc = sec_initialize(file, param);
        free(fileDir);
    }
    LoadResult result = rc == 0 ? kLoaded : configured != nullptr ? kFailed : kNoDefault;
    if (rc == 0) sec_init = 1;
    free(configured);
    free(param);
    pthread_mutex_unlock(&sec_mutex);
    return result;
}

rsc_handle *failLogon(rsc_handle *h, int err) {
    closeHandle(h);
    rscerrno = err;
    return nullptr;
}

// One token round: sends the token, returns the controller's token in
// *in/*inlen (heap). 0, or the error number.
int exchangeToken(rsc_handle *h, void *token, int tokenLen, char **in, int *inlen) {
    vem_lendata block = {tokenLen, static_cast<char *>(token)};
    int len = 0;
    char *req = rscFrameRequest(kOpLogon, &block, lendataBody, xdrsize_vem_lendata(&block), &len);
    if (req == nullptr) return rscerrno;
    vemHeader hdr;
    char *body = nullptr;
    int rc = callrsc_helper(h, req, len, &hdr, &body, kOpLogon + 1);
    free(req);
    if (rc < 0) return RSCE_NO_SC;
    if (hdr.status != 0) {
        free(body);
        return hdr.status;
    }
    if (body == nullptr) return RSCE_BAD_PROTOCOL;
    vem_lendata reply = {0, nullptr};
    XDR xdrs;
    xdrmem_create(&xdrs, body, static_cast<u_int>(hdr.length), XDR_DECODE);
    bool_t ok = xdr_vem_lendata(&xdrs, &reply, &hdr);
    xdr_destroy(&xdrs);
    free(body);
    if (!ok) return RSCE_XDR;
    *in = reply.data;
    *inlen = reply.len;
    return 0;
}

}  // namespace

int getstaticinput(int, void *data, void **out, int *outlen) {
    if (out == nullptr || outlen == nullptr) return 1;
    *out = nullptr;
    *outlen = 0;
    if (data == nullptr) return 1;
    const char *text = static_cast<const char *>(data);
    size_t len = strlen(text);
    void *copy = malloc(len + 1);
    if (copy == nullptr) return 1;
    memcpy(copy, text, len + 1);
    *out = copy;
    *outlen = static_cast<int>(len);
    return 0;
}

int secreason2rsce(int reason) {
    switch (reason) {
        case 2:
            return RSCE_CRED_EXPIRED;
        case 3:
            return RSCE_CLOCK;
        case 5:
            return RSCE_UNKNOWN_USER;
        default:
            return RSCE_AUTH;
    }
}

rsc_handle *rsc_logon(const char *user, const char *password, char **cred) {
    static char lifetime[] = "480";
    sec_callback inputs[] = {{1, getstaticinput, const_cast<char *>(user)},
                             {3, getstaticinput, const_cast<char *>(password)},
                             {4, getstaticinput, lifetime},
                             {0, nullptr, nullptr}};
    rsc_handle *h = openrsc();
    if (h == nullptr) return nullptr;
    switch (loadPlugin()) {
        case kFailed:
            return failLogon(h, RSCE_SEC_INIT);
        case kNoDefault:
            // Clusters without a plug-in still reach the controller, which
            // refuses what needs a logon itself.
            vem_syslog(4,
                       "rsc_logon: no security plug-in could be loaded; the connection is not authenticated");
            return h;
        case kLoaded:
            break;
    }
    int rc = sec_client_initialize(&h->secCtx, inputs);
    if (rc != 0)
        return failLogon(h, rc == SEC_NOMEM ? RSCE_NO_MEM : rc == SEC_BADARG ? RSCE_BAD_ARGS : RSCE_SEC_INIT);
    if (cred != nullptr && *cred != nullptr) {
        rc = sec_set_cred(h->secCtx, *cred, static_cast<int>(strlen(*cred)));
        if (rc == SEC_CREDEXPIRED && (user == nullptr || password == nullptr))
            return failLogon(h, RSCE_CRED_EXPIRED);
    }
    void *token = nullptr;
    int tokenLen = 0;
    int state = sec_client_start(h->secCtx, &token, &tokenLen);
    // A refusal at the start ends the logon; after a step only a failure
    // does, and every other answer sends the next token.
    if (state == SEC_REFUSED) state = SEC_AUTHFAIL;
    while (state != SEC_COMPLETE && state != SEC_AUTHFAIL) {
        char *in = nullptr;
        int inlen = 0;
        int err = exchangeToken(h, token, tokenLen, &in, &inlen);
        free(token);
        token = nullptr;
        if (err != 0) return failLogon(h, err);
        state = sec_client_step(h->secCtx, in, inlen, &token, &tokenLen);
        free(in);
    }
    free(token);
    if (state != SEC_COMPLETE) {
        int reason = 0;
        int err = sec_failreason(h->secCtx, &reason) == 0 ? secreason2rsce(reason) : RSCE_AUTH;
        return failLogon(h, err);
    }
    if (cred != nullptr) {
        free(*cred);
        *cred = nullptr;
        void *bytes = nullptr;
        int len = 0;
        if (sec_get_cred(h->secCtx, &bytes, &len) == 0 && bytes != nullptr && len >= 0) {
            char *text = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
            if (text != nullptr) {
                memcpy(text, bytes, static_cast<size_t>(len));
                text[len] = '\0';
                *cred = text;
            }
            free(bytes);
        }
    }
    return h;
}

int rsc_logoff(rsc_handle *h) {
    if (h == nullptr || h->secCtx == nullptr) return 0;
    int len = 0;
    char *req = rscFrameRequest(kOpLogoff, nullptr, nullptr, 0, &len);
    if (req == nullptr) return -1;
    vemHeader hdr;
    char *body = nullptr;
    int rc = callrsc_helper(h, req, len, &hdr, &body, kOpLogoff + 1);
    free(req);
    free(body);
    if (rc < 0) {
        rscerrno = RSCE_NO_SC;
        return -1;
    }
    if (hdr.status != 0) {
        rscerrno = hdr.status;
        return -1;
    }
    if (sec_client_finalize(&h->secCtx) != 0) {
        rscerrno = RSCE_AUTH;
        return -1;
    }
    return 0;
}
