#include "base/runtime/append_whole.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool appendWhole(int fd, const char *text, size_t len, ssize_t (*writeFn)(int, const void *, size_t)) {
    if (writeFn == nullptr) writeFn = ::write;
    ssize_t n;
    do {
        n = writeFn(fd, text, len);
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && static_cast<size_t>(n) == len) return true;
    if (n > 0) {
        off_t end = lseek(fd, 0, SEEK_CUR);
        struct stat sb;
        if (end >= n && fstat(fd, &sb) == 0 && sb.st_size == end && ftruncate(fd, end - n) != 0) {
            // The torn piece stays; nothing more can be done for it.
        }
    }
    return false;
}
