// Queue, host, host-group and reconfiguration control against the loopback
// test daemons: the information daemon names the cluster and the master, a
// test hubd and a test noded record what arrives. Request bytes are checked
// against header, authentication block and body written by hand from the
// field tables.
#include "batch/core/control_req.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

using bctest::BatchEnv;
using bctest::handshakeBlock;
using bctest::hdrHex;
using bctest::kHandshakeHex;
using bctest::replyBlock;
using bctest::request;
using vqtest::hexBytes;
using vqtest::hexText;

namespace {

using vqtest::Bytes;
using vqtest::Wire;

// The controlReq body: operation, name, comment.
Bytes controlBody(int op, const std::string &name, const std::string &message) {
    return Wire().w(static_cast<uint32_t>(op)).s(name).s(message).b;
}

class Control : public ::testing::Test {
protected:
    // Cluster "clA"; master "localhost".
    void SetUp() override { ASSERT_TRUE(bctest::startClusterKio(kio, &kioPort_)); }

    // Starts the test hubd and noded with their scripts and the library.
    void start(const std::string &hubdScript, const std::string &nodedScript = "") {
        ASSERT_TRUE(hubd.start(hubdScript));
        ASSERT_TRUE(noded.start(nodedScript));
        env = std::make_unique<BatchEnv>(bctest::masterConf(hubd.port(), kioPort_, noded.port()), false);
        ASSERT_TRUE(bctest::startAsLocalHost(*env, "127.0.0.1 localhost\n127.0.0.1 h1\n"));
    }

    // What the test hubd received after the handshake, one request.
    Bytes masterRequest() { return bctest::requestAfterHandshake(hubd); }

    static std::string envOf(const char *name) {
        const char *v = getenv(name);
        return v != nullptr ? v : "(unset)";
    }

    int kioPort_ = 0;
    vqtest::TestPeer kio, hubd, noded;
    std::unique_ptr<BatchEnv> env;
};

// ---- Argument checks: nothing is sent ----

TEST(ControlArgs, BadArgumentsFailBeforeAnythingIsSent) {
    std::string q254(254, 'q'), q255(255, 'q'), h255(255, 'h'), h256(256, 'h');
    char q[] = "q";
    queueCtrlReq noName{nullptr, 1, nullptr};
    queueCtrlReq op0{q, 0, nullptr}, op5{q, 5, nullptr};
    queueCtrlReq longName{q255.data(), 1, nullptr};
    hostCtrlReq hop0{q, 0, nullptr}, hop5{q, 5, nullptr}, hostLong{h256.data(), 1, nullptr};
    char g[] = "hg", m[] = "";
    hgCtrlReq hgBad{3, g, 0, nullptr, m}, hgOk{1, g, 0, nullptr, m};
    hgCtrlReply reply{};
    struct Case {
        const char *what;
        int (*call)(void *, void *);
        void *a, *b;
        int err;
    } cases[] = {
        {"queue: none", [](void *, void *) { return vqb_queuecontrol(nullptr); }, nullptr, nullptr, 35},
        {"queue: no name", [](void *a, void *) { return vqb_queuecontrol(static_cast<queueCtrlReq *>(a)); }, &noName,
         nullptr, 19},
        {"queue: op 0", [](void *a, void *) { return vqb_queuecontrol(static_cast<queueCtrlReq *>(a)); }, &op0,
         nullptr, 35},
        {"queue: op 5", [](void *a, void *) { return vqb_queuecontrol(static_cast<queueCtrlReq *>(a)); }, &op5,
         nullptr, 35},
        {"queue: 255 characters", [](void *a, void *) { return vqb_queuecontrol(static_cast<queueCtrlReq *>(a)); },
         &longName, nullptr, 18},
        {"host: none", [](void *, void *) { return vqb_hostcontrol(nullptr); }, nullptr, nullptr, 35},
        {"host: op 0", [](void *a, void *) { return vqb_hostcontrol(static_cast<hostCtrlReq *>(a)); }, &hop0,
         nullptr, 35},
        {"host: op 5", [](void *a, void *) { return vqb_hostcontrol(static_cast<hostCtrlReq *>(a)); }, &hop5,
         nullptr, 35},
        {"host: 256 characters", [](void *a, void *) { return vqb_hostcontrol(static_cast<hostCtrlReq *>(a)); },
         &hostLong, nullptr, 35},
        {"host group: op 3",
         [](void *a, void *b) { return vqb_hghostcontrol(static_cast<hgCtrlReq *>(a), static_cast<hgCtrlReply *>(b)); },
         &hgBad, &reply, 35},
        {"host group: no reply record",
         [](void *a, void *) { return vqb_hghostcontrol(static_cast<hgCtrlReq *>(a), nullptr); }, &hgOk, nullptr,
         35},
        {"host group: none", [](void *, void *b) { return vqb_hghostcontrol(nullptr, static_cast<hgCtrlReply *>(b)); },
         nullptr, &reply, 35},
        {"reconfig: none", [](void *, void *) { return vqb_reconfig(nullptr); }, nullptr, nullptr, 35},
    };
    for (const Case &c : cases) {
        vqberrno = 0;
        EXPECT_EQ(c.call(c.a, c.b), -1) << c.what;
        EXPECT_EQ(vqberrno, c.err) << c.what;
    }
}

TEST(ControlArgs, SplitHostCluster) {
    char a[] = "h1@c2", b[] = "h1", c[] = "", d[] = "@c", e[] = "h@";
    EXPECT_STREQ(splitHostCluster(a), "c2");
    EXPECT_STREQ(a, "h1");
    EXPECT_EQ(splitHostCluster(b), nullptr);
    EXPECT_STREQ(b, "h1");
    EXPECT_EQ(splitHostCluster(c), nullptr);
    EXPECT_EQ(splitHostCluster(nullptr), nullptr);
    EXPECT_STREQ(splitHostCluster(d), "c");
    EXPECT_STREQ(d, "");
    EXPECT_STREQ(splitHostCluster(e), "");
}

// ---- Exchanges ----

TEST_F(Control, QueueControlGoesToTheMasterWithCode8) {
    start(handshakeBlock() + replyBlock(0));
    char q[] = "normal", m[] = "hi";
    queueCtrlReq req{q, QUEUE_CLOSED, m};
    ASSERT_EQ(vqb_queuecontrol(&req), 0) << vqb_sysmsg();
    EXPECT_EQ(vqberrno, 0);
    EXPECT_EQ(envOf("VQD_IDGATE_SERVER"), "hubd@clA");
    EXPECT_EQ(hexText(masterRequest()), hexText(request(8, controlBody(2, "normal", "hi"))));
}

TEST_F(Control, QueueNameOf254CharactersIsSentAndNoCommentIsTheEmptyText) {
    start(handshakeBlock() + replyBlock(0));
    std::string q254(254, 'q');
    queueCtrlReq req{q254.data(), QUEUE_ACTIVATE, nullptr};
    ASSERT_EQ(vqb_queuecontrol(&req), 0) << vqb_sysmsg();
    EXPECT_EQ(hexText(masterRequest()), hexText(request(8, controlBody(3, q254, ""))));
}

TEST_F(Control, ReplyStatusBecomesTheBatchError) {
    start(handshakeBlock() + replyBlock(20) + handshakeBlock() + replyBlock(230));
    char q[] = "night";
    queueCtrlReq req{q, QUEUE_OPEN, nullptr};
    EXPECT_EQ(vqb_queuecontrol(&req), -1);
    EXPECT_EQ(vqberrno, 20);
    // A busy master is not retried for a control request.
    EXPECT_EQ(vqb_queuecontrol(&req), -1);
    EXPECT_EQ(vqberrno, 230);
    hubd.stop();
    EXPECT_EQ(hubd.requests().size(), 4u);
    EXPECT_TRUE(bctest::sleeps().empty());
}

TEST_F(Control, HostRestartGoesStraightToTheHostDaemonWithoutHandshake) {
    start("", replyBlock(0));
    char h[] = "h1";
    hostCtrlReq req{h, HOST_REBOOT, nullptr};
    ASSERT_EQ(vqb_hostcontrol(&req), 0) << vqb_sysmsg();
    EXPECT_EQ(envOf("VQD_IDGATE_SERVER"), "noded");
    noded.stop();
    auto reqs = noded.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(hexText(reqs[0].bytes), hexText(request(300, controlBody(3, "h1", ""))));
    hubd.stop();
    EXPECT_TRUE(hubd.requests().empty());
}

TEST_F(Control, HostShutdownIsCode301AndItsStatusIsReported) {
    start("", replyBlock(51));
    char h[] = "h1", m[] = "maintenance";
    hostCtrlReq req{h, HOST_SHUTDOWN, m};
    EXPECT_EQ(vqb_hostcontrol(&req), -1);
    EXPECT_EQ(vqberrno, 51);
    noded.stop();
    auto reqs = noded.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(hexText(reqs[0].bytes), hexText(request(301, controlBody(4, "h1", "maintenance"))));
}

TEST_F(Control, HostCloseOfTheLocalHostGoesToTheMasterWithCode10) {
    start(handshakeBlock() + replyBlock(0));
    hostCtrlReq req{nullptr, HOST_CLOSE, nullptr};
    ASSERT_EQ(vqb_hostcontrol(&req), 0) << vqb_sysmsg();
    EXPECT_EQ(envOf("VQD_IDGATE_SERVER"), "hubd@clA");
    EXPECT_EQ(hexText(masterRequest()), hexText(request(10, controlBody(2, "hlocal", ""))));
}

TEST_F(Control, ReconfigCarriesItsKindInTheHeaderAndGoesStraightToTheMaster) {
    start(handshakeBlock() + replyBlock(0) + handshakeBlock() + replyBlock(230));
    char n[] = "", m[] = "new queues";
    controlReq req{1, n, m};
    ASSERT_EQ(vqb_reconfig(&req), 0) << vqb_sysmsg();
    controlReq restart{3, n, m};
    EXPECT_EQ(vqb_reconfig(&restart), -1);
    EXPECT_EQ(vqberrno, 230);  // no busy retry
    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(hexText(reqs[1].bytes), hexText(request(9, controlBody(1, "", "new queues"), 1)));
    EXPECT_EQ(hexText(reqs[3].bytes), hexText(request(9, controlBody(3, "", "new queues"), 3)));
}

TEST_F(Control, ReconfigWithANullTextIsAnEncodingError) {
    start("");
    char n[] = "";
    controlReq req{1, n, nullptr};
    EXPECT_EQ(vqb_reconfig(&req), -1);
    EXPECT_EQ(vqberrno, 61);
    hubd.stop();
    EXPECT_TRUE(hubd.requests().empty());
}

const char kHgReplyHex[] =
    "00 00 00 01 00 00 00 01  00 00 00 02 68 31 00 00  00 00 00 02 68 39 00 00  00 00 00 ee";

TEST_F(Control, HostGroupChangeSendsTheRecordAndDecodesTheReply) {
    start(handshakeBlock() + replyBlock(0, kHgReplyHex, 28));
    char g[] = "hg1", h1[] = "h1", h9[] = "h9", m[] = "m";
    char *hosts[] = {h1, h9};
    hgCtrlReq req{HGCTRL_ADD, g, 2, hosts, m};
    hgCtrlReply reply{};
    ASSERT_EQ(vqb_hghostcontrol(&req, &reply), 0) << vqb_sysmsg();
    ASSERT_EQ(reply.numSucc, 1);
    ASSERT_EQ(reply.numFail, 1);
    EXPECT_STREQ(reply.succHosts[0], "h1");
    EXPECT_STREQ(reply.failHosts[0], "h9");
    EXPECT_EQ(reply.failReasons[0], 238);
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    xdr_hgCtrlReply(&x, &reply, nullptr);

    Bytes body = Wire().w(1).s("hg1").w(2).s("h1").s("h9").s("m").b;
    EXPECT_EQ(hexText(masterRequest()), hexText(request(49, body)));
}

TEST_F(Control, HostGroupRefusalLeavesTheReplyUntouched) {
    start(handshakeBlock() + replyBlock(251, kHgReplyHex, 28) + handshakeBlock() + replyBlock(0) +
          handshakeBlock() + replyBlock(0, "00 00 00 05 00 00 00 00", 8));
    char g[] = "hg1", m[] = "";
    hgCtrlReq req{HGCTRL_REMOVE, g, 0, nullptr, m};
    char marker[] = "untouched";
    char *succ[] = {marker};
    hgCtrlReply reply{7, 9, succ, nullptr, nullptr};
    EXPECT_EQ(vqb_hghostcontrol(&req, &reply), -1);
    EXPECT_EQ(vqberrno, 251);
    EXPECT_EQ(reply.numSucc, 7);
    EXPECT_EQ(reply.numFail, 9);
    EXPECT_EQ(reply.succHosts, succ);

    // Status 0 without the reply body, and a body that does not decode.
    EXPECT_EQ(vqb_hghostcontrol(&req, &reply), -1);
    EXPECT_EQ(vqberrno, 61);
    hgCtrlReply bad{};
    EXPECT_EQ(vqb_hghostcontrol(&req, &bad), -1);
    EXPECT_EQ(vqberrno, 61);
    EXPECT_EQ(bad.succHosts, nullptr);
    EXPECT_EQ(bad.numSucc, 0);
}

TEST_F(Control, ManyHostsStillFitTheRequest) {
    start(handshakeBlock() + replyBlock(0, "00 00 00 00 00 00 00 00", 8));
    std::vector<std::string> names;
    std::vector<char *> hosts;
    for (int i = 0; i < 600; i++) names.push_back("node" + std::to_string(i) + ".example.com");
    for (auto &n : names) hosts.push_back(n.data());
    char g[] = "big", m[] = "";
    hgCtrlReq req{HGCTRL_ADD, g, static_cast<int32_t>(hosts.size()), hosts.data(), m};
    hgCtrlReply reply{};
    ASSERT_EQ(vqb_hghostcontrol(&req, &reply), 0) << vqb_sysmsg();
    Wire body;
    body.w(1).s("big").w(600);
    for (auto &n : names) body.s(n);
    body.s("");
    EXPECT_EQ(masterRequest(), request(49, body.b));
}

}  // namespace
