/*
 * Builds one text line per audit event and appends it to a file whose path and on/off flags sit in
 * the shared g_audit. audit_init has to succeed first; until then log_audit returns without doing
 * anything. For each record log_audit tries the existing file through CreatsecureFile, falls back
 * to openNew, and hands the descriptor to appendWhole. Both openers wrap their descriptor with
 * streamOf, so closing the stream ends the record's use of the file.
 */
#include "grid/transport/audit_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "grid/transport/grid_log.h"

audit_state_t g_audit = {};

// The caller's numbers index these tables directly, so the order of entries is part of the
// interface. The bounds 3, 5 and 50 in log_audit must follow any change of size. Texts repeat:
// actions 6, 19, 23 and 37 all print "modified", so a line cannot be mapped back to its number.
const char *const audit_type_str[4] = {"CONFIG", "CONTROL", "SECURITY", "CONTROL"};
const char *const audit_obj_str[6] = {"HOST", "USER", "CONSUMER", "CPUPLAN", "SERVICE", "ROLE"};
const char *const audit_action_str[51] = {
    "opened",     "open_failed",   "closed",         "close_failed",     "created",
    "create_failed", "modified",   "modify_failed",  "deleted",          "delete_failed",
    "assigned",   "assign_failed", "un-assigned",    "un-assign_failed", "logon",
    "logoff",     "logon_fail",    "added",          "add_failed",       "modified",
    "modify_failed", "deleted",    "delete_failed",  "modified",         "modify_failed",
    "started",    "start_failed",  "stopped",        "stop_failed",      "activated",
    "activate_failed", "closed and reclaimed", "close and reclaim failed", "configured", "configure_failed",
    "created",    "create_failed", "modified",       "modify_failed",    "deleted",
    "delete_failed", "assigned",   "assign_failed",  "un-assigned",      "un-assign_failed",
    "removed",    "remove_failed", "freezed",        "freeze_failed",    "un-freezed",
    "un-freeze_failed"};

namespace {

// Includes the terminating zero, so the longest path is 511 characters.
const size_t kPathRoom = 512;

// One field of the line: control characters become '?'.
std::string field(const char *s, const char *dflt) {
    // Masking works on a copy, which leaves the caller's text as it was. Only null selects the
    // default; an empty string stays empty.
    std::string out = s != nullptr ? s : dflt;
    vem_maskControls(out.data(), false);
    return out;
}

// The file may be appended to: a regular file with one link that belongs to
// the process's user (an audit directory may be open to others, who could
// plant a FIFO or a file of their own under the name).
bool ownPlainFile(int fd) {
    struct stat sb;
    // Examines the open descriptor, not the name, so the answer holds for the very file that will
    // be written even if the name is changed meanwhile.
    return fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_nlink == 1 && sb.st_uid == geteuid();
}

// Takes over fd: on failure it is closed here, so callers must not close it again. O_NONBLOCK is
// wanted only while opening and is removed before any write.
FILE *streamOf(int fd) {
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) (void)fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "a+");
    if (f == nullptr) close(fd);
    return f;
}

// Creates the missing file private to its owner; never an existing path
// (CreatsecureFile refused it) and never through a symbolic link.
FILE *openNew(const char *path) {
    // O_EXCL makes this fail for any name that already exists, including one CreatsecureFile has
    // just refused or one that appeared between the two opens.
    int fd = open(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return nullptr;
    return streamOf(fd);
}

// Writes the whole line at the end of the file, after a line feed when the
// file does not end in one (a record cut by a crash). A write that fails
// part-way is cut off again: the file keeps whole records only. 0, or -1
// with errno.
int appendWhole(int fd, const std::string &record) {
    // The size before the record is both the place to look for the last byte and the length to
    // return to after a failed write.
    struct stat sb;
    if (fstat(fd, &sb) != 0) return -1;
    std::string line = record;
    char last = '\n';
    // With a file ending in "abc", the bytes written are a line feed and then the record. An empty
    // file or a failed read leaves last at its line feed, so nothing is put in front.
    if (sb.st_size > 0 && pread(fd, &last, 1, sb.st_size - 1) == 1 && last != '\n') line.insert(0, 1, '\n');
    size_t done = 0;
    while (done < line.size()) {
        ssize_t w = write(fd, line.data() + done, line.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that returns 0 sets no errno, so ENOSPC stands in for it. The code is saved
            // because ftruncate may overwrite errno, which log_audit prints.
            int err = w < 0 ? errno : ENOSPC;
            if (done > 0) (void)ftruncate(fd, sb.st_size);
            errno = err;
            return -1;
        }
    }
    return 0;
}

}  // namespace

FILE *CreatsecureFile(const char *path, int /*mode*/) {
    if (path == nullptr) return nullptr;
    int fd = open(path, O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is the normal first use and stays silent, since log_audit then creates
        // it.
        if (errno != ENOENT) vem_syslog(3, "%s:chmod error, %s", "CreatesecureFile", path);
        return nullptr;
    }
    // The check comes before fchmod so that a refused file keeps its mode.
    if (!ownPlainFile(fd)) {
        vem_syslog(3, "%s: %s is not a regular file of one link owned by this user, refused", "CreatesecureFile",
                   path);
        close(fd);
        return nullptr;
    }
    if (fchmod(fd, 0600) != 0) {
        vem_syslog(3, "%s:chmod error, %s", "CreatesecureFile", path);
        close(fd);
        return nullptr;
    }
    return streamOf(fd);
}

int audit_init(const char *logName, const char *directory, int mode) {
    static const char me[] = "audit_init";
    if (directory == nullptr || directory[0] == '\0') {
        vem_syslog(4,
                   "%s: An audit log directory has not been specified or is invalid. Logging to the default "
                   "directory $RUK_CONFDIR\\audits instead ",
                   me);
        return -1;
    }
    struct stat st;
    if (stat(directory, &st) != 0) {
        if (errno != ENOENT) {
            vem_syslog(3, "%s: stat directory %s fail", me, directory);
            return -1;
        }
        // Creates only the last path component; a missing parent makes this fail. The mode is
        // further reduced by the umask.
        if (mkdir(directory, 0744) != 0) {
            vem_syslog(3, "%s: create directory %s fail", me, directory);
            return -1;
        }
    }
    char *path = static_cast<char *>(malloc(kPathRoom));
    if (path == nullptr) return -1;
    const char *name = logName != nullptr && logName[0] != '\0' ? logName : "ruk.audit";
    // snprintf returns the length the full path needs without its zero: 511 still fits, 512 is
    // refused.
    int n = snprintf(path, kPathRoom, "%s/%s.log", directory, name);
    if (n < 0 || static_cast<size_t>(n) >= kPathRoom) {
        // A cut path would name another file.
        vem_syslog(3, "%s: audit log path in %s too long", me, directory);
        free(path);
        return -1;
    }
    // Reached only when every step has succeeded, so a failed call leaves an earlier setup in
    // force, and a repeated successful call replaces the path.
    free(g_audit.path);
    g_audit.path = path;
    g_audit.on = 1;
    g_audit.initialized = 1;
    g_audit.flushFailed = 0;
    g_audit.mode = mode;
    return 0;
}

void log_audit(int type, const char *user, int objectKind, const char *objectName, int action,
               const char *detail) {
    static const char me[] = "audit_log_dump";
    if (g_audit.on == 0 || g_audit.initialized == 0 || g_audit.path == nullptr) return;
    // Must precede the table accesses below, which have no check of their own.
    if (type < 0 || type > 3 || objectKind < 0 || objectKind > 5 || action < 0 || action > 50) {
        vem_syslog(3, "%s: record type %d, object kind %d or action %d out of range; record dropped", "log_audit",
                   type, objectKind, action);
        return;
    }
    time_t now = time(nullptr);
    struct tm tmv;
    char stamp[64] = "";
    // The milliseconds are a fixed ".000". If the local time cannot be obtained, the stamp stays
    // empty and the record is still written.
    if (localtime_r(&now, &tmv) != nullptr) strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S.000 %Z", &tmv);
    FILE *f = CreatsecureFile(g_audit.path, g_audit.mode);
    if (f == nullptr) f = openNew(g_audit.path);
    if (f == nullptr) {
        vem_syslog(3, "%s: open file %s error", me, g_audit.path);
        return;
    }
    // Type 1, null user, object kind 0 named "h1", action 0 and null detail give the stamp
    // followed by "CONTROL - HOST h1 opened" and a trailing blank.
    std::string record = std::string(stamp) + " " + audit_type_str[type] + " " + field(user, "-") + " " +
                         audit_obj_str[objectKind] + " " + field(objectName, "-") + " " + audit_action_str[action] +
                         " " + field(detail, "") + "\n";
    // Writes through the descriptor, bypassing the stream's buffer, so the result is known before
    // fclose. A run of failures is logged once; the next good record rearms the message.
    if (appendWhole(fileno(f), record) != 0) {
        if (g_audit.flushFailed == 0) vem_syslog(3, "%s: flush file %s error, %s", me, g_audit.path, strerror(errno));
        g_audit.flushFailed = 1;
    } else {
        g_audit.flushFailed = 0;
    }
    fclose(f);
}

void audit_reset(void) {
    free(g_audit.path);
    // Clears the flags together with the freed path, so later log_audit calls return at once and a
    // second reset frees only null.
    g_audit = audit_state_t{};
}
