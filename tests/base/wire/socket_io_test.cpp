/*
 * Exercises socket creation, whole-length reads and writes, connects with a time limit and
 * length-prefixed message reads against real kernel sockets, mostly socket pairs and loopback
 * listeners. The fixture records log text and resets vqerrno and the counters before each test,
 * then removes hooks and closes the kept descriptors after it. Time-outs run either on a fake
 * clock that the fake sleeper advances, on a shortened alarm, or on short real waits. Tests with
 * fixed ports move the process into a private network namespace and do not move it back, so later
 * tests in the same process run there too.
 */
#include "base/wire/socket_io.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/syslog_seam.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/log_record.h"
#include "tests/support/peer_fixture.h"

namespace {

// What the library sent to the system log.
std::vector<std::string> &g_sent = vqtest::syslogSent();

// Settable clock and recording sleeper for the non-blocking routines.
int64_t g_nowUs = 0;
// The length in milliseconds of each sleep asked for, in order; tests derive the polling interval
// and the number of tries from it.
std::vector<int> g_sleeps;
int64_t fakeClock(void) { return g_nowUs; }
void fakeSleep(int ms) {
    g_sleeps.push_back(ms);
    // Sleeping is what moves the fake clock, so a loop waiting for its limit ends without real
    // time passing. The cast comes first so that the product is computed in 64 bits.
    g_nowUs += static_cast<int64_t>(ms) * 1000;
}

// Replaces b_connect_'s 3-second alarm with a 30 ms one.
unsigned fastAlarm(unsigned seconds) {
    // Other values, including the 0 that cancels an alarm, go to the real alarm().
    if (seconds != 3) return alarm(seconds);
    struct itimerval it = {}, old = {};
    // The interval stays zero, so the timer fires once.
    it.it_value.tv_usec = 30000;
    setitimer(ITIMER_REAL, &it, &old);
    // What was left of the previous timer, rounded up to whole seconds: 99.97 s gives 100, and
    // half a second gives 1 rather than the 0 that would mean no alarm was pending.
    return static_cast<unsigned>(old.it_value.tv_sec + (old.it_value.tv_usec > 0 ? 1 : 0));
}

int g_userAlarms = 0;
// Counts the alarms that reach the caller's own handler; the one b_connect_ sets for itself must
// not show up here.
void userAlarmHandler(int) { ++g_userAlarms; }

// The entry owns its text: the old one is freed and a fresh copy stored, with null meaning unset.
// The value passed must not be the entry's current text, which is gone before the copy is made.
void setParam(confParamEnt &ent, const char *value) {
    free(ent.paramValue);
    ent.paramValue = value ? putstr_(value) : nullptr;
}

// The bound port in host order for either IP family, or -1 when the descriptor has no name to
// report.
int localPort(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len) < 0) return -1;
    if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
}

// SO_ACCEPTCONN is 1 once listen() has succeeded, so this tells a server socket from one that is
// merely bound.
bool isListening(int fd) {
    int on = 0;
    socklen_t len = sizeof(on);
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &on, &len) == 0 && on == 1;
}

sockaddr_in loopback(int port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(static_cast<uint16_t>(port));
    return sin;
}

// A listening loopback socket with the given backlog; *port gets its port.
int listener(int backlog, int *port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel pick a free port, which localPort() then reads back for the caller.
    sockaddr_in sin = loopback(0);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof(sin)), 0);
    EXPECT_EQ(listen(fd, backlog), 0);
    *port = localPort(fd);
    return fd;
}

// A wildcard IPv4 listener on a fixed port (a "busy" port), or -1.
int busyPort(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof(sin)) < 0 || listen(fd, 1) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A connect target that never answers: a listener with backlog 0 whose one
// queue slot is taken, so that further SYNs are dropped. Fills *port and the
// descriptors to close in *keep.
void fullQueueTarget(int *port, std::vector<int> *keep) {
    int l = listener(0, port);
    // Non-blocking, so that connect() returns at once and the wait is bounded by the one second
    // given to poll().
    int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in sin = loopback(*port);
    connect(c, reinterpret_cast<sockaddr *>(&sin), sizeof(sin));
    pollfd pfd = {c, POLLOUT, 0};
    poll(&pfd, 1, 1000);  // the first connection completes into the queue
    // Both ends have to stay open while the target is in use; closing either would end the
    // connection that fills the queue.
    keep->push_back(l);
    keep->push_back(c);
}

// A private network namespace with the loopback up, so that fixed and
// privileged ports are not shared with anything else on the host.
bool privateNetwork() {
    // Without root the namespace is not even tried, and the calling test skips itself.
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) return false;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    ioctl(fd, SIOCGIFFLAGS, &ifr);
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    bool ok = ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    close(fd);
    return ok;
}

bool sentContains(const std::string &text) {
    for (const auto &s : g_sent)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

// Header bytes (16, normal mode) of an information-form header announcing a
// body of `length` bytes: opCode 0, refCode 1, version 26.
std::string header(uint32_t length) {
    // The length goes in bytes 8 to 11, highest byte first: 5 becomes 00 00 00 05 and 0x20000001
    // becomes 20 00 00 01.
    unsigned char h[16] = {0x00, 0x00, 0x00, 0x01, 0x1a, 0x00, 0x00, 0x00,
                           static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                           static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
                           0x00, 0x00, 0x00, 0x00};
    // The size is given because the header begins with a zero byte, where construction from a
    // plain C string would stop.
    return std::string(reinterpret_cast<char *>(h), sizeof(h));
}

// A descriptor given to keep() is closed in TearDown. A test that closes one itself must also take
// it out of fds_, or its number would be closed a second time, perhaps after being reused. Keeping
// a failed -1 does no harm, as close() merely rejects it.
class SocketIo : public ::testing::Test {
protected:
    void SetUp() override {
        vqtest::recordSyslog();
        setCurLogMask_(0x7ff);
        // Without this a write to a closed peer could end the whole test program instead of
        // returning EPIPE.
        signal(SIGPIPE, SIG_IGN);
        g_sent.clear();
        g_sleeps.clear();
        g_nowUs = 1000000;
        g_userAlarms = 0;
        vqerrno = 0;
    }
    void TearDown() override {
        // The hooks are process-wide, so one left in place would feed fake time or the 30 ms alarm
        // to the next test.
        vq_setSyslogSeam_(nullptr);
        vq_setMillisleepHook_(nullptr);
        sockio_setClock_(nullptr);
        sockio_setAlarm_(nullptr);
        setParam(genParams_[GP_VQD_AUTH], nullptr);
        // Clearing the parameter does not undo a time limit already computed from it; a test that
        // depends on the limit calls sockio_reset_() first.
        setParam(genParams_[GP_VQD_IO_TIMEOUT], nullptr);
        for (int fd : fds_) close(fd);
    }
    int keep(int fd) {
        fds_.push_back(fd);
        return fd;
    }
    // A connected stream pair.
    void pair(int *a, int *b) {
        int sv[2];
        // On failure the ASSERT returns from pair() only, and the calling test goes on.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        *a = keep(sv[0]);
        *b = keep(sv[1]);
    }
    std::vector<int> fds_;
};

}  // namespace

TEST_F(SocketIo, SocketsStayOffTheStandardDescriptors) {
    int saved = dup(0);
    close(0);
    int s = Socket_(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(s, 3);
    EXPECT_EQ(fcntl(0, F_GETFD), -1);  // still closed
    close(s);

    int devnull = open("/dev/null", O_RDONLY);
    ASSERT_EQ(devnull, 0);
    int d = get_nonstd_desc_(0);
    EXPECT_GE(d, 3);
    EXPECT_EQ(fcntl(0, F_GETFD), -1);  // the given one, passed through, is closed
    close(d);
    // Gives the program its standard input back for the tests that follow.
    dup2(saved, 0);
    close(saved);

    int e = get_nonstd_desc_(keep(Socket_(AF_INET, SOCK_DGRAM, 0)));
    EXPECT_GE(e, 3);
    close(e);
    EXPECT_EQ(get_nonstd_desc_(-1), -1);
}

TEST_F(SocketIo, BlockingModeSwitches) {
    int a, b;
    pair(&a, &b);
    // O_APPEND serves as a marker: it shows whether a mode switch keeps the other status flags.
    ASSERT_EQ(fcntl(a, F_SETFL, O_APPEND), 0);
    ASSERT_NE(io_nonblock_(a), -1);
    EXPECT_EQ(fcntl(a, F_GETFL) & (O_NONBLOCK | O_APPEND), O_NONBLOCK);  // set, not or-ed
    // The two switches differ: io_nonblock_ above drops the marker, while io_block_ clears
    // O_NONBLOCK and keeps the rest.
    ASSERT_EQ(fcntl(a, F_SETFL, O_NONBLOCK | O_APPEND), 0);
    ASSERT_NE(io_block_(a), -1);
    EXPECT_EQ(fcntl(a, F_GETFL) & (O_NONBLOCK | O_APPEND), O_APPEND);
}

TEST_F(SocketIo, PortRange) {
    if (!privateNetwork()) GTEST_SKIP() << "needs root (private network namespace for fixed ports)";
    // With 5000 occupied the search has to step on to 5001.
    int b0 = keep(busyPort(5000));
    ASSERT_GE(b0, 0);
    int s = keep(createSock2PortRange(AF_INET, 5000, 5002));
    ASSERT_GE(s, 0);
    EXPECT_EQ(localPort(s), 5001);
    EXPECT_TRUE(isListening(s));
    // Now 5000 and 5002 are busy and s holds 5001, so the range has nothing left to give.
    keep(busyPort(5002));
    g_sent.clear();
    EXPECT_EQ(createSock2PortRange(AF_INET, 5000, 5002), -1);
    EXPECT_TRUE(sentContains("3 createSock2PortRange: All ports in the range <5000-5002> are in use. "
                             "Set a different port range with VQD_TIOS_PORT_RANGE in vqd.conf."))
        << (g_sent.empty() ? "" : g_sent.back());

    // A range that ends at 65535 does not wrap to 0.
    keep(busyPort(65535));
    EXPECT_EQ(createSock2PortRange(AF_INET, 65535, 65535), -1);

    // A range of 0-0 and one whose end lies below its start both fall back to a port chosen by the
    // system. Family 0 is accepted here, unlike in CreateSockIdgate_.
    for (auto range : {std::pair<int, int>{0, 0}, {10, 5}}) {
        int t = keep(createSock2PortRange(0, static_cast<uint16_t>(range.first), static_cast<uint16_t>(range.second)));
        ASSERT_GE(t, 0);
        EXPECT_GT(localPort(t), 0);
        EXPECT_TRUE(isListening(t));
    }
}

TEST_F(SocketIo, BadFamiliesAreBadArguments) {
    EXPECT_EQ(createSock2PortRange(AF_UNIX, 0, 0), -1);
    EXPECT_EQ(vqerrno, 3);
    // Cleared between calls, so that each 3 is known to come from the call just made.
    vqerrno = 0;
    EXPECT_EQ(CreateSock_(AF_UNIX, SOCK_STREAM), -1);
    EXPECT_EQ(vqerrno, 3);
    vqerrno = 0;
    EXPECT_EQ(CreateSockIdgate_(0, SOCK_STREAM), -1);
    EXPECT_EQ(vqerrno, 3);
    vqerrno = 0;
    // Family 0 is refused for a client, while the next test creates a server with it.
    EXPECT_EQ(TcpCreate_(0, 0, 0), -1);
    EXPECT_EQ(vqerrno, 3);
}

TEST_F(SocketIo, TcpCreateClientAndServer) {
    int c = keep(TcpCreate_(AF_INET, 0, 0));
    ASSERT_GE(c, 3);
    EXPECT_FALSE(isListening(c));
    // The second argument selects a listening server; port 0 leaves the choice of port to the
    // system.
    int s = keep(TcpCreate_(0, 1, 0));
    ASSERT_GE(s, 3);
    EXPECT_TRUE(isListening(s));
    EXPECT_GT(localPort(s), 0);
    // The port now in use cannot be taken by a second server.
    EXPECT_LT(TcpCreate_(AF_INET, 1, localPort(s)), 0);
    EXPECT_EQ(vqerrno, 7);
}

TEST_F(SocketIo, PrivilegedPortsWalkDown) {
    if (!privateNetwork()) GTEST_SKIP() << "needs root (privileged ports, private network namespace)";
    int a = CreateSock_(AF_INET, SOCK_STREAM);
    // The walk goes on from where the last call stopped, so the second socket gets 1022.
    int b = CreateSock_(AF_INET, SOCK_STREAM);
    ASSERT_GE(a, 3);
    ASSERT_GE(b, 3);
    EXPECT_EQ(localPort(a), 1023);
    EXPECT_EQ(localPort(b), 1022);
    EXPECT_EQ(fcntl(a, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // Port 1023 must be free again, or the idgate walk below would find it taken and settle for a
    // lower one.
    close(a);
    close(b);

    // The idgate walk is a separate one and starts at 1023 too.
    setParam(genParams_[GP_VQD_NON_PRIVILEGED_PORTS], "N");
    int c = keep(CreateSockIdgate_(AF_INET, SOCK_STREAM));
    EXPECT_EQ(localPort(c), 1023);
    setParam(genParams_[GP_VQD_NON_PRIVILEGED_PORTS], nullptr);

    // VQD_AUTH set: a system-chosen port, and the walk starts over after it,
    // unless the channel option asks for privileged ports anyway.
    setParam(genParams_[GP_VQD_AUTH], "ident");
    // With VQD_AUTH set the privileged walk is skipped and the port lies above 1023.
    int d = keep(CreateSock_(AF_INET, SOCK_STREAM));
    EXPECT_GT(localPort(d), 1023);
    // The option stays in force across socket calls and the setter returns the previous value,
    // which is used to put it back at the end.
    int old = setVqdChanSockOpt_(VQD_SOCKOPT_PRIVPORT);
    EXPECT_EQ(old, 0);
    int e = keep(CreateSock_(AF_INET, SOCK_STREAM));
    EXPECT_EQ(localPort(e), 1022);  // 1023 is held by the idgate socket
    EXPECT_EQ(setVqdChanSockOpt_(old), VQD_SOCKOPT_PRIVPORT);
}

TEST_F(SocketIo, PrivilegedPortsExhausted) {
    if (!privateNetwork()) GTEST_SKIP() << "needs root (privileged ports, private network namespace)";
    std::vector<int> held;
    // Occupies the 512 ports from 512 to 1023, the whole stretch the privileged search goes
    // through.
    for (int p = 512; p <= 1023; ++p) {
        int fd = busyPort(p);
        ASSERT_GE(fd, 0) << p;
        held.push_back(fd);
    }
    logclass = LC_COMM;
    EXPECT_EQ(CreateSock_(AF_INET, SOCK_STREAM), -1);
    EXPECT_EQ(vqerrno, 7);
    EXPECT_TRUE(sentContains("CreateSock_: went through all , "));
    close(held.back());  // 1023 is free again: the walk wraps around to it
    held.pop_back();
    // A search that failed must not spoil the next one: with a single port free, the walk has to
    // come round to it.
    int s = CreateSock_(AF_INET, SOCK_STREAM);
    EXPECT_EQ(localPort(s), 1023);
    close(s);
    for (int fd : held) close(fd);
}

TEST_F(SocketIo, UnprivilegedCreateSockTakesASystemPort) {
    // Root would otherwise get a privileged port; with VQD_AUTH set it takes the same path as an
    // ordinary user, so the check below holds for both.
    if (geteuid() == 0) {
        setParam(genParams_[GP_VQD_AUTH], "ident");  // root without the privileged search
    }
    int s = keep(CreateSock_(AF_INET, SOCK_DGRAM));
    ASSERT_GE(s, 3);
    EXPECT_GT(localPort(s), 1023);
}

TEST_F(SocketIo, ServerSocketRecord) {
    // A backlog of 0 becomes 1024, and without an address the record carries the port the system
    // actually chose.
    svrsock *ss = svrsockCreate_(0, 0, nullptr, 42);
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(ss->backlog, 1024);
    EXPECT_EQ(ss->options, 42);
    EXPECT_GT(ss->port, 0);
    EXPECT_EQ(localPort(ss->sock), ss->port);
    EXPECT_TRUE(isListening(ss->sock));

    char *text = svrsockToString_(ss);
    ASSERT_NE(text, nullptr);
    const char *host = vq_getmyhostname2();
    // The text is host, colon, port; a host name that cannot be had counts as empty here.
    EXPECT_EQ(std::string(text), std::string(host ? host : "") + ":" + std::to_string(ss->port));
    // The text belongs to the caller, who frees it.
    free(text);

    int c = keep(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in sin = loopback(ss->port);
    // The kernel completes the connection into the listener's queue, so one thread can connect
    // first and accept afterwards.
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr *>(&sin), sizeof(sin)), 0);
    int a = svrsockAccept_(ss, 0);
    EXPECT_GE(a, 3);
    close(a);
    svrsockDestroy_(ss);

    sockaddr_in at = loopback(0);
    // The address asks for port 0, yet the record must hold the real port and not a copy of that
    // 0.
    ss = svrsockCreate_(0, 5, reinterpret_cast<sockaddr *>(&at), 0);
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(ss->backlog, 5);
    EXPECT_EQ(localPort(ss->sock), ss->port);
    svrsockDestroy_(ss);

    EXPECT_EQ(svrsockAccept_(nullptr, 0), -1);
    EXPECT_EQ(vqerrno, 3);
    vqerrno = 0;
    EXPECT_EQ(svrsockToString_(nullptr), nullptr);
    EXPECT_EQ(vqerrno, 3);
}

TEST_F(SocketIo, BlockingReadAndWrite) {
    int a, b;
    pair(&a, &b);
    char out[] = "0123456789";
    EXPECT_EQ(b_write_fix(a, out, 10), 10);
    char in[11] = {};
    EXPECT_EQ(b_read_fix(b, in, 10), 10);
    EXPECT_STREQ(in, out);

    // A peer that closes after 10 bytes: end of file is ECONNRESET.
    EXPECT_EQ(b_write_fix(a, out, 10), 10);
    close(a);
    // pair() put a in first, so the front entry is the one just closed.
    fds_.erase(fds_.begin());
    char big[20];
    errno = 0;
    // Ten of the twenty bytes do arrive, but a short transfer is reported as -1, not as a count of
    // 10.
    EXPECT_EQ(b_read_fix(b, big, 20), -1);
    EXPECT_EQ(errno, ECONNRESET);

    // Writing to a closed peer.
    EXPECT_EQ(b_write_fix(b, out, 10), -1);
    EXPECT_EQ(vqerrno, 7);
}

// A reply that arrives in many small pieces is read whole: only reads that
// bring nothing count against the cap, and a read interrupted at every try
// ends there with errno EINTR.
TEST_F(SocketIo, BlockingReadTakesEveryPieceAndCountsOnlyEmptyCalls) {
    const int kLen = 1000000;  // 10,000 pieces of 100 bytes, past the 3,000 calls
    std::string reply(kLen, '\0');
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * kLen);
    for (int i = 0; i < kLen; ++i) {
        // The pattern repeats every 251 bytes, which 100 is not a multiple of, so a lost or
        // repeated 100-byte piece would shift it and show in the comparison.
        reply[i] = static_cast<char>(i * 7 % 251);
        // char may be signed, so the mask follows the shift: 200 is stored as -56, -56 >> 4 is -4,
        // and -4 & 15 is 12, the digit c.
        hex += kHex[(reply[i] >> 4) & 15];
        hex += kHex[reply[i] & 15];
    }
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("request\npieces 100 100 " + hex + "\n"));
    int fd = keep(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sin = loopback(peer.port());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin), 0);
    timeval limit{30, 0};  // a peer that stops fails the read, never hangs it
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
    char request[16] = {};
    ASSERT_EQ(write(fd, request, sizeof request), 16);
    std::string in(kLen, '\0');
    errno = 0;
    ASSERT_EQ(b_read_fix(fd, in.data(), kLen), kLen) << strerror(errno);
    EXPECT_TRUE(in == reply);

    struct sigaction quiet {}, old {};
    // The handler does nothing but has to exist, since an ignored signal would not interrupt a
    // read. SA_RESTART is not set, so the read returns EINTR instead of being resumed by the
    // kernel.
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &quiet, &old), 0);
    // Fires every 100 microseconds, so that each new try at reading is interrupted as well.
    itimerval every{{0, 100}, {0, 100}}, off{};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
    int a, b;
    pair(&a, &b);
    char buf[10];
    errno = 0;
    // Nothing is ever written to this pair, so the call can end only through its cap on tries that
    // bring no data.
    int rc = b_read_fix(b, buf, sizeof buf);
    // Saved at once, because the calls that put the timer and handler back may change errno.
    int err = errno;
    // The timer stops before the old handler returns; a late SIGALRM under the default action
    // would end the program.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(err, EINTR);
}

// Writes to a peer that went away fail with EPIPE instead of ending the
// process, on sockets; a pipe is still written with write().
TEST_F(SocketIo, WritesToALostPeerAreErrorsNotSignals) {
    signal(SIGPIPE, SIG_DFL);  // the default action would end this program
    char out[] = "0123456789";
    struct Writer {
        const char *what;
        // One signature for the three writers. The lambda captures nothing and so converts to a
        // plain function pointer; even with its deadline of 0 the lost peer must be reported as
        // EPIPE, not as a time-out.
        int (*fn)(int, char *, int);
    } writers[] = {
        {"b_write_fix", b_write_fix},
        {"nb_write_fix", nb_write_fix},
        {"b_write_fix_until", [](int fd, char *b, int n) { return b_write_fix_until(fd, b, n, 0); }},
    };
    for (const Writer &w : writers) {
        int a, b;
        pair(&a, &b);
        close(b);
        // b was kept last, so the last entry is the one just closed.
        fds_.pop_back();
        errno = 0;
        EXPECT_EQ(w.fn(a, out, 10), -1) << w.what;
        EXPECT_EQ(errno, EPIPE) << w.what;
    }
    int p[2];
    // send() refuses a descriptor that is not a socket with ENOTSOCK, so a pipe shows that the
    // writers still handle the other kind.
    ASSERT_EQ(pipe(p), 0);
    keep(p[0]);
    keep(p[1]);
    EXPECT_EQ(b_write_fix(p[1], out, 10), 10);
    EXPECT_EQ(b_write_fix_until(p[1], out, 10, sockio_nowMs_() + 1000), 10);
    char in[20];
    // Collects the two writes of 10 bytes in a single call.
    EXPECT_EQ(b_read_fix_until(p[0], in, 20, sockio_nowMs_() + 1000), 20);
    signal(SIGPIPE, SIG_IGN);
}

// The deadline covers the whole transfer: what stalls part-way fails with
// ETIMEDOUT and vqerrno 12 once it passes.
TEST_F(SocketIo, DeadlineBoundTransfers) {
    int a, b;
    pair(&a, &b);
    char out[] = "01234";
    // Half of what the read asks for, so the call makes progress and then stalls.
    ASSERT_EQ(write(a, out, 5), 5);
    char in[10];
    errno = 0;
    int64_t start = sockio_nowMs_();
    EXPECT_EQ(b_read_fix_until(b, in, 10, start + 200), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(vqerrno, 12);
    // The lower bound allows 50 ms of slack on a 200 ms deadline; the upper one is wide and only
    // catches a wait that ignores the deadline.
    EXPECT_GE(sockio_nowMs_() - start, 150);
    EXPECT_LT(sockio_nowMs_() - start, 10000);

    // A reader that never reads: the writer gives up at the deadline.
    std::vector<char> big(8 << 20, 'x');
    vqerrno = 0;
    start = sockio_nowMs_();
    // 8 MiB is meant to exceed what the socket pair buffers, so the writer gets stuck with nobody
    // reading.
    EXPECT_EQ(b_write_fix_until(a, big.data(), static_cast<int>(big.size()), start + 200), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(vqerrno, 12);
    EXPECT_LT(sockio_nowMs_() - start, 10000);

    // A failed wait.
    EXPECT_EQ(b_read_fix_until(-1, in, 1, 0), -1);
    EXPECT_EQ(vqerrno, 71);
}

TEST_F(SocketIo, NonBlockingWriteTimesOutOnAStalledPeer) {
    struct Case {
        const char *ioTimeout;
        int limitMs;
    } cases[] = {{nullptr, 2000}, {"5", 5000}, {"0", 2000}, {"abc", 2000}};
    for (const Case &c : cases) {
        // The limit is computed once and then kept, so it must be forgotten before another setting
        // can take effect.
        sockio_reset_();
        setParam(genParams_[GP_VQD_IO_TIMEOUT], c.ioTimeout);
        EXPECT_EQ(getIOTimeOut(), c.limitMs);
        setParam(genParams_[GP_VQD_IO_TIMEOUT], "9");
        EXPECT_EQ(getIOTimeOut(), c.limitMs);  // fixed once computed
    }
    sockio_reset_();
    setParam(genParams_[GP_VQD_IO_TIMEOUT], nullptr);

    for (const Case &c : {cases[0], cases[1]}) {
        sockio_reset_();
        setParam(genParams_[GP_VQD_IO_TIMEOUT], c.ioTimeout);
        int a, b;
        pair(&a, &b);  // b never reads
        io_nonblock_(a);
        sockio_setClock_(fakeClock);
        vq_setMillisleepHook_(fakeSleep);
        g_sleeps.clear();
        int64_t start = g_nowUs;
        std::vector<char> data(4 << 20, 'x');
        errno = 0;
        EXPECT_EQ(nb_write_fix(a, data.data(), static_cast<int>(data.size())), -1);
        EXPECT_EQ(errno, ETIMEDOUT);
        ASSERT_FALSE(g_sleeps.empty());
        // The routine sleeps a twentieth of the limit between tries: 100 ms for 2000 and 250 ms
        // for 5000.
        for (int ms : g_sleeps) EXPECT_EQ(ms, c.limitMs / 20);
        int64_t elapsedMs = (g_nowUs - start) / 1000;
        // The limit must be passed, not just reached, and by no more than one sleep. For 2000 ms
        // that means 21 sleeps of 100 ms, or 2100 ms on the fake clock.
        EXPECT_GT(elapsedMs, c.limitMs);
        EXPECT_LE(elapsedMs, c.limitMs + c.limitMs / 20);
    }

    // The caller's limit, sleeping half of it.
    int a, b;
    pair(&a, &b);
    io_nonblock_(a);
    sockio_setClock_(fakeClock);
    vq_setMillisleepHook_(fakeSleep);
    g_sleeps.clear();
    std::vector<char> data(4 << 20, 'x');
    EXPECT_EQ(nb_write_fix2(a, data.data(), static_cast<int>(data.size()), 40), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    // With a limit of 40 each sleep is 20. After two sleeps 40 ms have gone, which is not yet over
    // the limit, so a third follows and the call gives up at 60.
    EXPECT_EQ(g_sleeps, (std::vector<int>{20, 20, 20}));
}

TEST_F(SocketIo, NonBlockingReads) {
    sockio_setClock_(fakeClock);
    vq_setMillisleepHook_(fakeSleep);
    int a, b;
    pair(&a, &b);
    io_nonblock_(b);
    char out[] = "0123456789";
    ASSERT_EQ(write(a, out, 10), 10);
    char in[11] = {};
    EXPECT_EQ(nb_read_fix(b, in, 10), 10);
    EXPECT_STREQ(in, out);
    // All ten bytes were waiting, so the read must finish without a single sleep.
    EXPECT_TRUE(g_sleeps.empty());

    // Half the bytes and then silence: the time runs out.
    ASSERT_EQ(write(a, out, 5), 5);
    errno = 0;
    EXPECT_EQ(nb_read_fix2(b, in, 10, 100), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    // Half of the 100 ms limit, the same rule as for nb_write_fix2.
    EXPECT_EQ(g_sleeps.front(), 50);

    // Then end of file.
    close(a);
    fds_.erase(fds_.begin());
    errno = 0;
    // End of file is reported as ECONNRESET at once, so that a caller can tell a closed peer from
    // a slow one.
    EXPECT_EQ(nb_read_fix(b, in, 10), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

TEST_F(SocketIo, NonBlockingWriteToALostPeer) {
    int a, b;
    pair(&a, &b);
    io_nonblock_(a);
    close(b);
    fds_.pop_back();
    char out[] = "0123456789";
    EXPECT_EQ(nb_write_fix(a, out, 10), -1);
    // The non-blocking writer reports a lost peer as 42, where b_write_fix reports 7.
    EXPECT_EQ(vqerrno, 42);
}

TEST_F(SocketIo, GuardedReceive) {
    int a, b;
    pair(&a, &b);
    char out[] = "0123456789";
    ASSERT_EQ(write(a, out, 10), 10);
    char in[11] = {};
    EXPECT_EQ(nb_read_timeout(b, in, 10, 1), 10);
    EXPECT_STREQ(in, out);
    // The earlier read emptied the socket, so a limit of 0 fails straight away instead of waiting.
    EXPECT_EQ(nb_read_timeout(b, in, 10, 0), -1);  // nothing ready
    EXPECT_EQ(vqerrno, 12);
    // Four bytes and then end of file: the wait succeeds, but the full ten can never arrive.
    ASSERT_EQ(write(a, out, 4), 4);
    close(a);
    fds_.erase(fds_.begin());
    errno = 0;
    EXPECT_EQ(nb_read_timeout(b, in, 10, 1), -1);
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_EQ(nb_read_timeout(-1, in, 10, 1), -1);
    EXPECT_EQ(vqerrno, 71);
}

TEST_F(SocketIo, ReadinessWaits) {
    int a, b;
    pair(&a, &b);
    timeval tv = {0, 20000};
    EXPECT_EQ(rd_select_(b, &tv), 0);
    ASSERT_EQ(write(a, "x", 1), 1);
    // Filled in again before each wait, because select() may change the structure it is given.
    tv = {0, 20000};
    EXPECT_EQ(rd_select_(b, &tv), 1);
    // The two waits report readiness differently: detectTimeout_ returns 0 for a ready descriptor
    // where rd_select_ returns 1.
    EXPECT_EQ(detectTimeout_(b, 0), 0);
    EXPECT_EQ(rd_select_(-1, &tv), -1);
    EXPECT_EQ(detectTimeout_(-1, 1), -1);
    EXPECT_EQ(vqerrno, 71);

    // A high descriptor goes through poll().
    rlimit rl;
    getrlimit(RLIMIT_NOFILE, &rl);
    // dup2() to 1500 works only if the limit is above that number. The number itself lies beyond
    // the 1024 descriptors an fd_set holds, which is why select() cannot be used for it.
    if (rl.rlim_cur <= 1500) GTEST_SKIP() << "open-file limit below 1501";
    // A duplicate shares the socket, so the byte written to a and not yet read makes it ready as
    // well.
    int high = dup2(b, 1500);
    ASSERT_EQ(high, 1500);
    logclass = LC_TRACE;
    tv = {0, 20000};
    EXPECT_EQ(rd_select_(high, &tv), 1);
    char c;
    // Takes that byte out, so that the next wait has to time out.
    ASSERT_EQ(read(high, &c, 1), 1);
    tv = {0, 20000};
    EXPECT_EQ(rd_select_(high, &tv), 0);
    EXPECT_TRUE(sentContains("rd_select_: rd <1500>, using poll()"));
    close(high);
}

TEST_F(SocketIo, ConnectWithAlarm) {
    int port;
    int l = keep(listener(8, &port));
    (void)l;
    sockaddr_in sin = loopback(port);
    int s = keep(socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_EQ(b_connect_(s, reinterpret_cast<sockaddr *>(&sin), sizeof(sin), 3), 0);

    // A closed port is refused.
    int tmp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in free_ = loopback(0);
    // Bound but never listening: this yields a port number the system had free, and after the
    // close a connection to it is refused.
    bind(tmp, reinterpret_cast<sockaddr *>(&free_), sizeof(free_));
    int closedPort = localPort(tmp);
    close(tmp);
    sockaddr_in refused = loopback(closedPort);
    int r = keep(socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_EQ(b_connect_(r, reinterpret_cast<sockaddr *>(&refused), sizeof(refused), 3), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST_F(SocketIo, ConnectTimeOutRestoresAlarmHandlerAndMask) {
    int port;
    std::vector<int> target;
    fullQueueTarget(&port, &target);
    for (int fd : target) keep(fd);

    struct sigaction act{};
    act.sa_handler = userAlarmHandler;
    sigaction(SIGALRM, &act, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    // SIGUSR1 is blocked beforehand so that restoring the caller's mask can be told from simply
    // clearing it.
    sigaddset(&mask, SIGUSR1);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    alarm(100);

    sockio_setAlarm_(fastAlarm);
    sockaddr_in sin = loopback(port);
    int s = keep(socket(AF_INET, SOCK_STREAM, 0));
    errno = 0;
    EXPECT_EQ(b_connect_(s, reinterpret_cast<sockaddr *>(&sin), sizeof(sin), 3), -1);
    EXPECT_EQ(errno, ETIMEDOUT);

    itimerval it{};
    getitimer(ITIMER_REAL, &it);
    // The connect used about 30 ms of the 100 seconds; a much smaller value would mean that the
    // caller's alarm had been replaced or lost.
    EXPECT_GE(it.it_value.tv_sec, 95);  // the caller's alarm is still pending
    alarm(0);
    struct sigaction now{};
    sigaction(SIGALRM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, userAlarmHandler);
    sigset_t cur;
    sigprocmask(SIG_BLOCK, nullptr, &cur);
    EXPECT_EQ(sigismember(&cur, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&cur, SIGALRM), 0);
    // SIGTERM was not blocked before the connect and must not be left blocked after it.
    EXPECT_EQ(sigismember(&cur, SIGTERM), 0);
    // The alarm that ended the connect belongs to b_connect_ and must not run the caller's
    // handler.
    EXPECT_EQ(g_userAlarms, 0);
}

// The caller's alarm runs on through connects with a time-out: it gets back
// what is left of its time, and one that falls due during a connect reaches
// the caller's handler as the connect returns, or waits behind its mask.
TEST_F(SocketIo, ConnectTimeOutKeepsTheCallersAlarmRunning) {
    int port;
    std::vector<int> target;
    fullQueueTarget(&port, &target);
    for (int fd : target) keep(fd);
    struct sigaction act {}, old {};
    act.sa_handler = userAlarmHandler;
    sigemptyset(&act.sa_mask);
    sigaction(SIGALRM, &act, &old);
    sockio_setAlarm_(fastAlarm);
    sockaddr_in sin = loopback(port);
    // Uses a new socket each time, since one whose connect was broken off may still have that
    // attempt under way.
    auto connectOnce = [&]() {
        int s = keep(socket(AF_INET, SOCK_STREAM, 0));
        return b_connect_(s, reinterpret_cast<sockaddr *>(&sin), sizeof(sin), 3);
    };
    auto arm = [](long intervalUs, long valueUs) {
        // Splits microseconds into seconds and the rest: 10000000 gives {10, 0} and 200000 gives
        // {0, 200000}. A value of 0 disarms the timer.
        itimerval it{{intervalUs / 1000000, intervalUs % 1000000}, {valueUs / 1000000, valueUs % 1000000}};
        setitimer(ITIMER_REAL, &it, nullptr);
    };
    auto timer = []() {
        itimerval it{};
        getitimer(ITIMER_REAL, &it);
        return it;
    };
    auto us = [](const timeval &tv) { return tv.tv_sec * 1000000L + tv.tv_usec; };

    // Three connects of 30 ms each take at least 90 ms off a 10-second alarm.
    arm(0, 10000000);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(connectOnce(), -1);
    long left = us(timer().it_value);
    EXPECT_LE(left, 10000000 - 90000);
    // The lower bound is loose so that a slow machine does not fail the test; it still rules out a
    // timer that was lost.
    EXPECT_GT(left, 5000000);
    EXPECT_EQ(g_userAlarms, 0);

    // A 5 ms alarm falls due during the connect: taken once, on return.
    arm(0, 5000);
    EXPECT_EQ(connectOnce(), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(g_userAlarms, 1);
    // A one-shot alarm that has been delivered must not be armed again.
    EXPECT_EQ(us(timer().it_value), 0);

    // A periodic timer goes on in its period.
    arm(200000, 5000);
    EXPECT_EQ(connectOnce(), -1);
    // The counter runs on through the test: one from the 5 ms alarm and one from here. With a 200
    // ms period, a connect of about 30 ms sees a single expiry.
    EXPECT_EQ(g_userAlarms, 2);
    itimerval it = timer();
    EXPECT_EQ(us(it.it_interval), 200000);
    EXPECT_GT(us(it.it_value), 0);
    EXPECT_LE(us(it.it_value), 200000);
    arm(0, 0);

    // Blocked by the caller, it stays pending until the caller unblocks it.
    sigset_t alrm, pending;
    sigemptyset(&alrm);
    sigaddset(&alrm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alrm, nullptr);
    arm(0, 5000);
    EXPECT_EQ(connectOnce(), -1);
    // Still two: the alarm fell due during the connect, but the caller's mask holds it back.
    EXPECT_EQ(g_userAlarms, 2);
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGALRM), 1);
    sigprocmask(SIG_UNBLOCK, &alrm, nullptr);
    // Unblocking delivers the pending signal before sigprocmask() returns, so the count can be
    // checked right away.
    EXPECT_EQ(g_userAlarms, 3);
    sigaction(SIGALRM, &old, nullptr);
}

TEST_F(SocketIo, TcpConnectReportsFailedConnections) {
    int port;
    int l = keep(listener(8, &port));
    timeval tv = {1, 0};
    int s = keep(TcpConnect_("127.0.0.1", port, &tv));
    ASSERT_GE(s, 3);
    // The caller gets the socket in non-blocking mode and has to reckon with partial reads and
    // writes.
    EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    int a = keep(accept(l, nullptr, nullptr));
    EXPECT_GE(a, 0);

    // Refused: never success.
    int tmp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in free_ = loopback(0);
    bind(tmp, reinterpret_cast<sockaddr *>(&free_), sizeof(free_));
    int closedPort = localPort(tmp);
    close(tmp);
    tv = {1, 0};
    // A refused non-blocking connect also makes the socket ready, so readiness alone must not be
    // taken for success. The three failures differ in vqerrno: 70 refused, 12 no answer in time,
    // 46 unknown host.
    EXPECT_EQ(TcpConnect_("127.0.0.1", closedPort, &tv), -1);
    EXPECT_EQ(vqerrno, 70);

    // No answer within 30 ms.
    std::vector<int> target;
    int quiet;
    fullQueueTarget(&quiet, &target);
    for (int fd : target) keep(fd);
    tv = {0, 30000};
    vqerrno = 0;
    EXPECT_EQ(TcpConnect_("127.0.0.1", quiet, &tv), -1);
    EXPECT_EQ(vqerrno, 12);

    vqerrno = 0;
    // The .invalid domain is reserved and never resolves, so the failure comes from the name
    // lookup and not from the connect.
    EXPECT_EQ(TcpConnect_("no-such-host.invalid", port, &tv), -1);
    EXPECT_EQ(vqerrno, 46);
}

TEST_F(SocketIo, MessageBuffer) {
    struct Case {
        std::string bytes;
        bool closeAfter;
        const char *body;  // null: no buffer
        // What the length reads afterwards: 0 for an empty body, -1 when the header fails or is
        // refused, and the announced 5 when the body is cut short. An empty body also gives no
        // buffer, so a null result alone is not an error; vqerrno 0 marks that case.
        int len;
        int err;
    } cases[] = {
        {header(5) + "hello", false, "hello", 5, 99},  // success leaves vqerrno alone
        {header(0), false, nullptr, 0, 0},
        {header(0x20000001u), false, nullptr, -1, 84},
        {header(0xffffffffu), false, nullptr, -1, 84},
        {header(5).substr(0, 10), true, nullptr, -1, 2},  // peer closes after 10 bytes
        {header(5) + "he", true, nullptr, 5, 2},
    };
    for (const Case &c : cases) {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        // The bytes are in the socket before the read begins, so no second thread is needed.
        ASSERT_EQ(write(sv[0], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        // Ends the stream for the reader while sv[0] stays open; without it the short cases would
        // wait for more bytes.
        if (c.closeAfter) shutdown(sv[0], SHUT_WR);
        // 99 here and 1234 below are markers that show whether the call wrote to vqerrno and to
        // the length.
        vqerrno = 99;
        int len = 1234;
        char *body = getMsgBuffer_(sv[1], &len);
        EXPECT_EQ(len, c.len) << c.bytes.size();
        EXPECT_EQ(vqerrno, c.err) << c.bytes.size();
        if (c.body == nullptr) {
            EXPECT_EQ(body, nullptr);
        } else {
            ASSERT_NE(body, nullptr);
            // Built with the length, so the check does not depend on a terminator after the body.
            EXPECT_EQ(std::string(body, static_cast<size_t>(len)), c.body);
        }
        // The body is the caller's to free; a null one is harmless to free().
        free(body);
        close(sv[0]);
        close(sv[1]);
    }
}

TEST_F(SocketIo, SignalHelpers) {
    sigset_t newMask, oldMask, cur;
    sigemptyset(&cur);
    // Starts from an empty mask, because an earlier test in the same process leaves SIGUSR1
    // blocked.
    sigprocmask(SIG_SETMASK, &cur, nullptr);
    ASSERT_EQ(blockSigs_(SIGUSR2, &newMask, &oldMask), 0);
    sigprocmask(SIG_BLOCK, nullptr, &cur);
    EXPECT_EQ(sigismember(&cur, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&cur, SIGALRM), 1);
    // The signal passed in, SIGUSR2, stays deliverable along with the hang-up, terminal, pipe,
    // termination and fault signals, while SIGUSR1 and SIGALRM above are held back.
    for (int s : {SIGUSR2, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGSEGV}) EXPECT_EQ(sigismember(&cur, s), 0) << s;
    unblocksig(SIGUSR1);
    sigprocmask(SIG_BLOCK, nullptr, &cur);
    EXPECT_EQ(sigismember(&cur, SIGUSR1), 0);
    // The mask saved by blockSigs_ undoes the blocking, as a caller would do after its critical
    // section.
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
}
