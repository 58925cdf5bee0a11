/*
 * Puts a time limit on host look-ups by trying each one first in a forked child, reached over two
 * pipes. nb_my_getaddrinfo_ and nb_getnameinfo ask the child through resolveHostByDNS and, unless
 * it reports failure or runs out of time, do the look-up again in the calling process to get the
 * actual data. A request is a four-byte length in network order followed by NAME or ADDR and the
 * text; the answer is one byte. Requests and answers must stay in step, so a timeout or pipe error
 * stops the child, and a later request forks a new one.
 */
#include "base/hosts/resolver_child.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "base/runtime/log.h"
#include "base/runtime/signals.h"
#include "base/runtime/std_fds.h"
#include "base/hosts/name_service.h"
#include "base/wire/sockaddr_util.h"

namespace {

// Bounds on the read or write calls spent on one transfer, interrupted calls included. Reads of
// more than kLargeTransfer bytes get the larger bound.
const int kMaxTransfers = 3000;
const int kMaxTransfersLarge = 300000;
const int kLargeTransfer = 3072000;
// Signals the child puts back to their default action.
const int kLastSignal = 48;
// How long a stopped child is given to end before it is killed.
const int kReapTries = 200;

int defaultGetnameinfo(const struct sockaddr *sa, socklen_t salen, char *host, socklen_t hostlen,
                       char *serv, socklen_t servlen, int flags) {
    return getnameinfo(sa, salen, host, hostlen, serv, servlen, flags);
}

struct hostent *defaultGethostbyname(const char *name) { return gethostbyname(name); }

struct hostent *defaultGethostbyaddr(const void *addr, socklen_t len, int type) {
    return gethostbyaddr(addr, len, type);
}

const nsResolverSeam kSystemResolver = {my_getaddrinfo_, defaultGetnameinfo};
const nsHostentSeam kSystemHostent = {defaultGethostbyname, defaultGethostbyaddr};

// The look-up functions in use, shared by the whole process. A child works with the copy it got at
// fork, so a later change reaches the calling process at once but not a child already running.
struct ResolverModule {
    nsResolverSeam seam = kSystemResolver;
    nsHostentSeam hostent = kSystemHostent;
};

ResolverModule rm;

// A monotonic clock keeps waits from stretching or shrinking when the system time is set.
long long monotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Closes the parent's pipe ends and stops the child: SIGTERM, then it is
// reaped (killed outright when it does not end soon).
void stopChild(nsResolverChild *c) {
    if (c->requestFd >= 0) close(c->requestFd);
    if (c->replyFd >= 0) close(c->replyFd);
    c->requestFd = -1;
    c->replyFd = -1;
    // All fields are reset before the wait below, so the state already reads as having no child,
    // and another call finds nothing to close or kill.
    c->connected = 0;
    pid_t pid = c->serverPid;
    c->serverPid = -1;
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < kReapTries; ++i) {
        pid_t r = waitpid(pid, nullptr, WNOHANG);
        // An error other than EINTR, such as ECHILD when the child was already reaped elsewhere,
        // also means there is nothing left to wait for.
        if (r == pid || (r < 0 && errno != EINTR)) return;
        // One millisecond per try, so 200 tries give the child about 0.2 seconds before SIGKILL.
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Writes with SIGPIPE held back, so that a child that went away turns into a
// failed write instead of ending the caller's process.
int writeNoSigpipe(int fd, const char *buf, int len) {
    SigpipeHold hold;
    return static_cast<int>(hold.wrote(fd, my_b_write_fix(fd, buf, len), static_cast<size_t>(len)));
}

// The older host layer's answer to one request: '1' when the hostent look-up
// of the name, or of the dotted IPv4 address, succeeds.
char hostentAnswer(nsState *st, const char *text, const char *rest) {
    static const char *const me = "resolveHostByDNS";
    if (strncmp(text, "NAME", 4) == 0) {
        if (rm.hostent.gethostbyname(rest) != nullptr) return '1';
        nsLogf(st, LOG_ERR, "%s: gethostbyname(%s) failed", me, rest);
        return '0';
    }
    in_addr_t addr = inet_addr(rest);
    if (rm.hostent.gethostbyaddr(&addr, sizeof(addr), AF_INET) != nullptr) return '1';
    nsLogf(st, LOG_ERR, "%s: gethostbyaddr(%s) failed", me, rest);
    return '0';
}

// The child: answers requests until its request pipe ends. Never returns.
[[noreturn]] void childLoop(nsState *st, int in, int out) {
    static const char *const me = "resolveHostByDNS";
    // The older host look-up layer's child writes the texts of its own.
    const bool older = st->child.hostentRequests != 0;
    const char *readFailed =
        older ? "%s: b_read_fix failed, cc=%d: %s" : "%s: my_b_read_fix failed, cc=%d: %s";
    // fork passes on the caller's handlers and signal mask. Default actions and an empty mask let
    // the SIGTERM from stopChild end the child. The calls for SIGKILL and SIGSTOP fail, which does
    // no harm.
    for (int sig = 1; sig <= kLastSignal; ++sig) my_Signal_(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (;;) {
        uint32_t word = 0;
        // When the parent closes its end of the pipe, this read fails with ECONNRESET and the
        // child leaves the loop, so it does not outlive a parent that has gone away.
        int cc = my_b_read_fix(in, reinterpret_cast<char *>(&word), sizeof(word));
        if (cc != static_cast<int>(sizeof(word))) {
            nsLogf(st, LOG_ERR, readFailed, me, cc, strerror(errno));
            break;
        }
        uint32_t n = ntohl(word);
        // The parent never sends more; anything else is not a request.
        if (n > NS_RESOLVER_MAX_REQUEST) {
            nsLogf(st, LOG_ERR, readFailed, me, -1, strerror(EMSGSIZE));
            break;
        }
        // Zero-filled and one byte longer than the largest request, so the text is terminated
        // although the parent sends no null.
        char text[NS_RESOLVER_MAX_REQUEST + 1] = {};
        cc = my_b_read_fix(in, text, static_cast<int>(n));
        if (cc != static_cast<int>(n)) {
            nsLogf(st, LOG_ERR, readFailed, me, cc, strerror(errno));
            break;
        }
        nsTracef(st, LOG_DEBUG, "%s: got host <%s>", me, text);
        char answer = '0';
        // With fewer than four bytes, rest points at the terminator and is an empty string: for n
        // = 2 it is text + 2, not a place beyond the text.
        char *rest = n >= 4 ? text + 4 : text + n;
        if (st->child.hostentRequests) {
            answer = hostentAnswer(st, text, rest);
        } else if (strncmp(text, "NAME", 4) == 0) {
            struct addrinfo *res = nullptr;
            // Success alone is reported; the addresses are freed here because the parent repeats
            // the look-up itself.
            if (rm.seam.getaddrinfo(rest, -1, AI_CANONNAME, AF_UNSPEC, SOCK_STREAM, &res) == 0) {
                answer = '1';
                if (res != nullptr) freeaddrinfo(res);
            } else {
                nsLogf(st, LOG_ERR, "%s: getaddrinfo(%s) failed", me, rest);
            }
        } else {
            struct sockaddr_storage ss;
            memset(&ss, 0, sizeof(ss));
            auto *sa = reinterpret_cast<struct sockaddr *>(&ss);
            char host[NI_MAXHOST];
            // NI_NAMEREQD makes an address without a name fail instead of yielding its numeric
            // form, so '1' means that a name was found.
            if (sockaddr_pton(sa, rest) == 0 &&
                rm.seam.getnameinfo(sa, static_cast<socklen_t>(sockaddr_size(sa)), host,
                                    sizeof(host), nullptr, 0, NI_NAMEREQD) == 0) {
                answer = '1';
            } else {
                nsLogf(st, LOG_ERR, "%s: getnameinfo() failed for %s", me, rest);
            }
        }
        cc = my_b_write_fix(out, &answer, 1);
        if (cc != 1) {
            nsLogf(st, LOG_ERR,
                   older ? "%s: b_write_fix <%s> failed, cc=%d: %s"
                         : "%s: my_b_write_fix <%s> failed, cc=%d: %s",
                   me, text, cc, strerror(errno));
            break;
        }
    }
    close(in);
    close(out);
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be flushed a second time.
    _exit(255);
}

// Closes every descriptor above 2 except lo and hi (lo < hi).
void keepOnly(int lo, int hi) {
    auto closeSpan = [](unsigned from, unsigned to) {
        // Neighbouring descriptors leave an empty gap: lo 3 gives the span 3 to 2, which is
        // skipped.
        if (from > to) return;
        if (close_range(from, to, 0) == 0) return;
        // Where close_range is not available, descriptors are closed one by one up to the process
        // limit, which keeps the open-ended last span finite.
        long limit = sysconf(_SC_OPEN_MAX);
        for (long fd = from; fd <= static_cast<long>(to) && fd < limit; ++fd) close(static_cast<int>(fd));
    };
    closeSpan(3, static_cast<unsigned>(lo) - 1);
    closeSpan(static_cast<unsigned>(lo) + 1, static_cast<unsigned>(hi) - 1);
    closeSpan(static_cast<unsigned>(hi) + 1, ~0U);
}

// Forks a new child; false (logged) when pipes or fork fail.
bool startChild(nsState *st) {
    static const char *const me = "resolveHostByDNS";
    nsResolverChild *c = &st->child;
    const char *failed = c->hostentRequests ? "%s: %s() failed, %s." : "%s: %s() failed, %s";
    // All four ends above 2, where the child's clean-up keeps its own two.
    int in[2];
    // in carries requests to the child and out carries answers back; index 0 is the read end of
    // each.
    int out[2];
    // O_CLOEXEC keeps programs started by the caller from inheriting the ends. A stray copy of the
    // write end would keep the child from ever seeing end of file.
    if (pipe2(in, O_CLOEXEC) != 0 || pairAboveStd_(in) != 0) {
        nsLogf(st, LOG_ERR, failed, me, "pipe(in)", strerror(errno));
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0 || pairAboveStd_(out) != 0) {
        nsLogf(st, LOG_ERR, failed, me, "pipe(out)", strerror(errno));
        close(in[0]);
        close(in[1]);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        nsLogf(st, LOG_ERR, failed, me, "fork", strerror(errno));
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        // The child runs on without exec: it keeps only the standard
        // descriptors and its two pipe ends, none of the caller's sockets,
        // files or pipes.
        keepOnly(std::min(in[0], out[1]), std::max(in[0], out[1]));
        childLoop(st, in[0], out[1]);
    }
    // The parent gives up the child's ends. If it kept the write end of out, it would not see end
    // of file when the child dies.
    close(in[0]);
    close(out[1]);
    c->requestFd = in[1];
    c->replyFd = out[0];
    c->connected = 1;
    c->serverPid = pid;
    nsLogf(st, LOG_INFO, "%s: new name resolution server <%d> created", me, static_cast<int>(pid));
    return true;
}

}  // namespace

// Starts from the system functions each time, so a null seam or a null member restores the default
// rather than keeping an earlier replacement.
void nb_setResolverSeam_(const nsResolverSeam *seam) {
    rm.seam = kSystemResolver;
    if (seam == nullptr) return;
    if (seam->getaddrinfo != nullptr) rm.seam.getaddrinfo = seam->getaddrinfo;
    if (seam->getnameinfo != nullptr) rm.seam.getnameinfo = seam->getnameinfo;
}

void nb_setHostentSeam_(const nsHostentSeam *seam) {
    rm.hostent = kSystemHostent;
    if (seam == nullptr) return;
    if (seam->gethostbyname != nullptr) rm.hostent.gethostbyname = seam->gethostbyname;
    if (seam->gethostbyaddr != nullptr) rm.hostent.gethostbyaddr = seam->gethostbyaddr;
}

const nsHostentSeam *nb_getHostentSeam_(void) { return &rm.hostent; }

const nsResolverSeam *nb_getResolverSeam_(void) { return &rm.seam; }

void nsStopResolverChild(nsState *st) {
    if (st != nullptr) stopChild(&st->child);
}

// Returns 0 when the child resolved the text, 1 when it could not or the text is too long, 2 on
// timeout, and 3 when text is null or the child could not be started or reached. On 2, and on 3
// from a pipe error, the child has been stopped.
int resolveHostByDNS(nsState *st, const char *text, int isName, int timeoutMs) {
    static const char *const me = "resolveHostByDNS";
    nsResolverChild *c = &st->child;
    // The older host look-up layer's guard writes the texts of its own.
    const bool older = c->hostentRequests != 0;
    nsTracef(st, LOG_DEBUG, "%s: Entering ...", me);
    if (text == nullptr) return 3;
    std::string request = std::string(isName ? "NAME" : "ADDR") + text;
    // No host name is this long; it cannot resolve, and no request carries it.
    if (request.size() > NS_RESOLVER_MAX_REQUEST) return 1;

    if (c->connected) {
        // Nothing may be waiting before a request: a byte or end of file here
        // means the child is no longer in step.
        struct timeval now = {0, 0};
        // A zero time makes this a poll that returns at once.
        int r = my_rd_select_(c->replyFd, &now);
        if (r > 0) {
            nsLogf(st, LOG_ERR, "%s: got exception", older ? "rd_select_" : "my_rd_select_");
            stopChild(c);
        } else if (r < 0 && older) {
            nsLogf(st, LOG_ERR, "%s: %s() failed, %s.", me, "rd_select_", strerror(errno));
            stopChild(c);
        } else if (r < 0) {
            nsTracef(st, LOG_ERR, "%s: %s() failed, %s", me, "my_rd_select_", strerror(errno));
            stopChild(c);
        }
    }
    if (!c->connected) {
        // Clears whatever an earlier child left in the fields; with no child it does nothing.
        stopChild(c);
        if (!startChild(st)) return 3;
    }

    // For the name db1 the word holds 7 and the bytes NAMEdb1 follow. The terminating null is not
    // sent.
    uint32_t word = htonl(static_cast<uint32_t>(request.size()));
    int len = static_cast<int>(request.size());
    int cc = writeNoSigpipe(c->requestFd, reinterpret_cast<const char *>(&word), sizeof(word));
    const bool wordSent = cc == static_cast<int>(sizeof(word));
    bool sent = wordSent;
    if (sent) {
        cc = writeNoSigpipe(c->requestFd, request.c_str(), len);
        sent = cc == len;
    }
    if (!sent && older) {
        // The length word's line and the request text's line differ.
        nsLogf(st, LOG_ERR,
               wordSent ? "%s: b_write_fix <%s> failed, cc=%d, %s" : "%s: b_write_fix <%s> failed, cc=%d: %s",
               me, request.c_str(), cc, strerror(errno));
    } else if (!sent) {
        nsLogf(st, LOG_ERR, "%s: my_b_write_fix <%s> failed, cc=%d: %s", me, request.c_str(), cc,
               strerror(errno));
    }
    if (!sent) {
        stopChild(c);
        return 3;
    }
    nsTracef(st, LOG_DEBUG, older ? "%s: b_write_fix <%s> ok" : "%s: my_b_write_fix <%s> ok", me, text);

    struct timeval limit;
    // 2500 ms becomes 2 s and 500000 us. A negative timeout passes null below and waits without
    // limit, leaving these values unused.
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    int r = my_rd_select_(c->replyFd, timeoutMs < 0 ? nullptr : &limit);
    if (r == 0) {
        // The older host layer's line has one blank where the name service's has two.
        nsLogf(st, LOG_ERR,
               older ? "%s: failed to resolve host <%s>: communication timeout"
                     : "%s: failed to resolve host <%s>: communication  timeout",
               me, text);
        // The child may still be working on this name. Stopping it keeps its late answer from
        // being read as the answer to the next request.
        stopChild(c);
        return 2;
    }
    if (r < 0) {
        nsLogf(st, LOG_ERR, older ? "%s: %s() failed, %s." : "%s: %s() failed, %s", me, "rd_select",
               strerror(errno));
        stopChild(c);
        return 3;
    }
    char answer = 0;
    cc = my_b_read_fix(c->replyFd, &answer, 1);
    if (cc != 1) {
        nsLogf(st, LOG_ERR,
               older ? "%s: b_read_fix failed, cc=%d: %s" : "%s: my_b_read_fix failed, cc=%d: %s", me, cc,
               strerror(errno));
        stopChild(c);
        return 3;
    }
    // Only '0' counts as failure; any other byte is taken as success.
    if (answer == '0') {
        // The older layer writes this line whatever the log class.
        if (older)
            nsLogf(st, LOG_INFO, "%s: host <%s> resolution failed, in time", me, text);
        else
            nsTracef(st, LOG_INFO, "%s: host <%s> resolution failed, in time", me, text);
        return 1;
    }
    nsTracef(st, LOG_DEBUG, "%s: host <%s> successfully resolved in time", me, text);
    return 0;
}

int resolveHostByDNS(const char *text, int isName, int timeoutMs) {
    return resolveHostByDNS(nsDefaultState_(), text, isName, timeoutMs);
}

int nb_my_getaddrinfo_(nsState *st, const char *host, int port, int flags, int family,
                       int socktype, struct addrinfo **res) {
    nsTracef(st, LOG_DEBUG, "%s: Entering ... for %s", "nb_my_getaddrinfo_()",
             host != nullptr ? host : "");
    nsResolverChild *c = &st->child;
    // A negative timeout turns the child off: one still running is stopped, and the look-up runs
    // directly with no time limit.
    if (c->nsHostLookupTimeout < 0) {
        stopChild(c);
    } else if (host != nullptr) {
        int r = resolveHostByDNS(st, host, 1, c->nsHostLookupTimeout);
        // Failure and timeout both look like an unknown name to the caller. Result 3 says nothing
        // about the name, so it falls through to the direct look-up, as does 0.
        if (r == 1 || r == 2) return EAI_NONAME;
    }
    return rm.seam.getaddrinfo(host, port, flags, family, socktype, res);
}

int nb_my_getaddrinfo_(const char *host, int port, int flags, int family, int socktype,
                       struct addrinfo **res) {
    return nb_my_getaddrinfo_(nsDefaultState_(), host, port, flags, family, socktype, res);
}

int nb_getnameinfo(nsState *st, const struct sockaddr *sa, socklen_t salen, char *host,
                   socklen_t hostlen, char *serv, socklen_t servlen, int flags) {
    char text[64];
    // An address that cannot be put into text cannot be sent to the child, so it goes straight to
    // the direct look-up.
    bool haveText = sa != nullptr && sockaddr_ntop_address(sa, text,
                                                           sizeof(text), 0) != nullptr;
    nsTracef(st, LOG_DEBUG, "%s: Entering ... for %s", "nb_getnameinfo()",
             haveText ? text : "<unknown>");
    nsResolverChild *c = &st->child;
    // Same rules as in nb_my_getaddrinfo_, with the request sent as ADDR and the numeric text.
    if (c->nsHostLookupTimeout < 0) {
        stopChild(c);
    } else if (haveText) {
        int r = resolveHostByDNS(st, text, 0, c->nsHostLookupTimeout);
        if (r == 1 || r == 2) return EAI_NONAME;
    }
    return rm.seam.getnameinfo(sa, salen, host, hostlen, serv, servlen, flags);
}

int nb_getnameinfo(const struct sockaddr *sa, socklen_t salen, char *host, socklen_t hostlen,
                   char *serv, socklen_t servlen, int flags) {
    return nb_getnameinfo(nsDefaultState_(), sa, salen, host, hostlen, serv, servlen, flags);
}

// Returns len or -1, never a partial count; bytes read before a failure are lost to the caller. A
// len of 0 returns 0 without reading.
int my_b_read_fix(int fd, char *buf, int len) {
    if (len < 0 || (len > 0 && buf == nullptr)) {
        errno = EINVAL;
        return -1;
    }
    int limit = len > kLargeTransfer ? kMaxTransfersLarge : kMaxTransfers;
    int done = 0;
    for (int tries = 0; done < len; ++tries) {
        if (tries >= limit) return -1;
        ssize_t cc = read(fd, buf + done, static_cast<size_t>(len - done));
        if (cc > 0) {
            done += static_cast<int>(cc);
        } else if (cc == 0) {
            // read sets no errno at end of file, so one is supplied for the callers that log it.
            errno = ECONNRESET;
            return -1;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return len;
}

int my_b_write_fix(int fd, const char *buf, int len) {
    if (len < 0 || (len > 0 && buf == nullptr)) {
        errno = EINVAL;
        return -1;
    }
    int done = 0;
    for (int tries = 0; done < len; ++tries) {
        if (tries >= kMaxTransfers) return -1;
        ssize_t cc = write(fd, buf + done, static_cast<size_t>(len - done));
        // A write of 0 bytes is no error but still uses up a try, so the loop cannot spin forever.
        if (cc >= 0) {
            done += static_cast<int>(cc);
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return len;
}

// Returns 1 when fd is readable, 0 on timeout and -1 on error; a null timeout waits without limit.
// It uses poll, so descriptor numbers beyond the size of an fd_set work, and *timeout is left
// unchanged.
int my_rd_select_(int fd, struct timeval *timeout) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    long long deadline = -1;
    if (timeout != nullptr) {
        // Parts of a millisecond are dropped: 1500 us waits 1 ms.
        long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
        if (ms < 0) ms = 0;
        // A fixed end time lets a wait restarted after a signal run for the remaining time instead
        // of the full time again.
        deadline = monotonicMs() + ms;
    }
    for (;;) {
        int wait = -1;
        if (deadline >= 0) {
            long long left = deadline - monotonicMs();
            if (left < 0) left = 0;
            wait = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        }
        struct pollfd pfd = {fd, POLLIN, 0};
        int r = poll(&pfd, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) {
            // poll can return before the deadline, for instance when the wait was cut to INT_MAX,
            // so the clock decides whether time is up.
            if (deadline >= 0 && monotonicMs() < deadline) continue;
            return 0;
        }
        if (pfd.revents & POLLNVAL) {
            errno = EBADF;
            return -1;
        }
        // A hang-up or error on the descriptor also counts as ready; the read that follows then
        // reports it.
        return 1;
    }
}

void (*my_Signal_(int sig, void (*handler)(int)))(int) {
    struct sigaction act;
    struct sigaction old;
    memset(&act, 0, sizeof(act));
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    sigaddset(&act.sa_mask, sig);
    // Without SA_RESTART a blocking call interrupted by a handler fails with EINTR, which the
    // read, write and poll loops above retry.
    act.sa_flags = 0;
    if (sigaction(sig, &act, &old) < 0) return SIG_ERR;
    // Hands back the previous handler so that a caller can put it back later; SIG_ERR means that
    // nothing was changed.
    return old.sa_handler;
}
