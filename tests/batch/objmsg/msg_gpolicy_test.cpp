// Global policy daemon messages: request layouts, the nested load reply,
// the status reply's -1 rule, size bounds and release after failures.
#include "batch/objmsg/msg_gpolicy.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexBytes;
using vqtest::hexText;
using vqtest::releaseAt;
using vqtest::Wire;

TEST(GlobalPolicy, RequestLayouts) {
    char cmd[] = "qzctl grlrestart";
    grlCtrlReq ctrl{0, cmd, 0};
    EXPECT_EQ(encodeAt(27, xdr_grlCtrlReq, &ctrl).bytes, Wire().w(0).s("qzctl grlrestart").w(0).b);

    // The ALL form is a single word on the wire. The count and the names are left out altogether
    // and not written as zero.
    globalPolicyStatusReq all{GPOLICY_STATUS_ALL, 0, nullptr};
    EXPECT_EQ(encodeAt(27, xdr_globalPolicyStatusReq, &all).bytes, hexBytes("00 00 00 01"));
    EXPECT_EQ(xdrsize_globalPolicyStatusReq(&all), 20u);
    char p1[] = "p1";
    char *names[] = {p1};
    // The NAMED form sends the word 2 and then the count and the names, so the first word decides
    // whether a decoder reads on.
    globalPolicyStatusReq named{GPOLICY_STATUS_NAMED, 1, names};
    EXPECT_EQ(encodeAt(27, xdr_globalPolicyStatusReq, &named).bytes, Wire().w(2).w(1).s("p1").b);
    // rounded(16 + G("p1")) + 4.
    EXPECT_EQ(xdrsize_globalPolicyStatusReq(&named), 16 + 8 + 4u);

    // The null text is written as a zero length and decodes to an allocated empty text, not to a
    // null.
    globalFairshareLoadReq load{1, names, nullptr};
    Bytes loadWire = Wire().w(1).s("p1").w(0).b;
    EXPECT_EQ(encodeAt(27, xdr_globalFairshareLoadReq, &load).bytes, loadWire);
    globalFairshareLoadReq out{};
    ASSERT_TRUE(decodeAt(loadWire, 27, xdr_globalFairshareLoadReq, &out));
    EXPECT_STREQ(out.text, "");
    releaseAt(27, xdr_globalFairshareLoadReq, &out);

    gpolicyReq two{p1, p1};
    EXPECT_EQ(encodeAt(27, xdr_gpolicyReq, &two).bytes, Wire().s("p1").s("p1").b);

    // A configuration request whose second name fails leaves nothing behind.
    globalFairshareConfReq conf{};
    // The second name claims 40 characters with nothing behind it. "a" has been decoded by then,
    // so the failure has to free it and reset the count along with the pointer.
    EXPECT_FALSE(decodeAt(Wire().w(2).s("a").w(40).b, 27, xdr_globalFairshareConfReq, &conf));
    EXPECT_EQ(conf.names, nullptr);
    EXPECT_EQ(conf.numNames, 0);
}

// Three integers, 1 to 3, then six floats from 0.5 to 5.5. The values differ so that a swapped or
// skipped field shows up in the checks.
Wire loadValues() {
    Wire w = Wire().w(1).w(2).w(3);
    for (int i = 0; i < 6; i++) w.f(static_cast<float>(i) + 0.5f);
    return w;
}

TEST(GlobalPolicy, TheLoadReplyNestsThreeLevels) {
    // The message is built from the inside out, because elem() puts the length of a finished part
    // in front of it and so needs the leaf before the node and the node before the policy.
    Wire leaf = Wire().s("leaf").elem(loadValues());
    Wire node = Wire().s("node").elem(loadValues()).w(1).elem(leaf);
    Wire policy = Wire().s("pol").w(1).elem(node);
    Bytes in = Wire().w(0xffffffff).w(1).elem(policy).b;
    globalFairshareLoadReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_globalFairshareLoadReply, &r));
    EXPECT_EQ(r.badName, -1);
    ASSERT_EQ(r.numPolicies, 1);
    const shareLoadNode &n = r.policies[0].nodes[0];
    EXPECT_STREQ(n.name, "node");
    // The load block appears in the node and again in the leaf; one value of each is read to show
    // that both levels are filled.
    EXPECT_EQ(n.load.values[2], 3);
    EXPECT_FLOAT_EQ(n.leaves[0].load.loads[5], 5.5f);
    EXPECT_EQ(hexText(encodeAt(27, xdr_globalFairshareLoadReply, &r).bytes), hexText(in));
    // Leaf: rounded(G) + 52; node: rounded(G + 56 + leaf + 4) + 4; policy:
    // rounded(G + 24 + node + 4) + 4; reply: rounded(16 + policy + 4) + 4.
    unsigned leafB = 8 + 52, nodeB = ((8 + 56 + leafB + 4) & ~3u) + 4,
             polB = ((8 + 24 + nodeB + 4) & ~3u) + 4;
    // In numbers: the leaf is 60, the node (8 + 56 + 60 + 4) + 4 = 132, the policy (8 + 24 + 132 +
    // 4) + 4 = 172, and the reply (16 + 172 + 4) + 4 = 196.
    EXPECT_EQ(xdrsize_globalFairshareLoadReply(&r), ((16 + polB + 4) & ~3u) + 4);
    releaseAt(27, xdr_globalFairshareLoadReply, &r);
    EXPECT_EQ(r.policies, nullptr);

    // The node announces two leaves. The first is good, and a lone word 3 stands where the second
    // should begin, so the decoder fails with one leaf already built three levels down.
    Bytes badLeaf = Wire()
                        .w(0)
                        .w(1)
                        .elem(Wire().s("p").w(1).elem(Wire().s("n").elem(loadValues()).w(2).elem(leaf).w(3)))
                        .b;
    // The first input lacks only the last float of the innermost leaf, and the third announces
    // 0x7fffffff policies with nothing behind the count. After each one the whole tree must be
    // gone.
    for (const Bytes &bad : {Bytes(in.begin(), in.end() - 4), badLeaf, Wire().w(0).w(0x7fffffff).b}) {
        globalFairshareLoadReply f{};
        EXPECT_FALSE(decodeAt(bad, 27, xdr_globalFairshareLoadReply, &f));
        EXPECT_EQ(f.policies, nullptr);
    }
}

TEST(GlobalPolicy, ConfigurationReply) {
    // A policy is its name, a counted list of members, two plain words and a closing text.
    Wire ent = Wire().s("pol").w(2).s("c1").s("c2").w(1).w(2).s("t");
    Bytes in = Wire().w(1).w(1).elem(ent).b;
    globalFairshareConfReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_globalFairshareConfReply, &r));
    EXPECT_EQ(r.badName, 1);
    EXPECT_STREQ(r.policies[0].members[1], "c2");
    EXPECT_EQ(encodeAt(27, xdr_globalFairshareConfReply, &r).bytes, in);
    // 40 per policy + rounded(G(pol) + 2 G + G(t) + 4) + 20.
    EXPECT_EQ(xdrsize_globalFairshareConfReply(&r), 40 + ((8 + 16 + 8 + 4) & ~3u) + 20u);
    releaseAt(27, xdr_globalFairshareConfReply, &r);
}

TEST(GlobalPolicy, TheStatusReplyCarriesARecordOnlyAfterMinusOne) {
    globalPolicyStatusReply r{};
    // A first word other than -1 ends the reply. The two words behind it stay unread and the
    // status pointer is null, so callers must test it before use.
    ASSERT_TRUE(decodeAt(Wire().w(5).w(1).w(2).b, 27, xdr_globalPolicyStatusReply, &r));
    EXPECT_EQ(r.firstWord, 5);
    EXPECT_EQ(r.status, nullptr);

    Wire item = Wire().s("i").w(9);
    Bytes in = Wire().w(0xffffffff).s("a").s("b").w(1).elem(Wire().s("e").w(1).elem(item)).b;
    ASSERT_TRUE(decodeAt(in, 27, xdr_globalPolicyStatusReply, &r));
    ASSERT_NE(r.status, nullptr);
    EXPECT_STREQ(r.status->ents[0].items[0].name, "i");
    EXPECT_EQ(r.status->ents[0].items[0].value, 9);
    EXPECT_EQ(encodeAt(27, xdr_globalPolicyStatusReply, &r).bytes, in);
    // rounded(G(a) + G(b) + 32 + (24 + G(e) + (16 + G(i)) + 4)) + 4, then + 24.
    unsigned st = ((8 + 8 + 32 + 24 + 8 + 16 + 8 + 4) & ~3u) + 4;
    // The inner sum is 108 and already a multiple of four, so the status takes 112 and the reply
    // 136.
    EXPECT_EQ(xdrsize_globalPolicyStatusReply(&r), st + 24);
    releaseAt(27, xdr_globalPolicyStatusReply, &r);
    EXPECT_EQ(r.status, nullptr);

    // The cut removes the item's value, the very last word. The status, its entry and the item's
    // name exist by then and all have to be released.
    EXPECT_FALSE(decodeAt(Bytes(in.begin(), in.end() - 4), 27, xdr_globalPolicyStatusReply, &r));
    EXPECT_EQ(r.status, nullptr);
}

}  // namespace
