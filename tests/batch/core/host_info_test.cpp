// The host query against a test hubd on loopback, plain and condensed:
// request bytes are compared with infoReq bodies written by hand, replies
// are host and group records written by hand from their field tables.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/hosts/name_service.h"
#include "batch/core/batch_errno.h"
#include "batch/core/host_info.h"
#include "batch/objmsg/msg_usergroup.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

using bctest::handshakeBlock;
using bctest::replyBlock;
using bctest::request;
using vqtest::Bytes;
using vqtest::hexText;
using vqtest::Wire;

namespace {

struct HostRow {
    std::string name;
    int status;
    int maxJobs;
    int numJobs;
    int numReserved;
};

// One version-27 host element without load indices: name, cpuFactor,
// windows, userJobLimit, maxJobs, numJobs, numRun, numSsusp, numUsusp,
// status, attributes, migThreshold, the two busy words, numReserved, five
// reported values, exit rate, reported value, message, no networks, affinity,
// no topology.
Bytes hostElem(const HostRow &h) {
    Wire e;
    e.s(h.name).f(1.0f).s("").w(7).w(static_cast<uint32_t>(h.maxJobs)).w(static_cast<uint32_t>(h.numJobs));
    e.w(1).w(0).w(0).w(static_cast<uint32_t>(h.status)).w(0).w(0).w(0).w(0);
    e.w(static_cast<uint32_t>(h.numReserved));
    for (int i = 0; i < 7; i++) e.f(0.0f);
    e.s("").w(0).s("").w(0);
    return Wire().elem(e).b;
}

// hostDataReply: numHosts, badHost, nIdx 0, the hosts, flag.
Bytes hostReply(const std::vector<HostRow> &hosts, int badHost = 0) {
    Wire w;
    w.w(static_cast<uint32_t>(hosts.size())).w(static_cast<uint32_t>(badHost)).w(0);
    for (const HostRow &h : hosts) w.add(hostElem(h));
    return w.w(0).b;
}

struct GroupRow {
    std::string name, members;
    int flags;
};

// groupInfoReply: numGroups, then each group (name, members, no shares,
// flags, admins, cuType, no policies) as an element.
Bytes groupReply(const std::vector<GroupRow> &groups) {
    Wire w;
    w.w(static_cast<uint32_t>(groups.size()));
    for (const GroupRow &g : groups)
        w.elem(Wire().s(g.name).s(g.members).w(0).w(static_cast<uint32_t>(g.flags)).s("").w(0).w(0));
    return w.b;
}

std::string replyScript(int status, const Bytes &body) {
    return handshakeBlock() + replyBlock(status, hexText(body), static_cast<unsigned>(body.size()));
}

// infoReq: options, numNames, the names (with the extra), resReq.
Bytes infoBody(uint32_t options, uint32_t numNames, std::initializer_list<std::string> names,
               const std::string &resReq = "") {
    Wire w;
    w.w(options).w(numNames);
    for (const std::string &n : names) w.s(n);
    return w.s(resReq).b;
}

class HostInfo : public bctest::MasterTest {
protected:
    // The cluster names clA and clB.
    std::string kioExtra() override {
        return "request udp op 12 repeat\nreply " + bctest::kioHeader(20) +
               " 00 00 00 02 00 00 00 03 63 6c 41 00 00 00 00 03 63 6c 42 00\n";
    }
    void TearDown() override { cleanupHostInfo(); }
};

TEST_F(HostInfo, RequestsAndPlainRecords) {
    const Bytes two = hostReply({{"h1", 0, 4, 1, 0}, {"h2", 0x20, 8, 0, 0}});
    startMaster(replyScript(0, two) + replyScript(0, two) + replyScript(0, hostReply({})) +
                replyScript(23, hostReply({}, 1)));
    int n = 0;
    hostInfoEnt *hosts = vqb_hostinfo(nullptr, &n);
    ASSERT_NE(hosts, nullptr) << vqb_sysmsg();
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(hosts[1].host, "h2");
    EXPECT_EQ(hosts[1].maxJobs, 8);
    // The condensed bit asks for plain records here.
    n = 0;
    hosts = vqb_hostinfo_ex(nullptr, &n, "r", 0x8 | 0x1);
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(n, 2);
    char h1[] = "h1", h2[] = "h2";
    char *names[] = {h1, h2};
    n = 2;
    EXPECT_EQ(vqb_hostinfo(names, &n), nullptr);
    EXPECT_EQ(vqberrno, 0);
    EXPECT_EQ(n, 0);
    n = 2;
    EXPECT_EQ(vqb_hostinfo(names, &n), nullptr);
    EXPECT_EQ(vqberrno, 23);
    EXPECT_EQ(n, 1);

    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 8u);
    const std::string local = vq_getmyhostname2();
    EXPECT_EQ(hexText(reqs[1].bytes), hexText(request(5, infoBody(0, 0, {}))));
    EXPECT_EQ(hexText(reqs[3].bytes), hexText(request(5, infoBody(0x281, 0, {local}, "r"))));
    EXPECT_EQ(hexText(reqs[5].bytes), hexText(request(5, infoBody(0, 2, {"h1", "h2"}))));
}

TEST_F(HostInfo, LocalNameAsTheExtraName) {
    // With a resource requirement the local host's name travels as the extra
    // name; a long one fits the request as any other name does.
    const std::string local(200, 'l');
    const Bytes one = hostReply({{"h1", 0, 4, 1, 0}});
    startMaster(replyScript(0, one) + replyScript(0, one), {{"VIRTUAL_HOSTNAME", local}});
    int n = 0;
    EXPECT_NE(vqb_hostinfo(nullptr, &n), nullptr) << vqb_sysmsg();
    n = 0;
    EXPECT_NE(vqb_hostinfo_ex(nullptr, &n, "r", 0), nullptr) << vqb_sysmsg();
    EXPECT_EQ(n, 1);
    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(hexText(reqs[1].bytes), hexText(request(5, infoBody(0, 0, {}))));
    EXPECT_EQ(hexText(reqs[3].bytes), hexText(request(5, infoBody(0x280, 0, {local}, "r"))));
}

TEST_F(HostInfo, BadNamesAndRequirementsSendNothing) {
    startMaster("");
    std::string longName(255, 'h'), okName(254, 'h'), longReq(512, 'r');
    char h1[] = "h1";
    char *names[] = {h1, longName.data()};
    int n = 2;
    EXPECT_EQ(vqb_hostinfo(names, &n), nullptr);
    EXPECT_EQ(vqberrno, 23);
    EXPECT_EQ(n, 1);
    names[1] = okName.data();
    n = 2;
    EXPECT_EQ(vqb_hostinfo_ex(names, &n, longReq.c_str(), 0), nullptr);
    EXPECT_EQ(vqberrno, 95);
    n = -1;
    EXPECT_EQ(vqb_hostinfo_cond(names, &n, nullptr, 0), nullptr);
    EXPECT_EQ(vqberrno, 35);
    n = 2;
    EXPECT_EQ(vqb_hostinfo_cond(nullptr, &n, nullptr, 0), nullptr);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(vqb_hostinfo_cond(names, nullptr, nullptr, 0), nullptr);
    hubd.stop();
    EXPECT_TRUE(hubd.requests().empty());
}

TEST_F(HostInfo, CondensedGroups) {
    const Bytes body = vqtest::cat(
        {hostReply({{"h1", 0x40, 2147483000, 3, 1},
                    {"h2", 0, 1000, 2, 2},
                    {"h3", 0x80, 5, 0, 0},
                    {"h4", 0x1, 5, 0, 0}}),
         groupReply({{"gA", "h1 h2 h4", 0x2}, {"gB", "h1", 0x2}, {"gC", "h3", 0x0}, {"gD", "-", 0x2}})});
    startMaster(replyScript(0, body));
    int n = 0;
    condHostEnt *ents = vqb_hostinfo_cond(nullptr, &n, nullptr, 0x8);
    ASSERT_NE(ents, nullptr) << vqb_sysmsg();
    ASSERT_EQ(n, 3);
    // h1 and h2 and h4 in gA, h1 also in gB; h3 is in no condensed group.
    EXPECT_STREQ(ents[0].name, "gA");
    EXPECT_STREQ(ents[0].hostEnt->host, "gA");
    EXPECT_EQ(ents[0].numUnavail, 1);
    EXPECT_EQ(ents[0].numOk, 1);
    EXPECT_EQ(ents[0].numStatus01, 1);
    EXPECT_EQ(ents[0].numUnreach + ents[0].numStatus10 + ents[0].numStatus4171e, 0);
    // The summed slot limit saturates; the job counters add up.
    EXPECT_EQ(ents[0].hostEnt->maxJobs, INT_MAX);
    EXPECT_EQ(ents[0].hostEnt->numJobs, 5);
    EXPECT_EQ(ents[0].hostEnt->numRun, 3);
    EXPECT_EQ(ents[0].hostEnt->numReserved, 3);
    // An ok host makes the group ok.
    EXPECT_EQ(ents[0].hostEnt->status, 0);
    EXPECT_STREQ(ents[1].name, "gB");
    EXPECT_EQ(ents[1].numUnavail, 1);
    EXPECT_EQ(ents[1].hostEnt->maxJobs, 2147483000);
    EXPECT_EQ(ents[1].hostEnt->status, 0x40);
    EXPECT_EQ(ents[2].name, nullptr);
    EXPECT_STREQ(ents[2].hostEnt->host, "h3");
    EXPECT_EQ(ents[2].numOk, 0);
    freeCondHostEnts_(ents, n);

    Bytes sent = bctest::requestAfterHandshake(hubd);
    EXPECT_EQ(hexText(sent), hexText(request(5, infoBody(0x8, 0, {}))));
}

TEST_F(HostInfo, CondensedByClusterInMeshgateMode) {
    // The local cluster clA is the Meshgate cluster: a host matches a group
    // of its own cluster part by the name before the at-sign, or by "all".
    const Bytes body =
        vqtest::cat({hostReply({{"h1@c1", 0, 1, 0, 0}, {"h2", 0x20, 1, 0, 0}, {"h1", 0, 1, 0, 0}}),
                     groupReply({{"gA@c1", "h1", 0x2}, {"gB", "all", 0x2}, {"gC@c2", "all", 0x2}})});
    // Requests go without a handshake in this mode.
    startMaster(replyBlock(0, hexText(body), static_cast<unsigned>(body.size())), {{"VQD_ZQ", "clA"}});
    int n = 0;
    condHostEnt *ents = vqb_hostinfo_cond(nullptr, &n, nullptr, 0x8);
    ASSERT_NE(ents, nullptr) << vqb_sysmsg();
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(ents[0].name, "gA@c1");
    EXPECT_EQ(ents[0].numOk, 1);
    EXPECT_STREQ(ents[1].name, "gB");
    EXPECT_EQ(ents[1].numUnreach, 1);
    EXPECT_EQ(ents[1].numOk, 1);
    EXPECT_EQ(ents[1].hostEnt->maxJobs, 2);
    freeCondHostEnts_(ents, n);
}

TEST(HostSort, LocalFirstThenByCluster) {
    const char *names[] = {"h1", "h3@c2", "h4@c1", "h1@c1"};
    hostInfoEnt hosts[4]{};
    for (int i = 0; i < 4; i++) hosts[i].host = const_cast<char *>(names[i]);
    qsort(hosts, 4, sizeof(hostInfoEnt), sortHostByCluster);
    std::vector<std::string> got;
    for (const hostInfoEnt &h : hosts) got.push_back(h.host);
    EXPECT_EQ(got, (std::vector<std::string>{"h1", "h1@c1", "h4@c1", "h3@c2"}));
}

TEST(HostCopy, OwnsNameWindowsAndThresholds) {
    float sched[2] = {1.0f, 2.0f}, stop[2] = {3.0f, 4.0f}, loads[2] = {5.0f, 6.0f};
    char name[] = "h1", win[] = "8:00-17:00";
    hostInfoEnt src{};
    src.host = name;
    src.windows = win;
    src.numLoadIndices = 2;
    src.loadSched = sched;
    src.loadStop = stop;
    src.loads = loads;
    src.maxJobs = 9;
    hostInfoEnt dst{};
    ASSERT_EQ(copyHostInfo(&dst, &src, "grp"), 0);
    EXPECT_STREQ(dst.host, "grp");
    EXPECT_STREQ(dst.windows, "8:00-17:00");
    EXPECT_NE(dst.windows, src.windows);
    ASSERT_NE(dst.loadStop, stop);
    EXPECT_EQ(dst.loadStop[1], 4.0f);
    EXPECT_EQ(dst.loads, loads);
    EXPECT_EQ(dst.maxJobs, 9);
    free(dst.host);
    free(dst.windows);
    free(dst.loadSched);
    free(dst.loadStop);
    // No load indices: no threshold arrays to share with the source.
    src.numLoadIndices = 0;
    ASSERT_EQ(copyHostInfo(&dst, &src, nullptr), 0);
    EXPECT_STREQ(dst.host, "h1");
    EXPECT_EQ(dst.loadSched, nullptr);
    free(dst.host);
    free(dst.windows);
    freeHostInfoEntExt(nullptr);
}

// ---- The condensing step on decoded replies ----

// One condensed entry as text: name (or "-"), the record's name, the counts
// ok/0x1/0x4171e/0x10/unreach/unavail, then maxJobs/numJobs/numRun/status.
std::string entryText(const condHostEnt &e) {
    char buf[512];
    snprintf(buf, sizeof buf, "%s %s %d/%d/%d/%d/%d/%d %d/%d/%d/%x", e.name != nullptr ? e.name : "-",
             e.hostEnt->host, e.numOk, e.numStatus01, e.numStatus4171e, e.numStatus10, e.numUnreach,
             e.numUnavail, e.hostEnt->maxJobs, e.hostEnt->numJobs, e.hostEnt->numRun, e.hostEnt->status);
    return buf;
}

struct CondenseCase {
    const char *what;
    int meshgate;
    std::vector<std::pair<const char *, int>> hosts;  // name, status (maxJobs 1 + index, numJobs 1, numRun 1)
    std::vector<std::tuple<const char *, const char *, int>> groups;  // name, members (null: none), flags
    bool noGroups;                                                    // no group reply at all
    std::vector<std::string> want;
};

// The entries of every case as the condensed view has always made them: in
// reply order of the hosts, a host's groups in reply order, a group found by
// its name.
TEST(HostCondense, EntriesOfEveryKindOfGroup) {
    const CondenseCase cases[] = {
        {"same-named groups share one entry and count a host in both",
         0,
         {{"h1", 0}, {"h2", 0x40}, {"h3", 0}},
         {{"G", "h1 h2", 2}, {"G", "h2 h3", 2}},
         false,
         {"G G 2/0/0/0/0/2 8/4/4/0"}},
        {"all and allremote by the host's cluster part",
         0,
         {{"h1", 0}, {"r1@c1", 0x20}, {"r2@c2", 0}},
         {{"gAll", "all", 2}, {"gRem", "allremote", 2}, {"gLit", "r1@c1 h1", 2}},
         false,
         {"gAll gAll 1/0/0/0/0/0 1/1/1/0", "gLit gLit 1/0/0/0/1/0 3/2/2/0", "gRem gRem 1/0/0/0/1/0 5/2/2/0"}},
        {"a repeated member counts once",
         0,
         {{"h1", 0}, {"h2", 0x1}},
         {{"gR", "h1 h1 h2 h1", 2}},
         false,
         {"gR gR 1/1/0/0/0/0 3/2/2/0"}},
        {"non-condensed, '-', empty and absent member lists take nothing",
         0,
         {{"h1", 0}, {"h2", 0x10}},
         {{"gN", "h1 h2", 0}, {"gD", "-", 2}, {"gNull", nullptr, 2}, {"gE", "", 2}},
         false,
         {"- h1 0/0/0/0/0/0 1/1/1/0", "- h2 0/0/0/0/0/0 2/1/1/10"}},
        {"no group reply",
         0,
         {{"h1", 0}, {"h2", 0x80}},
         {},
         true,
         {"- h1 0/0/0/0/0/0 1/1/1/0", "- h2 0/0/0/0/0/0 2/1/1/80"}},
        {"remote hosts match whole names without the cluster mode",
         0,
         {{"h1@c1", 0}, {"h2", 0x20}, {"h1", 0}, {"h3@c2", 0x1}},
         {{"gA@c1", "h1", 2}, {"gB", "all", 2}, {"gC@c2", "all", 2}, {"gD", "h1@c1 h1", 2}},
         false,
         {"gD gD 2/0/0/0/0/0 4/2/2/0", "gB gB 1/0/0/0/1/0 5/2/2/0", "gC@c2 gC@c2 1/0/0/0/1/0 5/2/2/0",
          "gA@c1 gA@c1 1/0/0/0/0/0 3/1/1/0", "- h3@c2 0/0/0/0/0/0 4/1/1/1"}},
        {"the cluster mode matches by cluster part and short name",
         1,
         {{"h1@c1", 0}, {"h2", 0x20}, {"h1", 0}, {"h3@c2", 0x1}},
         {{"gA@c1", "h1", 2}, {"gB", "all", 2}, {"gC@c2", "all", 2}, {"gD", "h1@c1 h1", 2}},
         false,
         {"gA@c1 gA@c1 1/0/0/0/0/0 1/1/1/0", "gB gB 1/0/0/0/1/0 5/2/2/0", "gD gD 1/0/0/0/0/0 3/1/1/0",
          "gC@c2 gC@c2 0/1/0/0/0/0 4/1/1/1"}},
        {"entries in the order hosts first reach them; blanks and tabs separate",
         0,
         {{"a", 0x40}, {"b", 0}, {"c", 0x1}, {"d", 0x10}, {"e", 0x80}, {"f", 0x2}, {"g", 0}},
         {{"gX", " b\ta  f ", 2}, {"gY", "c d e", 2}, {"gZ", "e a", 2}},
         false,
         {"gX gX 1/0/1/0/0/1 9/3/3/0", "gZ gZ 0/0/0/0/0/1 6/2/2/0", "gY gY 0/1/1/0/0/0 12/3/3/0",
          "- g 0/0/0/0/0/0 7/1/1/0"}},
    };
    for (const CondenseCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<hostInfoEnt> hosts(c.hosts.size());
        for (size_t i = 0; i < hosts.size(); i++) {
            hosts[i].host = const_cast<char *>(c.hosts[i].first);
            hosts[i].status = c.hosts[i].second;
            hosts[i].maxJobs = static_cast<int32_t>(i) + 1;
            hosts[i].numJobs = hosts[i].numRun = 1;
        }
        std::vector<groupInfoEnt> groups(c.groups.size());
        for (size_t i = 0; i < groups.size(); i++) {
            groups[i].group = const_cast<char *>(std::get<0>(c.groups[i]));
            groups[i].memberList = const_cast<char *>(std::get<1>(c.groups[i]));
            groups[i].flags = std::get<2>(c.groups[i]);
        }
        hostDataReply hr{};
        hr.numHosts = static_cast<int32_t>(hosts.size());
        hr.hosts = hosts.data();
        groupInfoReply gr{static_cast<int32_t>(groups.size()), groups.data()};
        int n = -1;
        condHostEnt *ents = condenseHosts_(&hr, c.noGroups ? nullptr : &gr, c.meshgate, &n);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++) got.push_back(entryText(ents[i]));
        EXPECT_EQ(got, c.want);
        freeCondHostEnts_(ents, n);
    }
    int n = -1;
    hostDataReply none{};
    EXPECT_EQ(condenseHosts_(&none, nullptr, 0, &n), nullptr);
    EXPECT_EQ(n, 0);
}

}  // namespace
