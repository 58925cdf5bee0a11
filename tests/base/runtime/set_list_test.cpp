/*
 * Exercises sets of integers kept as ascending linked lists, whose discarded cells go to the
 * process-wide pool FreeSet for reuse. Small helpers build a set from a list of values, read it
 * back and collect its cell addresses, so the tests can check where the cells went as well as what
 * the result holds. Union, intersection, subtraction and selection take over the sets passed to
 * them: afterwards only the returned pointer may be used and freed. Since the pool outlives a
 * test, the fixture empties it before and after.
 */
#include "base/runtime/set_list.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using Vals = std::vector<long long>;

// The returned pointer has to be carried along, because inserting a value below the first one
// gives the set a new first cell. No values give a null pointer, which is the empty set.
listSetCell *make(const Vals &vals)
{
    listSetCell *set = nullptr;
    for (long long v : vals) {
        set = listSetInsert(v, set);
    }
    return set;
}

Vals values(listSetCell *set)
{
    Vals out;
    for (; set != nullptr; set = set->next) {
        out.push_back(set->elem);
    }
    return out;
}

// Works for the pool too, since its cells are linked through the same next field.
std::set<listSetCell *> cells(listSetCell *set)
{
    std::set<listSetCell *> out;
    for (; set != nullptr; set = set->next) {
        out.insert(set);
    }
    return out;
}

// Every cell of a set must be either in the result or back in the pool.
void expectAccounted(const std::set<listSetCell *> &before, listSetCell *result)
{
    const std::set<listSetCell *> kept = cells(result);
    const std::set<listSetCell *> pooled = cells(FreeSet);
    for (listSetCell *c : before) {
        // The counts add up to 0 for a lost cell and to 2 for one that is still in the result
        // although it was pooled.
        EXPECT_TRUE(kept.count(c) + pooled.count(c) == 1) << "cell " << c << " lost or in both";
    }
}

class SetList : public ::testing::Test {
protected:
    // Some tests compare FreeSet as a whole, so cells left by an earlier test would make them
    // fail.
    void SetUp() override { collectFreeSet(); }
    void TearDown() override { collectFreeSet(); }
};

}  // namespace

TEST_F(SetList, InsertKeepsAscendingUniqueValues)
{
    listSetCell *s = make({5, 1, 3});
    EXPECT_EQ(values(s), (Vals{1, 3, 5}));
    s = listSetInsert(4, s);
    EXPECT_EQ(values(s), (Vals{1, 3, 4, 5}));
    listSetCell *first = s;
    // Inserting a value already present changes nothing, so the first cell stays the same.
    s = listSetInsert(3, s);
    EXPECT_EQ(s, first);
    EXPECT_EQ(values(s), (Vals{1, 3, 4, 5}));
    s = listSetInsert(0, s);
    EXPECT_NE(s, first);  // a new first cell
    s = listSetInsert(9, s);
    EXPECT_EQ(values(s), (Vals{0, 1, 3, 4, 5, 9}));
    listSetFree(s);
}

TEST_F(SetList, DeleteReturnsTheCellToThePool)
{
    listSetCell *s = make({1, 3});
    listSetCell *one = s;
    s = listSetDel(1, s);
    EXPECT_EQ(values(s), (Vals{3}));
    EXPECT_EQ(FreeSet, one);
    s = listSetDel(9, s);
    EXPECT_EQ(values(s), (Vals{3}));
    EXPECT_EQ(listSetDel(3, nullptr), nullptr);
    s = listSetDel(3, s);
    EXPECT_EQ(s, nullptr);
}

TEST_F(SetList, QueriesOnSets)
{
    listSetCell *s = make({5, 7, 9});
    EXPECT_EQ(listSetNumEle(s), 3);
    EXPECT_EQ(listSetNumEle(nullptr), 0);
    const struct {
        int n;
        int value;
    } getCases[] = {{1, 5}, {2, 7}, {3, 9}, {0, 0}, {-1, 0}, {4, 0}};
    // Positions count from 1. One outside the set gives 0, which cannot be told from a stored 0.
    for (const auto &c : getCases) {
        EXPECT_EQ(listSetGetEle(c.n, s), c.value) << c.n;
    }
    EXPECT_EQ(listSetMember(7, s), 1);
    EXPECT_EQ(listSetMember(8, s), 0);
    EXPECT_EQ(listSetMember(8, nullptr), 0);

    // Elements are 64 bits wide but the getter returns 32: 0x100000007 is 2^32 + 7, so 7 is left.
    listSetCell *big = make({0x100000007LL});
    EXPECT_EQ(listSetGetEle(1, big), 7);  // low 32 bits

    listSetCell *one = make({1}), *oneTwo = make({1, 2}), *oneAgain = make({1});
    EXPECT_EQ(listSetEqual(nullptr, nullptr), 1);
    EXPECT_EQ(listSetEqual(one, oneTwo), 0);
    EXPECT_EQ(listSetEqual(oneTwo, one), 0);
    EXPECT_EQ(listSetEqual(one, oneAgain), 1);
    EXPECT_EQ(listSetEqual(one, nullptr), 0);
    for (listSetCell *c : {s, big, one, oneTwo, oneAgain}) {
        listSetFree(c);
    }
}

TEST_F(SetList, ConsumingOperations)
{
    enum Op { Union, Intersect, Sub };
    const struct {
        Op op;
        Vals a, b, want;
    } cases[] = {
        {Union, {1, 3}, {2, 3}, {1, 2, 3, 3}},  // a value in both is kept twice
        {Union, {}, {2, 4}, {2, 4}},
        {Union, {1}, {}, {1}},
        {Intersect, {1, 2, 3}, {2, 3, 4}, {2, 3}},
        {Intersect, {1, 2}, {}, {}},
        {Intersect, {}, {1}, {}},
        {Intersect, {1, 5, 9}, {0, 5, 10}, {5}},
        {Sub, {1, 2, 3}, {2}, {1, 3}},
        {Sub, {}, {2}, {}},
        {Sub, {1, 2}, {}, {1, 2}},
        {Sub, {1, 2, 3}, {0, 1, 2, 3, 4}, {}},
        {Sub, {0, 4, 8}, {1, 8}, {0, 4}},
    };
    for (const auto &c : cases) {
        listSetCell *a = make(c.a), *b = make(c.b);
        // The addresses are collected before the operation, because it relinks the cells and a and
        // b can no longer be walked as the sets they were.
        std::set<listSetCell *> all = cells(a);
        const std::set<listSetCell *> bCells = cells(b);
        all.insert(bCells.begin(), bCells.end());
        listSetCell *r = nullptr;
        switch (c.op) {
        case Union: r = listSetUnion(a, b); break;
        case Intersect: r = listSetIntersect(a, b); break;
        case Sub: r = listSetSub(a, b); break;
        }
        EXPECT_EQ(values(r), c.want) << "case " << (&c - cases);
        EXPECT_EQ(listSetNumEle(r), static_cast<int>(c.want.size()));
        expectAccounted(all, r);
        // Union is left out because it moves the second set's cells into its result: {1, 3} and
        // {2, 3} give four cells. The other two only compare against the second set and pool it
        // whole, even where its values match.
        if (c.op != Union) {
            for (listSetCell *cell : bCells) {
                EXPECT_EQ(cells(FreeSet).count(cell), 1u) << "second argument not pooled";
            }
        }
        listSetFree(r);
    }
}

TEST_F(SetList, IntersectAndSubOfAUnionWithRepeatedValues)
{
    listSetCell *u = listSetUnion(make({1, 3}), make({2, 3}));  // 1 2 3 3
    // Intersection uses up its arguments, so it gets a copy and u remains for the subtraction. A
    // cell of the second set matches one cell of the first: a single 3 picks one of the two 3s
    // here, and below it removes one and leaves the other.
    listSetCell *i = listSetIntersect(listSetDuplicate(u), make({3}));
    EXPECT_EQ(values(i), (Vals{3}));
    listSetCell *d = listSetSub(u, make({3}));
    EXPECT_EQ(values(d), (Vals{1, 2, 3}));
    listSetFree(i);
    listSetFree(d);
}

TEST_F(SetList, SelectKeepsTheRangeAndPoolsTheRest)
{
    const struct {
        long long low, high;
        Vals in, want;
    } cases[] = {
        {2, 3, {1, 2, 3, 4}, {2, 3}},
        {5, 8, {1, 10}, {}},
        {5, 4, {1, 4, 5}, {}},
        {0, 100, {1, 2}, {1, 2}},
        {3, 3, {1, 2}, {}},
        {1, 1, {1, 2}, {1}},
        {2, 9, {1, 2}, {2}},
        {0, 0, {}, {}},
    };
    for (const auto &c : cases) {
        listSetCell *s = make(c.in);
        const std::set<listSetCell *> before = cells(s);
        // Both bounds are inclusive, so 3..3 would keep a 3, and a low bound above the high one
        // selects nothing.
        listSetCell *r = listSetSelect(c.low, c.high, s);
        EXPECT_EQ(values(r), c.want) << c.low << ".." << c.high;
        expectAccounted(before, r);
        listSetFree(r);
    }
}

TEST_F(SetList, DuplicateMakesNewCells)
{
    listSetCell *s = make({2, 4, 6});
    listSetCell *d = listSetDuplicate(s);
    EXPECT_EQ(values(d), (Vals{2, 4, 6}));
    EXPECT_EQ(values(s), (Vals{2, 4, 6}));
    // A shared cell would enter the pool twice when both sets are freed.
    for (listSetCell *c : cells(d)) {
        EXPECT_EQ(cells(s).count(c), 0u);
    }
    EXPECT_EQ(listSetDuplicate(nullptr), nullptr);
    listSetFree(s);
    listSetFree(d);
}

TEST_F(SetList, PoolRecyclesCells)
{
    listSetCell *s = make({1, 2, 3});
    const std::set<listSetCell *> three = cells(s);
    listSetFree(s);
    listSetFree(nullptr);
    EXPECT_EQ(cells(FreeSet), three);
    std::set<listSetCell *> again;
    // Three allocations use up the three pooled cells. Each comes back with its new value and a
    // cleared next, so no old link drags another cell along.
    for (int i = 0; i < 3; ++i) {
        listSetCell *c = listSetAlloc(40 + i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->elem, 40 + i);
        EXPECT_EQ(c->next, nullptr);
        again.insert(c);
    }
    EXPECT_EQ(again, three);
    EXPECT_EQ(FreeSet, nullptr);
    for (listSetCell *c : again) {
        listSetFree(c);
    }
    EXPECT_NE(FreeSet, nullptr);
    collectFreeSet();
    EXPECT_EQ(FreeSet, nullptr);
    listSetCell *fresh = listSetAlloc(1);  // allocated anew
    ASSERT_NE(fresh, nullptr);
    listSetFree(fresh);
}

TEST_F(SetList, IteratorHandsOutCellsInOrder)
{
    listSetCell *s = make({5, 7});
    listSetIterator *it = listSetIteratorCreate();
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(listSetIteratorGetNext(it), nullptr);  // no position yet
    listSetIteratorAttach(s, it);
    listSetCell *c = listSetIteratorBegin(it);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->elem, 5);
    c = listSetIteratorGetNext(it);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->elem, 7);
    // Stepping past the last cell gives the same null as the end marker, so a loop can compare
    // against listSetIteratorEnd.
    EXPECT_EQ(listSetIteratorGetNext(it), listSetIteratorEnd(it));
    EXPECT_EQ(listSetIteratorEnd(it), nullptr);
    listSetIteratorAttach(s, it);
    listSetIteratorDetach(it);
    EXPECT_EQ(listSetIteratorBegin(it), nullptr);
    listSetIteratorAttach(nullptr, it);
    EXPECT_EQ(listSetIteratorBegin(it), nullptr);  // empty set
    // Destroying the iterator leaves the set alone; it still belongs to the caller, who frees it
    // below.
    listSetIteratorDestroy(it);
    EXPECT_EQ(values(s), (Vals{5, 7}));
    listSetFree(s);
}
