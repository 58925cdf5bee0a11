// Cluster and shared-resource messages: layouts against hand-written bytes,
// the version gates of the application entries and the extension, the size
// bound, the library's cluster array, and release after failed decodes.
#include "batch/objmsg/msg_cluster.h"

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

// Decoded clusters live in an array that the library keeps and reuses between decodes. Cleaning it
// up after each test frees the last one and keeps it from reaching the next test.
class ClusterMsg : public ::testing::Test {
protected:
    void TearDown() override { msgClusterCleanup_(); }
};

// One cluster "c1" with one queue pair and, from 17, one application entry
// with, from 27, one pair.
Wire cluster(unsigned v) {
    // The version passed here must match the one given to decodeAt, since it decides which parts
    // are written: 16 has no applications, 26 has one without a pair count, 27 has one with a
    // pair.
    Wire w = Wire().s("c1").w(1).elem(Wire().s("q1").s("q2").w(3).w(4));
    if (v >= 17) {
        Wire app = Wire().s("a").s("b");
        if (v >= 27) app.w(1).elem(Wire().s("k").s("v"));
        w.w(1).elem(app);
    }
    return w;
}

TEST_F(ClusterMsg, RequestAndReplyLayouts) {
    cInfoReq none{0, nullptr};
    EXPECT_EQ(encodeAt(27, xdr_cInfoReq, &none).bytes, hexBytes("00 00 00 00"));

    struct Case {
        unsigned v;
        int32_t apps;
        int32_t params;
    };
    // The versions sit on both sides of the gates: 16 is the last without applications, 26 the
    // last without their pairs, and 27 has both.
    for (const Case &c : {Case{16, 0, 0}, Case{26, 1, 0}, Case{27, 1, 1}}) {
        SCOPED_TRACE(c.v);
        Bytes in = Wire().w(1).elem(cluster(c.v)).b;
        rmbInfoReply r{};
        ASSERT_TRUE(decodeAt(in, c.v, xdr_rmbInfoReply, &r));
        ASSERT_EQ(r.numClusters, 1);
        const rmbCluInfoEnt &e = r.clusterEnts[0];
        EXPECT_STREQ(e.clusterName, "c1");
        ASSERT_EQ(e.numQueuePairs, 1);
        EXPECT_STREQ(e.queuePairs[0].queue2, "q2");
        EXPECT_EQ(e.queuePairs[0].value2, 4);
        EXPECT_EQ(e.numApps, c.apps);
        // Comparing the two truth values demands a null pointer exactly when the version carries
        // no applications, whichever case is running.
        EXPECT_EQ(e.apps == nullptr, c.apps == 0);
        if (c.apps > 0) {
            EXPECT_EQ(e.apps[0].numParams, c.params);
            EXPECT_EQ(e.apps[0].params == nullptr, c.params == 0);
        }
        if (c.v == 27) {
            EXPECT_EQ(hexText(encodeAt(27, xdr_rmbInfoReply, &r).bytes), hexText(in));
        }
        releaseAt(c.v, xdr_rmbInfoReply, &r);
        // Release frees what the entry holds but leaves the array itself with the library, which
        // is why the entry can still be read here.
        EXPECT_EQ(r.clusterEnts[0].clusterName, nullptr);
    }
}

TEST_F(ClusterMsg, TheExtensionFromVersion11) {
    Bytes part = Wire().w(1).elem(cluster(27)).b;
    // The extension holds extWord, then two counted lists of name and value: n1 in the first, n2
    // and n3 in the second.
    Bytes ext =
        Wire().w(5).w(1).elem(Wire().s("n1").w(6)).w(2).elem(Wire().s("n2").w(7)).elem(Wire().s("n3").w(8)).b;
    cInfoReply r{};
    ASSERT_TRUE(decodeAt(vqtest::cat({part, ext}), 27, xdr_cInfoReply, &r));
    EXPECT_EQ(r.extWord, 5);
    ASSERT_EQ(r.numSecond, 2);
    EXPECT_STREQ(r.second[1].name, "n3");
    EXPECT_EQ(r.second[1].value, 8);
    EXPECT_EQ(hexText(encodeAt(27, xdr_cInfoReply, &r).bytes), hexText(vqtest::cat({part, ext})));
    releaseAt(27, xdr_cInfoReply, &r);
    EXPECT_EQ(r.first, nullptr);
    EXPECT_EQ(r.numSecond, 0);

    // At version 10 the reply is exactly a rmbInfoReply.
    Bytes v10 = Wire().w(1).elem(cluster(10)).b;
    cInfoReply old{};
    // A marker showing that a version 10 decode does not touch the extension fields.
    old.extWord = 99;
    ASSERT_TRUE(decodeAt(v10, 10, xdr_cInfoReply, &old));
    EXPECT_EQ(old.extWord, 99);
    // Borrows the entries of old, so both encoders work from the same data and any difference
    // comes from the codecs.
    rmbInfoReply plain{old.numClusters, old.clusterEnts};
    EXPECT_EQ(encodeAt(10, xdr_cInfoReply, &old).bytes, encodeAt(10, xdr_rmbInfoReply, &plain).bytes);

    // One cluster without pairs or applications and an empty extension.
    rmbCluInfoEnt bare{};
    cInfoReply one{1, &bare, 0, 0, nullptr, 0, nullptr};
    // The size has to be computed with null arrays throughout, as long as their counts are 0.
    EXPECT_EQ(xdrSize_cInfoReply(&one), 232);
    EXPECT_EQ(xdrSize_cInfoReply(nullptr), 0);
}

TEST_F(ClusterMsg, SecondDecodeReplacesTheFirstAndFailuresRelease) {
    Bytes in = Wire().w(1).elem(cluster(27)).b;
    rmbInfoReply a{}, b{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_rmbInfoReply, &a));
    // From here on a.clusterEnts must not be read, because its clusters are gone.
    ASSERT_TRUE(decodeAt(in, 27, xdr_rmbInfoReply, &b));  // releases a's clusters (sanitizer: no leak)
    EXPECT_STREQ(b.clusterEnts[0].clusterName, "c1");

    // In turn: the last text loses its characters, the cluster count is impossible, the queue pair
    // count is impossible, and a complete cluster part is followed by an extension with an
    // impossible count. In the last case the clusters already decoded must go too, not just the
    // extension.
    std::vector<Bytes> bad = {
        Bytes(in.begin(), in.end() - 4),
        Wire().w(0x7fffffff).b,
        Wire().w(1).elem(Wire().s("c").w(0x7fffffff)).b,
        vqtest::cat({in, Wire().w(0).w(0x7fffffff).b}),
    };
    for (const Bytes &x : bad) {
        cInfoReply r{};
        EXPECT_FALSE(decodeAt(x, 27, xdr_cInfoReply, &r));
        EXPECT_EQ(r.numClusters, 0);
        EXPECT_EQ(r.clusterEnts, nullptr);
        EXPECT_EQ(r.first, nullptr);
    }
}

TEST_F(ClusterMsg, SharedResources) {
    Wire inst = Wire().s("1").s("2").w(2).s("h1").s("h2");
    Wire res = Wire().s("r1").w(1).elem(inst);
    // lastWord travels second, right after the count and before the resources.
    Bytes in = Wire().w(2).w(9).elem(res).elem(res).b;
    vqbShareResourceInfoReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_vqbShareResourceInfoReply, &r));
    ASSERT_EQ(r.numResources, 2);
    EXPECT_EQ(r.lastWord, 9);
    // Reads the last host of the last resource, which only comes out right if the three nested
    // lists were each read to their end.
    EXPECT_STREQ(r.resources[1].instances[0].hosts[1], "h2");
    EXPECT_EQ(hexText(encodeAt(27, xdr_vqbShareResourceInfoReply, &r).bytes), hexText(in));
    releaseAt(27, xdr_vqbShareResourceInfoReply, &r);
    EXPECT_EQ(r.numResources, 0);

    // The third resource fails: nothing stays allocated.
    Bytes bad =
        Wire().w(3).w(9).elem(res).elem(res).elem(Wire().s("r3").w(1).elem(Wire().s("1").s("2").w(5))).b;
    // Five hosts are announced for r3 and none follows, so two whole resources and a partial one
    // have to be released.
    EXPECT_FALSE(decodeAt(bad, 27, xdr_vqbShareResourceInfoReply, &r));
    EXPECT_EQ(r.numResources, 0);
    EXPECT_EQ(r.resources, nullptr);
    // A host name longer than 256 characters is refused.
    Bytes longHost =
        Wire().w(1).w(0).elem(Wire().s("r").w(1).elem(Wire().s("1").s("2").w(1).s(std::string(257, 'h')))).b;
    // 257 characters is one over the limit. The name is complete in the stream, so only the length
    // check can refuse it.
    EXPECT_FALSE(decodeAt(longHost, 27, xdr_vqbShareResourceInfoReply, &r));
}

}  // namespace
