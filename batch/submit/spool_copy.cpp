/*
 * Runs the spool copy and the spool removal in a forked child that first drops to the invoking
 * user, so the parent keeps its own identity. The copy child sends a fixed-size record and its
 * errno through a pipe; the parent reads both and then collects the child. A child reports failure
 * by exit status 255. The copied record and the default directory are handed out in static
 * buffers.
 */
#include "batch/submit/spool_copy.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/hosts/cluster_info.h"
#include "base/runtime/admin_hosts.h"
#include "base/runtime/i18n.h"
#include "base/runtime/invoker_rights.h"
#include "base/wire/socket_io.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/spool_file.h"

char *defaultSpoolDir = nullptr;

namespace {

char spoolRecord[2 * SPOOL_RECORD_HALF];
char spoolDirBuf[4096];

// Waits for a spool child; 0 when it exited with a status other than 255.
int waitSpoolChild(pid_t pid, const char *waitLabel) {
    int status;
    pid_t w;
    // A signal can interrupt the wait; without the retry the child would stay uncollected and
    // count as failed.
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    if (w < 0) {
        perror(waitLabel);
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    if (WIFSIGNALED(status)) {
        fputs(_i18n_msg_get(vq_catd, 13, 443, "Child process killed by signal.\n"), stderr);
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    if (WEXITSTATUS(status) == 255) {
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    return 0;
}

}  // namespace

char *getDefaultSpoolDir(void) {
    const char *cluster = vq_getclustername();
    const char *share = vqbParams[BP_VQB_SHAREDIR].paramValue;
    if (cluster == nullptr || share == nullptr) return nullptr;
    snprintf(spoolDirBuf, sizeof spoolDirBuf, "%s/%s", share, cluster);
    return spoolDirBuf;
}

int isDefaultSpoolDirDisabled(void) {
    const char *v = vqbParams[BP_VQB_DISABLE_DEFAULT_SPOOL_DIR].paramValue;
    // The cluster's job spool directory is not asked for here: with the
    // default directory disabled, a spooled file has nowhere to go.
    return (v != nullptr && strcasecmp(v, "y") == 0) ? 1 : 0;
}

char *chUserCopySpoolFile(const char *path, int kind) {
    // Set before the fork so that the child inherits it; findSpoolDir uses it there as a fallback.
    if (defaultSpoolDir == nullptr) defaultSpoolDir = getDefaultSpoolDir();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
        perror("chUserCopySpoolFile:pipe");
        vqberrno = VQBE_SYS_CALL;
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        perror("chUserCopySpoolFile:fork");
        close(fds[0]);
        close(fds[1]);
        vqberrno = VQBE_SYS_CALL;
        return nullptr;
    }
    if (pid == 0) {
        close(fds[0]);
        char record[2 * SPOOL_RECORD_HALF] = {};
        // The copy is tried only once the drop has succeeded, so no file is touched under the
        // original identity.
        int ok = osDropToInvoker_() == 0 && copySpoolFile(path, kind, record) == 0;
        // A failed copy still sends a full, zeroed record, so the parent's fixed-size reads
        // complete and the errno gets through.
        if (!ok) memset(record, 0, sizeof record);
        // Taken before the pipe writes, which could change it.
        int32_t err = errno;
        const bool written = b_write_fix(fds[1], record, sizeof record) == static_cast<int>(sizeof record) &&
                             b_write_fix(fds[1], reinterpret_cast<char *>(&err), sizeof err) == sizeof err;
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        _exit(ok && written ? 0 : 255);
    }
    // With this end left open, the read below would never see end of file if the child died early.
    close(fds[1]);
    int32_t childErr = 0;
    const bool got =
        b_read_fix(fds[0], spoolRecord, sizeof spoolRecord) == static_cast<int>(sizeof spoolRecord) &&
        b_read_fix(fds[0], reinterpret_cast<char *>(&childErr), sizeof childErr) == sizeof childErr;
    close(fds[0]);
    if (!got) perror("chUserCopySpoolFile:read");
    // The child's cause is taken over before the wait, so that a failed copy
    // reports it.
    if (got && childErr > 0) errno = childErr;
    if (waitSpoolChild(pid, "chUserCopySpoolFile:waitpid") != 0) return nullptr;
    if (!got) {
        vqberrno = VQBE_SYS_CALL;
        return nullptr;
    }
    // Ends both halves, so that each can be read as a C string whatever arrived.
    spoolRecord[SPOOL_RECORD_HALF - 1] = '\0';
    spoolRecord[2 * SPOOL_RECORD_HALF - 1] = '\0';
    return spoolRecord;
}

int chUserRemoveSpoolFile(const char *host, const char *spoolPath) {
    const char *low = getLowestDir_(spoolPath);
    const std::string dir = low != nullptr ? low : spoolPath;
    const pid_t pid = fork();
    if (pid < 0) {
        perror("chUserRemoveSpoolFile:fork");
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    if (pid == 0) _exit(osDropToInvoker_() == 0 && removeSpoolFile(host, dir.c_str()) == 0 ? 0 : 255);
    return waitSpoolChild(pid, "chUserRemoveSpoolFile:waitpid");
}
