// The information-daemon call layer against loopback test daemons
// (tests/peers/vqpeer.cpp): datagram and TCP exchanges, reference-number and
// source address and port matching, retries, the error-number mapping, wrong-master
// redirection and the multicast order. Request and reply bytes are written
// by hand from the header and record layouts:
//   header  w0 = opCode << 16 | refCode, w1 = version 26 << 24, w2 = length, w3 = flags
//   string  length word, bytes, zero fill to four bytes
//   masterInfo  string host name, opaque(4) address, opaque(2) TCP port
// The process id is fixed at 1637, so the first reference number is 32741
// (0x7fe5), the next 0x7fe6.
#include "base/hosts/kio_call.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/hosts/kio_msg_cluster.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/conf/master_list.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/proc_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/xdr_prim.h"
#include "tests/support/child_output.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/stop_for.h"
#include "tests/support/test_support.h"

namespace {

using vqtest::hexBytes;
using vqtest::PeerOptions;
using vqtest::TestPeer;

pid_t fixedPid() { return 1637; }

std::vector<int> sleeps;
void recordSleep(int ms) { sleeps.push_back(ms); }

bool_t nameCodec(XDR *xdrs, void *body, VQDHeader *hdr) {
    return xdr_stringLen(xdrs, static_cast<stringLen *>(body), hdr);
}

// Request code 4 without a body, first and second request of the process.
const char *const kAsk4First = "00 04 7f e5 1a 00 00 00 00 00 00 00 00 00 00 00";
const char *const kAsk4Second = "00 04 7f e6 1a 00 00 00 00 00 00 00 00 00 00 00";

// Success with the text "clA" (8 body bytes), echoing the reference number.
const std::string kAnswerClA = "reply 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 63 6c 41 00";

// A reply with only a header, the given code, echoing the reference number.
std::string answerCode(const char *codeHex) {
    return std::string("reply ") + codeHex + " req:2:2 1a 00 00 00 00 00 00 00 00 00 00 00";
}

std::string portHex(int port) {
    char buf[8];
    snprintf(buf, sizeof buf, "%02x %02x", (port >> 8) & 0xff, port & 0xff);
    return buf;
}

// A master host name as an XDR string, and the length of a masterInfo body
// naming it: the string, then the address (8 bytes) and the port (8 bytes).
struct MasterName {
    const char *hex;
    const char *bodyLen;
};
const MasterName kNewmaster = {"00 00 00 09 6e 65 77 6d 61 73 74 65 72 00 00 00", "20"};  // "newmaster": 16 + 16
const MasterName kKiolocal = {"00 00 00 08 6b 69 6f 6c 6f 63 61 6c", "1c"};              // "kiolocal": 12 + 16

// Reply code 2 (wrong master) with the masterInfo body.
std::string wrongMaster(const MasterName &m, const char *addrHex, int tcpPort) {
    return std::string("reply 00 02 req:2:2 1a 00 00 00 00 00 00 ") + m.bodyLen + " 00 00 00 00  " + m.hex +
           "  00 00 00 04 " + addrHex + "  00 00 00 02 " + portHex(tcpPort) + " 00 00";
}

std::string script(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

PeerOptions udpOn(const char *addr, int port = 0) {
    PeerOptions o;
    o.tcp = false;
    o.udp = true;
    o.addr = addr;
    o.port = port;
    return o;
}

std::string addrText(const kioSockAddr &a) {
    char buf[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.in4.sin_addr, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(ntohs(a.in4.sin_port));
}

void aimTcpSlot(int port) {
    sockIds_[TCP].in4.sin_family = AF_INET;
    sockIds_[TCP].in4.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &sockIds_[TCP].in4.sin_addr);
}

class KioCall : public testing::Test {
protected:
    void SetUp() override {
        for (const char *k : {"VQD_ENVDIR", "RUK_ENVDIR", "VQD_KIO_PORT", "RUK_KIO_PORT", "VQD_KIO_DEBUG",
                              "RUK_KIO_DEBUG", "VQD_SERVER_HOSTS", "VQD_MASTER_LIST", "RUK_MASTER_LIST",
                              "VQD_KIO_API_NTRIES", "VQD_STRICT_CHECKING", "VQD_SECURE_COMM", "VQD_API_CONNTIMEOUT",
                              "RUK_ENABLE_SUPPORT_IPV6", "VQD_CONFDIR", "VQD_SERVERDIR", "VQD_ENABLE_RUK"})
            env.unset(k);
        env.set("VQD_ENVDIR", dir.path());
        env.set("VIRTUAL_HOSTNAME", "kiolocal");
        env.set("VQD_API_RECVTIMEOUT", "1");
        vq_setPidSource_(fixedPid);
        vq_setMillisleepHook_(recordSleep);
        sleeps.clear();
    }
    void TearDown() override {
        resetKioCall_();
        vq_setMillisleepHook_(nullptr);
    }

    // The configuration: port P for the daemon, the hosts file (kiolocal is
    // 127.0.0.1, plus the given lines), then the environment start-up.
    void configure(int port, const std::string &hosts = "") {
        env.set("VQD_KIO_PORT", std::to_string(port));
        dir.write("hosts", "127.0.0.1 kiolocal\n" + hosts);
        dir.write("vqd.conf", "VQD_CONFDIR=" + dir.path() + "\nVQD_SERVERDIR=" + dir.path() + "\nVQD_ENABLE_RUK=N\n");
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << vqerrno;
    }

    // Request code 4, reply text into name.
    int askName(int options, const char *host = nullptr) {
        name[0] = '\0';
        stringLen s{name, 40};
        return callKio_(4, nullptr, nullptr, &s, nameCodec, host, options, &replyHdr);
    }

    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    char name[41] = "";
    RUKHeader replyHdr{};
};

TEST_F(KioCall, DatagramRoundTripTakesOnlyTheReplyToItsRequestFromItsDaemon) {
    TestPeer peer;
    ASSERT_TRUE(peer.start(script({"request udp",
                                   // another reference number
                                   "reply 00 01 7f 00 1a 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 63 6c 42 00",
                                   // the right number from another address
                                   "reply-from 127.0.0.3 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  "
                                   "00 00 00 03 63 6c 43 00",
                                   // the right number from another port of the daemon's address
                                   "reply-from 127.0.0.1 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  "
                                   "00 00 00 03 63 6c 44 00",
                                   "delay 50", kAnswerClA}),
                           udpOn("127.0.0.1")));
    configure(peer.udpPort());

    ASSERT_EQ(askName(KIO_CALL_LOCAL), 0) << vqerrno;
    EXPECT_STREQ(name, "clA");
    EXPECT_EQ(replyHdr.opCode, 1);
    EXPECT_EQ(replyHdr.refCode, 0x7fe5);
    EXPECT_EQ(replyHdr.length, 8u);
    EXPECT_EQ(vqd_kio_version, 26);
    EXPECT_EQ(masterKioDown, 0);

    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].proto, "udp");
    EXPECT_EQ(reqs[0].bytes, hexBytes(kAsk4First));
    EXPECT_GE(kiochans_[PRIMARY], 0);
    EXPECT_EQ(kiochans_[MASTER], -1);
    EXPECT_EQ(kiochans_[UNBOUND], -1);
    EXPECT_EQ(kiochans_[TCP], -1);
}

// A caller stopped (as by Ctrl-Z) past its 2 s reply time-out and then
// continued, with a stray datagram and then the reply queued: both came in
// time, so the reply is taken without sending the request again. Strays that
// keep coming a tenth of a second apart for 8 s, the reply behind them, end
// the wait once those queued during the stop are read; the request is sent
// once more and its wait ends as well, before the reply comes.
TEST_F(KioCall, StoppedPastTheReplyTimeOutTakesTheQueuedReply) {
    env.set("VQD_API_RECVTIMEOUT", "2");
    const std::string stray = "reply 00 01 7f 00 1a 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 63 6c 42 00";
    std::vector<std::string> trickle = {"request udp"};
    for (int i = 0; i < 80; i++) trickle.insert(trickle.end(), {"delay 100", stray});
    trickle.push_back(kAnswerClA);
    struct Row {
        const char *what;
        std::vector<std::string> script;
        const char *outcome;  // the call's result and the name, then how often the request went out
    } rows[] = {
        {"a stray and the reply after 1 s", {"request udp", "delay 1000", stray, kAnswerClA}, "0 clA, sent 1"},
        {"strays 100 ms apart", trickle, "-1 , sent 2"},
    };
    // The calls run in children: this process's state stays as configured.
    const int port = vqtest::reservedPort();
    ASSERT_GT(port, 0);
    configure(port);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TestPeer peer;
        std::string text;
        for (const auto &l : row.script) text += l + "\n";
        ASSERT_TRUE(peer.start(text, udpOn("127.0.0.1", port)));
        bool stopped = false;
        std::string got = vqtest::childOutput(
            [&] {
                alarm(30);
                int rc = askName(KIO_CALL_LOCAL);
                return std::to_string(rc) + " " + name;
            },
            [&](pid_t pid) { stopped = vqtest::stopFor(pid, [&] { return !peer.requests().empty(); }, 4000); });
        EXPECT_TRUE(stopped);
        EXPECT_EQ(got + ", sent " + std::to_string(peer.requests().size()), row.outcome);
    }
}

// A datagram reply counts only as far as its header's length: bytes beyond it
// in the datagram, or the rest of the receive buffer, are never decoded.
TEST_F(KioCall, DatagramReplyIsDecodedOnlyAsFarAsItsLength) {
    struct Case {
        const char *what;
        std::string reply;
        int rc;
    } cases[] = {
        {"header only", answerCode("00 01"), -1},
        {"text beyond a length of 0",
         "reply 00 01 req:2:2 1a 00 00 00 00 00 00 00 00 00 00 00  00 00 00 03 63 6c 41 00", -1},
        {"text beyond a length of 4",
         "reply 00 01 req:2:2 1a 00 00 00 00 00 00 04 00 00 00 00  00 00 00 03 63 6c 41 00", -1},
        {"length beyond a datagram",
         "reply 00 01 req:2:2 1a 00 00 00 00 00 20 00 00 00 00 00  00 00 00 03 63 6c 41 00", -1},
        {"whole", kAnswerClA, 0},
    };
    std::vector<std::string> lines;
    for (const Case &c : cases) {
        lines.push_back("request udp");
        lines.push_back(c.reply);
    }
    // A wrong-master reply whose master record lies beyond its length.
    lines.push_back("request udp");
    lines.push_back(wrongMaster({kNewmaster.hex, "00"}, "7f 00 00 02", 6000));
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    TestPeer peer;
    ASSERT_TRUE(peer.start(text, udpOn("127.0.0.1")));
    configure(peer.udpPort(), "127.0.0.2 newmaster\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vqerrno = 0;
        EXPECT_EQ(askName(KIO_CALL_LOCAL), c.rc);
        EXPECT_EQ(vqerrno, c.rc == 0 ? 0 : 1);
        if (c.rc == 0) {
            EXPECT_STREQ(name, "clA");
        }
    }
    kioSockAddr master = sockIds_[MASTER];
    EXPECT_EQ(askName(0), -1);
    EXPECT_EQ(vqerrno, 1);
    EXPECT_EQ(addrText(sockIds_[MASTER]), addrText(master)) << "the master slot moved";
    EXPECT_EQ(peer.requests().size(), 6u);
}

TEST_F(KioCall, SilentLocalDaemonIsAskedTwiceThenReportedDown) {
    TestPeer peer;
    ASSERT_TRUE(peer.start("", udpOn("127.0.0.1")));
    configure(peer.udpPort());

    vqerrno = 0;
    EXPECT_EQ(askName(KIO_CALL_LOCAL), -1);
    EXPECT_EQ(vqerrno, 5);
    EXPECT_STREQ(vq_sysmsg(), "KIO is down; try later");
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].bytes, hexBytes(kAsk4First));
    EXPECT_EQ(reqs[1].bytes, hexBytes(kAsk4First));
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(KioCall, FailedAttemptsAreRetriedAsConfiguredOneSecondApart) {
    TestPeer peer;
    ASSERT_TRUE(peer.start(script({"request udp repeat", answerCode("00 08")}), udpOn("127.0.0.1")));
    env.set("VQD_KIO_API_NTRIES", "3");
    configure(peer.udpPort());
    getLogClass_("LC_COMM", nullptr);
    vqtest::CaptureFd err(2);
    // With the debug levels on, other lines come between the two "still
    // trying" lines, so the second is not folded into a repeat count.
    _vq_openlog("kiotest", nullptr, 1, "LOG_DEBUG3");

    EXPECT_EQ(askName(KIO_CALL_LOCAL), -1);
    EXPECT_EQ(vqerrno, 4);  // reply 8: the daemon does not know the master
    EXPECT_EQ(sleeps, std::vector<int>({1000, 1000}));
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 3u);
    for (const auto &r : reqs)
        EXPECT_EQ(r.bytes, hexBytes(kAsk4First));
    int still = 0;
    for (const std::string &line : vqtest::splitLines(err.text()))
        still += line.find("VQD daemon (KIO) not responding ... still trying") != std::string::npos;
    EXPECT_EQ(still, 2);
}

TEST_F(KioCall, InvalidRetryCountsFallBackToOneAttempt) {
    TestPeer peer;
    ASSERT_TRUE(peer.start(script({"request udp repeat", answerCode("00 08")}), udpOn("127.0.0.1")));
    configure(peer.udpPort());
    size_t seen = 0;
    for (const char *value : {"abc", "0", "70000"}) {
        SCOPED_TRACE(value);
        resetKioCall_();
        ASSERT_EQ(setConfParam("VQD_KIO_API_NTRIES", value), 0);
        vqtest::CaptureFd err(2);
        _vq_openlog("kiotest", nullptr, 1, "LOG_DEBUG");
        EXPECT_EQ(askName(KIO_CALL_LOCAL), -1);
        EXPECT_EQ(getRetryNum(), 1);
        std::string expected = std::string("getRetryNum: The value you set for VQD_KIO_API_NTRIES <") + value +
                               "> is not valid. Valid values are between 1 and 65535. The default value of 1 is "
                               "being applied instead";
        EXPECT_NE(err.text().find(expected), std::string::npos) << err.text();
        ASSERT_TRUE(peer.waitForRequests(seen + 1));
        seen = peer.requests().size();
    }
    EXPECT_EQ(seen, 3u);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(KioCall, RefusingReplyCodesMapToErrorNumbers) {
    struct Row {
        int code, err;
    };
    const Row rows[] = {{2, 4},     {3, 21},    {4, 10},    {7, 6},     {8, 4},    {17, 58},
                        {24, 90},   {26, 101},  {33, 25},   {37, 123},  {41, 128}, {44, 135},
                        {45, 137},  {46, 138},  {47, 139},  {19, 10019}, {42, 10042}, {99, 10099}};
    for (const Row &r : rows) {
        vqerrno = 0;
        err_return_(r.code);
        EXPECT_EQ(vqerrno, r.err) << r.code;
    }

    TestPeer peer;
    ASSERT_TRUE(peer.start(script({"request udp", answerCode("00 2f"), "request udp", answerCode("00 63")}),
                           udpOn("127.0.0.1")));
    configure(peer.udpPort());
    EXPECT_EQ(askName(KIO_CALL_LOCAL), -1);
    EXPECT_EQ(vqerrno, 139);
    EXPECT_EQ(askName(KIO_CALL_LOCAL), -1);
    EXPECT_EQ(vqerrno, 10099);
    EXPECT_STREQ(vq_sysmsg(), "Error 10099");
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].bytes, hexBytes(kAsk4Second));
}

TEST_F(KioCall, ZeroPortIsNoRegisteredService) {
    configure(0);
    EXPECT_EQ(askName(KIO_CALL_LOCAL), -1);
    EXPECT_EQ(vqerrno, 26);
}

TEST_F(KioCall, RefusedTcpConnectionOnAHostThatIsNoCandidateMeansMasterDown) {
    // The master's TCP port refuses; asked again, the daemon names this host
    // with TCP port 1, where nothing listens either.
    TestPeer daemon;
    PeerOptions opts = udpOn("127.0.0.1");
    opts.tcp = true;
    ASSERT_TRUE(daemon.start(script({"refuse tcp", "request udp op 4 repeat", kAnswerClA, "request udp op 5 repeat",
                                     "reply 00 01 req:2:2 1a 00 00 00 00 00 00 1c 00 00 00 00  " +
                                         std::string(kKiolocal.hex) + "  00 00 00 04 7f 00 00 01  00 00 00 02 00 01 00 00"}),
                             opts));
    int port = daemon.udpPort();
    env.set("VQD_MASTER_LIST", "hostB");
    configure(port, "127.0.0.3 hostB\n");
    ASSERT_EQ(initMasterList_(), 0);
    ASSERT_EQ(getIsMasterCandidate_(), 0);

    ASSERT_EQ(askName(KIO_CALL_LOCAL), 0) << vqerrno;  // the one-time set-up
    aimTcpSlot(port);
    EXPECT_EQ(askName(KIO_CALL_TCP), -1);
    EXPECT_EQ(vqerrno, 5);
    EXPECT_EQ(masterKioDown, 1);
    EXPECT_STREQ(vq_sysmsg(), "Master KIO is down; try later");
    EXPECT_EQ(kiochans_[TCP], -1);
    EXPECT_EQ(addrText(sockIds_[TCP]), "0.0.0.0:0");
}

TEST_F(KioCall, TcpWrongMasterIsFollowedToTheNewMaster) {
    TestPeer newmaster;
    PeerOptions at2;
    at2.addr = "127.0.0.2";
    ASSERT_TRUE(newmaster.start(script({"request tcp", kAnswerClA}), at2));
    TestPeer old;
    PeerOptions both = udpOn("127.0.0.1");
    both.tcp = true;
    ASSERT_TRUE(old.start(script({"request udp", kAnswerClA, "request tcp",
                                  wrongMaster(kNewmaster, "7f 00 00 02", newmaster.tcpPort())}),
                          both));
    configure(old.udpPort(), "127.0.0.2 newmaster\n");
    ASSERT_EQ(askName(KIO_CALL_LOCAL), 0) << vqerrno;
    aimTcpSlot(old.tcpPort());

    ASSERT_EQ(askName(KIO_CALL_TCP), 0) << vqerrno;
    EXPECT_STREQ(name, "clA");
    EXPECT_EQ(replyHdr.refCode, 0x7fe6);
    ASSERT_TRUE(newmaster.waitForRequests(1));
    auto reqs = newmaster.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].proto, "tcp");
    EXPECT_EQ(reqs[0].bytes, hexBytes(kAsk4Second));
    auto first = old.requests();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].bytes, hexBytes(kAsk4Second));

    EXPECT_STREQ(masterInfo_.hostName, "newmaster");
    EXPECT_EQ(masterknown_, 1);
    EXPECT_EQ(addrText(sockIds_[TCP]), "127.0.0.2:" + std::to_string(newmaster.tcpPort()));
    EXPECT_EQ(addrText(sockIds_[MASTER]), "127.0.0.2:" + std::to_string(old.udpPort()));
    EXPECT_EQ(kiochans_[TCP], -1);  // not kept without KIO_CALL_KEEPCONN
}

TEST_F(KioCall, TcpWrongMasterNamingTheMasterInUseFails) {
    TestPeer old;
    PeerOptions both = udpOn("127.0.0.1");
    both.tcp = true;
    ASSERT_TRUE(old.start(script({"request udp", kAnswerClA, "request tcp", wrongMaster(kKiolocal, "7f 00 00 01", 6000)}),
                          both));
    configure(old.udpPort());
    ASSERT_EQ(askName(KIO_CALL_LOCAL), 0) << vqerrno;
    aimTcpSlot(old.tcpPort());
    EXPECT_EQ(askName(KIO_CALL_TCP), -1);
    EXPECT_EQ(vqerrno, 12);
    EXPECT_EQ(old.requests().size(), 2u);
}

TEST_F(KioCall, DatagramWrongMasterMovesTheMasterSlots) {
    TestPeer old;
    ASSERT_TRUE(old.start(script({"request udp", wrongMaster(kNewmaster, "7f 00 00 02", 6000)}), udpOn("127.0.0.1")));
    TestPeer newmaster;
    ASSERT_TRUE(newmaster.start(script({"request udp", kAnswerClA, "request udp",
                                        wrongMaster(kNewmaster, "7f 00 00 02", 6000)}),
                                udpOn("127.0.0.2", old.udpPort())));
    configure(old.udpPort(), "127.0.0.2 newmaster\n");

    // No host and no server hosts: the master's daemon, at first the local one.
    ASSERT_EQ(askName(0), 0) << vqerrno;
    EXPECT_STREQ(name, "clA");
    EXPECT_EQ(addrText(sockIds_[MASTER]), "127.0.0.2:" + std::to_string(old.udpPort()));
    EXPECT_EQ(addrText(sockIds_[TCP]), "127.0.0.2:6000");
    EXPECT_GE(kiochans_[MASTER], 0);
    ASSERT_EQ(newmaster.requests().size(), 1u);
    EXPECT_EQ(newmaster.requests()[0].bytes, hexBytes(kAsk4First));

    // Now the master in use names itself as the new master.
    EXPECT_EQ(askName(0), -1);
    EXPECT_EQ(vqerrno, 12);
    EXPECT_EQ(old.requests().size(), 1u);
    EXPECT_EQ(newmaster.requests().size(), 2u);
}

TEST_F(KioCall, DaemonsNamingEachOtherAsMasterDoNotLoop) {
    TestPeer one;
    ASSERT_TRUE(one.start(script({"request udp repeat", wrongMaster(kNewmaster, "7f 00 00 02", 6000)}),
                          udpOn("127.0.0.1")));
    TestPeer two;
    ASSERT_TRUE(two.start(script({"request udp repeat", wrongMaster(kKiolocal, "7f 00 00 01", 6000)}),
                          udpOn("127.0.0.2", one.udpPort())));
    configure(one.udpPort(), "127.0.0.2 newmaster\n");
    // No master candidates: one redirection is followed, the next one fails.
    EXPECT_EQ(askName(0), -1);
    EXPECT_EQ(vqerrno, 12);
    EXPECT_EQ(one.requests().size(), 1u);
    EXPECT_EQ(two.requests().size(), 1u);
}

// Peers on 127.0.0.1 (this host) and on the given addresses, all on one UDP
// port; the last one answers, the others are silent.
struct Cluster {
    std::vector<std::unique_ptr<TestPeer>> peers;
    bool start(const std::vector<const char *> &addrs) {
        for (size_t i = 0; i < addrs.size(); ++i) {
            auto p = std::make_unique<TestPeer>();
            std::string s = i + 1 == addrs.size() ? script({"request udp", kAnswerClA}) : "";
            if (!p->start(s, udpOn(addrs[i], i == 0 ? 0 : peers[0]->udpPort())))
                return false;
            peers.push_back(std::move(p));
        }
        return true;
    }
    int port() const { return peers[0]->udpPort(); }
};

TEST_F(KioCall, MulticastAsksThisHostThenTheServerHostsInOrder) {
    Cluster c;
    ASSERT_TRUE(c.start({"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    env.set("VQD_SERVER_HOSTS", "hostA hostB");
    configure(c.port(), "127.0.0.2 hostA\n127.0.0.3 hostB\n");

    ASSERT_EQ(askName(0), 0) << vqerrno;
    EXPECT_STREQ(name, "clA");  // the reply from hostB is taken
    std::vector<int64_t> at;
    for (auto &p : c.peers) {
        auto reqs = p->requests();
        ASSERT_EQ(reqs.size(), 1u) << p->addr();
        EXPECT_EQ(reqs[0].bytes, hexBytes(kAsk4First));
        at.push_back(reqs[0].atMs);
    }
    EXPECT_LE(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    EXPECT_EQ(kiochans_[MASTER], -1);
    EXPECT_GE(kiochans_[UNBOUND], 0);
}

TEST_F(KioCall, MasterListAloneMovesItsFirstNameToTheEnd) {
    Cluster c;
    ASSERT_TRUE(c.start({"127.0.0.1", "127.0.0.3", "127.0.0.4", "127.0.0.2"}));  // this host, m2, m3, m1
    env.set("VQD_MASTER_LIST", "m1 m2 m3");
    configure(c.port(), "127.0.0.2 m1\n127.0.0.3 m2\n127.0.0.4 m3\n");

    ASSERT_EQ(askName(0), 0) << vqerrno;
    EXPECT_STREQ(name, "clA");
    std::vector<int64_t> at;
    for (auto &p : c.peers) {
        auto reqs = p->requests();
        ASSERT_EQ(reqs.size(), 1u) << p->addr();
        at.push_back(reqs[0].atMs);
    }
    EXPECT_LE(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    EXPECT_LT(at[2], at[3]);
}

// Once the master's datagram slot is open, calls without a host go to it,
// unless multicast is enforced (as the master-name question does when the
// datagram optimisation is on).
TEST_F(KioCall, EnforcedMulticastPassesTheOpenMasterSlotBy) {
    TestPeer local;
    ASSERT_TRUE(local.start("", udpOn("127.0.0.1")));
    TestPeer hostA;
    ASSERT_TRUE(hostA.start(script({"request udp repeat", kAnswerClA}), udpOn("127.0.0.2", local.udpPort())));
    TestPeer master;
    ASSERT_TRUE(master.start(script({"request udp repeat", kAnswerClA}), udpOn("127.0.0.3", local.udpPort())));
    env.set("VQD_SERVER_HOSTS", "hostA");
    configure(local.udpPort(), "127.0.0.2 hostA\n");
    ASSERT_EQ(askName(0), 0) << vqerrno;  // multicast: the set-up is done
    ASSERT_EQ(hostA.requests().size(), 1u);

    kiochans_[MASTER] = createKioSock_(nullptr);
    ASSERT_GE(kiochans_[MASTER], 0);
    sockIds_[MASTER].in4.sin_family = AF_INET;
    sockIds_[MASTER].in4.sin_port = htons(uint16_t(local.udpPort()));
    inet_pton(AF_INET, "127.0.0.3", &sockIds_[MASTER].in4.sin_addr);
    ASSERT_EQ(askName(0), 0) << vqerrno;
    EXPECT_EQ(master.requests().size(), 1u);
    EXPECT_EQ(hostA.requests().size(), 1u);

    EXPECT_EQ(vq_isCallKioUdpOptimize(), 0);
    EXPECT_EQ(vq_callKioUdpOptimize(1), 1);
    EXPECT_EQ(vq_isCallKioUdpOptimize(), 1);
    callKioUdpEnforceMulticast_(1);
    EXPECT_EQ(isCallKioUdpEnforceMulticast_(), 1);
    ASSERT_EQ(askName(0), 0) << vqerrno;
    EXPECT_EQ(master.requests().size(), 1u);
    EXPECT_EQ(hostA.requests().size(), 2u);
}

// A server host's answer counts only from its daemon's port: a forged one
// from another socket of its address, sent first, is passed over.
TEST_F(KioCall, ServerHostsAreAskedOneByOneWhenTheDaemonDoesNotKnowTheMaster) {
    TestPeer local;
    ASSERT_TRUE(local.start(script({"request udp repeat", answerCode("00 08")}), udpOn("127.0.0.1")));
    TestPeer hostA;
    ASSERT_TRUE(hostA.start(script({"request udp repeat",
                                    "reply-from 127.0.0.2 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  "
                                    "00 00 00 03 63 6c 42 00",
                                    kAnswerClA}),
                            udpOn("127.0.0.2", local.udpPort())));
    env.set("VQD_SERVER_HOSTS", "hostA");
    configure(local.udpPort(), "127.0.0.2 hostA\n");

    ASSERT_EQ(askName(0), 0) << vqerrno;
    EXPECT_STREQ(name, "clA");
    ASSERT_FALSE(hostA.requests().empty());
    EXPECT_EQ(hostA.requests().back().bytes, hexBytes(kAsk4First));
}

TEST_F(KioCall, TcpReplyLongerThan512MiBIsAProtocolError) {
    TestPeer daemon;
    PeerOptions both = udpOn("127.0.0.1");
    both.tcp = true;
    ASSERT_TRUE(daemon.start(script({"request udp", kAnswerClA, "request tcp",
                                     "reply 00 01 req:2:2 1a 00 00 00 20 00 00 01 00 00 00 00"}),
                             both));
    configure(daemon.udpPort());
    ASSERT_EQ(askName(KIO_CALL_LOCAL), 0) << vqerrno;
    aimTcpSlot(daemon.tcpPort());
    EXPECT_EQ(askName(KIO_CALL_TCP), -1);
    EXPECT_EQ(vqerrno, 84);
    EXPECT_EQ(kiochans_[TCP], -1);
}

// Time-out keys too large for their milliseconds are capped, not wrapped:
// 4294968 s would wrap to a wait of 704 ms and miss a reply 1.5 s late.
TEST_F(KioCall, HugeTimeOutKeysAreCappedNotWrapped) {
    env.set("VQD_API_RECVTIMEOUT", "4294968");
    env.set("VQD_API_CONNTIMEOUT", "99999999999");
    TestPeer daemon;
    PeerOptions both = udpOn("127.0.0.1");
    both.tcp = true;
    ASSERT_TRUE(daemon.start(script({"request udp", kAnswerClA, "request tcp", "delay 1500",
                                     "reply 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 63 6c 42 00"}),
                             both));
    configure(daemon.udpPort());
    ASSERT_EQ(askName(KIO_CALL_LOCAL), 0) << vqerrno;
    aimTcpSlot(daemon.tcpPort());
    ASSERT_EQ(askName(KIO_CALL_TCP), 0) << vqerrno;
    EXPECT_STREQ(name, "clB");
}

TEST_F(KioCall, OneShotTcpExchangeHandsOverTheReplyBody) {
    TestPeer peer;
    ASSERT_TRUE(peer.start(script({"request tcp", "reply 00 01 req:2:2 1a 00 00 00 00 00 00 04 00 00 00 00 ca fe ba be"})));
    configure(peer.tcpPort());
    std::vector<uint8_t> req = hexBytes("00 0b 00 07 1a 00 00 00 00 00 00 00 00 00 00 00");
    char *body = nullptr;
    RUKHeader hdr{};
    ASSERT_EQ(cmdCallKIO_("kiolocal", reinterpret_cast<char *>(req.data()), int(req.size()), &body, &hdr), 4);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(body, body + 4), hexBytes("ca fe ba be"));
    EXPECT_EQ(hdr.refCode, 7);
    free(body);
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_EQ(peer.requests()[0].bytes, req);

    peer.stop();  // nothing listens any more
    EXPECT_EQ(cmdCallKIO_("kiolocal", reinterpret_cast<char *>(req.data()), int(req.size()), &body, &hdr), -1);
    EXPECT_EQ(vqerrno, 5);
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(cmdCallKIO_("nosuchhost.invalid", reinterpret_cast<char *>(req.data()), 16, &body, &hdr), -1);
    EXPECT_EQ(vqerrno, 46);
}

TEST_F(KioCall, LiveConfigurationWithoutValuesKeepsItsKeys) {
    vqdLiveConf conf{};
    conf.text = strdup("text");
    conf.count = 2;
    conf.keys = static_cast<char **>(calloc(2, sizeof(char *)));
    conf.keys[0] = strdup("K");
    vqtest::CaptureFd err(2);
    _vq_openlog("kiotest", nullptr, 1, "LOG_DEBUG");
    freeupVqdLiveConf(&conf);
    EXPECT_EQ(conf.text, nullptr);
    ASSERT_NE(conf.keys, nullptr);
    EXPECT_NE(err.text().find("freeupVqdLiveConf: invalid Parameter"), std::string::npos) << err.text();

    conf.values = static_cast<char **>(calloc(2, sizeof(char *)));
    conf.values[1] = strdup("V");
    freeupVqdLiveConf(&conf);
    EXPECT_EQ(conf.keys, nullptr);
    EXPECT_EQ(conf.values, nullptr);
    freeupVqdLiveConf(nullptr);
}

}  // namespace
