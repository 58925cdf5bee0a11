// The grid hash table: bucket counts, growth, duplicate keys, the host-name
// variant, walks, pops and the hash functions' values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "grid/transport/grid_hash.h"

namespace {

// The hash table is checked through its return values and its size, nent and growth fields. Most
// tests store small integers cast to pointers by val, which must never be dereferenced or freed;
// the removing walk stores strdup copies and frees them itself. Lookups and walks give the oldest
// entry of a repeated key first, while hashrm takes the newest, and several tests rely on that
// difference. A null result means "none" or "end", so stored values must not be null.
void *val(intptr_t v) { return reinterpret_cast<void *>(v); }

}  // namespace

TEST(GridHashTest, BucketCountsAndGrowth) {
    struct Case {
        int hint;
        // A hint is rounded up to the next size in the list: 13 stays 13, 14 becomes 31 and 102
        // becomes 293.
        int size;
    } cases[] = {{0, 13}, {7, 13}, {13, 13}, {14, 31}, {101, 101}, {102, 293}, {2147483647, 2147483647}};
    for (const Case &c : cases) EXPECT_EQ(primesz(c.hint), c.size) << c.hint;

    hashtab_t *t = hashmake(0);
    EXPECT_EQ(t->size, 13);
    for (int i = 0; i < 13; i++) hashinstall(t, ("key" + std::to_string(i)).c_str(), val(i + 1));
    // Growth does not simply take the next size, which would be 31.
    EXPECT_EQ(t->size, 53);
    EXPECT_EQ(t->growth, 1);
    EXPECT_EQ(t->nent, 13);
    for (int i = 0; i < 13; i++) EXPECT_EQ(hashlookup(t, ("key" + std::to_string(i)).c_str()), val(i + 1));
    for (int i = 13; i < 48; i++) hashinstall(t, ("key" + std::to_string(i)).c_str(), val(i + 1));
    EXPECT_EQ(t->size, 53);
    // The 48 entries so far fit in 53 buckets; the 49th brings the second growth.
    hashinstall(t, "one-more", val(1));
    EXPECT_EQ(t->size, 293);
    EXPECT_EQ(t->growth, 2);
    hashstats_t *st = hashstats(t);
    EXPECT_EQ(st->size, 293);
    EXPECT_EQ(st->nent, 49);
    EXPECT_EQ(st->growth, 2);
    // An entry is counted either as the first of its bucket or as chained behind it, so the two
    // add up to nent.
    EXPECT_EQ(st->used + st->chained, 49);
    hashreffree(t);
}

TEST(GridHashTest, DuplicateKeys) {
    hashtab_t *t = hashmake(13);
    hashinstall(t, "k", val(1));
    hashinstall(t, "k", val(2));
    EXPECT_EQ(hashlookup(t, "k"), val(1));
    EXPECT_NE(hashlookup2(t, "k"), nullptr);
    // Removal uncovers the older value: 2 goes first, then 1, then nothing is left.
    EXPECT_EQ(hashrm(t, "k"), val(2));
    EXPECT_EQ(hashlookup(t, "k"), val(1));
    EXPECT_EQ(hashrm(t, "k"), val(1));
    EXPECT_EQ(hashrm(t, "k"), nullptr);
    EXPECT_EQ(hashlookup2(t, "k"), nullptr);
    EXPECT_EQ(t->nent, 0);
    hashfree(t, nullptr);
}

TEST(GridHashTest, HostTable) {
    hashtab_t *t = hashmake_host(0);
    EXPECT_EQ(t->host, 1);
    hashinstall(t, "NODE1.EXAMPLE.COM", val(1));
    hashinstall(t, "node2:6881", val(2));
    EXPECT_EQ(hashlookup(t, "node1"), val(1));
    EXPECT_EQ(hashlookup(t, "Node1.example.com"), val(1));
    // The short name must match in full, so "node1" being a prefix is not enough.
    EXPECT_EQ(hashlookup(t, "node10"), nullptr);
    EXPECT_EQ(hashlookup(t, ""), nullptr);
    // Growth keeps the host rules.
    for (int i = 0; i < 20; i++) hashinstall(t, ("h" + std::to_string(i) + ".dom").c_str(), val(10 + i));
    EXPECT_EQ(t->growth, 1);
    EXPECT_EQ(hashlookup(t, "node1"), val(1));
    // Case and domain are ignored, so this finds "h7.dom" with 10 + 7.
    EXPECT_EQ(hashlookup(t, "H7"), val(17));
    hashreffree(t);
}

TEST(GridHashTest, HashValues) {
    EXPECT_EQ(hashstring("a", 13), 97u % 13);
    // Each byte is added to 16 times the hash so far: 97 * 16 + 98 = 1650, which leaves 12.
    EXPECT_EQ(hashstring("ab", 13), (97u * 16 + 98) % 13);
    EXPECT_EQ(hashstring("", 13), 0u);
    // A byte above 127 is widened with its sign: 0xffffffff0fffff0f.
    EXPECT_EQ(hashstring("\xff", 13), 3u);
    EXPECT_EQ(hashstring("\xff", 101), 52u);
    // Host hash: the short name lower-cased, then what follows a colon after the dot.
    EXPECT_EQ(hashstringhost("NODE1.EXAMPLE.COM", 101), hashstring("node1", 101));
    EXPECT_EQ(hashstringhost("Node1.example.com:6881", 101), hashstring("node16881", 101));
    // Without a dot nothing is dropped, and the colon stays in the hashed text.
    EXPECT_EQ(hashstringhost("NODE2:6881", 101), hashstring("node2:6881", 101));
    struct Case {
        const char *a;
        const char *b;
        int want;
    } cases[] = {{"node1", "NODE1.EXAMPLE.COM", 1}, {"node1", "node10", 0}, {"", "", 0}, {"a.x", "a.y", 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(equalhost2(c.a, c.b), c.want) << c.a << " " << c.b;
        // The sense is turned round: compareHost gives 0 for a match and -1 otherwise.
        EXPECT_EQ(compareHost(c.a, c.b), c.want == 1 ? 0 : -1);
    }
}

TEST(GridHashTest, WalkRemovingEachEntry) {
    hashtab_t *t = hashmake(13);
    std::set<std::string> keys;
    for (int i = 0; i < 30; i++) {
        std::string k = "w" + std::to_string(i);
        keys.insert(k);
        hashinstall(t, k.c_str(), strdup(k.c_str()));
    }
    hashwalk_t w;
    hashwalkstart(t, &w);
    char key[8];
    std::set<std::string> seen;
    void *v;
    while ((v = hashwalk2(&w, key, sizeof(key))) != nullptr) {
        EXPECT_STREQ(static_cast<char *>(v), key);
        EXPECT_TRUE(seen.insert(key).second) << key;
        // The entry just returned may be removed during the walk. Its value is freed only after
        // the comparison above has read it.
        free(hashrm(t, key));
    }
    hashwalkend(&w);
    EXPECT_EQ(seen, keys);
    EXPECT_EQ(t->nent, 0);
    hashfree(t, nullptr);
}

TEST(GridHashTest, WalkOrderAndCheckedPosition) {
    hashtab_t *t = hashmake(13);
    // Keys of one bucket come back oldest first.
    hashinstall(t, "a", val(1));
    hashinstall(t, "a", val(2));
    hashinstall(t, "a", val(3));
    hashwalk_t w;
    hashwalkstart(t, &w);
    EXPECT_EQ(hashwalk(&w), val(1));
    EXPECT_EQ(hashwalk3(&w, nullptr, 0, 1), val(2));
    // The saved position (the newest entry) goes away: a checked walk ends.
    EXPECT_EQ(hashrm(t, "a"), val(3));
    EXPECT_EQ(hashwalk3(&w, nullptr, 0, 1), nullptr);
    hashreffree(t);
}

TEST(GridHashTest, PopAndEmpty) {
    hashtab_t *t = hashmake(13);
    EXPECT_EQ(hashpop(t), nullptr);
    hashinstall(t, "abcdef", val(1));
    hashinstall(t, "abcdef", val(2));
    char buf[4];
    // Pop takes the oldest entry, and the key is cut to three characters plus the terminator to
    // fit the buffer.
    EXPECT_EQ(hashpop2(t, buf, sizeof(buf)), val(1));
    EXPECT_STREQ(buf, "abc");
    hashinstall(t, "x", val(3));
    // Emptying drops both remaining entries but keeps the 13 buckets, and the table can be filled
    // again.
    hashempty(t);
    EXPECT_EQ(t->nent, 0);
    EXPECT_EQ(t->size, 13);
    EXPECT_EQ(hashlookup(t, "x"), nullptr);
    hashinstall(t, "y", val(4));
    EXPECT_EQ(hashlookup(t, "y"), val(4));
    hashreffree(t);
    hashfree(nullptr, nullptr);
}
