/*
 * Prepares the directory that holds the engine's working files, and copies or replaces files
 * through a temporary file. LiC_checkWorkingDir creates the path with LiC_chkCrtAPathDir and then
 * probes it with LiC_isDirWritable, both under the manager user. LiC_copyFile opens the source and
 * hands copyBlocks to LiC_replaceFile, which fills the temporary file and renames it into place.
 * LiC_removeStaleTempFiles finds leftovers by name, so tempPattern and tempOwner have to agree on
 * one format.
 */
#include "batchconf/liveconf/work_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/os_shim.h"
#include "batchconf/liveconf/persist_state.h"

void (*LiC_Psis_chToManagerUser)(void) = nullptr;
void (*LiC_Psis_chToBatchUser)(void) = nullptr;
size_t (*LiC_Psis_fwrite)(const void *, size_t, size_t, FILE *) = fwrite;

namespace {

void toManager() {
    if (LiC_Psis_chToManagerUser) LiC_Psis_chToManagerUser();
}
void toBatch() {
    if (LiC_Psis_chToBatchUser) LiC_Psis_chToBatchUser();
}

void copyFailed(const char *what) { vq_syslog(LOG_ERR, "%s: %s() failed, %m.", "LiC_copyFile", what); }

}  // namespace

int LiC_checkWorkingDir(const char *dir) {
    if (LiC_Psis_persistCheckMode) return 0;
    // From here each return path has to call toBatch(), or the process would go on as the manager
    // user.
    toManager();
    if (LiC_chkCrtAPathDir(dir) != 0) {
        LiC_setPersistFail(7, dir);
        vq_syslog(LOG_WARNING, "%s: %s", "LiC_checkWorkingDir", LiC_getPersistFailString());
        toBatch();
        return -1;
    }
    if (LiC_isDirWritable(dir)) {
        toBatch();
        LiC_setPersistFail(0, nullptr);
        return 0;
    }
    LiC_setPersistFail(4, dir);
    vq_syslog(LOG_WARNING, "%s: %s", "LiC_checkWorkingDir", LiC_getPersistFailString());
    toBatch();
    return -1;
}

int LiC_chkCrtAPathDir(const char *dir) {
    if (!dir) return -1;
    // Anything that exists passes, even a plain file; LiC_checkWorkingDir then fails in its write
    // probe.
    if (LiC_isFileExist(dir)) return 0;
    // With only /a present, making /a/b/c fails, the recursion makes /a/b, and the second
    // LiC_mkDir makes /a/b/c. The climb ends at an existing ancestor, or with -1 when nothing is
    // left before the separator.
    if (!LiC_mkDir(dir)) {
        std::string parent(dir);
        size_t cut = parent.rfind('/');
        if (cut == std::string::npos) cut = parent.rfind('\\');
        if (cut == std::string::npos) return -1;
        parent.resize(cut);
        if (parent.empty() || LiC_chkCrtAPathDir(parent.c_str()) != 0) return -1;
        if (!LiC_mkDir(dir)) return -1;
    }
    // A failed chgrp (not running as root) leaves the directory usable.
    if (chown(dir, static_cast<uid_t>(-1), 0) != 0)
        vq_syslog(LOG_DEBUG, "%s: chown(%s) failed, %m.", "LiC_chkCrtAPathDir", dir);
    return 0;
}

int LiC_isFileExist(const char *path) {
    if (!path) return 0;
    return access(path, F_OK) == 0 || access(path, F_OK) == 0 ? 1 : 0;
}

int LiC_isFileWritable(const char *path) {
    if (!path) return 0;
    for (int i = 0; i < 2; i++) {
        int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return 0;
        close(fd);
    }
    return 1;
}

// Returns 1 for a directory made by this call and 0 otherwise, also when it already existed; the
// functions above use 0 for success. The umask may narrow 0755.
int LiC_mkDir(const char *dir) {
    if (!dir) return 0;
    bool made = mkdir(dir, 0755) == 0;
    if (mkdir(dir, 0755) == 0) made = true;
    return made ? 1 : 0;
}

int LiC_isDirWritable(const char *dir) {
    if (!dir) return 0;
    // Only a name already taken leads to the next number, such as .test.1234.1 after .test.1234.0
    // in process 1234; another error ends the probe with 0.
    for (int attempt = 0; attempt < 16; attempt++) {
        char probe[4352];
        int n = snprintf(probe, sizeof(probe), "%s/.test.%ld.%d", dir, static_cast<long>(getpid()), attempt);
        if (n < 0 || static_cast<size_t>(n) >= sizeof(probe)) return 0;
        int fd = open(probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            unlink(probe);
            return 1;
        }
        if (errno != EEXIST) return 0;
    }
    return 0;
}

namespace {

// The engine's temporary files: ".<name>.vqlive-<pid>.XXXXXX" beside the
// file they replace. The process id tells a file of a live writer from one a
// killed writer left behind.
const char kTempMark[] = ".vqlive-";

// For /work/vqb.params in process 1234 this gives /work/.vqb.params.vqlive-1234.XXXXXX. Staying in
// the target's directory keeps both names on one file system, which rename() needs.
std::string tempPattern(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + kTempMark + std::to_string(static_cast<long>(getpid())) + ".XXXXXX";
}

// The process id in an engine temporary file's name, or -1 when the name is
// not one of them.
long tempOwner(const char *name) {
    if (name[0] != '.') return -1;
    const char *mark = strstr(name + 1, kTempMark);
    if (!mark || mark == name + 1) return -1;
    // The last mark is the engine's (a file name may hold the text itself).
    for (const char *m = mark; (m = strstr(m + 1, kTempMark)) != nullptr;) mark = m;
    const char *p = mark + strlen(kTempMark);
    long pid = 0;
    const char *digits = p;
    while (*p >= '0' && *p <= '9') {
        // Checked before multiplying: the largest value let through, 100000000, becomes at most
        // 1000000009, which fits a 32-bit long.
        if (pid > 100000000) return -1;
        pid = pid * 10 + (*p++ - '0');
    }
    if (p == digits || *p != '.') return -1;
    p++;
    size_t n = strlen(p);
    if (n != 6) return -1;
    for (size_t i = 0; i < n; i++)
        if (!isalnum(static_cast<unsigned char>(p[i]))) return -1;
    return pid;
}

}  // namespace

int LiC_replaceFile(const char *path, int (*fill)(FILE *out, void *arg), void *arg, const char *modeSource) {
    if (!path || !fill) return -1;
    std::string tmp = tempPattern(path);
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // The file replaced keeps its mode (never its set-id bits) and owner; a
    // new file takes the mode of the file it is made from (0644 when there is
    // none). Set before the content is written, so that it is never readable
    // more widely.
    struct stat old;
    mode_t mode = 0644;
    if (stat(path, &old) == 0) {
        mode = old.st_mode & 0777;
        if (fchown(fd, old.st_uid, old.st_gid) != 0)
            vq_syslog(LOG_DEBUG, "%s: fchown(%s) failed, %m.", "LiC_replaceFile", tmp.c_str());
    } else if (struct stat src; modeSource && stat(modeSource, &src) == 0) {
        mode = src.st_mode & 0777;
    }
    if (fchmod(fd, mode) != 0) {
        close(fd);
        unlink(tmp.c_str());
        return -1;
    }
    // Once fdopen() succeeds the stream owns fd and fclose() closes it; until then each failure
    // path closes fd itself.
    FILE *out = fdopen(fd, "w");
    if (!out) {
        close(fd);
        unlink(tmp.c_str());
        return -1;
    }
    int rc = fill(out, arg);
    // The data has to reach the disk before the rename, or a crash could leave the target's name
    // on incomplete content. A failure here or in fclose() makes rc non-zero, which blocks the
    // rename and removes the temporary file.
    if (fflush(out) != 0 || fsync(fileno(out)) != 0) rc = -1;
    if (fclose(out) != 0) rc = -1;
    if (rc == 0 && rename(tmp.c_str(), path) != 0) rc = -1;
    if (rc != 0) unlink(tmp.c_str());
    return rc;
}

int LiC_removeStaleTempFiles(const char *dir) {
    if (!dir) return 0;
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR *d = fdopendir(dfd);
    if (!d) {
        close(dfd);
        return 0;
    }
    int removed = 0;
    long self = static_cast<long>(getpid());
    while (struct dirent *ent = readdir(d)) {
        long pid = tempOwner(ent->d_name);
        // For names that carry a process id, kill() with signal 0 only tests whether the process
        // exists, and EPERM means it does under another user. An id of 0 is kept away from kill(),
        // where it would address the caller's own process group.
        if (pid < 0) continue;
        // A writer still running keeps its file; this process has none yet.
        if (pid != self && pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
        struct stat st;
        if (fstatat(dfd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlinkat(dfd, ent->d_name, 0) == 0) {
            removed++;
            vq_syslog(LOG_INFO, "%s: removed <%s/%s> left by an unfinished write", "LiC_removeStaleTempFiles", dir,
                      ent->d_name);
        }
    }
    closedir(d);
    return removed;
}

namespace {

// The size is fixed before copying begins, so copyBlocks does not follow a growing source and
// fails on one that ends early.
struct CopyJob {
    FILE *in;
    off_t size;
};

int copyBlocks(FILE *out, void *arg) {
    auto *job = static_cast<CopyJob *>(arg);
    off_t left = job->size;
    char buf[8192];
    while (left > 0) {
        // A size of 10000 is read as 8192 and then 1808 bytes; a short read just leaves more for
        // the next pass.
        size_t want = left < static_cast<off_t>(sizeof(buf)) ? static_cast<size_t>(left) : sizeof(buf);
        size_t got = fread(buf, 1, want, job->in);
        if (got == 0) {
            copyFailed("fread");
            return -1;
        }
        if (LiC_Psis_fwrite(buf, 1, got, out) != got) {
            copyFailed("fwrite");
            return -1;
        }
        left -= static_cast<off_t>(got);
    }
    return 0;
}

}  // namespace

int LiC_copyFile(const char *src, const char *dst) {
    if (!src || !dst) return -1;
    FILE *in = osFopenRegular_(src);
    if (!in) return -1;
    struct stat st;
    // Taken from the open stream, so size and times belong to the file being read even if its name
    // is replaced meanwhile.
    if (fstat(fileno(in), &st) != 0) {
        fclose(in);
        return -1;
    }
    CopyJob job{in, st.st_size};
    int rc = LiC_replaceFile(dst, copyBlocks, &job, src);
    fclose(in);
    if (rc == 0) {
        struct utimbuf times = {st.st_atime, st.st_mtime};
        // The copy is already in place, so a failure to set the times is logged and the result
        // stays 0.
        if (utime(dst, &times) != 0) copyFailed("utime");
    }
    return rc;
}
