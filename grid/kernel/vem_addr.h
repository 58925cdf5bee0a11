// Host address look-ups of the grid kernel client, through the grid naming
// cache (grid/transport/naming_cache.h).
#pragma once

#include <cstdint>
#include <netdb.h>

// The host's address records (the first carries the canonical name), or null
// when the name does not resolve. Release with rukns_freeaddrinfo. The first
// call initialises the naming cache with the configuration's RUK_CONFDIR and
// RUK_PREFERRED_IP_MASK.
struct addrinfo *vem_getAddrinfoByName(const char *hostName);

// Fills the 256-byte socket address buffer with the name's first address
// (the rest zeroed); a null or unresolvable name gives the loopback address
// (IPv6 when the host has it). With vCluster set only the part before the
// first colon is looked up; a part of more than 255 characters is taken as
// unresolvable. 0, or -1 for a null buffer.
int gethostaddrex(void *addrBuf, const char *hostName);

// The name's first IPv4 address in network byte order, ordered by the
// preferred masks; 127.0.0.1 for a null name or one without address.
uint32_t gethostaddr(const char *hostName, const char *preferredMasks);
