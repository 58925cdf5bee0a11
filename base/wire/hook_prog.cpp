#include "base/wire/hook_prog.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wire/child_proc.h"
#include "base/conf/env_file.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/proc_util.h"
#include "base/runtime/signals.h"
#include "base/wire/socket_io.h"
#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "base/runtime/vq_errno.h"

namespace {

const int kLibSet = 23;
const int kCommonSet = 33;

// The runner reads in steps of this size and always keeps one byte free for
// the terminator.
const size_t kReadStep = 8192;
// The output length travels in an int32; the buffer never grows past this.
const size_t kMaxOutput = static_cast<size_t>(INT_MAX) - kReadStep - 1;

// Highest signal number whose handler the wrapper's child resets.
const int kLastResetSignal = 48;

bool traceOn() { return (logclass & LC_TRACE) != 0; }
bool authTraceOn() { return (logclass & (LC_AUTH | LC_TRACE)) != 0; }

const char *serverDir() { return genParams_[GP_VQD_SERVERDIR].paramValue; }

// "<VQD_SERVERDIR>/<name>", or "" while VQD_SERVERDIR is unset (a path that
// names no file, so the caller's existence check fails).
std::string serverPath(const char *name) {
    const char *dir = serverDir();
    if (dir == nullptr)
        return std::string();
    return std::string(dir) + "/" + name;
}

// The program file in `dir` as checked and run: "./<name>" for the empty
// directory, so that the exec runs the file the check found instead of
// searching the command path.
std::string dirPath(const char *dir, const char *name) {
    return std::string(dir[0] == '\0' ? "." : dir) + "/" + name;
}

bool fileExists(const std::string &path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0;
}

void emptyRecord(lenData *out) {
    out->len = 0;
    out->data = nullptr;
}

// Why a child did not start its program: it could not take the identity
// asked for, or the program could not be executed.
enum StartStep : int { kStartIdentity = 1, kStartExec = 2 };

// The end of a child that could not start its program: the step and errno
// go to the parent through `fd`, then status 255.
[[noreturn]] void startFailed(int fd, StartStep step) {
    const int report[2] = {step, errno};
    ssize_t n = write(fd, report, sizeof report);
    (void)n;
    _exit(255);
}

pid_t waitChild(pid_t pid, int *status) {
    pid_t rc;
    do {
        rc = waitpid(pid, status, 0);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

void killAndReap(pid_t pid) {
    int status;
    kill(pid, SIGKILL);
    waitChild(pid, &status);
}

// True when the exit status fails the run under VQB_SUB_ABORT_VALUE: a
// signal death, or a normal exit with the variable's decimal value. A value
// that is no decimal integer matches no exit code.
bool abortedRun(int status) {
    const char *abortValue = getenv("VQB_SUB_ABORT_VALUE");
    if (abortValue == nullptr)
        return false;
    if (WIFSIGNALED(status))
        return true;
    if (!WIFEXITED(status) || !isint_(abortValue))
        return false;
    return WEXITSTATUS(status) == atoi(abortValue);
}

// The group id and login name of a user id, for dropping root's groups.
bool groupOfUser(uid_t uid, gid_t *gid, std::string *login) {
    struct passwd pwd, *res = nullptr;
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string scratch(hint > 0 ? static_cast<size_t>(hint) : 16384, '\0');
    for (;;) {
        int rc = getpwuid_r(uid, &pwd, scratch.data(), scratch.size(), &res);
        if (rc == ERANGE && scratch.size() < (1u << 20)) {
            scratch.resize(scratch.size() * 2);
            continue;
        }
        if (rc != 0 || res == nullptr)
            return false;
        *gid = pwd.pw_gid;
        *login = pwd.pw_name;
        return true;
    }
}

// Runs one of the submission filters; `label` and the texts differ between
// the two.
struct FilterTexts {
    const char *name;
    const char *traceFmt;
    const char *statFmt;
    const char *failFmt;  // or null
};

int runFilter(lenData *out, const char *dir, const FilterTexts &t) {
    emptyRecord(out);
    std::string path;
    bool remote = false;
    if (dir == nullptr) {
        path = serverPath(t.name);
    } else {
        path = dirPath(dir, t.name);
        remote = true;
    }
    if (traceOn())
        vq_syslog(LOG_DEBUG, t.traceFmt, path.c_str());
    if (!fileExists(path)) {
        if (traceOn())
            vq_syslog(LOG_DEBUG, t.statFmt, path.c_str());
        vqerrno = 77;
        return -1;
    }
    char rflag[] = "-r";
    char *argv[3] = {path.data(), remote ? rflag : nullptr, nullptr};
    if (runEClient_(out, argv) < 0) {
        if (t.failFmt != nullptr && traceOn())
            vq_syslog(LOG_DEBUG, t.failFmt, path.c_str());
        return -2;
    }
    return 0;
}

// The child side of runEwrap_: never returns.
[[noreturn]] void ewrapChild(int readEnd, int writeEnd, const std::string &path, char **argv) {
    const char *fname = "runEwrap";
    // In a privileged run the invoker's environment does not choose the
    // user: VQDUSER and USER are not read and the real user is taken.
    const bool privileged = osPrivilegedRun_() != 0;
    const char *name = sudoParams_[SP_VQD_EWRAP_USER].paramValue;
    if (name == nullptr)
        name = osInvokerEnv_("VQDUSER");
    uid_t uid;
    struct passwd *pw;
    if (name != nullptr) {
        if (getOSUid_(name, &uid) < 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 7, "%s: %s(%s) failed. %M"), fname, "getOSUid_",
                      name);
            _exit(255);
        }
        pw = getpwnam(name);
        if (pw == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 6, "%s: %s(%s) failed, %m."), fname, "getpwnam",
                      name);
            _exit(255);
        }
    } else {
        name = osInvokerEnv_("USER");
        pw = name ? getpwnam(name) : privileged ? getpwuid(getuid()) : nullptr;
        if (pw == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 6, "%s: %s(%s) failed, %m."), fname, "getpwnam",
                      name ? name : "");
            _exit(255);
        }
        uid = pw->pw_uid;
    }
    gid_t gid = pw->pw_gid;
    if (setgid(gid) < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname, "setgid");
        _exit(255);
    }
    if (initgroups(pw->pw_name, gid) < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname, "initgroups");
        _exit(255);
    }
    if (vqdSetXUid(0, uid, uid, 0, VQ_SETUID) < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 9, "%s: %s(%d) failed, %m."), fname, "setuid",
                  static_cast<int>(uid));
        _exit(255);
    }
    if (setpgid(0, getpid()) < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname, "setpgid");
        _exit(255);
    }
    for (int sig = 1; sig <= kLastResetSignal; ++sig)
        signal(sig, SIG_DFL);
    alarm(0);

    close(writeEnd);
    if (vqdInheritAs(readEnd, 0) < 0)
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname,
                  "dup2(stdin,0)");
    else if (readEnd != 0)
        close(readEnd);
    struct rlimit rl;
    long maxFd = (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
                     ? static_cast<long>(rl.rlim_cur)
                     : sysconf(_SC_OPEN_MAX);
    if (close_range(3, ~0U, 0) < 0) {
        for (long fd = 3; fd < maxFd; ++fd)
            close(static_cast<int>(fd));
    }

    int rc = removeLDenvVariables();
    if (rc == -1 || rc == -2) {
        vq_syslog(LOG_ERR, "%s: %s() failed, %s.", fname, "removeLDenvVariables()",
                  rc == -1 ? "LD_LIBRARY_PATH" : "LD_PRELOAD");
        _exit(255);
    }
    vqdSetPgid();
    vqdExecX(path.c_str(), argv, execvp);
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 6, "%s: %s(%s) failed, %m."), fname, "execvp",
              path.c_str());
    _exit(255);
}

}  // namespace

int getEData(lenData *out, char **argv, const char *user) {
    const char *fname = "getEData";
    if (out == nullptr || argv == nullptr || argv[0] == nullptr) {
        vqerrno = 3;
        return -1;
    }
    emptyRecord(out);

    uid_t uid;
    if (getOSUid_(user, &uid) < 0) {
        if (authTraceOn())
            vq_syslog(LOG_DEBUG, _i18n_msg_get(vq_catd, kCommonSet, 7, "%s: %s(%s) failed. %M"), fname, "getOSUid_",
                      user ? user : "");
        return -1;
    }
    // A child that root starts as another user leaves root's groups behind.
    bool dropGroups = geteuid() == 0 && uid != 0;
    gid_t gid = 0;
    std::string login;
    if (dropGroups && !groupOfUser(uid, &gid, &login)) {
        vqerrno = 29;
        return -1;
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
        if (authTraceOn())
            vq_syslog(LOG_DEBUG, "%s: pipe failed: %m", fname);
        vqerrno = 76;
        return -1;
    }
    // The child reports a start that failed on a close-on-exec pipe: a
    // program that ran closes it unseen, one that could not be run writes
    // its errno there.
    int startFds[2];
    if (pipe2(startFds, O_CLOEXEC) < 0) {
        if (authTraceOn())
            vq_syslog(LOG_DEBUG, "%s: pipe failed: %m", fname);
        close(fds[0]);
        close(fds[1]);
        vqerrno = 76;
        return -1;
    }

    // The exit status decides: SIGCHLD keeps its default until it is read.
    SigchldDefault chld;
    pid_t pid = vq_fork1();
    if (pid == 0) {
        close(fds[0]);
        close(startFds[0]);
        vqdInheritAs(fds[1], 1);
        if (fds[1] != 1) close(fds[1]);
        if (dropGroups && (setgid(gid) < 0 || initgroups(login.c_str(), gid) < 0))
            startFailed(startFds[1], kStartIdentity);
        // Never run the program under an identity other than the one asked.
        if (vqdSetXUid(0, uid, uid, 0, VQ_SETUID) < 0)
            startFailed(startFds[1], kStartIdentity);
        vqdExecX(argv[0], argv, execvp);
        if (authTraceOn())
            vq_syslog(LOG_DEBUG, "%s: execvp(%s) failed: %m", fname, argv[0]);
        startFailed(startFds[1], kStartExec);
    }
    close(startFds[1]);
    if (pid < 0) {
        if (authTraceOn())
            vq_syslog(LOG_DEBUG, "%s: fork failed aborting child", fname);
        close(fds[0]);
        close(fds[1]);
        close(startFds[0]);
        vqerrno = 75;
        return -1;
    }

    close(fds[1]);
    int rfd = fds[0];
    char *buf = static_cast<char *>(malloc(kReadStep + 1));
    if (buf == nullptr) {
        if (authTraceOn())
            vq_syslog(LOG_DEBUG, "%s: malloc failed: %m", fname);
        vqerrno = 23;
        close(rfd);
        killAndReap(pid);
        close(startFds[0]);
        return -1;
    }
    size_t len = 0;
    size_t room = kReadStep;
    for (;;) {
        ssize_t n = read(rfd, buf + len, room);
        if (n > 0) {
            len += static_cast<size_t>(n);
            room -= static_cast<size_t>(n);
            if (room == 0) {
                char *bigger = len <= kMaxOutput ? static_cast<char *>(realloc(buf, len + kReadStep + 1)) : nullptr;
                if (bigger == nullptr) {
                    if (authTraceOn())
                        vq_syslog(LOG_DEBUG, "%s: realloc failed: %m", fname);
                    vqerrno = 23;
                    free(buf);
                    close(rfd);
                    killAndReap(pid);
                    close(startFds[0]);
                    return -1;
                }
                buf = bigger;
                room = kReadStep;
            }
        } else if (n < 0) {
            if (authTraceOn())
                vq_syslog(LOG_DEBUG, "%s: read error: %m", fname);
            if (errno == EINTR)
                continue;
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kLibSet, 5552, "%s: <%s> read(%d): %m"), fname, argv[0],
                      static_cast<int>(room));
            break;
        } else {
            break;
        }
    }
    close(rfd);
    buf[len] = '\0';

    int status = 0;
    waitChild(pid, &status);
    int report[2] = {0, 0};  // step, errno
    ssize_t got;
    do {
        got = read(startFds[0], report, sizeof report);
    } while (got < 0 && errno == EINTR);
    close(startFds[0]);
    if (got == static_cast<ssize_t>(sizeof report)) {
        errno = report[1];
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 6, "%s: %s(%s) failed, %m."), fname,
                  report[0] == kStartExec ? "execvp" : "setuid", argv[0]);
        if (report[0] != kStartExec) {
            // The identity asked for could not be taken: nothing ran, and
            // nothing may pass as its output.
            free(buf);
            vqerrno = 53;
            return -1;
        }
        // A program that cannot be executed ends its child with status 255,
        // which is judged as any exit status: an empty output unless 255 is
        // the abort value. The site sees the failure in the error line.
    }
    if (abortedRun(status)) {
        free(buf);
        return -1;
    }
    if (len == 0) {
        free(buf);
        return 0;
    }
    out->len = static_cast<int32_t>(len);
    out->data = buf;
    return 0;
}

int runEClient_(lenData *out, char **argv) {
    char user[VQD_USER_NAMELEN];
    if (getVQDUser_(user, sizeof user) < 0) {
        if (out != nullptr)
            emptyRecord(out);
        return -1;
    }
    return getEData(out, argv, user);
}

int runEsift_(lenData *out, const char *dir) {
    static const FilterTexts t = {"esift", "runEsift(): esift=<%s>", "runEsift: stat(%s) failed: %m", nullptr};
    if (out == nullptr) {
        vqerrno = 3;
        return -2;
    }
    return runFilter(out, dir, t);
}

int runMEsift_(lenData *out, const char *dir) {
    static const FilterTexts t = {"mesift", "runMEsift_(): mesift=<%s>", "runMEsift_(): stat(%s) failed: %m",
                                  "runMEsift_(): runEClient <%s>"};
    if (out == nullptr) {
        vqerrno = 3;
        return -2;
    }
    return runFilter(out, dir, t);
}

int runEwrap_(const char *option, int id, lenData *data, const char *dir) {
    const char *fname = "runEwrap";
    const char *opt = option ? option : "";
    bool remote = strcmp(opt, "-r") == 0;
    std::string path;
    if (remote)
        path = dirPath(dir == nullptr ? "" : dir, "ewrap");
    else
        path = serverPath("ewrap");
    int dataLen = (data != nullptr && data->data != nullptr && data->len > 0) ? data->len : 0;

    if (traceOn())
        vq_syslog(LOG_DEBUG, "%s: ewrap path, option and data length of job/task <%d> are <%s>, <%s> and <%d>", fname,
                  id, path.c_str(), opt, dataLen);
    if (!fileExists(path)) {
        if (traceOn())
            vq_syslog(LOG_DEBUG, "%s: Job/task <%d> ewrap will not be run, stat(%s) failed: %m", fname, id,
                      path.c_str());
        vqerrno = 77;
        return -1;
    }
    char rflag[] = "-r";
    char *argv[3] = {path.data(), remote ? rflag : nullptr, nullptr};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
        vqerrno = 76;
        return -1;
    }
    pid_t pid = vq_fork1();
    if (pid == 0)
        ewrapChild(fds[0], fds[1], path, argv);
    if (pid < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname, "fork");
        close(fds[0]);
        close(fds[1]);
        vqerrno = 75;
        return -1;
    }
    close(fds[0]);
    if (dataLen > 0 && b_write_fix(fds[1], data->data, dataLen) != dataLen && strcmp(opt, "-p") != 0)
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 9, "%s: %s(%d) failed, %m."), fname, "b_write_fix",
                  dataLen);
    close(fds[1]);
    int status;
    waitChild(pid, &status);
    return 0;
}

char *runEGather_(const char *option, const char *group, char **errText) {
    const char *fname = "runEGather";
    std::string path = serverPath("egather");
    std::string opt = option ? option : "";
    std::string grp = group ? group : "";
    char *argv[4] = {path.data(), opt.data(), grp.data(), nullptr};

    char user[VQD_USER_NAMELEN];
    const char *managerId = getenv("VQB_MANAGERID");
    if (vq_getRealUid_() == 0 && managerId != nullptr) {
        int id = isint_(managerId) ? atoi(managerId) : -1;
        if (id < 0) {
            vqerrno = 29;
        }
        if (id < 0 || getVQDUserByUid_(static_cast<uid_t>(id), user, sizeof user) < 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 10, "%s: %s(%d) failed. %M."), fname,
                      "getVQDUserByUid_", id);
            return nullptr;
        }
    } else if (getVQDUser_(user, sizeof user) < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 3, "%s: %s() failed. %M."), fname, "getVQDUser_");
        return nullptr;
    }

    struct stat sb;
    if (stat(path.c_str(), &sb) < 0) {
        if (errText != nullptr) {
            const char *reason = strerror(errno);
            std::string text = std::string("Checking file ") + path + ", " + (reason ? reason : "");
            char *copy = static_cast<char *>(malloc(text.size() + 1));
            if (copy == nullptr) {
                if (traceOn())
                    vq_syslog(LOG_DEBUG, "%s: malloc failed: %m", fname);
                vqerrno = 23;
                return nullptr;
            }
            memcpy(copy, text.c_str(), text.size() + 1);
            *errText = copy;
            return nullptr;
        }
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 6, "%s: %s(%s) failed, %m."), fname, "stat",
                  path.c_str());
        return nullptr;
    }

    lenData out;
    if (getEData(&out, argv, user) < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 6, "%s: %s(%s) failed, %m."), fname, "getEData",
                  path.c_str());
        return nullptr;
    }
    return out.data;
}
