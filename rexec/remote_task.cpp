#include "rexec/remote_task.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/signals.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/child_proc.h"
#include "base/wire/conn_table.h"
#include "base/wire/socket_io.h"
#include "rexec/jex_conn.h"
#include "rexec/jex_framing.h"
#include "rexec/nice_value.h"
#include "rexec/proc_control.h"
#include "rexec/reply_deadline.h"
#include "rexec/task_msg.h"
#include "rexec/tios_control.h"

extern char **environ;

namespace {

struct TaskState {
    int lastTid = 0;
    uint16_t tiosPort = 0;  // as the I/O server wrote it
    bool atExitDone = false;
    std::string rexWd;
    bool rexWdSet = false;
};
TaskState gTask;

const char *param(int pos) {
    const char *v = genParams_[pos].paramValue;
    return v != nullptr && *v != '\0' ? v : nullptr;
}

void doneAtExit() { vq_donerex(); }

// Installed for SIGTSTP, SIGTTIN and SIGTTOU. Only async-signal-safe calls:
// tiosStopInHandler_ (see there), getpid and kill; errno comes back as the
// interrupted code left it.
void stopHandler(int) {
    const int saved = errno;
    tiosStopInHandler_();
    kill(getpid(), SIGSTOP);
    errno = saved;
}

void closeFrom3(long limit, int keep) {
    for (int fd = 3; fd < limit; fd++)
        if (fd != keep) close(fd);
}

int execvpRoutine(const char *path, char *const argv[]) { return execvp(path, argv); }

// Starts the I/O server as a detached grandchild over a socket pair. 0, or
// -1 with vqerrno 7 (pair; the caller closes the connection), 2 (hand-shake
// short) or 48 (wait).
int startTios(const std::string &prog, int options, const sigset_t *oldMask, bool *dropConn) {
    *dropConn = false;
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        struct sigaction sa;
        if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL) Signal_(sig, stopHandler);
    }
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, cli_tios_fd) < 0) {
        vqerrno = 7;
        *dropConn = true;
        return -1;
    }
    long limit = sysconf(_SC_OPEN_MAX);
    if (limit <= 0) limit = 1024;
    pid_t child = fork();
    if (child < 0) {
        close(cli_tios_fd[0]);
        close(cli_tios_fd[1]);
        cli_tios_fd[0] = cli_tios_fd[1] = -1;
        vqerrno = 7;
        *dropConn = true;
        return -1;
    }
    if (child == 0) {
        if (fork() != 0) {
            closeFrom3(limit, -1);
            _exit(0);
        }
        if (initenv_(nullptr, nullptr) < 0) _exit(255);
        int fd = cli_tios_fd[1];
        std::string fdText = std::to_string(fd);
        const char *mode = (options & RTASK_TTY) ? ((options & RTASK_SHELL) ? "2" : "1") : "0";
        char *argv[] = {const_cast<char *>(prog.c_str()), fdText.data(), const_cast<char *>(mode), nullptr};
        closeFrom3(limit, fd);
        // The I/O server's end is handed over by number.
        if (vqdInheritAs(fd, fd) < 0) _exit(255);
        for (int sig = 1; sig < NSIG; sig++)
            if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
        sigprocmask(SIG_SETMASK, oldMask, nullptr);
        vqdExecX(prog.c_str(), argv, execvpRoutine);
        _exit(255);
    }
    close(cli_tios_fd[1]);
    cli_tios_fd[1] = -1;
    // The I/O server answers its hand-shake at once; one that stalls part
    // way is a short hand-shake once the reply's limit has passed.
    int32_t pid = static_cast<int32_t>(getpid());
    int64_t deadline = sockio_nowMs_() + static_cast<int64_t>(jexReplyWait_()) * 1000;
    if (b_write_fix(cli_tios_fd[0], reinterpret_cast<char *>(&pid), 4) != 4 ||
        b_read_fix_until(cli_tios_fd[0], reinterpret_cast<char *>(&gTask.tiosPort), 2, deadline) != 2) {
        close(cli_tios_fd[0]);
        cli_tios_fd[0] = -1;
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        vqerrno = 2;
        return -1;
    }
    tios_ok_ = 1;
    while (waitpid(child, nullptr, 0) < 0) {
        if (errno == EINTR) continue;
        if (errno == ECHILD) break;
        close(cli_tios_fd[0]);
        cli_tios_fd[0] = -1;
        tios_ok_ = 0;
        vqerrno = 48;
        return -1;
    }
    return 0;
}

// Fails the start: restores the mask, optionally closes and forgets the
// connection, keeps vqerrno.
int fail(const sigset_t *oldMask, int sock, bool drop) {
    int err = vqerrno;
    if (drop) jexCloseAndForget_(sock);
    sigprocmask(SIG_SETMASK, oldMask, nullptr);
    vqerrno = err;
    return -1;
}

int failWith(const sigset_t *oldMask, int sock, int err) {
    vqerrno = err;
    return fail(oldMask, sock, true);
}

// Sends the process-id request and queues its handle.
vqReq *queueGetpid(int sock, int rtid, int pid, int *result) {
    if (jexFirstUse_(sock, nullptr, 1) < 0) return nullptr;
    jexGetpid req = {rtid, pid};
    char buf[32];
    if (jexCallOrDrop_(sock, 9, &req, buf, sizeof(buf), xdrElemCodecOf<xdr_jexGetpid>) < 0) return nullptr;

    return jexQueueRequest_(sock, rtid, result, rgetpidCompletionHandler_, nullptr, nullptr);
}

int waitGetpid(vqReq *handle, int *result) {
    if (handle == nullptr) return -1;
    int rc = vqReqWait_(handle, nullptr);
    vqReqFree_(handle);
    return rc < 0 ? -1 : *result;
}

}  // namespace

char *setRexWd_(const char *dir) {
    if (dir == nullptr) {
        gTask.rexWd.clear();
        gTask.rexWdSet = false;
        return nullptr;
    }
    if (strlen(dir) > JEX_CWD_MAXLEN) {
        vqerrno = 3;
        return nullptr;
    }
    gTask.rexWd = dir;
    gTask.rexWdSet = true;
    return gTask.rexWd.data();
}

int sendCmdBill_(int sock, int code, jexCmdBill *bill, int *listener, struct timeval *timeout) {
    size_t size = (strlen(bill->cwd) & ~static_cast<size_t>(3)) + 1032;
    for (char **p = bill->argv; p != nullptr && *p != nullptr; p++)
        size += (strlen(*p) & ~static_cast<size_t>(3)) + 8;
    char *buf = static_cast<char *>(malloc(size));
    if (buf == nullptr) {
        vqerrno = 23;
        return -1;
    }
    mode_t mask = umask(0);
    umask(mask);
    bill->umask = static_cast<int32_t>(mask);
    int prio = 0;
    bill->priority = vq_getpriority(&prio) ? prio : 0;
    if (getLimits(bill->limits) < 0) {
        free(buf);
        vqerrno = 63;
        return -1;
    }
    int rc = callJex_(sock, code, bill, buf, static_cast<int>(size), xdrElemCodecOf<xdr_jexCmdBill>, listener,
                      timeout, nullptr);
    free(buf);
    return rc;
}

int vq_rtaske_(const char *host, char **argv, int options, char **envp, int code) {
    if (!gTask.atExitDone) {
        atexit(doneAtExit);
        gTask.atExitDone = true;
    }
    int sock = vq_connect(host);
    if (sock < 0) return -1;
    sigset_t newMask, oldMask;
    if (blockALL_SIGS_(&newMask, &oldMask) < 0) return -1;

    struct timeval wait = {jexReplyWait_(), 0};
    if (jexFirstUse_(sock, &wait, 1) < 0) return fail(&oldMask, sock, false);

    const char *serverDir = param(GP_VQD_SERVERDIR);
    std::string prog = std::string(serverDir != nullptr ? serverDir : "") + "/tios";
    struct stat st;
    if (stat(prog.c_str(), &st) < 0) return failWith(&oldMask, sock, 13);

    bool negate = (options & RTASK_NEGATE_ID) && !tios_ok_;
    options &= ~RTASK_NEGATE_ID;
    if (options & RTASK_SHELL) options |= RTASK_TTY;
    if (!isatty(0) && !isatty(1)) {
        options &= ~RTASK_TTY;
    } else if (options & RTASK_TTY) {
        int rc = (options & RTASK_TTY_ASYNC) ? rstty_async_(host) : rstty_(host);
        if (rc < 0) return fail(&oldMask, sock, false);
    }
    const char *stderrKey = param(GP_VQD_INTERACTIVE_STDERR);
    if (stderrKey != nullptr && strcasecmp(stderrKey, "y") == 0) options |= RTASK_STDERR;

    if (!tios_ok_) {
        bool drop = false;
        if (startTios(prog, options, &oldMask, &drop) < 0) return fail(&oldMask, sock, drop);
    }
    if (envp != nullptr && vq_rsetenv_async(host, envp) < 0) return fail(&oldMask, sock, false);

    jexCmdBill bill = {};
    if (gTask.rexWdSet) {
        snprintf(bill.cwd, sizeof(bill.cwd), "%s", gTask.rexWd.c_str());
    } else {
        char wd[VQ_GETWD_BUFSIZE];
        if (mygetwd_(wd) == nullptr) return failWith(&oldMask, sock, 41);
        snprintf(bill.cwd, sizeof(bill.cwd), "%s", wd);
    }
    int rtid = ++gTask.lastTid;
    bill.retPort = gTask.tiosPort;
    bill.rtid = rtid;
    bill.options = options;
    bill.argv = argv;
    if (sendCmdBill_(sock, code, &bill, nullptr, nullptr) < 0) return fail(&oldMask, sock, true);

    uint16_t taskPort = 0;
    if (options & RTASK_TASKPORT) {
        VQDHeader hdr;
        JexReplyDeadline deadline(jexReplyWait_());
        if (expectReturnCode_(sock, currentSN, &hdr) < 0 ||
            (hdr.length > 0 && vqDrainBody_(sock, hdr.length, jexReadFix_) < 0)) {
            if (deadline.expired()) vqerrno = 12;
            return fail(&oldMask, sock, true);
        }
        uint16_t port = static_cast<uint16_t>(hdr.opCode);
        if (port == 0) return failWith(&oldMask, sock, 33);
        taskPort = htons(port);
    }

    struct sockaddr_storage peer;
    socklen_t len = sizeof(peer);
    if (getpeername(sock, reinterpret_cast<struct sockaddr *>(&peer), &len) < 0)
        return failWith(&oldMask, sock, 7);
    int32_t notice[4] = {0, 8, negate ? -rtid : rtid, 0};
    if (peer.ss_family == AF_INET)
        memcpy(&notice[3], &reinterpret_cast<struct sockaddr_in *>(&peer)->sin_addr, 4);
    if (b_write_fix(cli_tios_fd[0], reinterpret_cast<char *>(notice), sizeof(notice)) != sizeof(notice))
        return failWith(&oldMask, sock, 2);
    if (tid_register(rtid, sock, taskPort, host, options & RTASK_MSGS) < 0)
        return failWith(&oldMask, sock, 23);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    return rtid;
}

int vq_rtaske(const char *host, char **argv, int options, char **envp) {
    return vq_rtaske_(host, argv, options, envp, 3);
}

int vq_rtask2(const char *host, char **argv, int options, char **envp) {
    return vq_rtaske_(host, argv, options, envp, 104);
}

int vq_rtask(const char *host, char **argv, int options) {
    int n = 0;
    while (environ != nullptr && environ[n] != nullptr) n++;
    char **copy = static_cast<char **>(calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
    if (copy == nullptr) {
        vqerrno = 23;
        return -1;
    }
    for (int i = 0; i < n; i++) {
        if ((copy[i] = strdup(environ[i])) == nullptr) {
            freeStrList_(copy);
            vqerrno = 23;
            return -1;
        }
    }
    int rc = vq_rtaske(host, argv, options, copy);
    freeStrList_(copy);
    return rc;
}

int rgetpidCompletionHandler_(vqReq *req) {
    if (jexRC2VQErr_(req->rc) != 0) return -1;
    jexGetpid reply = {};
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    XDR xdrs;
    xdrmem_create(&xdrs, req->replyBuf, static_cast<u_int>(req->replyLen), XDR_DECODE);
    bool_t ok = req->replyBuf != nullptr && xdr_jexGetpid(&xdrs, &reply, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        vqerrno = 1;
        return -1;
    }
    *static_cast<int *>(req->extra) = reply.pid;
    return 0;
}

vqReq *vqRGetpidAsync_(int rtid, int *pid) {
    tidEnt *ent = tid_find(rtid);
    if (ent == nullptr) return nullptr;
    return queueGetpid(ent->sock, rtid, -1, pid);
}

int vqRGetpid_(int rtid) {
    int pid = -1;
    return waitGetpid(vqRGetpidAsync_(rtid, &pid), &pid);
}

int vqRGetpgrp_(int sock, int rtid, int pid) {
    int pgrp = -1;
    return waitGetpid(queueGetpid(sock, rtid, pid, &pgrp), &pgrp);
}

void resetRemoteTask_(void) {
    bool atExit = gTask.atExitDone;
    gTask = TaskState();
    gTask.atExitDone = atExit;
}
