// The DNS side of the older host look-up layer (base/hosts/hosts_file_cache.h,
// base/hosts/host_entry_cache.h): the host network filter, which ranks a
// host's addresses by an ordered list of address-range patterns, a look-up by
// name that keeps only the host's best address under that filter, and the
// system resolver's hostent look-ups guarded by a time-out.
//
// The guard is a resolver child of this layer's own (resolver_child.h, with
// hostent requests), separate from the name service's, so that a process may
// run both at once. It runs only while libHostLookupTimeout is 0 or more;
// nothing in this system sets it, so the look-ups normally go straight to the
// system resolver. The resolver is the one installed through
// nb_setHostentSeam_.
//
// Process-wide, unguarded state; the answers live in static storage.
#pragma once

#include <netdb.h>

// Look-up time-out of the guard in milliseconds; negative (the start value,
// -1) switches the guard off and stops a child that was started before.
extern int libHostLookupTimeout;

// Filter position of an address text: 0 when the filter has no patterns
// (every address as good as another); otherwise the index of the first
// pattern that contains the address, -1 when none does or the text is null or
// empty. -1 also when the environment start-up fails. A smaller position is a
// more wanted address.
int matchAddrWithVqdHostNetFilter(const char *text);

// The host of a name with the filter applied. Without filter patterns the
// resolver's own answer, its addresses ordered by the preferred IP masks;
// with patterns a static answer (valid until the next call) holding the
// official name and at most 35 aliases (each cut to 127 characters) and the
// best address alone. Null when the name does not resolve in time or no
// address passes the filter.
struct hostent *filteredGetHostByName(const char *name);

// The system resolver's answer for a name / a four-byte IPv4 address in
// network order, behind the guard: null when the guard says the resolution
// failed or timed out. A failure of the guard itself falls back to an
// unguarded look-up.
struct hostent *nb_gethostbyname(const char *name);
struct hostent *nb_gethostbyaddr(const void *addr);

// Asks this layer's resolver child whether the text (a host name when byName
// is non-zero, a dotted IPv4 address otherwise) resolves within timeoutMs
// milliseconds: 0 resolved in time, 1 failed in time, 2 time-out (the child
// is stopped; the next call starts another), 3 the guard itself failed.
int libResolveHostByDNS(const char *text, int byName, int timeoutMs);

// Stops this layer's resolver child, if any (for the clean-up and tests).
void libStopResolverChild(void);
