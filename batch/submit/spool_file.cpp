/*
 * Copies a file into a newly made spool directory, locally or on another host, and removes it
 * again. copySpoolFile checks the source, takes a candidate from the host list, gets the directory
 * from findSpoolDir and passes a unique path to copyFileToHost, which picks the local or the
 * remote routine. Their answer steers its loop: 0 ends it, 1 (target exists) brings another try
 * under a later time stamp, and -1 drops the host. The host list, the local name and the last
 * directory setting are process-wide and unlocked, so threads must not share these calls.
 */
#include "batch/submit/spool_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include "base/conf/env_file.h"
#include "base/hosts/name_service.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/core/queue_info.h"
#include "batch/objmsg/parameter_info.h"
#include "batch/submit/spool_copy.h"
#include "base/wire/user_identity.h"
#include "rexec/file_xfer.h"
#include "rexec/rfile_service.h"
#include "rexec/tios_control.h"
#include "rexec/xfer_rcp.h"

listHeader *okHostsListPtr_ = nullptr;

namespace {

constexpr size_t kSpoolPathMax = 4094;
constexpr int kListMaxAge = 300;

// An empty localName means the name has not been found yet. spoolSetting outlives the query that
// gave it, so findSpoolDir can still answer when a later query yields nothing.
struct SpoolState {
    char localName[256] = "";
    std::string spoolSetting;  // the last JOB_SPOOL_DIR the master gave
    bool haveSetting = false;
    char spoolDir[4096] = "";
};
SpoolState st_;

bool traceOn() { return (logclass & (LC_EXEC | LC_TRACE)) != 0; }

std::string trimmed(const std::string &s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Falls back to the name as given when the lookup fails, so callers always have a text to compare
// with the local name.
std::string officialName(const char *host) {
    char buf[256];
    const char *n = ns_getHostNameByName_(host, buf, sizeof buf);
    return n != nullptr ? n : host;
}

// The list of candidate hosts, built (or rebuilt once stale) with the local
// host alone.
listHeader *hostList() {
    // Rebuilding frees the old elements, so a listElement pointer must not be kept across calls.
    // An age of exactly 300 seconds still counts as fresh.
    if (okHostsListPtr_ != nullptr && time(nullptr) - okHostsListPtr_->creationTime > kListMaxAge) {
        deleteList(okHostsListPtr_);
        okHostsListPtr_ = nullptr;
    }
    if (okHostsListPtr_ == nullptr) {
        okHostsListPtr_ = createListHeader();
        if (okHostsListPtr_ == nullptr) return nullptr;
        if (const char *me = getLocalHostOfficialName()) {
            listElement *e = addElementToList(me, okHostsListPtr_);
            setBestListElement(e, okHostsListPtr_);
        }
    }
    return okHostsListPtr_;
}

// Makes `dir` (and its parents) for the kind directory: shared and sticky.
bool makeSharedDir(const std::string &dir) {
    struct stat sb;
    // lstat does not follow links, so a symbolic link standing at this path is refused even when
    // it leads to a directory.
    if (lstat(dir.c_str(), &sb) == 0) return S_ISDIR(sb.st_mode);
    const size_t slash = dir.find_last_of('/');
    // Parents come first: "/a/b/c" recurses to "/a/b" and then "/a", where the slash at position 0
    // ends the recursion.
    if (slash != std::string::npos && slash > 0 && !makeSharedDir(dir.substr(0, slash))) return false;
    // The umask would strip write bits from 01777. It belongs to the whole process, so it is put
    // back straight after the mkdir.
    const mode_t old = umask(0);
    const int cc = mkdir(dir.c_str(), 01777);
    umask(old);
    // EEXIST is success here, because another process may have made the directory since the lstat.
    return cc == 0 || errno == EEXIST;
}

// Removes a directory and what it holds, never through a link.
int removeTree(const std::string &path) {
    struct stat sb;
    if (lstat(path.c_str(), &sb) != 0) return -1;
    // A link is unlinked itself; what it points to is left alone.
    if (!S_ISDIR(sb.st_mode)) return unlink(path.c_str());
    // O_NOFOLLOW makes the open fail if the directory was replaced by a link after the lstat.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    DIR *d = fdopendir(fd);
    if (d == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds; after that closedir closes
        // it.
        close(fd);
        return -1;
    }
    int rc = 0;
    errno = 0;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // A failed entry does not stop the walk: the rest is still removed, and the failure is
        // kept for the result.
        if (removeTree(path + "/" + e->d_name) != 0) rc = -1;
    }
    closedir(d);
    if (rmdir(path.c_str()) != 0) rc = -1;
    return rc;
}

}  // namespace

char *getLocalHostOfficialName(void) {
    if (st_.localName[0] != '\0') return st_.localName;
    char host[256];
    if (gethostname(host, sizeof host) != 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "getLocalHostOfficialName",
                  "gethostname");
        vqberrno = VQBE_SYS_CALL;
        return nullptr;
    }
    // gethostname may leave a truncated name without a terminator.
    host[sizeof host - 1] = '\0';
    if (ns_getHostNameByName_(host, st_.localName, sizeof st_.localName) == nullptr) {
        // Emptied again so that the next call does not take leftover text for a found name.
        st_.localName[0] = '\0';
        return nullptr;
    }
    return st_.localName;
}

listHeader *createListHeader(void) {
    listHeader *h = static_cast<listHeader *>(calloc(1, sizeof(listHeader)));
    if (h != nullptr) h->creationTime = time(nullptr);
    return h;
}

int deleteListHeader(listHeader *header) {
    // A header that still has elements is refused, since freeing it would lose them.
    if (header == nullptr || header->first != nullptr) return -1;
    free(header);
    return 0;
}

int deleteList(listHeader *header) {
    if (header == nullptr) return -1;
    while (listElement *e = header->first) {
        // The head moves on before the element is freed, so the loop never reads released memory.
        header->first = e->next;
        if (deleteListElement(e) != 0) return -1;
    }
    free(header);
    return 0;
}

listElement *createListElement(const char *name) {
    if (name == nullptr) return nullptr;
    listElement *e = static_cast<listElement *>(calloc(1, sizeof(listElement)));
    if (e != nullptr) e->name = strdup(name);
    return e;
}

int deleteListElement(listElement *element) {
    if (element == nullptr) return -1;
    free(element->name);
    free(element);
    return 0;
}

listElement *addElementToList(const char *name, listHeader *header) {
    if (name == nullptr || header == nullptr) return nullptr;
    listElement *e = createListElement(name);
    if (e == nullptr) return nullptr;
    // New elements go to the front, so the one added last is what getBestListElement falls back
    // to.
    e->next = header->first;
    header->first = e;
    return e;
}

int removeElementFromList(listElement *element, listHeader *header) {
    if (element == nullptr || header == nullptr) return -1;
    // An empty list counts as success, whereas an element missing from a filled list gives -1
    // below.
    if (header->first == nullptr) return 0;
    // Cleared before the element is freed; otherwise getBestListElement would hand out a dangling
    // pointer.
    if (header->best == element) header->best = nullptr;
    // p addresses the link that leads to the current element, so removing the first one needs no
    // case of its own.
    for (listElement **p = &header->first; *p != nullptr; p = &(*p)->next) {
        if (*p == element) {
            *p = element->next;
            deleteListElement(element);
            return 0;
        }
    }
    return -1;
}

int setBestListElement(listElement *element, listHeader *header) {
    if (header == nullptr) return -1;
    header->best = element;
    return 0;
}

// Without a chosen best the first element serves. Null means that no candidate is left, which is
// what ends the loop in copySpoolFile.
listElement *getBestListElement(listHeader *header) {
    if (header == nullptr) return nullptr;
    return header->best != nullptr ? header->best : header->first;
}

// The host is only checked for null; the directory does not depend on it. The text lives in st_
// and is overwritten by the next call.
char *findSpoolDir(const char *host) {
    if (host == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    int n = 0;
    // When the reply is null or carries no directory, the earlier setting stays in force.
    if (parameterInfo *p = vqb_parameterinfo(nullptr, &n, 0)) {
        if (p->jobSpoolDir != nullptr) {
            st_.spoolSetting = p->jobSpoolDir;
            st_.haveSetting = true;
        }
    }
    std::string dir;
    if (st_.haveSetting && !st_.spoolSetting.empty())
        dir = st_.spoolSetting.substr(0, st_.spoolSetting.find('|'));
    else if (defaultSpoolDir != nullptr)
        dir = defaultSpoolDir;
    else if (vqTmpDir_ != nullptr)
        dir = vqTmpDir_;
    // Trimming comes after the cut at the bar: " /spool | /other" is first cut to " /spool " and
    // then becomes "/spool".
    dir = trimmed(dir);
    if (dir.size() >= sizeof st_.spoolDir) return nullptr;
    memcpy(st_.spoolDir, dir.c_str(), dir.size() + 1);
    return st_.spoolDir;
}

int cpLocalFiles(const char *src, const char *target) {
    if (src == nullptr || target == nullptr) return -1;
    // The source is opened before any directory is made, so an unreadable source leaves nothing
    // behind.
    const int in = open(src, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (traceOn())
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 13, 5709, "%s: %s, spoolCopyStatus = SPOOL_COPY_FAILURE\n"),
                      "cpLocalFiles", "Unable to open source file ");
        return -1;
    }
    // The per-file directory: made new by this process, never one that is
    // already there (another user's would let them swap the copy).
    const std::string t(target);
    // For the target "/s/vqd_indir/h.h.100.42/f", fileDir is "/s/vqd_indir/h.h.100.42" and the
    // shared part handed to makeSharedDir is "/s/vqd_indir".
    const size_t slash = t.find_last_of('/');
    const std::string fileDir = slash == std::string::npos ? "." : t.substr(0, slash);
    const size_t kindSlash = fileDir.find_last_of('/');
    if (kindSlash != std::string::npos && kindSlash > 0 && !makeSharedDir(fileDir.substr(0, kindSlash))) {
        close(in);
        return -1;
    }
    const mode_t old = umask(0);
    // Unlike the shared parents, this directory is writable by its owner alone. mkdir also acts as
    // the test for a name already taken, with no gap between looking and making.
    const int mk = mkdir(fileDir.c_str(), 0755);
    const int mkErr = errno;
    umask(old);
    if (mk != 0) {
        close(in);
        if (mkErr == EEXIST) {
            if (traceOn()) vq_syslog(LOG_ERR, "%s: spoolCopyStatus = SPOOL_COPY_EXISTS\n", "cpLocalFiles");
            return 1;
        }
        if (traceOn())
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 13, 5707, "%s: %s '%s', spoolCopyStatus = SPOOL_COPY_FAILURE\n"),
                      "cpLocalFiles", "Unable to create outputfile ", target);
        return -1;
    }
    struct stat sb;
    // Looked at again after the mkdir, because the name could lead elsewhere by now: it must be a
    // real directory owned by the effective user.
    if (lstat(fileDir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != geteuid()) {
        close(in);
        return -1;
    }
    // O_EXCL insists on a new file, so an existing one is never truncated or written into.
    const int out = open(target, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out < 0) {
        const int err = errno;
        close(in);
        if (err == EEXIST) return 1;
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    // The umask may have reduced the mode passed to open; this sets it exactly.
    fchmod(out, 0700);
    char block[512];
    int rc = 0;
    for (;;) {
        const ssize_t n = read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        // A short write counts as a failure too, since the remainder is not written again.
        if (n < 0 || write(out, block, static_cast<size_t>(n)) != n) {
            if (traceOn())
                vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5708, "%s: spoolCopyStatus = SPOOL_COPY_FAILURE %s"),
                          "cpLocalFiles", "write operation failure");
            rc = -1;
            break;
        }
    }
    // Some write errors, such as those of a network file system, appear only at fsync or close, so
    // both results count.
    if (rc == 0 && fsync(out) != 0) rc = -1;
    if (close(out) != 0) rc = -1;
    close(in);
    if (rc != 0) {
        // No partial copy is left; the file must go first, because rmdir needs an empty directory.
        unlink(target);
        rmdir(fileDir.c_str());
    }
    return rc;
}

// The record is zeroed at the start and filled only after a successful copy, so on failure it
// holds no paths.
int copySpoolFile(const char *path, int kind, char *record) {
    const char *fname = "copySpoolFile";
    memset(record, 0, 2 * SPOOL_RECORD_HALF);
    if (path == nullptr || path[0] == '\0') {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5702, "%s: srcFilePath is NULL or empty"), fname);
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    if (kind != 0 && kind != 1) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5706, "%s: option parameter is wrong"), fname);
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    std::string abs;
    if (path[0] == '/') {
        abs = path;
    } else {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), fname, "getcwd");
            vqberrno = VQBE_SYS_CALL;
            return -1;
        }
        abs = cwd;
        // A working directory of "/" already ends in a slash, so "f" becomes "/f" and not "//f".
        if (abs.empty() || abs.back() != '/') abs += '/';
        abs += path;
    }
    // 4095 characters and the terminator just fill one half of the record.
    if (abs.size() > 4095) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    struct stat sb;
    if (stat(abs.c_str(), &sb) != 0 && errno == ENOENT) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5704, "%s: source file '%s' does not exist"), fname,
                  abs.c_str());
        vqberrno = 150;
        return -1;
    }
    if (S_ISDIR(sb.st_mode)) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5705, "%s: source file '%s' is directory, it should be a file"),
                  fname, abs.c_str());
        vqberrno = 152;
        return -1;
    }
    // A backslash separates as well: "/a/b\c" gives the file name "c". The path is absolute by
    // now, so a separator is always found.
    const size_t cut = abs.find_last_of("/\\");
    const std::string file = abs.substr(cut + 1);
    // Empty when the path ends in a separator.
    if (file.empty() || file.size() > 255) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    listHeader *list = hostList();
    // A list emptied by earlier failures is not refilled until hostList finds it stale, so calls
    // before then end here.
    if (list == nullptr || list->first == nullptr) return -1;
    const char *me = getLocalHostOfficialName();
    if (me == nullptr) return -1;
    const std::string local = me;
    std::string lastDir;
    listElement *host = nullptr;
    bool retry = false;
    for (;;) {
        // A retry keeps the same host and changes only the time in the directory name.
        if (!retry) {
            host = getBestListElement(list);
            if (host == nullptr) {
                vq_syslog(LOG_ERR,
                          _i18n_msg_get(vq_catd, 13, 5705,
                                        "%s: Unable to copy file <%s>. $JOB_SPOOLDIR <%s> doesn't exist or "
                                        "permission denied."),
                          fname, path, lastDir.c_str());
                return -1;
            }
        }
        retry = false;
        const char *dir = findSpoolDir(host->name);
        if (dir == nullptr) {
            lastDir.clear();
            removeElementFromList(host, list);
            continue;
        }
        lastDir = dir;
        // With both hosts "h1", time 100 and process 42, kind 0 under "/s" gives
        // "/s/vqd_indir/h1.h1.100.42". getSpoolHostBySpoolFile takes this layout apart, so the two
        // must change together.
        const std::string fileDir = lastDir + "/" + (kind == 0 ? "vqd_indir" : "vqd_cmddir") + "/" + local + "." +
                                    host->name + "." + std::to_string(static_cast<long long>(time(nullptr))) + "." +
                                    std::to_string(static_cast<int>(getpid()));
        const int cc = copyFileToHost(abs.c_str(), host->name, fileDir.c_str(), file.c_str());
        if (cc == 0) {
            snprintf(record, SPOOL_RECORD_HALF, "%s", abs.c_str());
            snprintf(record + SPOOL_RECORD_HALF, SPOOL_RECORD_HALF, "%s/%s", fileDir.c_str(), file.c_str());
            return 0;
        }
        if (cc == 1) {
            // Host and process id stay the same, so only a later second can produce a new name.
            sleep(1);
            retry = true;
            continue;
        }
        // This frees the element host points to; the next round picks another before using it.
        removeElementFromList(host, list);
    }
}

int copyFileToHost(const char *src, const char *host, const char *dir, const char *file) {
    if (src == nullptr || host == nullptr || dir == nullptr || file == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    const char *me = getLocalHostOfficialName();
    if (me == nullptr) return -1;
    const std::string local = me;
    const std::string target = officialName(host);
    const size_t len = strlen(dir) + strlen(file) + 1;
    if (traceOn()) vq_syslog(LOG_DEBUG, "%s: the total length of spool file is %d", "copyFileToHost", static_cast<int>(len));
    // The limit also keeps the spool path and its terminator within one half of copySpoolFile's
    // record.
    if (len > kSpoolPathMax) {
        fprintf(stderr, "Spool file name too long. The MAX length is %d\n", static_cast<int>(kSpoolPathMax));
        vq_syslog(LOG_ERR, "The length of spool file over the maximum length %d", static_cast<int>(kSpoolPathMax));
        return -1;
    }
    const std::string path = std::string(dir) + "/" + file;
    // Both sides are official names, so an alias of this host still takes the local route.
    const int cc = target == local ? cpLocalFiles(src, path.c_str()) : cpRemoteFiles(src, host, dir, path.c_str());
    if (cc == -1) vqberrno = 152;
    return cc;
}

namespace {

// The signals a remote copy runs without, their handlers put back when the
// guard goes.
class RemoteCopySignals {
public:
    RemoteCopySignals() {
        struct sigaction ign = {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        // saved_ marks the signals whose action was really replaced; the destructor restores just
        // those.
        for (size_t i = 0; i < kCount; i++) saved_[i] = sigaction(kSignals[i], &ign, &old_[i]) == 0;
    }
    ~RemoteCopySignals() {
        for (size_t i = 0; i < kCount; i++)
            if (saved_[i]) sigaction(kSignals[i], &old_[i], nullptr);
    }
    RemoteCopySignals(const RemoteCopySignals &) = delete;
    RemoteCopySignals &operator=(const RemoteCopySignals &) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGUSR1, SIGTTIN, SIGTTOU};
    static constexpr size_t kCount = sizeof kSignals / sizeof kSignals[0];
    struct sigaction old_[kCount] = {};
    bool saved_[kCount] = {};
};

// A transfer record that releases what it owns.
struct OwnedXfer {
    xferInfo x = {};
    OwnedXfer() { createXfer(&x); }
    ~OwnedXfer() { destroyXfer(&x); }
    // Copying is barred because both copies would release the same contents.
    OwnedXfer(const OwnedXfer &) = delete;
    OwnedXfer &operator=(const OwnedXfer &) = delete;
};

}  // namespace

int cpRemoteFiles(const char *src, const char *host, const char *dir, const char *target) {
    if (src == nullptr || host == nullptr || dir == nullptr || target == nullptr || strstr(target, dir) == nullptr)
        return -1;
    // Declared first and so destroyed last: the signals stay ignored until the transfer record is
    // released, on the early returns too.
    RemoteCopySignals quiet;
    const std::string official = officialName(host);
    struct stat st;
    // Only a successful stat proves that the target exists; if it fails for whatever reason, the
    // copy goes ahead.
    if (vq_rstat(official.c_str(), target, &st) == 0) {
        if (traceOn()) vq_syslog(LOG_ERR, "%s: spoolCopyStatus = SPOOL_COPY_EXISTS\n", "cpRemoteFiles");
        return 1;
    }
    OwnedXfer t;
    char user[VQD_USER_NAMELEN] = "";
    // Has the form "@h2:/s/f", with nothing in the user's place before the "@".
    const std::string dst = std::string("@") + host + ":" + target;
    t.x.srcArg = strdup(src);
    t.x.dstArg = strdup(dst.c_str());
    if (getVQDUser_(user, sizeof user) != 0 || t.x.srcArg == nullptr || t.x.dstArg == nullptr ||
        parseXferArg(t.x.srcArg, &t.x.srcUser, &t.x.srcHost, &t.x.srcPath) != 0 ||
        parseXferArg(t.x.dstArg, &t.x.dstUser, &t.x.dstHost, &t.x.dstPath) != 0) {
        vq_donerex();
        return -1;
    }
    // The source is the caller's own file.
    free(t.x.srcUser);
    // The record owns this string, so a fresh copy is stored and not the local buffer.
    t.x.srcUser = strdup(user);
    std::unique_ptr<char, decltype(&free)> buf(static_cast<char *>(malloc(XFER_BUFSIZE)), &free);
    int rc = -1;
    if (buf != nullptr && t.x.srcUser != nullptr && copyFile(&t.x, buf.get(), XFER_NEWFILE) == 0) {
        if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, "cpRemoteFiles(), copy file succeeded.");
        rc = 0;
    } else {
        vq_donerex();
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 4, "%s: %s() failed, %s."), "cpRemoteFiles", "IO_SPOOL",
                  _i18n_msg_get(vq_catd, 13, 5700, "try rcp..."));
        // The fallback reuses the same record, so source, target and user are those of the first
        // attempt.
        rc = doXferRcp(&t.x, XFER_NEWFILE) == 0 ? 0 : -1;
    }
    vq_donerex();
    return rc;
}

int removeSpoolFile(const char *host, const char *path) {
    if (host == nullptr || path == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    const char *me = getLocalHostOfficialName();
    if (me == nullptr) return -1;
    if (officialName(host) == me) {
        struct stat sb;
        // lstat reports a link as a link, so one that leads to a directory falls through to unlink
        // and its target stays.
        if (lstat(path, &sb) == 0 && S_ISDIR(sb.st_mode)) return removeTree(path);
        if (unlink(path) == 0) return 0;
        vqberrno = 158;
        return -1;
    }
    // The remote shell is used only when this call fails.
    if (vq_runlink(host, path) == 0) return 0;
    vqberrno = 158;
    // A host text beginning with '-' would reach the remote shell as an option.
    if (host[0] == '-') return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        if (logclass & LC_FILE)
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "removeSpoolFile", "fork");
        vqberrno = 153;
        return -1;
    }
    if (pid == 0) {
        // The path goes to the remote shell as one single-quoted word.
        std::string quoted = "'";
        // A quote in the path closes the word, adds an escaped quote and opens the word again: a'b
        // is sent as 'a'\''b'.
        for (const char *p = path; *p; p++) {
            if (*p == '\'')
                quoted += "'\\''";
            else
                quoted += *p;
        }
        quoted += "'";
        const std::string cmd = "/bin/rm -rf " + quoted;
        execlp("rsh", "rsh", host, cmd.c_str(), static_cast<char *>(nullptr));
        // Reached only when rsh could not be started; without it the child would carry on in the
        // parent's code.
        _exit(127);
    }
    int status;
    pid_t w;
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // ECHILD is let through: when SIGCHLD is ignored the system collects the child itself and
    // waitpid has nothing to report.
    if (w < 0 && errno != ECHILD) {
        vqberrno = 154;
        return -1;
    }
    return 0;
}

// Undoes the naming of copySpoolFile from the right: the file name goes first, so dots in it do
// not matter, then the process id and the time, leaving the two host names joined by a dot.
char *getSpoolHostBySpoolFile(const char *spoolPath) {
    if (spoolPath == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    if (getLocalHostOfficialName() == nullptr) return nullptr;
    std::string s(spoolPath);
    size_t cut = s.find_last_of('/');
    if (cut == std::string::npos) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    s.resize(cut);
    for (int i = 0; i < 2; i++) {
        cut = s.find_last_of('.');
        if (cut == std::string::npos) {
            vqberrno = VQBE_BAD_ARG;
            return nullptr;
        }
        s.resize(cut);
    }
    cut = s.find_last_of('/');
    if (cut == std::string::npos) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    const std::string hosts = s.substr(cut + 1);
    int dots = 0;
    for (char c : hosts)
        if (c == '.') dots++;
    if (dots == 0) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    // The middle dot parts the names, which relies on both having the same number of dots.
    // "a.x.b.x" has 3 dots, so want is 2 and the result is "b.x"; "a.b" has 1, so want is 1 and
    // the result is "b".
    const int want = dots / 2 + 1;
    int seen = 0;
    size_t i = 0;
    for (; i < hosts.size(); i++)
        if (hosts[i] == '.' && ++seen == want) break;
    return strdup(hosts.c_str() + i + 1);
}
