#include "rexec/portable_errno.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

const int errno_map[ERRNO_MAP_SIZE] = {
    0,           EPERM,           ENOENT,          ESRCH,        EINTR,        EIO,
    ENXIO,       E2BIG,           ENOEXEC,         EBADF,        ECHILD,       EAGAIN,
    ENOMEM,      EACCES,          EFAULT,          ENOTBLK,      EBUSY,        EEXIST,
    EXDEV,       ENODEV,          ENOTDIR,         EISDIR,       EINVAL,       ENFILE,
    EMFILE,      ENOTTY,          ETXTBSY,         EFBIG,        ENOSPC,       ESPIPE,
    EROFS,       EMLINK,          EPIPE,           EDOM,         ERANGE,       EWOULDBLOCK,
    EINPROGRESS, EALREADY,        ENOTSOCK,        EDESTADDRREQ, EMSGSIZE,     EPROTOTYPE,
    ENOPROTOOPT, EPROTONOSUPPORT, ESOCKTNOSUPPORT, EOPNOTSUPP,   EPFNOSUPPORT, EAFNOSUPPORT,
    EADDRINUSE,  EADDRNOTAVAIL,   ENETDOWN,        ENETUNREACH,  ENETRESET,    ECONNABORTED,
    ECONNRESET,  ENOBUFS,         EISCONN,         ENOTCONN,     ESHUTDOWN,    ETOOMANYREFS,
    ETIMEDOUT,   ECONNREFUSED,    ELOOP,           ENAMETOOLONG, EHOSTDOWN,    EHOSTUNREACH,
    ENOTEMPTY,   ESTALE,          EREMOTE,         EDEADLK,      ENOLCK,       ENOSYS,
};

int errnoEncode_(int localErr) {
    if (localErr < 0) return localErr;
    for (int i = 0; i < ERRNO_MAP_SIZE; i++)
        if (errno_map[i] == localErr) return i;
    return localErr < ERRNO_MAP_SIZE ? 0 : localErr;
}

int errnoDecode_(int portable) {
    if (portable < 0) return portable;
    if (portable < ERRNO_MAP_SIZE) return errno_map[portable];
    // glibc answers "Unknown error N" for numbers it has no text for.
    char buf[128];
    const char *text = strerror_r(portable, buf, sizeof(buf));
    if (text == nullptr || strncmp(text, "Unknown error", 13) == 0) return 0;
    return portable;
}
