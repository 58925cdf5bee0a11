// Safe replacement of a file's contents.
#include "base/runtime/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

mode_t newFileMode(const char *path) {
    struct stat sb;
    if (stat(path, &sb) == 0) return sb.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

int replaceFile(const char *path, const std::function<bool(FILE *)> &write, const char **step) {
    const char *dummy;
    if (step == nullptr) step = &dummy;
    *step = "fopen";
    std::string tmp = std::string(path) + ".XXXXXX";
    std::vector<char> tmpName(tmp.begin(), tmp.end());
    tmpName.push_back('\0');
    mode_t mode = newFileMode(path);
    int fd = mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    FILE *fp = fdopen(fd, "w");
    if (fp == nullptr) {
        int saved = errno;
        close(fd);
        unlink(tmpName.data());
        errno = saved;
        return -1;
    }
    *step = "fwrite";
    bool ok = fchmod(fd, mode) == 0 && write(fp);
    ok = ok && fflush(fp) == 0 && fsync(fd) == 0;
    int saved = errno;
    ok = fclose(fp) == 0 && ok;
    if (ok && rename(tmpName.data(), path) != 0) {
        saved = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmpName.data());
        errno = saved;
        return -1;
    }
    return 0;
}
