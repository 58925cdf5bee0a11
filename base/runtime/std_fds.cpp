#include "base/runtime/std_fds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int stdFdsOpen_(void) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number: fd itself, as those below it are open.
        // Read-only: a read of 0 gives end of input, as a closed one ends a
        // prompt or a question at once, and a write to 1 or 2 fails with
        // EBADF as it did on the closed descriptor, so a lost output is
        // still reported. Not close-on-exec: a standard descriptor is every
        // child's too, and it fails for them the same way.
        const int nul = open("/dev/null", O_RDONLY);
        if (nul < 0) return -1;
        if (nul != fd) {
            // Only where something else raced in: put the copy in place.
            const int placed = dup2(nul, fd);
            const int saved = errno;
            close(nul);
            errno = saved;
            if (placed < 0) return -1;
        }
    }
    return 0;
}

int fdAboveStd_(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

int pairAboveStd_(int fds[2]) {
    for (int i = 0; i < 2; ++i) {
        fds[i] = fdAboveStd_(fds[i]);
        if (fds[i] < 0) {
            const int saved = errno;
            close(fds[1 - i]);
            fds[0] = fds[1] = -1;
            errno = saved;
            return -1;
        }
    }
    return 0;
}
