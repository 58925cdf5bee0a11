// The invoker's own rights: the drop for good, taking on a named user, and
// opens under the invoker's ids.
#include "base/runtime/invoker_rights.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "base/runtime/os_shim.h"

namespace {

// The group list the group database gives `name` with primary group `gid`;
// only `gid` when the name is unknown or has no entry.
std::vector<gid_t> groupListOf(const char *name, gid_t gid) {
    std::vector<gid_t> groups(1, gid);
    if (name == nullptr || *name == '\0') return groups;
    int n = 32;
    for (int tries = 0; tries < 8; tries++) {
        groups.assign(static_cast<size_t>(n), 0);
        int got = n;
        if (getgrouplist(name, gid, groups.data(), &got) >= 0) {
            groups.resize(static_cast<size_t>(got));
            return groups;
        }
        if (got <= n) break;  // no growth asked for: give up on the database
        n = got;
    }
    groups.assign(1, gid);
    return groups;
}

// The invoker's user name, for its group list; null when unknown.
const char *invokerName(uid_t uid, struct passwd *pw, std::vector<char> *buf) {
    buf->assign(16384, '\0');
    struct passwd *res = nullptr;
    if (getpwuid_r(uid, pw, buf->data(), buf->size(), &res) != 0 || res == nullptr) return nullptr;
    return res->pw_name;
}

// Sets all three group ids, then all three user ids, to the given ones and
// checks the result; 0, or -1 with errno.
int setAllIds(uid_t uid, gid_t gid) {
    if (setresgid(gid, gid, gid) != 0) return -1;
    gid_t rg, eg, sg;
    if (getresgid(&rg, &eg, &sg) != 0) return -1;
    if (rg != gid || eg != gid || sg != gid) {
        errno = EPERM;
        return -1;
    }
    if (setresuid(uid, uid, uid) != 0) return -1;
    uid_t ru, eu, su;
    if (getresuid(&ru, &eu, &su) != 0) return -1;
    if (ru != uid || eu != uid || su != uid) {
        errno = EPERM;
        return -1;
    }
    return 0;
}

// 0 when neither the old effective group nor the old effective user can be
// taken back; -1 with errno EPERM otherwise. Root may take any group, so for
// a user id of 0 only the user is looked at.
int checkNoWayBack(uid_t oldEuid, gid_t oldEgid, uid_t uid, gid_t gid) {
    if (uid != 0 && oldEgid != gid && (setegid(oldEgid) == 0 || getegid() != gid)) {
        errno = EPERM;
        return -1;
    }
    if (oldEuid != uid && (seteuid(oldEuid) == 0 || geteuid() != uid)) {
        errno = EPERM;
        return -1;
    }
    return 0;
}

}  // namespace

int osDropToInvoker_(void) {
    const uid_t ruid = getuid();
    const gid_t rgid = getgid();
    const uid_t oldEuid = geteuid();
    const gid_t oldEgid = getegid();
    uid_t ru, eu, su;
    gid_t rg, eg, sg;
    if (getresuid(&ru, &eu, &su) != 0 || getresgid(&rg, &eg, &sg) != 0) return -1;
    if (eu == ruid && su == ruid && eg == rgid && sg == rgid && ruid != 0) return 0;
    if (oldEuid == 0 && ruid != 0) {
        struct passwd pw;
        std::vector<char> buf;
        const std::vector<gid_t> groups = groupListOf(invokerName(ruid, &pw, &buf), rgid);
        if (setgroups(groups.size(), groups.data()) != 0) return -1;
    }
    if (setAllIds(ruid, rgid) != 0) return -1;
    return checkNoWayBack(oldEuid, oldEgid, ruid, rgid);
}

int osBecomeUser_(uid_t uid, gid_t gid, const char *name) {
    const uid_t oldEuid = geteuid();
    const gid_t oldEgid = getegid();
    if (oldEuid == 0) {
        const std::vector<gid_t> groups = groupListOf(name, gid);
        if (setgroups(groups.size(), groups.data()) != 0) return -1;
    }
    if (setAllIds(uid, gid) != 0) return -1;
    return checkNoWayBack(oldEuid, oldEgid, uid, gid);
}

int osOpenAsInvoker_(const char *path, int flags, mode_t mode) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const int openFlags = flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const bool raised = osPrivilegedRun_() != 0;
    const uid_t euid = geteuid();
    const gid_t egid = getegid();
    if (raised) {
        // The group first: once the user is dropped the group may no longer
        // be set.
        if (setegid(getgid()) != 0 || seteuid(getuid()) != 0) {
            const int err = errno;
            if (seteuid(euid) != 0 || setegid(egid) != 0) _exit(255);
            errno = err;
            return -1;
        }
    }
    int fd = open(path, openFlags, mode);
    int err = errno;
    if (raised && (seteuid(euid) != 0 || setegid(egid) != 0)) _exit(255);
    if (fd >= 0 && !(flags & O_NONBLOCK)) {
        const int fl = fcntl(fd, F_GETFL);
        if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
            err = errno;
            close(fd);
            fd = -1;
        }
    }
    errno = err;
    return fd;
}

FILE *osFopenAsInvoker_(const char *path) {
    const int fd = osOpenAsInvoker_(path, O_RDONLY, 0);
    if (fd < 0) return nullptr;
    int err = osNotRegular_(fd);
    FILE *fp = err == 0 ? fdopen(fd, "r") : nullptr;
    if (fp == nullptr) {
        if (err == 0) err = errno;
        close(fd);
        errno = err;
    }
    return fp;
}
