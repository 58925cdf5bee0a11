/*
 * Stores values under copied string keys in an array of buckets, each a circular list whose
 * entries are cast to and from list_t. A key passes through the table's hash function to a bucket
 * index, and the table's compare function then picks the entry within that list. New entries go to
 * the front of their bucket, so the back is the oldest, and lookup, removal, walking and
 * rebuilding rely on that order. Installing may first grow the array, which reallocates the
 * entries and makes saved walk positions stale.
 */
#include "grid/transport/grid_hash.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "grid/kernel/vem_basics.h"

namespace {

// Ascending order is required, because primesz returns the first value that is large enough. The
// last value is the largest 32-bit signed int, so a search with an int argument ends within the
// table.
const int kPrimes[125] = {
    13,      31,       53,         101,        293,    691,    941,    1427,    2153,    2953,    3769,
    4637,    5483,     6337,       7237,       8167,   9049,   9931,   10891,   11897,   12791,   13729,
    14737,   15647,    16649,      17609,      18553,  19609,  20627,  21599,   22613,   23599,   24571,
    25643,   26683,    27739,      28687,      29753,  30841,  31883,  32887,   33851,   34897,   36007,
    37013,   38119,    39181,      40231,      41333,  42331,  43399,  44501,   45587,   46687,   47779,
    48859,   49921,    51043,      52067,      53171,  54319,  55381,  56473,   57467,   58543,   59617,
    60761,   61933,    63073,      64151,      65323,  66449,  67499,  68669,   69857,   70949,   71983,
    73061,   74231,    75353,      76493,      77587,  78779,  79873,  80989,   82039,   83227,   84391,
    85531,   86689,    87793,      89051,      90073,  91249,  92387,  93479,   94603,   95717,   96851,
    98081,   99223,    111697,     123377,     135193, 147011, 158909, 171077,  183119,  195197,  200003,
    312371,  453659,   532159,     652261,     773393, 868531, 978727, 1000003, 1556003, 2000003, 4000093,
    8000099, 16000097, 1437356741, 2147483647,
};

// Takes the condition that must hold and aborts when it is false. The asserts beside its calls
// vanish in an NDEBUG build while this test stays, so a failed allocation stops the process either
// way.
void die(bool ok) {
    if (!ok) abort();
}

// One step of the ELF hash over a sign-extended byte.
inline uint64_t hashStep(uint64_t h, char c) {
    // Sign extension makes bytes from 0x80 up subtract: 0xff counts as -1. The result is the same
    // whether plain char is signed or unsigned on the platform.
    h = (h << 4) + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    uint64_t g = h & 0xf0000000ULL;
    // Bits 28 to 31 are folded into bits 4 to 7 and then cleared by the return, so early
    // characters of a long key still influence the result.
    if (g != 0) h ^= g >> 24;
    return h & ~g;
}

// A zeroed slot means that no list exists yet. addEntry makes one on first use, so code that reads
// a bucket must accept null.
list_t **makeBuckets(int n) {
    auto **b = static_cast<list_t **>(calloc(static_cast<size_t>(n), sizeof(list_t *)));
    assert(b);
    die(b != nullptr);
    return b;
}

hashtab_t *makeTable(int sizeHint) {
    auto *T = static_cast<hashtab_t *>(calloc(1, sizeof(hashtab_t)));
    assert(T);
    die(T != nullptr);
    // The hint is raised to a table prime: 0 or a negative hint gives 13, and 100 gives 101.
    T->size = primesz(sizeHint);
    T->h = makeBuckets(T->size);
    assert(T->h);
    T->compare = [](const char *a, const char *b) { return strcmp(a, b); };
    T->hash = hashstring;
    return T;
}

// Adds one entry at the front of its bucket in the given bucket array.
void addEntry(list_t **buckets, int size, hashFunc hash, const char *key, void *value) {
    // The size must be the length of this very array, since the hash result is used directly as an
    // index. During a rehash that is the new array, while T still describes the old one.
    unsigned int i = hash(key, static_cast<unsigned int>(size));
    auto *h2 = static_cast<hashent_t *>(calloc(1, sizeof(hashent_t)));
    assert(h2);
    die(h2 != nullptr);
    h2->key = strdup(key);
    assert(h2->key);
    die(h2->key != nullptr);
    h2->value = value;
    if (buckets[i] == nullptr) buckets[i] = listmake("ulist");
    // The cast works because hashent_t begins with the same two links as list_t, so these fields
    // must stay first in both. Counting the entry in nent is left to the caller.
    listenque(buckets[i], reinterpret_cast<list_t *>(h2));
}

// Moves the entries into a new array. Popping takes the oldest first and addEntry puts each at the
// front, so duplicates keep their relative age. Entries and key copies are made anew and the old
// ones freed, so a hashent_t pointer does not survive this, while value pointers carry over
// unchanged.
void rehash(hashtab_t *T, int hint) {
    int n = primesz(hint);
    list_t **nb = makeBuckets(n);
    int count = 0;
    for (int i = 0; i < T->size; i++) {
        list_t *b = T->h[i];
        if (b == nullptr) continue;
        list_t *e;
        while ((e = listpop(b)) != nullptr) {
            auto *ent = reinterpret_cast<hashent_t *>(e);
            addEntry(nb, n, T->hash, ent->key, ent->value);
            count++;
            free(ent->key);
            free(ent);
        }
        listfree(b, nullptr);
    }
    free(T->h);
    T->h = nb;
    T->size = n;
    T->nent = count;
}

list_t *bucketOf(hashtab_t *T, const char *key) {
    // The lookup must use the same hash and size that placed the entries; changing either without
    // a rehash would leave stored keys unreachable.
    return T->h[T->hash(key, static_cast<unsigned int>(T->size))];
}

// Oldest equal entry (walk from the back).
hashent_t *findOldest(hashtab_t *T, const char *key) {
    list_t *b = bucketOf(T, key);
    if (b == nullptr) return nullptr;
    // Meeting the head again ends the walk. The head has no key, so it must not be compared as an
    // entry.
    for (list_t *p = b->back; p != b; p = p->back) {
        auto *ent = reinterpret_cast<hashent_t *>(p);
        if (T->compare(ent->key, key) == 0) return ent;
    }
    return nullptr;
}

void copyKey(const char *key, char *buf, int len) {
    if (buf == nullptr || len <= 0) return;
    // With len 4 the key "abcdef" becomes "abc". strncpy adds no terminator when the key fills its
    // limit, hence the explicit one below.
    strncpy(buf, key, static_cast<size_t>(len) - 1);
    buf[len - 1] = '\0';
}

// Unlinks a member entry of bucket b, copies its key when asked, frees the
// entry and its key copy and returns its value.
void *takeEntry(hashtab_t *T, list_t *b, hashent_t *ent, char *buf, int len) {
    listrm(b, reinterpret_cast<list_t *>(ent));
    // The key has to be copied out before the entry's own copy is freed.
    copyKey(ent->key, buf, len);
    void *value = ent->value;
    free(ent->key);
    free(ent);
    T->nent--;
    return value;
}

// Frees every entry of a bucket with its key copy, and its value when asked
// (with fn, or free() when fn is null).
void drainBucket(list_t *b, hashFreeFunc fn, bool freeValues) {
    list_t *e;
    // nent is not adjusted here: hashempty resets it afterwards and freeAll discards the whole
    // table.
    while ((e = listpop(b)) != nullptr) {
        auto *ent = reinterpret_cast<hashent_t *>(e);
        if (freeValues) {
            if (fn != nullptr)
                fn(ent->value);
            else
                free(ent->value);
        }
        free(ent->key);
        free(ent);
    }
}

void freeAll(hashtab_t *T, hashFreeFunc fn, bool freeValues) {
    for (int i = 0; i < T->size; i++) {
        list_t *b = T->h[i];
        if (b == nullptr) continue;
        drainBucket(b, fn, freeValues);
        // The list is already empty, so this releases just its name and head. Leaving the entries
        // to listfree would lose their key copies.
        listfree(b, nullptr);
        T->h[i] = nullptr;
    }
    free(T->h);
    free(T);
}

hashstats_t gStats;

}  // namespace

int primesz(int n) {
    for (int p : kPrimes)
        if (p >= n) return p;
    return kPrimes[124];
}

// For "ab" and 13 buckets the steps are 97, then 97 * 16 + 98 = 1650, and 1650 % 13 = 12. An empty
// key lands in bucket 0, and buckets must not be 0.
unsigned int hashstring(const char *key, unsigned int buckets) {
    uint64_t h = 0;
    for (const char *p = key; *p != '\0'; p++) h = hashStep(h, *p);
    return static_cast<unsigned int>(h % buckets);
}

// Hashes the part before the first dot in lower case, so "Node1.a.b" and "node1" reach the same
// bucket, without which compareHost would never get to see them together. After a dot, the text
// behind the next colon is added with its letter case kept.
unsigned int hashstringhost(const char *key, unsigned int buckets) {
    uint64_t h = 0;
    const char *p = key;
    for (; *p != '\0' && *p != '.'; p++) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        h = hashStep(h, c);
    }
    if (*p == '.') {
        const char *colon = strchr(p, ':');
        if (colon != nullptr)
            for (const char *q = colon + 1; *q != '\0'; q++) h = hashStep(h, *q);
    }
    return static_cast<unsigned int>(h % buckets);
}

int equalhost2(const char *x, const char *y) { return equalhost(x, y); }

// Turns the equality answer into strcmp's convention of 0 for a match. The -1 says only that the
// names differ, not which comes first, so this cannot serve for sorting.
int compareHost(const char *x, const char *y) { return equalhost2(x, y) == 1 ? 0 : -1; }

hashtab_t *hashmake(int sizeHint) { return makeTable(sizeHint); }

hashtab_t *hashmake_host(int sizeHint) {
    hashtab_t *T = makeTable(sizeHint);
    T->host = 1;
    // Both functions are replaced while the table is still empty, because the hash decides where
    // entries are placed. Names that compare equal must also hash equal.
    T->hash = hashstringhost;
    T->compare = compareHost;
    return T;
}

void *hashinstall(hashtab_t *T, const char *key, void *value) {
    // With 13 buckets the limit is 11.7, so the install that finds 12 entries grows the table
    // first: 3 * 13 = 39 gives 53. Growing before adding places the new entry by the final size.
    if (static_cast<double>(T->nent) >= 0.9 * static_cast<double>(T->size)) {
        // Above 715827882 buckets, 3 * size would overflow an int, so the hint becomes the largest
        // int instead.
        rehash(T, T->size > 0x7fffffff / 3 ? 0x7fffffff : 3 * T->size);
        T->growth++;
    }
    addEntry(T->h, T->size, T->hash, key, value);
    T->nent++;
    return value;
}

// Null means either no entry or an entry whose value is null; hashlookup2 can tell the two apart.
void *hashlookup(hashtab_t *T, const char *key) {
    if (T == nullptr || key == nullptr) return nullptr;
    hashent_t *ent = findOldest(T, key);
    return ent != nullptr ? ent->value : nullptr;
}

// The returned list is the whole bucket and can hold other keys as well, so the caller still has
// to compare keys.
list_t *hashlookup2(hashtab_t *T, const char *key) {
    if (T == nullptr || key == nullptr) return nullptr;
    return findOldest(T, key) != nullptr ? bucketOf(T, key) : nullptr;
}

void *hashrm(hashtab_t *T, const char *key) {
    if (T == nullptr || key == nullptr) return nullptr;
    list_t *b = bucketOf(T, key);
    if (b == nullptr) return nullptr;
    // Repeated calls take duplicates off in reverse order of installation, while hashlookup keeps
    // returning the oldest until that one goes too.
    for (list_t *p = b->forw; p != b; p = p->forw) {
        auto *ent = reinterpret_cast<hashent_t *>(p);
        if (T->compare(ent->key, key) == 0) return takeEntry(T, b, ent, nullptr, 0);
    }
    return nullptr;
}

void *hashpop(hashtab_t *T) { return hashpop2(T, nullptr, 0); }

void *hashpop2(hashtab_t *T, char *buf, int len) {
    if (T == nullptr || T->nent <= 0) return nullptr;
    for (int i = 0; i < T->size; i++) {
        list_t *b = T->h[i];
        // A list emptied by removals stays in its slot, so a head linked to itself counts as empty
        // just like a null slot.
        if (b == nullptr || b->forw == b) continue;
        return takeEntry(T, b, reinterpret_cast<hashent_t *>(b->back), buf, len);
    }
    return nullptr;
}

// Keeps the bucket array, its list heads and the growth count, so the table can be filled again.
// The values are not freed.
void hashempty(hashtab_t *T) {
    if (T == nullptr || T->nent == 0) return;
    for (int i = 0; i < T->size; i++)
        if (T->h[i] != nullptr) drainBucket(T->h[i], nullptr, false);
    T->nent = 0;
}

// With a null fn each value goes to free(), so it must be a heap block or null. hashreffree is the
// choice when the values belong to someone else.
void hashfree(hashtab_t *T, hashFreeFunc fn) {
    if (T != nullptr) freeAll(T, fn, true);
}

void hashreffree(hashtab_t *T) {
    if (T != nullptr) freeAll(T, nullptr, false);
}

void hashwalkstart(hashtab_t *T, hashwalk_t *w) {
    if (w == nullptr) return;
    w->bucket = 0;
    w->pos = nullptr;
    w->tab = T;
}

void *hashwalk(hashwalk_t *w) { return hashwalk3(w, nullptr, 0, 0); }

void *hashwalk2(hashwalk_t *w, char *buf, int len) { return hashwalk3(w, buf, len, 0); }

void *hashwalk3(hashwalk_t *w, char *buf, int len, int check) {
    if (w == nullptr || w->tab == nullptr) return nullptr;
    hashtab_t *T = w->tab;
    if (check && w->pos != nullptr && w->bucket < T->size) {
        list_t *b = T->h[w->bucket];
        if (b == nullptr) return nullptr;
        // The saved position is compared by address and not dereferenced, so the test works even
        // if its entry has been freed. The head is accepted too, since it marks a bucket whose
        // entries have all been returned.
        bool found = reinterpret_cast<list_t *>(w->pos) == b;
        for (list_t *p = b->forw; !found && p != b; p = p->forw)
            if (p == reinterpret_cast<list_t *>(w->pos)) found = true;
        if (!found) return nullptr;
    }
    while (w->bucket < T->size) {
        list_t *b = T->h[w->bucket];
        if (b == nullptr || b->forw == b) {
            w->bucket++;
            w->pos = nullptr;
            continue;
        }
        // A null pos enters the bucket at its oldest entry. With A installed before B, one call
        // returns A and saves B, the next returns B and saves the head, and the one after sees the
        // head and goes on to the next bucket.
        list_t *p = w->pos != nullptr ? reinterpret_cast<list_t *>(w->pos) : b->back;
        if (p == b) {
            w->bucket++;
            w->pos = nullptr;
            continue;
        }
        auto *ent = reinterpret_cast<hashent_t *>(p);
        // The position moves on before the entry is handed out, so it does not point at the
        // returned entry if the caller removes that one.
        w->pos = ent->back;
        copyKey(ent->key, buf, len);
        return ent->value;
    }
    return nullptr;
}

void hashwalkend(hashwalk_t *w) {
    if (w == nullptr) return;
    w->bucket = 0;
    w->pos = nullptr;
    w->tab = nullptr;
}

hashstats_t *hashstats(hashtab_t *T) {
    // The record is shared, so each call overwrites what an earlier caller was given.
    memset(&gStats, 0, sizeof(gStats));
    if (T == nullptr) return &gStats;
    gStats.size = T->size;
    gStats.nent = T->nent;
    gStats.growth = T->growth;
    for (int i = 0; i < T->size; i++) {
        list_t *b = T->h[i];
        if (b == nullptr) continue;
        // A list that removals have emptied still counts as used. A bucket of three entries adds
        // two to chained.
        gStats.used++;
        if (b->count > 1) gStats.chained += b->count - 1;
    }
    return &gStats;
}
