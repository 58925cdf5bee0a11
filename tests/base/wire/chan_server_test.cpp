// Server channels: listening and datagram channels, accepts (plain and
// relocating), registered descriptors and suspension. Connections come from
// real loopback client sockets.
#include "base/wire/chan_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/runtime/vq_errno.h"
#include "base/wire/channel.h"
#include "tests/support/peer_fixture.h"

namespace {

// The fixture owns the client sockets in clients_, and TearDown closes them before the channel
// table is cleaned up.
class ChanServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(chanInit_(), 0); }
    void TearDown() override {
        for (int fd : clients_) close(fd);
        chanCleanup_();
    }
    static chanEntry &slot(int id) {
        chanEntry *t = nullptr;
        chanData_(&t);
        return t[id];
    }
    // Lets a test ask for port 0 and then learn which port the kernel chose. It also works for an
    // IPv6 socket, because the port lies at the same offset in both address forms.
    static int boundPort(int id) {
        struct sockaddr_in sin {};
        socklen_t len = sizeof sin;
        getsockname(chanSock_(id), reinterpret_cast<struct sockaddr *>(&sin), &len);
        return ntohs(sin.sin_port);
    }
    // A real client connection to the port; -1 when refused.
    int connectTo(int port) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in sin {};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(static_cast<uint16_t>(port));
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<struct sockaddr *>(&sin), sizeof sin) < 0) {
            close(fd);
            return -1;
        }
        // Only a connected socket is kept for TearDown; a refused one has already been closed
        // above.
        clients_.push_back(fd);
        return fd;
    }
    std::vector<int> clients_;
};

TEST_F(ChanServer, ListenersAndBindFailures) {
    int port = vqtest::reservedPort();
    ASSERT_GT(port, 0);
    int id = chanServSocket_(SOCK_STREAM, port, 5, CHOPT_REUSEADDR);
    ASSERT_GE(id, 0);
    EXPECT_EQ(slot(id).state, CH_LISTENING);
    EXPECT_EQ(slot(id).type, CHTYPE_LISTENER);
    vqerrno = 0;
    // The port is still held by the first listener, so the bind fails. That gives -2, while the
    // bad arguments at the end of this test give -1.
    EXPECT_EQ(chanServSocket_(SOCK_STREAM, port, 5, 0), -2);
    EXPECT_EQ(vqerrno, 7);

    // Backlog 0: bound but not listening, so a connect is refused.
    int quiet = chanServSocket_(SOCK_STREAM, 0, 0, 0);
    ASSERT_GE(quiet, 0);
    EXPECT_EQ(connectTo(boundPort(quiet)), -1);

    int dgram = chanServSocket_(SOCK_DGRAM, 0, 0, 0);
    ASSERT_GE(dgram, 0);
    EXPECT_EQ(slot(dgram).type, CHTYPE_DGRAM);

    int ext = chanServSocketExt_(SOCK_DGRAM, 0, 0, 0);
    ASSERT_GE(ext, 0);
    struct sockaddr_storage ss {};
    socklen_t len = sizeof ss;
    getsockname(chanSock_(ext), reinterpret_cast<struct sockaddr *>(&ss), &len);
    // The Ext form may open an IPv4 or an IPv6 socket, so the flag is compared with the family the
    // socket really has.
    EXPECT_EQ(slot(ext).familyFlag, ss.ss_family == AF_INET6 ? 1 : 0);

    EXPECT_EQ(chanAddServSocket_(-1, SOCK_STREAM, 0), -1);
}

TEST_F(ChanServer, AcceptOnNonListenerFails) {
    int dgram = chanServSocket_(SOCK_DGRAM, 0, 0, 0);
    ASSERT_GE(dgram, 0);
    vqerrno = 0;
    struct sockaddr_in from {};
    EXPECT_EQ(chanAccept_(dgram, &from), -1);
    EXPECT_EQ(vqerrno, 83);
    EXPECT_EQ(chanAccept2_(999999, &from), -1);
    EXPECT_EQ(vqerrno, 83);
}

TEST_F(ChanServer, PlainAndRelocatingAccepts) {
    int lis = chanServSocketExt_(SOCK_STREAM, 0, 5, 0);
    ASSERT_GE(lis, 0);
    int port = boundPort(lis);
    // The kernel completes the handshake from the backlog, so one thread can connect first and
    // accept afterwards.
    ASSERT_GE(connectTo(port), 0);
    struct sockaddr_in from {};
    int plain = chanAccept_(lis, &from);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(slot(plain).state, CH_CONNECTED);
    EXPECT_EQ(slot(plain).type, CHTYPE_STREAM);
    EXPECT_NE(slot(plain).send, nullptr);  // queued mode
    EXPECT_TRUE(fcntl(chanSock_(plain), F_GETFL) & O_NONBLOCK);

    // The next accept would get the lowest free descriptor; the relocating
    // accept moves it 32 further (the first reservation slot) and keeps it.
    ASSERT_GE(connectTo(port), 0);
    // dup returns the lowest free number, and closing it frees that number for the accept. The
    // client must connect before this, or its own socket would take the number. If probe is 9, the
    // accepted channel ends up on 41.
    int probe = dup(0);
    close(probe);
    struct sockaddr_storage ss {};
    int moved = chanAccept2Ext_(lis, reinterpret_cast<struct sockaddr *>(&ss));
    ASSERT_GE(moved, 0);
    EXPECT_EQ(chanSock_(moved), probe + 32);
    EXPECT_EQ(chanAcceptFds_()[0], probe + 32);
    EXPECT_EQ(fcntl(probe, F_GETFL), -1);  // the first descriptor is closed

    EXPECT_EQ(chanClose_(moved), 0);
    // Closing the channel gives its reservation slot back, marked by -1.
    EXPECT_EQ(chanAcceptFds_()[0], -1);
}

TEST_F(ChanServer, RegisteredDescriptorsAndSuspension) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    clients_.push_back(sv[1]);
    // The channel takes over sv[0], while sv[1] stays with the fixture. CHOPT_NOQUEUES leaves the
    // queues out, so send is null although the channel is connected.
    int id = chanOpenSock_(sv[0], CHOPT_NOQUEUES);
    ASSERT_GE(id, 0);
    EXPECT_EQ(slot(id).send, nullptr);
    EXPECT_EQ(slot(id).state, CH_CONNECTED);

    chanInactivate_(id);
    EXPECT_EQ(slot(id).state, CH_INACTIVE);
    // If the second call saved the state again, it would store CH_INACTIVE, and chanActivate_
    // could no longer bring back CH_CONNECTED.
    chanInactivate_(id);  // keeps the first saved state
    chanActivate_(id);
    EXPECT_EQ(slot(id).state, CH_CONNECTED);
    chanActivate_(id);  // active: nothing changes
    EXPECT_EQ(slot(id).state, CH_CONNECTED);
    // Ids outside the table must be ignored. The results are not checked here, so the test passes
    // if both calls simply return.
    chanInactivate_(-1);
    chanActivate_(1 << 20);
}

}  // namespace
