// The channel table: sizing, slot hand-out, client sockets, connects, opens,
// datagrams, closing and inspection, on real loopback sockets.
#include "base/wire/channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/wire/chan_io.h"
#include "base/hosts/kio_slots.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/conf/master_list.h"
#include "base/wire/socket_io.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

// Holds the limit that fakeOpenMax reports. chanSetOpenMaxSource_ takes a plain function, so a
// test passes its number through this global, and must set it before the call that reads the
// limit.
long gOpenMax = 0;
long fakeOpenMax() { return gOpenMax; }

// portNet is already in network byte order and is stored unchanged, so a port read with localOf
// goes in without htons. Port 0 leaves the choice to the kernel at bind time.
sockaddr_in loopback(uint16_t portNet) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = portNet;
    return a;
}

// The local address a socket is bound to.
sockaddr_in localOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return a;
}

// A bound loopback socket of the type; listening for streams.
int loopbackSocket(int type, int backlog = 8) {
    // Binding to port 0 makes the kernel pick a free port, which callers read back with localOf. A
    // datagram socket has no listen step, so backlog has no effect for it.
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a = loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) return -1;
    if (type == SOCK_STREAM) listen(fd, backlog);
    return fd;
}

// A loopback port on which nothing listens.
uint16_t closedPort(int type) {
    // The socket is bound just long enough to learn a free port number. Once it is closed, a
    // stream connect to that port is refused and a datagram sent there finds no receiver.
    int fd = loopbackSocket(type, 0);
    uint16_t port = localOf(fd).sin_port;
    close(fd);
    return port;
}

// Gives each test a table freshly made by chanInit_. The table, the limit source, the alarm
// function and logclass are process-wide, so TearDown puts them back and a test may replace them
// without affecting the next one.
class Channel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(chanInit_(), 0); }
    void TearDown() override {
        chanCleanup_();
        chanSetOpenMaxSource_(nullptr);
        sockio_setAlarm_(nullptr);
        logclass = 0;
    }
    // Fetches the table's base address on each call, because chanRealloc_ may move the table.
    // Don't hold the returned reference across a call that can resize or release it.
    chanEntry &entry(int id) {
        chanEntry *t = nullptr;
        EXPECT_EQ(chanData_(&t), 0);
        return t[id];
    }
};

// ---- The table ----

TEST_F(Channel, TableSizeFollowsTheOpenFileLimit) {
    // A limit of -1, meaning none is known, falls back to 256 slots. 100000 is cut to 65535, which
    // is itself still accepted, and a small limit such as 10 is used as it stands.
    struct Case {
        long limit;
        int slots;
    } cases[] = {{-1, 256}, {100000, 65535}, {65535, 65535}, {10, 10}};
    for (const Case &c : cases) {
        // The old table has to go first: chanInit_ leaves an existing table alone, so without this
        // each case would still see the size from SetUp.
        chanCleanup_();
        gOpenMax = c.limit;
        chanSetOpenMaxSource_(fakeOpenMax);
        ASSERT_EQ(chanInit_(), 0);
        EXPECT_EQ(getChanMaxSize_(), c.slots) << c.limit;
        EXPECT_EQ(chanIndex_(), 0);
    }
    // A second call keeps the table.
    gOpenMax = 20;
    // The last case left 10 slots. The raised limit of 20 has no effect here, since growing is the
    // work of chanRealloc_.
    EXPECT_EQ(chanInit_(), 0);
    EXPECT_EQ(getChanMaxSize_(), 10);
}

// The table starts with 4 slots. A limit of 3 is accepted but doesn't shrink it, while a limit of
// 9 enlarges it to 9. The channel opened beforehand shows that existing entries are carried over.
TEST_F(Channel, ReallocGrowsOnlyWhenTheLimitRose) {
    chanCleanup_();
    gOpenMax = 4;
    chanSetOpenMaxSource_(fakeOpenMax);
    ASSERT_EQ(chanInit_(), 0);
    int a = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(a, 0);
    gOpenMax = 3;
    EXPECT_EQ(chanRealloc_(), 0);
    EXPECT_EQ(getChanMaxSize_(), 4);
    gOpenMax = 9;
    EXPECT_EQ(chanRealloc_(), 0);
    EXPECT_EQ(getChanMaxSize_(), 9);
    // Index 8 is the last of the nine slots. Its socket must be -1 because a slot merely filled
    // with zeros would seem to own descriptor 0.
    EXPECT_EQ(entry(8).socket, -1);
    EXPECT_GE(entry(a).socket, 3);  // the open channel survived the move
    EXPECT_EQ(chanClose_(a), 0);
}

// Slots 0, 1 and 2 are taken and 1 is given back, so the next two channels get 1 and then 3.
// chanIndex_ stands one past the highest slot reached, hence 4, and filling the gap doesn't move
// it.
TEST_F(Channel, LowestFreeSlotIsReused) {
    int ids[3];
    for (int &id : ids) id = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 2);
    ASSERT_EQ(chanClose_(1), 0);
    EXPECT_EQ(chanClientSocket_(AF_INET, SOCK_DGRAM, 0), 1);
    EXPECT_EQ(chanClientSocket_(AF_INET, SOCK_DGRAM, 0), 3);
    EXPECT_EQ(chanIndex_(), 4);
    EXPECT_EQ(entry(3).state, CH_UNCONNECTED);
    EXPECT_EQ(entry(3).type, CHTYPE_DGRAM);
}

// Both client calls draw on the same two slots. The third request fails with 81 in vqerrno and
// leaves chanIndex_ at 2, so a refused request uses up nothing.
TEST_F(Channel, FullTableRefusesNewChannels) {
    chanCleanup_();
    gOpenMax = 2;
    chanSetOpenMaxSource_(fakeOpenMax);
    ASSERT_EQ(chanInit_(), 0);
    ASSERT_EQ(chanClientSocket_(AF_INET, SOCK_DGRAM, 0), 0);
    ASSERT_EQ(chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0), 1);
    // The error variable is cleared before each failing call, so a value left by an earlier
    // failure can't satisfy the check.
    vqerrno = 0;
    EXPECT_EQ(chanClientSocket_(AF_INET, SOCK_DGRAM, 0), -1);
    EXPECT_EQ(vqerrno, 81);
    EXPECT_EQ(chanIndex_(), 2);
    cherrno = 0;
    // chanOpen_ needs a slot too, but its failure is read from cherrno, where the full table shows
    // as 5.
    EXPECT_EQ(chanOpen_(htonl(INADDR_LOOPBACK), htons(1), 0), -1);
    EXPECT_EQ(cherrno, 5);
}

TEST_F(Channel, ClientSocketArgumentsAndDescriptors) {
    vqerrno = 0;
    // The plain call refuses AF_INET6 and the Ext call refuses AF_UNIX, both with 83.
    EXPECT_EQ(chanClientSocket_(AF_INET6, SOCK_DGRAM, 0), -1);
    EXPECT_EQ(vqerrno, 83);
    vqerrno = 0;
    EXPECT_EQ(chanClientSocketExt_(AF_UNIX, SOCK_STREAM, 0, 0), -1);
    EXPECT_EQ(vqerrno, 83);

    // With descriptor 0 closed the channel still keeps off 0, 1 and 2.
    close(0);
    // The kernel hands out the lowest free descriptor, which is now 0. A result above 2 therefore
    // means the socket was moved to a higher number, so that it can't be mistaken for a standard
    // stream.
    int id = chanClientSocket_(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(id, 0);
    EXPECT_GT(chanSock_(id), 2);
    // The flag has to be on the final descriptor: a plain dup clears it, and the socket would then
    // leak into programs started later.
    EXPECT_EQ(fcntl(chanSock_(id), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(entry(id).type, CHTYPE_STREAM);
}

TEST_F(Channel, PrivilegedPortsDescend) {
    if (geteuid() != 0) GTEST_SKIP() << "privileged ports need root";
    // Under the default (non-privileged ports) the IPv4 call drops the option.
    int plain = chanClientSocket_(AF_INET, SOCK_DGRAM, CHOPT_PRIVPORT);
    ASSERT_GE(plain, 0);
    // sin_port is in network byte order, so it is converted before being compared with a port
    // range.
    EXPECT_GT(ntohs(localOf(chanSock_(plain)).sin_port), 1023);

    // Enforced privileged ports: the first bind tries 1023, the next one
    // continues below (another process may hold a port of the walk).
    setEnforcePPort();
    // The options are 0, so the privileged port comes from the enforcement setting alone.
    int a = chanClientSocketExt_(AF_INET, SOCK_DGRAM, 0, 0);
    int b = chanClientSocketExt_(AF_INET, SOCK_DGRAM, 0, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    int pa = ntohs(localOf(chanSock_(a)).sin_port);
    int pb = ntohs(localOf(chanSock_(b)).sin_port);
    EXPECT_LE(pa, 1023);
    EXPECT_GE(pb, 512);
    // Together the three checks place both ports in 512 to 1023 with the second below the first.
    // Exact numbers aren't demanded, since a port already in use is passed over.
    EXPECT_LT(pb, pa);
}

// ---- Connects ----

TEST_F(Channel, StreamConnectSucceedsOnceAndRefusalIs70) {
    int lfd = loopbackSocket(SOCK_STREAM);
    sockaddr_in peer = loopback(localOf(lfd).sin_port);
    int id = chanClientSocket_(AF_INET, SOCK_STREAM, 0);
    // The kernel completes the handshake for a listening socket before accept is called, so one
    // thread can connect first and accept afterwards.
    ASSERT_EQ(chanConnect_(id, &peer, 1000), 0);
    EXPECT_EQ(entry(id).state, CH_CONNECTED);
    int acc = accept(lfd, nullptr, nullptr);
    EXPECT_GE(acc, 0);
    vqerrno = 0;
    EXPECT_EQ(chanConnect_(id, &peer, 1000), -1);  // no longer CH_UNCONNECTED
    EXPECT_EQ(vqerrno, 83);

    sockaddr_in closed = loopback(closedPort(SOCK_STREAM));
    int id2 = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    vqerrno = 0;
    // Nothing listens on this port, so the kernel refuses at once, and the refusal is reported as
    // 70 well within the 1000 ms allowed.
    EXPECT_EQ(chanConnectExt_(id2, reinterpret_cast<sockaddr *>(&closed), 1000, 0), -1);
    EXPECT_EQ(vqerrno, 70);
    close(acc);
    close(lfd);
}

TEST_F(Channel, NegativeTimeOutStillConnectsForReal) {
    // A negative time-out is no limit of ours, never a pretend connection.
    sockaddr_in closed = loopback(closedPort(SOCK_STREAM));
    int id = chanClientSocket_(AF_INET, SOCK_STREAM, 0);
    vqerrno = 0;
    // The refusal code 70 is the evidence that a connection was really attempted. The failure also
    // leaves the channel in CH_UNCONNECTED.
    EXPECT_EQ(chanConnect_(id, &closed, -1), -1);
    EXPECT_EQ(vqerrno, 70);
    EXPECT_EQ(entry(id).state, CH_UNCONNECTED);

    int lfd = loopbackSocket(SOCK_STREAM);
    sockaddr_in peer = loopback(localOf(lfd).sin_port);
    int id2 = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    ASSERT_EQ(chanConnectExt_(id2, reinterpret_cast<sockaddr *>(&peer), -5, 0), 0);
    // A descriptor from accept shows that the listener saw the connection, which the return value
    // of 0 alone wouldn't prove.
    int acc = accept(lfd, nullptr, nullptr);
    EXPECT_GE(acc, 0);
    close(acc);
    close(lfd);
}

// The seconds requested from shortAlarm, in call order. The first entry is the request that arms
// the time-out.
std::vector<unsigned> gAlarms;
// Takes the place of alarm(). Any positive count arms a single SIGALRM after 50 ms, and 0 leaves
// the timer value at zero, which cancels a pending one. The real count is kept in gAlarms, so
// rounding can be checked without waiting whole seconds.
unsigned shortAlarm(unsigned seconds) {
    gAlarms.push_back(seconds);
    itimerval it{};
    if (seconds > 0) it.it_value.tv_usec = 50000;  // the test's stand-in for whole seconds
    setitimer(ITIMER_REAL, &it, nullptr);
    return 0;
}

// Milliseconds are turned into whole seconds by dropping the rest: 2500 gives 2. A request of 500
// would give 0, which for an alarm means cancel, so it is raised to 1. Both attempts end with 12,
// the time-out code.
TEST_F(Channel, ConnectTimeOutCountsWholeSecondsAndGives12) {
    // A listener whose accept queue is full drops further connection attempts.
    int lfd = loopbackSocket(SOCK_STREAM, 0);
    sockaddr_in peer = loopback(localOf(lfd).sin_port);
    std::vector<int> fillers;
    // Four attempts are more than a backlog of 0 can hold. They are non-blocking because those
    // left unanswered would otherwise stall the test here.
    for (int i = 0; i < 4; ++i) {
        int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(f, reinterpret_cast<sockaddr *>(&peer), sizeof(peer));
        fillers.push_back(f);
    }
    // Gives the kernel time to settle the fillers, so the queue is full before the channel tries.
    usleep(20000);
    sockio_setAlarm_(shortAlarm);
    gAlarms.clear();
    int id = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    vqerrno = 0;
    EXPECT_EQ(chanConnectExt_(id, reinterpret_cast<sockaddr *>(&peer), 2500, 0), -1);
    EXPECT_EQ(vqerrno, 12);
    ASSERT_FALSE(gAlarms.empty());
    EXPECT_EQ(gAlarms.front(), 2u);
    // Under one second is one second, not "no limit".
    gAlarms.clear();
    // The second attempt needs a new channel, because a connect must begin from an unused socket
    // in CH_UNCONNECTED.
    chanClose_(id);
    id = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    vqerrno = 0;
    EXPECT_EQ(chanConnectExt_(id, reinterpret_cast<sockaddr *>(&peer), 500, 0), -1);
    EXPECT_EQ(vqerrno, 12);
    ASSERT_FALSE(gAlarms.empty());
    EXPECT_EQ(gAlarms.front(), 1u);
    for (int f : fillers) close(f);
    close(lfd);
}

TEST_F(Channel, DatagramConnectNeedsNoPeerAnswer) {
    sockaddr_in peer = loopback(closedPort(SOCK_DGRAM));
    int id = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    // Connecting a datagram socket just records the peer in the kernel and sends nothing, so a
    // closed port is no obstacle and a time-out has nothing to limit.
    EXPECT_EQ(chanConnect_(id, &peer, -1), 0);
    EXPECT_EQ(entry(id).state, CH_CONNECTED);
}

// ---- Opens ----

TEST_F(Channel, OpensConnectInTheBackground) {
    int lfd = loopbackSocket(SOCK_STREAM);
    sockaddr_in peer = loopback(localOf(lfd).sin_port);

    // The address and port are passed exactly as they stand in the sockaddr_in, in network byte
    // order.
    int a = chanOpen_(peer.sin_addr.s_addr, peer.sin_port, 0);
    ASSERT_GE(a, 0);
    EXPECT_EQ(entry(a).type, CHTYPE_STREAM);
    // A non-blocking connect on loopback may finish at once or still be under way, so either state
    // is right.
    EXPECT_TRUE(entry(a).state == CH_CONNECTING || entry(a).state == CH_CONNECTED);
    EXPECT_NE(fcntl(chanSock_(a), F_GETFL) & O_NONBLOCK, 0);

    // chanOpenExt_ stores the port into its own copy of the address.
    sockaddr_in noPort = loopback(0);
    int b = chanOpenExt_(reinterpret_cast<sockaddr *>(&noPort), peer.sin_port, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(noPort.sin_port, 0);

    cherrno = 0;
    // A null address is refused through cherrno, with 4, before a connection can be tried.
    EXPECT_EQ(chanOpenExt_(nullptr, peer.sin_port, 0), -1);
    EXPECT_EQ(cherrno, 4);
    close(lfd);
}

TEST_F(Channel, Open2ExtResultTellsImmediateFromInProgress) {
    int lfd = loopbackSocket(SOCK_STREAM);
    sockaddr_in peer = loopback(localOf(lfd).sin_port);
    int filler = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);  // id 0 is taken, so an id is never 0 below
    ASSERT_EQ(filler, 0);
    int id = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    // The result is 0 while the connect is in progress and the channel id when it finished at
    // once. With id 0 the two answers would look the same, which is why slot 0 is occupied first.
    int rc = chanOpen2Ext_(id, reinterpret_cast<sockaddr *>(&peer), 0);
    if (rc == 0) {
        EXPECT_EQ(entry(id).state, CH_CONNECTING);
        // The send queue doesn't exist until the channel is connected, so code working on a
        // connecting channel must expect a null pointer.
        EXPECT_EQ(entry(id).send, nullptr);
    } else {
        EXPECT_EQ(rc, id);
        EXPECT_EQ(entry(id).state, CH_CONNECTED);
        EXPECT_NE(entry(id).send, nullptr);
    }
    vqerrno = 0;
    // Both outcomes have moved the channel on from CH_UNCONNECTED, so this second open fails
    // whichever branch was taken.
    EXPECT_EQ(chanOpen2Ext_(id, reinterpret_cast<sockaddr *>(&peer), 0), -1);  // not CH_UNCONNECTED
    EXPECT_EQ(vqerrno, 83);
    close(lfd);
}

// ---- Datagrams ----

TEST_F(Channel, DatagramsCarryTheSenderAddress) {
    int rx = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    int tx = chanClientSocketExt_(AF_INET, SOCK_DGRAM, 0, 0);
    // The channel call has already bound the socket, so its port can be read without sending
    // first. Only the port is taken from it, and the address is set to loopback to give a usable
    // destination.
    sockaddr_in rxAddr = loopback(localOf(chanSock_(rx)).sin_port);
    uint16_t txPort = localOf(chanSock_(tx)).sin_port;

    char msg[] = "hello";
    // Five bytes are sent, without the terminating zero. The zero-filled buf supplies it on the
    // receiving side, which the string comparison relies on.
    ASSERT_EQ(chanSendDgramExt_(tx, msg, 5, reinterpret_cast<sockaddr *>(&rxAddr)), 0);
    char buf[16] = {};
    sockaddr_in from{};
    // Success is 0 and not the number of bytes received.
    ASSERT_EQ(chanRcvDgram_(rx, buf, sizeof(buf), &from, 1000), 0);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(from.sin_port, txPort);
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    // A connected channel sends to its peer and still reports the sender.
    sockaddr_in txAddr = loopback(txPort);
    ASSERT_EQ(chanConnect_(rx, &txAddr, 0), 0);
    char back[] = "back";
    // A null destination is allowed here because the connect has fixed the peer.
    ASSERT_EQ(chanSendDgram_(rx, back, 4, nullptr), 0);
    sockaddr_storage from6{};
    // Without this, the four bytes of "back" would land on the old "hello" and read as "backo".
    memset(buf, 0, sizeof(buf));
    // The time-out of -1 sets no limit on the wait. The datagram has already been sent over
    // loopback, so the call has something to receive.
    ASSERT_EQ(chanRcvDgramExt_(tx, buf, sizeof(buf), reinterpret_cast<sockaddr *>(&from6), -1), 0);
    EXPECT_STREQ(buf, "back");
    EXPECT_EQ(reinterpret_cast<sockaddr_in *>(&from6)->sin_port, rxAddr.sin_port);
}

TEST_F(Channel, DatagramFailures) {
    int rx = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    char buf[8];
    sockaddr_in from{};
    vqerrno = 0;
    // Nothing was sent to this channel, so the 20 ms run out and give 12, the same code as a
    // connect that times out.
    EXPECT_EQ(chanRcvDgram_(rx, buf, sizeof(buf), &from, 20), -1);
    EXPECT_EQ(vqerrno, 12);

    int stream = chanClientSocket_(AF_INET, SOCK_STREAM, 0);
    vqerrno = 0;
    // The datagram calls check the channel type, so a stream channel is refused with 83 in both
    // directions.
    EXPECT_EQ(chanSendDgram_(stream, buf, 1, &from), -1);
    EXPECT_EQ(vqerrno, 83);
    vqerrno = 0;
    EXPECT_EQ(chanRcvDgramExt_(stream, buf, 1, nullptr, -1), -1);
    EXPECT_EQ(vqerrno, 83);

    // A connected channel whose peer port is closed: the refusal is 5.
    sockaddr_in closed = loopback(closedPort(SOCK_DGRAM));
    ASSERT_EQ(chanConnect_(rx, &closed, 0), 0);
    char msg[] = "x";
    // The send itself succeeds, since nobody has yet reported the port closed. The kernel's answer
    // comes back afterwards and, because the socket is connected, is delivered by the next
    // receive.
    ASSERT_EQ(chanSendDgram_(rx, msg, 1, nullptr), 0);
    vqerrno = 0;
    EXPECT_EQ(chanRcvDgram_(rx, buf, sizeof(buf), &from, 1000), -1);
    EXPECT_EQ(vqerrno, 5);
}

// ---- Closing and inspection ----

TEST_F(Channel, ClosingCalls) {
    int a = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(chanClose_(a), 0);
    cherrno = 0;
    // Closing a free slot and passing an id outside the table are separate errors: the first sets
    // cherrno to 9, the second vqerrno to 83. The table size is itself the first id out of range.
    EXPECT_EQ(chanClose_(a), -1);
    EXPECT_EQ(cherrno, 9);
    vqerrno = 0;
    EXPECT_EQ(chanClose_(-2), -1);
    EXPECT_EQ(vqerrno, 83);
    EXPECT_EQ(chanClose_(getChanMaxSize_()), -1);

    int none = -1;
    // An id of -1 counts as nothing to close and succeeds, while a null pointer fails. After a
    // real close the caller's variable becomes -1, so closing it again does no harm to a channel
    // that reuses the slot.
    EXPECT_EQ(chanClose2_(&none), 0);
    EXPECT_EQ(chanClose2_(nullptr), -1);
    int b = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(chanClose2_(&b), 0);
    EXPECT_EQ(b, -1);

    int ids[3];
    for (int &id : ids) id = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    // Records a channel id in kiochans_ to tell the two bulk calls apart. chanCloseAllBut_ closes
    // that channel but keeps the recorded id, whereas chanCloseAll_ also resets it to -1.
    kiochans_[PRIMARY] = ids[0];
    EXPECT_EQ(chanCloseAllBut_(ids[1]), chanIndex_());
    EXPECT_EQ(entry(ids[0]).socket, -1);
    EXPECT_GE(entry(ids[1]).socket, 0);
    EXPECT_EQ(entry(ids[2]).state, CH_FREE);
    EXPECT_EQ(kiochans_[PRIMARY], ids[0]);
    EXPECT_EQ(chanCloseAll_(), 0);
    EXPECT_EQ(entry(ids[1]).socket, -1);
    EXPECT_EQ(kiochans_[PRIMARY], -1);
}

TEST_F(Channel, CleanupThenInitStartsAgainAtZero) {
    chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(chanCleanup_(), 0);
    EXPECT_EQ(getChanMaxSize_(), 0);
    chanEntry *t = nullptr;
    // With no table there is no base address to give out, so the entry helper can't be used
    // between cleanup and init.
    EXPECT_EQ(chanData_(&t), -1);
    ASSERT_EQ(chanInit_(), 0);
    // Two slots were in use before the cleanup, so id 0 shows that neither they nor the slot count
    // carried over.
    EXPECT_EQ(chanClientSocket_(AF_INET, SOCK_DGRAM, 0), 0);
}

TEST_F(Channel, SockAndCheckChan) {
    vqerrno = 0;
    // The two calls report a bad id differently: chanSock_ gives 82 and checkChan_ gives 83.
    EXPECT_EQ(chanSock_(-1), -1);
    EXPECT_EQ(vqerrno, 82);
    vqerrno = 0;
    EXPECT_EQ(checkChan_(getChanMaxSize_()), -1);
    EXPECT_EQ(vqerrno, 83);

    int id = chanClientSocket_(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(checkChan_(id), 0);
    // The state is written straight into the table to reach combinations that the ordinary calls
    // wouldn't produce.
    entry(id).state = CH_INACTIVE;
    int fd = chanSock_(id);
    close(fd);  // the socket vanished behind the channel's back
    EXPECT_EQ(checkChan_(id), 0);  // inactive: not looked at
    entry(id).state = CH_CONNECTED;
    cherrno = 0;
    // Once the state calls for a live socket, checkChan_ tests the descriptor itself. A closed one
    // and a stored -1 both give 9.
    EXPECT_EQ(checkChan_(id), -1);
    EXPECT_EQ(cherrno, 9);
    entry(id).socket = -1;
    cherrno = 0;
    EXPECT_EQ(checkChan_(id), -1);
    EXPECT_EQ(cherrno, 9);
    entry(id).state = CH_FREE;
    // A free slot passes although its socket is -1, because it isn't expected to have one.
    EXPECT_EQ(checkChan_(id), 0);
}

TEST_F(Channel, PrintChanDataLines) {
    int lfd = loopbackSocket(SOCK_STREAM);
    sockaddr_in peer = loopback(localOf(lfd).sin_port);
    int id = chanClientSocket_(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(chanConnect_(id, &peer, 1000), 0);
    // Queued mode is set before any buffer is enqueued, so the channel has queues whose totals can
    // be printed.
    ASSERT_EQ(chanSetMode_(id, CHMODE_QUEUED), 0);
    chanBuf *b1 = nullptr;
    chanBuf *b2 = nullptr;
    ASSERT_EQ(chanAllocBuf_(&b1, 10), 0);
    ASSERT_EQ(chanAllocBuf_(&b2, 4), 0);
    // len is how much a buffer holds and pos how much of it is already sent. The two buffers give
    // 10 + 4 = 14 in total, 3 + 0 = 3 sent and 14 - 3 = 11 left.
    b1->len = 10;
    b1->pos = 3;
    b2->len = 4;
    ASSERT_EQ(chanEnqueue_(id, b1), 0);
    ASSERT_EQ(chanEnqueue_(id, b2), 0);

    // Standard error is captured before the log is opened and written, so that the lines end up in
    // text.
    vqtest::CaptureFd err(2);
    _vq_openlog("chantest", nullptr, 1, "LOG_DEBUG3");
    printChanData("pfx", LOG_INFO, id);
    // An id of -1 must be tolerated. What it prints isn't compared.
    printChanData("pfx", LOG_INFO, -1);
    std::string text = err.text();
    std::string line1 = "pfx: channel id: <" + std::to_string(id) + ">, socket <" + std::to_string(chanSock_(id)) +
                        ">, type <1>, state <3>, prestate <0>, chanerr<0>.";
    EXPECT_NE(text.find(line1), std::string::npos) << text;
    EXPECT_NE(text.find("\tsend: totalLen <14>, totalSent <3>, totalLeft <11>, totalNum <2>"), std::string::npos)
        << text;
    // Nothing was put on the receive queue, so its line is still printed, with zero totals.
    EXPECT_NE(text.find("\trecv: totalLen <0>, totalSent <0>, totalLeft <0>, totalNum <0>"), std::string::npos)
        << text;
    close(lfd);
}

}  // namespace
