#include "rexec/tios_control.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "base/runtime/signals.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/deadline_wait.h"
#include "base/wire/socket_io.h"

int16_t tios_ok_ = 0;
int cli_tios_fd[2] = {-1, -1};

namespace {

int gReplyWait = 120;

// What one control exchange sends and expects.
struct TiosRequest {
    std::vector<int32_t> words;  // code, value or length, further words
    const char *data = nullptr;  // bytes after the words
    int dataLen = 0;
    int okCode;
    int refuseCode = -1;  // -1: no refusal code
    bool timeoutIs12 = false;
    DeadlineWait wait;     // set by exchange: the answer's whole limit
};

// The error of an answer that did not come whole: the time-out's when the
// limit passed, else a short read.
int failedRead(const TiosRequest &rq) {
    vqerrno = errno == ETIMEDOUT ? (rq.timeoutIs12 ? 12 : 71) : 2;
    return -1;
}

// Sends the request and reads the two answer words, all of them within the
// reply wait. 0, or -1 with vqerrno.
int exchange(TiosRequest &rq, int32_t reply[2]) {
    int fd = cli_tios_fd[0];
    int len = static_cast<int>(rq.words.size() * sizeof(int32_t));
    if (b_write_fix(fd, reinterpret_cast<char *>(const_cast<int32_t *>(rq.words.data())), len) != len ||
        (rq.dataLen > 0 && b_write_fix(fd, const_cast<char *>(rq.data), rq.dataLen) != rq.dataLen)) {
        vqerrno = 2;
        return -1;
    }
    rq.wait = deadlineWaitFor_(sockio_nowMs_() + static_cast<int64_t>(gReplyWait) * 1000);
    struct timeval wait = {gReplyWait, 0};
    int rc = rd_select_(fd, &wait);
    if (rc <= 0) {
        vqerrno = (rc == 0 && rq.timeoutIs12) ? 12 : 71;
        return -1;
    }
    if (b_read_fix_by(fd, reinterpret_cast<char *>(reply), 8, &rq.wait) != 8) return failedRead(rq);
    if (reply[0] == rq.okCode) return 0;
    vqerrno = reply[0] == rq.refuseCode ? 49 : 47;
    return -1;
}

// The common frame: refuse without an I/O server, block signals around the
// exchange, run `body` and restore the mask.
template <typename F>
int guarded(F body) {
    if (!tios_ok_) {
        vqerrno = 13;
        return -1;
    }
    sigset_t newMask, oldMask;
    if (blockALL_SIGS_(&newMask, &oldMask) < 0) return -1;
    int rc = body();
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    return rc;
}

}  // namespace

void setTiosReplyWait_(int seconds) { gReplyWait = seconds > 0 ? seconds : 120; }

int vq_stdinmode(int mode) {
    return guarded([mode] {
        TiosRequest rq;
        rq.words = {mode != 0 ? 2 : 3, 0};
        rq.okCode = 3;
        rq.timeoutIs12 = true;
        int32_t reply[2];
        return exchange(rq, reply);
    });
}

int vq_setstdin(int flag, int *rtids, int n) {
    return guarded([=] {
        if ((rtids == nullptr && n != 0) || n < 0 || n > TIOS_STDIN_MAX) {
            vqerrno = 49;
            return -1;
        }
        TiosRequest rq;
        rq.words = {4, 4 * n + 8, flag, n};
        for (int i = 0; i < n; i++) rq.words.push_back(rtids[i]);
        rq.okCode = 5;
        rq.refuseCode = 4;
        int32_t reply[2];
        return exchange(rq, reply);
    });
}

int vq_getstdin(int flag, int *rtids, int capacity) {
    return guarded([=] {
        TiosRequest rq;
        rq.words = {5, 4, flag};
        rq.okCode = 5;
        int32_t reply[2];
        if (exchange(rq, reply) < 0) return -1;
        int32_t len = reply[1];
        if (len <= 0) return 0;
        // The list is read whole (bounded by the largest one the server
        // keeps) before it is compared with the caller's room.
        if (len > 4 * 4096 || len % 4 != 0) {
            vqerrno = 47;
            return -1;
        }
        std::vector<int32_t> ids(static_cast<size_t>(len) / 4);
        if (b_read_fix_by(cli_tios_fd[0], reinterpret_cast<char *>(ids.data()), len, &rq.wait) != len)
            return failedRead(rq);
        if (len > 4 * capacity) {
            vqerrno = 50;
            return -1;
        }
        memcpy(rtids, ids.data(), static_cast<size_t>(len));
        return len / 4;
    });
}

int vq_donerex(void) {
    return guarded([] {
        TiosRequest rq;
        rq.words = {6, 0};
        rq.okCode = 6;
        int32_t reply[2];
        if (exchange(rq, reply) < 0) return -1;
        tios_ok_ = 0;
        return 0;
    });
}

int vq_stoprex(void) {
    return guarded([] {
        TiosRequest rq;
        rq.words = {7, 0};
        rq.okCode = 6;
        int32_t reply[2];
        return exchange(rq, reply);
    });
}

namespace {

// The stop record, made before any handler runs.
const int32_t kStopRecord[2] = {7, 0};

// The record, then the two answer words within the reply wait, by send
// (MSG_NOSIGNAL), poll, read and the deadlines' clock (clock_gettime) only. True when the answer came whole.
bool stopExchangeSafe(int fd, int32_t reply[2]) {
    const char *out = reinterpret_cast<const char *>(kStopRecord);
    size_t left = sizeof kStopRecord;
    while (left > 0) {
        ssize_t n = send(fd, out, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        left -= static_cast<size_t>(n);
    }
    char *in = reinterpret_cast<char *>(reply);
    left = 2 * sizeof(int32_t);
    const int64_t deadline = deadlineNowMs_() + static_cast<int64_t>(gReplyWait) * 1000;
    while (left > 0) {
        const int64_t wait = deadline - deadlineNowMs_();
        if (wait <= 0) return false;
        struct pollfd pfd = {fd, POLLIN, 0};
        int rc = poll(&pfd, 1, static_cast<int>(wait));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        ssize_t n = read(fd, in, left);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        in += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int tiosStopInHandler_(void) {
    const int savedErrno = errno;
    const int savedVqerrno = vqerrno;
    int rc = -1;
    sigset_t newMask, oldMask;
    // blockALL_SIGS_ is sigfillset, sigdelset and sigprocmask.
    if (tios_ok_ && blockALL_SIGS_(&newMask, &oldMask) == 0) {
        int32_t reply[2] = {0, 0};
        if (stopExchangeSafe(cli_tios_fd[0], reply) && reply[0] == 6) rc = 0;
        sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    }
    vqerrno = savedVqerrno;
    errno = savedErrno;
    return rc;
}

int vq_setstdout(int flag, const char *format) {
    return guarded([=] {
        int t = (format != nullptr && *format != '\0') ? static_cast<int>(strlen(format)) + 1 : 0;
        TiosRequest rq;
        rq.words = {8, t + 8, flag, t};
        rq.data = format;
        rq.dataLen = t;
        rq.okCode = 8;
        rq.refuseCode = 7;
        int32_t reply[2];
        return exchange(rq, reply);
    });
}

int vq_tiossync(int rtid) {
    if (tios_ok_ && rtid < 0) {
        vqerrno = 3;
        return -1;
    }
    return guarded([rtid] {
        TiosRequest rq;
        rq.words = {9, rtid};
        rq.okCode = 10;
        rq.refuseCode = 9;
        int32_t reply[2];
        return exchange(rq, reply);
    });
}
