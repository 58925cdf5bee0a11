/*
 * Tests a circular, doubly linked queue: linking at either end, taking entries off, searching,
 * moving entries between queues, sorting and destroying. A sentinel entry in q->start closes the
 * ring, so contents() follows the forw links until it is back at the sentinel and returns the data
 * pointers in order. The comparison and free callbacks are given to a queue when it is made, and
 * the tests vary them to show who owns the data. Two file-level globals collect what the callbacks
 * saw, and a test clears the one it uses first.
 */
#include "base/runtime/vq_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime/vq_errno.h"

namespace {

// The callbacks compare key; seq tells items with equal keys apart, so the sort test can see
// whether their order was kept.
struct Item {
    int key;
    int seq;
};

// An empty queue gives an empty vector, because the sentinel's forw link then leads straight back
// to it. The sentinel's own data is not read.
std::vector<void *> contents(vqQueue *q)
{
    std::vector<void *> out;
    for (vqQueueEntry *e = q->start->forw; e != q->start; e = e->forw) {
        out.push_back(e->data);
    }
    return out;
}

// Search comparison: key is an int*, data an Item*.
int matchKey(void *key, void *data, int hint)
{
    // Zero means a match, as with strcmp; hint is added to the data's key before the comparison.
    return *static_cast<int *>(key) == static_cast<Item *>(data)->key + hint ? 0 : 1;
}

// Sort comparison: on entries.
int entryOrder(void *a, void *b, int hint)
{
    const int ka = static_cast<Item *>(static_cast<vqQueueEntry *>(a)->data)->key;
    const int kb = static_cast<Item *>(static_cast<vqQueueEntry *>(b)->data)->key;
    // A hint of 1 sorts ascending and -1 descending, since it flips the sign of the difference.
    // The subtraction cannot overflow with the small keys used here.
    return hint * (ka - kb);
}

int gFreed;
// The data must come from malloc or strdup, since it ends in free().
void countFree(void *p)
{
    ++gFreed;
    std::free(p);
}

}  // namespace

TEST(VqQueue, NewQueueIsEmpty)
{
    vqQueue *q = nullptr;
    ASSERT_EQ(vqQueueInit_(&q, nullptr, nullptr), 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(vqQueueDequeue_(q), nullptr);
    void *data = &q;
    // Only the return value is checked: 0 says that no entry was taken.
    EXPECT_EQ(vqQueueDequeueData_(q, &data), 0);
    EXPECT_EQ(vqQueueDataGet_(0, q), nullptr);
    EXPECT_EQ(vqQueueDequeue_(nullptr), nullptr);
    EXPECT_EQ(vqQueueDequeueData_(nullptr, &data), 0);
    vqQueueDestroy_(q);
}

TEST(VqQueue, AppendAndAddFrontOrder)
{
    vqQueue *q = nullptr;
    ASSERT_EQ(vqQueueInit2_(&q, nullptr, nullptr), 0);
    int d0 = 0, d1 = 1, d2 = 2;
    EXPECT_EQ(vqQueueDataAppend_(&d1, q), 0);
    EXPECT_EQ(vqQueueDataAppend_(&d2, q), 0);
    EXPECT_EQ(vqQueueDataAddFront_(&d0, q), 0);
    EXPECT_EQ(contents(q), (std::vector<void *>{&d0, &d1, &d2}));
    // Positions count from 0 at the head, so with three entries 2 is the last one and 3 is out of
    // range.
    EXPECT_EQ(vqQueueDataGet_(0, q), &d0);
    EXPECT_EQ(vqQueueDataGet_(2, q), &d2);
    EXPECT_EQ(vqQueueDataGet_(3, q), nullptr);
    EXPECT_EQ(vqQueueDataGet_(-1, q), nullptr);
    EXPECT_EQ(vqQueueDataGet_(0, nullptr), nullptr);

    // Dequeuing hands the entry itself to the caller with both links cleared, which is why the
    // same entry can be linked again below.
    vqQueueEntry *head = vqQueueDequeue_(q);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->data, &d0);
    EXPECT_EQ(head->forw, nullptr);
    EXPECT_EQ(head->back, nullptr);
    void *data = nullptr;
    EXPECT_EQ(vqQueueDequeueData_(q, &data), 1);
    EXPECT_EQ(data, &d1);

    // Caller-provided entries link at either end.
    EXPECT_EQ(vqQueueEntryAddFront_(head, q), 0);
    EXPECT_EQ(contents(q), (std::vector<void *>{&d0, &d2}));
    // An entry has one pair of links and can sit in one place only, so it is taken out before it
    // goes to the other end.
    vqQueueEntryRemove_(head);
    EXPECT_EQ(vqQueueEntryAppend_(head, q), 0);
    EXPECT_EQ(contents(q), (std::vector<void *>{&d2, &d0}));
    vqQueueDestroy_(q);  // made by vqQueueInit2_ without free function: data untouched
}

TEST(VqQueue, LinkingFailures)
{
    vqerrno = 0;
    EXPECT_EQ(vqQueueDataAppend_(&vqerrno, nullptr), -1);
    EXPECT_EQ(vqQueueDataAddFront_(&vqerrno, nullptr), -1);
    EXPECT_EQ(vqerrno, 0);  // a NULL queue leaves the error number alone

    // Value-initialised, so start is null. Without a sentinel there is nothing to link to, and the
    // calls below answer with -1 and error 2.
    vqQueue noSentinel{};
    vqQueueEntry e{};
    EXPECT_EQ(vqQueueEntryAppend_(&e, &noSentinel), -1);
    EXPECT_EQ(vqerrno, 2);
    // Reset so that the 2 seen next was set by the next call and is not left over from the last
    // one.
    vqerrno = 0;
    EXPECT_EQ(vqQueueEntryAddFront_(&e, &noSentinel), -1);
    EXPECT_EQ(vqerrno, 2);
    vqerrno = 0;
    EXPECT_EQ(vqQueueDataAppend_(&e, &noSentinel), -1);
    EXPECT_EQ(vqerrno, 2);

    vqQueue *q = nullptr;
    ASSERT_EQ(vqQueueInit2_(&q, nullptr, nullptr), 0);
    // A null entry has an error number of its own, 3, which differs from that of the missing
    // sentinel.
    EXPECT_EQ(vqQueueEntryAppend_(nullptr, q), -1);
    EXPECT_EQ(vqerrno, 3);
    EXPECT_EQ(vqQueueInit_(nullptr, nullptr, nullptr), -1);
    vqQueueDestroy_(q);
}

TEST(VqQueue, DestroyFreesDataByTheQueuesRule)
{
    // vqQueueInit_ without a free function frees data with free() (a leak
    // would be reported by the sanitizer build).
    vqQueue *owning = nullptr;
    ASSERT_EQ(vqQueueInit_(&owning, nullptr, nullptr), 0);
    vqQueueDataAppend_(strdup("a"), owning);
    vqQueueDataAppend_(nullptr, owning);
    vqQueueDataAppend_(strdup("b"), owning);
    vqQueueDestroy_(owning);

    gFreed = 0;
    vqQueue *counted = nullptr;
    ASSERT_EQ(vqQueueInit2_(&counted, nullptr, countFree), 0);
    vqQueueDataAppend_(strdup("a"), counted);
    vqQueueDataAppend_(nullptr, counted);
    vqQueueDataAppend_(strdup("b"), counted);
    vqQueueEntryDestroyAll_(counted);
    // Three entries were queued but only two carry data: the free function is not called for a
    // null pointer.
    EXPECT_EQ(gFreed, 2);
    EXPECT_EQ(vqQueueDequeue_(counted), nullptr);  // the queue remains, empty
    // The emptied queue can be filled again. "c" is freed together with the queue, which takes the
    // count from 2 to 3.
    vqQueueDataAppend_(strdup("c"), counted);
    EXPECT_EQ(vqQueueDataGet_(0, counted) != nullptr, true);
    vqQueueDestroy_(counted);
    EXPECT_EQ(gFreed, 3);

    int stackData = 5;  // freeing it would abort
    vqQueue *reference = nullptr;
    ASSERT_EQ(vqQueueInit2_(&reference, nullptr, nullptr), 0);
    vqQueueDataAppend_(&stackData, reference);
    vqQueueDestroy_(reference);
    vqQueueDestroy_(nullptr);
    vqQueueEntryDestroyAll_(nullptr);
}

TEST(VqQueue, DestroyOfARemovedEntryLeavesTheQueueAlone)
{
    gFreed = 0;
    vqQueue *q = nullptr;
    ASSERT_EQ(vqQueueInit_(&q, nullptr, countFree), 0);
    vqQueueDataAppend_(strdup("a"), q);
    vqQueueDataAppend_(strdup("b"), q);
    vqQueueEntry *first = q->start->forw;
    vqQueueEntryRemove_(first);
    vqQueueEntryRemove_(first);  // already out: nothing happens
    // The entry is no longer linked, yet its data is still freed, so the count goes from 0 to 1.
    // The queue is passed along because it holds the free function.
    vqQueueEntryDestroy_(first, q);
    EXPECT_EQ(gFreed, 1);
    ASSERT_EQ(contents(q).size(), 1u);
    EXPECT_STREQ(static_cast<char *>(vqQueueDataGet_(0, q)), "b");
    vqQueueEntryDestroy_(q->start->forw, q);  // a linked entry is unlinked first
    EXPECT_EQ(vqQueueDequeue_(q), nullptr);
    // The queue is empty by now, so the final count of 2 comes from the two entry calls alone.
    vqQueueDestroy_(q);
    EXPECT_EQ(gFreed, 2);
}

TEST(VqQueue, SearchAndRelease)
{
    // Two items share key 2, to show which of them a search picks and that the other one stays
    // after the release.
    Item items[] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}};
    vqQueue *q = nullptr;
    ASSERT_EQ(vqQueueInit2_(&q, matchKey, nullptr), 0);
    for (Item &it : items) {
        vqQueueDataAppend_(&it, q);
    }
    int key = 2;
    vqQueueEntry *found = vqQueueSearch_(0, &key, q);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->data, &items[1]);  // the first from the head
    // A search leaves its match linked: forw is still set and all four entries remain.
    EXPECT_NE(found->forw, nullptr);
    EXPECT_EQ(contents(q).size(), 4u);
    // With hint 1, matchKey compares 4 with 3 + 1, so the item with key 3 matches.
    key = 4;
    EXPECT_EQ(vqQueueSearch_(1, &key, q)->data, &items[3]);  // hint reaches the comparison
    key = 9;
    EXPECT_EQ(vqQueueSearch_(0, &key, q), nullptr);

    key = 2;
    // Unlike the plain search, this unlinks the match and gives it to the caller, who has to free
    // the entry. The data stays, as it is an element of the local array.
    vqQueueEntry *released = vqQueueSearchRelease_(&key, q);
    ASSERT_EQ(released, found);
    EXPECT_EQ(released->forw, nullptr);
    EXPECT_EQ(released->back, nullptr);
    EXPECT_EQ(contents(q), (std::vector<void *>{&items[0], &items[2], &items[3]}));
    std::free(released);
    key = 9;
    EXPECT_EQ(vqQueueSearchRelease_(&key, q), nullptr);
    vqQueueDestroy_(q);

    vqQueue *plain = nullptr;  // no comparison: searches find nothing
    ASSERT_EQ(vqQueueInit2_(&plain, nullptr, nullptr), 0);
    vqQueueDataAppend_(&items[0], plain);
    key = 1;
    EXPECT_EQ(vqQueueSearch_(0, &key, plain), nullptr);
    vqQueueDestroy_(plain);
}

namespace {
int acceptAll(void *, void *) { return 0; }
// The test owns the entries collected here and frees them itself.
std::vector<vqQueueEntry *> gRefused;
// Accepts even keys; keeps the refused entries, which are handed to it.
int acceptEven(void *entry, void *)
{
    auto *e = static_cast<vqQueueEntry *>(entry);
    if (static_cast<Item *>(e->data)->key % 2 == 0) {
        return 0;
    }
    gRefused.push_back(e);
    return 1;
}
// The nonzero result shows that vqQueueIter_ does not stop on it: the test still receives all five
// keys.
int collect(void *data, void *arg)
{
    static_cast<std::vector<int> *>(arg)->push_back(static_cast<Item *>(data)->key);
    return 7;
}
}  // namespace

TEST(VqQueue, SetAddMovesAcceptedEntries)
{
    Item items[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    vqQueue *src = nullptr, *dst = nullptr;
    ASSERT_EQ(vqQueueInit2_(&src, nullptr, nullptr), 0);
    ASSERT_EQ(vqQueueInit2_(&dst, nullptr, nullptr), 0);
    // dst already holds key 5, so the test can see that accepted entries go behind what is there.
    vqQueueDataAppend_(&items[4], dst);
    for (int i = 0; i < 4; ++i) {
        vqQueueDataAppend_(&items[i], src);
    }
    gRefused.clear();
    // Keys 2 and 4 move over in their order. Keys 1 and 3 are refused but not put back, so src
    // ends up empty either way.
    vqQueueSetAdd_(dst, src, acceptEven);
    EXPECT_EQ(contents(src).size(), 0u);
    EXPECT_EQ(contents(dst), (std::vector<void *>{&items[4], &items[1], &items[3]}));
    ASSERT_EQ(gRefused.size(), 2u);
    for (vqQueueEntry *e : gRefused) {
        EXPECT_EQ(e->forw, nullptr);
        std::free(e);
    }

    vqQueueDataAppend_(&items[0], src);
    vqQueueDataAppend_(&items[2], src);
    vqQueueSetAdd_(dst, src, acceptAll);
    EXPECT_EQ(contents(src).size(), 0u);
    EXPECT_EQ(contents(dst), (std::vector<void *>{&items[4], &items[1], &items[3], &items[0], &items[2]}));

    // Appending to the queue being emptied would go on forever without a bound. Moving each of the
    // five entries once brings back the starting order.
    vqQueueSetAdd_(dst, dst, acceptAll);  // into itself: one pass, order kept
    EXPECT_EQ(contents(dst), (std::vector<void *>{&items[4], &items[1], &items[3], &items[0], &items[2]}));

    std::vector<int> keys;
    vqQueueIter_(dst, collect, &keys);
    EXPECT_EQ(keys, (std::vector<int>{5, 2, 4, 1, 3}));
    vqQueueDestroy_(src);
    vqQueueDestroy_(dst);
}

TEST(VqQueue, SortIsStableAndAscending)
{
    // Covers no element, one element, duplicates and sorted input. Keys 2 3 1 3 2 1 must come out
    // as (1,2) (1,5) (2,0) (2,4) (3,1) (3,3), written as key and seq.
    const std::vector<std::vector<int>> inputs = {{}, {4}, {3, 1, 2}, {2, 1}, {2, 3, 1, 3, 2, 1}, {1, 2, 3}};
    for (const auto &keys : inputs) {
        std::vector<Item> items;
        for (size_t i = 0; i < keys.size(); ++i) {
            items.push_back({keys[i], static_cast<int>(i)});
        }
        vqQueue *q = nullptr;
        ASSERT_EQ(vqQueueInit2_(&q, entryOrder, nullptr), 0);
        // The addresses are queued only after the vector is complete, because a later push_back
        // could move its storage and leave stale pointers in the queue.
        for (Item &it : items) {
            vqQueueDataAppend_(&it, q);
        }
        vqQueueSort_(q, 1);
        std::vector<std::pair<int, int>> got, want;
        for (void *d : contents(q)) {
            got.emplace_back(static_cast<Item *>(d)->key, static_cast<Item *>(d)->seq);
        }
        for (const Item &it : items) {
            want.emplace_back(it.key, it.seq);
        }
        // The standard stable sort is the reference. It compares keys alone, so seq reveals any
        // swap of equal items.
        std::stable_sort(want.begin(), want.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        EXPECT_EQ(got, want);
        // The back links agree with the forward order.
        size_t n = 0;
        for (vqQueueEntry *e = q->start->back; e != q->start; e = e->back) {
            ++n;
        }
        EXPECT_EQ(n, keys.size());

        vqQueueSort_(q, -1);  // the hint reaches the comparison: descending
        std::vector<int> desc;
        for (void *d : contents(q)) {
            desc.push_back(static_cast<Item *>(d)->key);
        }
        // Read from the back, a descending list is ascending, which is what is_sorted tests; equal
        // neighbours pass.
        EXPECT_TRUE(std::is_sorted(desc.rbegin(), desc.rend()));
        vqQueueDestroy_(q);
    }
}
