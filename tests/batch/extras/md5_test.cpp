/*
 * Checks the MD5 routines against known digests and against OpenSSL. Messages go through one
 * helper that runs MD5Init, a series of MD5Update calls and MD5Final, in that order, and returns
 * the digest as hex text. Feeding the same message in different piece sizes must not change the
 * result, which exercises the buffering between updates. A separate test looks at the context
 * after the final call.
 */
#include "batch/extras/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Three bytes hold two digits and the terminator. The zero padding matters: 0x0a must give "0a",
// or the text would be shorter than 32 characters.
std::string hex(const unsigned char d[16]) {
    std::string s;
    char b[3];
    for (int i = 0; i < 16; i++) {
        snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

// Digest of `data` fed in pieces of the given sizes (cycled).
std::string digestInPieces(const std::vector<unsigned char> &data, const std::vector<size_t> &pieces) {
    md5Context ctx;
    MD5Init(&ctx);
    size_t at = 0;
    // Piece sizes must be above 0, or the loop would not advance. 80 bytes with {3, 64, 7} go in
    // as 3, 64, 7, 3 and a last piece cut from 64 to 3. Empty data makes no update call.
    for (size_t k = 0; at < data.size(); k++) {
        size_t n = std::min(pieces[k % pieces.size()], data.size() - at);
        MD5Update(&ctx, data.data() + at, static_cast<uint32_t>(n));
        at += n;
    }
    unsigned char d[16];
    MD5Final(d, &ctx);
    return hex(d);
}

TEST(Md5, Rfc1321Suite) {
    const struct {
        const char *in;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        std::string s = c.in;
        std::vector<unsigned char> data(s.begin(), s.end());
        EXPECT_EQ(digestInPieces(data, {data.size() + 1}), c.digest) << c.in;
        EXPECT_EQ(digestInPieces(data, {1}), c.digest) << c.in;
        EXPECT_EQ(digestInPieces(data, {3, 64, 7}), c.digest) << c.in;
    }
}

TEST(Md5, ContextClearedAfterFinal) {
    md5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const unsigned char *>("abc"), 3);
    unsigned char d[16];
    MD5Final(d, &ctx);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&ctx);
    // Looks at the raw bytes, so padding inside the struct has to be zero too.
    for (size_t i = 0; i < sizeof ctx; i++) ASSERT_EQ(p[i], 0) << i;
}

// Random data of lengths around the block and padding boundaries, fed in
// random pieces, against OpenSSL's digest.
TEST(Md5, MatchesOpenSsl) {
    std::mt19937 rng(1321);
    // Padding adds one byte and an 8-byte length: 55 + 9 = 64 still fits one block, 56 needs a
    // second. 119 and 120 are the same edge one block later.
    for (size_t len : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 4096u, 70001u}) {
        std::vector<unsigned char> data(len);
        for (auto &b : data) b = static_cast<unsigned char>(rng());
        unsigned char ref[EVP_MAX_MD_SIZE];
        unsigned int refLen = 0;
        ASSERT_EQ(EVP_Digest(data.data(), data.size(), ref, &refLen, EVP_md5(), nullptr), 1);
        ASSERT_EQ(refLen, 16u);
        // The + 1 keeps the sizes above 0, as the helper needs.
        std::vector<size_t> pieces{rng() % 200 + 1, rng() % 70 + 1, rng() % 5 + 1};
        EXPECT_EQ(digestInPieces(data, pieces), hex(ref)) << len;
        EXPECT_EQ(digestInPieces(data, {len + 1}), hex(ref)) << len;
    }
}

}  // namespace
