// Shared XDR primitives: byte layouts checked against vectors written by hand.
#include "base/wire/xdr_prim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::cat;
using vqtest::decode;
using vqtest::encode;
using vqtest::Encoded;
using vqtest::header;
using vqtest::hex;

// ---- Element framing ----

struct Three {
    // Each int takes one four-byte XDR unit, so the three fields make a 12-byte body.
    int a, b, c;
};
// The call order is the wire order, and the && chain stops at the first field that fails.
bool_t codeThree(XDR *xdrs, Three *t) {
    return xdr_int(xdrs, &t->a) && xdr_int(xdrs, &t->b) && xdr_int(xdrs, &t->c);
}
// Plays a reader that knows only the first two fields. It leaves the four bytes of c unread, so
// whoever calls it has to move the stream past them.
bool_t codeTwo(XDR *xdrs, Three *t) {
    return xdr_int(xdrs, &t->a) && xdr_int(xdrs, &t->b);
}

TEST(XdrElement, LengthWordCountsItselfAndShortReadersSkipTheRest) {
    VQDHeader hdr = header(26);
    Three first{1, 2, 3}, second{4, 5, 6};
    Encoded e = encode([&](XDR *x) {
        // Two elements go into one stream because a wrong skip after the first only shows when the
        // second is read.
        return xdr_arrayElement(x, &first, &hdr, xdrElemCodecOf<codeThree>) &&
               xdr_arrayElement(x, &second, &hdr, xdrElemCodecOf<codeThree>);
    });
    ASSERT_TRUE(e.ok);
    // The length word is 0x10 = 16: four bytes for the word itself plus 3 * 4 for the ints.
    EXPECT_EQ(e.bytes, hex("00 00 00 10 00 00 00 01 00 00 00 02 00 00 00 03"
                           " 00 00 00 10 00 00 00 04 00 00 00 05 00 00 00 06"));

    Three a{}, b{};
    u_int pos = 0;
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) {
        if (!xdr_arrayElement(x, &a, &hdr, xdrElemCodecOf<codeTwo>)) return FALSE;
        // codeTwo stops at offset 12 (length word and two ints). Only a skip driven by the length
        // word brings the position to 16, where the second element starts.
        if (xdr_getpos(x) != 16) return FALSE;
        return xdr_arrayElement(x, &b, &hdr, xdrElemCodecOf<codeTwo>);
    }, &pos));
    // Two elements of 16 bytes each: the last one is skipped to its end as well, although nothing
    // follows it.
    EXPECT_EQ(pos, 32u);
    EXPECT_EQ(a.a, 1);
    EXPECT_EQ(a.b, 2);
    EXPECT_EQ(b.a, 4);
    EXPECT_EQ(b.b, 5);
}

TEST(XdrElement, RefusesHostileLengths) {
    // Apart from the last case, the three ints are all present, so the length word alone decides.
    // A length under 4 cannot even cover itself, 0x14 = 20 runs past the 16 bytes supplied, and 8
    // leaves room for one int while codeThree reads three.
    struct Case {
        const char *name;
        const char *bytes;
    } cases[] = {
        {"below four", "00 00 00 03 00 00 00 01 00 00 00 02 00 00 00 03"},
        {"zero", "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03"},
        {"negative", "ff ff ff ff 00 00 00 01 00 00 00 02 00 00 00 03"},
        {"beyond the stream", "00 00 00 14 00 00 00 01 00 00 00 02 00 00 00 03"},
        {"huge", "7f ff ff ff 00 00 00 01 00 00 00 02 00 00 00 03"},
        {"shorter than read", "00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 03"},
        {"no length word", "00 00"},
    };
    VQDHeader hdr = header(26);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Three t{};
        EXPECT_FALSE(decode(hex(c.bytes), [&](XDR *x) {
            return xdr_arrayElement(x, &t, &hdr, xdrElemCodecOf<codeThree>);
        }));
    }
    // Too little room to encode.
    Three t{1, 2, 3};
    // The full element needs 16 bytes. With a limit of 12 the length word and two ints fit and the
    // third int does not, so the failure comes midway through the codec.
    EXPECT_FALSE(encode([&](XDR *x) { return xdr_arrayElement(x, &t, &hdr, xdrElemCodecOf<codeThree>); }, 12).ok);
}

// Counts the XDR_FREE calls seen by countingCodec. It is a global because a plain function used as
// a codec cannot capture a local; the test resets it before use.
int g_freeRuns;
// Never touches the stream, so it succeeds even on one without a buffer.
bool_t countingCodec(XDR *xdrs, void *, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) g_freeRuns++;
    return TRUE;
}
// Writes the sum of both inputs, so the output is right only if the element and the extra pointer
// both arrive. It suits encoding only: a decoded value would stay in the local sum.
bool_t extraCodec(XDR *xdrs, void *elem, VQDHeader *, void *extra) {
    int sum = *static_cast<int *>(elem) + *static_cast<int *>(extra);
    return xdr_int(xdrs, &sum);
}

TEST(XdrElement, FreeOnlyRunsTheCodecAndExtraReachesIt) {
    g_freeRuns = 0;
    XDR xdrs;
    // The stream has no bytes at all, so any attempt to read or write a length word would fail.
    // Freeing must therefore go straight to the codec.
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    int v = 0;
    EXPECT_TRUE(xdr_arrayElement(&xdrs, &v, nullptr, countingCodec));
    xdr_destroy(&xdrs);
    // The second way to free takes no stream from the caller. Together with the call above it
    // accounts for the expected count of 2, one codec run for each.
    xdr_vqdfree(countingCodec, &v, nullptr);
    EXPECT_EQ(g_freeRuns, 2);

    int elem = 40, extra = 2;
    Encoded e = encode([&](XDR *x) { return xdr_arrayElement(x, &elem, nullptr, extraCodec, &extra); });
    ASSERT_TRUE(e.ok);
    // Length 8 is the word itself plus one int, and 0x2a is 40 + 2.
    EXPECT_EQ(e.bytes, hex("00 00 00 08 00 00 00 2a"));
}

// ---- Texts ----

TEST(XdrText, VarStringLayoutAndNullHandling) {
    char abc[] = "abc";
    char *p = abc;
    Encoded e = encode([&](XDR *x) { return xdr_var_string(x, &p); });
    ASSERT_TRUE(e.ok);
    // The length counts the three characters without a terminator; the final 00 is fill up to the
    // four-byte boundary.
    EXPECT_EQ(e.bytes, hex("00 00 00 03 61 62 63 00"));

    char *none = nullptr;
    // The two functions differ on a null text: xdr_var_string refuses it, while xdr_var_errMsg
    // sends it as an empty text, a lone zero length. A null pointer to the text pointer is refused
    // by xdr_var_errMsg too.
    EXPECT_FALSE(encode([&](XDR *x) { return xdr_var_string(x, &none); }).ok);
    e = encode([&](XDR *x) { return xdr_var_errMsg(x, &none); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex("00 00 00 00"));
    EXPECT_FALSE(encode([&](XDR *x) { return xdr_var_errMsg(x, nullptr); }).ok);

    // Starting from null makes the decoder supply the memory. The XDR_FREE pass below gives it
    // back and sets the pointer to null again, so a stale pointer is not left behind.
    char *got = nullptr;
    ASSERT_TRUE(decode(hex("00 00 00 05 68 65 6c 6c 6f 00 00 00"), [&](XDR *x) { return xdr_var_string(x, &got); }));
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "hello");
    XDR fx;
    xdrmem_create(&fx, nullptr, 0, XDR_FREE);
    EXPECT_TRUE(xdr_var_string(&fx, &got));
    EXPECT_EQ(got, nullptr);

    // A length beyond the stream is refused before anything is allocated.
    for (const char *bad : {"00 00 00 09 61 62 63 00", "ff ff ff ff", "7f ff ff ff 00 00 00 00", "00 00"}) {
        // The inputs claim 9 bytes with 4 present, claim the largest unsigned and signed lengths,
        // and end inside the length word itself.
        SCOPED_TRACE(bad);
        // A junk non-null value shows that a refused decode resets the pointer to null. Were it
        // left alone, a later free would act on an address nobody allocated.
        got = reinterpret_cast<char *>(1);
        EXPECT_FALSE(decode(hex(bad), [&](XDR *x) { return xdr_var_string(x, &got); }));
        EXPECT_EQ(got, nullptr);
    }
}

TEST(XdrText, GetXdrStrlen) {
    // The size is four bytes for the length plus the text rounded up to a multiple of four,
    // without a terminator. "abcd" gives 4 + 4 = 8 and "abcde" gives 4 + 8 = 12; null counts like
    // the empty text.
    struct Case {
        const char *text;
        int size;
    } cases[] = {{nullptr, 4}, {"", 4}, {"a", 8}, {"abcd", 8}, {"abcde", 12}, {"abcdefgh", 12}, {"abcdefghi", 16}};
    for (const Case &c : cases) EXPECT_EQ(getXdrStrlen(c.text), c.size) << (c.text ? c.text : "(null)");
}

TEST(XdrText, StringLenDecodesInPlaceWithinItsBound) {
    // Five bytes for a bound of 4: the bound counts characters, and the terminator needs one byte
    // beyond it.
    char buf[5] = "zzzz";
    stringLen s{buf, 4};
    VQDHeader hdr = header(26);
    ASSERT_TRUE(decode(hex("00 00 00 04 61 62 63 64"), [&](XDR *x) { return xdr_stringLen(x, &s, &hdr); }));
    EXPECT_STREQ(buf, "abcd");
    // Five characters exceed the bound of 4. The refusal also empties the buffer, so the "abcd"
    // from the previous decode does not survive as if it had just been received.
    EXPECT_FALSE(decode(hex("00 00 00 05 61 62 63 64 65 00 00 00"), [&](XDR *x) { return xdr_stringLen(x, &s, &hdr); }));
    EXPECT_STREQ(buf, "");
    // Freeing never touches the caller's buffer.
    XDR fx;
    xdrmem_create(&fx, nullptr, 0, XDR_FREE);
    EXPECT_TRUE(xdr_stringLen(&fx, &s, &hdr));
    EXPECT_TRUE(xdr_stringLen2(&fx, &s, &hdr));
}

TEST(XdrText, StringLen2CarriesLongNamesFromVersion17) {
    // 300 characters go with a bound of exactly 300, so the longest name the bound admits is
    // accepted. The vector has 301 bytes to hold the terminator.
    std::string longName(300, 'n');
    std::vector<char> src(longName.begin(), longName.end());
    src.push_back('\0');
    stringLen s{src.data(), 300};

    // 17 is the first version that carries the long form; 16 is the last one without it.
    VQDHeader v17 = header(17), v16 = header(16);
    Encoded e = encode([&](XDR *x) { return xdr_stringLen2(x, &s, &v17); });
    ASSERT_TRUE(e.ok);
    // Empty string, set count 1, type 20, the name (300 = 0x12c bytes, no fill).
    Bytes want = cat({hex("00 00 00 00 00 00 00 01 00 00 00 14 00 00 01 2c"), Bytes(300, 'n')});
    EXPECT_EQ(e.bytes, want);

    std::vector<char> dst(301, 'x');
    stringLen d{dst.data(), 300};
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_stringLen2(x, &d, &v17); }));
    EXPECT_EQ(std::string(dst.data()), longName);

    // A receiver buffer too small for the long name refuses it.
    std::vector<char> small(101, 'x');
    stringLen sm{small.data(), 100};
    EXPECT_FALSE(decode(e.bytes, [&](XDR *x) { return xdr_stringLen2(x, &sm, &v17); }));

    // Under version 16 the long name is not sent, only an empty text. dst still holds the name
    // from the earlier decode, so reading back "" proves that the buffer was overwritten.
    e = encode([&](XDR *x) { return xdr_stringLen2(x, &s, &v16); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex("00 00 00 00"));
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_stringLen2(x, &d, &v16); }));
    EXPECT_STREQ(dst.data(), "");

    char ab[] = "ab";
    // The bound of 10 is larger than the array, which is acceptable here only because this value
    // is encoded and never decoded into. The length on the wire follows the text, 2, and not the
    // bound.
    stringLen shortName{ab, 10};
    e = encode([&](XDR *x) { return xdr_stringLen2(x, &shortName, &v17); });
    ASSERT_TRUE(e.ok);
    // A short name travels in the ordinary text field, followed by a set count of zero.
    EXPECT_EQ(e.bytes, hex("00 00 00 02 61 62 00 00 00 00 00 00"));
    // Without a header there is no version to choose the layout by, so the call fails.
    EXPECT_FALSE(encode([&](XDR *x) { return xdr_stringLen2(x, &shortName, nullptr); }).ok);
}

TEST(XdrText, ArrayString) {
    char a[] = "a", bc[] = "bc";
    char *src[2] = {a, bc};
    // 10 is the longest text allowed and 2 the number of texts. The number is not sent, so both
    // sides must pass the same one.
    Encoded e = encode([&](XDR *x) { return xdr_array_string(x, src, 10, 2); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex("00 00 00 01 61 00 00 00 00 00 00 02 62 63 00 00"));

    char *got[2] = {nullptr, nullptr};
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_array_string(x, got, 10, 2); }));
    EXPECT_STREQ(got[0], "a");
    EXPECT_STREQ(got[1], "bc");
    XDR fx;
    xdrmem_create(&fx, nullptr, 0, XDR_FREE);
    EXPECT_TRUE(xdr_array_string(&fx, got, 10, 2));
    EXPECT_EQ(got[0], nullptr);
    EXPECT_EQ(got[1], nullptr);

    // The second text exceeds the bound: the first copy is released.
    EXPECT_FALSE(decode(e.bytes, [&](XDR *x) { return xdr_array_string(x, got, 1, 2); }));
    EXPECT_EQ(got[0], nullptr);
    // The work area holds 511 characters.
    EXPECT_FALSE(decode(e.bytes, [&](XDR *x) { return xdr_array_string(x, got, 512, 2); }));
    EXPECT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_array_string(x, got, 511, 2); }));
    // The successful decode with bound 511 left two new copies in got, which are released here.
    // The same XDR_FREE stream can serve again because freeing consumes no bytes.
    xdr_array_string(&fx, got, 511, 2);
}

TEST(XdrText, Passwd) {
    char pw[] = "pw";
    char *p = pw;
    u_int n = 2;
    Encoded e = encode([&](XDR *x) { return xdr_passwd(x, &p, &n); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex("00 00 00 02 70 77 00 00"));
    // 0x42 = 66 characters plus 2 bytes of fill make the 68 supplied. The message is complete, so
    // it can only be refused for its length, not for being cut short.
    Bytes tooLong = cat({hex("00 00 00 42"), Bytes(68, 'p')});
    char *got = nullptr;
    EXPECT_FALSE(decode(tooLong, [&](XDR *x) { return xdr_passwd(x, &got, &n); }));
    EXPECT_EQ(got, nullptr);
}

// ---- Numbers, ports and addresses ----

TEST(XdrNumber, TheTwo64BitFormsUseOppositeWordOrders) {
    // The high word is 1 and the low word 2, so swapped words are visible at once: xdr_ulonglong
    // puts the low word first, xdr_VQDlong the high word first.
    uint64_t u = (uint64_t{1} << 32) + 2;
    Encoded e = encode([&](XDR *x) { return xdr_ulonglong(x, &u); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex("00 00 00 02 00 00 00 01"));
    int64_t s = (int64_t{1} << 32) + 2;
    e = encode([&](XDR *x) { return xdr_VQDlong(x, &s); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex("00 00 00 01 00 00 00 02"));

    uint64_t ud = 0;
    // The second word, 0x80000001, becomes the high half. Its top bit must survive as plain data
    // in the unsigned result.
    ASSERT_TRUE(decode(hex("00 00 00 02 80 00 00 01"), [&](XDR *x) { return xdr_ulonglong(x, &ud); }));
    EXPECT_EQ(ud, 0x8000000100000002ull);
    int64_t sd = 0;
    ASSERT_TRUE(decode(hex("ff ff ff ff ff ff ff ff"), [&](XDR *x) { return xdr_VQDlong(x, &sd); }));
    EXPECT_EQ(sd, -1);
    // The low word has its top bit set and must be widened without a sign. Added as a negative
    // number it would give 0x100000000 - 0x80000000 = 0x80000000 instead of 0x180000000.
    ASSERT_TRUE(decode(hex("00 00 00 01 80 00 00 00"), [&](XDR *x) { return xdr_VQDlong(x, &sd); }));
    EXPECT_EQ(sd, 0x180000000ll);
    int64_t minus = -1;
    e = encode([&](XDR *x) { return xdr_VQDlong(x, &minus); });
    EXPECT_EQ(e.bytes, hex("ff ff ff ff ff ff ff ff"));

    EXPECT_FALSE(encode([&](XDR *x) { return xdr_ulonglong(x, nullptr); }).ok);
    EXPECT_FALSE(xdr_ulonglong(nullptr, &u));
}

TEST(XdrNumber, TimeFloatLimitPortAndAddress) {
    time_t t = -5;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_time_t(x, &t); }).bytes, hex("ff ff ff fb"));
    time_t big = (time_t{1} << 32) + 7;  // only the low word travels
    EXPECT_EQ(encode([&](XDR *x) { return xdr_time_t(x, &big); }).bytes, hex("00 00 00 07"));
    // Decoding widens the 32-bit word with its sign, so 0x80000000 becomes the lowest 32-bit
    // value. The expected number is written as a subtraction because 2147483648 does not fit an
    // int literal.
    ASSERT_TRUE(decode(hex("80 00 00 00"), [&](XDR *x) { return xdr_time_t(x, &t); }));
    EXPECT_EQ(t, time_t{-2147483647 - 1});

    float f = 1.0f;
    EXPECT_EQ(encode([&](XDR *x) { return my_xdr_float(x, &f); }).bytes, hex("3f 80 00 00"));

    // The last field has all bits set to show that the limits travel as unsigned words without
    // clipping.
    vqdLimit lim{1, 2, 3, 0xffffffffu};
    EXPECT_EQ(encode([&](XDR *x) { return xdr_vqdLimit(x, &lim); }).bytes,
              hex("00 00 00 01 00 00 00 02 00 00 00 03 ff ff ff ff"));

    // memcpy fixes the order of the bytes in memory whatever the host's byte order. The wire then
    // shows a count of 2, those same two bytes unswapped, and two bytes of fill.
    uint16_t port;
    memcpy(&port, "\x1f\x90", 2);
    EXPECT_EQ(encode([&](XDR *x) { return xdr_portno(x, &port); }).bytes, hex("00 00 00 02 1f 90 00 00"));
    uint32_t addr;
    memcpy(&addr, "\x0a\x00\x00\x07", 4);
    EXPECT_EQ(encode([&](XDR *x) { return xdr_address(x, &addr); }).bytes, hex("00 00 00 04 0a 00 00 07"));

    uint16_t gotPort = 0xffff;
    ASSERT_TRUE(decode(hex("00 00 00 02 1f 90 00 00"), [&](XDR *x) { return xdr_portno(x, &gotPort); }));
    EXPECT_EQ(memcmp(&gotPort, "\x1f\x90", 2), 0);
    // gotPort still holds 1f 90 from the previous decode. A one-byte value must give 1f 00, so the
    // byte that was not sent is cleared and not left at 90.
    ASSERT_TRUE(decode(hex("00 00 00 01 1f 00 00 00"), [&](XDR *x) { return xdr_portno(x, &gotPort); }));
    EXPECT_EQ(memcmp(&gotPort, "\x1f\x00", 2), 0);
    // A count above the size of the target, 3 for a port or 5 for an address below, is refused,
    // since copying it would write past the variable.
    EXPECT_FALSE(decode(hex("00 00 00 03 1f 90 01 00"), [&](XDR *x) { return xdr_portno(x, &gotPort); }));
    uint32_t gotAddr = 0;
    EXPECT_FALSE(decode(hex("00 00 00 05 0a 00 00 07 01 00 00 00"), [&](XDR *x) { return xdr_address(x, &gotAddr); }));
}

// ---- Debug request ----

TEST(XdrDebugReq, LayoutAndVersionGate) {
    char host[] = "h1", class2[] = "LC_X";
    debugReq req{};
    req.opCode = 1;
    req.level = 2;
    req.logClass = 3;
    req.options = 1;
    req.hostName = host;
    strcpy(req.logFileName, "f");
    req.logClass2 = class2;
    // logClass2 is on the wire from version 24; 23 is the last version that ends with logFileName.
    VQDHeader v24 = header(24), v23 = header(23);
    // Four ints, then the host name "h1" and the log file name "f", each with its own length and
    // fill.
    Bytes body = hex("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01"
                     " 00 00 00 02 68 31 00 00 00 00 00 01 66 00 00 00");
    Bytes tail = hex("00 00 00 04 4c 43 5f 58");

    Encoded e = encode([&](XDR *x) { return xdr_debugReq(x, &req, &v24); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, cat({body, tail}));
    // The older layout is exactly the newer one without its tail, because the added field comes
    // last.
    EXPECT_EQ(encode([&](XDR *x) { return xdr_debugReq(x, &req, &v23); }).bytes, body);

    debugReq got{};
    ASSERT_TRUE(decode(cat({body, tail}), [&](XDR *x) { return xdr_debugReq(x, &got, &v24); }));
    EXPECT_EQ(got.opCode, 1);
    EXPECT_EQ(got.level, 2);
    EXPECT_EQ(got.logClass, 3);
    EXPECT_EQ(got.options, 1);
    EXPECT_STREQ(got.hostName, "h1");
    EXPECT_STREQ(got.logFileName, "f");
    EXPECT_STREQ(got.logClass2, "LC_X");

    // got is reused on purpose: logClass2 held "LC_X" before. A version 23 message has no such
    // field, so the decoder must set an empty text, which is neither the old value nor null.
    ASSERT_TRUE(decode(body, [&](XDR *x) { return xdr_debugReq(x, &got, &v23); }));
    ASSERT_NE(got.logClass2, nullptr);
    EXPECT_STREQ(got.logClass2, "");

    // A host name above 256 characters is refused.
    Bytes longHost = cat({hex("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 01 01"), Bytes(260, 'h')});
    // 0x101 = 257 characters, one over the limit, with 3 bytes of fill to make 260. The message is
    // otherwise complete up to that point.
    EXPECT_FALSE(decode(longHost, [&](XDR *x) { return xdr_debugReq(x, &got, &v23); }));
    // Runs after the last use of the texts in got.
    xdrPrimCleanup_();
}

// ---- VarStringSet ----

TEST(XdrVarStringSet, CapacityLayoutAndHostileCounts) {
    VarStringSet set{};
    // The set holds 30 entries. Each add returns 1 until it is full; the next returns 0 and leaves
    // the count at 30.
    for (int i = 0; i < 30; i++) EXPECT_EQ(add_VarStringSet(&set, i, "t"), 1);
    EXPECT_EQ(add_VarStringSet(&set, 30, "t"), 0);
    EXPECT_EQ(set.count, 30);
    freeId_VarStringSet(&set);
    // Freeing releases the texts and sets their pointers to null but keeps the count, so a nonzero
    // count does not mean that the texts are still there.
    EXPECT_EQ(set.count, 30);
    EXPECT_EQ(set.entries[0].str, nullptr);

    VarStringSet one{};
    add_VarStringSet(&one, 7, "ab");
    Encoded e = encode([&](XDR *x) { return xdr_id_VarStringSet(x, &one); });
    ASSERT_TRUE(e.ok);
    // The count of entries comes first, then for each its id, the text length and the padded text.
    EXPECT_EQ(e.bytes, hex("00 00 00 01 00 00 00 07 00 00 00 02 61 62 00 00"));
    freeId_VarStringSet(&one);

    VarStringSet got{};
    // 0x1f = 31 is one more than the set can hold. It must be refused before the entries are
    // stored, or the last would land outside the array.
    EXPECT_FALSE(decode(hex("00 00 00 1f 00 00 00 07 00 00 00 02 61 62 00 00"),
                        [&](XDR *x) { return xdr_id_VarStringSet(x, &got); }));
    EXPECT_EQ(got.count, 0);
    EXPECT_FALSE(decode(hex("ff ff ff ff"), [&](XDR *x) { return xdr_id_VarStringSet(x, &got); }));
    // The second entry is cut short: the first text is released again.
    EXPECT_FALSE(decode(hex("00 00 00 02 00 00 00 07 00 00 00 02 61 62 00 00 00 00 00 08 00 00 00 09 61"),
                        [&](XDR *x) { return xdr_id_VarStringSet(x, &got); }));
    EXPECT_EQ(got.count, 0);
    EXPECT_EQ(got.entries[0].str, nullptr);
}

// ---- Key-value lists ----

TEST(XdrPKVPs, EntryFlagsFollowThePointers) {
    char k[] = "k", x[] = "x";
    // The flags start with a wrong value, 99. The encoder derives them from the pointers, sends 0,
    // and stores that back in the entry, so callers need not keep them in step.
    param_entry keyOnly{99, k, nullptr, nullptr};
    Encoded e = encode([&](XDR *s) { return xdr_param_entry(s, &keyOnly); });
    EXPECT_EQ(e.bytes, hex("00 00 00 00 00 00 00 01 6b 00 00 00"));
    EXPECT_EQ(keyOnly.flags, 0);
    param_entry keyExtra{0, k, nullptr, x};
    e = encode([&](XDR *s) { return xdr_param_entry(s, &keyExtra); });
    // Flag 2 stands for extra alone, just as entryBytes uses 1 for value alone. An absent value
    // takes no bytes at all.
    EXPECT_EQ(e.bytes, hex("00 00 00 02 00 00 00 01 6b 00 00 00 00 00 00 01 78 00 00 00"));
}

// One key-value element with one-character key and value: length word 24,
// flags 1, the key, the value.
Bytes entryBytes(const char *key, const char *value) {
    // 24 bytes written as two digits with spaces between need 24 * 3 - 1 = 71 characters plus the
    // terminator, so 80 is enough.
    char text[80];
    // Only the first character of each text is used. It should be plain ASCII: where char is
    // signed, a negative one would print as eight digits and spoil the layout.
    snprintf(text, sizeof text, "00 00 00 18 00 00 00 01 00 00 00 01 %02x 00 00 00 00 00 00 01 %02x 00 00 00",
             key[0], value[0]);
    return hex(text);
}

TEST(XdrPKVPs, LayoutAndSizeEstimate) {
    char name[] = "n", k[] = "k", v[] = "v";
    param_entry entry{0, k, v, nullptr};
    PKVPs list{1, name, &entry};
    VQDHeader hdr = header(26);
    Encoded e = encode([&](XDR *x) { return xdr_PKVPs(x, &list, &hdr); });
    ASSERT_TRUE(e.ok);
    Bytes want = hex("00 00 00 01 00 00 00 01 6e 00 00 00"
                     " 00 00 00 18 00 00 00 01 00 00 00 01 6b 00 00 00 00 00 00 01 76 00 00 00");
    EXPECT_EQ(e.bytes, want);
    // The first 12 bytes are the count (4) and the name with its length (8); the rest is the
    // single element.
    EXPECT_EQ(entryBytes("k", "v"), Bytes(want.begin() + 12, want.end()));

    // S(k) = S(v) = 8, S(null) = 8: 4 + 24 = 28; the list: 4 + S(n) + 28 + 4.
    EXPECT_EQ(xdrsize_param_entry(&entry), 28);
    EXPECT_EQ(xdrsize_PKVPs(&list), 44);
    char abcd[] = "abcd";
    param_entry longer{0, abcd, nullptr, nullptr};
    // S leaves room for a terminator: "abcd" takes 4 + 5 rounded up to 8 = 12, where getXdrStrlen
    // gives 8. The absent value and extra still count 8 each.
    EXPECT_EQ(xdrsize_param_entry(&longer), 4 + 12 + 8 + 8);
    // The estimate may be too high but not too low, or a buffer sized by it would overflow. Here
    // it is 44 against 4 + 8 + 24 = 36 bytes sent.
    EXPECT_GE(xdrsize_PKVPs(&list), static_cast<int>(e.bytes.size()));

    PKVPs got{};
    ASSERT_TRUE(decode(want, [&](XDR *x) { return xdr_PKVPs(x, &got, &hdr); }));
    ASSERT_EQ(got.count, 1);
    EXPECT_STREQ(got.name, "n");
    EXPECT_STREQ(got.params[0].key, "k");
    EXPECT_STREQ(got.params[0].value, "v");
    EXPECT_EQ(got.params[0].extra, nullptr);
    free_PKVPs(&got);
    EXPECT_EQ(got.count, 0);
    EXPECT_EQ(got.name, nullptr);
    EXPECT_EQ(got.params, nullptr);
    // Freeing a list that is already empty must do no harm, which relies on the first call having
    // reset the count and both pointers.
    free_PKVPs(&got);
}

TEST(XdrPKVPs, ADamagedEntryLeavesTheListEmpty) {
    const char *keys[] = {"a", "b", "c", "d", "e"};
    Bytes good[5];
    for (int i = 0; i < 5; i++) good[i] = entryBytes(keys[i], keys[i]);
    // Third entry: its key claims 0x7fffffff bytes.
    Bytes damaged = hex("00 00 00 18 00 00 00 01 7f ff ff ff 63 00 00 00 00 00 00 01 63 00 00 00");
    Bytes msg = cat({hex("00 00 00 05 00 00 00 01 6e 00 00 00"), good[0], good[1], damaged, good[3], good[4]});
    VQDHeader hdr = header(26);
    PKVPs got{};
    // The undamaged message is decoded first, to show that the third entry alone causes the
    // refusal further down.
    ASSERT_TRUE(decode(cat({hex("00 00 00 05 00 00 00 01 6e 00 00 00"), good[0], good[1], good[2], good[3], good[4]}),
                       [&](XDR *x) { return xdr_PKVPs(x, &got, &hdr); }));
    EXPECT_STREQ(got.params[4].key, "e");
    xdr_vqdfree(xdrElemCodecOf<xdr_PKVPs>, &got, &hdr);
    EXPECT_EQ(got.params, nullptr);
    EXPECT_EQ(got.name, nullptr);

    // The length word of the damaged entry is still right; only its key length is not. Two entries
    // are already decoded when it fails, so their texts, the array and the name all have to be
    // released.
    EXPECT_FALSE(decode(msg, [&](XDR *x) { return xdr_PKVPs(x, &got, &hdr); }));
    EXPECT_EQ(got.count, 0);
    EXPECT_EQ(got.name, nullptr);
    EXPECT_EQ(got.params, nullptr);
    // Freeing after a failed decode must be harmless, since a caller may clean up without looking
    // at the result.
    xdr_vqdfree(xdrElemCodecOf<xdr_PKVPs>, &got, &hdr);

    // Counts the message cannot carry, or negative, are refused.
    for (const char *bad : {"00 10 00 00 00 00 00 01 6e 00 00 00", "ff ff ff fe 00 00 00 01 6e 00 00 00"}) {
        // The first count is 0x00100000 = 1048576 entries with nothing after the name; the second
        // is -2.
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decode(hex(bad), [&](XDR *x) { return xdr_PKVPs(x, &got, &hdr); }));
        EXPECT_EQ(got.count, 0);
        EXPECT_EQ(got.name, nullptr);
    }
}

// ---- Opaque blocks ----

TEST(XdrLenData, LayoutEmptyAndRefusals) {
    char xyz[] = "xyz";
    lenData d{3, xyz};
    Encoded e = encode([&](XDR *x) { return xdr_lenData(x, &d); });
    ASSERT_TRUE(e.ok);
    // The length is sent twice, once as the len field and once as the count in front of the bytes,
    // and then "xyz" with one byte of fill.
    EXPECT_EQ(e.bytes, hex("00 00 00 03 00 00 00 03 78 79 7a 00"));

    lenData got{};
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_lenData(x, &got); }));
    ASSERT_EQ(got.len, 3);
    EXPECT_EQ(memcmp(got.data, "xyz", 3), 0);
    xdr_vqdfree(xdrElemCodecOf<xdr_lenData>, &got, nullptr);
    EXPECT_EQ(got.data, nullptr);

    // An empty block is a single zero word without the second count. The junk pointer shows that
    // decoding it sets data to null and does not leave it unchanged.
    got.data = reinterpret_cast<char *>(1);
    ASSERT_TRUE(decode(hex("00 00 00 00"), [&](XDR *x) { return xdr_lenData(x, &got); }));
    EXPECT_EQ(got.data, nullptr);

    // Besides the negative and huge lengths, one input has two lengths that disagree (2 and 3) and
    // one promises four bytes but carries two. Each must fail and leave data null.
    for (const char *bad : {"ff ff ff ff", "7f ff ff ff 7f ff ff ff", "00 00 00 02 00 00 00 03 78 79 7a 00",
                            "00 00 00 04 00 00 00 04 78 79"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decode(hex(bad), [&](XDR *x) { return xdr_lenData(x, &got); }));
        EXPECT_EQ(got.data, nullptr);
    }
}

}  // namespace
