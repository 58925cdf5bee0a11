// File operations on paths that may live on another host. The caller names
// the host the file lives on (its address list from the name service, or
// null); these members open and examine the path itself.
#pragma once

#include <netdb.h>
#include <sys/stat.h>

// open(2) of the path: the descriptor, or -1 with errno.
int myopen_(const char *path, int flags, int mode, const struct addrinfo *host);
// stat(2) of the path: 0, or -1 with errno.
int mystat_(const char *path, struct stat *st, const struct addrinfo *host);
