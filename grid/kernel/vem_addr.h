// Host address look-up of the grid clients through the grid naming cache
// (grid/transport/naming_cache.h), which it initialises on its first call
// with the grid configuration's RUK_CONFDIR and RUK_PREFERRED_IP_MASK.
#pragma once

#include <netdb.h>

// The host's address records (the first carries the canonical name), or null
// when the name does not resolve. Release with rukns_freeaddrinfo.
struct addrinfo *vem_getAddrinfoByName(const char *hostName);
