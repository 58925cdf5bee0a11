// The policy daemon's status file and readiness test; see
// batch/extras/grl_status.h.
#include "batch/extras/grl_status.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/file_replace.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"

namespace {

constexpr int kTimedOut = 12;            // vqerrno of a communication time-out
constexpr int kMasterTries = 3;
constexpr int kMasterRetryMs = 6000;
constexpr size_t kMaxContent = 32;       // more than any 16-bit number needs

const char *tmpDir() { return vqTmpDir_ != nullptr ? vqTmpDir_ : getTempDir_(); }

// The path of `name`'s file; false (the caller fails) for a missing name, a
// name with "/" or a path that does not fit.
bool statusPath(char (&buf)[GP_STATUS_PATH_LEN], const char *name) {
    if (name == nullptr || strchr(name, '/') != nullptr) return false;
    const int n = snprintf(buf, sizeof buf, "%s/.%s.nbd.grl.status", tmpDir(), name);
    return n > 0 && static_cast<size_t>(n) < sizeof buf;
}

void logCall(const char *who, const char *call, const char *path) {
    vq_syslog(LOG_ERR, "%s: %s(%s) failed, %m.", who, call, path);
}

// A decimal number from 0 to 65535, blanks around it allowed.
bool parseStatus(const char *text, uint16_t *value) {
    while (*text == ' ' || *text == '\t' || *text == '\n') text++;
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long v = strtoul(text, &end, 10);
    if (errno != 0 || v > 65535) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n') end++;
    if (*end != '\0') return false;
    *value = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

void GP_statusFilePath(char *buf, size_t size, const char *name) {
    if (buf == nullptr || size == 0 || name == nullptr) return;
    snprintf(buf, size, "%s/.%s.nbd.grl.status", tmpDir(), name);
}

int GP_persistGrlStatus(const char *name, const uint16_t *status) {
    static const char kWho[] = "GP_persistGrlStatus";
    char path[GP_STATUS_PATH_LEN];
    if (status == nullptr || !statusPath(path, name)) return 0;
    // A link at the path goes first, so the new file's mode is not taken
    // from whatever it points at; the rename below replaces whatever stands
    // at the name by then, and never writes through a link.
    struct stat sb;
    if (lstat(path, &sb) == 0 && S_ISLNK(sb.st_mode) && unlink(path) != 0 && errno != ENOENT) {
        logCall(kWho, "unlink", path);
        return 0;
    }
    const uint16_t value = *status;
    const char *step = nullptr;
    // Always a new file under the umask: whoever else may have made the old
    // one decides nothing about the new one.
    if (replaceFileFresh(path, [value](FILE *fp) { return fprintf(fp, "%hu", value) > 0; }, &step) != 0) {
        logCall(kWho, step != nullptr ? step : "fopen", path);
        return 0;
    }
    return 1;
}

int GP_restoreGrlStatus(const char *name, uint16_t *status) {
    static const char kWho[] = "GP_restoreGrlStatus";
    char path[GP_STATUS_PATH_LEN];
    if (status == nullptr || !statusPath(path, name)) return 0;
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) logCall(kWho, "fopen", path);
        return 0;
    }
    // Only a file this user made: anyone may plant one in a shared directory.
    struct stat sb;
    const bool statted = fstat(fd, &sb) == 0;
    if (!statted || !S_ISREG(sb.st_mode) || sb.st_uid != geteuid()) {
        if (statted) errno = EPERM;
        logCall(kWho, "fopen", path);
        close(fd);
        return 0;
    }
    char text[kMaxContent + 1];
    size_t got = 0;
    bool readFailed = false;
    while (got < kMaxContent) {
        const ssize_t n = read(fd, text + got, kMaxContent - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            readFailed = true;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    text[got] = '\0';
    int result = 1;
    if (readFailed || !parseStatus(text, status)) {
        if (!readFailed) errno = EINVAL;
        logCall(kWho, "fscanf", path);
        result = 0;
    }
    close(fd);
    return result;
}

void GP_removeGrlStatusFile(const char *name) {
    char path[GP_STATUS_PATH_LEN];
    if (!statusPath(path, name)) return;
    if (unlink(path) != 0 && errno != ENOENT) logCall("GP_removeGrlStatusFile", "unlink", path);
}

int GP_isHostReady4startGrl(const char *myCluster, const char *grlCluster, const char *myHost,
                            const char *master) {
    static const char kWho[] = "GP_isHostReady4startGrl";
    if (myCluster == nullptr || grlCluster == nullptr) return 0;
    if (master == nullptr) {
        for (int attempt = 0; attempt < kMasterTries; attempt++) {
            master = vq_getmastername();
            if (master != nullptr) break;
            if (vqerrno != kTimedOut) break;
            millisleep_(kMasterRetryMs);
        }
        if (master == nullptr) {
            vq_syslog(LOG_ERR, "%s: %s() failed. %M.", kWho, "vq_getmastername");
            return 0;
        }
    }
    if (myHost == nullptr) {
        myHost = vq_getmyhostname2();
        if (myHost == nullptr) {
            const int eai = ns_getLastEAI_();
            vq_syslog(LOG_ERR, "%s: %s() failed, %s.", kWho, "vq_getmyhostname2", eai != 0 ? gai_strerror(eai) : "");
            return 0;
        }
    }
    if (!equalHost_(myHost, master)) {
        if (logclass & LC_TRACE)
            vq_syslog(LOG_DEBUG, "%s: My host %s is not the master host %s.", kWho, myHost, master);
        return 0;
    }
    if (strcmp(myCluster, grlCluster) != 0) {
        if (logclass & LC_TRACE)
            vq_syslog(LOG_DEBUG, "%s: My cluster %s is not the GRL cluster %s", kWho, myCluster, grlCluster);
        return 0;
    }
    int numClusters = 0;
    if (vq_clusterinfo(nullptr, &numClusters, nullptr, 0, 0) == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s() failed. %M.", kWho, "vq_clusterinfo");
        return 0;
    }
    if (numClusters > 1) return 1;
    if (logclass & LC_TRACE)
        vq_syslog(LOG_DEBUG, "%s: My cluster %s is not in multi-cluster environment.", kWho, myCluster);
    return 0;
}
