// Cluster queries against a loopback corekd: the name record by version,
// host groups and clients with empty and cut replies, and the halt refusal.
#include <gtest/gtest.h>

#include <cstdlib>

#include "grid/kernel/vem_cluster.h"
#include "grid/kernel/vem_errno.h"
#include "tests/grid/svcctl/rsc_fixture.h"

using vqtest::Bytes;
using vqtest::Wire;

namespace {

std::string reply(int version, int opcode, const Bytes &body, int status = 0) {
    Wire w;
    w.w(static_cast<uint32_t>(version))
        .w(static_cast<uint32_t>(opcode))
        .w(static_cast<uint32_t>(body.size()));
    w.w(0).w(static_cast<uint32_t>(status)).w(0).w(0);
    return vqtest::hexText(w.add(body).b);
}

struct Corekd {
    vqtest::TestPeer peer;
    vem_handle *h = nullptr;
    explicit Corekd(const std::string &script) {
        if (corekdtest::startCorekd(peer, script))
            h = corekdtest::openWith(corekdtest::writeConf("cluster.conf", "corehost", peer.port()));
    }
    ~Corekd() { vem_close(h); }
};

}  // namespace

TEST(VemClusterTest, NameRecordByVersion) {
    Bytes base = Wire().s("c1").s("m").f(1.5f).b;
    for (int version : {3, 4}) {
        Bytes body = base;
        if (version == 4) body = Wire().add(base).w(6000).b;
        Corekd k("request op 0\nreply " + reply(version, 1, body) + "\n");
        ASSERT_NE(k.h, nullptr);
        vemname *n = vem_uname(k.h);
        ASSERT_NE(n, nullptr) << version;
        EXPECT_STREQ(n->text1, "c1");
        EXPECT_FLOAT_EQ(n->value, 1.5f);
        EXPECT_EQ(n->port, version == 4 ? 6000 : 0);
        vem_free_uname(n);
    }
}

TEST(VemClusterTest, ListsAndActions) {
    // One host group with two consumers; the group's consumer count travels
    // once, in front of its consumers.
    const Bytes group = vqtest::hexBytes(
        "00 00 00 01"                                      // groups
        " 00 00 00 01 67 00 00 00  00 00 00 01 74 00 00 00"  // "g", "t"
        " 00 00 00 03"                                      // value
        " 00 00 00 02"                                      // consumers
        " 00 00 00 04 63 6f 6e 73  00 00 00 00"             // "cons", ""
        " 00 00 00 01"                                      // a policy follows
        " 00 00 00 01 00 00 00 00 00 00 00 00"              // i1, d1
        " 00 00 00 02 00 00 00 03 00 00 00 04"              // i2-i4
        " 00 00 00 00 00 00 00 00"                          // d2
        " 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00 09"  // i5-i9
        " 00 00 00 0a"                                      // value
        " 00 00 00 02 63 32 00 00  00 00 00 01 78 00 00 00"  // "c2", "x"
        " 00 00 00 00"                                      // no policy
        " 00 00 00 0b");                                    // value
    {
        Corekd k("request op 2\nreply " + reply(6, 3, group) + "\n");
        int count = -1;
        vem_hostgroup *g = vem_hostgroups(k.h, &count);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(count, 1);
        EXPECT_STREQ(g[0].name, "g");
        EXPECT_EQ(g[0].value, 3);
        ASSERT_EQ(g[0].numConsumers, 2);
        EXPECT_STREQ(g[0].consumers[0].name, "cons");
        ASSERT_NE(g[0].consumers[0].policy, nullptr);
        EXPECT_EQ(g[0].consumers[0].policy->i9, 9);
        EXPECT_EQ(g[0].consumers[0].value, 10);
        EXPECT_STREQ(g[0].consumers[1].text, "x");
        EXPECT_EQ(g[0].consumers[1].policy, nullptr);
        EXPECT_EQ(g[0].consumers[1].value, 11);
        vem_free_hostgroup(g, count);
    }
    {
        // Cut inside the second consumer: nothing is handed out.
        Bytes cut(group.begin(), group.end() - 4);
        Corekd k("request op 2\nreply " + reply(6, 3, cut) + "\n");
        int count = -1;
        EXPECT_EQ(vem_hostgroups(k.h, &count), nullptr);
    }
    {
        Corekd k("request op 2\nreply " + reply(6, 3, Wire().w(0).b) + "\n");
        int count = -1;
        vem_hostgroup *g = vem_hostgroups(k.h, &count);
        EXPECT_NE(g, nullptr);
        EXPECT_EQ(count, 0);
        vem_free_hostgroup(g, 1);
    }
    struct {
        Bytes body;
        bool array;
        int count;
    } clients[] = {
        {Wire().w(0).b, false, 0},
        {Wire().w(1).s("a").s("b").w(1).w(2).w(3).s("c").w(4).b, true, 1},
        {Wire().w(2).s("a").b, false, -1},
    };
    for (auto &c : clients) {
        Corekd k("request op 12\nreply " + reply(6, 13, c.body) + "\n");
        int count = -2;
        vem_client *cl = vem_clients(k.h, &count);
        EXPECT_EQ(cl != nullptr, c.array);
        EXPECT_EQ(count, c.count);
        vem_free_clients(cl, count);
    }
    Corekd k("request op 22\nreply " + reply(6, 23, {}, 44) + "\n");
    EXPECT_EQ(vem_halt(k.h), -1);
    EXPECT_EQ(vemerrno, 44);
    EXPECT_EQ(vem_reboot(nullptr), -1);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
}
