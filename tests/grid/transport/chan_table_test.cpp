// The grid socket layer and channel table: the client port range, timed and
// asynchronous connects against the loopback test peer, listening,
// accepting, opening and closing channels, exhaustion of the record pool,
// and the release of a channel's security context.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "grid/transport/chan_socket.h"
#include "grid/transport/chan_table.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/sec_context.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/trusted_dir.h"

namespace {

struct sockaddr_in loopback(int port, const char *addr = "127.0.0.1") {
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, addr, &a.sin_addr);
    return a;
}

// The socket calls take the generic address type. The result points into the argument, so it must
// not outlive the variable passed in.
const struct sockaddr *sa(const struct sockaddr_in &a) {
    return reinterpret_cast<const struct sockaddr *>(&a);
}

// A first port p with p, p + 1 and p + 2 all free, or 0.
int freeRange() {
    // A reserved port only promises itself, so its two neighbours are probed too. With p = 40000
    // the binds try 40000, 40001 and 40002, and one failure moves on to another p, at most 20
    // times.
    for (int tries = 0; tries < 20; tries++) {
        int p = vqtest::reservedPort();
        if (p == 0) return 0;
        bool ok = true;
        for (int i = 0; i < 3 && ok; i++) {
            int s = socket(AF_INET, SOCK_STREAM, 0);
            // Binding the wildcard address also collides with a socket bound to a single local
            // address, so a port that passes here is free on loopback as well.
            struct sockaddr_in a = loopback(p + i, "0.0.0.0");
            ok = bind(s, sa(a), sizeof(a)) == 0;
            close(s);
        }
        // The probe sockets are closed by now, so the ports were free at the time of the probe but
        // are not held for the caller.
        if (ok) return p;
    }
    return 0;
}

// Builds the channel table with a client port range of three free ports;
// the first port, or 0 when none was found.
int initWithRange() {
    int p = freeRange();
    if (p == 0) return 0;
    chan_prm prm = {};
    prm.portLow = p;
    // The high bound is inclusive: p to p + 2 makes three ports, which the table's port set
    // numbers 0, 1 and 2.
    prm.portHigh = p + 2;
    return _chanInit_(&prm) == 0 ? p : 0;
}

bool nonBlocking(int fd) { return (fcntl(fd, F_GETFL, 0) & O_NONBLOCK) != 0; }

// A missing list counts as -1, which cannot be mistaken for the count of an empty one.
int countOf(list_t *l) { return l != nullptr ? l->count : -1; }

// The list is circular and l is its head, so the walk ends on coming back to l, and an empty list
// is left at once. The cast relies on the list links sitting at the start of chan_entry.
bool onList(list_t *l, chan_entry *c) {
    for (list_t *e = l->forw; e != l; e = e->forw)
        if (e == reinterpret_cast<list_t *>(c)) return true;
    return false;
}

// Log output goes to descriptor 2, which err_ captures. As a member, err_ is built before SetUp
// opens the log and destroyed after TearDown closes it, so it covers the whole test.
class ChanTableTest : public ::testing::Test {
protected:
    void SetUp() override { vem_openlog("chantest", nullptr, 1, "LOG_DEBUG"); }
    void TearDown() override { vem_closelog(); }
    vqtest::CaptureFd err_{2};
};

}  // namespace

TEST_F(ChanTableTest, ClientSocketWithoutRangeLogsNothing) {
    int s = _chanClientSocket_(AF_INET, 0);
    ASSERT_GE(s, 0);
    EXPECT_GT(sockfd_getport(s), 0);
    close(s);
    // An unsupported address family fails without a message, which is why the captured text is
    // still empty on the next line.
    EXPECT_EQ(_chanClientSocket_(AF_UNIX, 0), -1);
    EXPECT_EQ(err_.text(), "");

    // An explicit port the test peer listens on is busy.
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("# silent\n"));
    EXPECT_EQ(_chanClientSocket_(AF_INET, peer.port()), -1);
    EXPECT_NE(err_.text().find("bind: Address already in use"), std::string::npos);
}

TEST_F(ChanTableTest, ClientPortRange) {
    int p = initWithRange();
    ASSERT_NE(p, 0);
    EXPECT_GT(chanTable_.prm.maxSock, 0);
    int a = _chanClientSocket_(AF_INET, 0);
    int b = _chanClientSocket_(AF_INET, 0);
    EXPECT_EQ(sockfd_getport(a), p);
    EXPECT_EQ(sockfd_getport(b), p + 1);
    // Sockets a and b hold offsets 0 and 1. Marking offset 2 by hand fills the range without
    // binding p + 2, so the next socket has to fall back to a port the system picks.
    addset(chanTable_.portSet, 2);
    int c = _chanClientSocket_(AF_INET, 0);
    ASSERT_GE(c, 0);
    int chosen = sockfd_getport(c);
    // Port p + 2 is really free here, so landing on it would mean the mark in the port set had
    // been ignored.
    EXPECT_TRUE(chosen < p || chosen > p + 2);
    EXPECT_NE(
        err_.text().find("_chanClientSocket_(): failed to bind configured port range, binding to port " +
                         std::to_string(chosen) + "\n"),
        std::string::npos);
    for (int s : {a, b, c}) close(s);
}

TEST_F(ChanTableTest, ClientPortRangeEndsAtTheLastPort) {
    chan_prm prm = {};
    prm.portLow = 65534;
    // The high bound lies past the last valid port and is lowered to 65535. That leaves two usable
    // ports, 65534 at offset 0 and 65535 at offset 1.
    prm.portHigh = 65537;
    ASSERT_EQ(_chanInit_(&prm), 0);
    ASSERT_EQ(chanPortRangeOn_(), 1);
    EXPECT_EQ(chanTable_.prm.portHigh, 65535);
    // With 65534 and 65535 taken the range is exhausted: no number past it
    // is bound or marked, the system chooses.
    addset(chanTable_.portSet, 0);
    addset(chanTable_.portSet, 1);
    int s = _chanClientSocket_(AF_INET, 0);
    ASSERT_GE(s, 0);
    int chosen = sockfd_getport(s);
    // Offsets 2 and 3 would stand for 65536 and 65537, which become 0 and 1 when cut to 16 bits. A
    // result above 1 shows that port 1 was not reached that way.
    EXPECT_GT(chosen, 1);
    EXPECT_FALSE(testset(chanTable_.portSet, 2));
    EXPECT_FALSE(testset(chanTable_.portSet, 3));
    EXPECT_NE(
        err_.text().find("_chanClientSocket_(): failed to bind configured port range, binding to port " +
                         std::to_string(chosen) + "\n"),
        std::string::npos);
    close(s);
}

TEST_F(ChanTableTest, ClientPortRangePastTheLastPortIsNotInForce) {
    chan_prm prm = {};
    prm.portLow = 70000;  // would bind 4464 as a 16-bit number
    prm.portHigh = 70010;
    ASSERT_EQ(_chanInit_(&prm), 0);
    // Here even the low bound is past 65535, so no part of the range can be used and it is
    // switched off instead of shortened.
    EXPECT_EQ(chanPortRangeOn_(), 0);
    int s = _chanClientSocket_(AF_INET, 0);
    ASSERT_GE(s, 0);
    EXPECT_NE(sockfd_getport(s), 70000 - 65536);
    // With no range in force, a port chosen by the system is the normal case, so the fallback
    // message must not appear.
    EXPECT_EQ(err_.text(), "");
    close(s);
}

TEST_F(ChanTableTest, TimedConnect) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("# silent\n"));
    struct sockaddr_in to = loopback(peer.port());
    int s = _chanClientSocket_(AF_INET, 0);
    EXPECT_EQ(_chanConnect_(s, sa(to), 2000), s);
    // The socket must come back in blocking mode after a timed connect, since a caller may go on
    // to use plain reads and writes.
    EXPECT_FALSE(nonBlocking(s));
    EXPECT_EQ(sockNoDelay(s), 0);
    int on = 0;
    socklen_t len = sizeof(on);
    getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, &len);
    EXPECT_NE(on, 0);
    close(s);
    s = _chanClientSocket_(AF_INET, 0);
    // A time-out of 0 must still connect and not count as already expired.
    EXPECT_EQ(_chanConnect_(s, sa(to), 0), s);
    close(s);

    // A refused connection reports the socket's error.
    vqtest::TestPeer refusing;
    ASSERT_TRUE(refusing.start("refuse tcp\n"));
    struct sockaddr_in closed = loopback(refusing.port());
    s = _chanClientSocket_(AF_INET, 0);
    EXPECT_EQ(_chanConnect_(s, sa(closed), 2000), -1);
    close(s);
    std::string text = err_.text();
    // The refusal can show up in the connect call itself or only later through SO_ERROR, so either
    // message is accepted. On Linux 111 is ECONNREFUSED.
    EXPECT_TRUE(text.find("_chanConnect_():connect failed, getsockopt SO_ERROR=111") != std::string::npos ||
                text.find("_chanConnect_(): connect failed(Connection refused), socket=") !=
                    std::string::npos)
        << text;

    // Setting an option on what is not a socket fails with a message.
    int fd = open("/dev/null", O_RDONLY);
    EXPECT_EQ(sockNoDelay(fd), -1);
    close(fd);
    EXPECT_NE(err_.text().find("setsockopt(TCP_NODELAY): Socket operation on non-socket"), std::string::npos);
}

// A peer whose listen queue is full never answers a connect: the timed
// connect gives up.
TEST_F(ChanTableTest, ConnectTimeout) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("no-accept\n"));
    struct sockaddr_in to = loopback(peer.port());
    std::vector<int> queued;
    int s = -1;
    // The queue takes one or two connections, depending on the system.
    for (int i = 0; i < 4; i++) {
        s = _chanClientSocket_(AF_INET, 0);
        // On a time-out the loop leaves with s still holding the socket that failed. It is not in
        // queued, so it is closed separately below.
        if (_chanConnect_(s, sa(to), 300) != s) break;
        queued.push_back(s);
    }
    // Four successful connects would mean the queue never filled, and the time-out checked below
    // would prove nothing.
    ASSERT_LT(queued.size(), 4u);
    close(s);
    s = _chanClientSocket_(AF_INET, 0);
    EXPECT_EQ(_chanConnect_(s, sa(to), 1), -1);
    close(s);
    EXPECT_NE(
        err_.text().find("_chanConnect_(): connect timeout, socket=" + std::to_string(s) + " timeout_ms=1\n"),
        std::string::npos)
        << err_.text();
    // The queued connections stay open until now because they are what keeps the listen queue full
    // for the 1 ms attempt.
    for (int q : queued) close(q);
}

TEST_F(ChanTableTest, OpenAndClose) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("# silent\n"));
    int p = initWithRange();
    ASSERT_NE(p, 0);
    int freeRecords = countOf(chanTable_.inactive);
    EXPECT_EQ(freeRecords, chanTable_.prm.maxSock);
    EXPECT_EQ(_chanOpen_(nullptr, 100), nullptr);

    struct sockaddr_in to = loopback(peer.port());
    chan_entry *c = _chanOpen_(sa(to), 2000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state, CHAN_CONNECTED);
    EXPECT_EQ(c->isConn, 1);
    EXPECT_EQ(c->port, p);
    EXPECT_EQ(std::string(c->who), std::to_string(peer.port()) + "@127.0.0.1");
    EXPECT_TRUE(nonBlocking(c->sock));
    EXPECT_TRUE(onList(chanTable_.active, c));
    EXPECT_EQ(countOf(chanTable_.inactive), freeRecords - 1);
    EXPECT_NE(testset(chanTable_.portSet, 0), 0);

    _chanClose_(c);
    EXPECT_EQ(c->state, CHAN_DORMANT);
    EXPECT_EQ(c->sock, -1);
    EXPECT_EQ(c->port, -1);
    EXPECT_EQ(testset(chanTable_.portSet, 0), 0);
    EXPECT_TRUE(onList(chanTable_.active, c));  // the next poll moves it
    // A second close of the same record must change nothing, so cleanup code may close a channel
    // that is already dormant.
    _chanClose_(c);
    EXPECT_EQ(c->state, CHAN_DORMANT);

    // A failed connect gives the record and the range port back.
    vqtest::TestPeer refusing;
    ASSERT_TRUE(refusing.start("refuse tcp\n"));
    struct sockaddr_in closed = loopback(refusing.port());
    EXPECT_EQ(_chanOpen_(sa(closed), 2000), nullptr);
    // The one record still missing is c, which stays on the active list until a poll. The failed
    // open took another record and returned it, so the count does not drop to freeRecords - 2.
    EXPECT_EQ(countOf(chanTable_.inactive), freeRecords - 1);
    EXPECT_EQ(testset(chanTable_.portSet, 0), 0);
    EXPECT_NE(err_.text().find("_chanOpen_(): failed to connect to peer " + std::to_string(refusing.port()) +
                               "@127.0.0.1"),
              std::string::npos);
}

TEST_F(ChanTableTest, AsyncOpenAndNotify) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("# silent\n"));
    chan_prm prm = {};
    prm.keepAlive = 1;
    ASSERT_EQ(_chanInit_(&prm), 0);
    struct sockaddr_in to = loopback(peer.port());
    // The callback is passed as a plain function, so the lambda cannot capture anything. A static
    // vector is visible to it without a capture.
    static std::vector<std::pair<chan_entry *, int>> notes;
    auto cb = [](chan_entry *c, int ok) { notes.push_back({c, ok}); };

    chan_entry *c = _chanOpenAsync_(sa(to), 0, cb);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state, CHAN_CONNECTING);
    // A time-out of 0 leaves the deadline at zero, meaning none is set.
    EXPECT_EQ(c->deadline.tv_sec, 0);
    EXPECT_EQ(c->port, -1);
    // No poll runs in this test; the notification is made by hand, 1 for a finished connect and 0
    // for a failed one.
    connectNotify(c, 1);
    EXPECT_EQ(c->state, CHAN_CONNECTED);
    int on = 0;
    socklen_t len = sizeof(on);
    getsockopt(c->sock, SOL_SOCKET, SO_KEEPALIVE, &on, &len);
    EXPECT_NE(on, 0);

    struct timeval before;
    gettimeofday(&before, nullptr);
    chan_entry *d = _chanOpenAsync_(sa(to), 1500, cb);
    ASSERT_NE(d, nullptr);
    // The deadline is the current time plus 1.5 s with microseconds carried over. Starting at 10.7
    // s it is 12.2 s, so tv_sec grows by 2 and tv_usec is 200000; without the carry tv_usec would
    // reach 1200000.
    EXPECT_GE(d->deadline.tv_sec, before.tv_sec + 1);
    EXPECT_LT(d->deadline.tv_usec, 1000000);
    connectNotify(d, 0);
    EXPECT_EQ(d->state, CHAN_DORMANT);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], std::make_pair(c, 1));
    EXPECT_EQ(notes[1], std::make_pair(d, 0));
    _chanClose_(c);
    _chanClose_(d);
}

TEST_F(ChanTableTest, ListenAndAccept) {
    int p = freeRange();
    ASSERT_NE(p, 0);
    chan_prm prm = {};
    prm.debug = 1;
    prm.sockBufSize = 65536;
    ASSERT_EQ(_chanInit_(&prm), 0);
    // The first port is taken: the listener takes the next.
    int taken = socket(AF_INET6, SOCK_STREAM, 0);
    struct sockaddr_in6 any6 = {};
    any6.sin6_family = AF_INET6;
    any6.sin6_port = htons(static_cast<uint16_t>(p));
    int busy =
        taken >= 0 && bind(taken, reinterpret_cast<struct sockaddr *>(&any6), sizeof(any6)) == 0 ? 0 : -1;
    if (busy != 0) {
        if (taken >= 0) close(taken);
        taken = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in any4 = loopback(p, "0.0.0.0");
        ASSERT_EQ(bind(taken, sa(any4), sizeof(any4)), 0);
    }
    ASSERT_EQ(listen(taken, 1), 0);
    // A high bound of 0 means no range: only p itself is tried, and it is taken.
    EXPECT_LT(_chanServerSocket2(p, 0, nullptr), 0);

    chan_entry *l = nullptr;
    int ls = _chanServerSocket2(p, p + 2, &l);
    ASSERT_GE(ls, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->sock, ls);
    EXPECT_EQ(l->isConn, 0);
    EXPECT_EQ(l->state, CHAN_CONNECTED);
    EXPECT_EQ(sockfd_getport(ls), p + 1);
    EXPECT_EQ(hasMoreAccept4Chan(l), 0);

    struct sockaddr_in to = loopback(p + 1);
    chan_entry *client = _chanOpen_(sa(to), 2000);
    ASSERT_NE(client, nullptr);
    // The kernel completes the connection from the listen queue, so the client's open succeeds
    // before anything is accepted and the listener then reports one waiting.
    EXPECT_EQ(hasMoreAccept4Chan(l), 1);
    // The accepted channel takes this flag over from its listener, and so starts in the
    // authentication state instead of CHAN_CONNECTED.
    l->flags |= CHAN_FLAG_AUTH_SERVER;
    chan_entry *served = _chanAccept_(l);
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(served->state, CHAN_AUTH_SERVER);
    EXPECT_EQ(served->flags, CHAN_FLAG_AUTH_SERVER);
    EXPECT_EQ(served->isConn, 1);
    EXPECT_TRUE(nonBlocking(served->sock));
    std::string who = served->who;
    EXPECT_EQ(who, std::to_string(sockfd_getport(client->sock)) + "@127.0.0.1");
    EXPECT_NE(err_.text().find("_chanAccept_(): ctrl accepted " + who + "\n"), std::string::npos);
    for (chan_entry *c : {served, client, l}) _chanClose_(c);
    close(taken);
}

// With no free record, opens are refused and pending connections dropped
// until a record comes back.
TEST_F(ChanTableTest, RecordPoolExhausted) {
    chan_prm prm = {};
    ASSERT_EQ(_chanInit_(&prm), 0);
    chan_entry *l = nullptr;
    // The listener needs a record of its own, so it is made before the pool is emptied. Port 0
    // lets the system choose, and the number is read back from the socket.
    ASSERT_GE(_chanServerSocket2(0, 0, &l), 0);
    struct sockaddr_in to = loopback(sockfd_getport(l->sock));
    std::vector<list_t *> held;
    while (list_t *e = listdeque(chanTable_.inactive)) held.push_back(e);

    EXPECT_EQ(_chanOpen_(sa(to), 1000), nullptr);
    EXPECT_NE(err_.text().find("_chanOpen_(): maxsock " + std::to_string(chanTable_.prm.maxSock) +
                               " reached, refusing open socket"),
              std::string::npos);
    // The client is a bare socket because _chanOpen_ would itself need a record.
    int s = _chanClientSocket_(AF_INET, 0);
    ASSERT_EQ(_chanConnect_(s, sa(to), 2000), s);
    // Cleared first, so that the ENFILE checked below can only come from the accept.
    errno = 0;
    EXPECT_EQ(_chanAccept_(l), nullptr);
    EXPECT_EQ(errno, ENFILE);
    char byte;
    EXPECT_EQ(read(s, &byte, 1), 0);  // the server side was closed
    close(s);

    // Exactly one record goes back, enough for a single accept. The rest are returned at the end
    // of the test.
    listpush(chanTable_.inactive, held.back());
    held.pop_back();
    s = _chanClientSocket_(AF_INET, 0);
    ASSERT_EQ(_chanConnect_(s, sa(to), 2000), s);
    chan_entry *c = _chanAccept_(l);
    ASSERT_NE(c, nullptr);
    _chanClose_(c);
    close(s);
    for (list_t *e : held) listpush(chanTable_.inactive, e);
}

TEST_F(ChanTableTest, CloseEndsTheSecurityContext) {
    ASSERT_EQ(sec_initialize(vqtest::loadable(VQ_SEC_STUB).c_str(), nullptr), SEC_OK);
    chan_prm prm = {};
    ASSERT_EQ(_chanInit_(&prm), 0);
    chan_entry *l = nullptr;
    ASSERT_GE(_chanServerSocket2(0, 0, &l), 0);
    struct sockaddr_in to = loopback(sockfd_getport(l->sock));
    chan_entry *c = _chanOpen_(sa(to), 2000);
    ASSERT_NE(c, nullptr);
    // No authentication exchange runs here, so the flag, the context and the user name are set by
    // hand to give the close something to release.
    c->flags |= CHAN_FLAG_AUTH_CLIENT;
    ASSERT_EQ(sec_client_initialize(&c->secCtx, c->callbacks), SEC_OK);
    c->remoteUser = strdup("someone");
    _chanClose_(c);
    EXPECT_EQ(c->secCtx, nullptr);
    EXPECT_EQ(c->remoteUser, nullptr);
    EXPECT_EQ(c->flags, 0);
    // The listener is closed before the security layer is shut down, so no channel is left open
    // past sec_finalize.
    _chanClose_(l);
    sec_finalize();
}

TEST_F(ChanTableTest, WhoAndDup) {
    char who[CHAN_WHO_LEN];
    struct sockaddr_in a = loopback(6881, "10.0.0.7");
    chanwho(sa(a), who);
    EXPECT_STREQ(who, "6881@10.0.0.7");
    // An address that is not an internet one has no port or host to print, so it gets port 0 and a
    // fixed name.
    struct sockaddr other = {};
    other.sa_family = AF_UNIX;
    chanwho(&other, who);
    EXPECT_STREQ(who, "0@<unknown>");

    chan_prm prm = {};
    ASSERT_EQ(_chanInit_(&prm), 0);
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    int moved = dup2_(fd);
    // The descriptor is moved to number 12 or above, and the old number is closed, which the
    // failing F_GETFD shows. The caller must go on with the returned number only.
    EXPECT_GE(moved, 12);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    close(moved);
    EXPECT_EQ(dup2_(-1), -1);
}
