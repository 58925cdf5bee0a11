#include "grid/transport/plugin_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "grid/transport/grid_conf.h"
#include "grid/transport/grid_log.h"

namespace {

const char kMe[] = "gridPluginFile_()";

// Owned by root or the effective user, and writable by neither group nor others.
bool trusted(const struct stat &st) {
    return (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool refuse(const char *name, const char *why) {
    vem_syslog(3, "%s: plug-in %s refused: %s", kMe, name, why);
    errno = EPERM;
    return false;
}

// The real path of p, or empty with errno set.
std::string realOf(const std::string &p) {
    char buf[PATH_MAX];
    if (realpath(p.c_str(), buf) == nullptr) return std::string();
    return std::string(buf);
}

}  // namespace

const char *gridPluginDir_(const char *dir) {
    if (dir != nullptr && dir[0] != '\0') return dir;
    const char *env = rukconf_getenv("RUK_LIBDIR");
    return env != nullptr && env[0] != '\0' ? env : nullptr;
}

const char *gridPluginEnv_(const char *name) { return rukconf_secure() ? nullptr : getenv(name); }

char *gridPluginFile_(const char *name, const char *dir) {
    if (name == nullptr || name[0] == '\0') {
        errno = EINVAL;
        return nullptr;
    }
    const char *conf = gridPluginDir_(dir);
    std::string path = name;
    if (strchr(name, '/') == nullptr) {
        if (conf == nullptr) {
            refuse(name, "no plug-in directory is configured");
            return nullptr;
        }
        path.assign(conf);
        path.push_back('/');
        path.append(name);
    }
    std::string real = realOf(path);
    if (real.empty()) {
        if (errno != ENOENT) refuse(name, strerror(errno));
        return nullptr;
    }
    std::string home = real.substr(0, real.rfind('/'));
    if (home.empty()) home = "/";
    if (conf != nullptr) {
        std::string confReal = realOf(conf);
        if (confReal.empty() || confReal != home) {
            refuse(name, "not in the plug-in directory");
            return nullptr;
        }
    }
    struct stat st;
    if (stat(real.c_str(), &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) {
        refuse(name, "not a regular file");
        return nullptr;
    }
    if (!trusted(st)) {
        refuse(name, "file owner or mode not safe");
        return nullptr;
    }
    struct stat dst;
    if (stat(home.c_str(), &dst) != 0 || !trusted(dst)) {
        refuse(name, "directory owner or mode not safe");
        return nullptr;
    }
    char *out = strdup(real.c_str());
    if (out == nullptr) errno = ENOMEM;
    return out;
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
    char *real = gridPluginFile_(path, nullptr);
    if (real == nullptr) {
        if (logLoad) log(3, "%s: Failed to load %s due to %s", me, loadName, "an unsafe plug-in file");
        return PLUGIN_OPEN_LOADFAIL;
    }
    void *h = dlopen(real, RTLD_NOW);
    free(real);
    if (h == nullptr) {
        const char *why = loadName != nullptr ? dlerror() : nullptr;
        if (logLoad)
            log(3, "%s: Failed to load %s due to %s", me, loadName, why != nullptr ? why : "unknown error");
        return PLUGIN_OPEN_LOADFAIL;
    }
    void *e = dlsym(h, entryName);
    if (e == nullptr) {
        dlclose(h);
        return PLUGIN_OPEN_NOENTRY;
    }
    *handle = h;
    *entry = e;
    return PLUGIN_OPENED;
}

void gridPluginClose_(void *h) {
    if (h != nullptr) dlclose(h);
}
