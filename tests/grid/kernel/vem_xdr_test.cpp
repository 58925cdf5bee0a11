// The grid primitive codecs (texts, 64-bit quantities, framed elements) and
// the notice records, against bytes written from their field tables.
#include <gtest/gtest.h>
#include <rpc/xdr.h>

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_notice.h"
#include "grid/kernel/vem_xdr.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decode;
using vqtest::encode;
using vqtest::hexBytes;
using vqtest::Wire;

// An element record of two words; the codec reads only the first when the
// header's options word says so.
struct Pair {
    int32_t a, b;
};

bool_t pairCodec(XDR *xdrs, void *rec, vemHeader *hdr) {
    auto *p = static_cast<Pair *>(rec);
    if (!xdr_int32_t(xdrs, &p->a)) return FALSE;
    return hdr->options == 1 || xdr_int32_t(xdrs, &p->b);
}

bool_t pairCodecExt(XDR *xdrs, void *rec, vemHeader *, void *extra) {
    auto *p = static_cast<Pair *>(rec);
    p->b = *static_cast<int *>(extra);
    return xdr_int32_t(xdrs, &p->a);
}

}  // namespace

TEST(VemXdrTest, Texts) {
    char *null = nullptr;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_string2(x, &null); }).bytes, hexBytes("00000000"));
    char abc[] = "abcde";
    char *p = abc;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_string2(x, &p); }).bytes,
              hexBytes("00000005 61626364 65000000"));

    char *got = nullptr;
    ASSERT_TRUE(decode(hexBytes("00000000"), [&](XDR *x) { return xdr_string2(x, &got); }));
    ASSERT_NE(got, nullptr);  // an empty text is allocated, never null
    EXPECT_STREQ(got, "");
    vqtest::release([&](XDR *x) { return xdr_string2(x, &got); });
    EXPECT_EQ(got, nullptr);

    // Lengths beyond the bytes that follow, including one whose length + 1
    // would wrap, fail without allocating.
    for (const char *bad : {"00000008 61626364", "ffffffff 61626364", "7fffffff"}) {
        got = nullptr;
        EXPECT_FALSE(decode(hexBytes(bad), [&](XDR *x) { return xdr_string2(x, &got); })) << bad;
        EXPECT_EQ(got, nullptr) << bad;
    }
}

TEST(VemXdrTest, SixtyFourBitValuesGoLowWordFirst) {
    uint64_t u = (uint64_t(1) << 32) + 2;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_vem_ulongint(x, &u); }).bytes, hexBytes("00000002 00000001"));
    int64_t s = -2;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_vem_longint(x, &s); }).bytes, hexBytes("fffffffe ffffffff"));
    int64_t t = 0;
    ASSERT_TRUE(decode(hexBytes("00000002 00000001"), [&](XDR *x) { return xdr_vem_time_t(x, &t); }));
    EXPECT_EQ(t, (int64_t(1) << 32) + 2);
    EXPECT_FALSE(xdr_vem_ulongint(nullptr, &u));
}

TEST(VemXdrTest, ElementFraming) {
    vemHeader hdr;
    initheader(&hdr);
    Pair p = {7, 9};
    // A 12-byte element body (a text of 5 bytes: 4 + 8) carries 16.
    char five[] = "hello";
    char *text = five;
    auto textCodec = [](XDR *x, void *rec, vemHeader *) -> bool_t {
        return xdr_string2(x, static_cast<char **>(rec));
    };
    EXPECT_EQ(encode([&](XDR *x) { return xdr_arrayelement(x, &text, &hdr, textCodec, nullptr); }).bytes,
              hexBytes("00000010 00000005 68656c6c 6f000000"));
    EXPECT_EQ(encode([&](XDR *x) { return xdr_arrayelement(x, &p, &hdr, pairCodec, nullptr); }).bytes,
              hexBytes("0000000c 00000007 00000009"));

    // Framed with 20 (16 element bytes) while the codec reads 8: the decoder
    // goes on at the next element.
    Bytes two = Wire().w(20).w(1).w(2).w(3).w(4).w(12).w(5).w(6).b;
    Pair first = {}, second = {};
    u_int pos = 0;
    ASSERT_TRUE(decode(
        two,
        [&](XDR *x) {
            return xdr_arrayelement(x, &first, &hdr, pairCodec, nullptr) &&
                   xdr_arrayelement(x, &second, &hdr, pairCodec, nullptr);
        },
        &pos));
    EXPECT_EQ(pos, 32u);
    EXPECT_EQ(first.a, 1);
    EXPECT_EQ(first.b, 2);
    EXPECT_EQ(second.a, 5);
    EXPECT_EQ(second.b, 6);
    // An element codec that reads less (a field absent at the level) stays aligned.
    hdr.options = 1;
    Pair shortRead = {};
    ASSERT_TRUE(decode(
        hexBytes("0000000c 00000005 00000006"),
        [&](XDR *x) { return xdr_arrayelement(x, &shortRead, &hdr, pairCodec, nullptr); }, &pos));
    EXPECT_EQ(pos, 12u);
    EXPECT_EQ(shortRead.a, 5);
    hdr.options = 0;

    // The extra argument reaches a four-argument codec.
    int extra = 42;
    Pair withExtra = {};
    ASSERT_TRUE(decode(hexBytes("00000008 00000003"), [&](XDR *x) {
        return xdr_arrayelement(x, &withExtra, &hdr,
                                reinterpret_cast<vemBodyCodec>(reinterpret_cast<void (*)()>(pairCodecExt)),
                                &extra);
    }));
    EXPECT_EQ(withExtra.a, 3);
    EXPECT_EQ(withExtra.b, 42);

    // Lengths below 4, past the end of the stream, or shorter than what the
    // codec consumed are refused.
    for (const char *bad : {"00000000 00000001 00000002", "00000003 00000001 00000002",
                            "00000040 00000001 00000002", "00000008 00000001 00000002"}) {
        Pair q = {};
        EXPECT_FALSE(decode(hexBytes(bad), [&](XDR *x) {
            return xdr_arrayelement(x, &q, &hdr, pairCodec, nullptr);
        })) << bad;
    }
}

TEST(VemXdrTest, StateChangeNotices) {
    vemHeader hdr;
    initheader(&hdr);
    // host, state, allocId, clientName, consumer, slots
    Bytes host = Wire().s("hostA").w(2).s("a1").s("cli").s("/c").w(4).b;
    vem_hoststatechange *hs = nullptr;
    ASSERT_TRUE(decode(host, [&](XDR *x) { return (hs = xdr_hoststatechange_a(x, &hdr)) != nullptr; }));
    EXPECT_STREQ(hs->host, "hostA");
    EXPECT_EQ(hs->state, 2);
    EXPECT_STREQ(hs->allocId, "a1");
    EXPECT_STREQ(hs->clientName, "cli");
    EXPECT_STREQ(hs->consumer, "/c");
    EXPECT_EQ(hs->slots, 4);
    EXPECT_EQ(encode([&](XDR *x) { return xdr_hoststatechange(x, hs, &hdr); }).bytes, host);
    EXPECT_GE(xdrsize_hoststatechange(hs), static_cast<int>(host.size()));
    vem_free_hoststatechange(hs);

    // containerId, state, containerText, clientName, detail1, detail2
    Bytes cont = Wire().s("c7").w(4).s("txt").s("cli").w(0).w(143).b;
    vem_containerstatechg *cs = nullptr;
    ASSERT_TRUE(decode(cont, [&](XDR *x) { return (cs = xdr_containerstatechg_a(x, &hdr)) != nullptr; }));
    EXPECT_STREQ(cs->containerId, "c7");
    EXPECT_EQ(cs->state, 4);
    EXPECT_STREQ(cs->containerText, "txt");
    EXPECT_EQ(cs->detail2, 143);
    EXPECT_EQ(encode([&](XDR *x) { return xdr_containerstatechg(x, cs, &hdr); }).bytes, cont);
    vem_free_containerstatechg(cs);

    vem_datachgnotify *dn = nullptr;
    ASSERT_TRUE(decode(hexBytes("00000003"),
                       [&](XDR *x) { return (dn = xdr_clientdatanotify_a(x, &hdr)) != nullptr; }));
    EXPECT_EQ(dn->dataKind, 3);
    vem_free_datachgnotify(dn);

    // Every cut of a notice fails and leaves nothing allocated (the sanitizer
    // build checks the release).
    for (size_t n = 0; n < host.size(); n += 4) {
        Bytes cut(host.begin(), host.begin() + static_cast<long>(n));
        EXPECT_FALSE(decode(cut, [&](XDR *x) { return xdr_hoststatechange_a(x, &hdr) != nullptr; })) << n;
    }
}
