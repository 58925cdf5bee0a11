#include "base/runtime/append_whole.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the rest of a text that a short write cut, retrying after signals;
// false when a write fails or takes nothing.
bool writeRest(int fd, const char *text, size_t len, ssize_t (*writeFn)(int, const void *, size_t)) {
    while (len > 0) {
        ssize_t n = writeFn(fd, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool appendWhole(int fd, const char *text, size_t len, ssize_t (*writeFn)(int, const void *, size_t)) {
    if (writeFn == nullptr) writeFn = ::write;
    ssize_t n;
    do {
        n = writeFn(fd, text, len);
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && static_cast<size_t>(n) == len) return true;
    if (n > 0) {
        struct stat sb;
        // A pipe, a terminal or a socket takes a long text in pieces when a
        // signal comes while it waits for room: the rest follows.
        if (fstat(fd, &sb) == 0 && !S_ISREG(sb.st_mode))
            return writeRest(fd, text + n, len - static_cast<size_t>(n), writeFn);
        off_t end = lseek(fd, 0, SEEK_CUR);
        if (end >= n && fstat(fd, &sb) == 0 && sb.st_size == end && ftruncate(fd, end - n) != 0) {
            // The torn piece stays; nothing more can be done for it.
        }
    }
    return false;
}
