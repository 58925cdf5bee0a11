#include "base/name_service.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/ip_mask_order.h"
#include "base/sockaddr_util.h"

namespace {

const int kDefaultPttl = 86400;
const int kDefaultNttl = 20;
const size_t kMaxSuffix = 127;
const size_t kHostNameArea = 1025;
const int kPreferIPv6 = 1;

struct NameServiceState {
    char *configDir = nullptr;
    int hostCachePttl = kDefaultPttl;
    int hostCacheNttl = kDefaultNttl;
    int hostCacheDisable = 0;
    int dhcpEnv = 0;
    char *stripDomain = nullptr;  // packed: length byte, characters; zero byte at the end
    int aiOptions = 0;
    char *preferIPMask = nullptr;
    void (*logFunc)(int, const char *) = nullptr;
    int logClass = 0;
    const char *settingsNotice = nullptr;
    char *sharedDir = nullptr;
    int lookupRegHostsCache = 0;
    bool haveMyHostName = false;
    char myHostName[kHostNameArea] = {};
};

NameServiceState ns;

bool isYes(const char *text) { return text != nullptr && (text[0] == 'y' || text[0] == 'Y'); }

void replaceText(char **slot, const char *text) {
    free(*slot);
    *slot = text != nullptr ? strdup(text) : nullptr;
}

// Reads a time-to-live text: taken when at least one digit was read and the
// value is 0 or more; otherwise the current value stays.
void setTtl(int *ttl, const char *text, int dflt) {
    if (text == nullptr) {
        *ttl = dflt;
        return;
    }
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (end != text && v >= 0 && v <= 0x7fffffff) *ttl = static_cast<int>(v);
}

// Packs the colon-separated suffixes; empty items and suffixes longer than
// 127 characters are left out. No suffix at all leaves no list.
void setStripDomain_(const char *text) {
    free(ns.stripDomain);
    ns.stripDomain = nullptr;
    if (text == nullptr) return;
    // Every suffix takes its length plus one byte, never more than the text.
    size_t cap = strlen(text) + 2;
    auto *packed = static_cast<char *>(malloc(cap));
    if (packed == nullptr) return;
    size_t used = 0;
    const char *p = text;
    while (*p != '\0') {
        const char *colon = strchr(p, ':');
        size_t len = colon != nullptr ? static_cast<size_t>(colon - p) : strlen(p);
        if (len > 0 && len <= kMaxSuffix) {
            packed[used++] = static_cast<char>(len);
            memcpy(packed + used, p, len);
            used += len;
        }
        if (colon == nullptr) break;
        p = colon + 1;
    }
    packed[used] = '\0';
    if (used == 0) {
        free(packed);
        return;
    }
    ns.stripDomain = packed;
}

size_t packedLength(const char *packed) {
    size_t n = 0;
    while (packed[n] != '\0') n += 1 + static_cast<unsigned char>(packed[n]);
    return n + 1;
}

// The normal form of a host name: the first strip-domain suffix that is
// shorter than the name and ends it (ignoring case) is removed, with the dot
// before it; then lower case. A new text, or null when memory runs out.
char *unifyOfficialName(const char *name) {
    char *out = strdup(name);
    if (out == nullptr) return nullptr;
    size_t len = strlen(out);
    if (ns.stripDomain != nullptr) {
        for (const char *s = ns.stripDomain; *s != '\0'; s += 1 + static_cast<unsigned char>(*s)) {
            size_t slen = static_cast<unsigned char>(*s);
            if (slen >= len || strncasecmp(out + len - slen, s + 1, slen) != 0) continue;
            size_t cut = len - slen;
            if (cut > 0 && out[cut - 1] == '.') --cut;
            out[cut] = '\0';
            break;
        }
    }
    for (char *c = out; *c != '\0'; ++c) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    return out;
}

struct addrinfo *dupAddrinfo(const struct addrinfo *src) {
    struct addrinfo *head = nullptr;
    struct addrinfo **tail = &head;
    for (; src != nullptr; src = src->ai_next) {
        auto *rec = static_cast<struct addrinfo *>(calloc(1, sizeof(struct addrinfo)));
        if (rec == nullptr) {
            ns_freeaddrinfo(head);
            return nullptr;
        }
        *tail = rec;
        tail = &rec->ai_next;
        rec->ai_flags = src->ai_flags;
        rec->ai_family = src->ai_family;
        rec->ai_socktype = src->ai_socktype;
        rec->ai_protocol = src->ai_protocol;
        if (src->ai_canonname != nullptr && (rec->ai_canonname = strdup(src->ai_canonname)) == nullptr) {
            ns_freeaddrinfo(head);
            return nullptr;
        }
        if (src->ai_addr != nullptr && src->ai_addrlen > 0) {
            rec->ai_addr = static_cast<struct sockaddr *>(malloc(src->ai_addrlen));
            if (rec->ai_addr == nullptr) {
                ns_freeaddrinfo(head);
                return nullptr;
            }
            memcpy(rec->ai_addr, src->ai_addr, src->ai_addrlen);
            rec->ai_addrlen = src->ai_addrlen;
        }
    }
    return head;
}

// Asks the system resolver; the answer is an owned copy whose head carries
// the official name in normal form.
struct addrinfo *_getAddrinfoByName_(const char *name) {
    struct addrinfo *sys = nullptr;
    if (my_getaddrinfo_(name, -1, AI_CANONNAME, AF_UNSPEC, SOCK_STREAM, &sys) != 0) return nullptr;
    struct addrinfo *copy = dupAddrinfo(sys);
    freeaddrinfo(sys);
    if (copy != nullptr && copy->ai_canonname != nullptr) {
        char *normal = unifyOfficialName(copy->ai_canonname);
        if (normal == nullptr) {
            ns_freeaddrinfo(copy);
            return nullptr;
        }
        free(copy->ai_canonname);
        copy->ai_canonname = normal;
    }
    return copy;
}

}  // namespace

void ns_init_(nsInitParams *params) {
    if (params == nullptr) return;
    replaceText(&ns.configDir, params->configDir);
    setTtl(&ns.hostCachePttl, params->hostCachePttl, kDefaultPttl);
    setTtl(&ns.hostCacheNttl, params->hostCacheNttl, kDefaultNttl);
    ns.hostCacheDisable = isYes(params->hostCacheDisable) ? 1 : 0;
    ns.dhcpEnv = isYes(params->dhcpEnv) ? 1 : 0;
    setStripDomain_(params->stripDomain);
    if (isYes(params->preferIPv6))
        ns.aiOptions |= kPreferIPv6;
    else
        ns.aiOptions &= ~kPreferIPv6;
    replaceText(&ns.preferIPMask, params->preferredIPMask);
    ns.logFunc = params->logFunc;
    ns.logClass = params->logClass;
    if (ns.preferIPMask != nullptr && twc_validatemask(ns.preferIPMask) < 0) {
        ns.settingsNotice = "RUK_PREFERRED_IP_MASK is malformed/not valid";
        replaceText(&ns.preferIPMask, nullptr);
    }
    replaceText(&ns.sharedDir, params->sharedDir);
    ns.lookupRegHostsCache = isYes(params->regHostCache) ? 1 : 0;
}

void ns_setLogClass(int logClass) { ns.logClass = logClass; }

struct addrinfo *ns_getAddrinfoByName_(const char *name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    char *normal = unifyOfficialName(name);
    if (normal == nullptr) return nullptr;
    struct addrinfo *ai = _getAddrinfoByName_(normal);
    free(normal);
    return ai;
}

void ns_freeaddrinfo(struct addrinfo *ai) {
    while (ai != nullptr) {
        struct addrinfo *next = ai->ai_next;
        free(ai->ai_canonname);
        free(ai->ai_addr);
        free(ai);
        ai = next;
    }
}

char *ns_getHostNameByName_(const char *name, char *buf, int size) {
    if (name == nullptr || name[0] == '\0' || buf == nullptr || size <= 0) return nullptr;
    struct addrinfo *ai = ns_getAddrinfoByName_(name);
    if (ai == nullptr || ai->ai_canonname == nullptr) {
        ns_freeaddrinfo(ai);
        return nullptr;
    }
    size_t n = strnlen(ai->ai_canonname, static_cast<size_t>(size) - 1);
    memcpy(buf, ai->ai_canonname, n);
    buf[n] = '\0';
    ns_freeaddrinfo(ai);
    return buf;
}

char *ns_getDupOfStripDomain_(void) {
    if (ns.stripDomain == nullptr) return nullptr;
    size_t n = packedLength(ns.stripDomain);
    auto *copy = static_cast<char *>(malloc(n));
    if (copy != nullptr) memcpy(copy, ns.stripDomain, n);
    return copy;
}

char *vq_getmyhostname2(void) {
    char *virt = getenv("VIRTUAL_HOSTNAME");
    if (virt != nullptr) return virt;
    if (ns.haveMyHostName) return ns.myHostName;
    char sys[kHostNameArea];
    if (gethostname(sys, sizeof(sys)) < 0) return nullptr;
    sys[sizeof(sys) - 1] = '\0';
    if (ns_getHostNameByName_(sys, ns.myHostName, static_cast<int>(sizeof(ns.myHostName))) == nullptr)
        return nullptr;
    ns.haveMyHostName = true;
    return ns.myHostName;
}

int equalHost_(const char *first, const char *second) {
    if (first == nullptr || second == nullptr) return 0;
    size_t n1 = strlen(first), n2 = strlen(second);
    size_t n = n1 < n2 ? n1 : n2;
    if (strncasecmp(first, second, n) != 0) return 0;
    return (first[n] == '\0' || first[n] == '.') && (second[n] == '\0' || second[n] == '.') ? 1 : 0;
}

int destroyDnsCache(void) { return 0; }

int cleanupInit(void) {
    replaceText(&ns.configDir, nullptr);
    replaceText(&ns.sharedDir, nullptr);
    return 0;
}
