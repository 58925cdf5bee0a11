// The name service: the one road from host names to addresses and back.
//
// Look-ups by name go through a name cache (keyed by short name, positive and
// negative lifetimes), the cluster's `hosts` file (loaded into the cache at
// start-up, or scanned on every look-up when caching of it is disabled,
// base/hosts/hosts_file.h) and the system resolver behind the time-out guard of the
// resolver child (base/hosts/resolver_child.h). Every answer is an owned address
// list ordered by the preferred IP masks and the family preference, whose head
// carries the official name in normal form (strip-domain suffix removed, lower
// case). Look-ups by address are in base/hosts/name_lookup_addr.h; the log hook in
// base/hosts/ns_log_hook.h.
//
// All state lives in one nsState record. The library keeps one process-wide
// instance (nsDefaultState_()), which the plain entry points use; a layer that
// needs its own caches, settings, log hook and resolver child keeps another
// nsState and calls the forms that take it. No routine here sets vqerrno; the
// resolver's last code is kept for ns_getLastEAI_.
#pragma once

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <ctime>

#include "base/runtime/hash_table.h"
#include "base/hosts/ns_log_hook.h"
#include "base/hosts/resolver_child.h"

// Room for a host name and its terminator, as kept in the caches.
#define NS_HOSTNAME_AREA 1025
// Look-up option: ignore positive and negative cache entries (hosts-file
// entries excepted) and store a fresh answer.
#define NS_OPT_REFRESH 1
// Host attribute bits given by the host-attribute hook (dynamic-address mode).
#define NS_HATTR_ADDR_STATIC 1
#define NS_HATTR_DYNAMIC 2
#define NS_HATTR_FIXED 8
// Bit value of aiOptions: prefer IPv6 on dual-stack hosts.
#define NS_AI_PREFER_IPV6 1
// Last look-up error when the registered-hosts table was asked last and had no
// answer.
#define NS_ERR_REGHOSTS (-1)

// Settings of the name service, filled by the environment start-up; every
// text may be null.
struct nsInitParams {
    const char *configDir;         // directory of the cluster's hosts file; copied
    const char *hostCachePttl;     // positive time-to-live, seconds (null: 86400)
    const char *hostCacheNttl;     // negative time-to-live, seconds (null: 20)
    const char *hostCacheDisable;  // on when it begins with y or Y
    const char *dhcpEnv;           // on when it begins with y or Y
    const char *stripDomain;       // domain suffixes separated by ':'
    const char *preferIPv6;        // on when it begins with y or Y
    const char *preferredIPMask;   // blank-separated address/prefix items
    void (*logFunc)(int level, const char *msg);  // receives finished lines
    int logClass;                  // log-class word for the service's own lines
    const char *sharedDir;         // base of the registered-hosts cache; copied
    const char *regHostCache;      // on when it begins with y or Y
};

// One answer of the name cache for one full host name. Entries of all names
// that share a short name live in one nameCacheSlot.
struct nameCacheEnt {
    char hostName[NS_HOSTNAME_AREA];  // the full name the entry is for
    time_t timeAdded;                 // when stored; 0 makes it stale at once
    time_t attribRefreshTime;         // 0 when the host-attribute hook gave no answer
    struct addrinfo *ai;              // owned list (ns_freeaddrinfo); null: negative entry
    int hostAttrib;                   // answer of the host-attribute hook, 0 without one
    int lastErr;                      // look-up error that went with the answer
    int fromHostsFile;                // 1 for entries of the hosts file: they never expire
};

// Data of one name-cache key (the short name): a growable array of entries,
// allocated with calloc/realloc; each entry with calloc. Freed by the cache.
struct nameCacheSlot {
    int count;
    nameCacheEnt **array;
};

// Data of one address-cache key ("_ADDR_=..."), allocated with calloc.
struct addrCacheEnt {
    time_t timeAdded;                 // when stored
    time_t attribRefreshTime;         // 0 when the hook gave no answer
    char hostName[NS_HOSTNAME_AREA];  // the name found; empty for a negative entry
    int hostAttrib;                   // answer of the host-attribute hook
    int lastErr;                      // as for the name cache
    int fromRegHosts;                 // 1 when the name came from the registered-hosts file
};

// State of the registered-hosts cache file and its table.
struct nsRegHostsState {
    hashTable regHostsCacheFileMap = {};  // name -> address text (malloc'ed); see tableMade
    int tableMade = 0;                    // 1 once the table exists
    time_t modifiedTime4RegHostsCache = 0;
    char path[4096] = {};                 // the file's path once found
    int havePath = 0;                     // 1 once path holds it
};

// One instance of the name service.
struct nsState {
    // Settings (ns_init_).
    char *configDir = nullptr;        // owned
    int vqdHostCachePttl = 86400;     // 0 or less disables positive caching
    int vqdHostCacheNttl = 20;        // 0 or less disables negative caching
    int vqdHostCacheDisable = 0;      // hosts file scanned on every look-up, never cached
    int vqdDhcpEnv = 0;               // dynamic-address mode
    // In dynamic-address mode, name entries count as expired unless the host
    // attributes mark them static or fixed (the address cache's test) rather
    // than only when they mark them dynamic; the grid layer's instance sets it.
    int dhcpNameRuleOfAddr = 0;
    char *myStripDomain = nullptr;    // owned packed strip-domain list
    int aiOptions = 0;                // NS_AI_PREFER_IPV6
    char *preferIPMask = nullptr;     // owned, validated mask text
    char *sharedDir = nullptr;        // owned
    int lookupRegHostsCache = 0;
    char *clusterName = nullptr;      // owned (ns_setP4RegHostsCache)
    int myVirtualCluster = 0;
    char *myVirtHostname = nullptr;   // owned
    int ignoreHostNameCheck = 0;
    int (*hostAttribFunctionPointer)(const char *host, int ttl) = nullptr;
    int cacheMasterNameFlag = 1;      // 0: look-ups by name neither read nor fill the name cache
    int getaddrinfo_getnameinfo_err = 0;

    // Log hook (base/hosts/ns_log_hook.h).
    nsSyslogFunc syslogFunctionPointer = nullptr;
    int my_logclass = 0;
    const char *daemonlogmsg = nullptr;

    // Caches.
    int initFlag = 0;                 // nameCache and addrCache exist
    hashTable nameCache = {};         // short name -> nameCacheSlot
    hashTable addrCache = {};         // address key -> addrCacheEnt
    int hostsFileLoaded = 0;          // the hosts file went into the name cache (once per instance)

    // Local host's official name, once found.
    int haveMyHostName = 0;
    char myHostName[NS_HOSTNAME_AREA] = {};
    // Answer of a look-up by address before its normal form.
    char addrAnswer[NS_HOSTNAME_AREA] = {};

    nsResolverChild child;            // the resolver guard (base/hosts/resolver_child.h)
    nsRegHostsState regHosts;
};

// The library's process-wide instance.
nsState *nsDefaultState_(void);

// ---- Entry points (the plain forms act on the process-wide instance) ----

// Applies the settings; nothing for a null record.
void ns_init_(nsInitParams *params);
void ns_init_(nsState *st, nsInitParams *params);

// A new address list for the host name, or null when it does not resolve (or
// for a null or empty name). The head carries the official name in normal
// form. The caller frees it with ns_freeaddrinfo, never with freeaddrinfo.
struct addrinfo *ns_getAddrinfoByName_(const char *name);
struct addrinfo *ns_getAddrinfoByName_(nsState *st, const char *name);
// As above with look-up options (NS_OPT_REFRESH).
struct addrinfo *ns_getAddrinfoByNameEx_(const char *name, int options);
struct addrinfo *ns_getAddrinfoByNameEx_(nsState *st, const char *name, int options);
// ns_getAddrinfoByNameEx_ with NS_OPT_REFRESH.
struct addrinfo *ns_refreshEntryByName_(const char *name);
struct addrinfo *ns_refreshEntryByName_(nsState *st, const char *name);

// Frees a list from the name service: every record with its address and
// canonical name. Null allowed.
void ns_freeaddrinfo(struct addrinfo *ai);

// Copies the host's official name into buf (at most size - 1 characters and a
// terminator) and returns buf; null for a null or empty name, a null buffer,
// a size of 0 or less or a name that does not resolve. With the
// ignore-host-name-check switch on, the name itself is copied unresolved.
char *ns_getHostNameByName_(const char *name, char *buf, int size);
char *ns_getHostNameByName_(nsState *st, const char *name, char *buf, int size);
// As ns_getHostNameByName_ but without any cache: the hosts file is scanned,
// then the guarded resolver asked.
char *ns_getHostNameByNameNoCache_(const char *name, char *buf, int size);
char *ns_getHostNameByNameNoCache_(nsState *st, const char *name, char *buf, int size);

// 1 when the name resolves, else 0 (0 for null or empty).
int ns_isValidHost_(const char *name);
int ns_isValidHost_(nsState *st, const char *name);

// The look-up error of the last entry point: an EAI_ code, NS_ERR_REGHOSTS or 0.
int ns_getLastEAI_(void);
int ns_getLastEAI_(nsState *st);

// Stores a copy of the list in the name cache under the normal form of its
// canonical name and returns ns_getAddrinfoByName_ of that name (the caller's
// own list); null when the list or its canonical name is missing.
struct addrinfo *ns_setHostEntry_(struct addrinfo *ai);
struct addrinfo *ns_setHostEntry_(nsState *st, struct addrinfo *ai);

// Removes the name-cache key equal to the text (a short name) with every entry
// stored under it.
void ns_deleteEntryByName_(const char *key);
void ns_deleteEntryByName_(nsState *st, const char *key);

// Refreshes the host attribute bits of the cached lists in dynamic-address mode.
void ns_updateCache(void);
void ns_updateCache(nsState *st);

// The local host's official name: the virtual host name in virtual-cluster
// mode, else VIRTUAL_HOSTNAME when set (read on every call, and never in a
// privileged run), else the system host name resolved (held after the first
// success). Null when it cannot be resolved. The text belongs to the name
// service (or the environment).
char *vq_getmyhostname2(void);
char *vq_getmyhostname2(nsState *st);

// 1 when the names are equal, ignoring case, over the length of the shorter
// one and both end or continue with '.' there; else 0 (also for a null name).
// So "hostA" equals "hosta.east.com", but "a.east" does not equal "a.west".
int equalHost_(const char *first, const char *second);
// 1 when the texts are identical or both resolve to the same official name.
int sameHost_(const char *first, const char *second);
int sameHost_(nsState *st, const char *first, const char *second);

// A newly allocated copy of the packed strip-domain list (each suffix as a
// length byte and its characters, a zero byte at the end), or null when none
// is set. The caller frees it.
char *ns_getDupOfStripDomain_(void);
char *ns_getDupOfStripDomain_(nsState *st);

// Switch the look-up of official names off (names then pass unchanged) / read it.
void ns_setIgnoreHostNameCheck(void);
void ns_setIgnoreHostNameCheck(nsState *st);
int ns_getIgnoreHostNameCheck(void);
int ns_getIgnoreHostNameCheck(nsState *st);

// Virtual-cluster mode and its host name (copied; null clears it).
void ns_setVirtualCluster_(int mode, const char *virtHostName);
void ns_setVirtualCluster_(nsState *st, int mode, const char *virtHostName);

// Installs the host-attribute hook (host, time-to-live) -> bits, -1 for none.
void ns_setGetHostAttribFuncPointer_(int (*fn)(const char *host, int ttl));
void ns_setGetHostAttribFuncPointer_(nsState *st, int (*fn)(const char *host, int ttl));
// The hook's answer, or -1 when none is installed.
int getHostAttrib(const char *host, int ttl);
int getHostAttrib(nsState *st, const char *host, int ttl);

// Creates the caches when needed and returns the dynamic-address switch.
int isInDHCPEnv2(void);
int isInDHCPEnv2(nsState *st);

void setCacheMasterNameFlag(int flag);
void setCacheMasterNameFlag(nsState *st, int flag);
int getCacheMasterNameFlag(void);
int getCacheMasterNameFlag(nsState *st);

// Sets the resolver guard's time-out in milliseconds (negative: no guard).
void ns_setNSLookupTimeout(int milliseconds);
void ns_setNSLookupTimeout(nsState *st, int milliseconds);

// Trace line with the IPv6 and cache settings.
void ns_logIPv6Options(void);
void ns_logIPv6Options(nsState *st);

// Writes a list through the log hook at the given level, under a heading
// (null: none); caller null stands for "dumpAddrinfo".
void dumpAddrinfo(const struct addrinfo *ai, const char *caller, int level, const char *heading);
void dumpAddrinfo(nsState *st, const struct addrinfo *ai, const char *caller, int level,
                  const char *heading);

// Clean-up: frees both caches and the registered-hosts table; the next use
// makes empty caches (the hosts file is not loaded again). 0.
int destroyDnsCache(void);
int destroyDnsCache(nsState *st);
// Clean-up: frees the configuration-directory and shared-directory texts. 0.
int cleanupInit(void);
int cleanupInit(nsState *st);

// Releases everything an instance holds (caches, settings texts, its resolver
// child) and puts it back to its initial state; for instances other than the
// process-wide one, before they go away.
void nsResetState_(nsState *st);

// ---- Services shared with the hosts file, the resolver child and the
// ---- look-ups by address (instance forms only) ----

// Creates the name and address caches once (until destroyDnsCache). 0, or -1
// when memory runs out.
int initializeHostCache(nsState *st);

// The normal form of a host name: the first strip-domain suffix that is
// shorter than the name and ends it (ignoring case) is removed, with the dot
// before it when there is one; then lower case. A new text (free()), or null
// when memory runs out (logged).
char *unifyOfficialName(const char *name);
char *unifyOfficialName(nsState *st, const char *name);
// The same normal form with a given packed strip-domain list (null: none);
// null only when memory runs out (nothing logged) or for a null name.
char *unifyNameWithStripList_(const char *packedList, const char *name);

// The name-cache key of a host: its characters before the first '.', at most
// NS_HOSTNAME_AREA - 1 of them, into key (NS_HOSTNAME_AREA bytes).
void nsShortName(const char *host, char *key);

// Deep copy of a list (records, canonical names, addresses), order kept.
// 0 with the copy in *out (null for an empty list); -1 when memory runs out
// (logged; *out null).
int dupAddrinfo(nsState *st, const struct addrinfo *src, struct addrinfo **out);

// Orders a list by the instance's preferred IP masks, then by its family
// preference.
void nsOrderAddrinfo(nsState *st, struct addrinfo **head);

// A new empty entry for the host (name cut to NS_HOSTNAME_AREA - 1) appended
// to the slot; null when memory runs out (logged with caller's name).
nameCacheEnt *nsAppendNameCacheEnt(nsState *st, nameCacheSlot *slot, const char *host,
                                   const char *caller);

// The address-cache key of an IPv4 or IPv6 address into key (at least 64
// bytes): "_ADDR_=%u" (IPv4 and IPv4-mapped IPv6) or "_ADDR_=%u %u %u %u".
// 0, or -1 for another family or null.
int sockaddrKey(const struct sockaddr *sa, char *key, size_t size);
