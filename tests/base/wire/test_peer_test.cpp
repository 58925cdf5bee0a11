// The loopback test peer, checked with raw sockets: framing of requests of
// both header lengths, recording, and every scripted answer.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/peer_fixture.h"

namespace {

using vqtest::hexBytes;
using vqtest::PeerOptions;
using vqtest::TestPeer;
using Bytes = std::vector<uint8_t>;

// Ten seconds is an upper bound, not a delay: the waits end as soon as the awaited data or exit
// comes, so only a failing test spends it all.
constexpr int kWaitMs = 10000;  // bound on waiting for something that must come

// Owns one descriptor and closes it at scope end, which also covers the early return of a failed
// ASSERT. Copying is deleted because two owners would close the same number twice. The -1 of a
// failed connectTcp may be passed straight in; the destructor skips negative values.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The host must be a dotted-decimal IPv4 address, since inet_pton resolves no names. The port is
// given in host byte order and converted here.
sockaddr_in addrOf(const std::string &host, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    return a;
}

// A connected TCP socket, or -1 with errno set.
int connectTcp(const std::string &host, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = addrOf(host, port);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0) {
        // close may overwrite errno, and the refusal test reads errno after the -1, so the value
        // from connect is kept across it.
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    // Turns off the delaying of small segments, so that a request sent in pieces leaves piece by
    // piece instead of waiting for earlier data to be acknowledged.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Returns void because ASSERT_EQ needs that; a failure leaves this helper only, and the calling
// test runs on. MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of
// ending the test process with SIGPIPE.
void sendAll(int fd, const Bytes &b) {
    ASSERT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size()));
}

// poll also reports a closed or broken connection, so true means "recv will not block", not "data
// came". A false result on a stream therefore shows both that nothing arrived and that the peer
// did not close. A time-out of 0 only looks at the present state.
bool readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

// Reads until n bytes came, the peer closed, a read failed (its errno in
// *err) or kWaitMs passed.
Bytes readUpTo(int fd, size_t n, int *err = nullptr) {
    Bytes out;
    // One deadline covers the whole call: each pass of the loop waits only for the time left, so a
    // peer that trickles bytes cannot stretch the limit. The steady clock is not moved by changes
    // of the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    if (err)
        *err = 0;
    while (out.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(fd, int(left.count())))
            break;
        uint8_t buf[4096];
        // Never asks for more than is still missing, so bytes beyond n stay in the socket for the
        // next call. The packet test depends on this when it reads 6 bytes and then 12 from the
        // same stream.
        ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r < 0 && err)
            *err = errno;
        // Zero is an orderly close and leaves *err at 0; a negative result is a failure whose
        // errno was stored just above. Either way the bytes collected so far are returned.
        if (r <= 0)
            break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

// Takes the first operand by value and appends to that copy, so calls can be nested and shared
// constants such as kReq16 stay unchanged.
Bytes concat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The range is half open and must satisfy from <= to <= b.size(), as nothing is checked. For
// example, slice(kReply, 6, 18) gives the 12 bytes at positions 6 to 17.
Bytes slice(const Bytes &b, size_t from, size_t to) {
    return Bytes(b.begin() + long(from), b.begin() + long(to));
}

// Ends every line with a newline, the last one included.
std::string script(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

// Framed requests: small header forms with a 4-byte body, written from the
// header's word table (length at bytes 8-11).
const Bytes kReq16 = hexBytes("00 05 00 01 1b 00 00 00 00 00 00 04 00 00 00 00  de ad be ef");
// An 18-byte reply: 16 header bytes whose length field is 2, then the two body bytes.
const Bytes kReply = hexBytes("00 00 00 01 1b 00 00 00 00 00 00 02 00 00 00 00  ca fe");

// For each header length, sends two requests over one connection, cut at places that match neither
// a header nor a body boundary. The peer must find the boundaries from the header length and the
// length field: the second request is 16 + 96 = 112 bytes or 24 + 96 = 120 bytes long.
TEST(TestPeer, FramesRequestsOfBothHeaderLengthsFromAnyPieces) {
    Bytes body96;
    // The bytes count up from 0 to 95, so a lost, doubled or shifted piece shows in the
    // comparison.
    for (int i = 0; i < 96; ++i)
        body96.push_back(uint8_t(i));
    struct Case {
        int headerLen;
        Bytes first, second;  // second: header with length 0x60, then 96 body bytes
    } cases[] = {
        {16, kReq16, concat(hexBytes("ff ff ff ff 1b 00 00 00 00 00 00 60 00 00 00 00"), body96)},
        {24,
         hexBytes("00 05 00 01 1a 00 00 00 00 00 00 04 00 00 00 00 00 00 00 07 1a 05 00 02  de ad be ef"),
         concat(hexBytes("00 01 00 02 1a 00 00 00 00 00 00 60 00 00 00 00 00 00 12 34 1a 01 12 56"), body96)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.headerLen);
        // A new peer for each case makes the request and connection numbers start at 1 again.
        TestPeer peer;
        PeerOptions opts;
        opts.headerLen = c.headerLen;
        ASSERT_TRUE(peer.start(script({"request", "reply 01 02", "request", "reply 03 04 05"}), opts));
        Fd fd(connectTcp("127.0.0.1", peer.port()));
        ASSERT_GE(fd.get(), 0);

        // The first request whole plus 10 bytes of the second's header: the
        // first is answered while the second is still incomplete.
        sendAll(fd.get(), concat(c.first, slice(c.second, 0, 10)));
        EXPECT_EQ(readUpTo(fd.get(), 2), hexBytes("01 02"));
        // The rest of the header with part of the body, then the rest.
        size_t cut = size_t(c.headerLen) + 40;
        // With a 16-byte header, cut is 56: this sends bytes 10 to 55, which are the last 6 header
        // bytes and 40 body bytes, and the next call sends the remaining 56.
        sendAll(fd.get(), slice(c.second, 10, cut));
        sendAll(fd.get(), slice(c.second, cut, c.second.size()));
        EXPECT_EQ(readUpTo(fd.get(), 3), hexBytes("03 04 05"));

        auto reqs = peer.requests();
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_EQ(reqs[0].bytes, c.first);
        EXPECT_EQ(reqs[1].bytes, c.second);
        // Sequence numbers start at 1, while both requests share connection 1 because the client
        // never reconnected.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(reqs[i].seq, i + 1);
            EXPECT_EQ(reqs[i].proto, "tcp");
            EXPECT_EQ(reqs[i].conn, 1);
            EXPECT_TRUE(reqs[i].complete);
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // The client's port is picked by the system and cannot be predicted.
            EXPECT_EQ(reqs[i].from.rfind("127.0.0.1:", 0), 0u) << reqs[i].from;
        }
    }
}

TEST(TestPeer, DelayedReplyDoesNotHoldUpOtherConnections) {
    TestPeer peer;
    ASSERT_TRUE(peer.start(script({"request", "delay 1500", "reply 0a", "request", "reply 0b"})));
    Fd slow(connectTcp("127.0.0.1", peer.port()));
    ASSERT_GE(slow.get(), 0);
    sendAll(slow.get(), kReq16);
    // Script blocks are handed out in the order requests arrive. Waiting until the first request
    // is recorded ensures that the slow connection holds the delayed block before the quick one
    // sends.
    ASSERT_TRUE(peer.waitForRequests(1));
    Fd quick(connectTcp("127.0.0.1", peer.port()));
    ASSERT_GE(quick.get(), 0);
    sendAll(quick.get(), kReq16);

    EXPECT_EQ(readUpTo(quick.get(), 1), hexBytes("0b"));
    // Looks without waiting: the quick answer must have come inside the 1500 ms delay, with the
    // slow connection still unanswered. The next read then waits the delay out.
    EXPECT_FALSE(readable(slow.get(), 0));
    EXPECT_EQ(readUpTo(slow.get(), 1), hexBytes("0a"));
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].conn, 1);
    EXPECT_EQ(reqs[1].conn, 2);
}

TEST(TestPeer, SilenceAndUnscriptedRequestsLeaveTheClientToItsTimeout) {
    TestPeer peer;
    ASSERT_TRUE(peer.start(script({"request", "silence"})));
    Fd fd(connectTcp("127.0.0.1", peer.port()));
    ASSERT_GE(fd.get(), 0);
    sendAll(fd.get(), kReq16);  // takes the silent block
    sendAll(fd.get(), kReq16);  // finds no block
    // Both requests must be recorded before the quiet period is measured; otherwise the silence
    // could just mean that the peer had not read them yet.
    ASSERT_TRUE(peer.waitForRequests(2));
    // The client's own time-out expires: nothing arrives, the connection stays.
    EXPECT_FALSE(readable(fd.get(), 200));
    EXPECT_EQ(peer.requests().at(1).bytes, kReq16);
}

// In the close-after case the script gives a 20-byte reply and the count 10, so the client gets
// the first 10 bytes and then an orderly end of stream. Only the reset case makes the read itself
// fail.
TEST(TestPeer, ClosesResetsOrCutsTheReplyShort) {
    struct Case {
        const char *action;
        Bytes expected;
        int err;  // errno of the client's read after the bytes
    } cases[] = {
        {"close", {}, 0},
        {"close-after 10 00 00 00 01 1b 00 00 00 00 00 00 04 00 00 00 00 aa bb cc dd",
         hexBytes("00 00 00 01 1b 00 00 00 00 00"), 0},
        {"reset", {}, ECONNRESET},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        TestPeer peer;
        ASSERT_TRUE(peer.start(script({"request", c.action})));
        Fd fd(connectTcp("127.0.0.1", peer.port()));
        ASSERT_GE(fd.get(), 0);
        sendAll(fd.get(), kReq16);
        // Starts at a value no case expects, so a 0 afterwards was really stored by readUpTo.
        int err = -1;
        // Asks for 100 bytes, more than any case sends, so that the read ends through the close or
        // the reset and not through the count.
        EXPECT_EQ(readUpTo(fd.get(), 100, &err), c.expected);
        EXPECT_EQ(err, c.err);
        ASSERT_TRUE(peer.waitForRequests(1));
        EXPECT_NE(peer.log().find("close 1"), std::string::npos);
    }
}

// The reply is split inside its header: 6 bytes, a pause, then 10 header bytes and 2 body bytes as
// two reply lines.
TEST(TestPeer, SendsAStreamInSeparatePackets) {
    TestPeer peer;
    ASSERT_TRUE(peer.start(script({"request", "reply 00 00 00 01 1b 00", "delay 1000",
                                   "reply 00 00 00 00 00 02 00 00 00 00", "reply ca fe"})));
    Fd fd(connectTcp("127.0.0.1", peer.port()));
    ASSERT_GE(fd.get(), 0);
    sendAll(fd.get(), kReq16);
    EXPECT_EQ(readUpTo(fd.get(), 6), slice(kReply, 0, 6));
    EXPECT_FALSE(readable(fd.get(), 0));  // the rest comes after the delay
    // No delay separates the last two lines, so they may arrive together or apart; readUpTo
    // collects the 12 bytes either way.
    EXPECT_EQ(readUpTo(fd.get(), 12), slice(kReply, 6, 18));
}

// A reply line of megabytes, written pair by pair as the tests write their
// large replies, with request copies between its literal runs and a comment
// and carriage return after it: the bytes arrive as written, in order.
TEST(TestPeer, SendsALongReplyLineByteForByte) {
    Bytes run;
    // i * 7 alone would repeat every 256 bytes. Adding i / 256 moves each such block by one (byte
    // 0 is 0, byte 256 is 1), so a lost or doubled 256-byte block is noticed.
    for (int i = 0; i < (1 << 20); ++i)
        run.push_back(uint8_t(i * 7 + i / 256));
    const std::string hex = vqtest::hexText(run);
    TestPeer peer;
    // The five characters taken from hex are "00 07", the first two bytes of run. They follow "ab"
    // without a blank, which gives "ab00 07" and so also covers two pairs written together.
    // req:16:4 copies the request's four body bytes.
    ASSERT_TRUE(peer.start("request  # the only block, 00\nreply " + hex + " req:0:2 ab" + hex.substr(0, 5) +
                           " req:16:4\tcd \r\n"));
    Fd fd(connectTcp("127.0.0.1", peer.port()));
    ASSERT_GE(fd.get(), 0);
    sendAll(fd.get(), kReq16);
    // Builds the expected bytes in script order: the run, request bytes 0 and 1, ab, run bytes 0
    // and 1, request bytes 16 to 19, cd. That is 1048576 + 10 bytes.
    Bytes want = concat(run, slice(kReq16, 0, 2));
    want = concat(concat(want, hexBytes("ab")), slice(run, 0, 2));
    want = concat(concat(want, slice(kReq16, 16, 20)), hexBytes("cd"));
    EXPECT_EQ(readUpTo(fd.get(), want.size()), want);
}

TEST(TestPeer, AnswersDatagramsOnTheTcpPortNumberAndEchoesRequestBytes) {
    TestPeer peer;
    PeerOptions opts;
    opts.udp = true;
    ASSERT_TRUE(peer.start(script({"request tcp", "reply aa bb", "request udp", "reply 00 00 req:2:2 1a 00 00 00",
                                   "reply 01"}),
                           opts));
    ASSERT_GT(peer.tcpPort(), 0);
    // TCP and UDP port numbers are separate spaces, so one number can serve both transports.
    EXPECT_EQ(peer.udpPort(), peer.tcpPort());
    vqtest::EnvGuard env;
    peer.exportPort(env, "VQD_KIO_PORT");
    EXPECT_EQ(std::string(getenv("VQD_KIO_PORT")), std::to_string(peer.port()));

    // A datagram is one request whatever its header says.
    Fd udp(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in to = addrOf("127.0.0.1", peer.udpPort());
    // 17 bytes whose length field says 9 although only one byte follows the 16-byte header. Framed
    // as a stream this would be incomplete; as a datagram it is a whole request.
    Bytes dgram = hexBytes("00 04 12 34 1a 00 00 00 00 00 00 09 00 00 00 00 00");
    ASSERT_EQ(sendto(udp.get(), dgram.data(), dgram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
              ssize_t(dgram.size()));
    uint8_t buf[64];
    ASSERT_TRUE(readable(udp.get(), kWaitMs));
    ssize_t n = recv(udp.get(), buf, sizeof buf, 0);
    // req:2:2 copied bytes 2 and 3 of the datagram, 12 34, between the literal parts. The max
    // turns a failed recv (-1) into an empty result instead of an invalid range.
    EXPECT_EQ(Bytes(buf, buf + std::max<ssize_t>(n, 0)), hexBytes("00 00 12 34 1a 00 00 00"));
    ASSERT_TRUE(readable(udp.get(), kWaitMs));
    n = recv(udp.get(), buf, sizeof buf, 0);  // each reply line is its own datagram
    EXPECT_EQ(Bytes(buf, buf + std::max<ssize_t>(n, 0)), hexBytes("01"));

    Fd tcp(connectTcp("127.0.0.1", peer.tcpPort()));
    ASSERT_GE(tcp.get(), 0);
    sendAll(tcp.get(), kReq16);
    EXPECT_EQ(readUpTo(tcp.get(), 2), hexBytes("aa bb"));

    // Requests are listed by arrival, not by script order: the datagram came first although the
    // tcp block stands first in the script. Datagrams carry connection number 0.
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].proto, "udp");
    EXPECT_EQ(reqs[0].conn, 0);
    EXPECT_EQ(reqs[0].bytes, dgram);
    EXPECT_EQ(reqs[1].proto, "tcp");
}

// Information-daemon datagrams: blocks chosen by request code, blocks that
// answer every request, and answers sent from another source address.
TEST(TestPeer, AnswersByRequestCodeRepeatsAndRepliesFromAnotherAddress) {
    TestPeer peer;
    PeerOptions opts;
    opts.tcp = false;
    opts.udp = true;
    ASSERT_TRUE(peer.start(script({"request udp op 5", "reply 05", "request op -2 repeat", "reply fe",
                                   "request udp", "reply-from 127.0.0.3 00 01 req:2:2"}),
                           opts));
    Fd udp(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in to = addrOf("127.0.0.1", peer.udpPort());
    // Sends one datagram and returns its answer, with the sender's address in *from; no answer
    // within kWaitMs gives an empty vector. It uses EXPECT_EQ because ASSERT_EQ cannot be used in
    // a function that returns a value.
    auto ask = [&](const Bytes &req, sockaddr_in *from) {
        EXPECT_EQ(sendto(udp.get(), req.data(), req.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
                  ssize_t(req.size()));
        uint8_t buf[64];
        if (!readable(udp.get(), kWaitMs))
            return Bytes();
        // recvfrom reads the buffer size from len and writes the address size back, so it is set
        // anew for every call.
        socklen_t len = sizeof *from;
        ssize_t n = recvfrom(udp.get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(from), &len);
        return Bytes(buf, buf + std::max<ssize_t>(n, 0));
    };
    sockaddr_in from{};
    // Code 4 skips the code-5 and code-(-2) blocks and takes the plain one,
    // whose answer comes from 127.0.0.3.
    EXPECT_EQ(ask(hexBytes("00 04 12 34"), &from), hexBytes("00 01 12 34"));
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.3");
    // The code is the first two bytes read as a signed big-endian number: ff fe is -2.
    EXPECT_EQ(ask(hexBytes("ff fe"), &from), hexBytes("fe"));
    EXPECT_EQ(ask(hexBytes("ff fe 00"), &from), hexBytes("fe"));  // repeat: not used up
    // The code-5 block comes first in the script but was passed over by the earlier requests, so
    // it is still there to be used.
    EXPECT_EQ(ask(hexBytes("00 05"), &from), hexBytes("05"));
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_EQ(peer.requests().size(), 4u);
}

TEST(TestPeer, RefusesConnectionsWhenScripted) {
    {
        TestPeer peer;
        ASSERT_TRUE(peer.start(script({"refuse tcp"})));
        // connectTcp must return before errno is read, and nothing may run between the two checks
        // that could change errno.
        EXPECT_EQ(connectTcp("127.0.0.1", peer.port()), -1);
        EXPECT_EQ(errno, ECONNREFUSED);
    }
    {
        // Stops listening on the first request; that connection is still served.
        TestPeer peer;
        ASSERT_TRUE(peer.start(script({"request", "refuse", "reply 01"})));
        Fd fd(connectTcp("127.0.0.1", peer.port()));
        ASSERT_GE(fd.get(), 0);
        sendAll(fd.get(), kReq16);
        // The refuse line stands before the reply line, so once 01 has arrived the listener is
        // already closed and the next connection attempt needs no wait.
        EXPECT_EQ(readUpTo(fd.get(), 1), hexBytes("01"));
        EXPECT_EQ(connectTcp("127.0.0.1", peer.port()), -1);
        EXPECT_EQ(errno, ECONNREFUSED);
    }
}

TEST(TestPeer, ListensOnTheChosenAddress) {
    TestPeer peer;
    PeerOptions opts;
    opts.addr = "127.0.0.2";
    ASSERT_TRUE(peer.start(script({"request", "reply 02"}), opts));
    EXPECT_EQ(peer.addr(), "127.0.0.2");
    Fd fd(connectTcp("127.0.0.2", peer.port()));
    ASSERT_GE(fd.get(), 0);
    sendAll(fd.get(), kReq16);
    EXPECT_EQ(readUpTo(fd.get(), 1), hexBytes("02"));
}

TEST(TestPeer, RecordsTheUnfinishedRequestOfAClientThatCloses) {
    TestPeer peer;
    // With an empty script no request is answered, yet requests are still framed and recorded.
    ASSERT_TRUE(peer.start(""));
    {
        Fd fd(connectTcp("127.0.0.1", peer.port()));
        ASSERT_GE(fd.get(), 0);
        // One whole request of 20 bytes and the first 10 bytes of another. The end of the
        // enclosing block then closes the socket, which is what makes the peer record the rest as
        // unfinished.
        sendAll(fd.get(), concat(kReq16, slice(kReq16, 0, 10)));
    }
    ASSERT_TRUE(peer.waitForRequests(2));
    auto reqs = peer.requests();
    EXPECT_TRUE(reqs[0].complete);
    EXPECT_EQ(reqs[0].bytes, kReq16);
    EXPECT_FALSE(reqs[1].complete);
    EXPECT_EQ(reqs[1].bytes, slice(kReq16, 0, 10));
}

// Three ways to end, told apart by the last log entry and the exit status: 3 for the time limit, 0
// when the script is used up and 0 after stop().
TEST(TestPeer, EndsByItself) {
    {
        TestPeer peer;
        PeerOptions opts;
        opts.timeLimit = 1;
        ASSERT_TRUE(peer.start("", opts));
        EXPECT_EQ(peer.waitExit(kWaitMs), 3);
        EXPECT_NE(peer.log().find("end time-limit"), std::string::npos);
    }
    {
        TestPeer peer;
        PeerOptions opts;
        opts.tcp = false;
        opts.udp = true;
        ASSERT_TRUE(peer.start(script({"exit-when-done", "request", "reply 01"}), opts));
        Fd udp(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in to = addrOf("127.0.0.1", peer.port());
        // One byte is enough, since a datagram needs no complete header to count as a request.
        ASSERT_EQ(sendto(udp.get(), "x", 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof to), 1);
        EXPECT_TRUE(readable(udp.get(), kWaitMs));
        EXPECT_EQ(peer.waitExit(kWaitMs), 0);
        EXPECT_NE(peer.log().find("end done"), std::string::npos);
    }
    {
        TestPeer peer;
        ASSERT_TRUE(peer.start(""));
        EXPECT_EQ(peer.stop(), 0);
        EXPECT_NE(peer.log().find("end signal"), std::string::npos);
    }
}

TEST(TestPeer, BadScriptIsReportedAtStart) {
    struct Case {
        const char *script, *reason;
    } cases[] = {
        {"request\nfrobnicate\n", "script line 2: unknown keyword 'frobnicate'"},
        {"request\nreply 0g\n", "script line 2: bad hex '0g'"},
        {"reply 01\n", "script line 1: 'reply' outside a request block"},
        {"header 20\n", "script line 1: expected 'header 16|24'"},
        {"request op x\n", "script line 1: expected 'request [tcp|udp] [op N] [repeat]'"},
        {"request\nreply-from nowhere 01\n", "script line 2: expected 'reply-from ADDR HEX'"},
        {"request\nreply 01 012 03\n", "script line 2: odd number of hex digits in '012'"},
        {"request\nreply 01 req:2\n", "script line 2: bad request copy 'req:2'"},
        {"request\n\n# note\npieces 4\n", "script line 4: expected 'pieces N US HEX'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        TestPeer peer;
        // A failed start both returns false and records a test failure with the reason. The outer
        // macro expects exactly one non-fatal failure containing that text, so the inner
        // EXPECT_FALSE must itself hold, or there would be two.
        EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(peer.start(c.script)), c.reason);
    }
}

TEST(TestPeer, HexHelperReadsBlankSeparatedPairs) {
    // Pairs may touch each other, be separated by any of these blanks and use either letter case.
    // hexText gives lower case with single blanks.
    EXPECT_EQ(hexBytes("00 01fe\nFF\t7a"), (Bytes{0x00, 0x01, 0xfe, 0xff, 0x7a}));
    EXPECT_EQ(vqtest::hexText(Bytes{0x00, 0x1a, 0xff}), "00 1a ff");
    // A pair split by a blank, a character that is not a hex digit, and an odd number of digits.
    for (const char *bad : {"0 1", "0g", "012"}) {
        SCOPED_TRACE(bad);
        EXPECT_NONFATAL_FAILURE(hexBytes(bad), "malformed hex text");
    }
}

}  // namespace
