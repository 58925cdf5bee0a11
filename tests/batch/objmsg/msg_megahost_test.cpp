// Mega-host, broker resource and cluster-link replies: layouts against bytes
// written from the wire tables, size bounds, and release after failed
// decodes (the sanitizer build checks nothing is left allocated).
#include "batch/objmsg/msg_megahost.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexText;
using vqtest::releaseAt;
using vqtest::Wire;

// Five texts, three ints, list 1, two ints, list 2, six ints.
Wire megaHost(std::vector<const char *> l1, std::vector<const char *> l2) {
    // The ints carry their place on the wire, 1 to 11, so a field read out of order shows up as a
    // wrong number. Both list counts come from the vectors, so they match the strings that follow.
    Wire w;
    w.s("m1").s("m2").s("m3").s("m4").s("m5").w(1).w(2).w(3).w(static_cast<uint32_t>(l1.size()));
    for (const char *s : l1) w.s(s);
    w.w(4).w(5).w(static_cast<uint32_t>(l2.size()));
    for (const char *s : l2) w.s(s);
    return w.w(6).w(7).w(8).w(9).w(10).w(11);
}

TEST(MeshgateInfo, EntriesListsSizesAndFailures) {
    // The first entry has two empty lists and the second has both filled, so one decode covers the
    // null-array case and the allocated one.
    Bytes in = Wire().w(2).elem(megaHost({}, {})).elem(megaHost({"a", "bb"}, {"c"})).b;
    meshgateInfoReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_meshgateInfoReply, &r));
    ASSERT_EQ(r.numMegaHosts, 2);
    const megaHostInfo &e0 = r.megaHosts[0];
    EXPECT_STREQ(e0.text5, "m5");
    EXPECT_EQ(e0.numList1, 0);
    EXPECT_EQ(e0.list1, nullptr);
    EXPECT_EQ(e0.value5, 5);
    EXPECT_EQ(e0.value11, 11);
    const megaHostInfo &e1 = r.megaHosts[1];
    ASSERT_EQ(e1.numList1, 2);
    EXPECT_STREQ(e1.list1[1], "bb");
    ASSERT_EQ(e1.numList2, 1);
    EXPECT_STREQ(e1.list2[0], "c");
    // Encoding the decoded record must give back the input byte for byte, which also covers the
    // fields not compared above. It has to run before the release empties the record.
    vqtest::Encoded e = encodeAt(27, xdr_meshgateInfoReply, &r);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(hexText(e.bytes), hexText(in));
    // Five texts of 8 + 112; then three list strings of 8.
    EXPECT_EQ(xdrsize_megaHostInfo(&e0), 5 * 8 + 112u);
    // "a", "bb" and "c" count 8 each, so the second entry comes to 40 + 112 + 24 = 176.
    EXPECT_EQ(xdrsize_megaHostInfo(&e1), 5 * 8 + 112u + 3 * 8);
    // The reply adds one count word, plus 4 bytes for the element framing of each entry: 4 + 156 +
    // 180 = 340.
    EXPECT_EQ(xdrsize_meshgateInfoReply(&r), 4 + (152u + 4) + (176u + 4));
    EXPECT_EQ(xdrsize_megaHostInfo(nullptr), 0u);
    EXPECT_EQ(xdrsize_meshgateInfoReply(nullptr), 0u);
    releaseAt(27, xdr_meshgateInfoReply, &r);
    EXPECT_EQ(r.megaHosts, nullptr);

    // No entries: one word and no array.
    meshgateInfoReply none{};
    EXPECT_EQ(hexText(encodeAt(27, xdr_meshgateInfoReply, &none).bytes), hexText(Wire().w(0).b));
    ASSERT_TRUE(decodeAt(Wire().w(0).b, 27, xdr_meshgateInfoReply, &none));
    EXPECT_EQ(none.megaHosts, nullptr);

    // The 60-byte cut holds the count, a length word, five texts and three ints, so it ends just
    // before the first list's count. The third input claims 0x7fffffff strings inside an entry.
    // The last two put the bad count at the top, and 0xfffffffe reads as -2 when signed.
    std::vector<Bytes> bad = {
        Bytes(in.begin(), in.end() - 8),     // second entry cut
        Bytes(in.begin(), in.begin() + 60),  // first entry cut
        Wire().w(1).elem(Wire().s("a").s("b").s("c").s("d").s("e").w(1).w(2).w(3).w(0x7fffffff)).b,
        Wire().w(0x7fffffff).b,
        Wire().w(0xfffffffe).b,
    };
    for (const Bytes &b : bad) {
        // A fresh zeroed reply per input means that a pointer or count found afterwards can come
        // only from that failed decode.
        meshgateInfoReply f{};
        EXPECT_FALSE(decodeAt(b, 27, xdr_meshgateInfoReply, &f));
        EXPECT_EQ(f.megaHosts, nullptr);
        EXPECT_EQ(f.numMegaHosts, 0);
    }
}

TEST(MeshgateResource, NamesFiguresAndTheNullName) {
    // The four figures differ in value and one is negative, so swapped or sign-damaged floats are
    // noticed.
    Bytes in = Wire().w(1).elem(Wire().s("mem").w(3).f(1.5f).f(2.0f).f(-1.0f).f(0.25f)).b;
    meshgateResourceReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_meshgateResourceReply, &r));
    ASSERT_EQ(r.numResources, 1);
    EXPECT_STREQ(r.resources[0].name, "mem");
    EXPECT_EQ(r.resources[0].value, 3);
    EXPECT_FLOAT_EQ(r.resources[0].figure3, -1.0f);
    EXPECT_FLOAT_EQ(r.resources[0].figure4, 0.25f);
    EXPECT_EQ(hexText(encodeAt(27, xdr_meshgateResourceReply, &r).bytes), hexText(in));
    // The 20 covers the int and four floats; the outer 4s are the count word and the element
    // framing, 40 in all.
    EXPECT_EQ(xdrsize_meshgateResourceReply(&r), 4 + (12 + 20u) + 4);  // "mem" is 12
    releaseAt(27, xdr_meshgateResourceReply, &r);

    // A null name is accepted by the size function, which counts 8 for it on top of the fixed 20,
    // but the encoder refuses the record.
    mgResourceInfo noName{};
    EXPECT_EQ(xdrsize_mgResourceInfo(&noName), 28u);
    EXPECT_FALSE(encodeAt(27, xdr_mgResourceInfo, &noName).ok);
    // The cut drops the last figure. The reply released above is reused here and must end up
    // without an array again.
    EXPECT_FALSE(decodeAt(Bytes(in.begin(), in.end() - 4), 27, xdr_meshgateResourceReply, &r));
    EXPECT_EQ(r.resources, nullptr);
}

// Three texts, three ints, three string lists, figures, pairs.
Wire flHost() {
    // An empty second list sits between two filled ones, so a decoder that mishandles a zero count
    // loses its place in what follows. Figures and pairs are written inline, without the element
    // framing that hosts get.
    return Wire()
        .s("h1")
        .s("h2")
        .s("h3")
        .w(1)
        .w(2)
        .w(3)
        .w(1)
        .s("x")
        .w(0)
        .w(2)
        .s("y")
        .s("z")
        .w(1)
        .s("cpu")
        .f(0.5f)
        .w(1)
        .s("k")
        .s("v");
}

TEST(FarlinkReply, TwoListsSizesAndFailures) {
    // One half carries a name and a framed host, while the other is just two zero counts.
    Wire first = Wire().w(1).s("clA").w(1).elem(flHost());
    Wire second = Wire().w(0).w(0);
    Bytes in = Wire().add(first.b).add(second.b).b;
    flMegaHostInfoReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_flMegaHostInfoReply, &r));
    ASSERT_NE(r.first, nullptr);
    // An empty half still decodes to an allocated record, not to a null pointer.
    ASSERT_NE(r.second, nullptr);
    ASSERT_EQ(r.first->numNames, 1);
    EXPECT_STREQ(r.first->names[0], "clA");
    ASSERT_EQ(r.first->numMegaHosts, 1);
    const flMegaHost &h = r.first->megaHosts[0];
    EXPECT_STREQ(h.text3, "h3");
    EXPECT_EQ(h.value3, 3);
    EXPECT_EQ(h.numList2, 0);
    ASSERT_EQ(h.numList3, 2);
    EXPECT_STREQ(h.list3[1], "z");
    ASSERT_EQ(h.numFigures, 1);
    EXPECT_STREQ(h.figures[0].name, "cpu");
    EXPECT_FLOAT_EQ(h.figures[0].value, 0.5f);
    ASSERT_EQ(h.numPairs, 1);
    EXPECT_STREQ(h.pairs[0].value, "v");
    EXPECT_EQ(r.second->numMegaHosts, 0);
    EXPECT_EQ(hexText(encodeAt(27, xdr_flMegaHostInfoReply, &r).bytes), hexText(in));
    // 3 texts of 8 + 32 + 3 list strings of 8 + ("cpu" 12 + 4) + 2 * 8 = 112.
    EXPECT_EQ(xdrsize_flMegaHost(&h), 112u);
    // The terms are the name count, "clA" at 12, the host count, the host, and its framing: 136.
    EXPECT_EQ(xdrsize_flMegaHostInfo(r.first), 4 + 12 + 4 + 112 + 4u);
    // The empty second half adds its two count words, giving 144.
    EXPECT_EQ(xdrsize_flMegaHostInfoReply(&r), 136u + 8);
    EXPECT_EQ(xdrsize_flMegaHostInfoReply(nullptr), 0u);
    releaseAt(27, xdr_flMegaHostInfoReply, &r);
    EXPECT_EQ(r.first, nullptr);
    EXPECT_EQ(r.second, nullptr);

    // The first list decodes, the second fails: both are released.
    std::vector<Bytes> bad = {
        Wire().add(first.b).w(1).s("n").w(1).b,
        Wire().add(first.b).w(0x7fffffff).b,
        Bytes(in.begin(), in.begin() + 40),
        Wire()
            .w(0)
            .w(1)
            .elem(Wire().s("h1").s("h2").s("h3").w(1).w(2).w(3).w(0).w(0).w(0).w(0x7fffffff))
            .w(0)
            .w(0)
            .b,
    };
    // The inputs fail at different depths: a promised host that is absent, an impossible name
    // count in the second half, a cut inside the first host's third text, and an impossible figure
    // count after three empty lists.
    for (const Bytes &b : bad) {
        flMegaHostInfoReply f{};
        EXPECT_FALSE(decodeAt(b, 27, xdr_flMegaHostInfoReply, &f));
        EXPECT_EQ(f.first, nullptr);
        EXPECT_EQ(f.second, nullptr);
    }
}

}  // namespace
