#include "batch/core/master_route.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "batch/core/hbd_call.h"
#include "tests/batch/core/batchcall_env.h"

using bctest::BatchEnv;
using bctest::handshakeBlock;
using bctest::hdrHex;
using bctest::replyBlock;
using bctest::setParam;
using bctest::sleeps;
using vqtest::hexBytes;

namespace {

// A header-only request of the given code.
struct Request {
    explicit Request(int code) : bytes(hexBytes(hdrHex(code))) { hdr.opCode = static_cast<int16_t>(code); }
    char *data() { return reinterpret_cast<char *>(bytes.data()); }
    int len() const { return static_cast<int>(bytes.size()); }
    std::vector<uint8_t> bytes;
    VQDHeader hdr{};
    char *reply = nullptr;
    ~Request() { free(reply); }
};

std::string portText(const vqtest::TestPeer &peer) { return std::to_string(peer.port()); }

}  // namespace

// ---- Settings ----

TEST(RouteSettings, QuerySetAndHandshakeChoice) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    for (int code : {2, 3, 5, 6, 7, 17, 18, 20, 24, 30, 36, 47, 48, 60, 61, 91, 97, 119, 121, 122, 124, 132, 135, 142,
                     161, 200, 201, 202, 203})
        EXPECT_EQ(isQueryRequest(code), 1) << code;
    for (int code : {0, 1, 4, 8, 9, 10, 49, 300, 1024}) EXPECT_EQ(isQueryRequest(code), 0) << code;

    EXPECT_EQ(getCallServerFlags(8), 0);
    EXPECT_EQ(getCallServerFlags(96), CALL_SERVER_NO_HANDSHAKE);
    EXPECT_EQ(getCallServerFlags(1), CALL_SERVER_NO_HANDSHAKE);
    setParam(BP_VQB_ENABLE_SUB_HANDSHAKE, "Y");
    EXPECT_EQ(getCallServerFlags(1), 0);
    setParam(BP_VQD_ZQ, "zq");
    EXPECT_EQ(getCallServerFlags(1), CALL_SERVER_NO_HANDSHAKE);
    EXPECT_EQ(getCallServerFlags(8), CALL_SERVER_NO_HANDSHAKE);
}

TEST(RouteSettings, RetryStepAndApiVerbose) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    struct Case {
        const char *value;
        int want;
    } cases[] = {{nullptr, 1}, {"3", 3}, {"0", 1}, {"-2", 1}, {"x", 1}};
    for (const auto &c : cases) {
        setParam(BP_VQB_QUERY_RETRY_INTERVAL_STEP, c.value);
        EXPECT_EQ(hbdRetrySleep(), c.want) << (c.value ? c.value : "(unset)");
    }
    EXPECT_EQ(isApiVerbose(), 1);
    setParam(BP_VQB_API_VERBOSE, "N");
    EXPECT_EQ(isApiVerbose(), 0);
}

TEST(RouteSettings, TriesAreReadOnce) {
    struct Case {
        const char *value;
        int want;
    } cases[] = {{nullptr, INT_MAX}, {"3", 3}, {"0", 0}, {"abc", 0}};
    for (const auto &c : cases) {
        BatchEnv env;
        if (c.value != nullptr) env.env.set("VQB_NTRIES", c.value);
        resetMasterRoute_();
        EXPECT_EQ(getVqbNtries(), c.want);
        env.env.set("VQB_NTRIES", "77");
        EXPECT_EQ(getVqbNtries(), c.want);
    }
}

// ---- The master host ----

TEST(MasterName, PluginNamesTheMasterAndTheCacheKeepsIt) {
    NEED_PLUGIN();
    BatchEnv env;
    ASSERT_TRUE(env.init());
    env.env.set("VQTEST_MASTER_NAME", "hostA");
    ASSERT_NE(getMasterName(), nullptr);
    EXPECT_STREQ(getMasterName(), "hostA");
    env.env.set("VQTEST_MASTER_NAME", "hostB");
    EXPECT_STREQ(getMasterName(), "hostB");  // no caching: asked every time

    _cacheMasterName();
    env.env.set("VQTEST_MASTER_NAME", "hostC");
    EXPECT_STREQ(getMasterName(), "hostB");
    clearCachedMasterName();
    EXPECT_STREQ(getMasterName(), "hostC");  // caching stays on
    env.env.set("VQTEST_MASTER_NAME", "hostD");
    EXPECT_STREQ(getMasterName(), "hostC");
}

// No information daemon is reachable here (its port is not configured), so
// the fall-back fails at once, without notices or pauses.
void fallBack(bool plugin, const char *answer) {
    NEED_PLUGIN();
    BatchEnv env("", plugin);
    if (answer != nullptr) env.env.set("VQTEST_MASTER_NAME", answer);
    ASSERT_TRUE(env.init());
    vqtest::CaptureFd err(2);
    EXPECT_EQ(getMasterName(), nullptr);
    EXPECT_EQ(vqberrno, 53);
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(sleeps().empty());
}

TEST(MasterName, NoPluginFallsBackToTheInformationDaemon) { fallBack(false, nullptr); }
TEST(MasterName, PluginWithoutAnAnswerFallsBackToTheInformationDaemon) { fallBack(true, ""); }

// ---- callhbd and callmaster ----

class Route : public ::testing::Test {
protected:
    // Starts the master peer and the library with VQB_HBD_PORT pointing at it.
    void start(const std::string &script, const std::string &conf = "") {
        NEED_PLUGIN();
        ASSERT_TRUE(master.start(script));
        env = std::make_unique<BatchEnv>("VQB_HBD_PORT=" + portText(master) + "\n" + conf);
    }
    void init() { ASSERT_TRUE(env->init()); }

    vqtest::TestPeer master;
    std::unique_ptr<BatchEnv> env;
};

TEST_F(Route, QueryBusyRetriesWithGrowingPauses) {
    std::string script;
    for (int i = 0; i < 3; i++) script += handshakeBlock() + replyBlock(230);
    script += handshakeBlock() + replyBlock(0, "00 00 00 05", 4);
    start(script);
    if (IsSkipped()) return;
    init();
    Request r(6);
    vqtest::CaptureFd err(2);
    int cc = callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr);
    EXPECT_EQ(cc, 4);
    EXPECT_EQ(r.hdr.opCode, 0);
    const char *notice = "Batch system concurrent job query limit exceeded. VQD is retrying. Please wait ...\n";
    EXPECT_EQ(err.text(), std::string(notice) + "retrying in 1 second(s).\n" + notice + "retrying in 2 second(s).\n" +
                              notice + "retrying in 3 second(s).\n");
    EXPECT_EQ(sleeps(), (std::vector<int>{1000, 2000, 3000}));
}

TEST_F(Route, QueryBusyPausesScaleWithTheStepAndTheNoticeCanBeReplaced) {
    start(handshakeBlock() + replyBlock(615) + handshakeBlock() + replyBlock(230) + handshakeBlock() + replyBlock(0),
          "VQB_QUERY_RETRY_INTERVAL_STEP=2\nVQB_HBD_QUERY_RETRY_MSG=\"busy, hold on\"\n");
    if (IsSkipped()) return;
    init();
    Request r(2);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(err.text(), "Batch system concurrent query limit exceeded ... busy, hold on\n");
    EXPECT_EQ(sleeps(), (std::vector<int>{2000, 4000}));
}

TEST_F(Route, BusyRetriesEndAfterVqbNtries) {
    start(handshakeBlock() + replyBlock(230) + handshakeBlock() + replyBlock(230));
    if (IsSkipped()) return;
    env->env.set("VQB_NTRIES", "2");
    init();
    Request r(6);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(r.hdr.opCode, 230);
    const char *notice = "Batch system concurrent job query limit exceeded. VQD is retrying. Please wait ...\n";
    EXPECT_EQ(err.text(), std::string(notice) + "retrying in 1 second(s).\n" + notice + "\n");
    EXPECT_EQ(sleeps(), (std::vector<int>{1000}));
}

TEST_F(Route, ControlRequestAnsweredBusyIsNotRetried) {
    start(handshakeBlock() + replyBlock(230));
    if (IsSkipped()) return;
    init();
    Request r(8);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(r.hdr.opCode, 230);
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(sleeps().empty());
    master.stop();
    EXPECT_EQ(master.requests().size(), 2u);
}

TEST_F(Route, RejectedHostIsRetriedOnceWithoutNotice) {
    start(handshakeBlock(34) + handshakeBlock() + replyBlock(0));
    if (IsSkipped()) return;
    init();
    Request r(8);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callhbd(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(r.hdr.opCode, 0);
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(sleeps().empty());
    master.stop();
    auto reqs = master.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[2].bytes, r.bytes);
}

TEST_F(Route, RejectedTwiceFailsWith34) {
    start(handshakeBlock(34) + handshakeBlock(34) + handshakeBlock());
    if (IsSkipped()) return;
    init();
    Request r(8);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callhbd(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, 34);
    EXPECT_EQ(err.text(), "");
}

TEST_F(Route, RefusedMasterPrintsTheDownNoticeAndWaitsTheConnectTimeOut) {
    start("refuse tcp\n");
    if (IsSkipped()) return;
    env->env.set("VQB_NTRIES", "3");
    init();
    Request r(8);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, 65);
    EXPECT_EQ(err.text(), "VQD is down. Please wait ...\nVQD is down. Please wait ...\n");
    EXPECT_EQ(sleeps(), (std::vector<int>{10000, 10000}));
}

// With a connect time-out of 0 ("abc") the down case would not wait; a
// connection closed during the handshake fails at once: both pause at least
// one step before the next try.
void immediateFailure(const std::string &script, int want, const char *notice) {
    NEED_PLUGIN();
    vqtest::TestPeer master;
    ASSERT_TRUE(master.start(script));
    BatchEnv e("VQB_HBD_PORT=" + portText(master) + "\nVQB_API_CONNTIMEOUT=abc\n");
    e.env.set("VQB_NTRIES", "2");
    ASSERT_TRUE(e.init());
    ASSERT_EQ(_vqb_conntimeout, 0);
    Request r(8);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callhbd(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, want);
    EXPECT_EQ(err.text(), notice);
    EXPECT_EQ(sleeps(), (std::vector<int>{1000}));
}

TEST(RouteRetry, RefusedWithoutConnectTimeOutStillPauses) {
    immediateFailure("refuse tcp\n", 65, "VQD is down. Please wait ...\n");
}

TEST(RouteRetry, ClosedDuringHandshakePauses) {
    immediateFailure("request\nclose\nrequest\nclose\n", 53, "Cannot connect to VQD. Please wait ...\n");
}

// A submission (sent without handshake) that went out whole to a daemon
// answering only after the receive time-out, on the port named by `key`
// (the master's, or the broker's): the daemon gets one copy and the failed
// wait is reported.
void lateReplyToSubmission(const char *key) {
    NEED_PLUGIN();
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("request op 1 repeat\ndelay 2500\nreply " + hdrHex(0) + "\n"));
    BatchEnv e(std::string(key) + "=" + portText(peer) + "\nVQB_API_RECVTIMEOUT=1\n");
    e.env.set("VQB_NTRIES", "3");
    e.env.set("JR_NTRIES", "3");
    ASSERT_TRUE(e.init());
    Request r(1);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, 53);
    EXPECT_EQ(vqerrno, 12);
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(sleeps().empty());
    peer.stop();
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].bytes, r.bytes);
}

TEST(RouteRetry, DeliveredSubmissionIsNotSentAgainAfterALateReply) { lateReplyToSubmission("VQB_HBD_PORT"); }
TEST(Broker, DeliveredSubmissionIsNotSentAgainAfterALateReply) { lateReplyToSubmission("VQB_JOBRELAY_PORT"); }

TEST_F(Route, NamedClusterWithoutInformationDaemonIs83) {
    start("");
    if (IsSkipped()) return;
    init();
    Request r(8);
    EXPECT_EQ(callhbd("c2", r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, 83);
}

// Takes every descriptor the process may still open (under a lowered limit)
// and gives them back when it goes.
class NoDescriptorsLeft {
public:
    NoDescriptorsLeft() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
    }
    ~NoDescriptorsLeft() {
        for (int fd : taken_) close(fd);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

// A process out of descriptors fails at once with the system's reason: no
// notice that the master is unreachable, no pause, no second try.
TEST_F(Route, NoDescriptorForTheSocketIsALocalFailure) {
    start(handshakeBlock() + replyBlock(0));
    if (IsSkipped()) return;
    env->env.set("VQB_NTRIES", "4");  // bounds the tries of a library that would retry
    init();
    Request first(6);
    ASSERT_EQ(callmaster(nullptr, first.data(), first.len(), &first.reply, &first.hdr, nullptr, 0, nullptr),
              0);
    Request r(6);
    vqtest::CaptureFd err(2);
    int cc;
    std::string why;
    {
        NoDescriptorsLeft full;
        cc = callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr);
        why = vqb_sysmsg();
    }
    EXPECT_EQ(cc, -1);
    EXPECT_EQ(vqberrno, 54);
    EXPECT_EQ(why, "System call failed: Too many open files");
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(sleeps().empty());
    master.stop();
    EXPECT_EQ(master.requests().size(), 2u);  // only the first call's
}

// ---- The job query broker ----

// A job query with a broker port configured: through the broker unless
// JR_NTRIES is "0".
void brokerSwitch(const char *jrNtries, bool viaBroker) {
    NEED_PLUGIN();
    vqtest::TestPeer hubd, broker;
    ASSERT_TRUE(hubd.start(handshakeBlock() + replyBlock(0)));
    ASSERT_TRUE(broker.start(handshakeBlock() + replyBlock(0)));
    BatchEnv e("VQB_HBD_PORT=" + portText(hubd) + "\nVQB_JOBRELAY_PORT=" + portText(broker) + "\n");
    if (jrNtries != nullptr) e.env.set("JR_NTRIES", jrNtries);
    ASSERT_TRUE(e.init());
    Request r(2);
    EXPECT_EQ(callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), 0) << vqberrno;
    hubd.stop();
    broker.stop();
    EXPECT_EQ(broker.requests().size(), viaBroker ? 2u : 0u);
    EXPECT_EQ(hubd.requests().size(), viaBroker ? 0u : 2u);
}

TEST(Broker, UnsetTriesGoThroughTheBroker) { brokerSwitch(nullptr, true); }
TEST(Broker, CountedTriesGoThroughTheBroker) { brokerSwitch("2", true); }
TEST(Broker, ZeroTriesGoStraightToTheMaster) { brokerSwitch("0", false); }

TEST_F(Route, BrokerWithoutMasterIsRetriedAndALastFailureKeeps381) {
    NEED_PLUGIN();
    vqtest::TestPeer broker;
    ASSERT_TRUE(broker.start(handshakeBlock() + replyBlock(381) + handshakeBlock() + replyBlock(381)));
    BatchEnv e("VQB_JOBRELAY_PORT=" + portText(broker) + "\n");
    e.env.set("JR_NTRIES", "2");
    ASSERT_TRUE(e.init());
    Request r(2);
    vqtest::CaptureFd err(2);
    EXPECT_EQ(callmaster(nullptr, r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, 381);
    EXPECT_EQ(err.text(), "jobrelay could not reach the hubd ... still trying\n");
    EXPECT_EQ(sleeps(), (std::vector<int>{10000}));
}

TEST_F(Route, NamedClusterNeverUsesTheBroker) {
    NEED_PLUGIN();
    vqtest::TestPeer broker;
    ASSERT_TRUE(broker.start(handshakeBlock() + replyBlock(0)));
    BatchEnv e("VQB_JOBRELAY_PORT=" + portText(broker) + "\n");
    ASSERT_TRUE(e.init());
    Request r(2);
    EXPECT_EQ(callmaster("c2", r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, 83);
    broker.stop();
    EXPECT_TRUE(broker.requests().empty());
}

// ---- Host daemons and the policy daemon ----

TEST(HostDaemon, NoHandshakeAndNoRetry) {
    NEED_PLUGIN();
    vqtest::TestPeer nbd;
    ASSERT_TRUE(nbd.start(replyBlock(0)));
    BatchEnv e("VQB_NBD_PORT=" + std::to_string(nbd.port()) + "\n");
    ASSERT_TRUE(e.init());
    Request r(300);
    EXPECT_EQ(cmdCallNBD_("localhost", r.data(), r.len(), &r.reply, &r.hdr, nullptr), 0);
    nbd.stop();
    auto reqs = nbd.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].bytes, hexBytes("01 2c 00 00 1b 00 00 00 00 00 00 00 00 00 00 00"));

    vqtest::TestPeer refused;
    ASSERT_TRUE(refused.start("refuse tcp\n"));
    setParam(BP_VQB_NBD_PORT, std::to_string(refused.port()).c_str());
    vqtest::CaptureFd err(2);
    EXPECT_EQ(cmdCallNBD_("localhost", r.data(), r.len(), &r.reply, &r.hdr, nullptr), -1);
    EXPECT_EQ(vqberrno, 65);
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(sleeps().empty());
}

TEST(PolicyDaemon, UnknownClusterIs607) {
    BatchEnv e;
    ASSERT_TRUE(e.init());
    Request r(602);
    EXPECT_EQ(callgrl(r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, 607);
    setParam(BP_VQB_GRL_CLUSTER, "g1");
    EXPECT_EQ(callgrl(r.data(), r.len(), &r.reply, &r.hdr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqberrno, 53);  // the information daemon cannot be asked here
}
