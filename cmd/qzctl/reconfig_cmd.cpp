// reconfig, ckconfig and hbdrestart, and the configuration check that runs
// the daemon's own program in check mode.
#include "cmd/qzctl/reconfig_cmd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wire/child_proc.h"
#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/runtime/i18n.h"
#include "base/runtime/os_shim.h"
#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/control_req.h"
#include "cmd/qzctl/admin_shell.h"

namespace {

// Positions in the key table of the check.
enum { K_VQD_SERVERDIR, K_VQD_CONFDIR, K_VQB_CONFDIR, K_VQB_SHAREDIR, K_RUK_SERVERDIR, K_COUNT };

// Exit code of a checking child whose program did not start.
constexpr int kExecFailed = 248;

struct ReconfigState {
    // The key table of the check, filled once per process by initenv_.
    confParamEnt keys[K_COUNT + 1] = {{"VQD_SERVERDIR", nullptr}, {"VQD_CONFDIR", nullptr},
                                      {"VQB_CONFDIR", nullptr},   {"VQB_SHAREDIR", nullptr},
                                      {"RUK_SERVERDIR", nullptr}, {nullptr, nullptr}};
};
ReconfigState g_rc;

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

bool hasValue(const char *v) { return v != nullptr && v[0] != '\0'; }

void freeKeys() {
    for (int i = 0; i < K_COUNT; i++) {
        free(g_rc.keys[i].paramValue);
        g_rc.keys[i].paramValue = nullptr;
    }
}

// Fills the key table (step 1 of the check); true when initenv_ failed.
bool fillKeys() {
    freeKeys();
    bool failed = false;
    if (initenv_(g_rc.keys, osInvokerEnv_("VQD_ENVDIR")) < 0) {
        failed = true;
        char prefix[64];
        if (vqerrno == 68)
            snprintf(prefix, sizeof prefix, msg(ADMIN_OPT_NL_SETN, 110, "Line %d"), errLineNum_);
        else if (vqerrno == 115)
            snprintf(prefix, sizeof prefix, msg(ADMIN_OPT_NL_SETN, 125, "Line %d"), errLineNum_);
        else
            snprintf(prefix, sizeof prefix, "%s", "initenv_");
        vq_perror(prefix);
    }
    if (!rukEnabled) replaceVqdByRuk(&g_rc.keys[K_RUK_SERVERDIR].paramValue, &g_rc.keys[K_VQD_SERVERDIR].paramValue);
    return failed;
}

const char *programOf(int kind) {
    switch (kind) {
    case CKCONF_KIO: return "/kio";
    case CKCONF_HBD: return "/hubd";
    case CKCONF_SEATBD: return "/seatbd";
    case CKCONF_GRL: return "/gruled";
    default: return nullptr;
    }
}

void reportMissing(const char *key, const char *file) {
    if (strcmp(file, "vqd") == 0)
        fprintf(stderr, msg(ADMIN_OPT_NL_SETN, 111, "%s is missing or has a syntax error in vqd.conf file\n"), key);
    else
        fprintf(stderr, msg(ADMIN_OPT_NL_SETN, 126, "%s is missing or has a syntax error in %s.conf file\n"), key,
                file);
}

// The checking child: output thrown away unless verbose, the invoking user's
// identity for good, then the program with the single argument "-C". A
// capture (not -1) is its standard output and error whatever number it got:
// one that took a closed descriptor 1 or 2 is close-on-exec there still.
[[noreturn]] void runChecker(const std::string &path, int verbose, int capture) {
    if (capture >= 0 && (vqdInheritAs(capture, STDOUT_FILENO) < 0 || vqdInheritAs(capture, STDERR_FILENO) < 0))
        _exit(kExecFailed);
    if (!verbose) {
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            if (devnull > STDERR_FILENO) close(devnull);
        }
    }
    if (changeUserEUId() < 0) _exit(255);
    char opt[] = "-C";
    char *args[] = {const_cast<char *>(path.c_str()), opt, nullptr};
    vqdExecX(path.c_str(), args, execv);
    perror("execlp");
    fflush(stderr);
    _exit(kExecFailed);
}

}  // namespace

int changeUserEUId(void) {
    uid_t uid = getuid();
    if (uid == 0) return 0;
    gid_t gid = getgid();
    // Group first: once the user id is dropped the group can no longer be.
    if (setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) {
        vq_syslog(LOG_ERR, msg(COMMON_NL_SETN, 9, "%s: %s(%d) failed, %m."), "changeUserEUId", "setresuid/seteuid",
                  static_cast<int>(uid));
        return -1;
    }
    return 0;
}

namespace {

// checkConf, the checking program's output going to `capture` unless it is
// -1.
int checkConfTo(int verbose, int kind, int capture) {
    const char *prog = programOf(kind);
    if (prog == nullptr) return -1;

    bool initFailed = false;
    if (!hasValue(g_rc.keys[K_VQD_SERVERDIR].paramValue)) initFailed = fillKeys();

    bool missing = false;
    for (int i = 0; i < K_COUNT; i++) {
        const confParamEnt &k = g_rc.keys[i];
        if (!hasValue(k.paramValue)) {
            if (strncmp(k.paramName, "RUK", 3) == 0) {
                if (kind == CKCONF_KIO) {
                    reportMissing(k.paramName, rukEnabled ? "ruk" : "vqd");
                    missing = true;
                }
            } else {
                reportMissing(k.paramName, "vqd");
                missing = true;
            }
        }
        if (kind == CKCONF_SEATBD) break;
    }
    if (missing) return -1;
    if (initFailed) return -2;

    // With the grid layer on, RUK_SERVERDIR may still be unset here.
    const char *dir = g_rc.keys[K_RUK_SERVERDIR].paramValue;
    if (!hasValue(dir)) {
        reportMissing("RUK_SERVERDIR", rukEnabled ? "ruk" : "vqd");
        return -1;
    }
    std::string path = std::string(dir) + prog;
    if (access(path.c_str(), X_OK) != 0) {
        perror(path.c_str());
        return -1;
    }

    // RECONFIG_CHECK is for the checking program only: the value it had is
    // put back once the child has its copy of the environment.
    const char *old = getenv("RECONFIG_CHECK");
    std::string oldValue = old != nullptr ? old : "";
    bool hadOld = old != nullptr;
    if (putEnv("RECONFIG_CHECK", "TRUE") != 0) {
        fputs(msg(ADMIN_OPT_NL_SETN, 112, "Failed to set environment variable RECONFIG_CHECK\n"), stderr);
        return -1;
    }
    fflush(stdout);
    fflush(stderr);
    // The exit status decides: SIGCHLD keeps its default until it is read.
    SigchldDefault chld;
    pid_t pid = vq_fork1();
    if (pid == 0) runChecker(path, verbose, capture);
    int forkErr = errno;
    if (hadOld)
        setenv("RECONFIG_CHECK", oldValue.c_str(), 1);
    else
        unsetenv("RECONFIG_CHECK");
    if (pid < 0) {
        errno = forkErr;
        perror("fork");
        return -1;
    }

    fputs(msg(ADMIN_OPT_NL_SETN, 115, "\nChecking configuration files ...\n"), stderr);
    fflush(stderr);
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        perror("waitpid");
        return -1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != kExecFailed && verbose)
        fputs("---------------------------------------------------------\n", stderr);

    int result;
    if (!WIFEXITED(status)) {
        fputs(msg(ADMIN_OPT_NL_SETN, 116, "Child process killed by signal.\n\n"), stderr);
        result = -1;
    } else {
        switch (WEXITSTATUS(status)) {
        case 0:
            fputs(msg(ADMIN_OPT_NL_SETN, 117, "No errors found.\n\n"), stderr);
            result = 0;
            break;
        case kExecFailed:
            fputs(msg(ADMIN_OPT_NL_SETN, 119, "Fail to run checking program \n\n"), stderr);
            result = -1;
            break;
        case 254:
            fputs(msg(ADMIN_OPT_NL_SETN, 120, "No fatal errors found.\n\n"), stderr);
            fputs(msg(ADMIN_OPT_NL_SETN, 121, "Warning: Some configuration parameters may be incorrect.\n"), stderr);
            fputs(msg(ADMIN_OPT_NL_SETN, 122, "         They are either ignored or replaced by default values.\n\n"),
                  stderr);
            result = -2;
            break;
        case 255:
            fputs(msg(ADMIN_OPT_NL_SETN, 118, "There are fatal errors.\n\n"), stderr);
            result = -1;
            break;
        default:
            fputs(msg(ADMIN_OPT_NL_SETN, 123, "Errors found.\n\n"), stderr);
            result = -1;
            break;
        }
    }
    fflush(stderr);
    return result;
}

}  // namespace

int checkConf(int verbose, int kind) { return checkConfTo(verbose, kind, -1); }

int checkConfFiles(int kind, int verbose, int interactive) {
    if (verbose || !interactive) return checkConf(verbose, kind);

    fputs(msg(ADMIN_NL_SETN, 2583, "\nChecking configuration files ...\n\n"), stderr);
    fflush(stderr);
    // The capture file: created exclusively, owner-only, and read back through
    // the same descriptor. Its name is removed at once, so nothing else can
    // reach it and nothing is left behind.
    char name[] = "/tmp/tmpXXXXXX";
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0) return checkConf(0, kind);
    unlink(name);

    fflush(stdout);
    // The saved copies must not reach the checking program.
    int savedOut = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    int savedErr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedOut < 0 || savedErr < 0) {
        if (savedOut >= 0) close(savedOut);
        if (savedErr >= 0) close(savedErr);
        close(fd);
        return checkConf(0, kind);
    }
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    int result = checkConfTo(1, kind, fd);
    fflush(stdout);
    fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);

    FILE *fp = nullptr;
    if (lseek(fd, 0, SEEK_SET) == 0) fp = fdopen(fd, "r");
    if (fp == nullptr) {
        close(fd);
        return result;
    }
    if (result == -1 || result == -2) {
        if (result == -1)
            fputs(msg(ADMIN_NL_SETN, 2584, "There are fatal errors.\n\n"), stderr);
        else
            fputs(msg(ADMIN_NL_SETN, 2585, "There are warning errors.\n\n"), stderr);
        fflush(stderr);
        if (getConfirm(msg(ADMIN_NL_SETN, 2563, "Do you want to see detailed messages? [y/n] "))) {
            // Read with comments on: the checker's '#' remarks are dropped.
            char *line;
            while ((line = getNextLine_(fp, 1)) != nullptr) fprintf(stderr, "%s\n", line);
            if (ferror(fp)) fprintf(stderr, "%s: %s\n", "read", strerror(errno));
        }
    } else {
        fputs(msg(ADMIN_NL_SETN, 2586, "No errors found.\n\n"), stderr);
    }
    fflush(stderr);
    fclose(fp);
    return result;
}

int qzreload(int argc, char **argv, int mode) {
    const char *opts = mode == RECONF_MODE_RESTART ? "f|v|C:p|F|" : "f|v|F|";
    bool force = false, verbose = false, noCheck = false, parallel = false;
    std::string comment;
    char *opt;
    while ((opt = myGetOpt(argc, argv, opts)) != nullptr) {
        switch (opt[0]) {
        case 'f': force = true; break;
        case 'v': verbose = true; break;
        case 'F': noCheck = true; break;
        case 'p': parallel = true; break;
        case 'C':
            if (!takeComment(optarg, &comment)) return -2;
            break;
        default: return -2;
        }
    }
    if (optind < argc) return -2;

    int checked = 0;
    if (!noCheck || mode == RECONF_MODE_CHECK) checked = checkConfFiles(CKCONF_HBD, verbose, !force);
    if (mode == RECONF_MODE_CHECK) return 0;
    if (checked == -1) return -1;
    if (checked == -2 && !force) {
        if (mode == RECONF_MODE_RECONFIG) {
            if (!getConfirm(msg(ADMIN_NL_SETN, 2564, "\nDo you want to reconfigure? [y/n] "))) {
                fputs(msg(ADMIN_NL_SETN, 2565, "Reconfiguration aborted.\n"), stderr);
                return -1;
            }
        } else if (!getConfirm(msg(ADMIN_NL_SETN, 2570, "\nDo you want to restart HBD? [y/n] "))) {
            fputs(msg(ADMIN_NL_SETN, 2571, "HBD restart aborted.\n"), stderr);
            return -1;
        }
    }

    char name[] = "hbd";
    controlReq req{};
    req.opCode = mode;
    if (mode == RECONF_MODE_RESTART && parallel) req.opCode = RECONF_KIND_PARALLEL_RESTART;
    req.name = name;
    req.message = comment.data();
    if (vqb_reconfig(&req) < 0) {
        vqb_perror(msg(ADMIN_NL_SETN, 2566, "Failed"));
        if (vqberrno == VQBE_PERMISSION)
            vq_CC_logEvent(3, "%s: Batch reconfig permission denied. uid <%ld> not allowed to perform control operation.",
                           "qzctl", static_cast<long>(getuid()));
        return -1;
    }
    if (mode == RECONF_MODE_RECONFIG) {
        printf("%s\n", msg(ADMIN_NL_SETN, 2567, "Reconfiguration initiated"));
        vq_CC_logEvent(3, "%s: Batch reconfig successfully. Reconfiguration initiated by uid <%ld>.", "qzctl",
                       static_cast<long>(getuid()));
    } else if (parallel) {
        printf("%s\n", msg(ADMIN_NL_SETN, 2598, "hubd parallel restart initiated"));
    } else {
        printf("%s\n", msg(ADMIN_NL_SETN, 2569, "HBD restart initiated"));
    }
    fflush(stdout);
    return 0;
}

void resetReconfigCmd_(void) { freeKeys(); }
