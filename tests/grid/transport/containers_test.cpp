// The Vector and the binary search tree: growth, insertion and deletion at
// the edges, walk orders, removal (inner nodes and the root) and binsearch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grid/transport/bin_tree.h"
#include "grid/transport/grid_vector.h"

// The Vector test and the tree tests drive their containers through the public calls and compare
// the return values, the contents and the order of visits. A Vector handle is a plain pointer to
// the first element, so calls that may grow it take the handle's address and can replace it. The
// tree walks pass each node to record, which turns it into text for comparison. Since bt_free
// hands its callback no argument, recordFreed and the test share the list freed, which must be
// cleared beforehand.
TEST(GridVector, GrowsInsertsAndDeletes) {
    void *v = Vector(sizeof(int64_t));
    ASSERT_NE(v, nullptr);
    for (int64_t i = 0; i < 10; i++) ASSERT_EQ(Vector_pushback(&v, &i), i + 1);
    int64_t x = 10;
    EXPECT_EQ(Vector_pushback(&v, &x), 11);  // grows 10 -> 20
    for (int64_t i = 0; i < 11; i++) EXPECT_EQ(static_cast<int64_t *>(v)[i], i);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % alignof(int64_t), 0u);
    x = 99;
    // With 11 elements the valid positions are 0 to 11; position 12 would leave a gap, so it is
    // refused and the count stays.
    EXPECT_EQ(Vector_insert(&v, &x, 12), -1);  // past count
    EXPECT_EQ(Vector_size(v), 11);
    EXPECT_EQ(Vector_insert(&v, &x, 11), 12);  // at count: append
    EXPECT_EQ(Vector_insert(&v, &x, 0), 13);
    EXPECT_EQ(static_cast<int64_t *>(v)[0], 99);
    EXPECT_EQ(static_cast<int64_t *>(v)[1], 0);
    // The count is 13, so the last element that can be deleted is at 12.
    EXPECT_EQ(Vector_delete(v, 13), -1);
    EXPECT_EQ(Vector_delete(v, -1), -1);
    Vector_clear(v);
    EXPECT_EQ(Vector_size(v), 0);
    for (int64_t i = 0; i < 3; i++) Vector_pushback(&v, &i);
    // Delete returns what is left: 0, 1, 2 without position 0 is 1, 2, hence 2.
    EXPECT_EQ(Vector_delete(v, 0), 2);
    EXPECT_EQ(static_cast<int64_t *>(v)[0], 1);
    EXPECT_EQ(static_cast<int64_t *>(v)[1], 2);
    // Many appends keep every value (amortised doubling).
    for (int64_t i = 0; i < 100000; i++) ASSERT_GT(Vector_pushback(&v, &i), 0);
    // Two elements were already there, so value i sits at i + 2.
    EXPECT_EQ(static_cast<int64_t *>(v)[100001], 99999);
    EXPECT_EQ(Vector_free(v), 0);
    EXPECT_EQ(Vector_free(nullptr), 0);

    void *p = Vector(sizeof(void *));
    static int a, b;
    EXPECT_EQ(Vector_pushback_p(&p, &a), 1);
    EXPECT_EQ(Vector_insert_p(&p, &b, 0), 2);
    EXPECT_EQ(static_cast<void **>(p)[0], &b);
    EXPECT_EQ(static_cast<void **>(p)[1], &a);
    Vector_free(p);
}

namespace {

// A null key marks the end call of a walk, and its value is not read. Otherwise the value must be
// a C string.
int record(const char *key, void *value, void *arg) {
    auto *out = static_cast<std::vector<std::string> *>(arg);
    out->push_back(key != nullptr ? std::string(key) + "=" + static_cast<const char *>(value) : "<end>");
    return 0;
}

// The stored values are static arrays, so there is nothing to release.
int dropValue(const char *, void *, void *) { return 0; }

// bt_free passes no argument: its calls are kept here.
std::vector<std::string> freed;
int recordFreed(const char *key, void *value, void *) { return record(key, value, &freed); }

char kM[] = "vm", kD[] = "vd", kX[] = "vx", kA[] = "va", kF[] = "vf", kNew[] = "new";

}  // namespace

TEST(BinTree, WalkOrders) {
    std::vector<std::string> got;
    bt_t *empty = bt_init();
    bt_visitsinorder(empty, record, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"<end>", "<end>"}));
    bt_free(empty, dropValue);

    bt_t *t = bt_init();
    EXPECT_EQ(bt_insert(t, "m", kM), kM);
    bt_insert(t, "d", kD);
    bt_insert(t, "x", kX);
    // A duplicate key keeps its first value and returns it; kNew is not stored and the count stays
    // at 3.
    EXPECT_EQ(bt_insert(t, "d", kNew), kD);
    EXPECT_EQ(bt_lookup(t, "d"), kD);
    EXPECT_EQ(t->count, 3);
    got.clear();
    bt_visitsinorder(t, record, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"d=vd", "m=vm", "x=vx", "<end>"}));
    got.clear();
    bt_visitspreorder(t, record, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"m=vm", "d=vd", "x=vx", "<end>"}));
    got.clear();
    // These two walks make no end call, so their output can share one list: three visits each.
    bt_visitinorder(t, record, &got);
    bt_visitpostorder(t, record, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"d=vd", "m=vm", "x=vx", "d=vd", "x=vx", "m=vm"}));
    freed.clear();
    bt_free(t, recordFreed);
    EXPECT_EQ(freed, (std::vector<std::string>{"d=vd", "m=vm", "x=vx", "<end>"}));
}

TEST(BinTree, RemoveInnerNodeRootAndAbsentKey) {
    bt_t *t = bt_init();
    // m, d (with a and f), x.
    bt_insert(t, "m", kM);
    bt_insert(t, "d", kD);
    bt_insert(t, "x", kX);
    bt_insert(t, "a", kA);
    bt_insert(t, "f", kF);
    EXPECT_EQ(bt_remove(t, "zz"), nullptr);
    EXPECT_EQ(t->count, 5);
    // This node has two children, and both must stay reachable once it is gone.
    EXPECT_EQ(bt_remove(t, "d"), kD);
    EXPECT_EQ(t->count, 4);
    EXPECT_EQ(bt_lookup(t, "d"), nullptr);
    EXPECT_EQ(bt_lookup(t, "a"), kA);
    EXPECT_EQ(bt_lookup(t, "f"), kF);
    // The root's own key: the handle stays valid.
    EXPECT_EQ(bt_remove(t, "m"), kM);
    EXPECT_EQ(t->count, 3);
    EXPECT_EQ(bt_lookup(t, "m"), nullptr);
    std::vector<std::string> got;
    bt_visitsinorder(t, record, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"a=va", "f=vf", "x=vx", "<end>"}));
    bt_remove(t, "a");
    bt_remove(t, "f");
    EXPECT_EQ(bt_remove(t, "x"), kX);
    EXPECT_EQ(t->count, 0);
    EXPECT_EQ(bt_lookup(t, "x"), nullptr);
    // An emptied tree still takes new keys through the same handle.
    EXPECT_EQ(bt_insert(t, "again", kA), kA);
    bt_free(t, dropValue);
}

TEST(BinTree, BinarySearch) {
    char s0[] = "alpha", s1[] = "beta", s2[] = "bravo", s3[] = "delta";
    char *arr[] = {s0, s1, s2, s3};
    EXPECT_EQ(binsearch(0, arr, "alpha"), -1);
    EXPECT_EQ(binsearch(4, arr, "alpha"), 0);
    EXPECT_EQ(binsearch(4, arr, "bravo"), 2);
    EXPECT_EQ(binsearch(4, arr, "delta"), 3);
    EXPECT_EQ(binsearch(4, arr, "charlie"), -1);
    // A prefix of "beta" and "bravo" is no match; the whole string must be equal.
    EXPECT_EQ(binsearch(4, arr, "b"), -1);
}
