// Socket-address helpers: the process-wide IPv6-support switch and the
// resolver call that honours it.
#pragma once

#include <netdb.h>

// Stores the IPv6-support switch (0 off: every look-up is forced to IPv4) and
// returns it.
int controlSupport4IPv6(int on);

// getaddrinfo with hints of flags and socket type, and the family when IPv6
// support is on (IPv4 when it is off). The service is the decimal port when
// port is 0 or more, none when negative. Returns getaddrinfo's code; the list
// is the caller's (freed with freeaddrinfo).
int my_getaddrinfo_(const char *host, int port, int flags, int family, int socktype,
                    struct addrinfo **res);
