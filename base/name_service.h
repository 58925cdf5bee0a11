// The name service: the one road from host names to addresses and official
// names, and the normal form in which host names compare.
#pragma once

#include <netdb.h>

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

// Applies the settings; nothing for a null record.
void ns_init_(nsInitParams *params);

// Replaces the log-class word that decides which of the service's own
// diagnostic lines pass.
void ns_setLogClass(int logClass);

// A new address list for the host name, or null when it does not resolve (or
// for a null or empty name). The head carries the official name in normal
// form. The caller frees it with ns_freeaddrinfo, never with freeaddrinfo.
struct addrinfo *ns_getAddrinfoByName_(const char *name);

// Frees a list from the name service; null allowed.
void ns_freeaddrinfo(struct addrinfo *ai);

// Copies the host's official name into buf (at most size - 1 characters and a
// terminator) and returns buf; null for a null or empty name, a null buffer,
// a size of 0 or less or a name that does not resolve.
char *ns_getHostNameByName_(const char *name, char *buf, int size);

// A newly allocated copy of the packed strip-domain list (each suffix as a
// length byte and its characters, a zero byte at the end), or null when none
// is set. The caller frees it.
char *ns_getDupOfStripDomain_(void);

// The local host's official name: VIRTUAL_HOSTNAME when set, else the system
// host name resolved (kept after the first success). Null when it cannot be
// resolved. The text belongs to the name service (or the environment).
char *vq_getmyhostname2(void);

// 1 when the names are equal, ignoring case, over the length of the shorter
// one and both end or continue with '.' there; else 0 (also for a null name).
// So "hostA" equals "hosta.east.com", but "a.east" does not equal "a.west".
int equalHost_(const char *first, const char *second);

// Clean-up: frees the name and address caches. 0.
int destroyDnsCache(void);
// Clean-up: frees the settings texts kept by ns_init_. 0.
int cleanupInit(void);
