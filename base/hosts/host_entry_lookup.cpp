#include "base/hosts/host_entry_lookup.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hosts/host_entry_cache.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/log_setup.h"

namespace {

const int kNameArea = HOST_NAME_MAX_LEN + 1;

struct LookupState {
    char myHostName[kNameArea] = "";
};

LookupState &ls() {
    static LookupState s;
    return s;
}

bool trace() { return (logclass & LC_TRACE) != 0; }

std::string dotted(const void *addr) {
    char text[INET_ADDRSTRLEN] = "";
    if (addr != nullptr) inet_ntop(AF_INET, addr, text, sizeof(text));
    return text;
}

// Trace lines of the calls: the routine's name first.
template <typename... Args>
void traceLine(const char *fmt, Args... args) {
    if (trace()) vq_syslog(LOG_DEBUG, fmt, args...);
}

bool hasAddr(const hostNSCacheEnt *e) {
    return e->he.h_addr_list != nullptr && e->he.h_addr_list[0] != nullptr;
}

// The entry by name with the given options, or null after the failure line.
hostNSCacheEnt *byName(const char *me, const char *name, int options) {
    hostNSCacheEnt *e = getHostNSEntByName(name, options);
    if (e == nullptr)
        traceLine("%s: getHostNSEntByName() failed for host <%s>: %M", me, name != nullptr ? name : "NULL");
    return e;
}

hostNSCacheEnt *byAddr(const char *me, const void *addr, int options) {
    hostNSCacheEnt *e = getHostNSEntByAddr(addr, options);
    if (e == nullptr)
        traceLine("%s: getHostNSEntByAddr() failed for host <%s>: %M", me, dotted(addr).c_str());
    return e;
}

// An entry that has an address, or null after the DHCP-client line.
hostNSCacheEnt *withAddr(const char *me, hostNSCacheEnt *e, const char *name) {
    if (e != nullptr && !hasAddr(e)) {
        traceLine("%s: host <%s> is a DHCP client without addr", me, name);
        return nullptr;
    }
    return e;
}

char *firstAddr(const char *me, hostNSCacheEnt *e, const char *name) {
    e = withAddr(me, e, name);
    return e != nullptr ? e->he.h_addr_list[0] : nullptr;
}

}  // namespace

struct hostent *Gethostbyname_(const char *name) {
    return Gethostbyname_ex_(name, 0);
}

struct hostent *Gethostbyname_ex_(const char *name, int options) {
    static const char *const me = "Gethostbyname_ex_";
    if (vq_strlen(name) > HOST_NAME_MAX_LEN) {
        vqerrno = 46;
        return nullptr;
    }
    std::string lower = name != nullptr ? name : "";
    for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    hostNSCacheEnt *e =
        getHostNSEntByName(name != nullptr ? lower.c_str() : nullptr, options | HOST_OPT_DHCP_RENEW);
    if (e == nullptr) {
        const char *fmt = "%s: getHostNSEntByName() failed for host: <%s>, %M";
        if (vqerrno == 23)
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, 6150, fmt), me, lower.c_str());
        else
            traceLine(fmt, me, lower.c_str());
        return nullptr;
    }
    e = withAddr(me, e, lower.c_str());
    return e != nullptr ? &e->he : nullptr;
}

int isValidHost_(const char *name) {
    if (getHostNSEntByName(name, 0) != nullptr) return 1;
    traceLine("%s failed for host <%s>: %M", "isValidHost_", name != nullptr ? name : "NULL");
    return 0;
}

char *getHostOfficialByName_(const char *name) {
    hostNSCacheEnt *e = getHostNSEntByName(name, 0);
    if (e == nullptr) {
        const char *n = name != nullptr ? name : "NULL";
        traceLine(
            "%s:getHostNSEntByName() : Couldn't get the official name for <%s>. Maybe <%s> is not a host: %M",
            "getHostOfficialByName_", n, n);
        return nullptr;
    }
    return e->he.h_name;
}

char *getHostOfficialByAddr_(const void *addr) {
    hostNSCacheEnt *e = byAddr("getHostOfficialByAddr_", addr, HOST_OPT_DHCP_RENEW);
    return e != nullptr ? e->he.h_name : nullptr;
}

char *getHostFirstAddr_(const char *name) {
    static const char *const me = "getHostFirstAddr_";
    return firstAddr(me, byName(me, name, HOST_OPT_DHCP_RENEW), name);
}

struct hostent *getHostEntryByName_(const char *name) {
    static const char *const me = "getHostEntryByName_";
    hostNSCacheEnt *e = withAddr(me, byName(me, name, HOST_OPT_DHCP_RENEW), name);
    return e != nullptr ? &e->he : nullptr;
}

struct hostent *getHostEntryByAddr_(const void *addr) {
    hostNSCacheEnt *e = byAddr("getHostEntryByAddr_", addr, HOST_OPT_DHCP_RENEW);
    return e != nullptr ? &e->he : nullptr;
}

char *refreshHostAddr_(const char *name) {
    static const char *const me = "refreshHostAddr_";
    return firstAddr(me, byName(me, name, HOST_OPT_FORCE_RENEW), name);
}

char *refreshHostName_(const void *addr) {
    hostNSCacheEnt *e = byAddr("refreshHostName_", addr, HOST_OPT_FORCE_RENEW);
    return e != nullptr ? e->he.h_name : nullptr;
}

struct hostent *Gethostbyaddr_(const void *addr, int len, int type) {
    static const char *const me = "Gethostbyaddr_";
    (void)type;
    if (addr != nullptr) {
        const auto *b = static_cast<const signed char *>(addr);
        traceLine("%s: %x %x %x %x len %d", me, static_cast<unsigned>(b[0]), static_cast<unsigned>(b[1]),
                  static_cast<unsigned>(b[2]), static_cast<unsigned>(b[3]), len);
    }
    hostNSCacheEnt *e = getHostNSEntByAddr(addr, HOST_OPT_DHCP_RENEW);
    if (e == nullptr) {
        traceLine("%s: getHostNSEntByAddr() failed for host: <%s>, %M", me, dotted(addr).c_str());
        return nullptr;
    }
    traceLine("%s: Exiting this routine, cache for host: <%s>", me, e->he.h_name);
    return &e->he;
}

char *vq_getmyhostname(void) {
    if (virtualCluster && myVirtualHostname != nullptr) return myVirtualHostname;
    // A privileged run never lets its invoker name the local host.
    const char *virt = osInvokerEnv_("VIRTUAL_HOSTNAME");
    if (virt != nullptr) return const_cast<char *>(virt);
    LookupState &s = ls();
    if (s.myHostName[0] != '\0') return s.myHostName;
    char sys[kNameArea] = "";
    if (gethostname(sys, sizeof(sys) - 1) != 0) return nullptr;
    char *official = getHostOfficialByName_(sys);
    if (official == nullptr) return nullptr;
    mystrncpy(s.myHostName, official, sizeof(s.myHostName));
    return s.myHostName;
}

struct hostent *Gethostbyport_(const struct sockaddr_in *sin, const nsPeerPort *alt, int basePort) {
    if (sin == nullptr) return nullptr;
    struct hostent *hp = Gethostbyaddr_(&sin->sin_addr, 4, AF_INET);
    if (hp == nullptr) return nullptr;
    char host[kNameArea];
    mystrncpy(host, hp->h_name, sizeof(host));
    char *colon = strchr(host, ':');
    if (colon != nullptr) *colon = '\0';
    std::string composed = host;
    if (alt == nullptr && sin->sin_port != static_cast<in_port_t>(basePort))
        composed += ":" + std::to_string(ntohs(sin->sin_port));
    else if (alt != nullptr && alt->port != ntohs(static_cast<uint16_t>(basePort)))
        composed += ":" + std::to_string(alt->port);
    composed.resize(std::min<size_t>(composed.size(), HOST_NAME_MAX_LEN));
    char *copy = strdup(composed.c_str());
    if (copy == nullptr) {
        vqerrno = 23;
        return nullptr;
    }
    free(hp->h_name);
    hp->h_name = copy;
    return hp;
}
