// The null-safe text routines: a missing text travels as the empty text,
// decoding allocates exactly the text, and short or oversized lengths fail.
#include "batch/jobmsg/msg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::hexBytes;

TEST(VarString, NullTravelsAsTheEmptyText) {
    // Both routines must behave alike, so the same body runs for each.
    for (auto codec : {xdr_VAR_stringA, xdr_var_string2}) {
        char *none = nullptr;
        vqtest::Encoded e = vqtest::encode([&](XDR *x) { return codec(x, &none); });
        ASSERT_TRUE(e.ok);
        EXPECT_EQ(e.bytes, hexBytes("00 00 00 00"));
        char text[] = "abcde";
        char *p = text;
        e = vqtest::encode([&](XDR *x) { return codec(x, &p); });
        EXPECT_EQ(e.bytes, hexBytes("00 00 00 05 61 62 63 64 65 00 00 00"));

        char *out = nullptr;
        u_int pos = 0;
        ASSERT_TRUE(vqtest::decode(
            e.bytes, [&](XDR *x) { return codec(x, &out); }, &pos));
        EXPECT_STREQ(out, "abcde");
        // 4 bytes of length, 5 of text and 3 of padding.
        EXPECT_EQ(pos, 12u);
        vqtest::release([&](XDR *x) { return codec(x, &out); });
        EXPECT_EQ(out, nullptr);

        // In turn: 5 characters announced but 2 present, two lengths far beyond the data, and a
        // stream too short for the length word itself. out has to stay null, so the caller has
        // nothing to free.
        for (const Bytes &bad : {hexBytes("00 00 00 05 61 62"), hexBytes("7f ff ff ff"),
                                 hexBytes("ff ff ff ff"), hexBytes("00 00")}) {
            out = nullptr;
            EXPECT_FALSE(vqtest::decode(bad, [&](XDR *x) { return codec(x, &out); }));
            EXPECT_EQ(out, nullptr);
        }
        // A null text is coded as empty, but a null address of the text pointer is an error.
        EXPECT_FALSE(vqtest::encode([&](XDR *x) { return codec(x, nullptr); }).ok);
    }
}

}  // namespace
