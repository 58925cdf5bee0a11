// Whole-buffer reads and writes on sockets, the wait for input, and the
// receive time-out that bounds a whole block against the loopback test peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "grid/transport/block_io.h"
#include "tests/support/peer_fixture.h"

TEST(BlockIoTest, ExactCountsAndEnds) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::string msg(100000, 'x');  // more than one socket buffer's worth
    msg[99999] = 'y';
    std::vector<char> in(msg.size());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(sv[1]);
        _exit(writeblock(sv[0], msg.data(), static_cast<int>(msg.size())) == static_cast<int>(msg.size())
                  ? 0
                  : 1);
    }
    close(sv[0]);
    EXPECT_EQ(socktimer(sv[1], 5000), 1);
    ASSERT_EQ(readblock(sv[1], in.data(), static_cast<int>(in.size())), static_cast<int>(in.size()));
    EXPECT_EQ(std::string(in.begin(), in.end()), msg);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    // The writer is gone: a read that cannot complete fails with ECONNRESET.
    EXPECT_EQ(readblock(sv[1], in.data(), 4), -1);
    EXPECT_EQ(errno, ECONNRESET);
    // Writing to a closed peer fails instead of raising SIGPIPE.
    EXPECT_EQ(writeblock(sv[1], "abcd", 4), -1);
    close(sv[1]);
}

TEST(BlockIoTest, WaitForInput) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EXPECT_EQ(socktimer(sv[0], 0), 0);  // nothing there
    ASSERT_EQ(write(sv[1], "z", 1), 1);
    EXPECT_EQ(socktimer(sv[0], -1), 1);
    close(sv[0]);
    close(sv[1]);
}

namespace {

// A connection to the peer with a 16-byte request (length 0) already sent,
// so that the peer runs its script's block; -1 on failure.
int askPeer(const vqtest::TestPeer &peer) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(peer.port()));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    char req[16] = {};
    if (s < 0 || connect(s, reinterpret_cast<struct sockaddr *>(&a), sizeof(a)) != 0 ||
        writeblock(s, req, 16) != 16) {
        if (s >= 0) close(s);
        return -1;
    }
    return s;
}

}  // namespace

TEST(BlockIoTest, ReceiveTimeOutBoundsTheWholeBlock) {
    const std::string bytes40 = std::string(80, '4');
    struct Case {
        const char *action;  // how the peer sends 40 bytes
        int timeoutMs;
        int result;
    } cases[] = {
        {"reply", 2000, 40},      // in time: read whole
        {"drip 100", 300, -1},    // each byte within the time-out, the block not
        {"drip 20", 0, 40},       // no time-out: the block may take its time
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.timeoutMs));
        vqtest::TestPeer peer;
        ASSERT_TRUE(peer.start(std::string("request\n") + c.action + " " + bytes40 + "\nclose\n"));
        int s = askPeer(peer);
        ASSERT_GE(s, 0);
        ASSERT_EQ(sockSetIoTimeout_(s, c.timeoutMs), 0);
        char buf[40];
        errno = 0;
        EXPECT_EQ(readblock(s, buf, 40), c.result);
        if (c.result < 0) {
            EXPECT_EQ(errno, EAGAIN);
        }
        close(s);
    }
}
