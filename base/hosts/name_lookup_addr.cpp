#include "base/hosts/name_lookup_addr.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>

#include "base/runtime/clock.h"
#include "base/hosts/hosts_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/hosts/resolver_child.h"
#include "base/wire/sockaddr_util.h"
#include "base/runtime/str_util.h"

namespace {

// Room for an address with its port in log lines.
const int kAddrTextArea = 128;

bool handledFamily(const struct sockaddr *sa) {
    return sa != nullptr && (sa->sa_family == AF_INET || sa->sa_family == AF_INET6);
}

socklen_t addrLen(const struct sockaddr *sa) {
    return sa->sa_family == AF_INET ? sizeof(struct sockaddr_in) : sizeof(struct sockaddr_in6);
}

// Address with port for log lines, or the given stand-in.
const char *addrText(const struct sockaddr *sa, char *buf, const char *unknown) {
    if (sa == nullptr || sockaddr_ntop_address(sa, buf, kAddrTextArea, 1) == nullptr) return unknown;
    return buf;
}

bool isMappedV4(const struct sockaddr *sa) {
    if (sa->sa_family != AF_INET6) return false;
    const auto *in6 = reinterpret_cast<const struct sockaddr_in6 *>(sa);
    return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr);
}

// Records the answer for the address key: name (normal form, empty for none),
// the raw answer for the host-attribute hook, and where it came from.
void storeAddrRecord(nsState *st, struct hashEnt *ent, const char *name, const char *raw,
                     int fromRegHosts) {
    if (ent->hData == nullptr) {
        ent->hData = calloc(1, sizeof(addrCacheEnt));
        if (ent->hData == nullptr) {
            nsLogf(st, LOG_ERR, "%s: %s() failed, %s", "getNi", "calloc", strerror(errno));
            h_rmEnt_(&st->addrCache, ent);
            return;
        }
    }
    auto *rec = static_cast<addrCacheEnt *>(ent->hData);
    mystrncpy(rec->hostName, name, sizeof(rec->hostName));
    rec->lastErr = st->getaddrinfo_getnameinfo_err;
    rec->timeAdded = vq_time_();
    rec->fromRegHosts = fromRegHosts;
    int attr = raw[0] != '\0' ? getHostAttrib(st, raw, st->vqdHostCachePttl) : -1;
    if (attr == -1) {
        rec->hostAttrib = 0;
        rec->attribRefreshTime = 0;
    } else {
        rec->hostAttrib = attr;
        rec->attribRefreshTime = rec->timeAdded;
    }
}

// Names an address: 0 with the name (normal form) in buf, or -1.
int getNi(nsState *st, const struct sockaddr *sa, char *buf, int size, int options) {
    const char *me = "getNi";
    char key[64];
    if (sockaddrKey(sa, key, sizeof(key)) != 0) return -1;
    struct hashEnt *ent = nullptr;
    int isNew = 0;
    if (st->initFlag) {
        ent = h_addEnt_(&st->addrCache, key, &isNew);
        if (ent == nullptr) nsLogf(st, LOG_ERR, "%s: h_addEnt_() failed", me);
    }

    bool haveFallback = false;
    if (ent != nullptr && !isNew && ent->hData != nullptr && !(options & NS_OPT_REFRESH)) {
        auto *rec = static_cast<addrCacheEnt *>(ent->hData);
        bool reloaded = st->lookupRegHostsCache && (rec->fromRegHosts || rec->hostName[0] == '\0') &&
                        setLastModifiedTime4RegHostsCache(st, getRegHostsCacheFilePath(st)) == 1;
        if (!reloaded) {
            int pttl = st->vqdHostCachePttl, nttl = st->vqdHostCacheNttl;
            if (st->vqdDhcpEnv && !(rec->hostAttrib & NS_HATTR_ADDR_STATIC) &&
                !(rec->hostAttrib & NS_HATTR_FIXED)) {
                pttl = 0;
                nttl = 0;
                if (rec->hostName[0] != '\0') {
                    mystrncpy(buf, rec->hostName, size);
                    haveFallback = true;
                }
            }
            time_t now = vq_time_();
            if (rec->hostName[0] != '\0' && now < rec->timeAdded + pttl) {
                mystrncpy(buf, rec->hostName, size);
                st->getaddrinfo_getnameinfo_err = rec->lastErr;
                return 0;
            }
            if (rec->hostName[0] == '\0' && now < rec->timeAdded + nttl) {
                st->getaddrinfo_getnameinfo_err = rec->lastErr;
                return -1;
            }
        }
    }

    char *raw = st->addrAnswer;
    raw[0] = '\0';
    bool answered = false, fromHostsFile = false;
    int fromRegHosts = 0;
    if (getNiFromVQDHostFileBySockaddr(st, sa, raw, NS_HOSTNAME_AREA) == 0) {
        st->getaddrinfo_getnameinfo_err = 0;
        answered = fromHostsFile = true;
    }
    if (!answered) {
        int rc = nb_getnameinfo(st, sa, addrLen(sa), raw, NS_HOSTNAME_AREA, nullptr, 0, NI_NAMEREQD);
        st->getaddrinfo_getnameinfo_err = rc;
        answered = rc == 0;
    }
    if (!answered && isMappedV4(sa)) {
        struct sockaddr_in v4;
        memset(&v4, 0, sizeof(v4));
        v4.sin_family = AF_INET;
        v4.sin_port = reinterpret_cast<const struct sockaddr_in6 *>(sa)->sin6_port;
        memcpy(&v4.sin_addr, reinterpret_cast<const struct sockaddr_in6 *>(sa)->sin6_addr.s6_addr + 12, 4);
        int rc = nb_getnameinfo(st, reinterpret_cast<const struct sockaddr *>(&v4), sizeof(v4), raw,
                                NS_HOSTNAME_AREA, nullptr, 0, NI_NAMEREQD);
        st->getaddrinfo_getnameinfo_err = rc;
        answered = rc == 0;
    }
    if (!answered && st->lookupRegHostsCache) {
        if (getNiFromRegHostsCacheFileBySockaddr(st, sa, raw, NS_HOSTNAME_AREA) == 0) {
            st->getaddrinfo_getnameinfo_err = 0;
            answered = true;
            fromRegHosts = 1;
        } else {
            st->getaddrinfo_getnameinfo_err = NS_ERR_REGHOSTS;
        }
    }
    if (!answered) raw[0] = '\0';

    if (!answered && haveFallback) {
        char text[kAddrTextArea];
        nsCommf(st, LOG_DEBUG,
                "%s: getnameinfo() failed for address <%s>, using cached entry for DHCP enviroment", me,
                addrText(sa, text, "unknown"));
        return 0;
    }

    int result = -1;
    std::string name;
    if (answered) {
        char *normal = unifyOfficialName(st, raw);
        if (normal == nullptr) return -1;
        name = normal;
        free(normal);
        mystrncpy(buf, name.c_str(), size);
        result = 0;
        if (fromHostsFile && st->vqdHostCacheDisable) {
            if (ent != nullptr && ent->hData == nullptr) h_rmEnt_(&st->addrCache, ent);
            return 0;
        }
    }

    if (ent == nullptr) return result;
    if ((result == 0 && st->vqdHostCachePttl <= 0) || (result == -1 && st->vqdHostCacheNttl <= 0)) {
        h_delEnt_(&st->addrCache, ent);
        return result;
    }
    storeAddrRecord(st, ent, name.c_str(), raw, fromRegHosts);
    return result;
}

}  // namespace

char *ns_getHostNameBySockaddrEx_(nsState *st, const struct sockaddr *sa, char *buf, int size,
                                  int options) {
    const char *me = "ns_getHostNameBySockaddrEx_";
    if (nsLogClassOn(st, LC_TRACE)) {
        char text[kAddrTextArea];
        nsTracef(st, LOG_DEBUG, "%s: entering...for %s", me, addrText(sa, text, "<unknown>"));
    }
    st->getaddrinfo_getnameinfo_err = 0;
    if (!handledFamily(sa) || buf == nullptr || size <= 0) return nullptr;
    if (initializeHostCache(st) != 0) return nullptr;
    if (sockaddr_isaddrspecial(sa, 1) == 1) {
        const char *mine = vq_getmyhostname2(st);
        if (mine == nullptr) return nullptr;
        mystrncpy(buf, mine, size);
        return buf;
    }
    char name[NS_HOSTNAME_AREA];
    if (getNi(st, sa, name, sizeof(name), options) != 0) return nullptr;
    struct addrinfo *ai = ns_getAddrinfoByNameEx_(st, name, options);
    if (ai == nullptr || ai->ai_canonname == nullptr) {
        ns_freeaddrinfo(ai);
        return nullptr;
    }
    mystrncpy(buf, ai->ai_canonname, size);
    ns_freeaddrinfo(ai);
    return buf;
}
char *ns_getHostNameBySockaddrEx_(const struct sockaddr *sa, char *buf, int size, int options) {
    return ns_getHostNameBySockaddrEx_(nsDefaultState_(), sa, buf, size, options);
}

char *ns_getHostNameBySockaddr_(nsState *st, const struct sockaddr *sa, char *buf, int size) {
    return ns_getHostNameBySockaddrEx_(st, sa, buf, size, 0);
}
char *ns_getHostNameBySockaddr_(const struct sockaddr *sa, char *buf, int size) {
    return ns_getHostNameBySockaddr_(nsDefaultState_(), sa, buf, size);
}

struct addrinfo *ns_getAddrinfoBySockaddrEx_(nsState *st, const struct sockaddr *sa, int options) {
    const char *me = "ns_getAddrinfoBySockaddrEx_";
    if (nsLogClassOn(st, LC_TRACE)) {
        char text[kAddrTextArea];
        nsTracef(st, LOG_DEBUG, "%s: entering...for %s", me, addrText(sa, text, "<unknown>"));
    }
    st->getaddrinfo_getnameinfo_err = 0;
    if (!handledFamily(sa)) return nullptr;
    char name[NS_HOSTNAME_AREA];
    if (ns_getHostNameBySockaddrEx_(st, sa, name, sizeof(name), options) == nullptr) return nullptr;
    return ns_getAddrinfoByNameEx_(st, name, options);
}
struct addrinfo *ns_getAddrinfoBySockaddrEx_(const struct sockaddr *sa, int options) {
    return ns_getAddrinfoBySockaddrEx_(nsDefaultState_(), sa, options);
}

struct addrinfo *ns_getAddrinfoBySockaddr_(nsState *st, const struct sockaddr *sa) {
    return ns_getAddrinfoBySockaddrEx_(st, sa, 0);
}
struct addrinfo *ns_getAddrinfoBySockaddr_(const struct sockaddr *sa) {
    return ns_getAddrinfoBySockaddr_(nsDefaultState_(), sa);
}

struct addrinfo *ns_refreshEntryBySockaddr_(nsState *st, const struct sockaddr *sa) {
    if (nsLogClassOn(st, LC_TRACE)) {
        char text[kAddrTextArea];
        nsTracef(st, LOG_DEBUG, "%s: entering...for %s", "ns_refreshEntryBySockaddr_",
                 addrText(sa, text, "<unknown>"));
    }
    return ns_getAddrinfoBySockaddrEx_(st, sa, NS_OPT_REFRESH);
}
struct addrinfo *ns_refreshEntryBySockaddr_(const struct sockaddr *sa) {
    return ns_refreshEntryBySockaddr_(nsDefaultState_(), sa);
}

struct addrinfo *ns_gethostbyport_(nsState *st, const struct sockaddr *sa, const nsPeerPort *portRec,
                                   int wellKnownPort) {
    const char *me = "ns_gethostbyport_";
    struct addrinfo *ai = ns_getAddrinfoBySockaddr_(st, sa);
    if (ai == nullptr) {
        char text[kAddrTextArea];
        nsLogf(st, LOG_ERR, "%s: ns_getAddrinfoBySockaddr_() failed, for address %s", me,
               addrText(sa, text, "<unknown>"));
        return nullptr;
    }
    char host[256] = "";
    if (ai->ai_canonname != nullptr) {
        size_t n = strcspn(ai->ai_canonname, ":");
        if (n > sizeof(host) - 1) n = sizeof(host) - 1;
        memcpy(host, ai->ai_canonname, n);
        host[n] = '\0';
    }
    bool wellKnown;
    int shown;
    if (portRec == nullptr) {
        int port = sockaddr_getport(sa);
        wellKnown = port == wellKnownPort;
        shown = ntohs(static_cast<uint16_t>(port));
    } else {
        wellKnown = portRec->port == ntohs(static_cast<uint16_t>(wellKnownPort));
        shown = portRec->port;
    }
    char named[256 + 16];
    if (wellKnown)
        snprintf(named, sizeof(named), "%s", host);
    else
        snprintf(named, sizeof(named), "%s%s%d", host, ":", shown);
    char *copy = strdup(named);
    if (copy == nullptr) {
        nsLogf(st, LOG_ERR, "%s: %s() failed, %s", me, "strdup", strerror(errno));
        ns_freeaddrinfo(ai);
        return nullptr;
    }
    free(ai->ai_canonname);
    ai->ai_canonname = copy;
    return ai;
}
struct addrinfo *ns_gethostbyport_(const struct sockaddr *sa, const nsPeerPort *portRec, int wellKnownPort) {
    return ns_gethostbyport_(nsDefaultState_(), sa, portRec, wellKnownPort);
}
