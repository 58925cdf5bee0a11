// The authentication block: wire form, size reservation and hostile input.
#include "base/wire/auth_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The codec takes a header because the wire form depends on the version; the other fields stay
// zero.
VQDHeader header(uint8_t version) {
    VQDHeader h{};
    h.version = version;
    return h;
}

// The result is cut at the position the stream has reached, so tests compare exactly the bytes
// written and not the whole 256-byte buffer.
Bytes encode(vqdAuth *a, uint8_t version = 27) {
    std::vector<char> buf(256);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    VQDHeader h = header(version);
    EXPECT_TRUE(xdr_vqdAuth(&x, a, &h));
    Bytes out(buf.begin(), buf.begin() + xdr_getpos(&x));
    xdr_destroy(&x);
    return out;
}

// Decodes, reports the stream position reached, and frees what was decoded.
struct Decoded {
    bool ok;
    u_int pos;
    vqdAuth auth;
    // Copied before the decoded block is freed, because the block's own pointer is null
    // afterwards.
    std::string token;
};

// Takes the bytes by value because xdrmem_create needs a writable buffer.
Decoded decode(Bytes bytes, uint8_t version) {
    Decoded d{};
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(bytes.size()), XDR_DECODE);
    VQDHeader h = header(version);
    d.ok = xdr_vqdAuth(&x, &d.auth, &h);
    d.pos = xdr_getpos(&x);
    xdr_destroy(&x);
    // Only kinds 2 to 4 carry a token, so the token member may be read for no other kind.
    if (d.ok && d.auth.kind >= 2 && d.auth.kind <= 4) {
        const vqdAuthToken &t = d.auth.k.authToken;
        d.token.assign(t.data, static_cast<size_t>(t.len));
        // The decoder puts a terminator behind the len bytes, outside the count.
        EXPECT_EQ(t.data[t.len], '\0');
    }
    XDR f;
    // Freeing uses no stream data, so a null buffer of size 0 will do. It also runs after a failed
    // decode, which must therefore leave a block that can be freed.
    xdrmem_create(&f, nullptr, 0, XDR_FREE);
    EXPECT_TRUE(xdr_vqdAuth(&f, &d.auth, &h));
    xdr_destroy(&f);
    EXPECT_EQ(d.auth.kind >= 2 && d.auth.kind <= 4 ? d.auth.k.authToken.data : nullptr, nullptr);
    return d;
}

// uid 1000, gid 100, name count 3 with "ann" padded to 4 bytes, kind 3, token length 10, opaque
// count 10, ten digits with two padding bytes, options 2: 4+4+4+4+4+4+4+12+4 = 44 bytes.
const Bytes kAnnToken = {0x00, 0x00, 0x03, 0xe8, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x03,
                         0x61, 0x6e, 0x6e, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0a,
                         0x00, 0x00, 0x00, 0x0a, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
                         0x38, 0x39, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};

TEST(AuthBlock, TokenBlockGoldenBytes) {
    char token[] = "0123456789";
    vqdAuth a{};
    a.uid = 1000;
    a.gid = 100;
    strcpy(a.userName, "ann");
    a.kind = VQD_AUTH_IDGATE;
    a.k.authToken.len = 10;
    a.k.authToken.data = token;
    // Encoding ignores this value: the stream and the struct both hold 2 afterwards.
    a.options = 77;
    EXPECT_EQ(encode(&a), kAnnToken);
    EXPECT_EQ(a.options, 2);

    Decoded d = decode(kAnnToken, 27);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pos, 44u);
    EXPECT_EQ(d.auth.uid, 1000);
    EXPECT_EQ(d.auth.gid, 100);
    EXPECT_STREQ(d.auth.userName, "ann");
    EXPECT_EQ(d.auth.kind, 3);
    EXPECT_EQ(d.token, "0123456789");
    EXPECT_EQ(d.auth.options, 2);
}

// Kind 0: the int travels as an element (length word 8, then the int).
const Bytes kDefaultRoot = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 'r', 'o', 'o', 't',
                            0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 2};

TEST(AuthBlock, DefaultKindCarriesItsIntAsAnElement) {
    vqdAuth a{};
    strcpy(a.userName, "root");
    EXPECT_EQ(encode(&a), kDefaultRoot);
    Decoded d = decode(kDefaultRoot, 27);
    ASSERT_TRUE(d.ok);
    EXPECT_STREQ(d.auth.userName, "root");
    EXPECT_EQ(d.auth.kind, 0);
    // Eight words of 4 bytes: uid, gid, name count, "root", kind, element length, int and options.
    EXPECT_EQ(d.pos, 32u);
}

TEST(AuthBlock, OptionsWordOnlyFromVersionSix) {
    // The options word is replaced by filler. If version 5 read one word too many, the filler
    // would turn up in options and the position would be 32, not 28.
    Bytes noOptions(kDefaultRoot.begin(), kDefaultRoot.end() - 4);
    noOptions.insert(noOptions.end(), {0xee, 0xee, 0xee, 0xee});  // next field, not ours
    Decoded v5 = decode(noOptions, 5);
    ASSERT_TRUE(v5.ok);
    EXPECT_EQ(v5.auth.options, -1);
    EXPECT_EQ(v5.pos, 28u);
    Decoded v6 = decode(kDefaultRoot, 6);
    ASSERT_TRUE(v6.ok);
    EXPECT_EQ(v6.auth.options, 2);
    EXPECT_EQ(v6.pos, 32u);
}

TEST(AuthBlock, SizeReservation) {
    vqdAuth a{};
    EXPECT_EQ(xdr_vqdAuthSize(&a), 44);
    strcpy(a.userName, "abcde");
    EXPECT_EQ(xdr_vqdAuthSize(&a), 48);
    strcpy(a.userName, "ann");
    a.kind = VQD_AUTH_IDGATE;
    // data stays null: the size follows from len alone.
    a.k.authToken.len = 10;
    EXPECT_EQ(xdr_vqdAuthSize(&a), 56);
    // The reservation may exceed the encoded form but must not fall below it; here 56 bytes are
    // reserved for 44.
    EXPECT_GE(xdr_vqdAuthSize(&a), static_cast<int>(kAnnToken.size()));
    EXPECT_EQ(xdr_vqdAuthSize(nullptr), 0);
}

// Puts the highest byte first, as XDR does: be(2) gives 0, 0, 0, 2.
Bytes be(uint32_t w) {
    return {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
}

// uid, gid, name "ann", kind 3, then the given credential words and bytes.
Bytes tokenBlock(const Bytes &tail) {
    Bytes b = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3, 'a', 'n', 'n', 0, 0, 0, 0, 3};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(AuthBlock, HostileBlocksAreRefused) {
    // Apart from its name this block is well formed, so the name must be the reason for the
    // refusal: 40 bytes leave no room for the terminator.
    Bytes name40 = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 40};
    name40.insert(name40.end(), 40, 'x');
    name40.insert(name40.end(), {0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 2});
    struct Row {
        const char *what;
        Bytes bytes;
    };
    // In the token rows the first word is the length and the second the opaque count. The count
    // may be lower than the length but not higher: 2 then 4 is refused here, while 6 then 4 is
    // taken in the next test.
    const Row rows[] = {
        {"negative length", tokenBlock(cat({be(0xffffffff), be(0), be(2)}))},
        {"huge length", tokenBlock(cat({be(0x7fffffff), be(0x7fffffff), Bytes{'a', 'b', 'c', 'd'}}))},
        {"length beyond the body limit", tokenBlock(cat({be(0x20000001), be(4), Bytes{'a', 'b', 'c', 'd'}}))},
        {"opaque count above the length", tokenBlock(cat({be(2), be(4), Bytes{'a', 'b', 'c', 'd'}, be(2)}))},
        {"count beyond the stream", tokenBlock(cat({be(100), be(100), Bytes{'a', 'b', 'c', 'd'}}))},
        {"truncated data", tokenBlock(cat({be(10), be(10), Bytes{'0', '1', '2', '3', '4'}}))},
        {"name of 40 bytes", name40},
        {"name longer than 40", Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 41}},
        {"element length below 4", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
        {"truncated before kind", Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(decode(r.bytes, 27).ok);
    }
}

TEST(AuthBlock, ShorterOpaqueCountGivesTheShorterToken) {
    Decoded d = decode(tokenBlock(cat({be(6), be(4), Bytes{'a', 'b', 'c', 'd'}, be(2)})), 27);
    ASSERT_TRUE(d.ok);
    // The opaque count replaces the length word, so len matches the bytes that were really read.
    EXPECT_EQ(d.auth.k.authToken.len, 4);
    EXPECT_EQ(d.token, "abcd");
}

TEST(AuthBlock, NameOf39BytesIsTaken) {
    // 39 is the longest name taken, as the terminator needs the 40th byte.
    Bytes b = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 39};
    b.insert(b.end(), 39, 'y');
    b.push_back(0);  // padding
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 2});
    Decoded d = decode(b, 27);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(std::string(d.auth.userName), std::string(39, 'y'));
}

TEST(AuthBlock, EncodingRefusesInconsistentBlocks) {
    std::vector<char> buf(256);
    VQDHeader h = header(27);
    // Returns the result where encode() would report a test failure, because a refusal is what is
    // wanted here.
    auto tryEncode = [&](vqdAuth *a) {
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
        bool ok = xdr_vqdAuth(&x, a, &h);
        xdr_destroy(&x);
        return ok;
    };
    vqdAuth unterminated{};
    // Fills the whole array, so no terminator can be found inside it.
    memset(unterminated.userName, 'z', sizeof unterminated.userName);
    EXPECT_FALSE(tryEncode(&unterminated));
    vqdAuth noData{};
    noData.kind = VQD_AUTH_TICKET;
    // The length claims five bytes while data is null, so the encoder has to refuse before it
    // copies.
    noData.k.authToken.len = 5;
    EXPECT_FALSE(tryEncode(&noData));
    vqdAuth negative{};
    negative.kind = VQD_AUTH_DATA;
    negative.k.authToken.len = -1;
    EXPECT_FALSE(tryEncode(&negative));
    // A block too big for the buffer.
    std::vector<char> big(200, 'q');
    vqdAuth large{};
    large.kind = VQD_AUTH_DATA;
    large.k.authToken.len = 200;
    large.k.authToken.data = big.data();
    XDR x;
    // The stream may use only 100 of the 256 bytes, so the 200 token bytes cannot fit although the
    // block itself is consistent.
    xdrmem_create(&x, buf.data(), 100, XDR_ENCODE);
    EXPECT_FALSE(xdr_vqdAuth(&x, &large, &h));
    xdr_destroy(&x);
}

}  // namespace
