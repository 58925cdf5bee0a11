#include "base/wire/automount_ops.h"

#include <fcntl.h>

int myopen_(const char *path, int flags, int mode, const struct addrinfo *) {
    return open(path, flags, mode);
}

int mystat_(const char *path, struct stat *st, const struct addrinfo *) { return stat(path, st); }
