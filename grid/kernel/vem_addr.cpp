/*
 * Turns host names into addresses for the grid kernel client. One function hands out the address
 * list as the naming cache finds it; the other two first cut the name with hostPart and answer a
 * failed look-up with the loopback address. Their callers therefore cannot tell a failure from a
 * name that really resolves to loopback.
 */
#include "grid/kernel/vem_addr.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <syslog.h>
#include <vector>

#include "base/hosts/ip_mask_order.h"
#include "base/wire/sockaddr_util.h"
#include "grid/kernel/vem_conf.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/naming_cache.h"

namespace {

// gethostaddrex zeroes this many bytes, so the caller's buffer must be at least this large.
const size_t kAddrBuf = 256;
const size_t kMaxHostPart = 255;

pthread_once_t gInitOnce = PTHREAD_ONCE_INIT;

void initNaming() {
    rukns_settings s = {};
    char *confDir = vem_getconfparam("RUK_CONFDIR", nullptr);
    char *mask = vem_getconfparam("RUK_PREFERRED_IP_MASK", nullptr);
    s.confDir = confDir;
    s.preferredIPMask = mask;
    rukns_init_(&s);
    free(confDir);
    free(mask);
}

// With vCluster set: the name up to its first colon, logged; false when that
// part is too long to be a host name.
bool hostPart(const char *who, const char *name, std::string &out) {
    out = name;
    if (vCluster == 0) return true;
    size_t colon = out.find(':');
    // "node1:7" becomes "node1". The length is tested after the cut, so a long tail does no harm.
    if (colon != std::string::npos) out.resize(colon);
    if (out.size() > kMaxHostPart) return false;
    vem_syslog(LOG_DEBUG, "%s: given name is %s hostname is %s", who, name, out.c_str());
    return true;
}

}  // namespace

struct addrinfo *vem_getAddrinfoByName(const char *hostName) {
    // Threads arriving together run initNaming once, and the others wait until it has finished.
    pthread_once(&gInitOnce, initNaming);
    return rukns_getAddrinfoByName_(hostName);
}

int gethostaddrex(void *addrBuf, const char *hostName) {
    if (addrBuf == nullptr) return -1;
    memset(addrBuf, 0, kAddrBuf);
    std::string host;
    if (hostName != nullptr && hostPart("gethostaddrex()", hostName, host)) {
        struct addrinfo *ai = rukns_getAddrinfoByName_(host.c_str());
        // An address too long for the buffer is handled like a failed look-up.
        if (ai != nullptr && ai->ai_addr != nullptr && ai->ai_addrlen <= kAddrBuf) {
            memcpy(addrBuf, ai->ai_addr, ai->ai_addrlen);
            rukns_freeaddrinfo(ai);
            return 0;
        }
        rukns_freeaddrinfo(ai);
    }
    auto *sa = static_cast<struct sockaddr *>(addrBuf);
    // The buffer is all zeros here, so the family must be set before the special address is filled
    // in.
    sa->sa_family = ipv6enabled() ? AF_INET6 : AF_INET;
    sockaddr_setaddrspecial(sa, SOCKADDR_LOOPBACK);
    return 0;
}

uint32_t gethostaddr(const char *hostName, const char *preferredMasks) {
    uint32_t loopback = htonl(INADDR_LOOPBACK);
    std::string host;
    if (hostName == nullptr || !hostPart("gethostaddr()", hostName, host)) return loopback;
    std::vector<char> work(1024);
    for (;;) {
        struct hostent ent;
        struct hostent *res = nullptr;
        int herr = 0;
        int rc = twc_gethostbyname_r(host.c_str(), &ent, work.data(), work.size(), &res, &herr, preferredMasks);
        // ERANGE asks for a larger work buffer, which doubles from 1024 up to a last try with
        // 65536.
        if (rc == ERANGE && work.size() < 65536) {
            work.resize(work.size() * 2);
            continue;
        }
        if (res == nullptr || res->h_addrtype != AF_INET || res->h_addr_list == nullptr ||
            res->h_addr_list[0] == nullptr)
            return loopback;
        uint32_t a;
        memcpy(&a, res->h_addr_list[0], sizeof(a));
        return a;
    }
}
