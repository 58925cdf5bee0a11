// Host-name helpers of the batch library; see batch/core/host_util.h.
#include "batch/core/host_util.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hosts/name_service.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"

namespace {

// Room of an official name.
constexpr int kHostNameBuf = 1025;

// `step` serves the log message alone; the copy itself is made with strdup, and the caller frees
// it.
char *copyOrNoMem(const std::string &s, const char *step) {
    char *copy = strdup(s.c_str());
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "generateHostOfficialName",
                  step);
        vqberrno = VQBE_NO_MEM;
    }
    return copy;
}

void setBuiltIn(resItem *r, const char *name, const char *desc, int flags) {
    // The slot comes fresh from realloc with undefined content, so it is cleared before the fields
    // are set. Longer texts are cut to the field size.
    memset(r, 0, sizeof *r);
    snprintf(r->name, sizeof r->name, "%s", name);
    snprintf(r->description, sizeof r->description, "%s", desc);
    r->valueKind = 1;
    r->orderKind = 1;
    r->flags = flags;
    r->param = 0;
}

}  // namespace

// For "h1.dom@c2" the name "h1" is looked up; if it resolves to "h1.net" the result is
// "h1.net@c2", otherwise a copy of "h1.dom@c2". Plain "h1.dom" unresolved gives null.
char *generateHostOfficialName(const char *host) {
    if (host == nullptr) return nullptr;
    const std::string given(host);
    if (given == "lost_and_found") return copyOrNoMem(given, "strdup");
    const size_t at = given.find('@');
    std::string hostPart = given.substr(0, at);
    const bool hasCluster = at != std::string::npos;
    const size_t dot = hostPart.find('.');
    if (dot != std::string::npos) hostPart.resize(dot);
    char official[kHostNameBuf] = "";
    const char *found = nullptr;
    if (hostPart.find(':') == std::string::npos)
        found = ns_getHostNameByName_(hostPart.c_str(), official, static_cast<int>(sizeof official));
    if (found == nullptr) return hasCluster ? copyOrNoMem(given, "strdup") : nullptr;
    if (hasCluster) return copyOrNoMem(std::string(found) + "@" + given.substr(at + 1), "calloc");
    return copyOrNoMem(found, "strdup");
}

// The argument order matters: "h1" against "h1@c2" gives 0, but "h1@c2" against "h1" does not.
// This makes it unfit as a sort comparator.
int cmpHost(const char *host1, const char *host2) {
    if (strchr(host1, '@') != nullptr) return strcmp(host1, host2);
    const char *at = strchr(host2, '@');
    if (at == nullptr) return strcmp(host1, host2);
    return strcmp(host1, std::string(host2, static_cast<size_t>(at - host2)).c_str());
}

int getNqsHostName(const char *name, char *buf, int size) {
    if (name == nullptr || buf == nullptr) return -1;
    const char *at = strchr(name, '@');
    if (at == nullptr || size < static_cast<int>(strlen(name)) + 7) return -1;
    snprintf(buf, static_cast<size_t>(size), "nqs://%s:%.*s", at + 1, static_cast<int>(at - name), name);
    return 0;
}

int isNqsHostName(const char *name) { return name != nullptr && strncmp(name, "nqs://", 6) == 0 ? 1 : 0; }

// Tries the first address of the list and no other. On success the caller owns the socket and must
// close it.
int BlockingTcpConnect_(const char *host, uint16_t port) {
    struct addrinfo *list = ns_getAddrinfoByName_(host);
    if (list == nullptr) {
        vqerrno = 46;
        return -1;
    }
    struct sockaddr_storage addr {};
    // The address is copied out, capped to the local storage, because the list is freed before the
    // socket is made.
    const socklen_t len = list->ai_addrlen <= sizeof addr ? list->ai_addrlen : sizeof addr;
    memcpy(&addr, list->ai_addr, len);
    const int family = list->ai_family;
    ns_freeaddrinfo(list);
    // The port field depends on the address family, so it is set through the matching structure,
    // in network order.
    if (family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in *>(&addr)->sin_port = htons(port);
    const int s = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        vqerrno = 7;
        return -1;
    }
    if (connect(s, reinterpret_cast<sockaddr *>(&addr), len) == 0 || errno == EINPROGRESS) return s;
    close(s);
    vqerrno = 70;
    return -1;
}

void addBatchBuiltInResource(vqInfo *info) {
    if (info == nullptr) return;
    // The result goes to a separate pointer, as a failed realloc leaves the old table valid and
    // still in use.
    auto *grown = static_cast<resItem *>(realloc(
        info->resTable, (static_cast<size_t>(info->nRes > 0 ? info->nRes : 0) + 2) * sizeof(resItem)));
    if (grown == nullptr) {
        vq_syslog(LOG_ERR, "%s: realloc() failed. nRes=%d\n", "addBatchBuiltInResource", info->nRes);
        return;
    }
    info->resTable = grown;
    // A negative count is treated as 0. With nRes 5 the new entries land at 5 and 6 and nRes
    // becomes 7. Existing entries are not searched, so a second call on the same table appends
    // both again.
    const int n = info->nRes > 0 ? info->nRes : 0;
    setBuiltIn(&grown[n], "slots", "Unused slots of host(batch built-in resource)", 7);
    setBuiltIn(&grown[n + 1], "maxslots", "Maximum slots of host(batch built-in resource)", 261);
    info->nRes = n + 2;
}
