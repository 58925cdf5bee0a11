// Files the invoker names, opened with the invoker's rights.
#include "cmd/qzrevive/invoker_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/runtime/invoker_rights.h"

int openInvokerFile_(const char *path, int *fd, struct stat *st) {
    *fd = -1;
    const int d = osOpenAsInvoker_(path, O_RDONLY, 0);
    if (d < 0) return INVOKER_FILE_UNREADABLE;
    if (fstat(d, st) != 0) {
        const int err = errno;
        close(d);
        errno = err;
        return INVOKER_FILE_UNREADABLE;
    }
    if (!S_ISREG(st->st_mode)) {
        close(d);
        errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
        return INVOKER_FILE_NOT_REGULAR;
    }
    *fd = d;
    return INVOKER_FILE_OK;
}

int readInvokerFile_(int fd, size_t limit, std::string *text) {
    text->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        if (static_cast<size_t>(n) > limit - text->size()) {
            errno = EFBIG;
            return -1;
        }
        try {
            text->append(buf, static_cast<size_t>(n));
        } catch (...) {
            errno = ENOMEM;
            return -1;
        }
    }
}
