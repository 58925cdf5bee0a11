// The older host look-up layer's entry cache: a fixed table of 6,000 host
// entries, each the answer for one host, filled from the cluster hosts file
// (base/hosts/hosts_file_cache.h) or, failing that, from DNS with the host
// network filter (base/hosts/filtered_lookup.h). Entries are renewed when
// their time-to-live runs out; when the table is full the least recently used
// entry gives way. In DHCP mode (VQD_DHCP_ENV or RUK_DHCP_ENV set) a
// host-attribute hook may keep address-less entries for DHCP clients.
//
// Official names are kept in unified form: the first strip-domain suffix of
// the environment start-up's list (stripDomains_) that ends the name is cut
// off, with the dot before it, and the name is lower-cased.
//
// The exported look-ups built on this table are in
// base/hosts/host_entry_lookup.h. Single-threaded: the table and the entries
// handed out are shared by all callers, and any later call may change or
// reuse an entry.
#pragma once

#include <netdb.h>

#include <ctime>

// One entry; its first member is used by callers as the host's hostent. A
// null official name marks a free slot.
struct hostNSCacheEnt {
    struct hostent he;  // owned strings and lists; name always in unified form
    time_t loadTime;    // when the entry was last filled
    time_t lastUse;     // when a look-up last handed it out
    int attributes;     // bits of the host-attribute hook
};

// The table.
struct hostNSCache {
    hostNSCacheEnt *slots;  // nSlots entries, allocated zeroed on first use
    int nSlots;             // 6000 once allocated
    int longTtl;            // seconds (86400)
    int shortTtl;           // seconds (86400; 0 in DHCP mode)
    time_t lastAttribRefresh;
};

// Number of slots and the default time-to-live.
#define HOST_CACHE_SLOTS 6000
#define HOST_CACHE_TTL 86400

// Look-up options (bit values).
#define HOST_OPT_FILE_ONLY 1    // no DNS when the hosts file has no answer
#define HOST_OPT_DHCP_RENEW 2   // in DHCP mode, an expired entry may be renewed
#define HOST_OPT_FORCE_RENEW 4  // renew even when not expired
#define HOST_OPT_NO_FILL 8      // return a found entry unchanged, else reserve a zeroed slot

// Attribute bits of the host-attribute hook.
#define HOST_ATTR_LONG_TTL 1     // 1 or 8: the long time-to-live
#define HOST_ATTR_DHCP_CLIENT 2  // may exist without an address
#define HOST_ATTR_FIXED 8        // also forbids an address-less entry

extern hostNSCache hostNSCache_;
// DHCP mode, decided when the table is allocated.
extern int flgDHCP;
// Host-attribute hook: (host name, null for all hosts; time-to-live in
// seconds) -> attribute bits, or -1 when it knows nothing. Null unless an
// embedding program sets it.
extern int (*getHostAttribFuncP)(const char *host, int ttl);
// Daemon identity an embedding daemon may set (0 here).
extern int daemonId;
// Slots examined by searches by name.
extern int nPERF_FindHostInCacheByNameCnt;

// Allocates the table on first use: 0, or -1 with vqerrno 23.
int initHostNSCache(void);

// The entry for a host name / a four-byte IPv4 address (network order), after
// filling or renewing it as the options say; null with vqerrno 3 (null
// argument), 23 (no memory) or 46 (no source knows the host; the table is
// unchanged).
hostNSCacheEnt *getHostNSEntByName(const char *name, int options);
hostNSCacheEnt *getHostNSEntByAddr(const void *addr, int options);

// Fill an entry from the hosts file, then DNS (unless HOST_OPT_FILE_ONLY or the
// environment variable DISABLE_HNAME_SERVER is set): 0, or -1 with vqerrno 46
// (no answer) or 23. By address, the name found must resolve forward; the
// queried address is added to the forward answer's addresses when missing.
int loadHostEntByName(const char *name, int options, hostNSCacheEnt *entry);
int loadHostEntByAddr(const void *addr, int options, hostNSCacheEnt *entry);

// Replaces the entry's contents by a deep copy of the answer with its official
// name unified, the load and use times set to now; the attributes kept when
// the unified name is the entry's own, else asked of the hook. 0, or -1 (the
// entry is left empty when the copy failed; vqerrno 23).
int packHostEnt(const struct hostent *hp, hostNSCacheEnt *entry);

// Releases an entry's strings and lists and clears its official name; the
// entry itself is not freed.
void freeHp(hostNSCacheEnt *entry);

// Makes an address-less entry (empty alias and address lists) whose official
// name is `name` (taken over). 0, or -1 with vqerrno 23 (name not taken).
int makeHostEntWithoutAddr(char *name, int attributes, hostNSCacheEnt *entry);

// The hook's answer, or -1 when no hook is set.
int getHostEntAttrib(const char *host, int ttl);

// Stores a caller's host record in the table (address-less when it has no
// address); returns the cache entry, or null.
struct hostent *setHostEntry_(const struct hostent *hp);

// Daily attribute refresh in DHCP mode.
void updateHostCacheAttrib_(void);

// DHCP mode (1 or 0) and the daemon identity.
int isInDHCPEnv(void);
int whichDaemonAmI(void);

// Cuts a name in place at its first '.'; returns it.
char *stripDomain_(char *name);

// Releases the table; the next look-up allocates a new one. DHCP mode, the
// hook and the hosts-file hash cache stay. 0.
int cleanupHostCache(void);
