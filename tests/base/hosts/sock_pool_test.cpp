// The privileged socket pool and the library's descriptor test. The pool's
// sockets come through the socket maker seam, so the cases run without root.
#include "base/hosts/sock_pool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/hosts/kio_slots.h"
#include "base/wire/channel.h"
#include "base/wire/conn_table.h"

namespace {

int made = 0;
int failAt = -1;

int fakeMaker(int, int type) {
    if (made++ == failAt) return -1;
    return socket(AF_INET, type, 0);
}

class SockPool : public ::testing::Test {
protected:
    void SetUp() override {
        made = 0;
        failAt = -1;
        vq_setPoolSocketMaker_(fakeMaker);
        rootuid_ = 0;
        resetKioChans_();
    }
    void TearDown() override {
        for (int fd = SOCK_POOL_BASE; fd < SOCK_POOL_BASE + 256; ++fd) close(fd);
        vq_setPoolSocketMaker_(nullptr);
        rootuid_ = 0;
        totsockets_ = 0;
    }
    static bool isSocket(int fd) {
        int type = 0;
        socklen_t len = sizeof type;
        return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
    }
};

TEST_F(SockPool, SizesAndPlacement) {
    struct {
        int asked, made;
    } cases[] = {{4, 4}, {0, 15}, {-3, 15}, {300, 15}};
    for (const auto &c : cases) {
        currentsocket_ = 99;
        EXPECT_EQ(opensocks_(c.asked), c.made) << c.asked;
        EXPECT_EQ(totsockets_, c.made);
        EXPECT_EQ(currentsocket_, SOCK_POOL_BASE);
        for (int fd = SOCK_POOL_BASE; fd < SOCK_POOL_BASE + c.made; ++fd) {
            EXPECT_TRUE(isSocket(fd)) << fd;
            EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << fd;
        }
        for (int fd = SOCK_POOL_BASE; fd < SOCK_POOL_BASE + c.made; ++fd) close(fd);
    }
}

TEST_F(SockPool, StopsAtTheFirstFailure) {
    failAt = 2;
    EXPECT_EQ(opensocks_(5), 2);
    EXPECT_EQ(totsockets_, 2);
    EXPECT_FALSE(isSocket(SOCK_POOL_BASE + 2));
    made = 0;
    failAt = 0;
    currentsocket_ = 77;
    EXPECT_EQ(opensocks_(5), -1);
    EXPECT_EQ(totsockets_, 0);
    EXPECT_EQ(currentsocket_, 77);
}

TEST_F(SockPool, LibraryDescriptors) {
    ASSERT_EQ(opensocks_(10), 10);
    EXPECT_EQ(vq_fdbusy(25), 0);
    rootuid_ = 1;
    EXPECT_EQ(vq_fdbusy(25), 1);
    EXPECT_EQ(vq_fdbusy(30), 0);  // beyond the pool
    currentsocket_ = 26;          // 25 handed out already
    EXPECT_EQ(vq_fdbusy(25), 0);
    rootuid_ = 0;

    initconntbl_();
    ASSERT_EQ(connected_("hostA", 41, 42, 1), 0);
    EXPECT_EQ(vq_fdbusy(41), 1);
    EXPECT_EQ(vq_fdbusy(42), 1);
    EXPECT_EQ(vq_fdbusy(43), 0);
    delhostbysock_(41);

    ASSERT_EQ(chanInit_(), 0);
    int id = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(id, 0);
    kiochans_[MASTER] = id;
    EXPECT_EQ(vq_fdbusy(chanSock_(id)), 1);
    kiochans_[MASTER] = -1;
    kiochans_[TCP] = id;  // the TCP slot is not one of the tested ones
    EXPECT_EQ(vq_fdbusy(chanSock_(id)), 0);
    resetKioChans_();
    chanCleanup_();
}

TEST_F(SockPool, RealPrivilegedPortsAsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "privileged source ports need root";
    vq_setPoolSocketMaker_(nullptr);
    ASSERT_EQ(opensocks_(2), 2);
    for (int fd : {SOCK_POOL_BASE, SOCK_POOL_BASE + 1}) {
        struct sockaddr_storage ss {};
        socklen_t len = sizeof ss;
        ASSERT_EQ(getsockname(fd, reinterpret_cast<struct sockaddr *>(&ss), &len), 0);
        int port = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port)
                                            : ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
        EXPECT_GT(port, 0);
        EXPECT_LT(port, 1024);
    }
}

}  // namespace
