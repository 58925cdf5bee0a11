/*
 * Delivers log events to standard error, a per-host file or the system log, as the flags in the
 * appender's state say. Building an appender opens its destination once. Each append then takes
 * the mutex, folds repeats, opens the file unless it is kept open, checks for rotation and writes
 * the lines. When neither directory yields a usable file, opening sets the system log flag in the
 * state, and that choice lasts for the appender's life. The host name is looked up once and shared
 * by the whole process, since both opening and rotating build the file path from it.
 */
#include "grid/transport/syslog_appender.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "base/runtime/append_whole.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/syslog_seam.h"
#include "grid/kernel/vem_addr.h"
#include "grid/transport/grid_conf.h"
#include "grid/transport/naming_cache.h"
#include "grid/transport/thread_prims.h"

// Zero makes the first rotation check due at once.
time_t lastRotateTime = 0;

namespace {

// Bounds a log path with its terminator. Buffers that take a rotation suffix add 16 bytes, enough
// for a dot and any int.
const int kPathLen = 1024;

int getAdminID(uid_t *uid, gid_t *gid);
const int kHostLen = 1025;

// The name and its result are kept together, so that later calls repeat the first outcome, a
// failure included.
char gHostName[kHostLen];
bool gHostDone = false;
int gHostResult = 0;

bool isDir(const char *path) {
    struct stat sb;
    return path != nullptr && stat(path, &sb) == 0 && S_ISDIR(sb.st_mode);
}

// "<dir>/<prog>.log.<host>" into path; false when it does not fit.
bool logPath(char *path, const char *dir, const char *prog, const char *host) {
    // snprintf returns the length the whole text needs, so a result of 1024 or more means the path
    // was cut. A cut path would name another file and is refused.
    int n = snprintf(path, kPathLen, "%s/%s.log.%s", dir, prog, host);
    return n >= 0 && n < kPathLen;
}

// Opens one place's log file for appending: an existing path only when it is
// a regular file with one link that belongs to the process's user or to the
// grid administrator (a predictable name in the temporary directory may have
// been planted by anyone); a missing one is created 0644 and given the
// configuration file's owner. Links are never followed. A file another
// process creates in between is taken as an existing one.
FILE *openPlace(const char *path) {
    // Non-blocking, so that a FIFO put in its place meanwhile cannot hold the
    // open; a missing file is made here or not at all.
    const int how = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    bool existed = false;
    int fd = -1;
    // The second attempt serves one race: lstat finds nothing, another process creates the file,
    // and O_EXCL fails with EEXIST. The next pass then sees the file and opens it as an existing
    // one. Any other failure ends the search at once.
    for (int attempt = 0; attempt < 2 && fd < 0; attempt++) {
        struct stat before;
        existed = lstat(path, &before) == 0;
        if (!existed && errno != ENOENT) return nullptr;
        // lstat describes a symbolic link itself, so a link fails the regular-file test here,
        // before anything is opened.
        if (existed && (!S_ISREG(before.st_mode) || before.st_nlink != 1)) return nullptr;
        fd = open(path, how | (existed ? 0 : O_CREAT | O_EXCL), 0644);
        if (fd < 0 && (existed || errno != EEXIST)) return nullptr;
    }
    if (fd < 0) return nullptr;
    uid_t adminUid;
    gid_t adminGid;
    bool haveAdmin = getAdminID(&adminUid, &adminGid) == 0;
    struct stat sb;
    // The checks are repeated on the descriptor because the path may have come to name another
    // file between lstat and open; fstat describes what was really opened. The owner is tested
    // only here.
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_nlink != 1 ||
        (sb.st_uid != geteuid() && !(haveAdmin && sb.st_uid == adminUid))) {
        close(fd);
        return nullptr;
    }
    // Non-blocking mode was wanted for the open alone; later writes use the ordinary blocking
    // mode.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) (void)fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    // The mode given to open is reduced by the umask, for example 0644 to 0640 under 027, so it is
    // set again explicitly.
    if (!existed) {
        (void)fchmod(fd, 0644);
        // May fail without privilege, and that is accepted: the file then still belongs to the
        // process's user, which the owner check above admits next time.
        if (haveAdmin) (void)fchown(fd, adminUid, adminGid);
    }
    // On success the stream owns the descriptor and fclose closes both; on failure the descriptor
    // must be closed here.
    FILE *fp = fdopen(fd, "a");
    if (fp == nullptr) close(fd);
    return fp;
}

void closeFile(syslog_state_t *st) {
    if (st->fp != nullptr) {
        fclose(st->fp);
        st->fp = nullptr;
    }
}

// Runs the rotation check at most once a second; false when it fails.
bool rotateCheck(syslog_state_t *st) {
    // syslog_rotate itself records the time, so a check made at second 100 suppresses others until
    // second 101. A check that is not due counts as success.
    time_t now = time(nullptr);
    if (now - lastRotateTime < 1) return true;
    return syslog_rotate(st) == 0;
}

// Owner of the grid configuration file "<dir>/ruk.conf", in RUK_ENVDIR, else
// RUK_CONFDIR, else /etc (the next directory is not tried when the named one
// lacks the file), which new log files are given. 0, or -1. (The base
// library's log has its own rule for its files.)
int getAdminID(uid_t *uid, gid_t *gid) {
    const char *dir = rukconf_getenv("RUK_ENVDIR");
    if (dir == nullptr) dir = rukconf_getenv("RUK_CONFDIR");
    if (dir == nullptr) dir = "/etc";
    // The longest accepted directory has 1,024 characters; with "/ruk.conf" and the terminator
    // that makes 1,034 bytes, within the 1,040 of path.
    if (strlen(dir) >= 1025) return -1;
    char path[kPathLen + 16];
    snprintf(path, sizeof(path), "%s/ruk.conf", dir);
    struct stat sb;
    // On failure the outputs stay unset, so callers must test the result before using them.
    if (stat(path, &sb) != 0) return -1;
    *uid = sb.st_uid;
    *gid = sb.st_gid;
    return 0;
}

}  // namespace

int getFQHostName(char *buf, int len) {
    if (!gHostDone) {
        // Set before the lookup, so that a failed one is not tried again.
        gHostDone = true;
        if (vCluster != 0 && vHostname != nullptr) {
            snprintf(gHostName, sizeof(gHostName), "%s", vHostname);
        } else {
            // The zeroed array and the length one short keep the name terminated even when the
            // system cuts it.
            char sys[kHostLen] = {};
            if (gethostname(sys, sizeof(sys) - 1) != 0) {
                // The empty name is a signal: openSyslog turns to the system log on it and
                // syslog_rotate fails. A missing canonical name, by contrast, becomes "localhost"
                // and counts as success.
                gHostName[0] = '\0';
                gHostResult = -1;
            } else {
                struct addrinfo *ai = vem_getAddrinfoByName(sys);
                const char *name =
                    ai != nullptr && ai->ai_canonname != nullptr ? ai->ai_canonname : "localhost";
                snprintf(gHostName, sizeof(gHostName), "%s", name);
                rukns_freeaddrinfo(ai);
            }
        }
        for (char *p = gHostName; *p != '\0'; p++)
            *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    }
    if (buf != nullptr && len > 0) snprintf(buf, static_cast<size_t>(len), "%s", gHostName);
    return gHostResult;
}

char *my_ctime(time_t t, char *buf, int size) {
    if (buf == nullptr || size < 64) return nullptr;
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr) return nullptr;
    // The milliseconds are a literal ".000", since time_t holds whole seconds.
    if (strftime(buf, static_cast<size_t>(size), "%Y-%m-%d %H:%M:%S.000 %Z", &tmv) == 0) return nullptr;
    return buf;
}

char *_getTempDir_(const char *path) {
    if (isDir(path)) return strdup(path);
    const char *tmp = osInvokerEnv_("TMPDIR");
    if (isDir(tmp)) return strdup(tmp);
    return strdup("/tmp");
}

log_appender_t *vem_newSyslogAppender(const char *name, const char *logdir, int flags) {
    if (name == nullptr) return nullptr;
    auto *app = static_cast<log_appender_t *>(calloc(1, sizeof(log_appender_t)));
    // Zeroed memory matters here: no open file, no pending repeats, and rotation off until
    // rotateMB and rotateCount are both set positive.
    auto *st = static_cast<syslog_state_t *>(calloc(1, sizeof(syslog_state_t)));
    if (app == nullptr || st == nullptr) {
        free(app);
        free(st);
        return nullptr;
    }
    app->name = strdup("SYSLOG");
    app->append = syslog_append;
    app->state = st;
    st->progname = strdup(name);
    // An empty directory name is stored as null, which makes openSyslog go straight to the
    // temporary directory.
    if (logdir != nullptr && logdir[0] != '\0') st->logdir = strdup(logdir);
    st->tmpdir = _getTempDir_(nullptr);
    // The last condition tells a failed copy of logdir from one that was never asked for. Nothing
    // has been opened yet, so freeing the texts and both blocks is enough.
    if (app->name == nullptr || st->progname == nullptr || st->tmpdir == nullptr ||
        (logdir != nullptr && logdir[0] != '\0' && st->logdir == nullptr)) {
        free(app->name);
        free(st->progname);
        free(st->logdir);
        free(st->tmpdir);
        free(st);
        free(app);
        return nullptr;
    }
    st->dirInUse = 0;
    st->flags = flags;
    vem_mutex_create(&st->mutex);
    // Opening now settles any fallback before the first message. Without SYSLOG_KEEP_OPEN the file
    // is closed again and only its creation remains.
    openSyslog(st);
    if ((st->flags & SYSLOG_TO_FILE) != 0 && (st->flags & SYSLOG_KEEP_OPEN) == 0) closeFile(st);
    return app;
}

// No append may be running or follow, because the mutex and the state go away here.
int vem_destroySyslogAppender(log_appender_t *app) {
    if (app == nullptr) return 0;
    auto *st = static_cast<syslog_state_t *>(app->state);
    if (st != nullptr) {
        // The system log is tested first because a fallback adds its flag while SYSLOG_TO_FILE
        // stays set.
        if ((st->flags & SYSLOG_TO_SYSLOG) != 0)
            vqsl_closelog();
        else if ((st->flags & SYSLOG_TO_FILE) != 0)
            closeFile(st);
        vem_mutex_destroy(&st->mutex);
        free(st->logdir);
        free(st->tmpdir);
        free(st->progname);
        free(st);
    }
    free(app->name);
    free(app);
    return 0;
}

int openSyslog(syslog_state_t *st) {
    if (st == nullptr) return -1;
    // Standard error wins over the other destinations and needs no opening.
    if ((st->flags & SYSLOG_TO_STDERR) != 0) return 0;
    char host[kHostLen] = {};
    if ((st->flags & SYSLOG_TO_FILE) != 0) {
        getFQHostName(host, sizeof(host));
        if (host[0] == '\0') st->flags |= SYSLOG_TO_SYSLOG;
    }
    if ((st->flags & SYSLOG_TO_FILE) != 0 && (st->flags & SYSLOG_TO_SYSLOG) == 0) {
        const char *places[2] = {st->logdir, st->tmpdir};
        for (int i = 0; i < 2; i++) {
            char path[kPathLen];
            if (places[i] == nullptr || !logPath(path, places[i], st->progname, host)) continue;
            FILE *fp = openPlace(path);
            if (fp != nullptr) {
                // The old stream is closed only once a new one is in hand.
                closeFile(st);
                st->fp = fp;
                st->dirInUse = i;
                return 0;
            }
        }
        st->dirInUse = -1;
        // From now on the file branch is skipped, so later calls do not try the directories again.
        // The result is still 0; callers look at fp or the flags to learn where output goes.
        st->flags |= SYSLOG_TO_SYSLOG;
        st->fp = nullptr;
    }
    if ((st->flags & SYSLOG_TO_SYSLOG) != 0) vqsl_openlog(st->progname, LOG_PID | LOG_NOWAIT, LOG_DAEMON);
    return 0;
}

int syslog_rotate(syslog_state_t *st) {
    // Recorded before any test, so that a check that fails is also not repeated within the same
    // second.
    lastRotateTime = time(nullptr);
    if (st->rotateMB <= 0 || st->rotateCount <= 0) return 0;
    char host[kHostLen] = {};
    getFQHostName(host, sizeof(host));
    if (host[0] == '\0') return -1;
    const char *dir = nullptr;
    if (st->dirInUse == 0 && st->logdir != nullptr)
        dir = st->logdir;
    else if (st->dirInUse == 1 && st->tmpdir != nullptr)
        dir = st->tmpdir;
    if (dir == nullptr) return -1;
    char live[kPathLen];
    if (!logPath(live, dir, st->progname, host)) return -1;
    struct stat sb;
    if (lstat(live, &sb) != 0) return -1;
    // The product is taken in 64 bits, as 4096 MB would overflow an int. With rotateMB 2, a file
    // of exactly 2,097,152 bytes stays and one byte more rotates it.
    if (static_cast<int64_t>(sb.st_size) <= static_cast<int64_t>(st->rotateMB) * 1048576) return 0;
    char from[kPathLen + 16];
    char to[kPathLen + 16];
    snprintf(to, sizeof(to), "%s.%d", live, st->rotateCount);
    (void)remove(to);
    // Goes from the oldest down so that no rename overwrites a file still to be moved. With
    // rotateCount 3, ".3" is removed, ".2" becomes ".3", ".1" becomes ".2", and the live file then
    // becomes ".1". Gaps in the series only make a rename fail, which is ignored.
    for (int i = st->rotateCount; i >= 2; i--) {
        snprintf(from, sizeof(from), "%s.%d", live, i - 1);
        snprintf(to, sizeof(to), "%s.%d", live, i);
        (void)rename(from, to);
    }
    closeFile(st);
    snprintf(to, sizeof(to), "%s.%d", live, 1);
    (void)rename(live, to);
    // A zero result also covers the fallback to the system log, so fp decides whether a file is
    // open.
    if (openSyslog(st) != 0 || st->fp == nullptr) return -1;
    return 0;
}

int verrlog_(FILE *fp, const log_event_t *ev, int repeatCount, time_t lastTime) {
    if (fp == nullptr || ev == nullptr) return -1;
    char when[128];
    char head[256];
    int pid = static_cast<int>(getpid());
    unsigned long tid = static_cast<unsigned long>(pthread_self());
    // The message's lines are built whole and written with one append, so
    // that lines of other processes logging to the same file never come
    // between or inside them.
    std::string text;
    try {
        if (repeatCount > 0) {
            if (my_ctime(lastTime, when, sizeof(when)) == nullptr) when[0] = '\0';
            snprintf(head, sizeof(head), "%s [%d:%lu] ", when, pid, tid);
            text += head;
            snprintf(head, sizeof(head), "Last message repeated %d time(s).\n", repeatCount);
            text += head;
        }
        if (my_ctime(ev->time, when, sizeof(when)) == nullptr) when[0] = '\0';
        snprintf(head, sizeof(head), "%s %s [%d:%lu] ", when, strlevel(ev->level), pid, tid);
        text += head;
        // Masking starts at the message, leaving the newline of the repeat line before it intact.
        size_t msgAt = text.size();
        text += ev->msg != nullptr ? ev->msg : "";
        // The message stays on its line whoever wrote the event.
        vem_maskControls(text.data() + msgAt, true);
        text += '\n';
    } catch (...) {
        // The exception must end here: syslog_append holds its mutex without a guard, and one
        // passing through would leave it locked.
        return -1;
    }
    // Whatever the stream still holds goes first.
    if (fflush(fp) != 0) return -1;
    int fd = fileno(fp);
    if (fd < 0) {
        // A stream without a descriptor, such as a memory stream, can only be written through
        // stdio.
        if (fwrite(text.data(), 1, text.size(), fp) != text.size() || fflush(fp) != 0) return -1;
        return 0;
    }
    return appendWhole(fd, text.data(), text.size()) ? 0 : -1;
}

int syslog_append(log_appender_t *app, log_event_t *ev) {
    if (app == nullptr || ev == nullptr || app->state == nullptr) return -1;
    auto *st = static_cast<syslog_state_t *>(app->state);
    vem_mutex_lock(&st->mutex);
    int rc = 0;
    bool fold = (st->flags & SYSLOG_FOLD) != 0;
    // The window runs from the latest repeat, not from the first message: equal texts at seconds
    // 0, 500 and 1000 all fold, while a gap of 600 is written. The count comes out only with the
    // next message that is written.
    if (fold && strcmp(ev->msg, st->lastMsg) == 0 && ev->time - st->lastTime < SYSLOG_FOLD_WINDOW) {
        st->repeatCount++;
        st->lastTime = ev->time;
        vem_mutex_unlock(&st->mutex);
        return 0;
    }
    bool written = false;
    if ((st->flags & SYSLOG_TO_STDERR) != 0) {
        if (verrlog_(stderr, ev, st->repeatCount, st->lastTime) != 0) rc = -1;
        written = true;
    } else if ((st->flags & SYSLOG_KEEP_OPEN) != 0 && st->fp != nullptr) {
        if (rotateCheck(st) && st->fp != nullptr) {
            if (verrlog_(st->fp, ev, st->repeatCount, st->lastTime) != 0) rc = -1;
            written = true;
        } else {
            rc = -1;
        }
    } else if (openSyslog(st) != 0) {
        rc = -1;
    } else if ((st->flags & SYSLOG_TO_SYSLOG) != 0) {
        // System log priorities end at 7, so a level of 9 is sent as 7. This flag is tested after
        // openSyslog because that call may just have set it.
        vqsl_syslog(ev->level > 7 ? 7 : ev->level, ev->msg);
        written = true;
    } else if (st->fp == nullptr) {
        rc = -1;
    } else {
        if (rotateCheck(st) && st->fp != nullptr) {
            if (verrlog_(st->fp, ev, st->repeatCount, st->lastTime) != 0) rc = -1;
            written = true;
        } else {
            rc = -1;
        }
        // Reopening by path for each message means that a file renamed or removed by another
        // process is replaced at the next append.
        if ((st->flags & SYSLOG_KEEP_OPEN) == 0) closeFile(st);
    }
    // When nothing could be opened, the count and the remembered text stay for a later append.
    if (written && fold) {
        // A message too long for lastMsg is stored cut, never compares equal and so is never
        // folded.
        snprintf(st->lastMsg, sizeof(st->lastMsg), "%s", ev->msg);
        st->lastTime = ev->time;
        st->repeatCount = 0;
    }
    vem_mutex_unlock(&st->mutex);
    return rc;
}
