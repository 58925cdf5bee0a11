#include "base/hosts/name_service.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <strings.h>
#include <unistd.h>

#include "base/runtime/clock.h"
#include "base/hosts/hosts_file.h"
#include "base/hosts/ip_mask_order.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/wire/sockaddr_util.h"
#include "base/runtime/str_util.h"

namespace {

const int kDefaultPttl = 86400;
const int kDefaultNttl = 20;
const size_t kMaxSuffix = 127;
const int kCacheSizeHint = 5120;

nsState gDefault;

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
    errno = 0;
    long v = strtol(text, &end, 10);
    if (end != text && errno == 0 && v >= 0 && v <= 0x7fffffff) *ttl = static_cast<int>(v);
}

// Packs the colon-separated suffixes (a length byte and the characters each,
// a zero byte at the end). Empty items are skipped; a suffix longer than 127
// characters does not fit its length byte and is skipped too. No suffix at
// all leaves no list.
void setStripDomain_(nsState *st, const char *text) {
    free(st->myStripDomain);
    st->myStripDomain = nullptr;
    if (text == nullptr) return;
    // Every kept suffix takes its length plus one byte: never more than the text.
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
    st->myStripDomain = packed;
}

size_t packedLength(const char *packed) {
    size_t n = 0;
    while (packed[n] != '\0') n += 1 + static_cast<unsigned char>(packed[n]);
    return n + 1;
}

// Address with port for log lines; "" when it cannot be formatted.
const char *addrText(const struct sockaddr *sa, char *buf, int size) {
    if (sa == nullptr || sockaddr_ntop_address(sa, buf, size, 1) == nullptr) buf[0] = '\0';
    return buf;
}

void freeSlot(void *data) {
    auto *slot = static_cast<nameCacheSlot *>(data);
    if (slot == nullptr) return;
    for (int i = 0; i < slot->count; ++i) {
        if (slot->array[i] == nullptr) continue;
        ns_freeaddrinfo(slot->array[i]->ai);
        free(slot->array[i]);
    }
    free(slot->array);
    free(slot);
}

// Removes a name-cache key together with its entries.
void dropNameKey(nsState *st, struct hashEnt *ent) {
    freeSlot(ent->hData);
    ent->hData = nullptr;
    h_rmEnt_(&st->nameCache, ent);
}

// One record that carries the host as canonical name and no address.
struct addrinfo *makeAiStructWithoutAddr(nsState *st, const char *host) {
    auto *rec = static_cast<struct addrinfo *>(calloc(1, sizeof(struct addrinfo)));
    if (rec == nullptr || (rec->ai_canonname = strdup(host)) == nullptr) {
        nsLogf(st, LOG_ERR, "%s: %s() failed, %s", "makeAiStructWithoutAddr", "calloc", strerror(errno));
        free(rec);
        return nullptr;
    }
    return rec;
}

// Replaces the head's canonical name by its normal form. -1 when memory runs out.
int normaliseHead(nsState *st, struct addrinfo *head) {
    if (head == nullptr || head->ai_canonname == nullptr) return 0;
    char *normal = unifyOfficialName(st, head->ai_canonname);
    if (normal == nullptr) return -1;
    free(head->ai_canonname);
    head->ai_canonname = normal;
    return 0;
}

// Asks the guarded resolver; the answer is an owned, ordered copy whose head
// carries the official name in normal form.
struct addrinfo *_getAddrinfoByName_(nsState *st, const char *name, const char *caller) {
    nsTracef(st, LOG_DEBUG, "%s: entering...for %s", caller, name);
    st->getaddrinfo_getnameinfo_err = 0;
    if (name == nullptr || name[0] == '\0') return nullptr;
    struct addrinfo *sys = nullptr;
    int rc = nb_my_getaddrinfo_(st, name, -1, AI_CANONNAME, AF_UNSPEC, SOCK_STREAM, &sys);
    if (rc != 0) {
        st->getaddrinfo_getnameinfo_err = rc;
        return nullptr;
    }
    struct addrinfo *copy = nullptr;
    int dupRc = dupAddrinfo(st, sys, &copy);
    if (sys != nullptr) freeaddrinfo(sys);
    if (dupRc != 0 || copy == nullptr) return nullptr;
    nsOrderAddrinfo(st, &copy);
    if (normaliseHead(st, copy) != 0) {
        ns_freeaddrinfo(copy);
        return nullptr;
    }
    return copy;
}

// Times in force for a name-cache entry.
void entryTimes(const nsState *st, const nameCacheEnt *e, int *pttl, int *nttl) {
    const int attr = e->hostAttrib;
    bool dynamic = st->dhcpNameRuleOfAddr ? !(attr & (NS_HATTR_ADDR_STATIC | NS_HATTR_FIXED))
                                          : (attr & NS_HATTR_DYNAMIC) && !(attr & NS_HATTR_FIXED);
    if (st->vqdDhcpEnv && dynamic) {
        *pttl = 0;
        *nttl = 0;
        return;
    }
    *pttl = st->vqdHostCachePttl;
    *nttl = st->vqdHostCacheNttl;
}

// Stores an answer (null: negative) for the host in the name cache; slot and
// isNew are the key's entry when the caller already has it.
void putAiInNameCache(nsState *st, const char *host, const struct addrinfo *ai, struct hashEnt *slot,
                      int isNew) {
    const char *me = "putAiInNameCache";
    if (host == nullptr) return;
    if (ai != nullptr && st->vqdHostCachePttl <= 0) return;
    if (ai == nullptr && st->vqdHostCacheNttl <= 0) return;
    if (!st->initFlag) return;
    if (slot == nullptr) {
        char key[NS_HOSTNAME_AREA];
        nsShortName(host, key);
        slot = h_addEnt_(&st->nameCache, key, &isNew);
        if (slot == nullptr) {
            nsLogf(st, LOG_ERR, "%s: h_addEnt_() failed", me);
            return;
        }
    }
    struct addrinfo *copy = nullptr;
    if (dupAddrinfo(st, ai, &copy) != 0) {
        if (isNew || slot->hData == nullptr) dropNameKey(st, slot);
        nsLogf(st, LOG_ERR, "%s: dupAddrinfo() failed", me);
        return;
    }
    if (slot->hData == nullptr) {
        slot->hData = calloc(1, sizeof(nameCacheSlot));
        if (slot->hData == nullptr) {
            nsLogf(st, LOG_ERR, "%s: %s() failed, %s", me, "calloc", strerror(errno));
            ns_freeaddrinfo(copy);
            dropNameKey(st, slot);
            return;
        }
    }
    auto *data = static_cast<nameCacheSlot *>(slot->hData);
    nameCacheEnt *e = nullptr;
    for (int i = 0; i < data->count; ++i) {
        if (data->array[i] == nullptr) {
            nsTracef(st, LOG_DEBUG, "%s: hname = <%s>, data->array[%d] is NULL", me, host, i);
            continue;
        }
        if (equalHost_(data->array[i]->hostName, host)) {
            e = data->array[i];
            break;
        }
    }
    if (e == nullptr) {
        e = nsAppendNameCacheEnt(st, data, host, me);
        if (e == nullptr) {
            ns_freeaddrinfo(copy);
            if (data->count == 0) dropNameKey(st, slot);
            return;
        }
        nsTracef(st, LOG_DEBUG, "%s: host %s is added to namecache", me, host);
    }
    ns_freeaddrinfo(e->ai);
    e->ai = copy;
    e->lastErr = st->getaddrinfo_getnameinfo_err;
    e->timeAdded = vq_time_();
    int attr = getHostAttrib(st, host, st->vqdHostCachePttl);
    if (attr == -1) {
        e->hostAttrib = 0;
        e->attribRefreshTime = 0;
    } else {
        e->hostAttrib = attr;
        e->attribRefreshTime = e->timeAdded;
    }
    if (e->ai == nullptr && (e->hostAttrib & NS_HATTR_DYNAMIC) && !(e->hostAttrib & NS_HATTR_FIXED)) {
        e->ai = makeAiStructWithoutAddr(st, host);
        e->timeAdded = 0;
    }
    if (nsLogClassOn(st, LC_TRACE)) {
        char heading[NS_HOSTNAME_AREA + 64];
        snprintf(heading, sizeof(heading), "Address added to namecache for host %s:", host);
        dumpAddrinfo(st, e->ai, me, LOG_DEBUG, heading);
    }
}

// Stores the host name (empty: negative) under the address key.
void putNameInAddrCache(nsState *st, const struct sockaddr *sa, const char *name) {
    const char *me = "putNameInAddrCache";
    char key[64];
    if (!st->initFlag || sockaddrKey(sa, key, sizeof(key)) != 0) return;
    bool positive = name != nullptr && name[0] != '\0';
    if (positive && st->vqdHostCachePttl <= 0) return;
    if (!positive && st->vqdHostCacheNttl <= 0) return;
    int isNew = 0;
    struct hashEnt *ent = h_addEnt_(&st->addrCache, key, &isNew);
    if (ent == nullptr) {
        nsLogf(st, LOG_ERR, "%s: h_addEnt_() failed", me);
        return;
    }
    if (ent->hData == nullptr) {
        ent->hData = calloc(1, sizeof(addrCacheEnt));
        if (ent->hData == nullptr) {
            nsLogf(st, LOG_ERR, "%s: calloc failed", me);
            h_rmEnt_(&st->addrCache, ent);
            return;
        }
    }
    auto *rec = static_cast<addrCacheEnt *>(ent->hData);
    // A negative answer must not leave an earlier name in place.
    if (positive)
        mystrncpy(rec->hostName, name, sizeof(rec->hostName));
    else
        rec->hostName[0] = '\0';
    rec->lastErr = st->getaddrinfo_getnameinfo_err;
    rec->timeAdded = vq_time_();
}

// The look-up by name proper: cache, hosts file (when not cached), resolver.
struct addrinfo *getAi(nsState *st, const char *host, int options) {
    const char *me = "getAi";
    bool refresh = (options & NS_OPT_REFRESH) != 0;
    struct hashEnt *slot = nullptr;
    int isNew = 0;
    if (st->initFlag && st->cacheMasterNameFlag) {
        char key[NS_HOSTNAME_AREA];
        nsShortName(host, key);
        slot = h_addEnt_(&st->nameCache, key, &isNew);
        if (slot == nullptr) nsLogf(st, LOG_ERR, "%s: h_addEnt_() failed", me);
    }
    if (slot != nullptr && !isNew && slot->hData != nullptr) {
        auto *data = static_cast<nameCacheSlot *>(slot->hData);
        time_t now = vq_time_();
        for (int i = 0; i < data->count; ++i) {
            nameCacheEnt *e = data->array[i];
            if (e == nullptr || !equalHost_(e->hostName, host)) continue;
            int pttl, nttl;
            entryTimes(st, e, &pttl, &nttl);
            if (e->ai != nullptr && (e->fromHostsFile || (now < e->timeAdded + pttl && !refresh))) {
                st->getaddrinfo_getnameinfo_err = e->lastErr;
                struct addrinfo *copy = nullptr;
                if (dupAddrinfo(st, e->ai, &copy) == 0 && copy != nullptr) return copy;
                nsLogf(st, LOG_ERR, "%s: dupAddrinfo() failed", me);
                continue;
            }
            if (e->ai == nullptr && now < e->timeAdded + nttl && !refresh) {
                st->getaddrinfo_getnameinfo_err = e->lastErr;
                return nullptr;
            }
        }
    }

    struct addrinfo *ai = nullptr;
    if (st->vqdHostCacheDisable) {
        ai = getAiFromVQDHostFileByName(st, host);
        if (ai != nullptr) {
            nsOrderAddrinfo(st, &ai);
            if (normaliseHead(st, ai) != 0) {
                ns_freeaddrinfo(ai);
                ai = nullptr;
            }
        }
        if (ai != nullptr) {
            // Hosts-file answers are read afresh every time, never cached.
            if (slot != nullptr && slot->hData == nullptr) h_rmEnt_(&st->nameCache, slot);
            return ai;
        }
    }
    ai = _getAddrinfoByName_(st, host, me);
    if (ai == nullptr)
        nsCommf(st, LOG_DEBUG, "%s: failed to get address for host %s, %s", me, host,
                gai_strerror(st->getaddrinfo_getnameinfo_err));

    bool store = slot != nullptr && !(ai != nullptr && st->vqdHostCachePttl <= 0) &&
                 !(ai == nullptr && st->vqdHostCacheNttl <= 0);
    if (store) {
        putAiInNameCache(st, host, ai, slot, isNew);
        if (ai != nullptr) putNameInAddrCache(st, ai->ai_addr, host);
    } else if (slot != nullptr && slot->hData == nullptr) {
        h_rmEnt_(&st->nameCache, slot);  // no empty keys left behind
    }
    return ai;
}

}  // namespace

nsState *nsDefaultState_(void) { return &gDefault; }

// ---- Settings ----

void ns_init_(nsState *st, nsInitParams *params) {
    if (params == nullptr) return;
    replaceText(&st->configDir, params->configDir);
    setTtl(&st->vqdHostCachePttl, params->hostCachePttl, kDefaultPttl);
    setTtl(&st->vqdHostCacheNttl, params->hostCacheNttl, kDefaultNttl);
    st->vqdHostCacheDisable = isYes(params->hostCacheDisable) ? 1 : 0;
    st->vqdDhcpEnv = isYes(params->dhcpEnv) ? 1 : 0;
    setStripDomain_(st, params->stripDomain);
    if (isYes(params->preferIPv6))
        st->aiOptions |= NS_AI_PREFER_IPV6;
    else
        st->aiOptions &= ~NS_AI_PREFER_IPV6;
    replaceText(&st->preferIPMask, params->preferredIPMask);
    st->syslogFunctionPointer = params->logFunc;
    st->my_logclass = params->logClass;
    if (st->preferIPMask != nullptr && twc_validatemask(st->preferIPMask) < 0) {
        st->daemonlogmsg = "RUK_PREFERRED_IP_MASK is malformed/not valid";
        replaceText(&st->preferIPMask, nullptr);
    }
    replaceText(&st->sharedDir, params->sharedDir);
    st->lookupRegHostsCache = isYes(params->regHostCache) ? 1 : 0;
    initRegHostHashTable(st);
    makeNameCacheFromVQDHostFile(st);
}
void ns_init_(nsInitParams *params) { ns_init_(&gDefault, params); }

int initializeHostCache(nsState *st) {
    if (st->initFlag) return 0;
    nsTracef(st, LOG_DEBUG,
             "%s: hostCacheDisable = <%d> dhcpEnv =<%d> hostCachePttl = <%d> hostCacheNttl = <%d>",
             "initializeHostCache", st->vqdHostCacheDisable, st->vqdDhcpEnv, st->vqdHostCachePttl,
             st->vqdHostCacheNttl);
    h_initTab_(&st->nameCache, kCacheSizeHint);
    h_initTab_(&st->addrCache, kCacheSizeHint);
    if (st->nameCache.slotPtr == nullptr || st->addrCache.slotPtr == nullptr) {
        h_freeTab_(&st->nameCache, freeSlot);
        h_freeTab_(&st->addrCache, nullptr);
        return -1;
    }
    st->initFlag = 1;
    return 0;
}

// ---- Normal form and list helpers ----

char *unifyNameWithStripList_(const char *packedList, const char *name) {
    if (name == nullptr) return nullptr;
    char *out = strdup(name);
    if (out == nullptr) return nullptr;
    size_t len = strlen(out);
    if (packedList != nullptr) {
        for (const char *s = packedList; *s != '\0'; s += 1 + static_cast<unsigned char>(*s)) {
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

char *unifyOfficialName(nsState *st, const char *name) {
    if (name == nullptr) return nullptr;
    char *out = unifyNameWithStripList_(st->myStripDomain, name);
    if (out == nullptr)
        nsLogf(st, LOG_ERR, "%s: strdup(%s) failed, %s", "unifyOfficialName", name, strerror(errno));
    return out;
}
char *unifyOfficialName(const char *name) { return unifyOfficialName(&gDefault, name); }

void nsShortName(const char *host, char *key) {
    size_t n = 0;
    if (host != nullptr)
        while (n < NS_HOSTNAME_AREA - 1 && host[n] != '\0' && host[n] != '.') ++n;
    if (n > 0) memcpy(key, host, n);
    key[n] = '\0';
}

int dupAddrinfo(nsState *st, const struct addrinfo *src, struct addrinfo **out) {
    const char *me = "dupAddrinfo";
    *out = nullptr;
    struct addrinfo *head = nullptr;
    struct addrinfo **tail = &head;
    for (; src != nullptr; src = src->ai_next) {
        auto *rec = static_cast<struct addrinfo *>(calloc(1, sizeof(struct addrinfo)));
        if (rec == nullptr) {
            nsLogf(st, LOG_ERR, "%s: %s() failed, %s.", me, "calloc", strerror(errno));
            ns_freeaddrinfo(head);
            return -1;
        }
        *tail = rec;
        tail = &rec->ai_next;
        rec->ai_flags = src->ai_flags;
        rec->ai_family = src->ai_family;
        rec->ai_socktype = src->ai_socktype;
        rec->ai_protocol = src->ai_protocol;
        if (src->ai_canonname != nullptr && (rec->ai_canonname = strdup(src->ai_canonname)) == nullptr) {
            nsLogf(st, LOG_ERR, "%s: strdup() failed, %s", me, strerror(errno));
            ns_freeaddrinfo(head);
            return -1;
        }
        if (src->ai_addr != nullptr && src->ai_addrlen > 0) {
            rec->ai_addr = static_cast<struct sockaddr *>(malloc(src->ai_addrlen));
            if (rec->ai_addr == nullptr) {
                nsLogf(st, LOG_ERR, "%s: %s() failed, %s", me, "malloc", strerror(errno));
                ns_freeaddrinfo(head);
                return -1;
            }
            memcpy(rec->ai_addr, src->ai_addr, src->ai_addrlen);
            rec->ai_addrlen = src->ai_addrlen;
        }
    }
    *out = head;
    return 0;
}

void nsOrderAddrinfo(nsState *st, struct addrinfo **head) {
    if (head == nullptr || *head == nullptr) return;
    if (st->preferIPMask != nullptr) twc_reorderaddrinfobymask(head, st->preferIPMask);
    twc_reorderByOptions(head, st->aiOptions);
}

nameCacheEnt *nsAppendNameCacheEnt(nsState *st, nameCacheSlot *slot, const char *host,
                                   const char *caller) {
    auto *e = static_cast<nameCacheEnt *>(calloc(1, sizeof(nameCacheEnt)));
    if (e == nullptr) {
        nsLogf(st, LOG_ERR, "%s: %s() failed, %s", caller, "calloc", strerror(errno));
        return nullptr;
    }
    auto **grown = static_cast<nameCacheEnt **>(
        realloc(slot->array, (static_cast<size_t>(slot->count) + 1) * sizeof(nameCacheEnt *)));
    if (grown == nullptr) {
        nsLogf(st, LOG_ERR, "%s: %s() failed, %s", caller, "realloc", strerror(errno));
        free(e);
        return nullptr;
    }
    mystrncpy(e->hostName, host, sizeof(e->hostName));
    slot->array = grown;
    slot->array[slot->count++] = e;
    return e;
}

int sockaddrKey(const struct sockaddr *sa, char *key, size_t size) {
    if (sa == nullptr || key == nullptr || size == 0) return -1;
    if (sa->sa_family == AF_INET) {
        const auto *in = reinterpret_cast<const struct sockaddr_in *>(sa);
        snprintf(key, size, "_ADDR_=%u", static_cast<unsigned>(in->sin_addr.s_addr));
        return 0;
    }
    if (sa->sa_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const struct sockaddr_in6 *>(sa);
        uint32_t w[4];
        memcpy(w, in6->sin6_addr.s6_addr, sizeof(w));
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
            snprintf(key, size, "_ADDR_=%u", static_cast<unsigned>(w[3]));
        else
            snprintf(key, size, "_ADDR_=%u %u %u %u", static_cast<unsigned>(w[0]),
                     static_cast<unsigned>(w[1]), static_cast<unsigned>(w[2]),
                     static_cast<unsigned>(w[3]));
        return 0;
    }
    return -1;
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

// ---- Look-ups by name ----

struct addrinfo *ns_getAddrinfoByNameEx_(nsState *st, const char *name, int options) {
    const char *me = "ns_getAddrinfoByNameEx_";
    nsTracef(st, LOG_DEBUG, "%s: entering...for %s", me, name != nullptr ? name : "");
    st->getaddrinfo_getnameinfo_err = 0;
    if (name == nullptr || name[0] == '\0') return nullptr;
    initializeHostCache(st);
    char *normal = unifyOfficialName(st, name);
    if (normal == nullptr) return nullptr;
    struct addrinfo *ai = getAi(st, normal, options);
    if (nsLogClassOn(st, LC_TRACE)) {
        char heading[NS_HOSTNAME_AREA + 64];
        snprintf(heading, sizeof(heading), "Address returned for host %s", normal);
        dumpAddrinfo(st, ai, me, LOG_DEBUG2, heading);
    }
    free(normal);
    return ai;
}
struct addrinfo *ns_getAddrinfoByNameEx_(const char *name, int options) {
    return ns_getAddrinfoByNameEx_(&gDefault, name, options);
}

struct addrinfo *ns_getAddrinfoByName_(nsState *st, const char *name) {
    return ns_getAddrinfoByNameEx_(st, name, 0);
}
struct addrinfo *ns_getAddrinfoByName_(const char *name) { return ns_getAddrinfoByName_(&gDefault, name); }

struct addrinfo *ns_refreshEntryByName_(nsState *st, const char *name) {
    nsTracef(st, LOG_DEBUG, "%s: entering...for host %s", "ns_refreshEntryByName_",
             name != nullptr ? name : "");
    if (name == nullptr || name[0] == '\0') return nullptr;
    return ns_getAddrinfoByNameEx_(st, name, NS_OPT_REFRESH);
}
struct addrinfo *ns_refreshEntryByName_(const char *name) { return ns_refreshEntryByName_(&gDefault, name); }

char *ns_getHostNameByName_(nsState *st, const char *name, char *buf, int size) {
    st->getaddrinfo_getnameinfo_err = 0;
    if (name == nullptr || name[0] == '\0' || buf == nullptr || size <= 0) return nullptr;
    if (st->ignoreHostNameCheck == 1) {
        mystrncpy(buf, name, size);
        return buf;
    }
    struct addrinfo *ai = ns_getAddrinfoByName_(st, name);
    if (ai == nullptr || ai->ai_canonname == nullptr) {
        ns_freeaddrinfo(ai);
        return nullptr;
    }
    mystrncpy(buf, ai->ai_canonname, size);
    ns_freeaddrinfo(ai);
    return buf;
}
char *ns_getHostNameByName_(const char *name, char *buf, int size) {
    return ns_getHostNameByName_(&gDefault, name, buf, size);
}

char *ns_getHostNameByNameNoCache_(nsState *st, const char *name, char *buf, int size) {
    const char *me = "ns_getHostNameByNameNoCache_";
    nsTracef(st, LOG_DEBUG, "%s: entering...for %s", me, name != nullptr ? name : "");
    st->getaddrinfo_getnameinfo_err = 0;
    if (name == nullptr || name[0] == '\0' || buf == nullptr || size <= 0) return nullptr;
    struct addrinfo *ai = getAiFromVQDHostFileByName(st, name);
    if (ai != nullptr) {
        nsOrderAddrinfo(st, &ai);
        if (normaliseHead(st, ai) != 0) {
            ns_freeaddrinfo(ai);
            return nullptr;
        }
    } else {
        ai = _getAddrinfoByName_(st, name, me);
    }
    if (ai == nullptr || ai->ai_canonname == nullptr) {
        ns_freeaddrinfo(ai);
        return nullptr;
    }
    mystrncpy(buf, ai->ai_canonname, size);
    ns_freeaddrinfo(ai);
    return buf;
}
char *ns_getHostNameByNameNoCache_(const char *name, char *buf, int size) {
    return ns_getHostNameByNameNoCache_(&gDefault, name, buf, size);
}

int ns_isValidHost_(nsState *st, const char *name) {
    struct addrinfo *ai = ns_getAddrinfoByName_(st, name);
    if (ai == nullptr) return 0;
    ns_freeaddrinfo(ai);
    return 1;
}
int ns_isValidHost_(const char *name) { return ns_isValidHost_(&gDefault, name); }

int ns_getLastEAI_(nsState *st) { return st->getaddrinfo_getnameinfo_err; }
int ns_getLastEAI_(void) { return ns_getLastEAI_(&gDefault); }

struct addrinfo *ns_setHostEntry_(nsState *st, struct addrinfo *ai) {
    const char *me = "ns_setHostEntry_";
    st->getaddrinfo_getnameinfo_err = 0;
    if (ai == nullptr || ai->ai_canonname == nullptr) return nullptr;
    nsTracef(st, LOG_DEBUG, "%s: entering...for host %s", me, ai->ai_canonname);
    initializeHostCache(st);
    char *normal = unifyOfficialName(st, ai->ai_canonname);
    if (normal == nullptr || normal[0] == '\0') {
        free(normal);
        return nullptr;
    }
    putAiInNameCache(st, normal, ai, nullptr, 0);
    struct addrinfo *answer = ns_getAddrinfoByName_(st, normal);
    free(normal);
    return answer;
}
struct addrinfo *ns_setHostEntry_(struct addrinfo *ai) { return ns_setHostEntry_(&gDefault, ai); }

void ns_deleteEntryByName_(nsState *st, const char *key) {
    const char *me = "ns_deleteEntryByName_";
    nsTracef(st, LOG_DEBUG, "%s: entering...for host %s", me, key != nullptr ? key : "");
    struct hashEnt *ent = (st->initFlag && key != nullptr) ? h_getEnt_(&st->nameCache, key) : nullptr;
    if (ent == nullptr) {
        nsLogf(st, LOG_DEBUG, "%s: entry for host %s doesn't exist in cache", me, key != nullptr ? key : "");
        return;
    }
    dropNameKey(st, ent);
}
void ns_deleteEntryByName_(const char *key) { ns_deleteEntryByName_(&gDefault, key); }

void ns_updateCache(nsState *st) {
    nsTracef(st, LOG_DEBUG, "%s: entering...", "ns_updateCache");
    if (initializeHostCache(st) != 0) return;
    if (!st->vqdDhcpEnv || st->nameCache.numEnts == 0) return;
    if (getHostAttrib(st, nullptr, kDefaultPttl) == -1) return;
    time_t now = vq_time_();
    struct hashIter iter;
    for (struct hashEnt *ent = h_firstEnt_(&st->nameCache, &iter); ent != nullptr; ent = h_nextEnt_(&iter)) {
        auto *data = static_cast<nameCacheSlot *>(ent->hData);
        if (data == nullptr) continue;
        for (int i = 0; i < data->count; ++i) {
            nameCacheEnt *e = data->array[i];
            if (e == nullptr || e->ai == nullptr || e->ai->ai_canonname == nullptr) continue;
            if (now < e->attribRefreshTime + st->vqdHostCachePttl) continue;
            int attr = getHostAttrib(st, e->ai->ai_canonname, st->vqdHostCachePttl);
            e->hostAttrib = attr == -1 ? 0 : attr;
            e->attribRefreshTime = now;
        }
    }
}
void ns_updateCache(void) { ns_updateCache(&gDefault); }

// ---- Local host and comparisons ----

char *vq_getmyhostname2(nsState *st) {
    nsTracef(st, LOG_DEBUG, "%s: entering...", "vq_getmyhostname2");
    st->getaddrinfo_getnameinfo_err = 0;
    if (st->myVirtualCluster && st->myVirtHostname != nullptr) return st->myVirtHostname;
    // A privileged run never lets its invoker name the local host.
    const char *virt = osInvokerEnv_("VIRTUAL_HOSTNAME");
    if (virt != nullptr) return const_cast<char *>(virt);
    if (st->haveMyHostName) return st->myHostName;
    char sys[NS_HOSTNAME_AREA];
    if (gethostname(sys, sizeof(sys)) < 0) return nullptr;
    sys[sizeof(sys) - 1] = '\0';
    if (ns_getHostNameByName_(st, sys, st->myHostName, static_cast<int>(sizeof(st->myHostName))) == nullptr)
        return nullptr;
    st->haveMyHostName = 1;
    return st->myHostName;
}
char *vq_getmyhostname2(void) { return vq_getmyhostname2(&gDefault); }

int equalHost_(const char *first, const char *second) {
    if (first == nullptr || second == nullptr) return 0;
    size_t n1 = strlen(first), n2 = strlen(second);
    size_t n = n1 < n2 ? n1 : n2;
    if (strncasecmp(first, second, n) != 0) return 0;
    return (first[n] == '\0' || first[n] == '.') && (second[n] == '\0' || second[n] == '.') ? 1 : 0;
}

int sameHost_(nsState *st, const char *first, const char *second) {
    if (first == nullptr || second == nullptr) return 0;
    if (strcmp(first, second) == 0) return 1;
    char a[NS_HOSTNAME_AREA], b[NS_HOSTNAME_AREA];
    if (ns_getHostNameByName_(st, first, a, sizeof(a)) == nullptr) return 0;
    if (ns_getHostNameByName_(st, second, b, sizeof(b)) == nullptr) return 0;
    return strcmp(a, b) == 0 ? 1 : 0;
}
int sameHost_(const char *first, const char *second) { return sameHost_(&gDefault, first, second); }

// ---- Small settings ----

char *ns_getDupOfStripDomain_(nsState *st) {
    if (st->myStripDomain == nullptr) return nullptr;
    size_t n = packedLength(st->myStripDomain);
    auto *copy = static_cast<char *>(malloc(n));
    if (copy != nullptr) memcpy(copy, st->myStripDomain, n);
    return copy;
}
char *ns_getDupOfStripDomain_(void) { return ns_getDupOfStripDomain_(&gDefault); }

void ns_setIgnoreHostNameCheck(nsState *st) { st->ignoreHostNameCheck = 1; }
void ns_setIgnoreHostNameCheck(void) { ns_setIgnoreHostNameCheck(&gDefault); }
int ns_getIgnoreHostNameCheck(nsState *st) { return st->ignoreHostNameCheck; }
int ns_getIgnoreHostNameCheck(void) { return ns_getIgnoreHostNameCheck(&gDefault); }

void ns_setVirtualCluster_(nsState *st, int mode, const char *virtHostName) {
    st->myVirtualCluster = mode;
    replaceText(&st->myVirtHostname, virtHostName);
}
void ns_setVirtualCluster_(int mode, const char *virtHostName) {
    ns_setVirtualCluster_(&gDefault, mode, virtHostName);
}

void ns_setGetHostAttribFuncPointer_(nsState *st, int (*fn)(const char *host, int ttl)) {
    st->hostAttribFunctionPointer = fn;
}
void ns_setGetHostAttribFuncPointer_(int (*fn)(const char *host, int ttl)) {
    ns_setGetHostAttribFuncPointer_(&gDefault, fn);
}
int getHostAttrib(nsState *st, const char *host, int ttl) {
    return st->hostAttribFunctionPointer != nullptr ? st->hostAttribFunctionPointer(host, ttl) : -1;
}
int getHostAttrib(const char *host, int ttl) { return getHostAttrib(&gDefault, host, ttl); }

int isInDHCPEnv2(nsState *st) {
    initializeHostCache(st);
    return st->vqdDhcpEnv;
}
int isInDHCPEnv2(void) { return isInDHCPEnv2(&gDefault); }

void setCacheMasterNameFlag(nsState *st, int flag) { st->cacheMasterNameFlag = flag; }
void setCacheMasterNameFlag(int flag) { setCacheMasterNameFlag(&gDefault, flag); }
int getCacheMasterNameFlag(nsState *st) { return st->cacheMasterNameFlag; }
int getCacheMasterNameFlag(void) { return getCacheMasterNameFlag(&gDefault); }

void ns_setNSLookupTimeout(nsState *st, int milliseconds) { st->child.nsHostLookupTimeout = milliseconds; }
void ns_setNSLookupTimeout(int milliseconds) { ns_setNSLookupTimeout(&gDefault, milliseconds); }

void ns_logIPv6Options(nsState *st) {
    nsTracef(st, LOG_DEBUG,
             "%s: preferDualStack = <%d> hostCacheDisable = <%d> dhcpEnv =<%d> hostCachePttl = <%d> "
             "hostCacheNttl = <%d>",
             "ns_logIPv6Options", st->aiOptions & NS_AI_PREFER_IPV6, st->vqdHostCacheDisable,
             st->vqdDhcpEnv, st->vqdHostCachePttl, st->vqdHostCacheNttl);
}
void ns_logIPv6Options(void) { ns_logIPv6Options(&gDefault); }

void dumpAddrinfo(nsState *st, const struct addrinfo *ai, const char *caller, int level,
                  const char *heading) {
    if (caller == nullptr) caller = "dumpAddrinfo";
    if (heading != nullptr) nsLogf(st, level, "%s: %s", caller, heading);
    if (ai == nullptr) {
        nsLogf(st, level, "%s: struct addrinfo pointer is NULL", caller);
        return;
    }
    for (; ai != nullptr; ai = ai->ai_next) {
        char addr[128];
        nsLogf(st, level,
               "%s: ai_flags=<%d> ai_family=<%d> ai_socktype=<%d> ai_protocol=<%d> ai_addrlen=<%d> "
               "ai_addr=<%s> ai_canonname=<%s>",
               caller, ai->ai_flags, ai->ai_family, ai->ai_socktype, ai->ai_protocol,
               static_cast<int>(ai->ai_addrlen), addrText(ai->ai_addr, addr, sizeof(addr)),
               ai->ai_canonname != nullptr ? ai->ai_canonname : "");
    }
}
void dumpAddrinfo(const struct addrinfo *ai, const char *caller, int level, const char *heading) {
    dumpAddrinfo(&gDefault, ai, caller, level, heading);
}

// ---- Clean-up ----

int destroyDnsCache(nsState *st) {
    if (st->initFlag) {
        h_freeTab_(&st->nameCache, freeSlot);
        h_freeTab_(&st->addrCache, nullptr);
        st->nameCache = hashTable{};
        st->addrCache = hashTable{};
    }
    st->initFlag = 0;
    freeRegHostHashTable(st);
    return 0;
}
int destroyDnsCache(void) { return destroyDnsCache(&gDefault); }

int cleanupInit(nsState *st) {
    replaceText(&st->configDir, nullptr);
    replaceText(&st->sharedDir, nullptr);
    return 0;
}
int cleanupInit(void) { return cleanupInit(&gDefault); }

void nsResetState_(nsState *st) {
    nsStopResolverChild(st);
    destroyDnsCache(st);
    cleanupInit(st);
    free(st->myStripDomain);
    free(st->preferIPMask);
    free(st->clusterName);
    free(st->myVirtHostname);
    *st = nsState{};
}
