// Host information: typed values by their wire table, the host query
// against a loopback corekd, and the state and status texts.
#include <gtest/gtest.h>

#include <functional>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_hostinfo.h"
#include "tests/grid/svcctl/rsc_fixture.h"

using rsctest::message;
using rsctest::request;
using vqtest::Bytes;
using vqtest::Wire;

// Encodes, sizes and decodes values by hand-built bytes: the type word picks the layout of what
// follows.
TEST(VemValueTest, TypesTravelAsTheirTableSays) {
    vemHeader h;
    initheader(&h);
    vem_value t = {VEM_VT_TIME, {}};
    t.value.t = 0x100000002LL;
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return xdr_vem_value(x, &t, &h); });
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, Wire().w(12).w(2).w(1).b);  // low word first
    // Four bytes of type word plus two four-byte halves of the time; for 0x100000002 those halves
    // are 2, then 1.
    EXPECT_EQ(xdrsize_vem_value(&t), 12);
    vem_value s = {VEM_VT_STRING, {}};
    s.value.str = const_cast<char *>("ab");
    EXPECT_EQ(vqtest::encode([&](XDR *x) { return xdr_vem_value(x, &s, &h); }).bytes, Wire().w(13).s("ab").b);
    vem_value bad = {14, {}};
    EXPECT_FALSE(vqtest::encode([&](XDR *x) { return xdr_vem_value(x, &bad, &h); }).ok);
    // A value word follows the type here, so the refusal comes from the unknown type 14 and not
    // from input that ran out.
    vem_value got = {};
    EXPECT_FALSE(vqtest::decode(Wire().w(14).w(0).b, [&](XDR *x) { return xdr_vem_value(x, &got, &h); }));
    // With no known layout, only the type word itself is counted.
    EXPECT_EQ(xdrsize_vem_value(&bad), 4);
}

TEST(VemHostInfoTest, QueryAgainstCorekd) {
    // Two attribute names come first, then one host. The host's entry holds its name, state 2 and
    // the values, with no count of their own: they pair with the names by position, so ncpus is 8
    // and type is LINUX.
    Bytes reply =
        Wire().w(2).s("ncpus").s("type").w(1).elem(Wire().s("hostA").w(2).w(5).w(8).w(13).s("LINUX")).b;
    vqtest::TestPeer peer;
    ASSERT_TRUE(corekdtest::startCorekd(peer, "request op 35\nreply " + message(36, reply) + "\n"));
    vem_handle *h = corekdtest::openWith(corekdtest::writeConf("hostinfo.conf", "corehost", peer.port()));
    ASSERT_NE(h, nullptr);
    char ncpus[] = "ncpus", type[] = "type";
    // The null entry ends the list; the count of 2 in the request is derived from it.
    char *names[] = {ncpus, type, nullptr};
    vem_hostquery q = {const_cast<char *>("select[ok]"), names};
    vem_hostinfo *hosts = nullptr;
    char **attrs = nullptr;
    // The result is the number of hosts, which vem_free_hostinfo needs again below.
    ASSERT_EQ(vem_getHostInfo(h, &q, &hosts, &attrs), 1);
    EXPECT_STREQ(attrs[1], "type");
    EXPECT_EQ(attrs[2], nullptr);
    EXPECT_STREQ(hosts[0].host, "hostA");
    EXPECT_STREQ(hoststate2str(hosts[0].state), "CLOSED");
    EXPECT_EQ(hosts[0].values[0].value.i, 8);
    EXPECT_STREQ(hosts[0].values[1].value.str, "LINUX");
    vem_free_hostinfo(hosts, 1, attrs);
    vem_close(h);
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 1u);
    // The selection text goes first, then the name count and the names; the closing null is not
    // sent.
    EXPECT_EQ(reqs[0].bytes, request(35, Wire().s("select[ok]").w(2).s("ncpus").s("type").b));
}

TEST(VemHostInfoTest, StateAndStatusTexts) {
    struct {
        const char *got;
        const char *want;
    } cases[] = {
        {hoststate2str(4), "INACTIVE"},
        {hoststate2str(5), "UNKNOWN"},
        {hoststate2str(-1), "UNKNOWN"},
    };
    // All three results are held before the first comparison, so a later hoststate2str call must
    // not overwrite an earlier text.
    for (auto &c : cases) EXPECT_STREQ(c.got, c.want);
    EXPECT_STREQ(hostsbit2str(0), "None");
    // A set bit that has no text reads the same as no bits at all.
    EXPECT_STREQ(hostsbit2str(0x8), "None");
    EXPECT_STREQ(hostsbit2str(0x3), "Kio is unavailable; Pxm is unavailable");
    EXPECT_STREQ(
        hostsbit2str(0x80002000),
        "Host is being removed from the cluster; Closed by harvesting agent due to CPU utilization above "
        "threshold");
    // The trailing blank belongs to the expected text.
    EXPECT_STREQ(hostsbit2str(0x100), "Host is busy due to load and workload was not reclaimed ");
}
