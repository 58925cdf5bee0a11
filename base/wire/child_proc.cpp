#include "base/wire/child_proc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "base/wire/user_identity.h"
#include "base/runtime/vq_errno.h"

namespace {

const int kLibSet = 23;
const int kCommonSet = 33;

struct ChildProcState {
    pid_t (*fork)(void) = nullptr;  // null: the system's fork
};

ChildProcState st;

}  // namespace

int vqdSetXUid(int, uid_t ruid, uid_t euid, int, vqIdCall how) {
    if (logclass & LC_TRACE)
        vq_syslog(LOG_DEBUG, "%s: entering...", "vqdSetXUid");
    switch (how) {
    case VQ_SETUID:
        return setuid(ruid);
    case VQ_SETEUID:
        return seteuid(euid);
    case VQ_SETREUID:
        return setreuid(ruid, euid);
    }
    errno = EINVAL;
    return -1;
}

int vqdInheritAs(int fd, int target) {
    if (fd < 0 || target < 0) {
        errno = EBADF;
        return -1;
    }
    if (fd != target) return dup2(fd, target) < 0 ? -1 : 0;
    const int flags = fcntl(fd, F_GETFD);
    if (flags < 0) return -1;
    return fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) < 0 ? -1 : 0;
}

int vqdSetPgid(void) {
    int rc = setpgid(0, getpid());
    if (rc < 0)
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), "vqdSetPgid", "setpgid");
    return rc;
}

int vqdExecX(const char *path, char *const argv[], vqExecRoutine exec) {
    if (exec == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return exec(path, argv);
}

void vqdExecLog(const char *command) {
    const char *mls = genParams_[GP_VQD_MLS_LOG].paramValue;
    if (mls == nullptr || (mls[0] != 'y' && mls[0] != 'Y'))
        return;
    char user[VQD_USER_NAMELEN] = "";
    if (getVQDUser_(user, sizeof user) < 0)
        user[0] = '\0';
    const char *fmt = _i18n_msg_get(vq_catd, kLibSet, 6259, "%s: user - %s cmd - '%s'");
    // The format is the catalogue's; its three directives are fixed.
    int n = snprintf(nullptr, 0, fmt, "vqdExecLog", user, command ? command : "");
    if (n < 0)
        return;
    std::string line(static_cast<size_t>(n) + 1, '\0');
    snprintf(line.data(), line.size(), fmt, "vqdExecLog", user, command ? command : "");
    line.resize(static_cast<size_t>(n));
    vqsl_syslog(LOG_INFO, line.c_str());
}

int vqdNewLabel(void *) { return 0; }

int vqdVerifyMac(int, void *, void *, void *) { return 0; }

void vqdChcap(void) {}

pid_t vq_fork1(void) { return st.fork ? st.fork() : fork(); }

void vq_setFork1Hook_(pid_t (*fn)(void)) { st.fork = fn; }
