// Growable sets of non-negative integers held in a bit array.
#pragma once

// Bit n is bit (n mod 32), counted from the least significant, of word n / 32.
// The record and its words are heap memory owned by whoever created the set.
struct vqBitSet {
    unsigned int *words;
    unsigned int size;  // number of words
};

// A zeroed set able to hold bits 0 … bits-1 without growing (2048 bits when
// `bits` is 0 or less). NULL with vqerrno 23 when memory runs out.
vqBitSet *newVQBitSet(int bits);
// Frees the words and the record; NULL is ignored.
void freeVQBitSet(vqBitSet *set);
// The bit's own value within its word (1 << (bit mod 32) masked with the
// word): non-zero exactly when the bit is set, negative for bit 31 of a word.
// 0 for a NULL set, a negative bit or a bit beyond the set.
int vqBitIsSet(const vqBitSet *set, int bit);
// Sets a bit, growing the set to ((bit + 31) / 32) + 2 words when it is
// beyond the set. 0 on success; -1 for a NULL set or a negative bit, and -1
// with vqerrno 23 (set unchanged) when memory for the growth runs out.
int vqAddBit(vqBitSet *set, int bit);
// Clears a bit; ignored for a NULL set, a negative bit or one beyond the set.
void vqRemoveBit(vqBitSet *set, int bit);
// Clears every word; NULL is ignored.
void vqZeroBitSet(vqBitSet *set);
