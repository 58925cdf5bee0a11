// Base64 encoding and decoding into caller buffers.
#include "base/runtime/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Base64Tables, AlphabetAndPad) {
    EXPECT_STREQ(Base64, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    EXPECT_EQ(Pad64, '=');
}

TEST(Base64Encode, Vectors) {
    // RFC 4648 test vectors and every byte value class.
    struct {
        std::string in;
        const char *out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
        {std::string("\xfb\xef\xbe\x80", 4), "++++gA=="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        int n = encodeBase64(c.in.data(), static_cast<int>(c.in.size()), buf, sizeof buf);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.out)) + 1);
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(Base64Encode, BufferRoom) {
    // 4 * ceil(length / 3) + 2 bytes suffice; one byte less fails.
    for (int len = 1; len <= 10; len++) {
        SCOPED_TRACE(len);
        std::string in(static_cast<size_t>(len), 'x');
        int need = 4 * ((len + 2) / 3) + 2;
        std::vector<char> buf(static_cast<size_t>(need) + 8, '#');
        EXPECT_EQ(encodeBase64(in.data(), len, buf.data(), need - 1), -1);
        EXPECT_EQ(buf[static_cast<size_t>(need - 1)], '#');
        EXPECT_EQ(encodeBase64(in.data(), len, buf.data(), need), 4 * ((len + 2) / 3) + 1);
        EXPECT_EQ(buf[static_cast<size_t>(need)], '#');
    }
    char buf[8];
    EXPECT_EQ(encodeBase64("abc", 3, buf, 5), -1);
    EXPECT_EQ(encodeBase64("abc", 3, buf, 6), 5);
    EXPECT_EQ(encodeBase64("", 0, buf, 1), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(encodeBase64("", 0, buf, 0), -1);
    EXPECT_EQ(encodeBase64(nullptr, 3, buf, 8), -1);
    EXPECT_EQ(encodeBase64("abc", -1, buf, 8), -1);
    EXPECT_EQ(encodeBase64("abc", 3, nullptr, 8), -1);
}

TEST(Base64Decode, Vectors) {
    struct {
        const char *in;
        int result;
        const char *bytes;  // expected output when result >= 0
    } cases[] = {
        {"YWJj", 3, "abc"},
        {"YQ==", 1, "a"},
        {"YWI=", 2, "ab"},
        {"YQ= =", 1, "a"},
        {" Y W\nJ\tj ", 3, "abc"},
        {"YQ==  \n", 1, "a"},
        {"Zm9vYmFy", 6, "foobar"},
        {"", 0, ""},
        {"  ", 0, ""},
        {"AP/+", 3, "\x00\xff\xfe"},
        {"YQ=", -1, nullptr},
        {"YR==", -1, nullptr},
        {"YWJ=", -1, nullptr},
        {"Y", -1, nullptr},
        {"YWJjY", -1, nullptr},
        {"YWJj!", -1, nullptr},
        {"YQ==x", -1, nullptr},
        {"YQ===", -1, nullptr},
        {"YWI=x", -1, nullptr},
        {"=", -1, nullptr},
        {"Y=", -1, nullptr},
        {"YQ=x=", -1, nullptr},
        {"\xc3\xa9", -1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        unsigned char buf[32];
        std::memset(buf, 0xAA, sizeof buf);
        int n = decodeBase64(c.in, buf, sizeof buf);
        EXPECT_EQ(n, c.result);
        if (c.result >= 0) {
            EXPECT_EQ(std::memcmp(buf, c.bytes, static_cast<size_t>(c.result)), 0);
        }
    }
    EXPECT_EQ(decodeBase64(nullptr, nullptr, 0), -1);
}

TEST(Base64Decode, CountingAndBufferLimits) {
    EXPECT_EQ(decodeBase64("YWJjYWI=", nullptr, 0), 5);
    EXPECT_EQ(decodeBase64("YQ==", nullptr, 0), 1);
    EXPECT_EQ(decodeBase64("YWJj!", nullptr, 0), -1);

    struct {
        const char *in;
        int size;
        int result;
    } limits[] = {
        {"YWJj", 3, 3},  {"YWJj", 2, -1}, {"YQ==", 2, 1}, {"YQ==", 1, -1}, {"YWI=", 3, 2},
        {"YWI=", 2, -1}, {"YWJj", 0, -1}, {"", 0, 0},
    };
    for (const auto &c : limits) {
        SCOPED_TRACE(std::string(c.in) + " in " + std::to_string(c.size));
        std::vector<unsigned char> area(static_cast<size_t>(c.size) + 4, 0x5A);
        EXPECT_EQ(decodeBase64(c.in, area.data(), c.size), c.result);
        for (size_t i = static_cast<size_t>(c.size); i < area.size(); i++) EXPECT_EQ(area[i], 0x5A) << i;
    }
}

TEST(Base64, RoundTripOfEveryByte) {
    unsigned char in[256];
    for (int i = 0; i < 256; i++) in[i] = static_cast<unsigned char>(255 - i);
    char text[4 * 86 + 2];
    ASSERT_EQ(encodeBase64(in, 256, text, sizeof text), 4 * 86 + 1);
    unsigned char out[258];
    ASSERT_EQ(decodeBase64(text, out, sizeof out), 256);
    EXPECT_EQ(std::memcmp(in, out, 256), 0);
}

}  // namespace
