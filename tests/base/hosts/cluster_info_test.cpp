#include "base/hosts/cluster_info.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/kio_slots.h"
#include "base/wire/sockaddr_util.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/kio_peer.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> listOf(char **list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.emplace_back(list[i]);
    return out;
}

using Names = std::vector<std::string>;

char kR0[] = "r0", kR1[] = "r1", kR2[] = "r2";
char kT0[] = "linux", kT1[] = "aix";
char kM0[] = "m0", kM1[] = "m1";

// Name tables of a reply: 3 resources, 2 types, 2 models.
struct Tables {
    shortVqInfo t{};
    char *res[3] = {kR0, kR1, kR2};
    Tables() {
        t.nRes = 3;
        t.resNames = res;
        t.nTypes = 2;
        t.hostTypes[0] = kT0;
        t.hostTypes[1] = kT1;
        t.nModels = 2;
        t.hostModels[0] = kM0;
        t.hostModels[1] = kM1;
        t.cpuFactors[0] = 2.5f;
        t.cpuFactors[1] = 7.0f;
    }
};

}  // namespace

// ---- Name selection ----

TEST(ClusterInfoNames, MaskSelectsOnlyNamesTheTableHolds) {
    char *names[3] = {kR0, kR1, kR2};
    struct Case {
        int mask;
        int nNames;
        Names want;
    } cases[] = {
        {0x5, 3, {"r0", "r2"}},
        {-1, 3, {"r0", "r1", "r2"}},  // bits 3..31 name no entry
        {0x6, 2, {"r1"}},
        {0x0, 3, {}},
        {0x7, 0, {}},
    };
    for (const auto &c : cases) {
        char **list = reinterpret_cast<char **>(0x1);
        int n = expandList_(&list, c.mask, names, c.nNames);
        ASSERT_EQ(n, static_cast<int>(c.want.size())) << c.mask;
        if (n == 0) {
            EXPECT_EQ(list, nullptr);
        } else {
            EXPECT_EQ(listOf(list, n), c.want);
            EXPECT_EQ(list[0], names[c.want[0][1] - '0']);  // the table's own texts
        }
        if (n > 0) free(list);
    }
}

TEST(ClusterInfoNames, BitSetIsClampedToBitsWordsAndTable) {
    std::vector<char *> names;
    std::vector<std::string> store;
    for (int i = 0; i < 40; i++) store.push_back("n" + std::to_string(i));
    for (auto &s : store) names.push_back(&s[0]);
    int bits[2] = {static_cast<int>(0x80000001u), 0x3};  // names 0, 31, 32, 33

    struct Case {
        int n, nWords, nNames;
        Names want;
    } cases[] = {
        {40, 2, 40, {"n0", "n31", "n32", "n33"}},
        {33, 2, 40, {"n0", "n31", "n32"}},        // first n bits only
        {64, 1, 40, {"n0", "n31"}},               // words the set holds
        {64, 2, 32, {"n0", "n31"}},               // names the table holds
        {1000000, 2, 34, {"n0", "n31", "n32", "n33"}},
    };
    for (const auto &c : cases) {
        char **list = nullptr;
        int n = expandList1_(&list, c.n, bits, c.nWords, names.data(), c.nNames);
        ASSERT_EQ(n, static_cast<int>(c.want.size())) << c.n << "/" << c.nWords << "/" << c.nNames;
        EXPECT_EQ(listOf(list, n), c.want);
        free(list);
    }
    // No bits or no set: nothing selected, the list left as it was.
    char *keep[1] = {nullptr};
    char **list = keep;
    EXPECT_EQ(expandList1_(&list, 0, bits, 2, names.data(), 40), 0);
    EXPECT_EQ(expandList1_(&list, -3, bits, 2, names.data(), 40), 0);
    EXPECT_EQ(expandList1_(&list, 40, nullptr, 2, names.data(), 40), 0);
    EXPECT_EQ(list, keep);
    // A set with no bit set among the names gives null.
    int zero[1] = {0};
    EXPECT_EQ(expandList1_(&list, 32, zero, 1, names.data(), 40), 0);
    EXPECT_EQ(list, nullptr);
}

// ---- Host records ----

namespace {

struct HostFixture {
    Tables tab;
    float thresholds[2][2] = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    char win0[8] = "-";
    char win1[16] = "8:00-17:00";
    int bits[2][1] = {{0x5}, {0x2}};
    int bitsWide[2][1] = {{static_cast<int>(0xFFFFFFF8u | 0x2)}, {0}};
    xtree tree{};
    shortHInfo e[3]{};
    hostInfoReply reply{};

    HostFixture() {
        xtree_init(&tree);
        tree.type = XTREE_HOST;
        xtree_new_attr(&tree, XATTR_NAME, XDATA_STRING, "node");

        // A server host (flags 9: bit 3 wins), type and model known, 32-bit
        // mask with bits beyond the three names, an address and a tree.
        strcpy(e[0].hostName, "hostA");
        e[0].hostTypeIndex = 1;
        e[0].hostModelIndex = 1;
        e[0].hostValues[1] = 70000;
        e[0].resourceMask = -1;
        e[0].windows = win0;
        e[0].loadThreshold = thresholds[0];
        e[0].flags = 9;
        e[0].pairValues[0] = 2;
        e[0].pairValues[1] = 1;
        e[0].tripleValues[0] = -1;
        e[0].tripleValues[1] = 1;
        e[0].tripleValues[2] = -1;
        auto *in4 = reinterpret_cast<sockaddr_in *>(&e[0].address);
        in4->sin_family = AF_INET;
        inet_pton(AF_INET, "10.0.0.7", &in4->sin_addr);
        e[0].tree = &tree;

        // Type index 128 and model index 1026: outside both tables. Bit sets.
        strcpy(e[1].hostName, "hostB");
        e[1].hostTypeIndex = 128;
        e[1].hostModelIndex = 1026;
        e[1].nWords = 1;
        e[1].resBits = bits[0];
        e[1].resBits2 = bits[1];
        e[1].windows = win1;
        e[1].loadThreshold = thresholds[1];
        e[1].flags = 3;

        // Indices past the reply's counts (2 types, 2 models) though inside
        // the fixed tables; a bit set with bits past the three names.
        strcpy(e[2].hostName, "hostC");
        e[2].hostTypeIndex = 2;
        e[2].hostModelIndex = 2;
        e[2].nWords = 1;
        e[2].resBits = bitsWide[0];
        e[2].resBits2 = bitsWide[1];
        e[2].windows = win0;
        e[2].flags = 4;

        reply.nHost = 3;
        reply.nIndex = 2;
        reply.tables = &tab.t;
        reply.hosts = e;
    }
    ~HostFixture() { xtree_fini(&tree); }
};

}  // namespace

TEST(ClusterInfoHosts, RecordsFromEntries) {
    HostFixture f;
    hostInfo *h = expandSHinfo(&f.reply);
    ASSERT_NE(h, nullptr);

    EXPECT_STREQ(h[0].hostName, "hostA");
    EXPECT_STREQ(h[0].hostType, "aix");
    EXPECT_STREQ(h[0].hostModel, "m1");
    EXPECT_FLOAT_EQ(h[0].cpuFactor, 7.0f);
    EXPECT_EQ(h[0].hostValues[1], 70000);
    EXPECT_EQ(listOf(h[0].resources, h[0].nRes), (Names{"r0", "r1", "r2"}));
    EXPECT_EQ(h[0].nRes2, 0);
    EXPECT_EQ(h[0].resources2, nullptr);
    EXPECT_STREQ(h[0].windows, "-");
    EXPECT_EQ(h[0].nIndex, 2);
    EXPECT_EQ(h[0].loadThreshold, f.thresholds[0]);
    EXPECT_EQ(h[0].serverFlag, 2);
    EXPECT_EQ(h[0].flag2Clear, 1);
    EXPECT_EQ(h[0].pairValues[0], 2);
    EXPECT_EQ(h[0].tripleValues[1], 1);
    EXPECT_STREQ(h[0].addressText, "10.0.0.7");
    ASSERT_NE(h[0].tree, nullptr);
    EXPECT_NE(h[0].tree, &f.tree);
    EXPECT_EQ(h[0].tree->type, XTREE_HOST);
    EXPECT_EQ(h[0].tree->attrs.count, 1);
    EXPECT_EQ(f.tree.attrs.count, 0);  // the entry's tree is finalised after the copy

    EXPECT_STREQ(h[1].hostType, "unknown");
    EXPECT_STREQ(h[1].hostModel, "unknown");
    EXPECT_FLOAT_EQ(h[1].cpuFactor, 1.0f);
    EXPECT_EQ(listOf(h[1].resources, h[1].nRes), (Names{"r0", "r2"}));
    EXPECT_EQ(listOf(h[1].resources2, h[1].nRes2), (Names{"r1"}));
    EXPECT_STREQ(h[1].windows, "8:00-17:00");
    EXPECT_EQ(h[1].serverFlag, 1);
    EXPECT_EQ(h[1].flag2Clear, 0);
    EXPECT_STREQ(h[1].addressText, "");
    EXPECT_EQ(h[1].tree, nullptr);

    EXPECT_STREQ(h[2].hostType, "unknown");
    EXPECT_STREQ(h[2].hostModel, "unknown");
    EXPECT_FLOAT_EQ(h[2].cpuFactor, 1.0f);
    EXPECT_EQ(listOf(h[2].resources, h[2].nRes), (Names{"r1"}));
    EXPECT_EQ(h[2].nRes2, 0);
    EXPECT_EQ(h[2].serverFlag, 0);
    EXPECT_EQ(h[2].flag2Clear, 1);

    // A second reply replaces the records; the clean-up releases them.
    f.reply.nHost = 1;
    f.e[0].tree = nullptr;
    hostInfo *again = expandSHinfo(&f.reply);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again[0].hostName, "hostA");
    EXPECT_EQ(free4hostinfo(), 0);
}

TEST(ClusterInfoHosts, HostileIndicesAndCountsSelectNothing) {
    HostFixture f;
    int wide[4] = {-1, -1, -1, -1};
    f.e[0].hostTypeIndex = 0x7FFF;
    f.e[0].hostModelIndex = 0xFFFF;
    f.e[1].hostTypeIndex = -1;
    f.e[1].hostModelIndex = -5;
    f.e[1].nWords = 4;  // more words than the three names need
    f.e[1].resBits = wide;
    f.e[1].resBits2 = wide;
    f.tab.t.nTypes = 5000;  // counts beyond the fixed tables
    f.tab.t.nModels = -2;
    f.reply.nHost = 2;
    hostInfo *h = expandSHinfo(&f.reply);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h[0].hostType, "unknown");
    EXPECT_STREQ(h[0].hostModel, "unknown");
    EXPECT_STREQ(h[1].hostType, "unknown");
    EXPECT_STREQ(h[1].hostModel, "unknown");
    EXPECT_EQ(h[1].nRes, 3);
    EXPECT_EQ(h[1].nRes2, 3);

    hostInfoReply bad{};
    bad.nHost = 1;
    bad.tables = &f.tab.t;
    vqerrno = 0;
    EXPECT_EQ(expandSHinfo(&bad), nullptr);  // entries missing
    EXPECT_EQ(vqerrno, 3);
}

// ---- Cluster records ----

TEST(ClusterInfoClusters, RecordsFromEntries) {
    Tables tab;
    char admin0[] = "root", admin1[] = "vqdadmin";
    char *admins[2] = {admin0, admin1};
    int ids[2] = {0, 501};
    int resBits[1] = {0x6};
    int typeBits[1] = {-1};   // 32 bits over two type names
    int modelBits[1] = {0x2};
    shortCInfo e[2]{};
    strcpy(e[0].clusterName, "clA");
    strcpy(e[0].masterName, "m1.example.com");
    strcpy(e[0].managerName, "vqdadmin");
    e[0].status = 1;
    e[0].clusterValues[0] = 501;
    e[0].nAdmins = 2;
    e[0].admins = admins;
    e[0].adminIds = ids;
    e[0].nResBits = 3;
    e[0].resBits = resBits;
    e[0].nTypeBits = 40;  // more than the reply's two type names
    e[0].typeBits = typeBits;
    e[0].nModelBits = 2;
    e[0].modelBits = modelBits;
    e[0].extraValue = 9;
    strcpy(e[0].longText, "long");
    strcpy(e[0].auxName1, "a1");
    strcpy(e[0].auxName2, "a2");
    // Older entry: masks only.
    strcpy(e[1].clusterName, "clB");
    e[1].resourceMask = 0x1;
    e[1].typeMask = 0x2;
    e[1].modelMask = -1;
    clusterInfoReply reply{2, &tab.t, e};

    clusterInfo *c = expandSCinfo(&reply);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c[0].clusterName, "clA");
    EXPECT_STREQ(c[0].masterName, "m1.example.com");
    EXPECT_STREQ(c[0].managerName, "vqdadmin");
    EXPECT_EQ(c[0].status, 1);
    EXPECT_EQ(c[0].clusterValues[0], 501);
    EXPECT_EQ(listOf(c[0].resources, c[0].nRes), (Names{"r1", "r2"}));
    EXPECT_EQ(listOf(c[0].hostTypes, c[0].nTypes), (Names{"linux", "aix"}));
    EXPECT_EQ(listOf(c[0].hostModels, c[0].nModels), (Names{"m1"}));
    ASSERT_EQ(c[0].nAdmins, 2);
    EXPECT_EQ(listOf(c[0].admins, 2), (Names{"root", "vqdadmin"}));
    EXPECT_NE(c[0].admins[0], admin0);  // the record's own copies
    EXPECT_EQ(c[0].adminIds[1], 501);
    EXPECT_EQ(c[0].extraValue, 9);
    EXPECT_STREQ(c[0].longText, "long");
    EXPECT_STREQ(c[0].auxName1, "a1");
    EXPECT_STREQ(c[0].auxName2, "a2");

    EXPECT_EQ(listOf(c[1].resources, c[1].nRes), (Names{"r0"}));
    EXPECT_EQ(listOf(c[1].hostTypes, c[1].nTypes), (Names{"aix"}));
    EXPECT_EQ(listOf(c[1].hostModels, c[1].nModels), (Names{"m0", "m1"}));
    EXPECT_EQ(c[1].nAdmins, 0);
    EXPECT_EQ(c[1].admins, nullptr);

    // The next reply replaces the records.
    reply.nClus = 1;
    ASSERT_NE(expandSCinfo(&reply), nullptr);
}

// ---- Resource table ----

TEST(ClusterInfoIndexNames, LoadIndicesAreTheResourcesWithBothFlagBits) {
    resItem items[4]{};
    const int flags[4] = {7, 1, 6, 2};
    for (int i = 0; i < 4; i++) {
        snprintf(items[i].name, sizeof items[i].name, "res%d", i + 1);
        items[i].flags = flags[i];
    }
    static vqInfo info{};
    info.nRes = 4;
    info.resTable = items;
    char **names = vq_indexnames(&info);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "res1");
    EXPECT_STREQ(names[1], "res3");
    EXPECT_EQ(names[2], nullptr);
    EXPECT_EQ(names[0], items[0].name);

    info.nRes = 0;
    names = vq_indexnames(&info);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names[0], nullptr);
}

// ---- Argument checks (nothing is sent) ----

TEST(ClusterInfoArgs, BadArgumentsFailBeforeAnyRequest) {
    EXPECT_EQ(vq_isclustername(nullptr), 0);

    vqerrno = 0;
    EXPECT_EQ(vq_clusterinfo(nullptr, nullptr, nullptr, 2, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);

    vqtest::EnvGuard env;
    env.set("VIRTUAL_HOSTNAME", "h1");
    std::string longReq(512, 'x');
    vqerrno = 0;
    EXPECT_EQ(vq_gethostinfo(longReq.c_str(), nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);
    vqerrno = 0;
    EXPECT_EQ(vq_gethostinfo(nullptr, nullptr, nullptr, 1, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);
    char a[] = "h1", b[] = "h2";
    char *two[2] = {a, b};
    vqerrno = 0;
    EXPECT_EQ(vq_gethostinfo(nullptr, nullptr, two, 2, VQ_HOSTINFO_LOCAL_ONLY), nullptr);
    EXPECT_EQ(vqerrno, 3);

    vqerrno = 0;
    EXPECT_EQ(vq_sharedresourceinfo(nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);
    int count = -1;
    vqerrno = 0;
    EXPECT_EQ(vq_sharedresourceinfo(nullptr, &count, nullptr, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);
    std::string r38(38, 'r'), r39(39, 'r');
    char *res[3] = {&r38[0], &r38[0], &r39[0]};
    count = 3;
    vqerrno = 0;
    EXPECT_EQ(vq_sharedresourceinfo(res, &count, nullptr, 0), nullptr);
    EXPECT_EQ(vqerrno, 90);
    EXPECT_EQ(count, 2);

    vqerrno = 0;
    EXPECT_EQ(vq_gethostfactor4Meshgate("h1", nullptr), -1);
    EXPECT_EQ(vqerrno, 3);
}

// ---- Through the test information daemon ----

namespace {


std::string hex16(int v) {
    char buf[8];
    snprintf(buf, sizeof buf, "%02x %02x", (v >> 8) & 0xff, v & 0xff);
    return buf;
}

// Reply header: code 1, the request's reference number, the version byte,
// the body length.
std::string okHeader(int bodyLen, int version = 26) {
    char buf[80];
    snprintf(buf, sizeof buf, "00 01 req:2:2 %02x 00 00 00 00 00 %s 00 00 00 00", version,
             hex16(bodyLen).c_str());
    return buf;
}

// The request bytes without the reference number (bytes 2 and 3).
std::vector<uint8_t> withoutRef(std::vector<uint8_t> b) {
    if (b.size() >= 4) b.erase(b.begin() + 2, b.begin() + 4);
    return b;
}

class ClusterInfoPeer : public vqtest::KioPeerTest {
protected:
    // The master record naming "localhost" with the peer's port.
    std::string masterReply() const {
        return okHeader(32) +
               " 00 00 00 09 6c 6f 63 61 6c 68 6f 73 74 00 00 00"  // "localhost"
               " 00 00 00 04 7f 00 00 01"                            // address bytes
               " 00 00 00 02 " + hex16(port_) + " 00 00";            // TCP port
    }
};

}  // namespace

TEST_F(ClusterInfoPeer, ClusterNameIsAskedOnceOfTheLocalDaemon) {
    ASSERT_TRUE(start("request udp op 4\nreply " + okHeader(8) + " 00 00 00 03 63 6c 41 00\n"));
    char *name = vq_getclustername();
    ASSERT_NE(name, nullptr) << vqerrno;
    EXPECT_STREQ(name, "clA");
    EXPECT_STREQ(vq_getclustername(), "clA");
    auto reqs = peer_.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].proto, "udp");
    EXPECT_EQ(withoutRef(reqs[0].bytes), vqtest::hexBytes("00 04 1a 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST_F(ClusterInfoPeer, MasterNameReAimsTheMasterSlots) {
    ASSERT_TRUE(start("request udp op 5 repeat\nreply " + masterReply() + "\n"));
    char *m = vq_getmastername();
    ASSERT_NE(m, nullptr) << vqerrno;
    EXPECT_STREQ(m, "localhost");
    EXPECT_EQ(masterknown_, 1);
    EXPECT_EQ(ntohs(static_cast<uint16_t>(sockaddr_getport(&sockIds_[TCP].sa))), port_);
    EXPECT_EQ(sockaddr_isaddrspecial(&sockIds_[TCP].sa, SOCKADDR_LOOPBACK), 1);
    EXPECT_EQ(ntohs(static_cast<uint16_t>(sockaddr_getport(&sockIds_[MASTER].sa))), port_);
    // Asked again on every call.
    ASSERT_NE(vq_getmastername(), nullptr);
    EXPECT_EQ(peer_.requests().size(), 2u);
}

TEST_F(ClusterInfoPeer, ClusterNameListIsLoadedOnce) {
    ASSERT_TRUE(start("request udp op 12\nreply " + okHeader(20) +
                      " 00 00 00 02 00 00 00 03 63 6c 41 00 00 00 00 03 63 6c 42 00\n"));
    EXPECT_EQ(vq_isclustername("clB"), 1);
    EXPECT_EQ(vq_isclustername("clb"), 0);
    EXPECT_EQ(vq_isclustername("clA"), 1);
    auto reqs = peer_.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(withoutRef(reqs[0].bytes), vqtest::hexBytes("00 0c 1a 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST_F(ClusterInfoPeer, PlacementOfEveryQualifyingHost) {
    ASSERT_TRUE(start("request udp op 5 repeat\nreply " + masterReply() +
                      "\nrequest tcp op 1\nreply " + okHeader(44) +
                      " 00 00 00 02"
                      " 00 00 00 14 00 00 00 05 68 6f 73 74 31 00 00 00 00 00 00 02"
                      " 00 00 00 14 00 00 00 05 68 6f 73 74 32 00 00 00 00 00 00 01\n"));
    int count = 0;
    char **hosts = vq_placereq(nullptr, &count, 0x3, "hA");
    ASSERT_NE(hosts, nullptr) << vqerrno;
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(hosts[0], "host1");
    EXPECT_STREQ(hosts[1], "host1");
    EXPECT_STREQ(hosts[2], "host2");
    EXPECT_EQ(placeReplyPtr != nullptr, true);

    std::vector<uint8_t> tcpReq;
    for (const auto &r : peer_.requests())
        if (r.proto == "tcp") tcpReq = r.bytes;
    EXPECT_EQ(withoutRef(tcpReq), vqtest::hexBytes("00 01 1a 00 00 00 00 00 00 24 00 00 00 00"
                                                   " 00 00 00 00"               // scope 0
                                                   " 00 00 00 02"               // options, bit 0 cleared
                                                   " 00 00 00 01 20 00 00 00"   // host field " "
                                                   " 00 01 86 9f"               // 99,999 hosts
                                                   " 00 00 00 00"               // no requirement
                                                   " 00 00 00 01"               // one name
                                                   " 00 00 00 02 68 41 00 00")); // the asking host
    EXPECT_EQ(cleanupPlacement(), 0);
    EXPECT_EQ(placeReplyPtr, nullptr);
}

// The answer may place no more tasks than were asked for, and no negative
// number: anything else is refused before it sizes an allocation.
TEST_F(ClusterInfoPeer, PlacementAnswerBeyondTheAskIsAProtocolError) {
    struct Case {
        const char *what;
        const char *counts;  // taskCount of host1 and host2
    } cases[] = {
        {"three tasks for two hosts asked", "00 00 00 02|00 00 00 01"},
        {"300,000,000 tasks", "11 e1 a3 00|00 00 00 00"},
        {"2^31-2 tasks", "7f ff ff fe|00 00 00 00"},
        {"a negative count", "ff ff ff ff|00 00 00 02"},
    };
    std::string script = "request udp op 5 repeat\nreply " + masterReply() + "\n";
    for (const Case &c : cases) {
        std::string counts = c.counts;
        script += "request tcp op 1\nreply " + okHeader(44) + " 00 00 00 02" +
                  " 00 00 00 14 00 00 00 05 68 6f 73 74 31 00 00 00 " + counts.substr(0, counts.find('|')) +
                  " 00 00 00 14 00 00 00 05 68 6f 73 74 32 00 00 00 " + counts.substr(counts.find('|') + 1) + "\n";
    }
    ASSERT_TRUE(start(script));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int count = 2;
        vqerrno = 0;
        EXPECT_EQ(vq_placereq(nullptr, &count, 0x3, "hA"), nullptr);
        EXPECT_EQ(vqerrno, 84);
        EXPECT_EQ(count, 2);
    }
    EXPECT_EQ(cleanupPlacement(), 0);
}

TEST_F(ClusterInfoPeer, HostRecordFromAVersion6Reply) {
    ASSERT_TRUE(start("request udp op 5 repeat\nreply " + masterReply() +
                      "\nrequest tcp op 6\nreply " + okHeader(120, 6) +
                      " 00 00 00 01 00 00 00 01"                    // 1 host, 1 load index
                      " 00 00 00 02 00 00 00 01 00 00 00 01"        // 2 resources, 1 type, 1 model
                      " 00 00 00 02 72 30 00 00 00 00 00 02 72 31 00 00"  // r0 r1
                      " 00 00 00 05 6c 69 6e 75 78 00 00 00"        // linux
                      " 00 00 00 02 6d 30 00 00 40 00 00 00"        // m0, factor 2.0
                      " 00 00 00 3c 00 00 00 02 68 41 00 00"        // element of 60 bytes, "hA"
                      " 00 80 00 00"                                // type 128, model 0, no window
                      " 00 03 00 04 00 00 00 03 3f 80 00 00"        // values 4 and 3, mask, threshold 1.0
                      " 00 00 00 09 00 00 00 00"                    // flags 9, entryValues[0]
                      " 00 00 00 05 00 00 00 06 00 00 00 07"        // hostValues[4], [2], [3]
                      " 00 00 00 01 00 00 00 02 00 00 00 00\n"));   // 1 word: r1; entryValues[1]
    int n = -1;
    hostInfo *h = vq_gethostinfo(nullptr, &n, nullptr, 0, 0);
    ASSERT_NE(h, nullptr) << vqerrno;
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(h[0].hostName, "hA");
    EXPECT_STREQ(h[0].hostType, "unknown");
    EXPECT_STREQ(h[0].hostModel, "m0");
    EXPECT_FLOAT_EQ(h[0].cpuFactor, 2.0f);
    EXPECT_EQ(std::vector<int>(h[0].hostValues, h[0].hostValues + 5), (std::vector<int>{4, 3, 6, 7, 5}));
    EXPECT_EQ(listOf(h[0].resources, h[0].nRes), (Names{"r1"}));
    EXPECT_EQ(h[0].nRes2, 0);
    EXPECT_STREQ(h[0].windows, "-");
    ASSERT_EQ(h[0].nIndex, 1);
    EXPECT_FLOAT_EQ(h[0].loadThreshold[0], 1.0f);
    EXPECT_EQ(h[0].serverFlag, 2);
    EXPECT_EQ(h[0].flag2Clear, 1);
    EXPECT_EQ(h[0].pairValues[0], 2);
    EXPECT_EQ(h[0].pairValues[1], 1);
    EXPECT_EQ(std::vector<int>(h[0].tripleValues, h[0].tripleValues + 3), (std::vector<int>{-1, 1, -1}));
    EXPECT_STREQ(h[0].addressText, "");
    EXPECT_EQ(h[0].tree, nullptr);

    std::vector<uint8_t> tcpReq;
    for (const auto &r : peer_.requests())
        if (r.proto == "tcp") tcpReq = r.bytes;
    EXPECT_EQ(withoutRef(tcpReq), vqtest::hexBytes("00 06 1a 00 00 00 00 00 00 28 00 00 00 00"
                                                   " 00 00 00 00 00 00 00 00"   // scope 0, options 0
                                                   " 00 00 00 01 20 00 00 00"   // host field " "
                                                   " 00 00 00 00"               // numHosts
                                                   " 00 00 00 01 20 00 00 00"   // requirement " "
                                                   " 00 00 00 01 00 00 00 02 68 41 00 00"));  // the local host
    EXPECT_EQ(free4hostinfo(), 0);
}

TEST_F(ClusterInfoPeer, SyntaxCheckAnswersByReplyCode) {
    ASSERT_TRUE(start("request udp op 11\nreply " + okHeader(0) +
                      "\nrequest udp op 11\nreply 00 03 req:2:2 1a 00 00 00 00 00 00 00 00 00 00 00\n"));
    EXPECT_EQ(expSyntax_("mem"), 0);
    vqerrno = 0;
    EXPECT_EQ(expSyntax_(nullptr), -1);
    EXPECT_EQ(vqerrno, 21);
    auto reqs = peer_.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(withoutRef(reqs[0].bytes),
              vqtest::hexBytes("00 0b 1a 00 00 00 00 00 00 08 00 00 00 00 00 00 00 03 6d 65 6d 00"));
    EXPECT_EQ(withoutRef(reqs[1].bytes),
              vqtest::hexBytes("00 0b 1a 00 00 00 00 00 00 08 00 00 00 00 00 00 00 01 20 00 00 00"));
}
