#include "batch/core/hbd_call.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "tests/batch/core/batchcall_env.h"

using bctest::BatchEnv;
using bctest::hdrHex;
using bctest::setParam;
using vqtest::hexBytes;

namespace {

// A header-only request of the given code (version 27), as callers encode it.
std::vector<uint8_t> request(int code) { return hexBytes(hdrHex(code)); }

struct Exchange {
    int cc = 0;
    char *body = nullptr;
    VQDHeader reply{};
    ~Exchange() { free(body); }
};

void callPeer(const vqtest::TestPeer &peer, std::vector<uint8_t> req, Exchange *ex, int flags = 0,
              int *sock = nullptr, lenData *extra = nullptr) {
    ex->cc = call_server("localhost", htons(static_cast<uint16_t>(peer.port())), reinterpret_cast<char *>(req.data()),
                         static_cast<int>(req.size()), &ex->body, &ex->reply, 5, 5, sock, extra != nullptr, extra,
                         flags);
}

}  // namespace

// ---- Ports ----

TEST(HbdPorts, MasterPortFromKeyDebugOrServiceDatabase) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    struct Case {
        const char *port;
        const char *debug;
        int want;      // host order
        int errnoWant; // vqberrno after the call (-1: not set by it)
    } cases[] = {
        {"70000", nullptr, 4464, -1},  // the low 16 bits
        {"6881", nullptr, 6881, -1},
        {"65536", nullptr, 0, 56},     // low bits 0
        {"abc", "1", 40000, -1},       // no integer, debugging
        {"abc", nullptr, 0, 56},       // no integer, no "hubd" service here
        {nullptr, nullptr, 0, 56},
    };
    for (const auto &c : cases) {
        resetHbdCall_();
        setParam(BP_VQB_HBD_PORT, c.port);
        setParam(BP_VQB_DEBUG, c.debug);
        vqberrno = -1;
        EXPECT_EQ(ntohs(get_hbd_port()), c.want) << (c.port ? c.port : "(unset)");
        EXPECT_EQ(vqberrno, c.errnoWant) << (c.port ? c.port : "(unset)");
    }
    // A port once found stays for the process.
    resetHbdCall_();
    setParam(BP_VQB_HBD_PORT, "7001");
    EXPECT_EQ(ntohs(get_hbd_port()), 7001);
    setParam(BP_VQB_HBD_PORT, "7002");
    EXPECT_EQ(ntohs(get_hbd_port()), 7001);
}

TEST(HbdPorts, QueryHostDaemonAndPolicyPorts) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    setParam(BP_VQB_HBD_PORT, "7001");
    setParam(BP_VQB_QUERY_PORT, "7100");
    EXPECT_EQ(ntohs(get_hbd_queryport()), 7100);
    resetHbdCall_();
    setParam(BP_VQB_QUERY_PORT, "0");
    EXPECT_EQ(ntohs(get_hbd_queryport()), 7001);  // falls back to the master port

    struct Nbd {
        const char *value;
        int want;
        int errnoWant;
    } nbd[] = {{"7200", 7200, -1}, {"65536", 0, 56}, {"0", 0, 56}, {"-4", 0, 56}, {nullptr, 0, 56}, {"x", 0, 56}};
    for (const auto &c : nbd) {
        setParam(BP_VQB_NBD_PORT, c.value);
        vqberrno = -1;
        EXPECT_EQ(ntohs(get_nbd_port()), c.want) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(vqberrno, c.errnoWant) << (c.value ? c.value : "(unset)");
    }

    struct Grl {
        const char *value;
        int want;
        int errnoWant;
    } grl[] = {{"x", 0, -1}, {nullptr, 0, -1}, {"65536", 0, 56}, {"7300", 7300, -1}};
    for (const auto &c : grl) {
        resetHbdCall_();
        setParam(BP_VQB_GRL_PORT, c.value);
        vqberrno = -1;
        EXPECT_EQ(ntohs(get_grl_port()), c.want) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(vqberrno, c.errnoWant) << (c.value ? c.value : "(unset)");
    }
}

TEST(HbdPorts, QueryPortEnhancedNeedsAPositiveQueryPort) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    struct Case {
        const char *port, *enh, *enh2;
        int want;
    } cases[] = {
        {"7100", "Y", nullptr, 1}, {"7100", nullptr, "y", 1}, {"7100", "n", nullptr, 0},
        {"0", "y", "y", 0},        {nullptr, "y", nullptr, 0}, {"7100", nullptr, nullptr, 0},
    };
    for (const auto &c : cases) {
        setParam(BP_VQB_QUERY_PORT, c.port);
        setParam(BP_VQB_QUERY_PORT_ENH, c.enh);
        setParam(BP_VQB_QUERY_ENH, c.enh2);
        EXPECT_EQ(queryPortEnhanced(), c.want);
    }
}

// ---- Connecting and exchanging ----

TEST(CallServer, HandshakeThenRequestAndReplyBody) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start(bctest::handshakeBlock() + bctest::replyBlock(0, "00 00 00 2a de ad be ef", 8)));
    BatchEnv env;
    ASSERT_TRUE(env.init());

    Exchange ex;
    callPeer(peer, request(6), &ex);
    ASSERT_EQ(ex.cc, 8) << vqb_sysmsg();
    EXPECT_EQ(vqberrno, 0);
    EXPECT_EQ(ex.reply.opCode, 0);
    EXPECT_EQ(ex.reply.length, 8u);
    ASSERT_NE(ex.body, nullptr);
    EXPECT_EQ(bctest::bytesOf(ex.body, 8), hexBytes("00 00 00 2a de ad be ef"));

    ASSERT_TRUE(peer.waitForRequests(2));
    auto reqs = peer.requests();
    EXPECT_EQ(reqs[0].bytes, hexBytes(bctest::kHandshakeHex));
    EXPECT_EQ(reqs[1].bytes, request(6));
    EXPECT_EQ(reqs[0].conn, reqs[1].conn);  // one connection
}

TEST(CallServer, HandshakeAnsweredOtherwiseFailsWithThatCode) {
    struct Case {
        int answer;
        int want;
    } cases[] = {{34, 34},
                 {0xfffe, -2},  // the 16-bit code sign-extended
                 {0, 60}};      // "no error" is no handshake: "Batch protocol error"
    for (const auto &c : cases) {
        vqtest::TestPeer peer;
        ASSERT_TRUE(peer.start(bctest::handshakeBlock(c.answer)));
        BatchEnv env;
        ASSERT_TRUE(env.init());
        Exchange ex;
        callPeer(peer, request(8), &ex);
        EXPECT_EQ(ex.cc, -2);
        EXPECT_EQ(vqberrno, c.want) << c.answer;
        EXPECT_EQ(ex.body, nullptr);
        peer.stop();
        EXPECT_EQ(peer.requests().size(), 1u);  // the request itself was never sent
    }
}

TEST(CallServer, RefusedConnectionIs65) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("refuse tcp\n"));
    BatchEnv env;
    ASSERT_TRUE(env.init());
    Exchange ex;
    callPeer(peer, request(8), &ex);
    EXPECT_EQ(ex.cc, -2);
    EXPECT_EQ(vqberrno, 65);
    EXPECT_STREQ(vqb_sysmsg(), "Connection refused by server");
}

TEST(CallServer, UnknownHostIs23) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    std::vector<uint8_t> req = request(8);
    char *body = nullptr;
    VQDHeader hdr{};
    EXPECT_EQ(call_server("no-such-host.invalid", htons(7000), reinterpret_cast<char *>(req.data()), 16, &body, &hdr, 5,
                          5, nullptr, 0, nullptr, 0),
              -2);
    EXPECT_EQ(vqberrno, 23);
}

// A submission of 16 MiB: more than the connection's buffers hold, so that
// a daemon that stops reading part-way makes the send itself fail.
std::vector<uint8_t> bigRequest() {
    std::vector<uint8_t> req = hexBytes(hdrHex(1, 16u << 20));
    req.resize(req.size() + (16u << 20));
    return req;
}

TEST(CallServer, ExchangeFailureAfterHandshakeIsMinusOneOrMinusTwoWithoutHandshake) {
    // Without handshake a failure may be retried (-2) unless the request
    // changes state and went out whole.
    struct Case {
        int flags;
        std::vector<uint8_t> req;
        std::string script;
        int want;
    } cases[] = {
        {0, request(8), bctest::handshakeBlock() + "request\nclose\n", -1},
        {CALL_SERVER_NO_HANDSHAKE, request(8), "request\nclose\n", -1},
        {CALL_SERVER_NO_HANDSHAKE, request(3), "request\nclose\n", -2},
        {CALL_SERVER_NO_HANDSHAKE, bigRequest(), "close-reading 100\n", -2},
        {0, request(8), bctest::handshakeBlock() + "request\nclose-after 10 " + hdrHex(0, 8) + " 00 00 00 01 00 00 00 02\n", -1},
    };
    for (auto &c : cases) {
        vqtest::TestPeer peer;
        ASSERT_TRUE(peer.start(c.script));
        BatchEnv env;
        ASSERT_TRUE(env.init());
        Exchange ex;
        int sock = -7;
        callPeer(peer, c.req, &ex, c.flags, &sock);
        EXPECT_EQ(ex.cc, c.want) << c.script;
        EXPECT_EQ(vqberrno, 53) << c.script;
        EXPECT_EQ(sock, -7);  // nothing handed out on failure
    }
}

TEST(CallServer, ExtraBlockFollowsTheRequestBehindItsLength) {
    vqtest::TestPeer peer;
    // The extra block's 16 bytes (length word and 12 data bytes) frame as one
    // more header-only message for the peer, which records it.
    ASSERT_TRUE(peer.start(bctest::handshakeBlock() + bctest::replyBlock(0)));
    BatchEnv env;
    ASSERT_TRUE(env.init());
    std::vector<uint8_t> data = hexBytes("aa bb cc dd 00 00 00 00 ee ff 00 11");
    lenData extra{static_cast<int32_t>(data.size()), reinterpret_cast<char *>(data.data())};
    Exchange ex;
    callPeer(peer, request(1), &ex, 0, nullptr, &extra);
    EXPECT_EQ(ex.cc, 0);
    ASSERT_TRUE(peer.waitForRequests(3));
    EXPECT_EQ(peer.requests()[2].bytes, hexBytes("00 00 00 0c aa bb cc dd 00 00 00 00 ee ff 00 11"));
}

TEST(CallServer, NoWaitUseSocketAndBadArgument) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start(bctest::replyBlock(0) + "request\n"));
    BatchEnv env;
    ASSERT_TRUE(env.init());

    // Keep the connection for the caller.
    Exchange first;
    int sock = -1;
    callPeer(peer, request(2), &first, CALL_SERVER_NO_HANDSHAKE, &sock);
    ASSERT_EQ(first.cc, 0) << vqb_sysmsg();
    ASSERT_GE(sock, 0);

    // Send on it without waiting: result 0, header untouched.
    Exchange second;
    second.reply.opCode = 99;
    callPeer(peer, request(3), &second, CALL_SERVER_USE_SOCKET | CALL_SERVER_NO_HANDSHAKE | CALL_SERVER_NO_WAIT_REPLY,
             &sock);
    EXPECT_EQ(second.cc, 0);
    EXPECT_EQ(second.reply.opCode, 99);
    ASSERT_TRUE(peer.waitForRequests(2));
    auto reqs = peer.requests();
    EXPECT_EQ(reqs[1].bytes, request(3));
    EXPECT_EQ(reqs[0].conn, reqs[1].conn);
    EXPECT_EQ(closeSession(sock), 0);

    Exchange bad;
    callPeer(peer, request(3), &bad, CALL_SERVER_USE_SOCKET, nullptr);
    EXPECT_EQ(bad.cc, -2);
    EXPECT_EQ(vqberrno, 35);
}

// ---- Job-query sessions ----

TEST(ReadNextPacket, PacketsUntilAnEmptyOneEndsTheSession) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start(bctest::handshakeBlock() + "request\nreply " + hdrHex(0, 4) + " 00 00 00 02\n" +
                           "reply " + hdrHex(0, 4, 2) + " 00 00 00 0a\n" + "reply " + hdrHex(0, 4, 1) +
                           " 00 00 00 0b\n" + "reply " + hdrHex(0, 0, 0) + "\n"));
    BatchEnv env;
    ASSERT_TRUE(env.init());
    Exchange open;
    int session = -1;
    callPeer(peer, request(2), &open, 0, &session);
    ASSERT_EQ(open.cc, 4) << vqb_sysmsg();
    ASSERT_GE(session, 0);

    struct Want {
        int flags;
        std::string body;
    } wants[] = {{2, "00 00 00 0a"}, {1, "00 00 00 0b"}};
    for (const auto &w : wants) {
        char *body = nullptr;
        VQDHeader hdr{};
        EXPECT_EQ(readNextPacket(&body, 5, &hdr, session), w.flags);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(bctest::bytesOf(body, 4), hexBytes(w.body));
        free(body);
    }
    char *body = nullptr;
    VQDHeader hdr{};
    EXPECT_EQ(readNextPacket(&body, 5, &hdr, session), -1);
    EXPECT_EQ(vqberrno, 47);
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(closeSession(session), -1);  // already closed

    EXPECT_EQ(readNextPacket(&body, 5, &hdr, -1), -1);
    EXPECT_EQ(vqberrno, 67);
}

// ---- Replies read from the caller's own socket ----

namespace {

// A descriptor reading the given bytes, then `zeros` zero bytes.
int replySource(const vqtest::TempDir &dir, const std::vector<uint8_t> &head, size_t zeros) {
    std::string path = dir.file("reply");
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) return -1;
    fwrite(head.data(), 1, head.size(), f);
    std::vector<char> pad(1 << 16, 0);
    while (zeros > 0) {
        size_t n = zeros < pad.size() ? zeros : pad.size();
        fwrite(pad.data(), 1, n, f);
        zeros -= n;
    }
    fclose(f);
    return open(path.c_str(), O_RDONLY);
}

bool isClosed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

}  // namespace

TEST(GetServerMsg, BodyUpTo16MiBIsReadOneMoreIsAProtocolError) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    vqtest::TempDir dir;

    // Exactly 16,777,216 bytes: read whole; the version byte is recorded.
    std::vector<uint8_t> head = hexBytes("00 00 00 00 19 00 00 00 01 00 00 00 00 00 00 00");
    int fd = replySource(dir, head, 16777216);
    ASSERT_GE(fd, 0);
    VQDHeader hdr{};
    char *body = nullptr;
    EXPECT_EQ(getServerMsg(fd, &hdr, &body), 16777216);
    EXPECT_EQ(vqb_hbd_version, 25);
    ASSERT_NE(body, nullptr);
    free(body);
    close(fd);

    // One byte more, or a length word with its top bit set: 60, nothing
    // allocated, the socket closed.
    for (const char *len : {"01 00 00 01", "80 00 00 00"}) {
        fd = replySource(dir, hexBytes(std::string("00 00 00 00 1b 00 00 00 ") + len + " 00 00 00 00"), 0);
        body = nullptr;
        EXPECT_EQ(getServerMsg(fd, &hdr, &body), -1) << len;
        EXPECT_EQ(vqberrno, 60) << len;
        EXPECT_STREQ(vqb_sysmsg(), "Batch protocol error");
        EXPECT_EQ(body, nullptr);
        EXPECT_TRUE(isClosed(fd));
    }
}

TEST(GetServerMsg, HeaderOnlyShortHeaderAndShortBody) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    vqtest::TempDir dir;
    VQDHeader hdr{};
    char *body = nullptr;

    int fd = replySource(dir, hexBytes(hdrHex(17, 0)), 0);
    EXPECT_EQ(getServerMsg(fd, &hdr, &body), 0);
    EXPECT_EQ(hdr.opCode, 17);
    EXPECT_EQ(body, nullptr);
    EXPECT_FALSE(isClosed(fd));
    close(fd);

    fd = replySource(dir, hexBytes("00 00 00 00 1b 00"), 0);  // short header
    EXPECT_EQ(getServerMsg(fd, &hdr, &body), -1);
    EXPECT_EQ(vqberrno, 54);
    EXPECT_TRUE(isClosed(fd));

    fd = replySource(dir, hexBytes(hdrHex(0, 8) + " 01 02 03"), 0);  // short body
    EXPECT_EQ(getServerMsg(fd, &hdr, &body), -1);
    EXPECT_EQ(vqberrno, 54);
    EXPECT_EQ(body, nullptr);
    EXPECT_TRUE(isClosed(fd));
}
