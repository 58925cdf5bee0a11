#include "batch/core/membership.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "batch/core/sort_int_list.h"

namespace {

TEST(Membership, NumbersAndTextsShareKeys) {
    struct hashTable tab {};
    initTab(&tab);
    struct hashEnt *e = addMemb(&tab, 42);
    ASSERT_NE(e, nullptr);
    int data = 7;
    e->hData = &data;  // caller-owned: removal must not free it
    EXPECT_EQ(addMemb(&tab, 42), nullptr);
    EXPECT_EQ(chekMemb(&tab, 42), e);
    EXPECT_EQ(chekMembStr(&tab, "42"), e);
    EXPECT_STREQ(e->keyname, "42");
    ASSERT_NE(addMemb(&tab, -9000000000LL), nullptr);
    EXPECT_NE(chekMembStr(&tab, "-9000000000"), nullptr);
    EXPECT_EQ(remvMemb(&tab, 43), 0);
    EXPECT_EQ(tab.numEnts, 2);
    EXPECT_EQ(remvMembStr(&tab, "42"), 1);
    EXPECT_EQ(chekMemb(&tab, 42), nullptr);
    EXPECT_EQ(remvMemb(&tab, 42), 0);

    ASSERT_NE(addMembStr(&tab, "hostA"), nullptr);
    EXPECT_EQ(addMembStr(&tab, "hostA"), nullptr);
    EXPECT_EQ(addMembStr(&tab, nullptr), nullptr);
    EXPECT_EQ(remvMembStr(&tab, nullptr), 0);
    EXPECT_EQ(chekMembStr(nullptr, "hostA"), nullptr);
    EXPECT_EQ(addMemb(nullptr, 1), nullptr);
    h_delTab_(&tab);
}

std::vector<int> walk(struct sortIntList *list) {
    std::vector<int> out;
    int v = 0;
    for (struct sortIntList *n = list; (n = getNextSortIntList(list, n, &v)) != nullptr;) out.push_back(v);
    return out;
}

TEST(SortIntList, OrderMinMaxAndEmpty) {
    struct Case {
        int ascending;
        std::vector<int> want;
    } cases[] = {{1, {1, 3, 5}}, {0, {5, 3, 1}}};
    for (const Case &c : cases) {
        struct sortIntList *list = initSortIntList(c.ascending);
        ASSERT_NE(list, nullptr);
        for (int v : {5, 1, 3, 3}) EXPECT_EQ(insertSortIntList(list, v), 0);
        EXPECT_EQ(walk(list), c.want);
        EXPECT_EQ(getTotalSortIntList(list), 3);
        int v = 0;
        EXPECT_EQ(getMinSortIntList(list, &v), 0);
        EXPECT_EQ(v, 1);
        EXPECT_EQ(getMaxSortIntList(list, &v), 0);
        EXPECT_EQ(v, 5);
        freeSortIntList(list);
    }
    struct sortIntList *empty = initSortIntList(1);
    int v = 99;
    EXPECT_EQ(getMinSortIntList(empty, &v), -1);
    EXPECT_EQ(getMaxSortIntList(empty, &v), -1);
    EXPECT_EQ(v, 99);
    EXPECT_EQ(getNextSortIntList(empty, empty, &v), nullptr);
    EXPECT_EQ(getTotalSortIntList(empty), 0);
    freeSortIntList(empty);
}

}  // namespace
