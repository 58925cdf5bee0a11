#include "grid/transport/block_io.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/hosts/resolver_child.h"
#include "base/wire/deadline_wait.h"

namespace {

const int kPasses = 3000;

const int kReadPasses = 3000;
const int kReadPassesLarge = 300000;  // for blocks above kLargeBlock bytes
const int kLargeBlock = 3072000;

}  // namespace

int64_t sockBlockDeadline_(int sock, bool forWrite) {
    struct timeval tv = {0, 0};
    socklen_t len = sizeof(tv);
    if (getsockopt(sock, SOL_SOCKET, forWrite ? SO_SNDTIMEO : SO_RCVTIMEO, &tv, &len) != 0) return 0;
    int64_t ms = static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
    if (ms == 0 && tv.tv_usec > 0) ms = 1;  // a part of a millisecond counts as one
    return ms > 0 ? deadlineNowMs_() + ms : 0;
}

bool sockReadyBy_(int sock, short events, DeadlineWait *wait) {
    int rc = (events & POLLOUT) != 0 ? deadlineWritable_(wait, sock) : deadlineReadable_(wait, sock, DLQ_STREAM);
    if (rc == 0) errno = EAGAIN;
    return rc > 0;
}

int readblock(int sock, char *buf, int n) {
    errno = 0;
    int64_t deadline = sockBlockDeadline_(sock, false);
    if (deadline == 0) return my_b_read_fix(sock, buf, n);
    if (n < 0 || (n > 0 && buf == nullptr)) {
        errno = EINVAL;
        return -1;
    }
    // The time-out bounds the whole block, not each read: a peer that
    // trickles its reply a byte at a time fails the read as one that stopped.
    int passes = n > kLargeBlock ? kReadPassesLarge : kReadPasses;
    DeadlineWait wait = deadlineWaitFor_(deadline);
    int done = 0;
    while (done < n) {
        if (passes-- <= 0) return -1;
        if (!sockReadyBy_(sock, POLLIN, &wait)) return -1;
        ssize_t cc = read(sock, buf + done, deadlineRoom_(&wait, static_cast<size_t>(n - done)));
        if (cc > 0) {
            deadlineTaken_(&wait, static_cast<size_t>(cc));
            done += static_cast<int>(cc);
        } else if (cc == 0) {
            errno = ECONNRESET;
            return -1;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return n;
}

int writeblock(int sock, const char *buf, int n) {
    int flags = fcntl(sock, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(sock, F_SETFL, flags & ~O_NONBLOCK);
    int done = 0;
    int passes = kPasses;
    while (done < n && passes-- > 0) {
        // MSG_NOSIGNAL: a peer that went away is a failed write, not a SIGPIPE.
        size_t left = static_cast<size_t>(n - done);
        ssize_t w = send(sock, buf + done, left, MSG_NOSIGNAL);
        if (w < 0 && errno == ENOTSOCK) w = write(sock, buf + done, left);
        if (w > 0)
            done += static_cast<int>(w);
        else if (w < 0 && errno != EINTR)
            return -1;
    }
    return done == n ? n : -1;
}

int socktimer(int sock, int timeoutMs) {
    struct pollfd pfd = {sock, POLLIN, 0};
    int64_t start = deadlineNowMs_();
    int wait = timeoutMs;
    for (;;) {
        int r = poll(&pfd, 1, wait);
        if (r >= 0) return r;
        if (errno != EINTR) return -1;
        if (timeoutMs < 0) continue;
        int64_t left = timeoutMs - (deadlineNowMs_() - start);
        if (left <= 0) return -1;
        wait = static_cast<int>(left);
    }
}

int writenonblock(int sock, const char *buf, int n) {
    int done = 0;
    int passes = kPasses;
    while (done < n && passes-- > 0) {
        size_t left = static_cast<size_t>(n - done);
        ssize_t w = send(sock, buf + done, left, MSG_NOSIGNAL);
        if (w < 0 && errno == ENOTSOCK) w = write(sock, buf + done, left);
        if (w > 0)
            done += static_cast<int>(w);
        else if (w < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
    }
    return done == n ? n : -1;
}

int _ioublock_(int fd) { return fcntl(fd, F_SETFL, O_NONBLOCK); }

int _ioblock_(int fd) {
    int fl = fcntl(fd, F_GETFL, 0);
    if (fl < 0) return fl;
    return fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

int sockSetIoTimeout_(int sock, int timeoutMs) {
    struct timeval tv = {0, 0};
    if (timeoutMs > 0) {
        tv.tv_sec = timeoutMs / 1000;
        tv.tv_usec = (timeoutMs % 1000) * 1000;
    }
    if (setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0) return -1;
    return setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) == 0 ? 0 : -1;
}
