// The queries of the global policy daemon, of guaranteed resource pools and
// of groups and compute units, against the loopback peer playing gruled and
// hubd: request bytes written by hand from the field tables, the statuses
// whose bodies are decoded, and the refusals made before anything is sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/hosts/kio_msg_cluster.h"
#include "base/hosts/kio_msg_host.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/extras/grl_ctrl.h"
#include "batch/extras/group_query.h"
#include "batch/extras/guar_pool.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

namespace {

using bctest::handshakeBlock;
using bctest::replyBlock;
using vqtest::Bytes;
using vqtest::Wire;

std::string hex(const Bytes &b) { return vqtest::hexText(std::vector<uint8_t>(b.begin(), b.end())); }

// A policy daemon reply block (no handshake) to the request `code`.
std::string grlBlock(int code, int status, const Bytes &body = {}) {
    return "request tcp op " + std::to_string(code) + "\nreply " +
           bctest::hdrHex(status, static_cast<unsigned>(body.size())) + " " + hex(body) + "\n";
}


// The information daemon's record of cluster clA, master localhost, as it
// answers a cluster query (code 9) on TCP.
std::string clusterRecordBlock() {
    shortVqInfo tables{};
    shortCInfo c{};
    strcpy(c.clusterName, "clA");
    strcpy(c.masterName, "localhost");
    c.status = 1;
    clusterInfoReply r{};
    r.nClus = 1;
    r.tables = &tables;
    r.entries = &c;
    std::vector<char> buf(65536);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    RUKHeader h{};
    h.version = 26;
    EXPECT_TRUE(xdr_clusterInfoReply(&x, &r, &h));
    const unsigned n = xdr_getpos(&x);
    xdr_destroy(&x);
    return "request tcp op 9 repeat\nreply " + bctest::kioHeader(static_cast<int>(n)) + " " +
           vqtest::hexText(std::vector<uint8_t>(buf.begin(), buf.begin() + n)) + "\n";
}

// The library against a policy daemon of cluster clA: the information
// daemon (UDP and TCP) names the cluster, lists clA and clB, and gives clA's
// master; the policy daemon listens on VQB_GRL_PORT.
class PolicyDaemon : public ::testing::Test {
protected:
    void start(const std::string &gruledScript, const std::string &moreConf = "") {
        // The policy daemon answers the handshake before each request.
        ASSERT_TRUE(gruled.start("request tcp op 1024 repeat\nreply " + bctest::hdrHex(1023) + "\n" + gruledScript));
        int kioPort = vqtest::reservedPort();
        ASSERT_GT(kioPort, 0);
        vqtest::PeerOptions o;
        o.tcp = true;
        o.udp = true;
        o.port = kioPort;
        ASSERT_TRUE(kio.start(bctest::kioClusterScript(kioPort) +
                                  "request udp op 12 repeat\nreply " + bctest::kioHeader(20) +
                                  " 00 00 00 02 00 00 00 03 63 6c 41 00 00 00 00 03 63 6c 42 00\n" +
                                  clusterRecordBlock(),
                              o));
        env = std::make_unique<bctest::BatchEnv>(bctest::masterConf(1, kioPort) + "VQB_GRL_CLUSTER=clA\nVQB_GRL_PORT=" +
                                                     std::to_string(gruled.port()) + "\n" + moreConf,
                                                 false);
        env->dir.write("hosts", "127.0.0.1 localhost\n");
        for (const char *k : {"VQD_IDGATE_SERVER", "VQD_IDGATE_CLIENT", "VQD_IDGATE_CLUSTERNAME", "VQD_ZQ", "VQD_AUTH"})
            env->env.unset(k);
        ASSERT_TRUE(env->init());
    }
    std::vector<Bytes> sent() {
        gruled.stop();
        std::vector<Bytes> out;
        for (const auto &r : gruled.requests())
            if (r.bytes != vqtest::hexBytes(bctest::kHandshakeHex)) out.push_back(Bytes(r.bytes.begin(), r.bytes.end()));
        return out;
    }
    void TearDown() override { grlQueryCleanup_(); }

    vqtest::TestPeer kio, gruled;
    std::unique_ptr<bctest::BatchEnv> env;
};

TEST_F(PolicyDaemon, FairshareConfNamesTheUnknownPolicy) {
    Bytes conf = Wire().w(0).w(1).elem(Wire().s("p1").w(2).s("u1").s("u2").w(3).w(4).s("t")).b;
    start(grlBlock(603, 602, Wire().w(1).w(0).b) + grlBlock(603, 0, conf));
    char *names[] = {const_cast<char *>("p1"), const_cast<char *>("nope")};
    int count = 2;
    EXPECT_EQ(vqb_globalFairshareConf(names, &count), nullptr);
    EXPECT_EQ(vqberrno, 602);
    EXPECT_EQ(count, 1);
    count = 0;
    globalFairshareConfEnt *e = vqb_globalFairshareConf(nullptr, &count);
    ASSERT_NE(e, nullptr) << vqberrno;
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(e[0].name, "p1");
    EXPECT_STREQ(e[0].members[1], "u2");
    auto reqs = sent();
    ASSERT_EQ(reqs.size(), 2u);
    // Header (code 603, no authentication block), then the names.
    Bytes body = Wire().w(2).s("p1").s("nope").b;
    Bytes want = vqtest::cat({vqtest::hexBytes(bctest::hdrHex(603, static_cast<unsigned>(body.size()))), body});
    EXPECT_EQ(hex(reqs[0]), hex(want));
}

TEST_F(PolicyDaemon, LoadAndStatus) {
    Bytes status = Wire().w(0xffffffff).s("a").s("b").w(1).elem(Wire().s("e").w(1).elem(Wire().s("i").w(9))).b;
    start(grlBlock(605, 603) + grlBlock(604, 0, status) + grlBlock(604, 602, Wire().w(3).b));
    int count = 0;
    char cluster[] = "clB";
    EXPECT_EQ(vqb_globalFairshareLoad(nullptr, &count, cluster), nullptr);
    EXPECT_EQ(vqberrno, 603);
    EXPECT_EQ(count, 0);

    globalPolicyStatusReq req{GPOLICY_STATUS_ALL, 0, nullptr};
    int bad = -5;
    globalPolicyStatus *s = vqb_globalPolicyStatus(&req, &bad);
    ASSERT_NE(s, nullptr) << vqberrno;
    EXPECT_STREQ(s->text2, "b");
    ASSERT_EQ(s->numEnts, 1);
    EXPECT_EQ(s->ents[0].items[0].value, 9);
    char *names[] = {const_cast<char *>("x")};
    globalPolicyStatusReq named{GPOLICY_STATUS_NAMED, 1, names};
    EXPECT_EQ(vqb_globalPolicyStatus(&named, &bad), nullptr);
    EXPECT_EQ(vqberrno, 602);
    EXPECT_EQ(bad, 3);
    auto reqs = sent();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(hex(Bytes(reqs[0].begin() + 16, reqs[0].end())), hex(Wire().w(0).s("clB").b));
    EXPECT_EQ(hex(Bytes(reqs[1].begin() + 16, reqs[1].end())), hex(Wire().w(1).b));
    EXPECT_EQ(hex(Bytes(reqs[2].begin() + 16, reqs[2].end())), hex(Wire().w(2).w(1).s("x").b));
}

TEST_F(PolicyDaemon, RestartCarriesTheMessage) {
    start(grlBlock(602, 0));
    ASSERT_EQ(vqb_grlCtrl(GRL_CTRL_RESTART, "qzctl grlrestart", 7), 0) << vqberrno;
    auto reqs = sent();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(hex(Bytes(reqs[0].begin(), reqs[0].begin() + 2)), "02 5a");
    Bytes tail = Wire().w(0).s("qzctl grlrestart").w(0).b;
    EXPECT_EQ(hex(Bytes(reqs[0].end() - tail.size(), reqs[0].end())), hex(tail));
}

TEST_F(PolicyDaemon, NotAMasterCandidate) {
    start("", "VQD_MASTER_LIST=hostZ\n");
    EXPECT_EQ(vqb_grlCtrl(GRL_CTRL_RESTART, "x", 0), -1);
    EXPECT_EQ(vqberrno, 606);
    EXPECT_TRUE(sent().empty());
}

class DaemonQueries : public bctest::MasterTest {
protected:
    // The master doubles as the policy daemon of cluster clA.
    void startBoth(const std::string &script) {
        startMaster(script);
        bctest::setParam(BP_VQB_GRL_CLUSTER, "clA");
        bctest::setParam(BP_VQB_GRL_PORT, std::to_string(hubd.port()).c_str());
    }
    // The requests received, handshakes left out.
    std::vector<Bytes> sent() { return bctest::requestsPastHandshakes(hubd); }
    void TearDown() override {
        grlQueryCleanup_();
        groupQueryCleanup_();
    }
};

TEST_F(DaemonQueries, RefusedWithoutContact) {
    startBoth("");
    globalPolicyStatusReq none{0, 0, nullptr};
    EXPECT_EQ(vqb_globalPolicyStatus(&none, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 35);
    globalPolicyStatusReq badNames{GPOLICY_STATUS_NAMED, 2, nullptr};
    EXPECT_EQ(vqb_globalPolicyStatus(&badNames, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 35);
    int count = -1;
    EXPECT_EQ(vqb_globalFairshareConf(nullptr, &count), nullptr);
    EXPECT_EQ(vqberrno, 35);
    count = 1;
    EXPECT_EQ(vqb_globalFairshareLoad(nullptr, &count, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(vqb_grlCtrl(1, "x", 0), -1);
    EXPECT_EQ(vqberrno, 35);
    bctest::setParam(BP_VQB_GRL_CLUSTER, "clZ");
    EXPECT_EQ(vqb_grlCtrl(GRL_CTRL_RESTART, "x", 0), -1);
    EXPECT_EQ(vqberrno, 605);
    count = 4097;
    EXPECT_EQ(vqb_hostgrpinfo(nullptr, &count, 0), nullptr);
    EXPECT_EQ(vqberrno, 35);
    count = 0;
    EXPECT_EQ(vqb_cu_info(nullptr, &count, GRP_INFO_CU, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_TRUE(sent().empty());
}

// One group as the master sends it at version 27.
Bytes group(const std::string &name, const std::string &members) {
    return Wire().s(name).s(members).w(0).w(0).s("").w(0).w(0).b;
}

TEST_F(DaemonQueries, GroupsWithUnknownNamesStillReturn) {
    Bytes two = Wire().w(2).elem(group("g1", "a b")).elem(group("g2", "c")).b;
    Bytes one = Wire().w(1).elem(group("g3", "d")).b;
    startBoth(handshakeBlock() + replyBlock(28, hex(two), static_cast<unsigned>(two.size())) + handshakeBlock() +
              replyBlock(0, hex(one), static_cast<unsigned>(one.size())) + handshakeBlock() + replyBlock(5));
    char *names[] = {const_cast<char *>("g1"), const_cast<char *>("g2"), const_cast<char *>("gx")};
    int count = 3;
    groupInfoEnt *g = vqb_usergrpinfo(names, &count, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(vqberrno, 28);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(g[1].memberList, "c");
    // The next query replaces the kept entries.
    count = 0;
    g = vqb_hostgrpinfo(nullptr, &count, 0);
    ASSERT_NE(g, nullptr) << vqberrno;
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(g[0].group, "g3");
    count = 0;
    EXPECT_EQ(vqb_usergrpinfo(nullptr, &count, 0), nullptr);
    EXPECT_EQ(vqberrno, 5);
    EXPECT_EQ(count, 0);
    auto reqs = sent();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0][1], 7);  // request code 7
    // infoReq: options (user groups), three names, empty resReq.
    Bytes first = Wire().w(0x1).w(3).s("g1").s("g2").s("gx").s("").b;
    EXPECT_EQ(hex(Bytes(reqs[0].end() - first.size(), reqs[0].end())), hex(first));
    // No names: all groups (0x10) with the host-group bit.
    Bytes second = Wire().w(0x12).w(0).s("").b;
    EXPECT_EQ(hex(Bytes(reqs[1].end() - second.size(), reqs[1].end())), hex(second));
}

namespace {

int lateCalls = 0;
int lateRoutine(void) {
    ++lateCalls;
    return 0;
}

}  // namespace

// The queries register the release of their kept replies: a routine
// registered later under the same name is dropped (the first one wins), and
// the clean-up runs the queries' own.
TEST_F(DaemonQueries, KeptRepliesGoBackWithTheCleanUp) {
    Bytes one = Wire().w(1).elem(group("g1", "a")).b;
    startBoth(handshakeBlock() + replyBlock(0, hex(one), static_cast<unsigned>(one.size())));
    int count = 0;
    ASSERT_NE(vqb_usergrpinfo(nullptr, &count, 0), nullptr) << vqberrno;
    globalPolicyStatusReq badNames{GPOLICY_STATUS_NAMED, 2, nullptr};
    EXPECT_EQ(vqb_globalPolicyStatus(&badNames, nullptr), nullptr);  // refused after registering
    lateCalls = 0;
    register4cleanup(lateRoutine, "vqb_groupinfo");
    register4cleanup(lateRoutine, "vqb_globalPolicyQuery");
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(lateCalls, 0);
    // The registry starts anew: the names are free again.
    register4cleanup(lateRoutine, "vqb_groupinfo");
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(lateCalls, 1);
}

TEST_F(DaemonQueries, ComputeUnits) {
    Bytes cus = Wire().s("rack enclosure").elem(Wire().w(1).elem(group("cu1", "h1"))).b;
    Bytes empty = Wire().s("").elem(Wire().w(0)).b;
    startBoth(handshakeBlock() + replyBlock(0, hex(cus), static_cast<unsigned>(cus.size())) + handshakeBlock() +
              replyBlock(398, hex(empty), static_cast<unsigned>(empty.size())));
    int count = 0;
    char *text = nullptr;
    groupInfoEnt *g = vqb_cu_info(nullptr, &count, GRP_INFO_CU, &text);
    ASSERT_NE(g, nullptr) << vqberrno;
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(g[0].group, "cu1");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "rack enclosure");
    free(text);
    text = nullptr;
    EXPECT_EQ(vqb_cu_info(nullptr, &count, GRP_INFO_CU, &text), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text, nullptr);
}

TEST_F(DaemonQueries, GuaranteedPools) {
    startMaster(handshakeBlock() + replyBlock(0, "00 00 00 00", 4) + handshakeBlock() +
                replyBlock(0, "ff ff ff ff", 4) + handshakeBlock() + replyBlock(0) + handshakeBlock() +
                replyBlock(61));
    char *names[] = {const_cast<char *>("pool1")};
    guaranteedResourcePoolInfoReq req{1, names, nullptr};
    guaranteedResourcePoolEnt *pools = reinterpret_cast<guaranteedResourcePoolEnt *>(&req);
    int count = 9;
    ASSERT_EQ(vqb_guaranteedResourcePoolInfo(&req, &pools, &count), 0) << vqberrno;
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pools, nullptr);
    count = 9;
    ASSERT_EQ(vqb_guaranteedResourcePoolInfo(&req, &pools, &count), 0) << vqberrno;
    EXPECT_EQ(count, 0);  // a negative count is no entries
    // No body: both left as they were.
    count = 9;
    ASSERT_EQ(vqb_guaranteedResourcePoolInfo(&req, &pools, &count), 0) << vqberrno;
    EXPECT_EQ(count, 9);
    EXPECT_EQ(vqb_guaranteedResourcePoolInfo(&req, &pools, &count), -1);
    EXPECT_EQ(vqberrno, 61);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(vqb_guaranteedResourcePoolInfo(nullptr, &pools, &count), -1);
    EXPECT_EQ(vqberrno, 35);
    vqb_freeGuaranteedResourcePoolEntArray(nullptr, 3);
    auto reqs = sent();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0][0], 0);
    EXPECT_EQ(reqs[0][1], 135);
    Bytes body = Wire().w(1).s("pool1").s("").b;
    EXPECT_EQ(hex(Bytes(reqs[0].end() - body.size(), reqs[0].end())), hex(body));
}

}  // namespace
