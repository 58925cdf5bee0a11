// Key/value pairs and application profiles: layouts against hand-written
// bytes, sizes, and release after failed decodes.
#include "batch/objmsg/msg_app.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexBytes;
using vqtest::releaseAt;
using vqtest::Wire;

TEST(KeyVal, EmptyTextsAndSizes) {
    char empty[] = "", k[] = "key", v[] = "value";
    keyVal none{empty, empty};
    vqtest::Encoded e = encodeAt(27, xdr_keyVal, &none);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hexBytes("00 00 00 00 00 00 00 00"));
    // The size is an upper bound, not the exact length: this pair takes 8 bytes on the wire and
    // counts as 16.
    EXPECT_EQ(xdrsize_keyVal(&none), 16);
    keyVal kv{k, v};
    // "key" takes 4 + 3 + 1 of padding = 8 bytes on the wire but counts as 12; "value" takes 12
    // and counts as 12.
    EXPECT_EQ(xdrsize_keyVal(&kv), 12 + 12);
    EXPECT_EQ(encodeAt(27, xdr_keyVal, &kv).bytes, Wire().s("key").s("value").b);

    keyVal out{};
    ASSERT_TRUE(decodeAt(Wire().s("a").s("bc").b, 27, xdr_keyVal, &out));
    EXPECT_STREQ(out.value, "bc");
    VQDHeader h = vqtest::header(27);
    vqtest::release([&](XDR *x) { return xdr_keyVal(x, &out, &h); });
    EXPECT_EQ(out.key, nullptr);
    // The key decodes, then the value announces 9 characters that are not there. The key must be
    // released again and its pointer cleared.
    EXPECT_FALSE(decodeAt(Wire().s("a").w(9).b, 27, xdr_keyVal, &out));
    EXPECT_EQ(out.key, nullptr);
}

// Wire form of one profile: two texts, eight words holding 0 to 7, the pair count, then the pairs.
// Since each word holds its own index, values[7] == 7 shows that none was lost or moved.
Wire profile(int pairs) {
    Wire w = Wire().s("app").s("x");
    for (int i = 0; i < 8; i++) w.w(static_cast<uint32_t>(i));
    w.w(static_cast<uint32_t>(pairs));
    for (int i = 0; i < pairs; i++) w.elem(Wire().s("k").s("v"));
    return w;
}

TEST(AppInfoReply, CodesProfilesAndReleasesFailures) {
    appInfoReply none{};
    vqtest::Encoded e = encodeAt(27, xdr_appInfoReply, &none);
    EXPECT_EQ(e.bytes, hexBytes("00 00 00 00"));
    ASSERT_TRUE(decodeAt(e.bytes, 27, xdr_appInfoReply, &none));
    EXPECT_EQ(none.apps, nullptr);

    // One profile without pairs and one with three cover both the null params pointer and the
    // filled array.
    Bytes in = Wire().w(2).elem(profile(0)).elem(profile(3)).b;
    appInfoReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_appInfoReply, &r));
    ASSERT_EQ(r.numApps, 2);
    EXPECT_EQ(r.apps[0].params, nullptr);
    EXPECT_EQ(r.apps[1].values[7], 7);
    ASSERT_EQ(r.apps[1].numParams, 3);
    EXPECT_STREQ(r.apps[1].params[2].value, "v");
    EXPECT_EQ(encodeAt(27, xdr_appInfoReply, &r).bytes, in);
    // 4 + (12 + 8 + 36 + 4) + (12 + 8 + 36 + 3 * (16 + 4) + 4).
    EXPECT_EQ(xdrsize_appInfoReply(&r), 4 + 60 + 120);
    VQDHeader h = vqtest::header(27);
    vqtest::release([&](XDR *x) { return xdr_appInfoReply(x, &r, &h); });
    EXPECT_EQ(r.apps, nullptr);

    // The third pair of the second profile fails: nothing stays allocated.
    Bytes bad = Wire()
                    .w(2)
                    .elem(profile(1))
                    .elem(Wire()
                              .s("app")
                              .s("x")
                              .add(Bytes(32, 0))
                              .w(3)
                              .elem(Wire().s("k").s("v"))
                              .elem(Wire().s("k").s("v"))
                              .w(40)
                              .s("k"))
                    .b;
    appInfoReply f{};
    // One whole profile and two pairs of the next are decoded before the fault is met, so the
    // release has to cope with partly filled arrays.
    EXPECT_FALSE(decodeAt(bad, 27, xdr_appInfoReply, &f));
    EXPECT_EQ(f.apps, nullptr);
    EXPECT_EQ(f.numApps, 0);
    // A count of 268435456 profiles with no data behind it must be refused. f can be used again
    // because the failed decode left it empty.
    EXPECT_FALSE(decodeAt(Wire().w(0x10000000).b, 27, xdr_appInfoReply, &f));
}

}  // namespace
