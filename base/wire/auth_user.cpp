// Authentication of the calling user; see auth_user.h.
#include "base/wire/auth_user.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/wire/hook_prog.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/proc_util.h"
#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "base/runtime/vq_errno.h"

namespace {

const int kAuthMsgSet = 33;
const int kPathSize = 1024;

bool authTrace() {
    return (logclass & (LC_AUTH | LC_TRACE)) != 0;
}

}  // namespace

int getIdgate(vqdAuthToken *cred, const char *serverHost) {
    if (cred == nullptr) {
        vqerrno = 79;
        return -1;
    }
    char path[kPathSize] = "";
    const char *serverDir = genParams_[GP_VQD_SERVERDIR].paramValue;
    // A path that does not fit is refused rather than run cut short.
    if (serverDir == nullptr || vq_strcat(path, kPathSize, serverDir) != 0 ||
        vq_strcat(path, kPathSize, "/") != 0 || vq_strcat(path, kPathSize, "idgate") != 0) {
        if (authTrace())
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kAuthMsgSet, 5, "%s: %s(%s) failed."), "runIdgate",
                      "runEClient", path);
        vqerrno = 79;
        return -1;
    }
    char option[] = "-c";
    std::string host = serverHost != nullptr ? serverHost : "";
    char *argv[] = {path, option, host.data(), nullptr};
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "runIdgate(): path=<%s>", path);

    lenData out{0, nullptr};
    if (runEClient_(&out, argv) < 0) {
        if (authTrace())
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kAuthMsgSet, 5, "%s: %s(%s) failed."), "runIdgate",
                      "runEClient", path);
        vqerrno = 79;
        return -1;
    }
    if (out.len <= 0 || out.data == nullptr) {
        if (authTrace()) vq_syslog(LOG_DEBUG, "runIdgate: <%s> got no data", path);
        free(out.data);
        vqerrno = 79;
        return -1;
    }
    auto *data = static_cast<char *>(malloc(static_cast<size_t>(out.len) + 1));
    if (data == nullptr) {
        free(out.data);
        return -1;
    }
    memcpy(data, out.data, static_cast<size_t>(out.len));
    data[out.len] = '\0';
    cred->data = data;
    cred->len = out.len;
    // The token itself is never logged; only where it came from and its size.
    if (authTrace()) vq_syslog(LOG_DEBUG, "runIdgate: <%s> got len=%d", path, out.len);
    free(out.data);
    return 0;
}

int getAuth_(vqdAuth *auth, const char *serverHost) {
    if (auth == nullptr) {
        vqerrno = 3;
        return -1;
    }
    auth->uid = static_cast<int32_t>(vq_getRealUid_());
    if (getVQDUser_(auth->userName, VQD_AUTH_NAMELEN) != 0) {
        if (authTrace())
            vq_syslog(LOG_DEBUG, _i18n_msg_get(vq_catd, kAuthMsgSet, 3, "%s: %s() failed. %M."), "getAuth",
                      "getVQDUser_");
        vqerrno = 29;
        return -1;
    }
    auth->gid = static_cast<int32_t>(getgid());
    const char *kind = getVQDAuthKind();
    if (kind == nullptr) {
        auth->kind = VQD_AUTH_DEFAULT;
    } else if (strcmp(kind, "ident") == 0) {
        auth->kind = VQD_AUTH_IDENT;
    } else if (strcmp(kind, "idgate") == 0) {
        auth->kind = VQD_AUTH_IDGATE;
        return getIdgate(&auth->k.authToken, serverHost);
    } else {
        auth->kind = VQD_AUTH_DEFAULT;
    }
    return 0;
}

int putIdgateClientEnvVar(const char *value) {
    return putEnv("VQD_IDGATE_CLIENT", value);
}

int putIdgateServerEnvVar(const char *value) {
    return putEnv("VQD_IDGATE_SERVER", value);
}

int putIdgateStartModeEnvVar(const char *value) {
    return putEnv("VQD_IDGATE_STARTMODE", value);
}

int putIdgateAuxDataEnvVar(const char *value) {
    return putEnv("VQD_IDGATE_AUX_DATA", value);
}

int putIdgateAuxStatusEnvVar(const char *value) {
    return putEnv("VQD_IDGATE_AUX_STATUS", value);
}

const char *getVQDAuthKind(void) {
    return genParams_[GP_VQD_AUTH].paramValue;
}
