// Growable bit sets.
#include "base/runtime/bitset.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/runtime/vq_errno.h"

namespace {

TEST(BitSet, SizesAndGrowth) {
    struct {
        int bits;
        unsigned int words;
    } sizes[] = {{0, 64}, {-5, 64}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.bits);
        vqBitSet *s = newVQBitSet(c.bits);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->size, c.words);
        for (unsigned int i = 0; i < s->size; i++) EXPECT_EQ(s->words[i], 0u);
        freeVQBitSet(s);
    }

    struct {
        int bit;
        unsigned int words;  // after adding the bit to a 2-word set
    } growth[] = {{63, 2}, {64, 4}, {100, 6}, {0, 2}};
    for (const auto &c : growth) {
        SCOPED_TRACE(c.bit);
        vqBitSet *s = newVQBitSet(33);
        ASSERT_EQ(vqAddBit(s, c.bit), 0);
        EXPECT_EQ(s->size, c.words);
        EXPECT_NE(vqBitIsSet(s, c.bit), 0);
        for (int b = 0; b < static_cast<int>(32 * s->size); b++) {
            if (b != c.bit) {
                ASSERT_EQ(vqBitIsSet(s, b), 0) << b;
            }
        }
        freeVQBitSet(s);
    }
}

TEST(BitSet, SetTestAndClear) {
    vqBitSet *s = newVQBitSet(64);
    ASSERT_EQ(vqAddBit(s, 31), 0);
    ASSERT_EQ(vqAddBit(s, 32), 0);
    ASSERT_EQ(vqAddBit(s, 5), 0);
    EXPECT_EQ(s->words[0], 0x80000020u);
    EXPECT_EQ(s->words[1], 0x1u);
    EXPECT_LT(vqBitIsSet(s, 31), 0);  // the word's own top bit
    EXPECT_EQ(vqBitIsSet(s, 5), 32);
    EXPECT_EQ(vqBitIsSet(s, 32), 1);
    EXPECT_EQ(vqBitIsSet(s, -1), 0);
    EXPECT_EQ(vqBitIsSet(s, 64), 0);
    EXPECT_EQ(vqBitIsSet(s, INT_MAX), 0);
    EXPECT_EQ(vqBitIsSet(nullptr, 5), 0);

    vqRemoveBit(s, 31);
    vqRemoveBit(s, 1000);  // beyond the set: no growth
    vqRemoveBit(s, -1);
    vqRemoveBit(nullptr, 1);
    EXPECT_EQ(s->size, 2u);
    EXPECT_EQ(s->words[0], 0x20u);

    vqZeroBitSet(s);
    vqZeroBitSet(nullptr);
    EXPECT_EQ(s->words[0], 0u);
    EXPECT_EQ(s->words[1], 0u);

    EXPECT_EQ(vqAddBit(s, -1), -1);
    EXPECT_EQ(vqAddBit(nullptr, 1), -1);
    EXPECT_EQ(s->size, 2u);
    freeVQBitSet(s);
    freeVQBitSet(nullptr);
}

TEST(BitSet, FailedGrowthKeepsTheSet) {
    vqBitSet *s = newVQBitSet(32);
    ASSERT_EQ(vqAddBit(s, 3), 0);
    vqerrno = 0;
    // The largest bit needs 256 MiB; should that be refused, the set must be intact.
    int r = vqAddBit(s, INT_MAX);
    if (r == -1) {
        EXPECT_EQ(vqerrno, 23);
        EXPECT_EQ(s->size, 1u);
    } else {
        EXPECT_EQ(s->size, (static_cast<unsigned int>(INT_MAX) + 31u) / 32u + 2u);
        EXPECT_NE(vqBitIsSet(s, INT_MAX), 0);
    }
    EXPECT_NE(vqBitIsSet(s, 3), 0);
    freeVQBitSet(s);
}

}  // namespace
