/*
 * Exercises a chained hash table keyed by C strings: its bucket arithmetic, growth, walks, and the
 * several ways of tearing it down. The tests fill zeroed tables through h_initTab_ and h_addEnt_,
 * then check them by lookup, by walking with an iterator, or by searching the bucket lists
 * directly. What hData points to decides the teardown: tables holding strdup text go through
 * h_delTab_ or h_freeTab_, while tables whose data belongs elsewhere must go through
 * h_freeRefTab_. A freed table has no bucket array and takes no entries until h_initTab_ runs
 * again.
 */
#include "base/runtime/hash_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Index of the bucket that holds ent, or -1.
int bucketOf(const hashTable &tab, const hashEnt *ent)
{
    // Searches the lists themselves instead of hashing the key, so the answer is independent of
    // the table's own hash function. Each bucket is a circular list whose head sits in slotPtr, so
    // a chain ends when the pointer comes back to the head, not at null; an empty bucket points to
    // itself.
    for (int i = 0; i < tab.size; ++i) {
        const hLinks *head = &tab.slotPtr[i];
        for (const hLinks *p = head->fwPtr; p != head; p = p->fwPtr) {
            if (p == &ent->links) {
                return i;
            }
        }
    }
    // An entry that is linked nowhere gives -1, which equals no valid bucket index, so the
    // callers' comparisons fail.
    return -1;
}

// Collects the keys in the order the iterator yields them. They are copied into strings, so the
// result stays usable after entries or the whole table are freed.
std::vector<std::string> walkKeys(hashTable *tab)
{
    std::vector<std::string> keys;
    hashIter iter;
    for (hashEnt *e = h_firstEnt_(tab, &iter); e != nullptr; e = h_nextEnt_(&iter)) {
        keys.emplace_back(e->keyname);
    }
    return keys;
}

// Gives heap text from strdup, which free can release. Data hung on entries that h_delEnt_,
// h_delTab_ or h_freeTab_ will dispose of has to be of this kind, unlike the stack variable in
// ReferenceRemovalLeavesDataAlone.
char *dupText(const char *s) { return strdup(s); }

}  // namespace

TEST(HashTable, InitialSizeIsFirstTableSizeNotBelowAsked)
{
    // The bound is inclusive: 17 asked gives 17, while 18 moves on to 37 and 38 to 79. Zero and
    // negative requests get the smallest size, 17.
    const struct {
        int asked;
        int size;
    } cases[] = {{0, 17}, {-4, 17}, {16, 17}, {17, 17}, {18, 37}, {37, 37}, {38, 79}, {80, 163}, {700, 1361}};
    for (const auto &c : cases) {
        hashTable tab{};
        h_initTab_(&tab, c.asked);
        EXPECT_EQ(tab.size, c.size) << "asked " << c.asked;
        EXPECT_EQ(tab.numEnts, 0);
        ASSERT_NE(tab.slotPtr, nullptr);
        EXPECT_EQ(h_TabEmpty_(&tab), 1);
        h_delTab_(&tab);
    }
}

TEST(HashTable, BucketIndexesUseSignedBytes)
{
    // The rule is h = (h * 128 + byte) mod size, starting at 0. For "ab" in 17 buckets: 97 mod 17
    // = 12, then 12 * 128 + 98 = 1634, and 1634 mod 17 = 2. Adding 'c' gives 2 * 128 + 99 = 355,
    // which leaves 15. The byte E9 is -23 as a signed char, 4294967273 as a 32-bit unsigned
    // number, and that leaves 21 in 37 buckets; taken as the unsigned byte 233 it would leave 11.
    const struct {
        int size;
        const char *key;
        int bucket;
    } cases[] = {
        {17, "ab", 2}, {17, "abc", 15}, {37, "abc", 13}, {37, "\xE9", 21}, {17, "", 0}, {37, "", 0},
    };
    for (const auto &c : cases) {
        hashTable tab{};
        h_initTab_(&tab, c.size);
        ASSERT_EQ(tab.size, c.size);
        hashEnt *e = h_addEnt_(&tab, c.key, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(bucketOf(tab, e), c.bucket) << c.key << " of " << c.size;
        EXPECT_EQ(h_getEnt_(&tab, c.key), e);
        h_delTab_(&tab);
    }
}

// Long keys, high bytes at the start, middle and end, and the sizes of large
// tables: every key lands where the byte-by-byte rule puts it.
TEST(HashTable, BucketIndexesOfLongKeysFollowTheByteRule)
{
    // Reference version of the hash, reducing after each byte so that h stays below n. A negative
    // byte wraps the unsigned sum only while h is 0, as at the start of a key; once h is at least
    // 1, h * 128 outweighs even -128. That is why the position of a high byte matters.
    auto rule = [](const std::string &key, int n) {
        uint32_t h = 0;
        for (char c : key) h = (h * 128u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)))) %
                               static_cast<uint32_t>(n);
        return static_cast<int>(h);
    };
    // The literal "a\xE9" "b" is split because a hex escape takes as many hex digits as follow,
    // and b is one.
    const std::string keys[] = {"node12345.site.example.org",
                                std::string(200, 'z'),
                                "a\xE9" "b",
                                "\xFF" "host",
                                "host\x80",
                                "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    // The number asked for may be rounded up, so the expected bucket is computed from tab.size.
    // Six keys are too few to make even the 17-bucket table grow, so the size holds through the
    // inner loop.
    for (int asked : {17, 10949, 700000}) {
        hashTable tab{};
        h_initTab_(&tab, asked);
        ASSERT_NE(tab.slotPtr, nullptr);
        for (const std::string &k : keys) {
            hashEnt *e = h_addEnt_(&tab, k.c_str(), nullptr);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(bucketOf(tab, e), rule(k, tab.size)) << k << " of " << tab.size;
        }
        h_delTab_(&tab);
    }
}

TEST(HashTable, AddFindsExistingEntryAndKeepsItsData)
{
    hashTable tab{};
    h_initTab_(&tab, 0);
    // Starts at -1, a value the test never expects back, so a call that failed to set the flag
    // would show.
    int isNew = -1;
    hashEnt *e = h_addEnt_(&tab, "", &isNew);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(e->hData, nullptr);
    e->hData = dupText("x");
    EXPECT_EQ(h_addEnt_(&tab, "", &isNew), e);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(h_addEnt_(&tab, nullptr, &isNew), e);  // NULL is the empty key
    EXPECT_EQ(isNew, 0);
    EXPECT_STREQ(static_cast<char *>(e->hData), "x");
    EXPECT_EQ(tab.numEnts, 1);

    // The key is copied.
    char key[] = "host1";
    // The flag pointer may be null when the caller does not care whether the entry is new.
    hashEnt *h = h_addEnt_(&tab, key, nullptr);
    key[0] = 'X';
    EXPECT_EQ(h_getEnt_(&tab, "host1"), h);
    EXPECT_EQ(h_getEnt_(&tab, "Xost1"), nullptr);
    h_delTab_(&tab);
}

// Growth depends on the entries already present when a new key arrives. 17 buckets allow 25.5, so
// the 26th key still fits and the 27th moves the table to 37; 37 allow 55.5, so the 56th fits and
// the 57th moves it to 79.
TEST(HashTable, GrowsAtOneAndAHalfEntriesPerBucket)
{
    hashTable tab{};
    h_initTab_(&tab, 0);
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i) {
        keys.push_back("key" + std::to_string(i));
    }
    for (int i = 0; i < 26; ++i) {
        h_addEnt_(&tab, keys[i].c_str(), nullptr);
    }
    EXPECT_EQ(tab.size, 17);
    int isNew = -1;
    h_addEnt_(&tab, keys[3].c_str(), &isNew);  // an existing key never grows the table
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(tab.size, 17);
    h_addEnt_(&tab, keys[26].c_str(), nullptr);
    EXPECT_EQ(tab.size, 37);
    EXPECT_EQ(tab.numEnts, 27);
    // Growing changes the modulus and therefore the buckets, so each key is looked up again to
    // show that none was lost in the move.
    for (int i = 0; i < 27; ++i) {
        hashEnt *e = h_getEnt_(&tab, keys[i].c_str());
        ASSERT_NE(e, nullptr) << keys[i];
        EXPECT_STREQ(e->keyname, keys[i].c_str());
    }
    for (int i = 27; i < 56; ++i) {
        h_addEnt_(&tab, keys[i].c_str(), nullptr);
    }
    EXPECT_EQ(tab.size, 37);
    h_addEnt_(&tab, keys[56].c_str(), nullptr);
    EXPECT_EQ(tab.size, 79);
    EXPECT_EQ(walkKeys(&tab).size(), 57u);
    h_delTab_(&tab);
}

TEST(HashTable, WalkRunsFromBucketZeroNewestFirst)
{
    hashTable tab{};
    h_initTab_(&tab, 17);
    // "" is in bucket 0, "ab" and "F" in bucket 2, "abc" in bucket 15.
    for (const char *k : {"abc", "ab", "", "F"}) {
        h_addEnt_(&tab, k, nullptr);
    }
    // "ab" went in before "F" and both hash to bucket 2, so "F" comes out first: new entries are
    // put at the front of their chain. Between buckets the order is by index, not by time of
    // insertion.
    EXPECT_EQ(walkKeys(&tab), (std::vector<std::string>{"", "F", "ab", "abc"}));
    h_freeRefTab_(&tab);
}

TEST(HashTable, RemovingEachEntryDuringTheWalkEmptiesTheTable)
{
    hashTable tab{};
    h_initTab_(&tab, 0);
    for (int i = 0; i < 40; ++i) {  // crosses a growth, so buckets hold chains
        hashEnt *e = h_addEnt_(&tab, ("k" + std::to_string(i)).c_str(), nullptr);
        e->hData = dupText("data");
    }
    std::set<std::string> seen;
    hashIter iter;
    // h_delEnt_ may be called on the entry just returned because the iterator does not need it to
    // find the next one. The set of keys catches repeats, and its final size of 40 catches skipped
    // entries.
    for (hashEnt *e = h_firstEnt_(&tab, &iter); e != nullptr; e = h_nextEnt_(&iter)) {
        EXPECT_TRUE(seen.insert(e->keyname).second) << "visited twice: " << e->keyname;
        h_delEnt_(&tab, e);
    }
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(tab.numEnts, 0);
    EXPECT_EQ(h_TabEmpty_(&tab), 1);
    EXPECT_EQ(h_firstEnt_(&tab, &iter), nullptr);
    h_delTab_(&tab);
}

TEST(HashTable, ReferenceRemovalLeavesDataAlone)
{
    hashTable tab{};
    h_initTab_(&tab, 0);
    int owned = 7;  // not heap memory: freeing it would be caught
    hashEnt *a = h_addEnt_(&tab, "a", nullptr);
    a->hData = &owned;
    hashEnt *b = h_addEnt_(&tab, "b", nullptr);
    b->hData = &owned;
    // Both entries point to the same stack variable. h_rmEnt_ and h_delRef_ take an entry out of
    // the table and lower the count without touching hData, and h_delRef_ accepts a null entry.
    h_rmEnt_(&tab, a);
    h_delRef_(&tab, nullptr);
    EXPECT_EQ(tab.numEnts, 1);
    EXPECT_EQ(h_getEnt_(&tab, "a"), nullptr);
    h_delRef_(&tab, b);
    EXPECT_EQ(tab.numEnts, 0);
    hashEnt *c = h_addEnt_(&tab, "c", nullptr);
    c->hData = &owned;
    h_freeRefTab_(&tab);
    EXPECT_EQ(tab.slotPtr, nullptr);
    EXPECT_EQ(tab.numEnts, 0);
    EXPECT_EQ(tab.size, 0);
    EXPECT_EQ(owned, 7);
    h_freeRefTab_(&tab);  // an unset table is only reset
}

namespace {
// Counts calls across the whole test. It is a global because the free function is a plain function
// pointer with no argument for context; the test sets it to 0 first.
int gFreed;
void countingFree(void *p)
{
    ++gFreed;
    std::free(p);
}
}  // namespace

TEST(HashTable, FreeTabPassesEveryNonNullDataToTheFreeFunction)
{
    gFreed = 0;
    hashTable tab{};
    h_initTab_(&tab, 0);
    for (int i = 0; i < 30; ++i) {
        hashEnt *e = h_addEnt_(&tab, ("k" + std::to_string(i)).c_str(), nullptr);
        // Every third entry keeps a null hData: of 30 entries, 10 have i divisible by 3, which
        // leaves 20 calls of the free function.
        if (i % 3 != 0) {
            e->hData = dupText("d");
        }
    }
    // Read after the inserts, since 30 entries have made the table grow. Unlike h_freeRefTab_,
    // which sets the size to 0, h_freeTab_ leaves it, so it can be handed back to h_initTab_
    // below.
    const int size = tab.size;
    h_freeTab_(&tab, countingFree);
    EXPECT_EQ(gFreed, 20);
    EXPECT_EQ(tab.slotPtr, nullptr);
    EXPECT_EQ(tab.numEnts, 0);
    EXPECT_EQ(tab.size, size);  // the bucket count stays
    EXPECT_EQ(h_getEnt_(&tab, "k1"), nullptr);
    h_freeTab_(&tab, countingFree);  // no bucket array: left alone
    h_freeTab_(nullptr, countingFree);
    EXPECT_EQ(gFreed, 20);
    EXPECT_EQ(h_addEnt_(&tab, "k1", nullptr), nullptr);  // needs h_initTab_ again
    h_initTab_(&tab, tab.size);
    EXPECT_NE(h_addEnt_(&tab, "k1", nullptr), nullptr);
    h_delTab_(&tab);
}

// The table is set up in the ordinary way, yet after lh_addEnt_ it has a single bucket. With one
// chain the walk order is simply the reverse of insertion, and h_getEnt_ still works because any
// hash modulo 1 is 0.
TEST(HashTable, SingleBucketAddKeepsNewestFirst)
{
    hashTable tab{};
    h_initTab_(&tab, 0);
    for (const char *k : {"one", "two", "three"}) {
        lh_addEnt_(&tab, k, nullptr);
    }
    EXPECT_EQ(tab.size, 1);
    EXPECT_EQ(walkKeys(&tab), (std::vector<std::string>{"three", "two", "one"}));
    for (int i = 0; i < 40; ++i) {
        lh_addEnt_(&tab, ("k" + std::to_string(i)).c_str(), nullptr);
    }
    EXPECT_EQ(tab.size, 1);  // never grows
    EXPECT_NE(h_getEnt_(&tab, "two"), nullptr);
    int isNew = -1;
    lh_addEnt_(&tab, "two", &isNew);
    EXPECT_EQ(isNew, 0);
    h_delTab_(&tab);
}

namespace {
// Copy function for h_dupTab_: it returns fresh heap text, so the destination owns its data apart
// from the source.
void *copyText(void *p) { return strdup(static_cast<char *>(p)); }
}  // namespace

TEST(HashTable, DupTabSharesOrCopiesData)
{
    hashTable src{}, shared{}, copied{};
    h_initTab_(&src, 0);
    h_initTab_(&shared, 0);
    h_initTab_(&copied, 0);
    for (int i = 0; i < 30; ++i) {
        const std::string k = "k" + std::to_string(i);
        h_addEnt_(&src, k.c_str(), nullptr)->hData = dupText(("v" + std::to_string(i)).c_str());
    }
    h_addEnt_(&copied, "k5", nullptr)->hData = dupText("old");  // freed by the dup
    h_addEnt_(&copied, "other", nullptr)->hData = dupText("kept");

    // A null copy function makes both tables hold the same data pointers; with copyText the
    // destination gets its own. The copied table ends with 31 entries because k5 is replaced in
    // place and "other", absent from the source, stays.
    h_dupTab_(&shared, &src, nullptr);
    h_dupTab_(&copied, &src, copyText);
    EXPECT_EQ(shared.numEnts, 30);
    EXPECT_EQ(copied.numEnts, 31);
    EXPECT_GT(shared.size, 17);  // the destination grew on the way
    for (int i = 0; i < 30; ++i) {
        const std::string k = "k" + std::to_string(i);
        hashEnt *s = h_getEnt_(&src, k.c_str());
        ASSERT_NE(h_getEnt_(&shared, k.c_str()), nullptr);
        EXPECT_EQ(h_getEnt_(&shared, k.c_str())->hData, s->hData);
        hashEnt *c = h_getEnt_(&copied, k.c_str());
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c->hData, s->hData);
        EXPECT_STREQ(static_cast<char *>(c->hData), static_cast<char *>(s->hData));
    }
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&copied, "other")->hData), "kept");

    // A second sharing dup, and a copying dup over shared data, leave the
    // source's data alive.
    h_dupTab_(&shared, &src, nullptr);
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&src, "k3")->hData), "v3");
    EXPECT_EQ(h_getEnt_(&shared, "k3")->hData, h_getEnt_(&src, "k3")->hData);
    hashTable sharedThenCopied{};
    h_initTab_(&sharedThenCopied, 0);
    h_dupTab_(&sharedThenCopied, &src, nullptr);
    h_dupTab_(&sharedThenCopied, &src, copyText);
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&src, "k3")->hData), "v3");
    EXPECT_NE(h_getEnt_(&sharedThenCopied, "k3")->hData, h_getEnt_(&src, "k3")->hData);
    // The copying dup replaced the shared pointers, so this table now owns its data and is
    // released with it. Freeing it by reference only would leak the copies.
    h_delTab_(&sharedThenCopied);

    h_dupTab_(&src, &src, nullptr);  // into itself: nothing changes
    EXPECT_EQ(src.numEnts, 30);
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&src, "k0")->hData), "v0");

    // An unset destination is set up first.
    hashTable fresh{};
    h_dupTab_(&fresh, &src, copyText);
    EXPECT_EQ(fresh.numEnts, 30);

    // The data in shared belongs to src, so only its entries may be released here; h_delTab_ on
    // both would free the same text twice.
    h_freeRefTab_(&shared);
    h_delTab_(&src);
    h_delTab_(&copied);
    h_delTab_(&fresh);
}

TEST(HashTable, ListPrimitivesIgnoreBadArguments)
{
    // The links of a are left uninitialised until it is inserted, so the rejected calls must
    // return before reading them. The head does need initList_, which makes it point to itself.
    hLinks head, a;
    initList_(&head);
    initList_(nullptr);
    insList_(&head, &head);
    insList_(nullptr, &head);
    insList_(&a, nullptr);
    EXPECT_EQ(head.fwPtr, &head);
    remList_(&head);  // empty head
    remList_(nullptr);
    insList_(&a, &head);
    EXPECT_EQ(head.fwPtr, &a);
    EXPECT_EQ(head.bwPtr, &a);
    remList_(&a);
    EXPECT_EQ(head.fwPtr, &head);
    EXPECT_EQ(head.bwPtr, &head);
    EXPECT_EQ(a.fwPtr, &head);  // its own links stay as they were
}
