#include "base/runtime/bitset.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/runtime/vq_errno.h"

namespace {

constexpr int kNoMemory = 23;
constexpr int kDefaultBits = 2048;

// Whether the bit lies inside the set's words (computed without overflow).
bool inside(const vqBitSet *set, int bit) {
    return static_cast<uint64_t>(bit) < static_cast<uint64_t>(set->size) * 32u;
}

}  // namespace

vqBitSet *newVQBitSet(int bits) {
    if (bits <= 0) bits = kDefaultBits;
    auto *set = static_cast<vqBitSet *>(std::calloc(1, sizeof(vqBitSet)));
    if (set == nullptr) {
        vqerrno = kNoMemory;
        return nullptr;
    }
    uint64_t count = (static_cast<uint64_t>(bits) + 31u) / 32u;
    set->words = static_cast<unsigned int *>(std::calloc(count, sizeof(unsigned int)));
    if (set->words == nullptr) {
        std::free(set);
        vqerrno = kNoMemory;
        return nullptr;
    }
    set->size = static_cast<unsigned int>(count);
    return set;
}

void freeVQBitSet(vqBitSet *set) {
    if (set == nullptr) return;
    std::free(set->words);
    std::free(set);
}

int vqBitIsSet(const vqBitSet *set, int bit) {
    if (set == nullptr || bit < 0 || !inside(set, bit)) return 0;
    unsigned int value = set->words[bit / 32] & (1u << (bit % 32));
    return static_cast<int>(value);
}

int vqAddBit(vqBitSet *set, int bit) {
    if (set == nullptr || bit < 0) return -1;
    if (!inside(set, bit)) {
        uint64_t count = (static_cast<uint64_t>(bit) + 31u) / 32u + 2u;
        void *grown = std::realloc(set->words, count * sizeof(unsigned int));
        if (grown == nullptr) {
            vqerrno = kNoMemory;
            return -1;
        }
        set->words = static_cast<unsigned int *>(grown);
        std::memset(set->words + set->size, 0, (count - set->size) * sizeof(unsigned int));
        set->size = static_cast<unsigned int>(count);
    }
    set->words[bit / 32] |= 1u << (bit % 32);
    return 0;
}

void vqRemoveBit(vqBitSet *set, int bit) {
    if (set == nullptr || bit < 0 || !inside(set, bit)) return;
    set->words[bit / 32] &= ~(1u << (bit % 32));
}

void vqZeroBitSet(vqBitSet *set) {
    if (set == nullptr || set->words == nullptr) return;
    std::memset(set->words, 0, static_cast<size_t>(set->size) * sizeof(unsigned int));
}
