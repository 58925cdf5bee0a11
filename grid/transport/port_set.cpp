#include "grid/transport/port_set.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t *zeroWords(uint32_t n) {
    auto *w = static_cast<uint32_t *>(calloc(n, sizeof(uint32_t)));
    assert(w);
    if (w == nullptr) abort();
    return w;
}

}  // namespace

set_t *newset(int n) {
    auto *s = static_cast<set_t *>(calloc(1, sizeof(set_t)));
    assert(s);
    if (s == nullptr) abort();
    s->nwords = n > 0 ? static_cast<uint32_t>(n) : 8;
    s->nbits = static_cast<int>(s->nwords * 32);
    s->words = zeroWords(s->nwords);
    return s;
}

void enlarge(set_t *set, int m) {
    if (m < 0) return;
    uint32_t need = static_cast<uint32_t>(m) / 32 + 1;
    if (need <= set->nwords) return;
    uint32_t *w = zeroWords(need);
    memcpy(w, set->words, set->nwords * sizeof(uint32_t));
    free(set->words);
    set->words = w;
    set->nwords = need;
    set->nbits = static_cast<int>(need * 32);
}

int addset(set_t *set, int m) {
    if (m < 0) return 0;
    enlarge(set, m);
    set->words[m / 32] |= 1u << (m % 32);
    set->nmembers++;
    return 0;
}

void rmset(set_t *set, int m) {
    if (m < 0 || static_cast<uint32_t>(m) / 32 >= set->nwords) return;
    set->words[m / 32] &= ~(1u << (m % 32));
    set->nmembers--;
}

int testset(const set_t *set, int m) {
    if (m < 0 || static_cast<uint32_t>(m) / 32 >= set->nwords) return 0;
    return (set->words[m / 32] & (1u << (m % 32))) != 0 ? 1 : 0;
}

void delset(set_t *set) {
    if (set == nullptr) return;
    free(set->words);
    free(set);
}

set_t *dupset(const set_t *set) {
    auto *s = static_cast<set_t *>(calloc(1, sizeof(set_t)));
    assert(s);
    if (s == nullptr) abort();
    *s = *set;
    s->words = zeroWords(set->nwords);
    memcpy(s->words, set->words, set->nwords * sizeof(uint32_t));
    return s;
}
