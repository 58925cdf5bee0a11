/*
 * Checks the host topology tree: its XDR wire form byte for byte, building and searching, copying,
 * filtering, trimming and comparing, and the printed outline. Trees are mostly built under a Tree,
 * which owns the root and destroys it, while child and pu hang further nodes below a parent that
 * then owns them. Wire tests spell out the expected bytes with words and cat and send the same
 * function through encodeWith and decodeWith. Structure is checked through shape, and the
 * outline's text through printed, which captures standard output.
 */
#include "base/hosts/host_topology.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::cat;

// Big-endian words, the way the field tables lay them out.
Bytes words(std::initializer_list<uint32_t> ws) {
    Bytes b;
    for (uint32_t w : ws) {
        b.push_back(static_cast<uint8_t>(w >> 24));
        b.push_back(static_cast<uint8_t>(w >> 16));
        b.push_back(static_cast<uint8_t>(w >> 8));
        b.push_back(static_cast<uint8_t>(w));
    }
    return b;
}

template <typename Fn>
Bytes encodeWith(Fn fn) {
    vqtest::Encoded e = vqtest::encode(fn, 4096);
    EXPECT_TRUE(e.ok);
    return e.bytes;
}

// Decodes `in` with fn; hands back the bytes consumed through *used.
template <typename Fn>
bool decodeWith(const Bytes &in, Fn fn, u_int *used = nullptr) {
    return vqtest::decode(in, fn, used);
}

// A tree on the heap that destroys itself.
struct Tree {
    xtree *t;
    // Takes over p, as from xtree_duplicate or xtree_filter, and makes an empty node when given
    // none. A null result therefore becomes an empty tree here and shows only in the checks that
    // follow.
    explicit Tree(xtree *p = nullptr) : t(p) {
        if (t == nullptr) {
            t = static_cast<xtree *>(malloc(sizeof(xtree)));
            xtree_init(t);
        }
    }
    ~Tree() { xtree_destroy(t); }
    // A copy would hold the same root, and both would destroy it.
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
};

// The new node belongs to its parent, so the returned pointer is for filling it in and must not go
// into a Tree of its own.
xtree *child(xtree *parent, int type, int index) {
    xtree *c = nullptr;
    EXPECT_EQ(xtree_new_child(parent, &c), 0);
    c->type = type;
    c->index = index;
    return c;
}

// With inUse left at -1 the node gets no attribute at all, which is not the same as one of value
// 0. Of the forms used here the printer stars only value 1.
xtree *pu(xtree *parent, int index, int inUse = -1) {
    xtree *p = child(parent, XTREE_PU, index);
    if (inUse >= 0) xtree_new_attr(p, XATTR_NODE_INUSE, XDATA_INT, inUse);
    return p;
}

// Host 16384M; NUMA 0 of 8192M with 1024M used; Socket 0; core 0 (PUs 0, 1,
// PU 1 in use) and core 1 (PUs 2, 3).
void buildExample(xtree *host) {
    host->type = XTREE_HOST;
    xtree_new_attr(host, XATTR_NODE_MEMORY, XDATA_FLOAT, 16384.0);
    xtree *numa = child(host, XTREE_NUMA, 0);
    xtree_new_attr(numa, XATTR_NODE_MEMORY, XDATA_FLOAT, 8192.0);
    xtree_new_attr(numa, XATTR_NODE_USED_MEMORY, XDATA_FLOAT, 1024.0);
    xtree *sock = child(numa, XTREE_SOCKET, 0);
    xtree *c0 = child(sock, XTREE_CORE, 0);
    pu(c0, 0);
    pu(c0, 1, 1);
    xtree *c1 = child(sock, XTREE_CORE, 1);
    pu(c1, 2);
    pu(c1, 3);
}

// The outline as type:index lines, children indented by one blank.
std::string shape(xtree *t, int depth = 0) {
    // Parents come before their children, each level one blank deeper. Attributes are left out, so
    // equal outlines say nothing about memory or names.
    std::string s = std::string(static_cast<size_t>(depth), ' ') + xtree_objType2Name(t->type) + ":" +
                    std::to_string(t->index) + "\n";
    for (int i = 0; i < t->children.count; ++i) s += shape(xtree_nth_child(t, i), depth + 1);
    return s;
}

std::string printed(xtree *t, const xprint_opt &opt) {
    vqtest::CaptureFd cap(1);
    xtree_print(t, 0, &opt);
    return cap.text();
}

}  // namespace

// ---- Wire form ----

TEST(HostTopologyWire, EmptyNodeIsFourWords) {
    Tree t;
    t.t->type = XTREE_HOST;
    t.t->index = 3;
    // Type, index, attribute count and child count. A Host is type 2, and four words of 4 bytes
    // give the 16 that xtree_xdrsize must report.
    const Bytes want = words({2, 3, 0, 0});
    EXPECT_EQ(encodeWith([&](XDR *x) { return xtree_xdr(x, t.t); }), want);
    EXPECT_EQ(xtree_xdrsize(t.t), 16);

    Tree back;
    u_int used = 0;
    ASSERT_TRUE(decodeWith(want, [&](XDR *x) { return xtree_xdr(x, back.t); }, &used));
    EXPECT_EQ(used, 16u);
    EXPECT_EQ(back.t->type, 2);
    EXPECT_EQ(back.t->index, 3);
    EXPECT_EQ(back.t->attrs.count, 0);
    EXPECT_EQ(back.t->children.count, 0);
}

TEST(HostTopologyWire, AttributeValuesByType) {
    struct Case {
        const char *what;
        xattr attr;
        Bytes bytes;
    };
    xattr str{XATTR_NAME, {}};
    default_assign(&str.data, XDATA_STRING, "abc");
    xattr i{XATTR_FLAGS, {}};
    default_assign(&i.data, XDATA_INT, -2);
    xattr u{0xABCDE, {}};
    default_assign(&u.data, XDATA_UINT, 0x80000001u);
    xattr f{XATTR_NODE_MEMORY, {}};
    default_assign(&f.data, XDATA_FLOAT, 1.5);
    xattr l{7, {}};
    default_assign(&l.data, XDATA_LONG64, static_cast<int64_t>(0x100000005LL));
    xattr empty{XATTR_NAME, {}};
    default_assign(&empty.data, XDATA_STRING, static_cast<const char *>(nullptr));
    xattr bigKey{0x123456, {}};  // only 20 bits of the key travel
    default_assign(&bigKey.data, XDATA_INT, 7);
    // Each attribute starts with one word holding the value type from bit 20 up and the key below
    // it: type 1 (int) with key 2 gives 0x100002, followed by the value. Strings follow as a
    // length and bytes padded to four, so "abc" takes one zero byte; a null string is sent as
    // length 0.
    std::vector<Case> cases = {
        {"string abc", str, cat({words({5 * 0x100000u + 1, 3}), {'a', 'b', 'c', 0}})},
        {"int", i, words({0x100002u, 0xFFFFFFFEu})},
        {"unsigned", u, words({0x2ABCDEu, 0x80000001u})},
        {"float", f, words({0x300004u, 0x3FC00000u})},
        {"long64", l, words({0x400007u, 1, 5})},
        {"null string", empty, words({0x500001u, 0})},
        {"key cut to 20 bits", bigKey, words({0x123456u, 7})},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encodeWith([&](XDR *x) { return xattr_xdr(x, &c.attr); }), c.bytes);
        EXPECT_EQ(xattr_xdrsize(&c.attr), static_cast<int>(c.bytes.size()));
        xattr back;
        xattr_init(&back);
        ASSERT_TRUE(decodeWith(c.bytes, [&](XDR *x) { return xattr_xdr(x, &back); }));
        // The key 0x123456 comes back as 0x23456. Its word on the wire looks like the whole key
        // only because the int type puts the same 1 in front.
        EXPECT_EQ(back.key, c.attr.key & 0xFFFFF);
        EXPECT_EQ(back.data.type, c.attr.data.type);
        // A null string arrives as an empty one. The number types are compared through the widest
        // member of the union, which relies on the bytes a shorter value leaves unset being equal
        // on both sides.
        if (back.data.type == XDATA_STRING)
            EXPECT_STREQ(back.data.value.s, c.attr.data.value.s ? c.attr.data.value.s : "");
        else
            EXPECT_EQ(back.data.value.l, c.attr.data.value.l);
        xattr_fini(&back);
    }
    xattr_fini(&str);
    xattr_fini(&empty);
}

TEST(HostTopologyWire, Long64KeepsItsLossyForm) {
    struct Case {
        int64_t in;
        Bytes bytes;
        int64_t out;
    };
    // In these cases the top bit of each 32-bit half is dropped on the way out: 2^31 is sent as 0
    // 0, and -2 as 0x7FFFFFFF 0x7FFFFFFE, which reads back as a positive number. The value -1 is
    // sent differently, as 0 and 0xFFFFFFFF, and survives because decoding extends the sign of the
    // low word.
    const Case cases[] = {
        {int64_t{1} << 31, words({0, 0}), 0},
        {-1, words({0, 0xFFFFFFFFu}), -1},
        {(int64_t{1} << 32) + 5, words({1, 5}), (int64_t{1} << 32) + 5},
        {0x7FFFFFFF, words({0, 0x7FFFFFFFu}), 0x7FFFFFFF},
        {-2, words({0x7FFFFFFFu, 0x7FFFFFFEu}), 0x7FFFFFFF7FFFFFFELL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        int64_t v = c.in;
        EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_LONG64(x, &v); }), c.bytes);
        int64_t back = 0;
        ASSERT_TRUE(decodeWith(c.bytes, [&](XDR *x) { return xdr_LONG64(x, &back); }));
        EXPECT_EQ(back, c.out);
    }
    // A low word with its top bit set fills the upper half with ones.
    int64_t back = 0;
    ASSERT_TRUE(decodeWith(words({3, 0x80000000u}), [&](XDR *x) { return xdr_LONG64(x, &back); }));
    EXPECT_EQ(static_cast<uint64_t>(back), 0xFFFFFFFF80000000ull);
}

TEST(HostTopologyWire, TreeInWireOrder) {
    Tree t;
    t.t->type = XTREE_HOST;
    t.t->index = 0;
    xtree_new_attr(t.t, XATTR_NAME, XDATA_STRING, "hostA");
    xtree_new_attr(t.t, XATTR_NODE_MEMORY, XDATA_FLOAT, 2.0);
    xtree *numa = child(t.t, XTREE_NUMA, 1);
    pu(numa, 9, 1);
    child(t.t, XTREE_NUMA, 2);

    // The order is type, index, attribute count, attributes, child count, then each child whole
    // before the next. The line starting 7, 9 is PU 9 with one attribute, an int of value 1 under
    // key 8, and no children; "hostA" needs three bytes of padding.
    const Bytes want = cat({
        words({2, 0, 2}),
        words({0x500001u, 5}), {'h', 'o', 's', 't', 'A', 0, 0, 0},
        words({0x300004u, 0x40000000u}),
        words({2}),
        words({3, 1, 0, 1}),
        words({7, 9, 1, 0x100008u, 1, 0}),
        words({3, 2, 0, 0}),
    });
    EXPECT_EQ(encodeWith([&](XDR *x) { return xtree_xdr(x, t.t); }), want);
    EXPECT_EQ(xtree_xdrsize(t.t), static_cast<int>(want.size()));

    Tree back;
    u_int used = 0;
    ASSERT_TRUE(decodeWith(want, [&](XDR *x) { return xtree_xdr(x, back.t); }, &used));
    EXPECT_EQ(used, want.size());
    EXPECT_EQ(xtree_compare(t.t, back.t), 0);
    EXPECT_EQ(shape(back.t), "Host:0\n NUMA:1\n  PU:9\n NUMA:2\n");
    EXPECT_STREQ(xtree_get_attr(back.t, XATTR_NAME)->data.value.s, "hostA");
    EXPECT_EQ(xtree_get_attr(xtree_nth_child(xtree_nth_child(back.t, 0), 0), XATTR_NODE_INUSE)->data.value.i, 1);
}

TEST(HostTopologyWire, DecodedStringStopsAtNul) {
    const Bytes in = cat({words({0x500001u, 5}), {'a', 'b', 0, 'c', 'd', 0, 0, 0}});
    xattr a;
    xattr_init(&a);
    ASSERT_TRUE(decodeWith(in, [&](XDR *x) { return xattr_xdr(x, &a); }));
    EXPECT_STREQ(a.data.value.s, "ab");
    xattr_fini(&a);
}

TEST(HostTopologyWire, RefusedInput) {
    // Each is a whole tree (or the start of one) that decoding must refuse.
    struct Case {
        const char *what;
        Bytes bytes;
    };
    // The third word is the attribute count. Types 0 and 6 lie just outside the valid 1 to 5, and
    // 0xFFFFFFFF reads as -1. Others announce more than follows: a string of 100 bytes with 4
    // left, 1000 attributes with three words left, three children with one node left.
    const Case cases[] = {
        {"value type 0", words({2, 0, 1, 0x000001u, 0, 0})},
        {"value type 6", words({2, 0, 1, 0x600001u, 0, 0})},
        {"negative string length", words({2, 0, 1, 0x500001u, 0xFFFFFFFFu, 0})},
        {"string beyond the bytes", words({2, 0, 1, 0x500001u, 100, 0})},
        {"negative attribute count", words({2, 0, 0xFFFFFFFFu, 0})},
        {"attribute count beyond the bytes", words({2, 0, 1000, 0x100001u, 1, 0})},
        {"huge attribute count", words({2, 0, 0x7FFFFFFFu, 0})},
        {"negative child count", words({2, 0, 0, 0xFFFFFFFFu})},
        {"child count beyond the bytes", words({2, 0, 0, 3, 3, 0, 0, 0})},
        {"cut inside a child", words({2, 0, 1, 0x100001u, 1, 1, 3, 0, 1, 0x500002u, 2})},
        {"cut before the child count", words({2, 0, 0})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        EXPECT_FALSE(decodeWith(c.bytes, [&](XDR *x) { return xtree_xdr(x, t.t); }));
        // What the decoding appended is released again.
        EXPECT_EQ(t.t->attrs.count, 0);
        EXPECT_EQ(t.t->children.count, 0);
    }
}

TEST(HostTopologyWire, FailedDecodingKeepsWhatTheNodeHeld) {
    Tree t;
    xtree_new_attr(t.t, XATTR_NAME, XDATA_STRING, "mine");
    child(t.t, XTREE_NUMA, 4);
    // One attribute and one child decode, the second child is cut short.
    const Bytes in = words({2, 0, 1, 0x100002u, 5, 2, 3, 0, 0, 0, 3});
    EXPECT_FALSE(decodeWith(in, [&](XDR *x) { return xtree_decode(x, t.t); }));
    // Decoding appends to what the node already holds, so undoing it has to cut the lists back to
    // their earlier length, not empty them.
    ASSERT_EQ(t.t->attrs.count, 1);
    EXPECT_STREQ(xtree_nth_attr(t.t, 0)->data.value.s, "mine");
    ASSERT_EQ(t.t->children.count, 1);
    EXPECT_EQ(xtree_nth_child(t.t, 0)->index, 4);
}

TEST(HostTopologyWire, DepthIsBounded) {
    // A chain of `levels` nodes, each the only child of the one above.
    auto chain = [](int levels) {
        Bytes b;
        for (int i = 0; i < levels; ++i) {
            Bytes node = words({8, static_cast<uint32_t>(i), 0, i + 1 < levels ? 1u : 0u});
            b.insert(b.end(), node.begin(), node.end());
        }
        return b;
    };
    Tree ok;
    // The root counts as a level: exactly XTREE_MAX_DEPTH nodes in a line decode, one more is
    // refused and leaves nothing behind.
    ASSERT_TRUE(decodeWith(chain(XTREE_MAX_DEPTH), [&](XDR *x) { return xtree_decode(x, ok.t); }));
    EXPECT_EQ(xtree_getNodeAmt(ok.t, XTREE_PU), 0);
    Tree deep;
    EXPECT_FALSE(decodeWith(chain(XTREE_MAX_DEPTH + 1), [&](XDR *x) { return xtree_decode(x, deep.t); }));
    EXPECT_EQ(deep.t->children.count, 0);
}

TEST(HostTopologyWire, NullNodeAndFreeStreamFail) {
    std::vector<char> buf(64);
    XDR x;
    xdrmem_create(&x, buf.data(), 64, XDR_ENCODE);
    EXPECT_FALSE(xtree_xdr(&x, nullptr));
    xdr_destroy(&x);
    Tree t;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    EXPECT_FALSE(xtree_xdr(&x, t.t));
    xdr_destroy(&x);
    EXPECT_EQ(xtree_xdrsize(nullptr), 0);
    EXPECT_EQ(xattr_xdrsize(nullptr), 0);
    xattr unknown;
    xattr_init(&unknown);
    EXPECT_EQ(xattr_xdrsize(&unknown), 0);
    // A value type outside 1-5 does not encode.
    xdrmem_create(&x, buf.data(), 64, XDR_ENCODE);
    EXPECT_FALSE(xattr_xdr(&x, &unknown));
    xdr_destroy(&x);
}

TEST(HostTopologyWire, HostRecordSizeBounds) {
    // A null name still adds 8, which gives 298 + 8 + 8. With seven characters a name adds (7 + 1)
    // & ~3 = 8, plus 8, hence the 16 for "abcdefg" below.
    EXPECT_EQ(xdrsize_encodeHost_4HINFO(nullptr, nullptr, 0, 0), 314);
    // "abc": (3 + 1) & ~3 = 4, + 8; "abcd": (4 + 1) & ~3 = 4, + 8.
    EXPECT_EQ(xdrsize_encodeHost_4HINFO("abc", "abcd", 2, 3), 298 + 8 + 24 + 12 + 12);
    EXPECT_EQ(xdrsize_encodeHost_4HINFO("abcdefg", nullptr, 0, 0), 298 + 16 + 8);
    EXPECT_EQ(xdrsize_encodeHost_4LINFO(3), 312);
    xdata s{};
    default_assign(&s, XDATA_STRING, "abcde");
    EXPECT_EQ(xdata_xdrsize_string(&s), 12);
    default_free(&s);
    xdata n{};
    default_assign(&n, XDATA_INT, 5);
    EXPECT_EQ(xdata_xdrsize_string(&n), 0);
}

// ---- Building and looking up ----

TEST(HostTopology, AttributesAndChildren) {
    Tree t;
    EXPECT_EQ(xtree_new_attr(t.t, XATTR_NAME, XDATA_STRING, "a"), 0);
    EXPECT_EQ(xtree_new_attr(t.t, XATTR_FLAGS, XDATA_UINT, 3u), 0);
    // The first attribute of the key is reused, its old string released.
    EXPECT_EQ(xtree_new_attr(t.t, XATTR_NAME, XDATA_STRING, "bb"), 0);
    // The key is reused even when the value type changes, so four calls leave two attributes and
    // XATTR_FLAGS keeps position 1.
    EXPECT_EQ(xtree_new_attr(t.t, XATTR_NAME, XDATA_INT, 4), 0);
    ASSERT_EQ(t.t->attrs.count, 2);
    EXPECT_EQ(xtree_get_attr(t.t, XATTR_NAME)->data.value.i, 4);
    EXPECT_EQ(xtree_get_attr(t.t, XATTR_CACHE_SIZE), nullptr);
    EXPECT_EQ(xtree_nth_attr(t.t, 1)->key, XATTR_FLAGS);
    EXPECT_EQ(xtree_nth_attr(t.t, 2), nullptr);
    EXPECT_EQ(xtree_nth_attr(t.t, -1), nullptr);

    // Past one growth step of 5, children keep their addresses.
    std::vector<xtree *> kids;
    for (int i = 0; i < 12; ++i) kids.push_back(child(t.t, XTREE_CORE, i));
    // xtree_add_child stores this very node and takes it over, so it is on the heap like the
    // others and the test does not free it.
    auto *extra = static_cast<xtree *>(malloc(sizeof(xtree)));
    xtree_init(extra);
    extra->index = 99;
    EXPECT_EQ(xtree_add_child(t.t, extra), 0);
    ASSERT_EQ(t.t->children.count, 13);
    // Room grows in steps of 5, so 13 children need three steps. What grows is a list of pointers;
    // the nodes themselves stay put, as the pointers kept in kids show.
    EXPECT_EQ(t.t->children.capacity, 15);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(xtree_nth_child(t.t, i), kids[static_cast<size_t>(i)]);
    EXPECT_EQ(xtree_nth_child(t.t, 12), extra);
    EXPECT_EQ(xtree_nth_child(t.t, 13), nullptr);
    EXPECT_EQ(xtree_nth_child(t.t, -1), nullptr);
    EXPECT_EQ(xtree_nth_child(nullptr, 0), nullptr);

    // The Tree destroys this node once more at the end, so xtree_fini has to leave its lists
    // empty, with no pointer to released memory.
    xtree_fini(t.t);
    EXPECT_EQ(t.t->children.count, 0);
    EXPECT_EQ(t.t->children.items, nullptr);
    EXPECT_EQ(xtree_fini(nullptr), 0);
    xtree_destroy(nullptr);
}

TEST(HostTopology, Names) {
    const char *types[] = {"UNKNOWN", "Cluster", "Host", "NUMA", "Socket", "Cache", "core", "PU", "Group", "UNKNOWN"};
    const char *keys[] = {"UNKNOWN", "Name", "Flags", "Cache Size", "Node Memory", "Node Used Memory",
                          "L", "Bind Enable", "Node in-use", "UNKNOWN"};
    for (int i = 0; i <= 9; ++i) {
        EXPECT_STREQ(xtree_objType2Name(i), types[i]);
        EXPECT_STREQ(xtree_attrKey2Name(i), keys[i]);
    }
    EXPECT_STREQ(xtree_objType2Name(-1), "UNKNOWN");
    // Dropped are Cluster (1), Cache (5) and Group (8); codes outside 1 to 8 count as dropped too.
    const int ignored[] = {1, 0, 0, 0, 1, 0, 0, 1};  // types 1..8
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(xtree_ignoreObj(i), ignored[i - 1]) << i;
    EXPECT_EQ(xtree_ignoreObj(0), 1);
    EXPECT_EQ(xtree_ignoreObj(9), 1);
}

TEST(HostTopology, SpecificNodeSearch) {
    Tree host;
    host.t->type = XTREE_HOST;
    child(host.t, XTREE_NUMA, 0);
    xtree *n1 = child(host.t, XTREE_NUMA, 1);
    EXPECT_EQ(xtree_getSpecificNode(host.t, 1, XTREE_NUMA), n1);
    EXPECT_EQ(xtree_getSpecificNode(host.t, 2, XTREE_NUMA), nullptr);

    // The Host (type 2) is searched because 2 is below 3.
    Tree cluster;
    cluster.t->type = XTREE_CLUSTER;
    // The host Tree still owns the original, so the cluster gets a duplicate; adding host.t itself
    // would have it destroyed twice.
    xtree_add_child(cluster.t, xtree_duplicate(host.t));
    xtree *found = xtree_getSpecificNode(cluster.t, 1, XTREE_NUMA);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, xtree_nth_child(xtree_nth_child(cluster.t, 0), 1));

    // A Group (type 8) ends the walk of its level.
    Tree grouped;
    grouped.t->type = XTREE_HOST;
    // Type 8 is not below the 3 of a NUMA node, so the Group is not entered and NUMA 1 beneath it
    // is not found.
    xtree *g = child(grouped.t, XTREE_GROUP, 0);
    child(g, XTREE_NUMA, 0);
    child(g, XTREE_NUMA, 1);
    EXPECT_EQ(xtree_getSpecificNode(grouped.t, 1, XTREE_NUMA), nullptr);
    EXPECT_EQ(xtree_getSpecificNode(nullptr, 0, XTREE_NUMA), nullptr);
}

TEST(HostTopology, CountAndTraverse) {
    Tree t;
    buildExample(t.t);
    EXPECT_EQ(xtree_getNodeAmt(t.t, XTREE_PU), 4);
    EXPECT_EQ(xtree_getNodeAmt(t.t, XTREE_CORE), 2);
    EXPECT_EQ(xtree_getNodeAmt(t.t, XTREE_HOST), 0);  // the node itself is not counted
    EXPECT_EQ(xtree_getNodeAmt(nullptr, XTREE_PU), 0);

    // The lambda captures nothing, so it can serve as a plain function pointer, and the static
    // string is how the visit order gets out. It is cleared because it keeps its text if the test
    // runs again.
    static std::string order;
    order.clear();
    EXPECT_EQ(xtree_traverse(t.t, [](xtree *n) { order += std::string(xtree_objType2Name(n->type)) + " "; }), 0);
    EXPECT_EQ(order, "Host NUMA Socket core PU PU core PU PU ");
    EXPECT_EQ(xtree_traverse(t.t, nullptr), 0);
    EXPECT_EQ(xtree_traverse(nullptr, nullptr), -1);
}

// ---- Copy, filter, trim, compare ----

TEST(HostTopology, DuplicateIsDeep) {
    Tree t;
    buildExample(t.t);
    xtree_new_attr(t.t, XATTR_NAME, XDATA_STRING, "h1");
    xtree_new_attr(t.t, XATTR_L, XDATA_STRING, static_cast<const char *>(nullptr));
    Tree d(xtree_duplicate(t.t));
    EXPECT_EQ(shape(d.t), shape(t.t));
    EXPECT_EQ(xtree_compare(t.t, d.t), 0);
    xattr *name = xtree_get_attr(d.t, XATTR_NAME);
    EXPECT_STREQ(name->data.value.s, "h1");
    EXPECT_NE(name->data.value.s, xtree_get_attr(t.t, XATTR_NAME)->data.value.s);
    EXPECT_STREQ(xtree_get_attr(d.t, XATTR_L)->data.value.s, "");  // null copies as ""
    EXPECT_EQ(xtree_duplicate(nullptr), nullptr);
}

TEST(HostTopology, FilterDropsClusterCacheAndGroup) {
    Tree t;
    t.t->type = XTREE_HOST;
    // Read from the inside out, this and the PU line build Host, Group, NUMA, Cache, core, PU.
    // Each kept node then hangs below the nearest kept one above it, so core 2 moves from the
    // Cache to the NUMA node.
    xtree *numa = child(child(t.t, XTREE_GROUP, 0), XTREE_NUMA, 1);
    xtree_new_attr(numa, XATTR_NODE_MEMORY, XDATA_FLOAT, 5.0);
    pu(child(child(numa, XTREE_CACHE, 0), XTREE_CORE, 2), 3);
    Tree f(xtree_filter(t.t));
    EXPECT_EQ(shape(f.t), "Host:0\n NUMA:1\n  core:2\n   PU:3\n");
    EXPECT_EQ(xnode_get_mem(xtree_nth_child(f.t, 0)), 5.0f);

    // A root that is neither a Host nor dropped appears twice.
    Tree s;
    s.t->type = XTREE_SOCKET;
    child(s.t, XTREE_CORE, 0);
    Tree fs(xtree_filter(s.t));
    EXPECT_EQ(shape(fs.t), "Socket:0\n Socket:0\n  core:0\n");
    EXPECT_EQ(xtree_filter(nullptr), nullptr);
    EXPECT_EQ(xtree_setNode(nullptr, s.t), -1);
}

TEST(HostTopology, TrimToCpuList) {
    Tree t;
    buildExample(t.t);
    child(xtree_nth_child(t.t, 0), XTREE_CACHE, 0);  // a non-PU leaf

    const uint16_t some[] = {1, 3};
    Tree a(xtree_trim(t.t, some, 2));
    EXPECT_EQ(shape(a.t), "Host:0\n NUMA:0\n  Socket:0\n   core:0\n    PU:1\n   core:1\n    PU:3\n");
    EXPECT_EQ(a.t->attrs.count, 1);  // the root's fields once
    EXPECT_EQ(xnode_get_mem(a.t), 16384.0f);

    const uint16_t none[] = {42};
    Tree b(xtree_trim(t.t, none, 1));
    EXPECT_EQ(shape(b.t), "Host:0\n");
    EXPECT_EQ(b.t->attrs.count, 1);

    // A null list with the largest int as its count stands for all CPUs. The Cache leaf still
    // goes, because it has no PU below it.
    Tree all(xtree_trim(t.t, nullptr, std::numeric_limits<int>::max()));
    EXPECT_EQ(shape(all.t), "Host:0\n NUMA:0\n  Socket:0\n   core:0\n    PU:0\n    PU:1\n   core:1\n    PU:2\n    PU:3\n");
    EXPECT_EQ(all.t->attrs.count, 1);
    EXPECT_EQ(xtree_trim(nullptr, some, 2), nullptr);

    EXPECT_EQ(inCpuList(5, nullptr, std::numeric_limits<int>::max()), 1);
    EXPECT_EQ(inCpuList(3, some, 2), 1);
    EXPECT_EQ(inCpuList(2, some, 2), 0);
    EXPECT_EQ(inCpuList(3, some, 1), 0);
}

TEST(HostTopology, Compare) {
    auto host = [](float mem) {
        auto *t = static_cast<xtree *>(malloc(sizeof(xtree)));
        xtree_init(t);
        t->type = XTREE_HOST;
        xtree_new_attr(t, XATTR_NODE_MEMORY, XDATA_FLOAT, static_cast<double>(mem));
        return t;
    };
    // Memory is compared with a tolerance: 0.005 apart counts as equal, 0.1 apart does not. The
    // result 1 means different, not greater.
    Tree a(host(1000.0f)), b(host(1000.005f)), c(host(1000.1f));
    EXPECT_EQ(xtree_compare(a.t, b.t), 0);
    EXPECT_EQ(xtree_compare(a.t, c.t), 1);
    EXPECT_EQ(xtree_compare(nullptr, nullptr), 0);
    EXPECT_EQ(xtree_compare(a.t, nullptr), 1);

    Tree x, y;
    buildExample(x.t);
    buildExample(y.t);
    EXPECT_EQ(xtree_compare(x.t, y.t), 0);
    // Down NUMA 0, Socket 0 and core 1 to its second PU, number 3: a difference at the lowest
    // level must reach the root's result.
    xtree *deepPu = xtree_nth_child(xtree_nth_child(xtree_nth_child(xtree_nth_child(y.t, 0), 0), 1), 1);
    deepPu->index = 7;
    EXPECT_EQ(xtree_compare(x.t, y.t), 1);
    // Put back first, so that the next difference comes from the extra Socket alone.
    deepPu->index = 3;
    child(xtree_nth_child(y.t, 0), XTREE_SOCKET, 1);
    EXPECT_EQ(xtree_compare(x.t, y.t), 1);
    // Memory only counts on Host and NUMA nodes.
    Tree s1, s2;
    s1.t->type = s2.t->type = XTREE_SOCKET;
    xtree_new_attr(s1.t, XATTR_NODE_MEMORY, XDATA_FLOAT, 1.0);
    EXPECT_EQ(xtree_compare(s1.t, s2.t), 0);
}

// ---- Printing ----

TEST(HostTopologyPrint, MemoryText) {
    struct Case {
        float mem;  // < 0: no attribute
        int unit;
        const char *want;
    };
    // The attribute is in megabytes. Unit 2 scales up only from 1024: 1536 / 1024 gives 1.5G,
    // while 100 stays 100M. Unit 0 or less prints whole megabytes with the fraction cut off, and
    // 2^31, one more than the largest int, prints as 0.
    const Case cases[] = {
        {1536.0f, 0, "1536M"},
        {1536.0f, -1, "1536M"},
        {1536.0f, 2, "1.5G"},
        {16384.0f, 2, "16G"},
        {1536.7f, 0, "1536M"},
        {100.0f, 2, "100M"},
        {1536.0f, 7, "1536"},
        {-1.0f, 0, "0 "},
        {-1.0f, 2, "0M"},
        {-1.0f, 3, "0G"},
        {0.0f, 1, "0K"},
        {2147483648.0f, 2, "0M"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mem) + " unit " + std::to_string(c.unit));
        Tree t;
        if (c.mem >= 0) xtree_new_attr(t.t, XATTR_NODE_MEMORY, XDATA_FLOAT, static_cast<double>(c.mem));
        char out[XTREE_MEMTEXT_LEN];
        format_mem(t.t, c.unit, out, 1);
        EXPECT_STREQ(out, c.want);
    }
    // The first attribute of the key decides even when it is no float.
    Tree t;
    xtree_new_attr(t.t, XATTR_NODE_USED_MEMORY, XDATA_INT, 2048);
    char out[XTREE_MEMTEXT_LEN];
    format_mem(t.t, 0, out, 0);
    EXPECT_STREQ(out, "0 ");
}

TEST(HostTopologyPrint, PuList) {
    Tree core;
    core.t->type = XTREE_CORE;
    pu(core.t, 4);
    pu(core.t, 5, 1);
    pu(core.t, 6, 0);
    // format_pu allocates the text and the caller frees it. With a last argument of 1 a PU in use
    // gets a star; PU 6 has the attribute but with value 0 and gets none.
    char *list = nullptr;
    ASSERT_EQ(format_pu(core.t, &list, 0), 0);
    EXPECT_STREQ(list, "4 5 6");
    free(list);
    ASSERT_EQ(format_pu(core.t, &list, 1), 0);
    EXPECT_STREQ(list, "4 *5 6");
    free(list);
    // The trailing blank stays when the last child is no PU.
    child(core.t, XTREE_CACHE, 0);
    ASSERT_EQ(format_pu(core.t, &list, 0), 0);
    EXPECT_STREQ(list, "4 5 6 ");
    free(list);
    // Enough PUs to pass the first 512-character buffer.
    Tree big;
    std::string want;
    // 300 numbers of four digits and 299 blanks make 1499 characters, nearly three times the first
    // buffer.
    for (int i = 0; i < 300; ++i) {
        pu(big.t, 1000 + i);
        want += std::to_string(1000 + i) + (i + 1 < 300 ? " " : "");
    }
    ASSERT_EQ(format_pu(big.t, &list, 0), 0);
    EXPECT_EQ(std::string(list), want);
    free(list);
}

TEST(HostTopologyPrint, ExampleOutline) {
    Tree t;
    buildExample(t.t);
    // Flags 5 joins bit 4, which adds socket and core numbers, used memory and the star of a PU in
    // use, with bit 1, which adds the text to the Host line. Then come the indent 0, unit 2, which
    // turns 16384M into 16G, and the text.
    xprint_opt opt{5, 0, 2, "ok"};
    EXPECT_EQ(printed(t.t, opt),
              "Host[16G] ok\n"
              "    NUMA[0: 1G / 8G]\n"
              "        Socket0\n"
              "            core0(0 *1)\n"
              "            core1(2 3)\n");
}

TEST(HostTopologyPrint, LineForms) {
    // No detail, no host text, indent 2, whole megabytes; a Cache between
    // socket and cores keeps the socket's depth; PUs under NUMA and Socket.
    Tree t;
    t.t->type = XTREE_HOST;
    xtree_new_attr(t.t, XATTR_NODE_MEMORY, XDATA_FLOAT, 2048.0);
    xtree *numa = child(t.t, XTREE_NUMA, 3);
    xtree_new_attr(numa, XATTR_NODE_MEMORY, XDATA_FLOAT, 1024.0);
    xtree *sock = child(numa, XTREE_SOCKET, 1);
    xtree *cache = child(sock, XTREE_CACHE, 0);
    pu(child(cache, XTREE_CORE, 5), 8, 1);
    xtree *numa2 = child(t.t, XTREE_NUMA, 4);
    pu(numa2, 9);
    xtree *sock2 = child(numa2, XTREE_SOCKET, 2);
    // Socket 2 gets no line in the outline below: NUMA 4 has a PU as its first child, so its own
    // line ends in a PU list and the walk goes no deeper.
    pu(sock2, 10);
    xprint_opt opt{0, 2, 0, "ignored"};
    EXPECT_EQ(printed(t.t, opt),
              "  Host[2048M] \n"
              "      NUMA[3: 1024M]\n"
              "          Socket\n"
              "              core(8)\n"
              "      NUMA[4: 0 ] (9 )\n");  // last child no PU: blank kept

    opt.flags = 4;
    EXPECT_EQ(printed(numa2, opt), "  NUMA[4: 0  / 0 ] (9 )\n");
    EXPECT_EQ(printed(sock2, opt), "  Socket2 (10)\n");

    // A Host whose first child is a PU, with its text.
    Tree h;
    h.t->type = XTREE_HOST;
    pu(h.t, 0);
    pu(h.t, 1);
    opt = {1, 0, 3, "up"};
    EXPECT_EQ(printed(h.t, opt), "Host[0G](0 1) up\n");
    opt.text = nullptr;
    EXPECT_EQ(printed(h.t, opt), "Host[0G](0 1) \n");

    // One capture spans the three calls, none of which may write: null options, a null tree, and a
    // Cluster node, which has no line of its own.
    vqtest::CaptureFd cap(1);
    xtree_print(t.t, 0, nullptr);
    xtree_print(nullptr, 0, &opt);
    Tree cluster;
    cluster.t->type = XTREE_CLUSTER;
    print_attr(cluster.t, 0, &opt);
    EXPECT_EQ(cap.text(), "");
}
