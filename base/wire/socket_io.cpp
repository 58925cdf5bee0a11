#include "base/wire/socket_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/conf/master_list.h"
#include "base/wire/deadline_wait.h"
#include "base/wire/msg_header.h"
#include "base/hosts/name_service.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/signals.h"
#include "base/wire/sockaddr_util.h"
#include "base/runtime/vq_errno.h"

namespace {

// vqerrno values set here.
const int VQE_MSG = 2;
const int VQE_BADARG = 3;
const int VQE_SOCK = 7;
const int VQE_ACCEPT = 8;
const int VQE_TIMEOUT = 12;
const int VQE_NOMEM = 23;
const int VQE_LOSTCONNECTION = 42;
const int VQE_BADHOST = 46;
const int VQE_CONNECT = 70;
const int VQE_SELECT = 71;
const int VQE_PROTOCOL = 84;
const int VQE_SYSCALL = 86;

// Walk of one privileged-port search.
struct PrivPortState {
    bool isroot = false;  // the privileged search is in force
    uint16_t port = 0;    // next privileged port to try
};

struct SocketIoState {
    int mVqdChanSockOpt = 0;
    PrivPortState createSock;
    PrivPortState createSockIdgate;
    int io_timeout = 0;  // ms; 0 until computed
    int64_t (*clock)(void) = nullptr;
    unsigned (*alarmFn)(unsigned) = nullptr;
};

SocketIoState st;

const int kPrivHigh = 1023;
const int kPrivLow = 512;
const int kPrivTries = 512;
const int kListenBacklog = 1024;
const int kAddrBuf = 256;
const int kFixCalls = 3000;
const int kFixCallsBig = 300000;
const int kFixBigLen = 3072000;
const int kDefaultIoTimeoutMs = 2000;

int64_t nowUs() {
    if (st.clock != nullptr) return st.clock();
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

unsigned callAlarm(unsigned seconds) { return st.alarmFn != nullptr ? st.alarmFn(seconds) : alarm(seconds); }

bool traceOn(int bit) { return (logclass & bit) != 0; }

// socket() that never hands out 0, 1 or 2: those are taken (and released
// again) until a higher descriptor comes.
int socketOffStd(int family, int type, int protocol) {
    int taken[3];
    int n = 0;
    for (;;) {
        int fd = socket(family, type | SOCK_CLOEXEC, protocol);
        if (fd < 0 || fd > 2 || n == 3) {
            int saved = errno;
            for (int i = 0; i < n; ++i) close(taken[i]);
            errno = saved;
            return fd;
        }
        taken[n++] = fd;
    }
}

bool familyHandled(int family) { return family == AF_INET || family == AF_INET6; }

// The socket-creation step shared by CreateSock_ and CreateSockIdgate_.
int createPrivSock(const char *fname, PrivPortState &ps, bool inForce, int family, int type) {
    if (inForce) {
        if (!ps.isroot) {
            ps.port = kPrivHigh;
            ps.isroot = true;
        }
        if (ps.port < kPrivLow) ps.port = kPrivHigh;
    } else {
        ps.isroot = false;
        ps.port = 0;
    }

    int s = Socket_(family, type, 0);
    if (s < 0) {
        if (traceOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: Socket_ failed, %s", fname, strerror(errno));
        vqerrno = VQE_SOCK;
        return -1;
    }
    struct sockaddr_storage ss;
    memset(&ss, 0, sizeof(ss));
    // Socket_ may have narrowed the family to IPv4; the address follows it.
    ss.ss_family = static_cast<sa_family_t>(isEnableSupport4IPv6() ? family : AF_INET);
    auto *sa = reinterpret_cast<struct sockaddr *>(&ss);
    sockaddr_setaddrspecial(sa, SOCKADDR_WILDCARD);

    int tries = 0;
    for (; tries < kPrivTries; ++tries) {
        int port = inForce ? ps.port : 0;
        if (inForce) --ps.port;
        sockaddr_setport(sa, htons(static_cast<uint16_t>(port)));
        if (bind(s, sa, static_cast<socklen_t>(sockaddr_size(sa))) == 0) break;
        if (!inForce) {
            close(s);
            vqerrno = VQE_SOCK;
            return -1;
        }
        if (errno != EADDRINUSE && errno != EADDRNOTAVAIL) {
            if (traceOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: bind failed, %s", fname, strerror(errno));
            close(s);
            vqerrno = VQE_SOCK;
            return -1;
        }
        if (ps.port < kPrivLow) ps.port = kPrivHigh;
    }
    if (tries == kPrivTries) {
        if (traceOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: went through all , %s", fname, strerror(errno));
        close(s);
        vqerrno = VQE_SOCK;
        return -1;
    }
    fcntl(s, F_SETFD, FD_CLOEXEC);
    return s;
}

// One listening stream socket on the passive wildcard address of the port.
// -1 (look-up failed or no socket opened), -2 (binds failed), -3 (listen).
int passiveListen(const char *fname, int family, int port) {
    struct addrinfo *list = nullptr;
    int rc = my_getaddrinfo_(nullptr, port, AI_PASSIVE, family, SOCK_STREAM, &list);
    if (rc != 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 4, "%s: %s() failed, %s."), fname, "getaddrinfo",
                  gai_strerror(rc));
        return -1;
    }
    int s = -1;
    int noted = -1;
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        s = Socket_(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
        if (s < 0) continue;
        int on = 1;
        if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0)
            vq_syslog(LOG_ERR, "%s: cannot set socket options: %s", fname, strerror(errno));
        if (bind(s, ai->ai_addr, ai->ai_addrlen) == 0) break;
        close(s);
        s = -1;
        vqerrno = VQE_SOCK;
        noted = -2;
    }
    freeaddrinfo(list);
    if (s < 0) {
        vqerrno = VQE_SOCK;
        return noted;
    }
    if (listen(s, kListenBacklog) < 0) {
        close(s);
        vqerrno = VQE_SOCK;
        return -3;
    }
    return s;
}

bool rangeFamily(int family) { return family == 0 || familyHandled(family); }

// Non-blocking fixed-length engine of nb_read_fix, nb_write_fix and their
// "2" forms: polls with sleeps until len bytes moved or limitMs passed.
int nbFix(bool isRead, int fd, char *buf, int len, int limitMs, int sleepMs) {
    if (buf == nullptr || len < 0) {
        errno = EINVAL;
        return -1;
    }
    int64_t start = nowUs();
    int64_t limitUs = static_cast<int64_t>(limitMs) * 1000;
    char *p = buf;
    int left = len;
    while (left > 0) {
        ssize_t n = isRead ? read(fd, p, static_cast<size_t>(left)) : sendNoSig_(fd, p, static_cast<size_t>(left));
        if (n > 0) {
            p += n;
            left -= static_cast<int>(n);
        } else if (n == 0) {
            if (isRead) {
                errno = ECONNRESET;
                return -1;
            }
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            if (!isRead && errno == EPIPE) vqerrno = VQE_LOSTCONNECTION;
            return -1;
        }
        if (left > 0) {
            if (nowUs() - start > limitUs) {
                errno = ETIMEDOUT;
                return -1;
            }
            millisleep_(sleepMs);
        }
    }
    return len;
}

// Milliseconds of a time value for poll(): -1 without limit, capped.
int timevalToMs(const struct timeval *tv) {
    if (tv == nullptr) return -1;
    int64_t ms = static_cast<int64_t>(tv->tv_sec) * 1000 + tv->tv_usec / 1000;
    if (ms < 0) return 0;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// The vqerrno of a deadline wait's result: 12 for a time-out, 71 for a
// failed wait.
int noted(int rc) {
    if (rc == 0) vqerrno = VQE_TIMEOUT;
    if (rc < 0) vqerrno = VQE_SELECT;
    return rc;
}

// Waits until fd is ready for `events` under a deadline of its own. 1 ready,
// 0 time-out (errno ETIMEDOUT, vqerrno 12), -1 failed wait (vqerrno 71).
int waitReady(int fd, short events, int64_t deadlineMs) {
    DeadlineWait w = deadlineWaitFor_(deadlineMs);
    return noted((events & POLLOUT) != 0 ? deadlineWritable_(&w, fd) : deadlineReadable_(&w, fd, DLQ_STREAM));
}

bool isSocket(int fd) {
    struct stat sb;
    return fstat(fd, &sb) == 0 && S_ISSOCK(sb.st_mode);
}

}  // namespace

int64_t sockio_nowMs_(void) { return deadlineNowMs_(); }

ssize_t sendNoSig_(int fd, const void *buf, size_t len) {
    ssize_t n = send(fd, buf, len, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) {
        // A pipe has no MSG_NOSIGNAL: its reader may have gone away while
        // the program behind it lives on.
        SigpipeHold hold;
        n = hold.wrote(fd, write(fd, buf, len), len);
    }
    return n;
}

int b_read_fix_until(int fd, char *buf, int len, int64_t deadlineMs) {
    DeadlineWait w = deadlineWaitFor_(deadlineMs);
    return b_read_fix_by(fd, buf, len, &w);
}

// Each piece is read after a wait under w; past the deadline only what was
// queued when it was first seen passed.
int b_read_fix_by(int fd, char *buf, int len, DeadlineWait *w) {
    if (buf == nullptr || len < 0) {
        errno = EINVAL;
        return -1;
    }
    char *p = buf;
    int left = len;
    while (left > 0) {
        if (noted(deadlineReadable_(w, fd, DLQ_STREAM)) <= 0) return -1;
        ssize_t n = read(fd, p, deadlineRoom_(w, static_cast<size_t>(left)));
        if (n > 0) {
            deadlineTaken_(w, static_cast<size_t>(n));
            p += n;
            left -= static_cast<int>(n);
        } else if (n == 0) {
            errno = ECONNRESET;
            return -1;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1;
        }
    }
    return len;
}

int b_write_fix_until(int fd, const char *buf, int len, int64_t deadlineMs) {
    if (buf == nullptr || len < 0) {
        errno = EINVAL;
        vqerrno = VQE_SOCK;
        return -1;
    }
    // A socket takes what fits without blocking; a pipe never blocks on a
    // write of PIPE_BUF bytes once it polls writable.
    const bool sock = isSocket(fd);
    const char *p = buf;
    int left = len;
    while (left > 0) {
        if (waitReady(fd, POLLOUT, deadlineMs) <= 0) return -1;
        ssize_t n = sock ? send(fd, p, static_cast<size_t>(left), MSG_NOSIGNAL | MSG_DONTWAIT)
                         : sendNoSig_(fd, p, std::min<size_t>(static_cast<size_t>(left), PIPE_BUF));
        if (n > 0) {
            p += n;
            left -= static_cast<int>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            vqerrno = VQE_SOCK;
            return -1;
        }
    }
    return len;
}

void sockio_setClock_(int64_t (*usNow)(void)) { st.clock = usNow; }
void sockio_setAlarm_(unsigned (*fn)(unsigned seconds)) { st.alarmFn = fn; }

void sockio_reset_(void) {
    auto clock = st.clock;
    auto alarmFn = st.alarmFn;
    st = SocketIoState();
    st.clock = clock;
    st.alarmFn = alarmFn;
}

// ---- Socket creation ----

int Socket_(int family, int type, int protocol) {
    return socketOffStd(isEnableSupport4IPv6() ? family : AF_INET, type, protocol);
}

int CreateSock_(int family, int type) {
    if (!familyHandled(family)) {
        vqerrno = VQE_BADARG;
        return -1;
    }
    bool inForce = geteuid() == 0 && (genParams_[GP_VQD_AUTH].paramValue == nullptr ||
                                      (st.mVqdChanSockOpt & VQD_SOCKOPT_PRIVPORT) != 0);
    return createPrivSock("CreateSock_", st.createSock, inForce, family, type);
}

int CreateSockIdgate_(int family, int type) {
    if (!familyHandled(family)) {
        vqerrno = VQE_BADARG;
        return -1;
    }
    bool inForce =
        geteuid() == 0 && !nonPrivilegedPorts() && genParams_[GP_VQD_AUTH].paramValue == nullptr;
    return createPrivSock("CreateSockIdgate_", st.createSockIdgate, inForce, family, type);
}

int createSock2PortRange(int family, uint16_t lowPort, uint16_t highPort) {
    static const char fname[] = "createSock2PortRange";
    if (!rangeFamily(family)) {
        vqerrno = VQE_BADARG;
        return -1;
    }
    if (lowPort > highPort || (lowPort == 0 && highPort == 0)) return passiveListen(fname, family, 0);
    for (int port = lowPort; port <= highPort; ++port) {
        int s = passiveListen(fname, family, port);
        if (s >= 0) return s;
    }
    vq_syslog(LOG_ERR,
              _i18n_msg_get(vq_catd, 23, 6165,
                            "%s: All ports in the range <%d-%d> are in use. Set a different port range with "
                            "VQD_TIOS_PORT_RANGE in vqd.conf."),
              fname, static_cast<int>(lowPort), static_cast<int>(highPort));
    return -1;
}

int TcpCreate_(int family, int server, int port) {
    if (!rangeFamily(family) || (family == 0 && server == 0)) {
        vqerrno = VQE_BADARG;
        return -1;
    }
    if (server == 0) {
        int s = Socket_(family, SOCK_STREAM, 0);
        if (s < 0) vqerrno = VQE_SOCK;
        return s;
    }
    if (port < 0 || port > 65535) {
        vqerrno = VQE_BADARG;
        return -1;
    }
    return passiveListen("TcpCreate_", family, port);
}

svrsock *svrsockCreate_(int port, int backlog, const struct sockaddr *addr, int options) {
    static const char fname[] = "svrsockCreate_";
    if (backlog <= 0) backlog = kListenBacklog;
    auto *ss = static_cast<svrsock *>(calloc(1, sizeof(svrsock)));
    auto *buf = static_cast<struct sockaddr *>(calloc(1, kAddrBuf));
    if (ss == nullptr || buf == nullptr) {
        free(ss);
        free(buf);
        vqerrno = VQE_NOMEM;
        return nullptr;
    }
    auto fail = [&](int s) -> svrsock * {
        if (s >= 0) close(s);
        free(buf);
        free(ss);
        vqerrno = VQE_SOCK;
        return nullptr;
    };

    int s = -1;
    if (addr != nullptr) {
        int size = sockaddr_size(addr);
        if (size < 0) return fail(-1);
        s = socketOffStd(addr->sa_family, SOCK_STREAM, 0);
        if (s < 0) return fail(-1);
        memcpy(buf, addr, static_cast<size_t>(size));
        if (bind(s, buf, static_cast<socklen_t>(size)) < 0) return fail(s);
        port = ntohs(static_cast<uint16_t>(sockaddr_getport(addr)));
    } else {
        if (port < 0 || port > 65535) return fail(-1);
        struct addrinfo *list = nullptr;
        int family = ipv6enabled() == 1 ? AF_INET6 : AF_INET;
        int rc = my_getaddrinfo_(nullptr, port, AI_PASSIVE, family, SOCK_STREAM, &list);
        if (rc != 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 4, "%s: %s() failed, %s."), fname, "getaddrinfo",
                      gai_strerror(rc));
            return fail(-1);
        }
        for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
            s = socketOffStd(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
            if (s < 0) continue;
            if (bind(s, ai->ai_addr, ai->ai_addrlen) == 0) {
                memcpy(buf, ai->ai_addr, std::min<size_t>(ai->ai_addrlen, kAddrBuf));
                break;
            }
            close(s);
            s = -1;
        }
        freeaddrinfo(list);
        if (s < 0) return fail(-1);
    }
    if (listen(s, backlog) < 0) return fail(s);
    if (port == 0) {
        socklen_t len = kAddrBuf;
        if (getsockname(s, buf, &len) < 0) return fail(s);
        port = ntohs(static_cast<uint16_t>(sockaddr_getport(buf)));
    }
    ss->sock = s;
    ss->port = port;
    ss->localAddr = buf;
    ss->backlog = backlog;
    ss->options = options;
    return ss;
}

int svrsockAccept_(svrsock *ss, int) {
    if (ss == nullptr) {
        vqerrno = VQE_BADARG;
        return -1;
    }
    struct sockaddr_storage from;
    socklen_t len = sizeof(from);
    int s = accept4(ss->sock, reinterpret_cast<struct sockaddr *>(&from), &len, SOCK_CLOEXEC);
    if (s < 0) vqerrno = VQE_ACCEPT;
    return s;
}

char *svrsockToString_(const svrsock *ss) {
    if (ss == nullptr) {
        vqerrno = VQE_BADARG;
        return nullptr;
    }
    const char *host = vq_getmyhostname2();
    if (host == nullptr) host = "";
    size_t size = strlen(host) + 7;
    auto *text = static_cast<char *>(malloc(size));
    if (text == nullptr) {
        vqerrno = VQE_NOMEM;
        return nullptr;
    }
    snprintf(text, size, "%s:%u", host, static_cast<unsigned>(ss->port) & 0xffffu);
    return text;
}

void svrsockDestroy_(svrsock *ss) {
    if (ss == nullptr) return;
    close(ss->sock);
    free(ss->localAddr);
    free(ss);
}

int get_nonstd_desc_(int fd) {
    const int d = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (d >= 0 && fd <= 2) close(fd);
    return d;
}

int setVqdChanSockOpt_(int bits) {
    int old = st.mVqdChanSockOpt;
    st.mVqdChanSockOpt = bits;
    return old;
}

// ---- Descriptor mode ----

int io_nonblock_(int fd) { return fcntl(fd, F_SETFL, O_NONBLOCK); }

int io_block_(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return flags;
    return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// ---- Signal helpers ----

int blockSigs_(int sig, sigset_t *newMask, sigset_t *oldMask) {
    sigset_t local;
    if (newMask == nullptr) newMask = &local;
    sigfillset(newMask);
    if (sig != 0) sigdelset(newMask, sig);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGFPE, SIGBUS, SIGSEGV, SIGPIPE, SIGTERM})
        sigdelset(newMask, s);
    return sigprocmask(SIG_BLOCK, newMask, oldMask);
}

void unblocksig(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

namespace {

// SIGALRM signals alarmer_ took; b_connect_ hands on one that was the
// caller's.
volatile sig_atomic_t alarmsTaken = 0;

int64_t monotonicUs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t usOf(const struct timeval &tv) { return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec; }

struct timeval timevalOf(int64_t us) {
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(us / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
    return tv;
}

// The real-time timer `was`, as it stands `elapsedUs` later had it run on:
// what is left of it, or, when it fell due meanwhile (*lapsed), the rest of
// its current period (disarmed when it has none).
struct itimerval timerAfter(const struct itimerval &was, int64_t elapsedUs, bool *lapsed) {
    struct itimerval now = was;
    int64_t left = usOf(was.it_value);
    *lapsed = false;
    if (left == 0) return now;  // not armed
    left -= elapsedUs;
    if (left <= 0) {
        *lapsed = true;
        int64_t period = usOf(was.it_interval);
        left = period > 0 ? period - (-left) % period : 0;
    }
    now.it_value = timevalOf(left);
    return now;
}

}  // namespace

void alarmer_(int) { alarmsTaken = alarmsTaken + 1; }

// ---- Connecting and accepting ----

// The caller's alarm runs on during the connect: what is left of it is given
// back, and one that fell due meanwhile is raised once the caller's handler
// and mask are back.
int b_connect_(int s, const struct sockaddr *addr, socklen_t len, int timeout) {
    struct itimerval oldTimer;
    if (getitimer(ITIMER_REAL, &oldTimer) < 0) return -1;
    int64_t startUs = monotonicUs();
    alarmsTaken = 0;

    struct sigaction act;
    struct sigaction oldAct;
    memset(&act, 0, sizeof(act));
    act.sa_handler = alarmer_;
    sigfillset(&act.sa_mask);
    act.sa_flags = 0;
    sigaction(SIGALRM, &act, &oldAct);

    // The caller's mask is saved before SIGALRM is unblocked, so that it
    // comes back exactly as it was.
    sigset_t origMask;
    sigprocmask(SIG_BLOCK, nullptr, &origMask);
    unblocksig(SIGALRM);
    sigset_t newMask;
    blockSigs_(SIGALRM, &newMask, nullptr);

    if (timeout > 0) callAlarm(static_cast<unsigned>(timeout));

    int rc = connect(s, addr, len);
    int err = errno;
    if (rc < 0 && err == EINTR) err = ETIMEDOUT;

    // With a time-out the timer was ours and the caller's is set again as it
    // would stand now; without one the caller's ran on by itself, and any
    // alarm taken here was its own.
    bool lapsed = false;
    if (timeout > 0) {
        struct itimerval back = timerAfter(oldTimer, monotonicUs() - startUs, &lapsed);
        setitimer(ITIMER_REAL, &back, nullptr);
    } else {
        lapsed = alarmsTaken > 0;
    }
    sigaction(SIGALRM, &oldAct, nullptr);
    sigprocmask(SIG_SETMASK, &origMask, nullptr);
    if (lapsed) raise(SIGALRM);
    errno = err;
    return rc < 0 ? -1 : 0;
}

int TcpConnect_(const char *host, int port, struct timeval *timeout) {
    if (port < 0 || port > 65535) {
        vqerrno = VQE_BADARG;
        return -1;
    }
    struct addrinfo *list = ns_getAddrinfoByName_(host);
    if (list == nullptr) {
        vqerrno = VQE_BADHOST;
        return -1;
    }
    struct sockaddr_storage ss;
    memset(&ss, 0, sizeof(ss));
    socklen_t alen = std::min<socklen_t>(list->ai_addrlen, sizeof(ss));
    memcpy(&ss, list->ai_addr, alen);
    ns_freeaddrinfo(list);
    auto *sa = reinterpret_cast<struct sockaddr *>(&ss);
    if (sockaddr_setport(sa, htons(static_cast<uint16_t>(port))) < 0) {
        vqerrno = VQE_BADHOST;
        return -1;
    }

    int s = socketOffStd(ss.ss_family, SOCK_STREAM, 0);
    if (s < 0) {
        vqerrno = VQE_SOCK;
        return -1;
    }
    if (io_nonblock_(s) < 0) {
        close(s);
        vqerrno = VQE_SYSCALL;
        return -1;
    }
    if (connect(s, sa, alen) == 0) return s;
    if (errno != EINPROGRESS) {
        close(s);
        vqerrno = VQE_CONNECT;
        return -1;
    }

    // Wait for completion within the time-out; an interrupted wait goes on
    // for the time that remains.
    int limitMs = timevalToMs(timeout);
    int64_t deadline = deadlineNowMs_() + (limitMs < 0 ? 0 : limitMs);
    for (;;) {
        int waitMs = limitMs;
        if (limitMs >= 0) {
            int64_t left = deadline - deadlineNowMs_();
            waitMs = left < 0 ? 0 : static_cast<int>(left);
        }
        struct pollfd pfd = {s, POLLOUT, 0};
        int rc = poll(&pfd, 1, waitMs);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) {
            close(s);
            vqerrno = VQE_SELECT;
            return -1;
        }
        if (rc == 0) {
            close(s);
            vqerrno = VQE_TIMEOUT;
            return -1;
        }
        break;
    }
    int soErr = 0;
    socklen_t errLen = sizeof(soErr);
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &soErr, &errLen) < 0) soErr = errno;
    if (soErr != 0) {
        close(s);
        errno = soErr;
        vqerrno = VQE_CONNECT;
        return -1;
    }
    return s;
}

int b_accept_(int s, struct sockaddr *addr, socklen_t *len) {
    sigset_t newMask;
    sigset_t oldMask;
    blockSigs_(0, &newMask, &oldMask);
    int rc = accept4(s, addr, len, SOCK_CLOEXEC);
    int err = errno;
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    errno = err;
    return rc;
}

// ---- Waiting ----

// poll() for every descriptor: a descriptor set has room for 1024
// descriptors only, and a wait must never write past one.
int rd_select_(int fd, struct timeval *timeout) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (fd >= FD_SETSIZE && traceOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "rd_select_: rd <%d>, using poll()", fd);
    const int limitMs = timevalToMs(timeout);
    const int64_t deadline = limitMs > 0 ? deadlineNowMs_() + limitMs : 0;
    for (;;) {
        // Restarted after a signal, the wait lasts only the time left.
        struct pollfd pfd = {fd, POLLIN, 0};
        int rc = poll(&pfd, 1, limitMs > 0 ? deadlineMsLeft_(deadline) : limitMs);
        if (rc >= 0) return rc;
        if (errno != EINTR) return -1;
    }
}

int detectTimeout_(int fd, int timeout) {
    struct timeval tv = {timeout, 0};
    int rc = rd_select_(fd, timeout > 0 ? &tv : nullptr);
    if (rc < 0) {
        vqerrno = VQE_SELECT;
        return -1;
    }
    if (rc == 0) {
        vqerrno = VQE_TIMEOUT;
        return -1;
    }
    return 0;
}

// ---- Fixed-length transfer ----

int b_read_fix(int fd, char *buf, int len) {
    if (buf == nullptr || len < 0) {
        errno = EINVAL;
        return -1;
    }
    // Only calls that bring nothing count against the cap: a peer that keeps
    // delivering, however small its pieces, is read to the end.
    int maxCalls = len > kFixBigLen ? kFixCallsBig : kFixCalls;
    char *p = buf;
    int left = len;
    int idle = 0;
    while (left > 0) {
        ssize_t n = read(fd, p, static_cast<size_t>(left));
        if (n > 0) {
            p += n;
            left -= static_cast<int>(n);
        } else if (n == 0) {
            errno = ECONNRESET;
            return -1;
        } else if (errno != EINTR) {
            return -1;
        } else if (++idle >= maxCalls) {
            errno = EINTR;  // interrupted every time: what the caller gets told
            return -1;
        }
    }
    return len;
}

int b_write_fix(int fd, char *buf, int len) {
    if (buf == nullptr || len < 0) {
        errno = EINVAL;
        vqerrno = VQE_SOCK;
        return -1;
    }
    char *p = buf;
    int left = len;
    for (int calls = 0; left > 0 && calls < kFixCalls; ++calls) {
        ssize_t n = sendNoSig_(fd, p, static_cast<size_t>(left));
        if (n > 0) {
            p += n;
            left -= static_cast<int>(n);
        } else if (n < 0 && errno != EINTR) {
            vqerrno = VQE_SOCK;
            return -1;
        }
    }
    if (left > 0) {
        vqerrno = VQE_SOCK;
        if (traceOn(LC_COMM))
            vq_syslog(LOG_DEBUG2, "b_write_fix(): sent %d bytes out of %d bytes", len - left, len);
        return -1;
    }
    return len;
}

int getIOTimeOut(void) {
    if (st.io_timeout > 0) return st.io_timeout;
    st.io_timeout = kDefaultIoTimeoutMs;
    const char *v = genParams_[GP_VQD_IO_TIMEOUT].paramValue;
    if (v != nullptr) {
        long sec = strtol(v, nullptr, 10);
        if (sec > 0) st.io_timeout = sec > INT_MAX / 1000 ? INT_MAX / 1000 * 1000 : static_cast<int>(sec) * 1000;
    }
    return st.io_timeout;
}

int nb_read_fix(int fd, char *buf, int len) {
    if (traceOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "nb_read_fix: Entering this routine...");
    int limit = getIOTimeOut();
    return nbFix(true, fd, buf, len, limit, limit / 20);
}

int nb_write_fix(int fd, char *buf, int len) {
    int limit = getIOTimeOut();
    return nbFix(false, fd, buf, len, limit, limit / 20);
}

int nb_read_fix2(int fd, char *buf, int len, int timeoutMs) {
    if (traceOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "nb_read_fix: Entering this routine...");
    return nbFix(true, fd, buf, len, timeoutMs, timeoutMs / 2);
}

int nb_write_fix2(int fd, char *buf, int len, int timeoutMs) {
    return nbFix(false, fd, buf, len, timeoutMs, timeoutMs / 2);
}

int nb_read_timeout(int fd, char *buf, int len, int timeout) {
    // One deadline for the whole read: a peer that trickles bytes gets no
    // fresh time-out with each of them.
    DeadlineWait w = deadlineWaitFor_(sockio_nowMs_() + (timeout > 0 ? static_cast<int64_t>(timeout) * 1000 : 0));
    return b_read_fix_by(fd, buf, len, &w);
}

char *getMsgBuffer_(int s, int *len) {
    if (len == nullptr) {
        vqerrno = VQE_BADARG;
        return nullptr;
    }
    *len = -1;
    char hbuf[VQD_HEADER_MAXLEN];
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, sizeof(hbuf), XDR_DECODE);
    RUKHeader hdr;
    memset(&hdr, 0, sizeof(hdr));
    int rc = readDecodeHdr_(s, hbuf, b_read_fix, &xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (rc < 0) {
        vqerrno = VQE_MSG;
        return nullptr;
    }
    // Refused before anything is allocated or counted in an int.
    if (hdr.length > VQD_MAX_BODY_LEN) {
        vqerrno = VQE_PROTOCOL;
        return nullptr;
    }
    *len = static_cast<int>(hdr.length);
    if (*len == 0) {
        vqerrno = 0;
        return nullptr;
    }
    auto *body = static_cast<char *>(malloc(static_cast<size_t>(*len)));
    if (body == nullptr) {
        vqerrno = VQE_NOMEM;
        return nullptr;
    }
    if (b_read_fix(s, body, *len) != *len) {
        free(body);
        vqerrno = VQE_MSG;
        return nullptr;
    }
    return body;
}
