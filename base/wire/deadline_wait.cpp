#include "base/wire/deadline_wait.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

// What a datagram taken late is charged against the receive queue's memory
// beside its bytes: less than the kernel's own bookkeeping of any queued
// datagram, so that every datagram queued when the deadline passed is still
// within the allowance.
const int64_t kDgramCharge = 256;

// One poll of fd for `events` with waitMs; an interrupted poll goes on with
// the time that remains of the deadline. 1, 0, or -1 with errno.
int pollOnce(int fd, short events, int waitMs, int64_t deadlineMs) {
    for (;;) {
        struct pollfd pfd = {fd, events, 0};
        int rc = poll(&pfd, 1, waitMs);
        if (rc > 0 && (pfd.revents & POLLNVAL) != 0) {
            errno = EBADF;
            return -1;
        }
        if (rc >= 0) return rc;
        if (errno != EINTR) return -1;
        if (waitMs > 0) waitMs = deadlineMsLeft_(deadlineMs);
    }
}

// What fd, which polled readable, holds now: its queued bytes, or the memory
// of its datagram queue (one datagram's worth where the queue's memory is
// not counted on the receiving side, or cannot be had).
int64_t queuedNow(int fd, DeadlineQueue kind) {
    if (kind == DLQ_DGRAM) {
        uint32_t mem[SK_MEMINFO_VARS] = {};
        socklen_t len = sizeof(mem);
        if (getsockopt(fd, SOL_SOCKET, SO_MEMINFO, mem, &len) == 0 &&
            len > SK_MEMINFO_RMEM_ALLOC * sizeof(uint32_t) && mem[SK_MEMINFO_RMEM_ALLOC] > 0)
            return mem[SK_MEMINFO_RMEM_ALLOC];
        return 1;
    }
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? n : 0;
}

int timedOut() {
    errno = ETIMEDOUT;
    return 0;
}

}  // namespace

int64_t deadlineNowMs_(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int deadlineMsLeft_(int64_t deadlineMs) {
    if (deadlineMs <= 0) return -1;
    int64_t left = deadlineMs - deadlineNowMs_();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

DeadlineWait deadlineWaitFor_(int64_t deadlineMs) {
    DeadlineWait w;
    w.deadlineMs = deadlineMs;
    return w;
}

int deadlineReadable_(DeadlineWait *w, int fd, DeadlineQueue kind) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (!w->late) {
        // Checked before the wait as well: a descriptor that polls ready but
        // takes nothing must not keep the caller past its deadline.
        const int left = deadlineMsLeft_(w->deadlineMs);
        if (left != 0) {
            int rc = pollOnce(fd, POLLIN, left, w->deadlineMs);
            if (rc != 0) return rc;
        }
        // The deadline passed: what is queued now arrived within it.
        w->late = true;
        w->kind = kind;
        int rc = pollOnce(fd, POLLIN, 0, 0);
        if (rc <= 0) return rc < 0 ? -1 : timedOut();
        w->allowance = queuedNow(fd, kind);
        w->took = false;
        return w->allowance > 0 ? 1 : timedOut();
    }
    if (!w->took || w->allowance <= 0) return timedOut();
    w->took = false;
    int rc = pollOnce(fd, POLLIN, 0, 0);
    return rc == 0 ? timedOut() : rc;
}

int deadlineWritable_(DeadlineWait *w, int fd) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    const int left = deadlineMsLeft_(w->deadlineMs);
    if (left == 0) return timedOut();
    int rc = pollOnce(fd, POLLOUT, left, w->deadlineMs);
    return rc == 0 ? timedOut() : rc;
}

size_t deadlineRoom_(const DeadlineWait *w, size_t want) {
    if (!w->late) return want;
    return std::min<size_t>(want, static_cast<size_t>(std::max<int64_t>(w->allowance, 0)));
}

void deadlineTaken_(DeadlineWait *w, size_t n) {
    if (!w->late) return;
    int64_t charge = static_cast<int64_t>(n) + (w->kind == DLQ_DGRAM ? kDgramCharge : 0);
    if (charge > 0) w->took = true;
    w->allowance -= charge;
}
