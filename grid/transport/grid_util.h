// Small utilities of the grid library: an environment setter that frees the
// strings it replaces, a rename that retries, in-place lower-casing and an
// address look-up with a numeric port.
#pragma once

#include <netdb.h>

// Sets NAME=value in the environment; the string handed to putenv lives until
// the same name is set again through put_env (1,024 names are remembered).
// 0, -1 when memory runs out, or putenv's non-zero result.
int put_env(const char *name, const char *value);
// 1 when the environment's current value of name is the one put_env set.
int put_env_owns(const char *name);

// Renames with up to 50 attempts 100 ms apart, logging each failure. A source
// that has vanished ends the attempts with 0. 0, or -1 after 50 failures.
int saferename(const char *from, const char *to);

// Lower-cases the text in place and returns it; null gives null.
char *strlwr(char *text);

// getaddrinfo of host with the decimal port as service (none when the port is
// negative), then ordered by the preferred IP mask and the family option.
// The caller frees the result with freeaddrinfo. The look-up's code.
int my_getaddrinfoex_(const char *host, int port, int flags, int family, int socktype, struct addrinfo **res,
                      const char *mask, int options);
