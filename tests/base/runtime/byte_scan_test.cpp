#include "base/runtime/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Sixteen bytes holding the byte `b` at every place i % 16 == at, and
// bytes of every other kind around it.
std::string blockWith(unsigned char b, size_t at) {
    static const char kMix[] = "a\t \n\r#\\\"0\x7f\x80\xff\x0b\x0c\x01z";
    std::string block(kMix, 16);
    block[at] = static_cast<char>(b);
    return block;
}

uint32_t maskOf(const std::string &block, bool (*in)(unsigned char)) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 16; i++)
        if (in(static_cast<unsigned char>(block[i]))) bits |= 1u << i;
    return bits;
}

}  // namespace

// Every mask, for every byte value at every place of the sixteen, is the
// class written out byte by byte; the copy blanks exactly the bytes 9 to 13.
// The same cases run against the vector forms and, in the build with
// VQ_SIMD=0, against the plain twins.
TEST(ByteScan, MasksAreTheirByteClassesForEveryByteAtEveryPlace) {
    for (unsigned v = 0; v < 256; v++) {
        for (size_t at = 0; at < 16; at++) {
            const std::string block = blockWith(static_cast<unsigned char>(v), at);
            const char *p = block.data();
            SCOPED_TRACE("byte " + std::to_string(v) + " at " + std::to_string(at));
            EXPECT_EQ(byteScan::equal16(p, '\n'), maskOf(block, [](unsigned char c) { return c == '\n'; }));
            EXPECT_EQ(byteScan::equal16(p, '"'), maskOf(block, [](unsigned char c) { return c == '"'; }));
            EXPECT_EQ(byteScan::equal16(p, '\0'), maskOf(block, [](unsigned char c) { return c == 0; }));
            EXPECT_EQ(byteScan::controlSpaces16(p),
                      maskOf(block, [](unsigned char c) { return c >= 9 && c <= 13; }));
            EXPECT_EQ(byteScan::spaces16(p),
                      maskOf(block, [](unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }));
            EXPECT_EQ(byteScan::controlOrHigh16(p, '#', '\\'), maskOf(block, [](unsigned char c) {
                          return c < 14 || c > 0x7f || c == '#' || c == '\\';
                      }));
            char copy[16], inPlace[16];
            memcpy(inPlace, p, 16);
            byteScan::blankCopy16(copy, p);
            byteScan::blankCopy16(inPlace, inPlace);
            for (size_t i = 0; i < 16; i++) {
                const unsigned char c = static_cast<unsigned char>(p[i]);
                const char want = c >= 9 && c <= 13 ? ' ' : p[i];
                EXPECT_EQ(copy[i], want) << i;
                EXPECT_EQ(inPlace[i], want) << i;
            }
        }
    }
}
