#include "base/runtime/trusted_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <vector>

namespace {

// Owned by root or the effective user, and writable by neither group nor others.
bool trusted(const struct stat &st) {
    return (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int refuse(int fd, const char *text, const char **why) {
    if (fd >= 0) close(fd);
    if (why != nullptr) *why = text;
    errno = EPERM;
    return -1;
}

int failed(int fd, const char **why) {
    int err = errno;
    if (fd >= 0) close(fd);
    if (why != nullptr) *why = err == ELOOP ? "a symbolic link on the path" : strerror(err);
    errno = err;
    return -1;
}

}  // namespace

std::string trustedPath_(const char *path) {
    if (path == nullptr) return std::string();
    std::string full;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr) return std::string();
        full = cwd;
        full.push_back('/');
    }
    full.append(path);
    std::vector<std::string> parts;
    size_t p = 0;
    while (p < full.size()) {
        size_t e = full.find('/', p);
        if (e == std::string::npos) e = full.size();
        std::string part = full.substr(p, e - p);
        p = e + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string &part : parts) out += "/" + part;
    return out.empty() ? std::string("/") : out;
}

int trustedOpen_(const char *path, const char **why) {
    std::string clean = trustedPath_(path);
    if (clean.empty()) return failed(-1, why);
    if (clean == "/") {
        errno = EISDIR;
        return refuse(-1, "not a regular file", why);
    }
    int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return failed(-1, why);
    size_t p = 1;
    for (;;) {
        struct stat st;
        if (fstat(dir, &st) != 0) return failed(dir, why);
        if (!trusted(st)) return refuse(dir, "directory owner or mode not safe", why);
        size_t e = clean.find('/', p);
        std::string part = clean.substr(p, e == std::string::npos ? std::string::npos : e - p);
        if (e == std::string::npos) {
            int fd = openat(dir, part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return failed(dir, why);
            close(dir);
            if (fstat(fd, &st) != 0) return failed(fd, why);
            if (!S_ISREG(st.st_mode)) return refuse(fd, "not a regular file", why);
            if (!trusted(st)) return refuse(fd, "file owner or mode not safe", why);
            return fd;
        }
        int next = openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return failed(dir, why);
        close(dir);
        dir = next;
        p = e + 1;
    }
}

namespace {

// The descriptors that libraries still loaded came through, by handle. The
// dynamic loader knows such a library by the name "/proc/self/fd/N" and
// would hand it out again for that name: N must stay taken while it is
// loaded.
struct Loaded {
    void *handle;
    int fd;
};
std::mutex gLoadedMutex;
std::vector<Loaded> gLoaded;

std::string byFd(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

void *trustedLoad_(int fd, int flags) {
    std::lock_guard<std::mutex> lock(gLoadedMutex);
    void *h = dlopen(byFd(fd).c_str(), flags);
    bool known = false;
    for (const Loaded &l : gLoaded) known = known || l.handle == h;
    if (h == nullptr || known) {
        // Not loaded, or the same file was loaded before through a
        // descriptor still kept.
        close(fd);
        return h;
    }
    try {
        gLoaded.push_back(Loaded{h, fd});
    } catch (...) {
        dlclose(h);
        close(fd);
        return nullptr;
    }
    return h;
}

int trustedClose_(void *handle) {
    if (handle == nullptr) return 0;
    std::lock_guard<std::mutex> lock(gLoadedMutex);
    int rc = dlclose(handle);
    for (size_t i = 0; i < gLoaded.size(); i++) {
        if (gLoaded[i].handle != handle) continue;
        // Still loaded (other references, or a library that cannot be
        // unloaded): its descriptor stays.
        void *still = dlopen(byFd(gLoaded[i].fd).c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (still != nullptr) {
            dlclose(still);
            break;
        }
        close(gLoaded[i].fd);
        gLoaded.erase(gLoaded.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    return rc;
}
