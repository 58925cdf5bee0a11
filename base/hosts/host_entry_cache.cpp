/*
 * Answers look-ups by name or address from a fixed table of host entries, loading what is absent
 * or expired. A look-up makes sure the table exists, scans it for a match, and either renews the
 * hit where it stands or loads a new entry aside and moves it into a free or least recently used
 * slot. Loading asks the hosts file before DNS, and packing makes a deep copy under a unified
 * name. A null official name marks a slot as free, which scanning, releasing and reserving rely
 * on. Callers get pointers straight into the shared table.
 */
#include "base/hosts/host_entry_cache.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/hosts/filtered_lookup.h"
#include "base/hosts/hostent_util.h"
#include "base/hosts/hosts_file.h"
#include "base/hosts/hosts_file_cache.h"
#include "base/hosts/ip_mask_order.h"
#include "base/hosts/name_service.h"
#include "base/runtime/clock.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/vq_errno.h"

hostNSCache hostNSCache_ = {nullptr, 0, 0, 0, 0};
int flgDHCP = 0;
int (*getHostAttribFuncP)(const char *host, int ttl) = nullptr;
int daemonId = 0;
int nPERF_FindHostInCacheByNameCnt = 0;

namespace {

bool trace() { return (logclass & LC_TRACE) != 0; }

// DNS may be asked unless the options or the environment forbid it.
bool dnsAllowed(int options) {
    // The mere presence of the variable counts, whatever its value: set to 0 or to nothing, it
    // still switches DNS off.
    return (options & HOST_OPT_FILE_ONLY) == 0 && getenv("DISABLE_HNAME_SERVER") == nullptr;
}

std::string dotted(const void *addr) {
    char text[INET_ADDRSTRLEN] = "";
    if (addr != nullptr) inet_ntop(AF_INET, addr, text, sizeof(text));
    return text;
}

// The unified official name: a new text, or null (logged, vqerrno 23) when it
// cannot be made.
char *unifyHostName(const char *name) {
    char *out = unifyNameWithStripList_(stripDomains_, name);
    if (out == nullptr && name != nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, 6153, "%s: strdup for hname failed"),
                  "unifyOfficialName");
        vqerrno = 23;
    }
    return out;
}

// What one look-up asks for: a name or an address.
struct Query {
    bool byName;
    std::string name;       // by name: the name asked
    unsigned char addr[4];  // by address
    std::string text;       // the name, or the dotted address, for the log
};

bool matchesName(const hostNSCacheEnt &e, const char *name) {
    if (equalHost_(e.he.h_name, name)) return true;
    for (char **a = e.he.h_aliases; a != nullptr && *a != nullptr; ++a)
        if (equalHost_(*a, name) || nodeInAlphaNumericRange(name, *a)) return true;
    return false;
}

// Outcome of a search: the found slot, or where a new entry goes.
struct Search {
    int found = -1;
    int freeSlot = -1;
    int lru = -1;
};

// One pass over the table collects the three outcomes. A free slot does not end it, because a
// match may lie further on, and stopping early would store the same host twice.
Search search(const Query &q) {
    Search s;
    hostNSCache &t = hostNSCache_;
    for (int i = 0; i < t.nSlots; ++i) {
        const hostNSCacheEnt &e = t.slots[i];
        if (q.byName) ++nPERF_FindHostInCacheByNameCnt;
        if (e.he.h_name == nullptr) {
            if (s.freeSlot < 0) s.freeSlot = i;
            continue;
        }
        bool match = q.byName ? matchesName(e, q.name.c_str()) : hostentHasAddr(&e.he, q.addr) != 0;
        if (match) {
            s.found = i;
            return s;
        }
        // The strict comparison keeps the first of equals: use times 50, 20 and 20 leave lru at
        // the second slot.
        if (s.lru < 0 || e.lastUse < t.slots[s.lru].lastUse) s.lru = i;
    }
    return s;
}

// Puts a new entry (taken over) where the search says: a free slot, else the
// least recently used one (released first).
hostNSCacheEnt *moveHostEntToCache(const Search &s, const hostNSCacheEnt &fresh) {
    hostNSCache &t = hostNSCache_;
    int at = s.freeSlot;
    if (at < 0 && s.lru >= 0) {
        at = s.lru;
        freeHp(&t.slots[at]);
    }
    if (at < 0) at = 0;
    t.slots[at] = fresh;
    return &t.slots[at];
}

int load(const Query &q, int options, hostNSCacheEnt *entry) {
    return q.byName ? loadHostEntByName(q.name.c_str(), options, entry)
                    : loadHostEntByAddr(q.addr, options, entry);
}

void logExit(const char *me, int level, const hostNSCacheEnt *e) {
    if (!trace()) return;
    if (e == nullptr)
        vq_syslog(level, "%s: Exit this routine, hostNSCacheEntP = NULL", me);
    else if (e->he.h_addr_list != nullptr && e->he.h_addr_list[0] != nullptr)
        vq_syslog(level, "%s: Exit this routine, official = %s, addr = %s", me, e->he.h_name,
                  dotted(e->he.h_addr_list[0]).c_str());
    else
        vq_syslog(level, "%s: Exit this routine, official = %s, addr = NULL", me, e->he.h_name);
}

// The common road of the look-ups by name and by address.
hostNSCacheEnt *getHostNSEnt(const Query &q, int options, const char *me, int level) {
    if (initHostNSCache() < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), me, "initHostNSCache");
        return nullptr;
    }
    hostNSCache &t = hostNSCache_;
    time_t now = vq_time_();
    Search s = search(q);
    if (s.found >= 0) {
        hostNSCacheEnt *e = &t.slots[s.found];
        if (options & HOST_OPT_NO_FILL) {
            e->lastUse = now;
            return e;
        }
        // Outside DHCP mode both times are 86400, so the attributes make a difference only in DHCP
        // mode, where an entry without bit 1 or 8 gets 0 seconds and expires with the next second.
        int ttl = (e->attributes & (HOST_ATTR_LONG_TTL | HOST_ATTR_FIXED)) ? t.longTtl : t.shortTtl;
        time_t age = now - e->loadTime;
        // The age must exceed the limit: with 86400, an entry 86400 seconds old is still used and
        // one of 86401 is renewed. In DHCP mode age alone is not enough; the caller must also ask
        // with HOST_OPT_DHCP_RENEW.
        bool renew = (options & HOST_OPT_FORCE_RENEW) ||
                     (flgDHCP && age > ttl && (options & HOST_OPT_DHCP_RENEW)) || (!flgDHCP && age > ttl);
        // The load writes straight into the found slot. When no source answers, the old contents
        // are still returned and keep their old load time, so a later look-up can try the renewal
        // again.
        if (!renew || load(q, options, e) == 0) {
            e->lastUse = now;
        } else if (e->he.h_name == nullptr) {
            // The new contents could not be copied in: the entry is lost.
            logExit(me, level, nullptr);
            return nullptr;
        } else if (!q.byName) {
            vq_syslog(
                LOG_WARNING,
                _i18n_msg_get(vq_catd, 23, 6156,
                              "%s: failed to update expired cache for host <%s>.  Keeping old cache entry."),
                me, e->he.h_name);
        }
        logExit(me, level, e);
        return e;
    }

    hostNSCacheEnt fresh;
    // packHostEnt reads the name and releases the strings of the entry it fills, so these pointers
    // must be null first.
    memset(&fresh, 0, sizeof(fresh));
    hostNSCacheEnt *placed = nullptr;
    // With HOST_OPT_NO_FILL the load is skipped and the zeroed entry is stored, which reserves a
    // slot that counts as free until the caller fills it. Otherwise a slot is given up only once
    // there is an entry to store, so a failed look-up evicts nothing.
    if ((options & HOST_OPT_NO_FILL) || load(q, options, &fresh) == 0) {
        placed = moveHostEntToCache(s, fresh);
    } else if (q.byName && vqerrno == 46 && flgDHCP) {
        char *unified = unifyHostName(q.name.c_str());
        if (unified != nullptr) {
            int attr = getHostEntAttrib(unified, HOST_CACHE_TTL);
            // Attributes 2 or 3 pass, while 10 (2 and 8) does not. Only a successful
            // makeHostEntWithoutAddr takes over the unified name, so the other way out frees it.
            if (attr != -1 && (attr & HOST_ATTR_DHCP_CLIENT) && !(attr & HOST_ATTR_FIXED) &&
                makeHostEntWithoutAddr(unified, attr, &fresh) == 0) {
                placed = moveHostEntToCache(s, fresh);
            } else {
                free(unified);
            }
        }
    }
    logExit(me, level, placed);
    return placed;
}

// Appends a copy of the four-byte address to a copy of the answer; false when
// memory runs out (nothing left allocated).
bool copyWithAddr(const struct hostent *hp, const void *addr, struct hostent *out) {
    if (cpHostent(out, hp) != 0) return false;
    int n = hostentListCount(out->h_addr_list);
    size_t len = out->h_length > 4 ? static_cast<size_t>(out->h_length) : 4;
    auto *copy = static_cast<char *>(calloc(1, len));
    // A list of two addresses needs four places: the two, the new one and the null at the end. If
    // realloc fails, the old list still belongs to out and is released with its fields.
    auto **list =
        copy != nullptr ? static_cast<char **>(realloc(out->h_addr_list, sizeof(char *) * (n + 2))) : nullptr;
    if (list == nullptr) {
        free(copy);
        freeHostentFields(out);
        return false;
    }
    memcpy(copy, addr, 4);
    list[n] = copy;
    list[n + 1] = nullptr;
    out->h_addr_list = list;
    return true;
}

}  // namespace

int initHostNSCache(void) {
    hostNSCache &t = hostNSCache_;
    // DHCP mode and the times to live are decided along with the allocation, so a change in the
    // environment has no effect here until cleanupHostCache has dropped the table.
    if (t.slots != nullptr) return 0;
    t.longTtl = HOST_CACHE_TTL;
    // DHCP mode and the strip-domain list come from the environment start-up.
    initenv_(nullptr, nullptr);
    flgDHCP = genParams_[GP_VQD_DHCP_ENV].paramValue != nullptr ||
              genParams_[GP_RUK_DHCP_ENV].paramValue != nullptr;
    if (flgDHCP && trace()) vq_syslog(LOG_DEBUG, "%s: Enable DHCP support", "initHostNSCache");
    t.shortTtl = flgDHCP ? 0 : HOST_CACHE_TTL;
    // Zeroed memory gives each slot a null name, which makes it free. nSlots is set only after
    // success, so a failure leaves the table empty and the next call tries again.
    t.slots = static_cast<hostNSCacheEnt *>(calloc(HOST_CACHE_SLOTS, sizeof(hostNSCacheEnt)));
    if (t.slots == nullptr) {
        vqerrno = 23;
        return -1;
    }
    t.nSlots = HOST_CACHE_SLOTS;
    return 0;
}

hostNSCacheEnt *getHostNSEntByName(const char *name, int options) {
    static const char *const me = "getHostNSEntByName";
    if (trace())
        vq_syslog(LOG_DEBUG3, "%s: Enter this routine, hostName = %s, options = %d", me,
                  name != nullptr ? name : "NULL", options);
    if (name == nullptr) {
        vqerrno = 3;
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, 6151, "%s Exiting: hostName == NULL, %M"), me);
        return nullptr;
    }
    // The query owns a copy of the name, so a caller may pass one that lies in a cache entry,
    // whose strings a renewal releases.
    Query q{true, name, {}, name};
    return getHostNSEnt(q, options, me, LOG_DEBUG3);
}

hostNSCacheEnt *getHostNSEntByAddr(const void *addr, int options) {
    static const char *const me = "getHostNSEntByAddr";
    std::string text = dotted(addr);
    if (trace())
        vq_syslog(LOG_DEBUG2, "%s: Enter this routine, hostAddr = %s, options = %d", me, text.c_str(),
                  options);
    if (addr == nullptr) {
        vqerrno = 3;
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, 6152, "Exiting %s: hostAddr == NULL, %M"), me);
        return nullptr;
    }
    Query q{false, "", {}, text};
    memcpy(q.addr, addr, 4);
    return getHostNSEnt(q, options, me, LOG_DEBUG2);
}

int loadHostEntByName(const char *name, int options, hostNSCacheEnt *entry) {
    static const char *const me = "loadHostEntByName";
    if (trace()) vq_syslog(LOG_DEBUG3, "%s: Enter this routine, load hostent for host <%s>", me, name);
    struct hostent *hp = my_gethostbyname(name);
    if (hp == nullptr && dnsAllowed(options)) {
        if (trace()) vq_syslog(LOG_DEBUG1, "%s: Calling getHostByNamer_(%s) ...", me, name);
        hp = filteredGetHostByName(name);
    }
    if (hp == nullptr) {
        vqerrno = 46;
        return -1;
    }
    return packHostEnt(hp, entry);
}

// Goes from address to name and back to addresses; the forward answer is what gets stored. The
// entry is untouched until both directions have succeeded, so a renewal that finds no answer keeps
// the old contents.
int loadHostEntByAddr(const void *addr, int options, hostNSCacheEnt *entry) {
    static const char *const me = "loadHostEntByAddr";
    std::string text = dotted(addr);
    if (trace()) vq_syslog(LOG_DEBUG, "%s: Enter this routine, load hostent for host <%s>", me, text.c_str());
    struct hostent *hp = my_gethostbyaddr(addr);
    if (hp == nullptr && dnsAllowed(options)) {
        if (trace()) vq_syslog(LOG_DEBUG, "%s: Calling gethostbyaddr(%s) ...", me, text.c_str());
        hp = nb_gethostbyaddr(addr);
        if (hp != nullptr) twc_reorderaddrlistbymask2(hp, rukPreferredIPMaskList);
    }
    if (hp == nullptr) {
        vqerrno = 46;
        return -1;
    }
    // The reverse answer is copied because it may lie in the resolver's static storage, which the
    // forward look-up can overwrite.
    hostNSCacheEnt found;
    memset(&found, 0, sizeof(found));
    if (packHostEnt(hp, &found) != 0) return -1;

    // The name must resolve forward.
    struct hostent *fwd = my_gethostbyname(found.he.h_name);
    if (fwd == nullptr && dnsAllowed(options)) {
        if (trace()) vq_syslog(LOG_DEBUG, "%s: Calling filteredGetHostByname(%s) ...", me, found.he.h_name);
        fwd = filteredGetHostByName(found.he.h_name);
    }
    if (fwd == nullptr) {
        freeHp(&found);
        vqerrno = 46;
        return -1;
    }
    // Putting the reverse result into the entry first gives packHostEnt a name to compare: when
    // the forward name unifies to the same text, the attributes are kept and the hook is not asked
    // again.
    freeHp(entry);
    *entry = found;
    if (hostentHasAddr(fwd, addr)) return packHostEnt(fwd, entry);
    struct hostent longer;
    // The queried address has to be in the entry, or later searches for it would miss. Only when
    // memory runs out is the forward answer stored without it.
    if (!copyWithAddr(fwd, addr, &longer)) return packHostEnt(fwd, entry);
    int rc = packHostEnt(&longer, entry);
    freeHostentFields(&longer);
    return rc;
}

// hp must not point into the entry, whose strings are released before the copy is made. A name
// that cannot be unified returns before that and leaves the entry as it was.
int packHostEnt(const struct hostent *hp, hostNSCacheEnt *entry) {
    char *unified = unifyHostName(hp->h_name);
    if (unified == nullptr) return -1;
    int attr = entry->attributes;
    if (entry->he.h_name == nullptr || strcmp(entry->he.h_name, unified) != 0) {
        attr = getHostEntAttrib(unified, -1);
        if (attr == -1) attr = 0;
    }
    freeHp(entry);
    entry->attributes = attr;
    entry->loadTime = entry->lastUse = vq_time_();
    if (cpHostent(&entry->he, hp) != 0) {
        vqerrno = 23;
        free(unified);
        return -1;
    }
    free(entry->he.h_name);
    entry->he.h_name = unified;
    return 0;
}

void freeHp(hostNSCacheEnt *entry) {
    if (entry != nullptr) freeHostentFields(&entry->he);
}

// Overwrites the pointers in the entry without releasing them, so the entry must be empty. Each
// list is a single null pointer, so that loops over aliases or addresses end at once.
int makeHostEntWithoutAddr(char *name, int attributes, hostNSCacheEnt *entry) {
    auto **aliases = static_cast<char **>(calloc(1, sizeof(char *)));
    auto **addrs = static_cast<char **>(calloc(1, sizeof(char *)));
    if (aliases == nullptr || addrs == nullptr) {
        free(aliases);
        free(addrs);
        vqerrno = 23;
        return -1;
    }
    entry->he.h_name = name;
    entry->he.h_aliases = aliases;
    entry->he.h_addrtype = AF_INET;
    entry->he.h_length = 4;
    entry->he.h_addr_list = addrs;
    entry->attributes = attributes;
    entry->loadTime = entry->lastUse = vq_time_();
    return 0;
}

int getHostEntAttrib(const char *host, int ttl) {
    return getHostAttribFuncP != nullptr ? getHostAttribFuncP(host, ttl) : -1;
}

struct hostent *setHostEntry_(const struct hostent *hp) {
    static const char *const me = "setHostEntry_";
    if (hp == nullptr || hp->h_name == nullptr) return nullptr;
    hostNSCacheEnt *slot = getHostNSEntByName(hp->h_name, HOST_OPT_NO_FILL);
    if (slot == nullptr) {
        if (trace())
            vq_syslog(LOG_DEBUG, "%s: getHostNSEntByName() failed for host: <%s>, %M", me, hp->h_name);
        return nullptr;
    }
    char *unified = unifyHostName(hp->h_name);
    if (unified == nullptr) return nullptr;
    // A slot found through an alias may bear another official name; its attributes are then not
    // carried over and 0 is stored, without asking the hook.
    int attr = slot->he.h_name != nullptr && strcmp(slot->he.h_name, unified) == 0 ? slot->attributes : 0;
    // The copy is made before the slot is released: the record may be the
    // slot's own.
    hostNSCacheEnt fresh;
    memset(&fresh, 0, sizeof(fresh));
    if (hp->h_addr_list == nullptr || hp->h_addr_list[0] == nullptr) {
        if (makeHostEntWithoutAddr(unified, attr, &fresh) != 0) {
            free(unified);
            return nullptr;
        }
    } else {
        if (cpHostent(&fresh.he, hp) != 0) {
            free(unified);
            vqerrno = 23;
            return nullptr;
        }
        free(fresh.he.h_name);
        fresh.he.h_name = unified;
        fresh.loadTime = fresh.lastUse = vq_time_();
        fresh.attributes = attr;
    }
    freeHp(slot);
    *slot = fresh;
    return &slot->he;
}

void updateHostCacheAttrib_(void) {
    hostNSCache &t = hostNSCache_;
    time_t now = vq_time_();
    if (!flgDHCP || now - t.lastAttribRefresh < HOST_CACHE_TTL) return;
    // When the hook knows nothing, the refresh time stays as it is, so the next call asks again
    // instead of waiting another day.
    if (getHostEntAttrib(nullptr, HOST_CACHE_TTL) == -1) return;
    for (int i = 0; i < t.nSlots; ++i) {
        hostNSCacheEnt &e = t.slots[i];
        if (e.he.h_name != nullptr) e.attributes = getHostEntAttrib(e.he.h_name, HOST_CACHE_TTL);
    }
    t.lastAttribRefresh = now;
}

int isInDHCPEnv(void) { return flgDHCP ? 1 : 0; }

int whichDaemonAmI(void) { return daemonId; }

char *stripDomain_(char *name) {
    if (name == nullptr) return nullptr;
    char *dot = strchr(name, '.');
    if (dot != nullptr) *dot = '\0';
    return name;
}

int cleanupHostCache(void) {
    hostNSCache &t = hostNSCache_;
    for (int i = 0; i < t.nSlots; ++i) freeHp(&t.slots[i]);
    free(t.slots);
    // Null slots make initHostNSCache allocate and decide DHCP mode again. Entry pointers handed
    // out earlier are no longer valid.
    t = hostNSCache{nullptr, 0, 0, 0, 0};
    return 0;
}
