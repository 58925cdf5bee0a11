// Authentication blocks of batch requests. See batch/core/request_auth.h.

#include "batch/core/request_auth.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wire/auth_user.h"
#include "base/hosts/cluster_info.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/master_route.h"

namespace {

constexpr int kVqeBadUser = 29;

// The server name handed to the external program is cut to fit this buffer
// size, as the program's own readers expect.
constexpr size_t kServerNameSize = 1024;

struct RequestAuthState {
    char *internalKey = nullptr;  // owned; a secret, never logged
};
RequestAuthState g_ra;

bool logOn(int cls) { return (logclass & cls) != 0; }

// Releases the credential a block may hold.
void freeCredential(vqdAuth *auth) {
    if (auth->kind == VQD_AUTH_DATA || auth->kind == VQD_AUTH_IDGATE || auth->kind == VQD_AUTH_TICKET) {
        free(auth->k.authToken.data);
        auth->k.authToken.data = nullptr;
        auth->k.authToken.len = 0;
    }
}

}  // namespace

int authWithoutIdgate_(vqdAuth *auth) {
    if (auth == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    auth->uid = static_cast<int32_t>(getuid());
    if (getVQDUser_(auth->userName, sizeof(auth->userName)) < 0) {
        if (logOn(LC_TRACE | LC_AUTH))
            vq_syslog(LOG_DEBUG, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), "authWithoutIdgate_",
                      "getVQDUser_");
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    auth->userName[sizeof(auth->userName) - 1] = '\0';
    auth->gid = static_cast<int32_t>(getgid());
    auth->kind = VQD_AUTH_DEFAULT;
    return 0;
}

int authTicketTokens_(vqdAuth *auth, lenData *tokens, const char *host) {
    if (auth == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    if (tokens != nullptr) {
        tokens->len = 0;
        tokens->data = nullptr;
    }
    const char *clusterName = vq_getclustername();
    if (clusterName == nullptr) {
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    // The cluster name is library text that later look-ups may replace.
    std::string cluster(clusterName);

    std::string server;
    std::string master;
    if (host != nullptr) {
        server = VQB_IDGATE_NBD_SERVER;
    } else {
        const char *name = getMasterName();
        if (name == nullptr) return -1;
        master = name;
        server = VQB_IDGATE_HBD_SERVER + cluster;
        if (server.size() >= kServerNameSize) server.resize(kServerNameSize - 1);
    }

    putIdgateServerEnvVar(server.c_str());
    putIdgateClientEnvVar("user");
    putEnv("VQD_IDGATE_CLUSTERNAME", cluster.c_str());

    if (g_ra.internalKey == nullptr) {
        memset(auth, 0, sizeof(*auth));
        if (getAuth_(auth, host != nullptr ? host : master.c_str()) < 0) {
            vqberrno = VQBE_VQDLIB;
            freeCredential(auth);
            return -1;
        }
        return 0;
    }

    if (getVQDUser_(auth->userName, sizeof(auth->userName)) < 0) {
        if (logOn(LC_EXEC | LC_TRACE))
            vq_syslog(LOG_DEBUG, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), "authTicketTokens_",
                      "getVQDUser_");
        vqerrno = kVqeBadUser;
        vqberrno = VQBE_LIB_INTERNAL;
        return -1;
    }
    auth->userName[sizeof(auth->userName) - 1] = '\0';
    auth->kind = VQD_AUTH_TICKET;
    size_t len = strlen(g_ra.internalKey) + 1;  // the terminating byte travels too
    char *copy = static_cast<char *>(malloc(len));
    if (copy == nullptr) {
        auth->k.authToken.len = 0;
        auth->k.authToken.data = nullptr;
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    memcpy(copy, g_ra.internalKey, len);
    auth->k.authToken.data = copy;
    auth->k.authToken.len = static_cast<int32_t>(len);
    return 0;
}

void _setInternalKey(const char *key) {
    if (key == nullptr) return;
    char *copy = strdup(key);
    free(g_ra.internalKey);
    g_ra.internalKey = copy;
}

void resetRequestAuth_(void) {
    free(g_ra.internalKey);
    g_ra = RequestAuthState{};
}
