// The logging module (see log.h).
//
// Files are opened for every line with O_NOFOLLOW (O_EXCL when created) and
// checked on the open descriptor (a regular file with one link) before they
// are written, chmod-ed or given away, so that a link planted under the
// log's name never redirects a root process's writes or ownership changes.
// In the temporary directory, which every user may write, a log file must
// also be the process's own, and one made there is for its owner alone.
//
// Each line is built whole and written with one append, so that lines of
// processes sharing a file never run into each other; a line the file does
// not take goes to the system log.
#include "base/runtime/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/runtime/append_whole.h"
#include "base/runtime/clock.h"
#include "base/conf/env_file.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/syslog_seam.h"
#include "base/runtime/twobyte.h"
#include "base/wire/user_identity.h"
#include "base/runtime/vq_errno.h"

namespace {

enum LogKind { KIND_MAIN = 0, KIND_PERF = 1, KIND_QUERY = 2 };

const char *const kNameFormats[] = {"%s/%s.log.%s", "%s/%s.perflog.%s", "%s/%s.querylog.%s"};

constexpr size_t kBaseNameSize = 256;
constexpr size_t kIdentSize = 10;
constexpr size_t kDirLimit = 1024;  // longest directory an open accepts
constexpr size_t kSysTextSize = 32768;
constexpr size_t kExpandSize = 4096;
// Run of identical system-log texts after which the text is sent again.
constexpr int kSysRepeatLimit = 10;
// Up to this many backups the rotation shifts every number; beyond it only
// the backups that exist are looked at, so that a huge count cannot stall a
// message for hours of failing renames.
constexpr int kPlainShiftLimit = 4096;

struct LogState {
    char logfile[LOG_NAME_SIZE] = {};
    char perflogfile[LOG_NAME_SIZE] = {};
    char querylogfile[LOG_NAME_SIZE] = {};
    char dirpath[kDirLimit + 1] = {};
    char baseName[kBaseNameSize] = {};
    char logident[kIdentSize] = {};
    int log_dest = LOG_DEST_SYSLOG;
    int logmaxsize = 0;
    int logbackup = 0;
    time_t lastRotateTime = 0;
    char lastSysText[kSysTextSize] = {};
    int sysRepeat = 0;
    char sysText[kSysTextSize] = {};
    char expanded[kExpandSize] = {};
    char argvText[128] = {};
    int sysLogCs = 0;
    ssize_t (*writeFn)(int, const void *, size_t) = ::write;
};

LogState &st() {
    static LogState s;
    return s;
}

char *fileOf(int kind) {
    LogState &s = st();
    switch (kind) {
    case KIND_PERF: return s.perflogfile;
    case KIND_QUERY: return s.querylogfile;
    default: return s.logfile;
    }
}

// Composes a file name; false when it does not fit the buffer.
bool compose(char *buf, size_t size, const char *fmt, const char *dir, const char *base,
             const char *host) {
    int n = snprintf(buf, size, fmt, dir, base, host);
    if (n < 0 || (size_t)n >= size) {
        buf[0] = '\0';
        return false;
    }
    return true;
}

bool backupName(char *buf, size_t size, const char *dir, const char *ident, const char *host,
                int n) {
    int len = snprintf(buf, size, "%s/%s.log.%s.%d", dir, ident, host, n);
    return len >= 0 && (size_t)len < size;
}

bool levelOn(int level) {
    if (level < 0 || level > 30)
        return false;
    return (getCurLogMask() >> level) & 1;
}

bool runsAsRoot() { return geteuid() == 0; }

bool isLonelyRegular(const struct stat &sb) { return S_ISREG(sb.st_mode) && sb.st_nlink == 1; }

const char *tempDir() { return vqTmpDir_ && *vqTmpDir_ ? vqTmpDir_ : "/tmp"; }

// True for a file right in the temporary directory, where every user may
// plant a file under the log's name.
bool inSharedDir(const char *path) {
    const char *slash = strrchr(path, '/');
    if (slash == nullptr)
        return false;
    std::string_view dir(path, static_cast<size_t>(slash - path));
    std::string_view tmp = tempDir();
    while (tmp.size() > 1 && tmp.back() == '/')
        tmp.remove_suffix(1);
    return dir == tmp;
}

// A file in the shared directory is written only when it is the process's
// own, or, for root, the log owner's that it hands its files to.
bool ownerAccepted(uid_t owner) {
    if (owner == geteuid())
        return true;
    uid_t uid;
    gid_t gid;
    return runsAsRoot() && getAdminID(&uid, &gid) == 0 && owner == uid;
}

// Opens a log file for appending without following a link; creates it
// (exclusively, mode 0666 less the umask; 0600 in the temporary directory)
// when it does not exist. The open file must be a regular file with one
// link, and in the temporary directory one of an accepted owner. Returns the
// descriptor or -1 (errno ELOOP for a link, EISDIR/EINVAL for other refused
// files); *created tells whether this call made the file.
int openAppend(const char *path, bool *created) {
    *created = false;
    const bool shared = inSharedDir(path);
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = open(path, flags);
        if (fd >= 0 || errno != ENOENT)
            break;
        fd = open(path, flags | O_CREAT | O_EXCL, shared ? 0600 : 0666);
        if (fd >= 0) {
            *created = true;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (fd < 0)
        return -1;
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !isLonelyRegular(sb) || (shared && !*created && !ownerAccepted(sb.st_uid))) {
        close(fd);
        *created = false;
        errno = EINVAL;
        return -1;
    }
    // Appends must block like ordinary file writes.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// Sets the mode of a file the open made or took; a file in the temporary
// directory keeps the mode it was made with.
void setMode(int fd, const char *path, mode_t mode) {
    if (inSharedDir(path))
        return;
    if (fchmod(fd, mode) != 0) {
        // The mode stays as created; the file is still usable.
    }
}

// True for the failures of openAppend that mean "this name is not a usable
// file" (a link, a directory, a file with several links), as opposed to
// "cannot be reached" (permissions, read-only file system, ...).
bool refusedFile(int err) {
    return err == ELOOP || err == EISDIR || err == EINVAL || err == EMLINK || err == ENXIO;
}

void giveToAdmin(int fd) {
    uid_t uid;
    gid_t gid;
    if (runsAsRoot() && getAdminID(&uid, &gid) == 0 && fchown(fd, uid, gid) != 0) {
        // Ownership stays with the process; the file is still usable.
    }
}

// The temporary-directory fall-back: points dirpath and the kind's file name
// at the temporary directory and opens (or creates) the file there. Returns
// the descriptor or -1.
int openInTempDir(char *file, int kind, const char *host, bool *created) {
    LogState &s = st();
    const char *tmp = tempDir();
    mystrncpy(s.dirpath, tmp, sizeof s.dirpath);
    if (!compose(file, LOG_NAME_SIZE, kNameFormats[kind], tmp, s.baseName, host))
        return -1;
    return openAppend(file, created);
}

// Opens (creating when needed) the kind's file, falling back to the
// temporary directory when it cannot be reached; sets its mode and, for a
// file made here by root, its owner. 0 or -1.
int openLogFile(char *file, int kind, const char *host) {
    LogState &s = st();
    bool created = false;
    int fd = openAppend(file, &created);
    if (fd < 0) {
        if (refusedFile(errno))
            return -1;
        fd = openInTempDir(file, kind, host, &created);
        if (fd < 0)
            return -1;
    }
    int mask = getCurLogMask();
    bool wide = kind == KIND_MAIN && (strcmp(s.baseName, "jex") == 0 || (mask >= 255 && mask <= 2047));
    setMode(fd, file, wide ? 0666 : 0644);
    if (created)
        giveToAdmin(fd);
    close(fd);
    if (kind == KIND_MAIN)
        s.log_dest = LOG_DEST_FILE;
    return 0;
}

void openSyslog(const char *ident) {
    vqsl_openlog(ident, LOG_PID, LOG_DAEMON);
    vqsl_setlogmask(getCurLogMask());
}

void openLog(int kind, const char *name, const char *dir, int toStderr, const char *maskName) {
    LogState &s = st();
    char *file = fileOf(kind);

    const char *slash = name ? twc_strrchr(name, '/') : nullptr;
    const char *base = slash ? slash + 1 : (name ? name : "");
    mystrncpy(s.baseName, base, sizeof s.baseName);
    mystrncpy(s.logident, s.baseName, sizeof s.logident);
    critSectInit_(&s.sysLogCs);
    char *msg = nullptr;
    setCurLogMask_(getLogMask(&msg, maskName));
    // getLogMask's buffer is overwritten by the next call; keep the text.
    char maskMsg[512];
    mystrncpy(maskMsg, msg ? msg : "", sizeof maskMsg);

    bool toSyslog = false;
    if (dir && strlen(dir) > kDirLimit) {
        toSyslog = true;
    } else if (toStderr) {
        s.log_dest = LOG_DEST_STDERR;
        return;
    } else if (!dir || !*dir) {
        toSyslog = true;
    } else {
        mystrncpy(s.dirpath, dir, sizeof s.dirpath);
        const char *host = vq_getmyhostname2();
        if (!host || !compose(file, LOG_NAME_SIZE, kNameFormats[kind], dir, s.baseName, host)) {
            toSyslog = true;
        } else {
            struct stat sb;
            if (lstat(file, &sb) == 0) {
                if (!isLonelyRegular(sb) || openLogFile(file, kind, host) != 0)
                    toSyslog = true;
            } else if (errno == ENOENT) {
                if (openLogFile(file, kind, host) != 0)
                    toSyslog = true;
            } else {
                // The directory cannot be searched: use the temporary one.
                bool created = false;
                int fd = openInTempDir(file, kind, host, &created);
                if (fd < 0) {
                    toSyslog = true;
                } else {
                    setMode(fd, file, 0644);
                    if (created)
                        giveToAdmin(fd);
                    close(fd);
                    s.log_dest = LOG_DEST_FILE;
                }
            }
        }
    }
    if (toSyslog) {
        s.log_dest = LOG_DEST_SYSLOG;
        file[0] = '\0';
        openSyslog(s.baseName);
    }
    if (maskMsg[0])
        vq_syslog(LOG_ERR, "%s", maskMsg);
}

// Sends one message to the system log, folding unbroken repeats of a text.
void sendToSyslog(int level, int savedErrno, const char *fmt, va_list ap) {
    LogState &s = st();
    int priority = level > LOG_DEBUG ? LOG_DEBUG : level;
    const char *expanded = err_str_(savedErrno, fmt ? fmt : "", s.expanded);
    errno = savedErrno;
    vsnprintf(s.sysText, sizeof s.sysText, expanded ? expanded : "", ap);
    flattenLogText(s.sysText);
    if (strcmp(s.sysText, s.lastSysText) != 0) {
        vqsl_syslog(priority, s.sysText);
        memcpy(s.lastSysText, s.sysText, strlen(s.sysText) + 1);
        s.sysRepeat = 0;
    } else if (++s.sysRepeat > kSysRepeatLimit) {
        vqsl_syslog(priority, s.sysText);
        s.sysRepeat = 0;
    }
    vqsl_closelog();
}

// Opens the kind's file for one line, rotating the main log first when due.
// Returns the descriptor or -1.
int openForLine(const char *file) {
    LogState &s = st();
    struct stat sb;
    bool created = false;
    if (lstat(file, &sb) != 0) {
        if (errno != ENOENT)
            return -1;
        int fd = openAppend(file, &created);
        if (fd >= 0 && created)
            giveToAdmin(fd);
        return fd;
    }
    if (!isLonelyRegular(sb))
        return -1;
    if (vq_time_() - s.lastRotateTime >= 1)
        vq_rotatelog();
    // A rotated live file is recreated here, owned by the process.
    return openAppend(file, &created);
}

// Writes the kind's line to the file; false when the file cannot be opened
// or did not take the whole line.
bool lineToFile(const char *file, int level, const char *fmt, va_list ap, int kind, int savedErrno) {
    LogState &s = st();
    int fd = openForLine(file);
    if (fd < 0)
        return false;
    errno = savedErrno;
    size_t len = 0;
    const char *text = kind == KIND_QUERY ? vqueryLine_(fmt, ap, &len) : vlogLine_(level, fmt, ap, &len);
    bool taken = len == 0 || appendWhole(fd, text, len, s.writeFn);
    // A file system that reports a failure only at the close may not hold the line.
    if (close(fd) != 0 && errno != EINTR)
        taken = false;
    if (taken && s.log_dest == LOG_DEST_SYSLOG) {
        vqsl_closelog();
        s.log_dest = LOG_DEST_FILE;
    }
    return taken;
}

void writeLine(char *file, int level, const char *fmt, va_list ap, int kind) {
    LogState &s = st();
    int savedErrno = errno;
    bool on = levelOn(level);

    if (s.log_dest == LOG_DEST_STDERR && kind == KIND_MAIN) {
        if (on) {
            critSectEnter_(&s.sysLogCs);
            errno = savedErrno;
            verrlog_(level, stderr, fmt, ap);
            critSectLeave_(&s.sysLogCs);
        }
        errno = savedErrno;
        return;
    }
    if (!on) {
        errno = savedErrno;
        return;
    }
    if (file[0]) {
        critSectEnter_(&s.sysLogCs);
        va_list fileAp;
        va_copy(fileAp, ap);
        bool written = lineToFile(file, level, fmt, fileAp, kind, savedErrno);
        va_end(fileAp);
        if (written) {
            critSectLeave_(&s.sysLogCs);
            errno = savedErrno;
            return;
        }
        // The file cannot be used or did not take the line: this line goes
        // to the system log, and the next one tries the file again.
        if (s.log_dest == LOG_DEST_FILE) {
            s.log_dest = LOG_DEST_SYSLOG;
            openSyslog(s.logident);
        }
        critSectLeave_(&s.sysLogCs);
    }
    sendToSyslog(level, savedErrno, fmt, ap);
    errno = savedErrno;
}

// Shifts backups n-1 to n for the existing backups only (see
// kPlainShiftLimit).
void shiftExistingBackups(const char *dir, const char *ident, const char *host, int count) {
    std::string prefix = std::string(ident) + ".log." + host + ".";
    std::vector<long> found;
    if (DIR *d = opendir(dir)) {
        while (struct dirent *e = readdir(d)) {
            const char *n = e->d_name;
            if (strncmp(n, prefix.c_str(), prefix.size()) != 0)
                continue;
            const char *num = n + prefix.size();
            if (*num < '1' || *num > '9')
                continue;
            char *end = nullptr;
            errno = 0;
            long v = strtol(num, &end, 10);
            if (errno == 0 && *end == '\0' && v >= 1 && v < count)
                found.push_back(v);
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end(), [](long a, long b) { return a > b; });
    char from[LOG_NAME_SIZE], to[LOG_NAME_SIZE];
    for (long n : found) {
        if (backupName(from, sizeof from, dir, ident, host, (int)n) &&
            backupName(to, sizeof to, dir, ident, host, (int)n + 1))
            rename(from, to);
    }
}

}  // namespace

void _vq_openlog(const char *name, const char *dir, int toStderr, const char *mask) {
    openLog(KIND_MAIN, name, dir, toStderr, mask);
}

void _vq_openperflog(const char *name, const char *dir, int toStderr, const char *mask) {
    openLog(KIND_PERF, name, dir, toStderr, mask);
}

void _vq_openquerylog(const char *name, const char *dir, int toStderr, const char *mask) {
    openLog(KIND_QUERY, name, dir, toStderr, mask);
}

void vq_syslog(int level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    writeLine(st().logfile, level, fmt, ap, KIND_MAIN);
    va_end(ap);
}

void vq_perflog(int level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    writeLine(st().perflogfile, level, fmt, ap, KIND_PERF);
    va_end(ap);
}

void vq_querylog(int level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    writeLine(st().querylogfile, level, fmt, ap, KIND_QUERY);
    va_end(ap);
}

void vq_setlogRotation(int maxSizeMB, int backups) {
    if (maxSizeMB <= 0 || backups <= 0)
        return;
    st().logmaxsize = maxSizeMB;
    st().logbackup = backups;
}

int vq_rotatelog(void) {
    LogState &s = st();
    s.lastRotateTime = vq_time_();
    if (s.logmaxsize < 1 || s.logbackup < 1)
        return 0;
    const char *host = vq_getmyhostname2();
    if (!host)
        return -1;
    char oldest[LOG_NAME_SIZE], from[LOG_NAME_SIZE], to[LOG_NAME_SIZE];
    if (!backupName(oldest, sizeof oldest, s.dirpath, s.logident, host, s.logbackup))
        return -1;
    struct stat sb;
    if (lstat(s.logfile, &sb) != 0)
        return -1;
    if ((long long)sb.st_size > (long long)s.logmaxsize * 1048576LL) {
        unlink(oldest);
        if (s.logbackup <= kPlainShiftLimit) {
            for (int n = s.logbackup; n >= 2; --n) {
                if (backupName(from, sizeof from, s.dirpath, s.logident, host, n - 1) &&
                    backupName(to, sizeof to, s.dirpath, s.logident, host, n))
                    rename(from, to);
            }
        } else {
            try {
                shiftExistingBackups(s.dirpath, s.logident, host, s.logbackup);
            } catch (...) {
                // Out of memory: the older backups keep their numbers.
            }
        }
        if (backupName(to, sizeof to, s.dirpath, s.logident, host, 1))
            rename(s.logfile, to);
    }
    return 0;
}

void vq_closelog(void) {
    if (st().log_dest == LOG_DEST_SYSLOG)
        vqsl_closelog();
}

void vq_closelog_ext(void) { st().logfile[0] = '\0'; }

void vq_changeJexLog(int flag) {
    LogState &s = st();
    int mask = getCurLogMask();
    if (flag != 1 || !s.logfile[0] || (mask >= 255 && mask <= 2047))
        return;
    int fd = open(s.logfile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        struct stat sb;
        if (fstat(fd, &sb) == 0 && isLonelyRegular(sb))
            setMode(fd, s.logfile, 0644);  // the destination changes all the same
        close(fd);
    }
    s.log_dest = LOG_DEST_SYSLOG;
}

void setLogFile(const char *file) { mystrncpy(st().logfile, file ? file : "", sizeof st().logfile); }

char *getLogFile(void) { return st().logfile; }

void setLogVersion(const char *version) { LOG_VERSION = version; }

int setLog_dest(int dest) {
    st().log_dest = dest;
    return dest;
}

int getLog_dest(void) { return st().log_dest; }

namespace {

// Owner and group of the configuration file "<dir>/<name>", the directory
// taken from the environment variable, else the system configuration
// directory. 0 when the file exists, 1 when it does not, -1 when the
// directory is too long to be used.
int ownerOfConf(const char *envVar, const char *name, uid_t *uid, gid_t *gid) {
    const char *dir = osInvokerEnv_(envVar);
    if (!dir)
        dir = vqSysConfDir_;
    if (!dir || strlen(dir) > kDirLimit)
        return -1;
    char path[kDirLimit + 32];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    struct stat sb;
    if (lstat(path, &sb) != 0)
        return 1;
    *uid = sb.st_uid;
    *gid = sb.st_gid;
    return 0;
}

}  // namespace

int getAdminID(uid_t *uid, gid_t *gid) {
    if (!uid || !gid)
        return -1;
    const char *owner = genParams_[GP_RUK_LOGFILE_OWNER].paramValue;
    if (!owner)
        owner = genParams_[GP_VQD_LOGFILE_OWNER].paramValue;
    // A name too long for the copy can be no user's name.
    char copy[LOG_NAME_SIZE];
    if (owner && strlen(owner) < sizeof copy) {
        memcpy(copy, owner, strlen(owner) + 1);
        struct passwd *pw = getpwvqduser_(stripDomainFromUsrName(copy));
        if (pw) {
            *uid = pw->pw_uid;
            *gid = pw->pw_gid;
            return 0;
        }
    }
    const char *enableRuk = genParams_[GP_VQD_ENABLE_RUK].paramValue;
    if (!(enableRuk && strcasecmp(enableRuk, "n") == 0)) {
        int r = ownerOfConf("RUK_CONFDIR", "ruk.conf", uid, gid);
        if (r <= 0)
            return r;
    }
    return ownerOfConf("VQD_ENVDIR", "vqd.conf", uid, gid) == 0 ? 0 : -1;
}

char *argvmsg_(int argc, char **argv) {
    char *out = st().argvText;
    size_t cap = sizeof st().argvText - 1;
    size_t len = 0;
    out[0] = '\0';
    for (int i = 0; argv && i < argc && len < cap; ++i) {
        if (i > 0)
            out[len++] = ' ';
        const char *a = argv[i] ? argv[i] : "";
        size_t n = strlen(a);
        if (n > cap - len)
            n = cap - len;
        memcpy(out + len, a, n);
        len += n;
    }
    out[len] = '\0';
    return out;
}

int vq_CC_openAudit(void) { return 2; }

int vq_CC_doAudit(void) { return 0; }

int vq_CC_logEvent(int kind, const char *fmt, ...) {
    (void)kind;
    (void)fmt;
    return 0;
}

int vq_CC_bkConfig(void) { return 0; }

void vq_setLogWriteSeam_(ssize_t (*fn)(int fd, const void *buf, size_t len)) {
    st().writeFn = fn != nullptr ? fn : ::write;
}

void resetLog_(void) {
    LogState &s = st();
    s.~LogState();
    new (&s) LogState();
}
