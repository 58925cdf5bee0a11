#include "grid/transport/grid_util.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "base/hosts/ip_mask_order.h"
#include "grid/kernel/vem_basics.h"
#include "grid/transport/grid_log.h"

namespace {

const int kEnvSlots = 1024;
const int kRenameAttempts = 50;
char **envs = nullptr;

}  // namespace

int put_env(const char *name, const char *value) {
    if (envs == nullptr) {
        envs = static_cast<char **>(calloc(kEnvSlots, sizeof(char *)));
        if (envs == nullptr) return -1;
    }
    size_t nameLen = strlen(name);
    size_t len = nameLen + strlen(value) + 2;
    auto *s = static_cast<char *>(malloc(len));
    if (s == nullptr) return -1;
    snprintf(s, len, "%s=%s", name, value);
    int rc = putenv(s);
    if (rc != 0) return rc;
    for (int i = 0; i < kEnvSlots; i++) {
        if (envs[i] == nullptr) {
            envs[i] = s;
            break;
        }
        if (strncmp(envs[i], s, nameLen + 1) == 0) {
            free(envs[i]);
            envs[i] = s;
            break;
        }
    }
    return 0;
}

int put_env_owns(const char *name) {
    const char *v = getenv(name);
    if (v == nullptr || envs == nullptr) return 0;
    size_t nameLen = strlen(name);
    for (int i = 0; i < kEnvSlots && envs[i] != nullptr; i++)
        if (strncmp(envs[i], name, nameLen) == 0 && envs[i][nameLen] == '=' && v == envs[i] + nameLen + 1) return 1;
    return 0;
}

int saferename(const char *from, const char *to) {
    int failed = 0;
    int lastErr = 0;
    while (failed < kRenameAttempts) {
        if (rename(from, to) == 0) {
            if (failed > 0) vem_syslog(4, "%s: rename() succeeded after %d attempts", "saferename", failed);
            return 0;
        }
        lastErr = errno;
        struct stat sb;
        if (stat(from, &sb) != 0 && errno == ENOENT) return 0;
        failed++;
        vem_syslog(3, "%s: failed to rename file %s to %s (%s)", "saferename", from, to, strerror(lastErr));
        if (failed < kRenameAttempts) _millisleep_(100);
    }
    vem_syslog(3, "%s: rename() failed after %d attempts (%s)", "saferename", kRenameAttempts,
               strerror(lastErr));
    return -1;
}

char *strlwr(char *text) {
    if (text == nullptr) return nullptr;
    for (char *p = text; *p != '\0'; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return text;
}

int my_getaddrinfoex_(const char *host, int port, int flags, int family, int socktype, struct addrinfo **res,
                      const char *mask, int options) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_flags = flags;
    hints.ai_family = family;
    hints.ai_socktype = socktype;
    char service[16];
    const char *svc = nullptr;
    if (port >= 0) {
        snprintf(service, sizeof(service), "%d", port);
        svc = service;
    }
    return twc_getaddrinfoex(host, svc, &hints, res, mask, options);
}
