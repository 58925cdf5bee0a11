// Safe replacement of a file's contents.
#include "base/runtime/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// The mode and group the new file takes: the old file's, without set-id
// bits, when it is a regular file that the writing user (or root) owns, so
// that nobody else decides who may change the new file; else a new file's.
struct NewFileAttrs {
    mode_t mode;
    gid_t group;  // (gid_t)-1: the creating process's
};

NewFileAttrs newFileAttrs(const char *path, bool keepOwn) {
    struct stat sb;
    if (keepOwn && lstat(path, &sb) == 0 && S_ISREG(sb.st_mode) && (sb.st_uid == geteuid() || sb.st_uid == 0))
        return {static_cast<mode_t>(sb.st_mode & 0777), sb.st_gid};
    mode_t mask = umask(0);
    umask(mask);
    return {static_cast<mode_t>(0666 & ~mask), static_cast<gid_t>(-1)};
}

int replace(const char *path, const std::function<bool(FILE *)> &write, const char **step, bool keepOwn) {
    const char *dummy;
    if (step == nullptr) step = &dummy;
    *step = "fopen";
    std::string tmp = std::string(path) + ".XXXXXX";
    std::vector<char> tmpName(tmp.begin(), tmp.end());
    tmpName.push_back('\0');
    const NewFileAttrs attrs = newFileAttrs(path, keepOwn);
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
    // The group first: changing it may clear permission bits. A group the
    // writer may not give leaves the creating process's.
    if (attrs.group != static_cast<gid_t>(-1) && fchown(fd, static_cast<uid_t>(-1), attrs.group) != 0) errno = 0;
    bool ok = fchmod(fd, attrs.mode) == 0 && write(fp);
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

}  // namespace

int replaceFile(const char *path, const std::function<bool(FILE *)> &write, const char **step) {
    return replace(path, write, step, true);
}

int replaceFileFresh(const char *path, const std::function<bool(FILE *)> &write, const char **step) {
    return replace(path, write, step, false);
}
