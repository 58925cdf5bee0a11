// Whole-buffer reads and writes on sockets and the wait for input.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "grid/transport/block_io.h"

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
