// The older host look-up layer's exported look-ups, answered from the host
// entry cache (base/hosts/host_entry_cache.h). The records returned belong to
// the cache: a later call may change or reuse them. A null result leaves
// vqerrno as the cache set it (46 "Bad host name" when no source knows the
// host). Addresses are four-byte IPv4 addresses in network order.
#pragma once

#include <netdb.h>
#include <netinet/in.h>

#include "base/hosts/name_lookup_addr.h"

// Longest host name these calls take (127 characters).
#define HOST_NAME_MAX_LEN 127

// The host of a name (case ignored). A name of 128 characters or more gives
// vqerrno 46; an entry without an address (a DHCP client) gives null.
struct hostent *Gethostbyname_(const char *name);
// The same with look-up options (host_entry_cache.h); HOST_OPT_DHCP_RENEW is
// always added.
struct hostent *Gethostbyname_ex_(const char *name, int options);
// 1 when some source knows the host, else 0.
int isValidHost_(const char *name);
// The host's official name, or null.
char *getHostOfficialByName_(const char *name);
char *getHostOfficialByAddr_(const void *addr);
// The host's first address, or null (also for an address-less entry).
char *getHostFirstAddr_(const char *name);
// The host's entry, or null (by name also for an address-less entry).
struct hostent *getHostEntryByName_(const char *name);
struct hostent *getHostEntryByAddr_(const void *addr);
// As getHostFirstAddr_ and getHostOfficialByAddr_, renewing the entry first.
char *refreshHostAddr_(const char *name);
char *refreshHostName_(const void *addr);
// The host of an address; len and type are only logged.
struct hostent *Gethostbyaddr_(const void *addr, int len, int type);

// The local host's official name (VIRTUAL_HOSTNAME when set outside a
// privileged run, or the virtual cluster's host name in virtual-cluster
// mode); static storage of 128 bytes, or null when the system's host name is
// not known to any source.
char *vq_getmyhostname(void);

// The cache entry of an IPv4 socket address with its official name replaced
// by "name:port" when the peer's port (alt's, in host order, when given; else
// the socket's) is not the service's usual port basePort (network order),
// else by the name alone; at most 127 characters. Null when no source knows
// the address.
struct hostent *Gethostbyport_(const struct sockaddr_in *sin, const nsPeerPort *alt, int basePort);
