#include "grid/transport/plugin_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/runtime/trusted_file.h"
#include "grid/transport/grid_conf.h"
#include "grid/transport/grid_log.h"

namespace {

const char kMe[] = "gridPluginFile_()";

void refuse(const char *name, const char *why) {
    vem_syslog(3, "%s: plug-in %s refused: %s", kMe, name, why);
    errno = EPERM;
}

}  // namespace

const char *gridPluginDir_(const char *dir) {
    if (dir != nullptr && dir[0] != '\0') return dir;
    const char *env = rukconf_getenv("RUK_LIBDIR");
    return env != nullptr && env[0] != '\0' ? env : nullptr;
}

const char *gridPluginEnv_(const char *name) { return rukconf_getenv(name); }

int gridPluginFd_(const char *name, const char *dir, std::string *path) {
    if (name == nullptr || name[0] == '\0') {
        errno = EINVAL;
        return -1;
    }
    const char *conf = gridPluginDir_(dir);
    std::string given = name;
    if (strchr(name, '/') == nullptr) {
        if (conf == nullptr) {
            refuse(name, "no plug-in directory is configured");
            return -1;
        }
        given.assign(conf);
        given.push_back('/');
        given.append(name);
    }
    std::string clean = trustedPath_(given.c_str());
    if (clean.empty()) {
        refuse(name, strerror(errno));
        return -1;
    }
    if (conf != nullptr) {
        std::string home = clean.substr(0, clean.rfind('/'));
        if (home.empty()) home = "/";
        if (home != trustedPath_(conf)) {
            refuse(name, "not in the plug-in directory");
            return -1;
        }
    }
    const char *why = nullptr;
    int fd = trustedOpen_(clean.c_str(), &why);
    if (fd < 0) {
        int err = errno;
        if (err != ENOENT) refuse(name, why != nullptr ? why : strerror(err));
        errno = err;
        return -1;
    }
    if (path != nullptr) *path = clean;
    return fd;
}

char *gridPluginFile_(const char *name, const char *dir) {
    std::string path;
    int fd = gridPluginFd_(name, dir, &path);
    if (fd < 0) return nullptr;
    close(fd);
    char *out = strdup(path.c_str());
    if (out == nullptr) errno = ENOMEM;
    return out;
}

void *gridPluginLoad_(const char *name, const char *dir, int flags) {
    int fd = gridPluginFd_(name, dir, nullptr);
    if (fd < 0) return nullptr;
    return trustedLoad_(fd, flags);
}

int gridPluginOpen_(const char *path, plugin_log_func log, const char *me, const char *library,
                    const char *loadName, const char *entryName, void **handle, void **entry) {
    struct stat st;
    if (stat(path, &st) != 0) {
        int err = errno;
        if (err != ENOENT && log != nullptr) {
            errno = err;
            log(4, "%s: %s <%s> lstat failed: <%d> (%m)", me, library, path, err);
        }
        return PLUGIN_OPEN_NOPATH;
    }
    if (!S_ISREG(st.st_mode)) {
        if (log != nullptr) log(7, "%s: %s <%s> is not a regular file", me, library, path);
        return PLUGIN_OPEN_NOPATH;
    }
    bool logLoad = log != nullptr && loadName != nullptr;
    int fd = gridPluginFd_(path, nullptr, nullptr);
    if (fd < 0) {
        if (logLoad) log(3, "%s: Failed to load %s due to %s", me, loadName, "an unsafe plug-in file");
        return PLUGIN_OPEN_LOADFAIL;
    }
    void *h = trustedLoad_(fd, RTLD_NOW);
    if (h == nullptr) {
        const char *why = loadName != nullptr ? dlerror() : nullptr;
        if (logLoad)
            log(3, "%s: Failed to load %s due to %s", me, loadName, why != nullptr ? why : "unknown error");
        return PLUGIN_OPEN_LOADFAIL;
    }
    void *e = dlsym(h, entryName);
    if (e == nullptr) {
        trustedClose_(h);
        return PLUGIN_OPEN_NOENTRY;
    }
    *handle = h;
    *entry = e;
    return PLUGIN_OPENED;
}

void gridPluginClose_(void *h) {
    trustedClose_(h);
}
