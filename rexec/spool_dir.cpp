#include "rexec/spool_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/twobyte.h"

namespace {

constexpr size_t kChildPathMax = 4095;
constexpr size_t kSpoolDirMax = 4095;
constexpr size_t kFullPathMax = 8192;

// True when a "/"- or "\"-separated component of path is ".." or, after the
// first component, ".". Either would lead the system through the component
// before it: with "lnk/." a link there would be followed to reach what is
// created or removed. A leading "." is the working directory itself.
bool hasDotComponent(const char *path) {
    const char *p = path;
    while (*p != '\0') {
        const char *e = p;
        while (*e != '\0' && *e != '/' && *e != '\\') e++;
        if (e - p == 2 && p[0] == '.' && p[1] == '.') return true;
        if (e - p == 1 && p[0] == '.' && p != path) return true;
        p = *e != '\0' ? e + 1 : e;
    }
    return false;
}

// An existing ancestor that is a symbolic link the system's administrator or
// the running user made (as /var/run to /run) and that leads to a directory:
// it is followed. A link anyone else made is not.
bool isTrustedLinkToDir(const std::string &path, const struct stat &link) {
    if (!S_ISLNK(link.st_mode) || (link.st_uid != 0 && link.st_uid != geteuid())) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory reached without following a link in the last component.
bool isDirNoFollow(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The last "/" or "\" of text, or null.
const char *lastSeparator(const char *text) {
    const char *s = twc_strrchr(text, '/');
    const char *b = twc_strrchr(text, '\\');
    return (b != nullptr && (s == nullptr || b > s)) ? b : s;
}

// Empties the open directory dfd (taking it over) whose path is pathLen
// characters long. Entries are reached relative to dfd, so a directory
// renamed or replaced by a link meanwhile never leads elsewhere.
void emptyDir(int dfd, size_t pathLen, int recurse) {
    DIR *d = fdopendir(dfd);
    if (d == nullptr) {
        close(dfd);
        return;
    }
    int fd = dirfd(d);
    while (struct dirent *e = readdir(d)) {
        const char *name = e->d_name;
        if (name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        size_t childLen = pathLen + 1 + strlen(name);
        if (childLen > kChildPathMax) continue;
        struct stat st;
        if (recurse && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            fchmodat(fd, name, 0700, AT_SYMLINK_NOFOLLOW);
            int cfd = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (cfd >= 0) emptyDir(cfd, childLen, recurse);
        }
        unlinkat(fd, name, AT_REMOVEDIR);
        unlinkat(fd, name, 0);
    }
    closedir(d);
}

void putMsg(char *msg, size_t size, const char *fmt, const char *a, const char *b, const char *c) {
    if (size > 0) snprintf(msg, size, fmt, a, b, c);
}

}  // namespace

int rmDirAndFiles(const char *path) { return rmDirAndFilesEx(path, 0); }

int rmDirAndFilesEx(const char *path, int recurse) {
    if (path == nullptr || path[0] == '\0' || hasDotComponent(path)) {
        errno = EINVAL;
        return -1;
    }
    // A trailing "/" would make the system follow a link named by the path.
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return unlink(p.c_str()) == 0 ? 0 : -1;
    // Owner access is all removal needs; a directory that cannot be emptied
    // is not left open to every user.
    fchmodat(AT_FDCWD, p.c_str(), 0700, AT_SYMLINK_NOFOLLOW);
    int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    emptyDir(fd, p.size(), recurse);
    return rmdir(p.c_str()) == 0 ? 0 : -1;
}

int createSpoolSubDir(const char *path) {
    if (path == nullptr || hasDotComponent(path)) return -1;
    const char *sep = lastSeparator(path);
    if (sep == nullptr || sep == path) return 0;
    std::string dir(path, static_cast<size_t>(sep - path));
    // Repeated separators before the file name would make the system follow
    // a link at the end of the directory part.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    if (dir.size() > kSpoolDirMax) return -1;
    mode_t old = umask(0);
    int rc = 0;
    if (!isDirNoFollow(dir)) {
        const char *psep = lastSeparator(dir.c_str());
        std::string parent = psep != nullptr ? dir.substr(0, static_cast<size_t>(psep - dir.c_str())) : "";
        // The shared parent is sticky: users share it but cannot remove or
        // rename each other's entries.
        if (!parent.empty() && !isDirNoFollow(parent) && mkdir(parent.c_str(), 01777) != 0) rc = -1;
        if (rc == 0 && mkdir(dir.c_str(), 0755) != 0) rc = -1;
    }
    umask(old);
    return rc;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Moves the trimmed text [b, e) to the start of text.
void keepTrimmed(char *text, const char *b, const char *e) {
    while (b < e && isBlank(*b)) b++;
    while (e > b && isBlank(e[-1])) e--;
    size_t n = static_cast<size_t>(e - b);
    memmove(text, b, n);
    text[n] = '\0';
}

}  // namespace

void getUnixPath(char *text, const char *pattern) {
    if (text == nullptr || pattern == nullptr) return;
    const char *at = strstr(text, pattern);
    if (at != nullptr) keepTrimmed(text, text, at);
}

void getNTPath(char *text, const char *pattern) {
    if (text == nullptr || pattern == nullptr) return;
    const char *at = strstr(text, pattern);
    if (at != nullptr) keepTrimmed(text, at + strlen(pattern), at + strlen(at));
}

int createFullPath(const char *path, char *msg, size_t size) {
    static const char me[] = "createFullPath";
    if (path == nullptr || msg == nullptr) return -1;
    size_t len = strlen(path);
    if (len == 0 || len > kFullPathMax) return -1;
    if (size > 0) msg[0] = '\0';
    std::string copy(path);
    if (copy.back() == '/' || copy.back() == '\\') copy.pop_back();
    if (hasDotComponent(copy.c_str())) {
        putMsg(msg, size, "%s: mkdir failed, error=%s, %s", me, strerror(EINVAL), copy.c_str());
        return -1;
    }
    std::vector<std::string> created;  // in the order of creation
    int count = 0;
    bool failed = false;
    for (const char *p = copy.empty() ? nullptr : twc_strchr(copy.c_str() + 1, '/'); p != nullptr && !failed;
         p = twc_strchr(p + 1, '/')) {
        std::string prefix(copy.c_str(), static_cast<size_t>(p - copy.c_str()));
        struct stat st;
        if (lstat(prefix.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode) || isTrustedLinkToDir(prefix, st)) continue;
            // Any other link is not followed to reach the directories made
            // below it.
            putMsg(msg, size, "%s: stat failed, error=%s, %s", me, strerror(S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR),
                   prefix.c_str());
            failed = true;
        } else if (mkdir(prefix.c_str(), 0700) == 0) {
            created.push_back(prefix);
            count++;
        } else {
            // What appeared there meanwhile must be a directory, never a link
            // into which the levels below would be made.
            int err = errno;
            if (err == EEXIST && lstat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            putMsg(msg, size, "%s: mkdir failed, error=%s, %s", me, strerror(err), prefix.c_str());
            failed = true;
        }
    }
    if (!failed && !copy.empty()) {
        struct stat st;
        if (lstat(copy.c_str(), &st) != 0) {
            if (mkdir(copy.c_str(), 0700) == 0) {
                count++;
            } else if (errno != EEXIST) {
                putMsg(msg, size, "%s: mkdir failed, error=%s, %s", me, strerror(errno), copy.c_str());
                failed = true;
            }
        } else if (!S_ISDIR(st.st_mode)) {
            failed = true;
        }
    }
    if (!failed && my_access(copy.empty() ? "/" : copy.c_str(), 7, 0) != 0) {
        putMsg(msg, size, "%s: mkdir failed, error=%s, %s", me, strerror(EACCES), copy.c_str());
        failed = true;
    }
    if (!failed) return count;
    for (auto it = created.rbegin(); it != created.rend(); ++it) rmdir(it->c_str());
    return -1;
}

int my_access(const char *path, int mode, int retry) {
    static const char me[] = "my_access";
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG2, "%s: enter...", me);
    if (path == nullptr) return -1;
    if (retry < 0) retry = 0;
    uid_t ruid = getuid(), euid = geteuid();
    gid_t rgid = getgid(), egid = getegid();
    if (logclass & LC_FILE) {
        vq_syslog(LOG_DEBUG2, "%s: the file or directory to check accessiblity is %s", me, path);
        vq_syslog(LOG_DEBUG, "%s:real uid=%d, real gid=%d, effective uid=%d, effective gid=%d", me,
                  static_cast<int>(ruid), static_cast<int>(rgid), static_cast<int>(euid), static_cast<int>(egid));
    }
    if (ruid == euid && rgid == egid) {
        if (logclass & LC_FILE)
            vq_syslog(LOG_DEBUG, "%s: effective uid/gid is equal to real uid/gid, using access()", me);
        for (int i = 0; i <= retry; i++)
            if (access(path, mode) == 0) return 0;
        return -1;
    }
    struct stat st;
    int got = -1;
    for (int i = 0; i <= retry && got != 0; i++) got = stat(path, &st);
    if (got != 0) {
        if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, "%s: stat() failed, errno=%d", me, errno);
        return -1;
    }
    if (logclass & LC_FILE)
        vq_syslog(LOG_DEBUG, "%s: The owner of the file or directory <%s> is %d, the group is %d, the mode is %o", me,
                  path, static_cast<int>(st.st_uid), static_cast<int>(st.st_gid),
                  static_cast<unsigned>(st.st_mode));
    mode &= 7;
    if (mode == 0) return 0;
    if (euid == 0 && ((mode & 1) == 0 || (st.st_mode & 0111) != 0)) return 0;
    int bits;
    if (euid == st.st_uid) {
        bits = (st.st_mode >> 6) & 7;
    } else if (egid == st.st_gid) {
        bits = (st.st_mode >> 3) & 7;
    } else {
        int n = getgroups(0, nullptr);
        if (n < 0) {
            if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, "%s: getgroups() failed, errno=%d", me, errno);
            return -1;
        }
        std::vector<gid_t> groups(static_cast<size_t>(n) + 1);
        n = getgroups(n, groups.data());
        bool member = false;
        for (int i = 0; i < n && !member; i++) member = groups[static_cast<size_t>(i)] == st.st_gid;
        bits = member ? (st.st_mode >> 3) & 7 : st.st_mode & 7;
    }
    return (bits & mode) == mode ? 0 : -1;
}
