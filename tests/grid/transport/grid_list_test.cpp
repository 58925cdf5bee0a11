// The circular list and the pooled link list: the order each pair of
// operations gives, sorted and priority insertion, removal by identity.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "grid/transport/grid_list.h"
#include "grid/transport/link_list.h"

namespace {

// Checks two containers by the order in which they give back what was put in. The circular list
// links caller-owned elements through pointers at their start, so the tests cast a small struct
// with the same leading layout to the list's element type. The link list stores bare pointers,
// which lets small integers cast to pointers serve as entries. Each test works on its own list,
// drives it through paired insert and remove calls, and releases it at the end.
struct Item {
    Item *forw;
    Item *back;
    int v;
};

list_t *L(Item *i) { return reinterpret_cast<list_t *>(i); }
// Maps null to -1, a value no item here has, so an unexpectedly empty list fails the comparison
// instead of crashing.
int V(list_t *e) { return e != nullptr ? reinterpret_cast<Item *>(e)->v : -1; }

int cmpItem(void *a, void *b, void *) { return static_cast<Item *>(a)->v - static_cast<Item *>(b)->v; }

// Zero would become a null pointer, which the list functions return for "nothing there", so the
// tests store nonzero numbers only.
void *num(intptr_t v) { return reinterpret_cast<void *>(v); }
int cmpNum(void *a, void *b, void *) {
    return static_cast<int>(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b));
}

}  // namespace

TEST(GridListTest, EnqueueOrders) {
    Item p{nullptr, nullptr, 1}, q{nullptr, nullptr, 2}, r{nullptr, nullptr, 3};
    list_t *h = listmake("queue");
    EXPECT_STREQ(h->name, "queue");
    // listenque and listdeque work at one end, listpush and listpop at the other. Mixing the pairs
    // gives a queue, using one pair gives a stack.
    for (Item *i : {&p, &q, &r}) listenque(h, L(i));
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(V(listpop(h)), 1);
    EXPECT_EQ(V(listpop(h)), 2);
    EXPECT_EQ(V(listpop(h)), 3);
    EXPECT_EQ(listpop(h), nullptr);
    for (Item *i : {&p, &q, &r}) listenque(h, L(i));
    EXPECT_EQ(V(listdeque(h)), 3);
    EXPECT_EQ(V(listdeque(h)), 2);
    EXPECT_EQ(V(listdeque(h)), 1);
    EXPECT_EQ(listdeque(h), nullptr);
    EXPECT_EQ(listrm(h, L(&p)), nullptr);
    for (Item *i : {&p, &q, &r}) listpush(h, L(i));
    // Removal from the middle must join the neighbours: 1 and 3 then come out in the order they
    // were pushed.
    EXPECT_EQ(V(listrm(h, L(&q))), 2);
    EXPECT_EQ(V(listdeque(h)), 1);
    EXPECT_EQ(V(listdeque(h)), 3);
    // An empty circular list is a head that points to itself both ways; the walk in the next test
    // ends on that same head.
    EXPECT_EQ(h->forw, h);
    EXPECT_EQ(h->back, h);
    listfree(h, [](void *) {});
}

TEST(GridListTest, SortedInsertion) {
    list_t *h = listmake("sorted");
    std::vector<Item *> items;
    // The two 3s, items[1] and items[3], show where an equal element lands.
    for (int v : {5, 3, 8, 3, 1}) {
        auto *i = static_cast<Item *>(calloc(1, sizeof(Item)));
        i->v = v;
        items.push_back(i);
        listinsertsort(h, L(i), nullptr, cmpItem);
    }
    // Greatest at the front, least at the back; of equals the newest pops first.
    std::vector<int> front;
    for (list_t *e = h->forw; e != h; e = e->forw) front.push_back(V(e));
    EXPECT_EQ(front, (std::vector<int>{8, 5, 3, 3, 1}));
    listpop(h);
    // The first pop took the 1; the next takes the newer 3, which sits behind the older one.
    EXPECT_EQ(listpop(h), L(items[3]));
    // Put back only so that listfree releases them as well; the order no longer matters.
    listpush(h, L(items[4]));
    listpush(h, L(items[3]));
    EXPECT_EQ(listinsertsort(nullptr, L(items[0]), nullptr, cmpItem), -1);
    listfree(h, nullptr);  // frees every element with free()
}

TEST(LinkListTest, QueueStackAndPriority) {
    link_t *h = initLink();
    ASSERT_NE(h, nullptr);
    for (intptr_t v : {1, 2, 3}) EXPECT_EQ(enqueueLink(h, num(v)), 0);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(visitLink(h), num(1));
    // dequeueLink takes the newest entry from the tail, while popLink takes the oldest from the
    // head.
    EXPECT_EQ(dequeueLink(h), num(3));
    EXPECT_EQ(popLink(h), num(1));
    EXPECT_EQ(popLink(h), num(2));
    EXPECT_EQ(popLink(h), nullptr);
    EXPECT_EQ(h->ptr, nullptr);
    // After the tail is taken, appending still works.
    EXPECT_EQ(pushLink(h, num(4)), 0);
    EXPECT_EQ(enqueueLink(h, num(5)), 0);
    EXPECT_EQ(dequeueLink(h), num(5));
    EXPECT_EQ(enqueueLink(h, num(6)), 0);
    EXPECT_EQ(popLink(h), num(4));
    EXPECT_EQ(popLink(h), num(6));

    // priorityLink keeps the least value at the head, the reverse of the front-to-back order of
    // listinsertsort.
    for (intptr_t v : {5, 3, 5, 9}) EXPECT_EQ(priorityLink(h, num(v), nullptr, cmpNum), 0);
    std::vector<intptr_t> order;
    link_t *cur = nullptr;
    traverseInit(h, &cur);
    void *d;
    while ((d = traverseLink(&cur)) != nullptr) order.push_back(reinterpret_cast<intptr_t>(d));
    EXPECT_EQ(order, (std::vector<intptr_t>{3, 5, 5, 9}));
    // The tail pointer follows removals of the last element.
    EXPECT_EQ(rmLink(h, num(9)), num(9));
    EXPECT_EQ(enqueueLink(h, num(10)), 0);
    EXPECT_EQ(dequeueLink(h), num(10));
    EXPECT_EQ(peekLink(h, num(3)), num(3));
    EXPECT_EQ(peekLink(h, num(42)), nullptr);
    EXPECT_EQ(rmLink(h, num(42)), nullptr);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(inLink(nullptr, num(1)), -1);
    EXPECT_EQ(enqueueLink(nullptr, num(1)), -1);
    // Three plain numbers are still stored, so finLink must not treat entries as memory to free.
    finLink(h);
    finLink(nullptr);
}

TEST(LinkListTest, EqualPrioritiesNewestFirst) {
    link_t *h = initLink();
    // Equal values in two variables: the returned address tells which entry came first.
    int a = 5, b = 5;
    auto cmp = [](void *x, void *y, void *) { return *static_cast<int *>(x) - *static_cast<int *>(y); };
    priorityLink(h, &a, nullptr, cmp);
    priorityLink(h, &b, nullptr, cmp);
    EXPECT_EQ(popLink(h), &b);
    EXPECT_EQ(popLink(h), &a);
    finLink(h);
}
