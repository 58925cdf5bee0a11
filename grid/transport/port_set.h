// Growable bit set of non-negative members; the channel layer keeps the
// client ports in use in one (member n standing for the range's first port
// plus n). Allocation failures stop the process.
#pragma once

#include <cstdint>

struct set_t {
    uint32_t nwords;  // 32-bit words in the array
    int nbits;        // nwords * 32; informational
    uint32_t *words;  // member m is bit m % 32 of word m / 32
    int nmembers;     // raised by addset, lowered by rmset inside the array
};

// A set of n words (8 when n is 0), all clear.
set_t *newset(int n);
// Sets member m, growing the array when needed; 0.
int addset(set_t *set, int m);
// Grows the array to hold member m (zero-filled).
void enlarge(set_t *set, int m);
// Clears member m when it lies inside the array.
void rmset(set_t *set, int m);
// Non-zero when member m is set; 0 when clear or beyond the array.
int testset(const set_t *set, int m);
void delset(set_t *set);
set_t *dupset(const set_t *set);
