#include "rexec/file_xfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/automount_ops.h"
#include "base/wire/user_identity.h"
#include "rexec/mount_host.h"
#include "rexec/rfile_service.h"

namespace {

constexpr int kSetXfer = 23;
constexpr int kSetSys = 33;

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

void logSys(const char *call) {
    vq_syslog(LOG_ERR, msg(kSetSys, 2, "%s: %s() failed, %m."), "copyFile", call);
}
void logRemote(const char *call) {
    vq_syslog(LOG_ERR, msg(kSetSys, 3, "%s: %s() failed. %M."), "copyFile", call);
}

void trace(const char *fmt, const char *a, const char *b) {
    if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, fmt, a, b);
}

void identical(const xferInfo *x) {
    fprintf(stderr, msg(kSetXfer, 2302, "%s and %s are identical"), x->srcPath, x->dstPath);
    fprintf(stderr, "\n");
}

// The batch user into a new copy; null when it cannot be found.
char *batchUser() {
    char name[VQD_USER_NAMELEN];
    if (getVQDUser_(name, sizeof(name)) < 0) return nullptr;
    return putstr_(name);
}

const char *lastComponent(const char *path) {
    const char *slash = twc_strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Reading and writing ends of the copy loop: a local descriptor or a
// descriptor of the file service.
struct End {
    int fd;
    bool remote;
};

int readEnd(End e, char *buf, int n) {
    return e.remote ? vq_rread(e.fd, buf, n) : static_cast<int>(read(e.fd, buf, n));
}
int writeEnd(End e, const char *buf, int n) {
    return e.remote ? vq_rwrite(e.fd, buf, n) : static_cast<int>(write(e.fd, buf, n));
}
int closeEnd(End e) { return e.remote ? vq_rclose(e.fd) : close(e.fd); }

// Closes both ends after a failed transfer; the failure's error numbers
// stay for the caller (a file-service connection that ended with the
// failure has taken its descriptor with it).
void closeBoth(End src, End dst) {
    int err = vqerrno, sysErr = errno;
    closeEnd(src);
    closeEnd(dst);
    vqerrno = err;
    errno = sysErr;
}

// Copies until the source ends, then closes both ends. A failed read or a
// short write closes both ends and fails; so does a failed close of the
// destination.
int copyLoop(End src, End dst, char *buf) {
    for (;;) {
        int n = readEnd(src, buf, XFER_BUFSIZE);
        if (n < 0) {
            if (src.remote) {
                logRemote("vq_rread");
            } else {
                vqerrno = 69;
                logSys("read");
            }
            closeBoth(src, dst);
            return -1;
        }
        if (n == 0) break;
        int w = writeEnd(dst, buf, n);
        if (w != n) {
            if (dst.remote) {
                vq_syslog(LOG_ERR, msg(kSetSys, 10, "%s: %s(%d) failed. %M."), "copyFIle", "vq_rwrite", w);
            } else {
                vqerrno = 69;
                vq_syslog(LOG_ERR, msg(kSetSys, 9, "%s: %s(%d) failed, %m."), "copyFile", "write", w);
            }
            closeBoth(src, dst);
            return -1;
        }
    }
    closeEnd(src);
    // What the destination's close reports (a remote file server's write-back
    // included) decides whether the copy is complete; the source's does not.
    if (closeEnd(dst) < 0) {
        if (dst.remote) {
            logRemote("vq_rclose");
        } else {
            vqerrno = 69;
            logSys("close");
        }
        return -1;
    }
    return 0;
}

int localWriteFlags(const xferInfo *x) {
    return O_WRONLY | O_CREAT | O_CLOEXEC | ((x->options & XFER_APPEND) ? O_APPEND : O_TRUNC);
}

// The same-file question of an upload or a download; 0 identical (copy
// done), 1 go on, -1 failed.
int sameFile(xferInfo *x, const char *localPath, const char *remotePath, struct stat *localSt,
             struct stat *remoteSt, const char *remoteHost) {
    int rc = equivalentXferFile(x, localPath, remotePath, localSt, remoteSt, remoteHost);
    if (rc == 0) {
        identical(x);
        return 0;
    }
    if (rc < 0) {
        logRemote("equivalentXferFile");
        vq_rfterminate(remoteHost);
        return -1;
    }
    return 1;
}

int copyLocal(xferInfo *x, char *buf) {
    struct stat src, dst;
    trace("copyFile(), mystat_() for file '%s' on '%s'", x->srcPath, x->srcHost);
    if (mystat_(x->srcPath, &src, x->srcAddrs) < 0) {
        logSys("mystat_");
        return -1;
    }
    if (mystat_(x->dstPath, &dst, x->dstAddrs) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        identical(x);
        return 0;
    }
    trace("copyFile(), myopen_() for file '%s' on '%s'", x->srcPath, x->srcHost);
    int in = myopen_(x->srcPath, O_RDONLY | O_CLOEXEC, 0, x->srcAddrs);
    if (in < 0) {
        logSys("myopen_");
        return -1;
    }
    trace(" copyFile(), myopen_() for file '%s' on '%s'", x->dstPath, x->dstHost);
    int out = myopen_(x->dstPath, localWriteFlags(x), static_cast<int>(src.st_mode & 07777), x->dstAddrs);
    if (out < 0) {
        logSys("myopen_");
        close(in);
        return -1;
    }
    trace("copyFile(), begin copy from '%s' to '%s'", x->srcHost, x->dstHost);
    int rc = copyLoop({in, false}, {out, false}, buf);
    trace("copyFile(), end copy from '%s' to '%s'", x->srcHost, x->dstHost);
    return rc;
}

int upload(xferInfo *x, char *buf, int mode) {
    struct stat src, dst;
    trace("copyFile(), mystat_() for file '%s' on '%s'", x->srcPath, x->srcHost);
    if (mystat_(x->srcPath, &src, x->srcAddrs) < 0) {
        logSys("mystat_");
        return -1;
    }
    trace("copyFile(), vq_rstat() for file '%s' on '%s'", x->dstPath, x->dstHost);
    bool exists = vq_rstat(x->dstHost, x->dstPath, &dst) == 0;
    if (exists) {
        int rc = sameFile(x, x->srcPath, x->dstPath, &src, &dst, x->dstHost);
        if (rc <= 0) return rc;
    }
    vqerrno = 69;
    trace("copyFile(), myopen_() for file '%s' on '%s'", x->srcPath, x->srcHost);
    int in = myopen_(x->srcPath, O_RDONLY | O_CLOEXEC, 0, x->srcAddrs);
    if (in < 0) {
        logSys("myopen_");
        return -1;
    }
    int perm = static_cast<int>((exists ? dst.st_mode : src.st_mode) & 07777);
    int flags = (mode & XFER_NEWFILE) ? (O_RDWR | O_CREAT | O_EXCL | O_NOCTTY) : localWriteFlags(x);
    trace("copyFile(), vq_ropen_() for file '%s' on '%s'", x->dstPath, x->dstHost);
    int out = vq_ropen(x->dstHost, x->dstPath, flags, perm);
    if (out < 0) {
        close(in);
        logRemote("vq_ropen");
        return -1;
    }
    trace("copyFile(), begin copy from '%s' to '%s'", x->srcHost, x->dstHost);
    int rc = copyLoop({in, false}, {out, true}, buf);
    trace("copyFile(), end copy from '%s' to '%s'", x->srcHost, x->dstHost);
    return rc;
}

int download(xferInfo *x, char *buf) {
    struct stat src, dst;
    trace("copyFile(), vq_rstat() for file '%s' on '%s'", x->srcPath, x->srcHost);
    if (vq_rstat(x->srcHost, x->srcPath, &src) < 0) {
        logRemote("vq_rstat");
        return -1;
    }
    trace("copyFile(), mystat_() for file '%s' on '%s'", x->dstPath, x->dstHost);
    bool exists = mystat_(x->dstPath, &dst, x->dstAddrs) == 0;
    if (exists) {
        int rc = sameFile(x, x->dstPath, x->srcPath, &dst, &src, x->srcHost);
        if (rc <= 0) return rc;
    }
    vqerrno = 69;
    trace("copyFile(), vq_ropen() for file '%s' on '%s'", x->srcPath, x->srcHost);
    int in = vq_ropen(x->srcHost, x->srcPath, O_RDONLY, 0);
    if (in < 0) {
        logRemote("vq_ropen");
        return -1;
    }
    int perm = static_cast<int>((exists ? dst.st_mode : src.st_mode) & 07777);
    trace(" copyFile(), myopen_() for file '%s' on '%s'", x->dstPath, x->dstHost);
    int out = myopen_(x->dstPath, localWriteFlags(x), perm, x->dstAddrs);
    if (out < 0) {
        logSys("myopen_");
        vq_rclose(in);
        return -1;
    }
    trace("copyFile(), begin copy from '%s' to '%s'", x->srcHost, x->dstHost);
    int rc = copyLoop({in, true}, {out, false}, buf);
    trace(" copyFile(), end copy from '%s' to '%s'", x->srcHost, x->dstHost);
    return rc;
}

bool sameText(const char *a, const char *b) {
    return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

}  // namespace

int createXfer(xferInfo *x) {
    x->numFiles = 1;
    x->options = 0;
    x->srcAddrs = nullptr;
    x->dstAddrs = nullptr;
    return 0;
}

int destroyXfer(xferInfo *x) {
    for (char *p :
         {x->srcArg, x->dstArg, x->srcUser, x->dstUser, x->srcHost, x->dstHost, x->srcPath, x->dstPath})
        free(p);
    if (x->srcAddrs != nullptr) ns_freeaddrinfo(x->srcAddrs);
    if (x->dstAddrs != nullptr) ns_freeaddrinfo(x->dstAddrs);
    return 0;
}

int parseXferArg(const char *arg, char **user, char **host, char **path) {
    if (arg == nullptr || *arg == '\0') return -1;
    const char *colon = twc_strchr(arg + 1, ':');
    if (colon != nullptr && colon[-1] == '@') colon = nullptr;
    if (colon == nullptr) {
        if ((*user = batchUser()) == nullptr) return -1;
        const char *me = vq_getmyhostname2();
        *host = putstr_(me != nullptr ? me : "");
        *path = putstr_(arg);
        return 0;
    }
    std::string hostPart(arg, static_cast<size_t>(colon - arg));
    std::string userName;
    const char *at = twc_strchr(hostPart.c_str(), '@');
    if (at != nullptr) {
        userName.assign(hostPart.c_str(), static_cast<size_t>(at - hostPart.c_str()));
        hostPart.erase(0, static_cast<size_t>(at - hostPart.c_str()) + 1);
    }
    if (userName.empty()) {
        if ((*user = batchUser()) == nullptr) return -1;
    } else {
        *user = putstr_(userName.c_str());
    }
    // A host text beginning with '-' would reach the remote shell as an option.
    if (hostPart.empty() || hostPart[0] == '-') return -1;
    char official[1025];
    *host = putstr_(ns_getHostNameByName_(hostPart.c_str(), official, sizeof(official)) != nullptr
                        ? official
                        : hostPart.c_str());
    if (colon[1] == '\0') return -1;
    *path = putstr_(colon + 1);
    return 0;
}

int copyFile(xferInfo *x, char *buf, int mode) {
    vqerrno = 69;
    if (!sameText(x->srcUser, x->dstUser)) {
        vq_syslog(LOG_ERR, msg(kSetXfer, 6050, "%s: %s does not support account mapping using rcp"),
                  "copyFile", "JEX");
        return -1;
    }
    if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, "copyFile(), ns_getAddrinfoByName_() for '%s'", x->srcHost);
    if ((x->srcAddrs = ns_getAddrinfoByName_(x->srcHost)) == nullptr) {
        logSys("ns_getAddrinfoByName_");
        return -1;
    }
    if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, "copyFile(), ns_getAddrinfoByName_() for '%s'", x->dstHost);
    if ((x->dstAddrs = ns_getAddrinfoByName_(x->dstHost)) == nullptr) {
        logSys("ns_getAddrinfoByName_");
        return -1;
    }
    const char *me = vq_getmyhostname2();
    bool srcLocal = me != nullptr && sameText(x->srcHost, me);
    bool dstLocal = me != nullptr && sameText(x->dstHost, me);
    if (srcLocal && dstLocal) return copyLocal(x, buf);
    if (srcLocal) return upload(x, buf, mode);
    if (dstLocal) return download(x, buf);
    if (logclass & LC_FILE)
        vq_syslog(LOG_DEBUG, "copyFile() does not support third party transfers. Using rcp");
    vqerrno = 69;
    return -1;
}

int equivalentXferFile(xferInfo *x, const char *localPath, const char *remotePath, struct stat *localSt,
                       struct stat *remoteSt, const char *remoteHost) {
    char *names[] = {const_cast<char *>(remoteHost)};
    hostInfo *info = vq_gethostinfo(nullptr, nullptr, names, 1, 0);
    if (info == nullptr) return -1;
    const char *type = info->hostType != nullptr ? info->hostType : "";
    const char *windows = genParams_[GP_VQD_WINDOWS_HOST_TYPES].paramValue;
    if (windows != nullptr && *windows != '\0') {
        char *copy = strdup(windows);
        if (copy == nullptr) {
            vqerrno = 98;
            return -1;
        }
        bool found = false;
        char *save = nullptr;
        for (char *w = strtok_r(copy, " \t", &save); w != nullptr; w = strtok_r(nullptr, " \t", &save))
            if (strcmp(w, type) == 0) found = true;
        free(copy);
        if (found) return 1;
    } else {
        for (const char *t : {"NTX86", "NTX64", "NTIA64", "NTALPHA"})
            if (strcmp(t, type) == 0) return 1;
    }
    if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, "equivalentXferFile(), vq_getmnthost() for '%s'", localPath);
    const char *local = vq_getmnthost(localPath);
    if (local == nullptr) return -1;
    std::string localHost = local;
    if (logclass & LC_FILE)
        vq_syslog(LOG_DEBUG, "equivalentXferFile(),vq_rgetmnthost() for '%s' on '%s'", localPath, remoteHost);
    const char *remote = vq_rgetmnthost(remoteHost, remotePath);
    if (remote == nullptr) return -1;
    if (localSt->st_ino == remoteSt->st_ino &&
        strcmp(lastComponent(x->srcPath), lastComponent(x->dstPath)) == 0 &&
        equalHost_(localHost.c_str(), remote))
        return 0;
    return 1;
}
