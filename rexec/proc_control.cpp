#include "rexec/proc_control.h"

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/signals.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/conn_table.h"
#include "base/wire/socket_io.h"
#include "rexec/jex_conn.h"
#include "rexec/jex_framing.h"
#include "rexec/jex_records.h"
#include "rexec/task_msg.h"

extern char **environ;

namespace {

constexpr int kSmallBuf = 36;
constexpr int kPathBuf = 4120;
constexpr int kSttyBuf = 8192;

struct SttyState {
    bool captured = false;
    jexStty stty = {};
};
SttyState gStty;

// The host's socket, connected when needed, after the first-use rule.
int usableSocket(const char *host) {
    int sock = vq_connect(host);
    if (sock < 0) return -1;
    if (jexFirstUse_(sock, nullptr, 1) < 0) return -1;
    return sock;
}

// The socket of an already connected host, else -1 with vqerrno 42.
int connectedSocket(const char *host) {
    int out[2];
    if (host == nullptr || !_isconnected_(host, out)) {
        vqerrno = 42;
        return -1;
    }
    return out[0];
}

char **copyList(char **list) {
    int n = 0;
    while (list[n] != nullptr) n++;
    char **out = static_cast<char **>(calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < n; i++) {
        if ((out[i] = strdup(list[i])) == nullptr) {
            freeStrList_(out);
            return nullptr;
        }
    }
    return out;
}

// Waits for readability within the time-out (none: no wait). 0; -1 with
// vqerrno 12 or 71.
int waitReadable(int sock, struct timeval *timeout) {
    if (timeout == nullptr) return 0;
    struct timeval t = *timeout;
    int rc = rd_select_(sock, &t);
    if (rc > 0) return 0;
    vqerrno = rc == 0 ? 12 : 71;
    return -1;
}

vqReq *queueRusage(int sock, int id, int whatid, int options, jRusage *ru, vqReqCallback callback,
                   void *arg) {
    jexGetRusage req = {id, whatid, options};
    char buf[kSmallBuf];
    if (jexCallOrDrop_(sock, 10, &req, buf, sizeof(buf), xdrElemCodecOf<xdr_jexGetRusage>) < 0)
        return nullptr;
    return jexQueueRequest_(sock, id, ru, rgetRusageCompletionHandler_, callback, arg);
}

}  // namespace

int rsetenv_(const char *host, char **list, int mode) {
    if (list == nullptr) return 0;
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "rsetenv_: Entering this routine...");
    char **copy = copyList(list);
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, "rsetenv_: calloc failed");
        return -1;
    }
    int size = 512;
    for (char **p = copy; *p != nullptr; p++) size += (static_cast<int>(strlen(*p)) & ~3) + 8;
    char *buf = static_cast<char *>(malloc(static_cast<size_t>(size)));
    int result = -1;
    if (buf == nullptr) {
        vqerrno = 23;
    } else {
        int sock = usableSocket(host);
        jexSetenv req = {copy};
        if (sock >= 0 &&
            jexCallOrDrop_(sock, mode == 1 ? 4 : 14, &req, buf, size, xdrElemCodecOf<xdr_jexSetenv>) == 0) {
            result = 0;
            if (mode == 1 && ackReturnCode_(sock) < 0) {
                int err = vqerrno;
                jexCloseAndForget_(sock);
                vqerrno = err;
                result = -1;
            }
        }
    }
    free(buf);
    freeStrList_(copy);
    return result;
}

int vq_rsetenv(const char *host) {
    char **copy = copyList(environ);
    if (copy == nullptr) {
        vqerrno = 23;
        return -1;
    }
    int rc = rsetenv_(host, copy, 1);
    freeStrList_(copy);
    return rc;
}

int vq_rsetenv_async(const char *host, char **list) { return rsetenv_(host, list, 2); }

int vq_chdir(const char *host, const char *dir) {
    int sock = usableSocket(host);
    if (sock < 0) return -1;
    if (dir == nullptr ||
        !(dir[0] == '/' || (dir[0] != '\0' && dir[1] == ':') || (dir[0] == '\\' && dir[1] == '\\'))) {
        vqerrno = 3;
        return -1;
    }
    char path[JEX_CHDIR_MAXLEN + 1];
    if (strlen(dir) > JEX_CHDIR_MAXLEN) {
        // Does not fit the request: an encoding failure.
        jexCloseAndForget_(sock);
        vqerrno = 1;
        return -1;
    }
    strcpy(path, dir);
    char buf[kPathBuf];
    if (jexCallOrDrop_(sock, 8, path, buf, sizeof(buf), xdrElemCodecOf<xdr_jexChdir>) < 0) return -1;
    if (ackReturnCode_(sock) == 0) return 0;
    jexDropIfLate_(sock);  // a refusal keeps the connection
    return vqerrno == 55 ? -2 : -1;
}

int vq_createdir(const char *host, const char *path) {
    bool wasConnected = _isconnected_(host, nullptr) != 0;
    int sock = vq_connect(host);
    if (sock < 0) return -1;
    if (jexFirstUse_(sock, nullptr, 1) < 0) return -1;
    char buf[kPathBuf];
    char *p = const_cast<char *>(path != nullptr ? path : "");
    int rc = -1;
    if (callJex_(sock, 106, &p, buf, sizeof(buf), xdrElemCodecOf<xdr_rcreatedir>, nullptr, nullptr,
                 nullptr) == 0 &&
        ackReturnCode_(sock) == 0)
        rc = 0;
    if (!wasConnected) {
        int err = vqerrno;
        jexCloseAndForget_(sock);
        vqerrno = err;
    } else if (rc < 0) {
        jexDropIfLate_(sock);
    }
    return rc;
}

int do_rstty2_(int sock, int fd, int echoOff, int async) {
    if (!gStty.captured) {
        struct termios tio;
        if (tcgetattr(fd, &tio) < 0) {
            vqerrno = 86;
            return -1;
        }
        if (tcgetpgrp(fd) != getpgrp()) {
            tio.c_cc[VEOF] = 4;
            tio.c_lflag |= ICANON | ECHO;
        }
        if (echoOff) tio.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        struct winsize ws = {};
        ioctl(fd, TIOCGWINSZ, &ws);
        gStty.stty.termattr = tio;
        gStty.stty.ws_row = ws.ws_row;
        gStty.stty.ws_col = ws.ws_col;
        gStty.stty.ws_xpixel = ws.ws_xpixel;
        gStty.stty.ws_ypixel = ws.ws_ypixel;
        gStty.captured = true;
    }
    char buf[kSttyBuf];
    if (jexCallOrDrop_(sock, async ? 15 : 5, &gStty.stty, buf, sizeof(buf), xdrElemCodecOf<xdr_jexStty>) < 0)
        return -1;
    if (!async && ackReturnCode_(sock) < 0) {
        int err = vqerrno;
        jexCloseAndForget_(sock);
        vqerrno = err;
        return -1;
    }
    return 0;
}

int do_rstty_(int sock, int fd, int echoOff) { return do_rstty2_(sock, fd, echoOff, 0); }

int do_rstty1_(const char *host, int async) {
    int fd;
    int echoOff;
    if (isatty(0)) {
        fd = 0;
        echoOff = !isatty(1);
    } else if (isatty(1)) {
        fd = 1;
        echoOff = 1;
    } else {
        return 0;
    }
    int sock = usableSocket(host);
    if (sock < 0) return -1;
    return do_rstty2_(sock, fd, echoOff, async);
}

int rstty_(const char *host) { return do_rstty1_(host, 0); }
int rstty_async_(const char *host) { return do_rstty1_(host, 1); }
int vq_rstty(void) { return 0; }

int vqSendSigTimeout(const char *host, int id, int sig, int options, struct timeval *timeout) {
    int sock = connectedSocket(host);
    if (sock < 0) return -1;
    if (jexFirstUse_(sock, timeout, 0) < 0) return -1;
    if (sig < 0 || sig > 48 || !(options & 3)) {
        vqerrno = 3;
        return -1;
    }
    jexRKill req = {id, (options & 1) ? 1 : 2, sig_encode(sig)};
    char buf[kSmallBuf];
    if (jexCallOrDrop_(sock, 6, &req, buf, sizeof(buf), xdrElemCodecOf<xdr_jexRKill>) < 0) return -1;
    if (waitReadable(sock, timeout) < 0) return -1;
    if (ackReturnCode_(sock) == 0) return 0;
    if (!(options & 4)) {
        int err = vqerrno;
        jexCloseAndForget_(sock);
        vqerrno = err;
    } else {
        jexDropIfLate_(sock);
    }
    return -1;
}

int sendSig_(const char *host, int id, int sig, int options) {
    return vqSendSigTimeout(host, id, sig, options, nullptr);
}

int vqRSig_(const char *host, int id, int sig, int options) {
    if (options == 0) options = 1;
    if (!(options & 3) || id < 0) {
        vqerrno = 3;
        return -1;
    }
    if (host != nullptr) return sendSig_(host, id, sig, options);
    connInfo *list = nullptr;
    int n = _findmyconnections_(&list);
    if (n < 0) return -1;
    // Copy the names first: a failed signal forgets its connection.
    std::vector<std::string> hosts;
    for (int i = 0; i < n; i++) hosts.emplace_back(list[i].hostName);
    for (const auto &h : hosts)
        if (sendSig_(h.c_str(), 0, sig, options) < 0) return -1;
    return 0;
}

int vq_rkill(int rtid, int sig) {
    if (rtid < 0) {
        vqerrno = 3;
        return -1;
    }
    if (rtid == 0) return vqRSig_(nullptr, 0, sig, 1);
    tidEnt *ent = tid_find(rtid);
    if (ent == nullptr) return -1;
    char host[CONN_HOSTNAME_AREA];
    gethostbysock_(ent->sock, host);
    return sendSig_(host, rtid, sig, 1);
}

int rgetRusageCompletionHandler_(vqReq *req) {
    if (jexRC2VQErr_(req->rc) != 0) return -1;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    XDR xdrs;
    xdrmem_create(&xdrs, req->replyBuf, static_cast<u_int>(req->replyLen), XDR_DECODE);
    bool_t ok = req->replyBuf != nullptr && xdr_jRusage2(&xdrs, static_cast<jRusage *>(req->extra), &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        vqerrno = 1;
        return -1;
    }
    return 0;
}

vqReq *vqIRGetRusage_(int rtid, jRusage *ru, vqReqCallback callback, void *arg, int options) {
    tidEnt *ent = tid_find(rtid);
    if (ent == nullptr) return nullptr;
    int sock = ent->sock;
    if (jexFirstUse_(sock, nullptr, 1) < 0) return nullptr;
    return queueRusage(sock, rtid, (options == 0 || (options & 1)) ? 1 : 2, 0, ru, callback, arg);
}

int vqRGetRusage(int rtid, jRusage *ru, int options) {
    vqReq *handle = vqIRGetRusage_(rtid, ru, nullptr, nullptr, options);
    if (handle == nullptr) return -1;
    int rc = vqReqWait_(handle, nullptr);
    vqReqFree_(handle);
    return rc;
}

vqReq *vqGetIRProcRusage_(const char *host, int rtid, int pid, jRusage *ru, vqReqCallback callback,
                          void *arg) {
    int sock = connectedSocket(host);
    if (sock < 0) return nullptr;
    if (jexFirstUse_(sock, nullptr, 1) < 0) return nullptr;
    vqReq *handle = queueRusage(sock, pid, 2, 0, ru, callback, arg);
    if (handle != nullptr) handle->rtid = rtid;
    return handle;
}

int vqGetRProcRusageTimeout(const char *host, int pid, jRusage *ru, int options, struct timeval *timeout) {
    int sock = connectedSocket(host);
    if (sock < 0) return -1;
    if (jexFirstUse_(sock, timeout, 0) < 0) return -1;
    vqReq *handle = queueRusage(sock, pid, 2, options & 3, ru, nullptr, nullptr);
    if (handle == nullptr) return -1;
    if (waitReadable(sock, timeout) < 0) {
        int err = vqerrno;
        vqReqFree_(handle);
        vqerrno = err;
        return -1;
    }
    int rc = vqReqWait_(handle, nullptr);
    vqReqFree_(handle);
    return rc;
}

int vqGetRProcRusage(const char *host, int pid, jRusage *ru, int options) {
    return vqGetRProcRusageTimeout(host, pid, ru, options, nullptr);
}

int getLimits(vqdLimit limits[12]) {
    struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    for (int i = 0; i < JEX_LIMIT_SLOTS; i++) rlimitEncode_(&limits[i], &unlimited, i);
    static const struct {
        int resource, slot;
    } read[] = {{RLIMIT_CPU, 0},  {RLIMIT_FSIZE, 1},  {RLIMIT_DATA, 2}, {RLIMIT_STACK, 3},
                {RLIMIT_CORE, 4}, {RLIMIT_NOFILE, 6}, {RLIMIT_AS, 8}};
    for (const auto &r : read) {
        struct rlimit lim;
        if (getrlimit(r.resource, &lim) < 0) return -1;
        rlimitEncode_(&limits[r.slot], &lim, r.slot);
    }
    return 0;
}

void resetProcControl_(void) { gStty = SttyState(); }
