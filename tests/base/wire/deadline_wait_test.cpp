// Waits under a deadline that has already passed, as a process finds them
// when it was stopped past its time-out and continued: what the descriptor
// held when the deadline was first seen passed is still taken, and nothing
// that comes after it.
#include "base/wire/deadline_wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/runtime/vq_errno.h"
#include "base/wire/socket_io.h"

namespace {

// A deadline a second gone.
int64_t passed() { return deadlineNowMs_() - 1000; }

struct Fds {
    ~Fds() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    int fds[2] = {-1, -1};
};

TEST(DeadlineWait, StreamReadPastTheDeadlineTakesWhatWasQueued) {
    struct Case {
        int queued;  // bytes in the socket when the read starts
        int asked;
        int result;
    } cases[] = {{10, 10, 10}, {10, 4, 4}, {5, 10, -1}, {0, 1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queued);
        Fds p;
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p.fds), 0);
        std::string out(static_cast<size_t>(c.queued), 'q');
        ASSERT_EQ(write(p.fds[0], out.data(), out.size()), c.queued);
        char in[16];
        errno = 0;
        vqerrno = 0;
        EXPECT_EQ(b_read_fix_until(p.fds[1], in, c.asked, passed()), c.result);
        if (c.result < 0) {
            EXPECT_EQ(errno, ETIMEDOUT);
            EXPECT_EQ(vqerrno, 12);
        }
    }
}

// The reads of one reply share one wait: bytes that come after the deadline
// was first seen passed are not taken, however the peer trickles them.
TEST(DeadlineWait, BytesThatComeLaterAreNotTaken) {
    Fds p;
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p.fds), 0);
    ASSERT_EQ(write(p.fds[0], "abcdef", 6), 6);
    DeadlineWait w = deadlineWaitFor_(passed());
    char in[16];
    EXPECT_EQ(b_read_fix_by(p.fds[1], in, 4, &w), 4);
    ASSERT_EQ(write(p.fds[0], "0123456789", 10), 10);
    errno = 0;
    EXPECT_EQ(b_read_fix_by(p.fds[1], in, 4, &w), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    // Only the two queued bytes were read: the later ones are still there.
    EXPECT_EQ(read(p.fds[1], in, sizeof in), 10);
}

// A pipe whose writer is gone polls readable and yields nothing; a write
// past its deadline does not go out, though the socket would take it.
TEST(DeadlineWait, NothingToTakeAndWritesAreTimeOuts) {
    Fds p;
    ASSERT_EQ(pipe(p.fds), 0);
    close(p.fds[1]);
    p.fds[1] = -1;
    DeadlineWait w = deadlineWaitFor_(passed());
    EXPECT_EQ(deadlineReadable_(&w, p.fds[0], DLQ_STREAM), 0);
    EXPECT_EQ(errno, ETIMEDOUT);

    Fds s;
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s.fds), 0);
    char out[10] = {};
    EXPECT_EQ(b_write_fix_until(s.fds[0], out, 10, passed()), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(fcntl(s.fds[1], F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(read(s.fds[1], out, sizeof out), -1);
}

// Datagrams queued when the deadline was first seen passed are all taken; a
// flood that goes on after it ends the wait well before it ends itself.
TEST(DeadlineWait, DatagramsQueuedWhenTheDeadlinePassed) {
    Fds u;
    u.fds[0] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    u.fds[1] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(u.fds[0], 0);
    ASSERT_GE(u.fds[1], 0);
    struct sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(u.fds[1], reinterpret_cast<struct sockaddr *>(&to), sizeof to), 0);
    socklen_t len = sizeof to;
    ASSERT_EQ(getsockname(u.fds[1], reinterpret_cast<struct sockaddr *>(&to), &len), 0);
    ASSERT_EQ(connect(u.fds[0], reinterpret_cast<struct sockaddr *>(&to), sizeof to), 0);
    char dgram[100] = {};
    const int queued = 3, flood = 200;
    for (int i = 0; i < queued; i++) ASSERT_EQ(send(u.fds[0], dgram, sizeof dgram, 0), 100);

    DeadlineWait w = deadlineWaitFor_(passed());
    int taken = 0;
    while (deadlineReadable_(&w, u.fds[1], DLQ_DGRAM) == 1) {
        ssize_t n = recv(u.fds[1], dgram, sizeof dgram, MSG_DONTWAIT);
        ASSERT_EQ(n, 100);
        deadlineTaken_(&w, static_cast<size_t>(n));
        if (++taken == 1) {
            for (int i = 0; i < flood; i++) ASSERT_EQ(send(u.fds[0], dgram, sizeof dgram, 0), 100);
        }
    }
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_GE(taken, queued);
    EXPECT_LT(taken, queued + flood);
}

}  // namespace
