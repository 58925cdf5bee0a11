// Job group and service class messages: request and reply layouts against
// hand-written bytes per version, the two list readers with their batch
// error numbers, goals by type, the extension, and the pool part.
#include "batch/objmsg/msg_jgrp_sla.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "batch/core/batch_errno.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexBytes;
using vqtest::hexText;
using vqtest::releaseAt;
using vqtest::Wire;

// Runs a list reader over a copy of the bytes.
template <typename T>
T *readList(const Bytes &in, unsigned v, T *(*reader)(XDR *, int *, VQDHeader *), int *count) {
    // xdrmem_create takes a non-const pointer, hence the copy. The copy and the header are gone
    // when this returns, so the list handed back must not point into either.
    std::vector<char> buf(in.begin(), in.end());
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    VQDHeader h = vqtest::header(v);
    T *out = reader(&x, count, &h);
    xdr_destroy(&x);
    return out;
}

class JgrpSla : public ::testing::Test {
protected:
    // The tests drop the lists that readList returns without freeing them, so the module's storage
    // is cleaned up here. It runs after each test, even one that an ASSERT ended early.
    void TearDown() override { msgJgrpSlaCleanup_(); }
};

TEST_F(JgrpSla, RequestReplyAndControlLayouts) {
    char t1[] = "a", t2[] = "b", t3[] = "c", t4[] = "d", t5[] = "e";
    // Member order and wire order differ: text2 travels after text4, and text5 sits between the
    // two version-gated integers. The final 9 is a local value and does not appear in the expected
    // bytes.
    jgrpReq req{t1, t2, t3, t4, t5, 100, 1, 2, 3, 9};
    EXPECT_EQ(encodeAt(27, xdr_jgrpReq, &req).bytes,
              Wire().w(100).w(1).s("a").s("c").s("d").s("b").w(2).s("e").w(3).b);
    // Both-ways gates: not written for an older header.
    EXPECT_EQ(encodeAt(7, xdr_jgrpReq, &req).bytes, Wire().w(100).w(1).s("a").s("c").s("d").s("b").s("e").b);
    jgrpReq out{};
    ASSERT_TRUE(
        decodeAt(Wire().w(100).w(1).s("a").s("c").s("d").s("b").w(2).s("e").b, 18, xdr_jgrpReq, &out));
    EXPECT_STREQ(out.text2, "b");
    EXPECT_EQ(out.value2, 2);
    // The two gated integers have different defaults when the sender is too old to supply them:
    // value3 becomes -1 at version 18, while value2 becomes 0 at version 7.
    EXPECT_EQ(out.value3, -1);
    EXPECT_EQ(out.local, 0);
    releaseAt(18, xdr_jgrpReq, &out);
    // A version 7 message may end after text2, and text5 is then an empty string, not null.
    // Encoding for version 7 still writes text5, as shown above, so the two directions are not
    // mirror images.
    ASSERT_TRUE(decodeAt(Wire().w(100).w(1).s("a").s("c").s("d").s("b").b, 7, xdr_jgrpReq, &out));
    EXPECT_STREQ(out.text5, "");
    EXPECT_EQ(out.value2, 0);
    releaseAt(7, xdr_jgrpReq, &out);

    jgrpReply reply{};
    ASSERT_TRUE(decodeAt(Wire().s("x").w(9).b, 19, xdr_jgrpReply, &reply));
    // At version 19 the 9 after the text is not taken as a number of names. At version 20 a count
    // does stand in that place, with the names behind it.
    EXPECT_EQ(reply.numNames, 0);
    releaseAt(19, xdr_jgrpReply, &reply);
    Bytes v20 = Wire().s("x").w(2).s("n1").s("n2").b;
    ASSERT_TRUE(decodeAt(v20, 20, xdr_jgrpReply, &reply));
    EXPECT_STREQ(reply.names[1], "n2");
    EXPECT_EQ(encodeAt(20, xdr_jgrpReply, &reply).bytes, v20);
    releaseAt(20, xdr_jgrpReply, &reply);
    EXPECT_EQ(reply.names, nullptr);

    jgrpCtrl ctrl{};
    ASSERT_TRUE(decodeAt(Wire().w(1).w(2).s("g").b, 19, xdr_jgrpCtrl, &ctrl));
    // The second text is absent from a version 19 message and is filled in as an empty string, so
    // readers need no null check.
    EXPECT_STREQ(ctrl.text2, "");
    releaseAt(19, xdr_jgrpCtrl, &ctrl);

    slaControlExt ext{5, 6};
    // Under version 17 the extension encodes successfully to zero bytes. Leaving it out for an old
    // peer is not an error, and version 18 gets both words.
    vqtest::Encoded e = encodeAt(17, xdr_slaControlExt, &ext);
    EXPECT_TRUE(e.ok);
    EXPECT_TRUE(e.bytes.empty());
    EXPECT_EQ(encodeAt(18, xdr_slaControlExt, &ext).bytes, hexBytes("00 00 00 05 00 00 00 06"));
}

Wire jgrpEntry(unsigned v) {
    Wire w = Wire().s("t2").s("t1");
    // Each counter's value equals its index, so a misplaced counter shows up at once. The first
    // eight go to every version, and the other six follow limit and text3 from version 19.
    for (int i = 0; i < 8; i++) w.w(static_cast<uint32_t>(i));
    if (v >= 17) w.s("t4");
    if (v >= 19) {
        w.w(50).s("t3");
        for (int i = 8; i < 14; i++) w.w(static_cast<uint32_t>(i));
    }
    return w;
}

TEST_F(JgrpSla, JobGroupList) {
    int count = 9;
    // Stale values in count and vqberrno show that the reader resets both. An empty list returns
    // null just as a failure does, so a caller tells them apart by vqberrno being 0.
    vqberrno = 61;
    EXPECT_EQ(readList(hexBytes("00 00 00 00"), 27, xdr_jgrplist, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(vqberrno, 0);

    Bytes v18 = vqtest::cat({Wire().w(1).b, jgrpEntry(18).b});
    jgrpListEnt *e = readList(v18, 18, xdr_jgrplist, &count);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(e[0].text1, "t1");
    EXPECT_STREQ(e[0].text4, "t4");
    // Version 18 carries text4 but not limit, text3 or the last six counters. A missing limit
    // reads as INT_MAX, in effect no limit, while text3 stays null and the counters are 0.
    EXPECT_EQ(e[0].limit, INT_MAX);
    EXPECT_EQ(e[0].text3, nullptr);
    EXPECT_EQ(e[0].counters[13], 0);

    Bytes v27 = vqtest::cat({Wire().w(2).b, jgrpEntry(27).b, jgrpEntry(27).b});
    e = readList(v27, 27, xdr_jgrplist, &count);
    ASSERT_EQ(count, 2);
    // Checking the second entry proves that the first one consumed exactly its own bytes, since
    // any slip would shift everything after it.
    EXPECT_EQ(e[1].limit, 50);
    EXPECT_STREQ(e[1].text3, "t3");
    EXPECT_EQ(e[1].counters[13], 13);

    // The first input lacks the last counter of the second entry, so a complete first entry must
    // be discarded too. The second promises 2147483647 entries and ends there.
    for (const Bytes &bad : {Bytes(v27.begin(), v27.end() - 4), Wire().w(0x7fffffff).b}) {
        count = 5;
        EXPECT_EQ(readList(bad, 27, xdr_jgrplist, &count), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(vqberrno, VQBE_XDR);
    }
}

// A class with one goal of the given type.
Wire sla(unsigned v, const std::string &name, int goalType) {
    Wire w = Wire().s(name).f(1.5f).s("a").s("b").s("c");
    for (int i = 0; i < 8; i++) w.w(static_cast<uint32_t>(i));
    // The goal count is followed by a float that belongs to the class, and only then by the goals
    // themselves.
    w.w(1).f(2.5f);
    w.w(11).w(static_cast<uint32_t>(goalType)).s("goal").w(12).w(13).w(14);
    // The goal's last value depends on both version and type. Reading it for a type-3 goal would
    // swallow the first of the later counters.
    if (v >= 15 && (goalType == 1 || goalType == 2)) w.w(15);
    // The counters are split on the wire: eight before the goals and, from version 19, six after
    // them.
    if (v >= 19)
        for (int i = 8; i < 14; i++) w.w(static_cast<uint32_t>(i));
    if (v >= 24) w.s("d").w(77);
    return w;
}

Wire poolWith(const std::string &name, const std::string &consumer) {
    Wire w = Wire().s(name).s("t2").w(7).s("t3");
    for (int i = 0; i < 6; i++) w.w(0);
    // The one consumer carries a class name. That name is what ties the pool to a service class
    // when the shares are built.
    w.w(1).elem(Wire().s(consumer).w(1).w(2).w(3).w(4).w(5)).s("t4").s("t5").w(0).w(0).w(0).w(0);
    w.w(0).w(0).w(0);  // version 25: no hosts, no named values, the last value
    return w;
}

TEST_F(JgrpSla, ServiceClassesGoalsExtensionAndPools) {
    // An extension entry starts with the name of the class it extends, here "s3". The nested pair
    // 8 and 9 ends up in ctrlExt.
    Wire ext = Wire().w(1).s("s3").s("x").w(1).w(2).w(3).s("y").elem(Wire().w(8).w(9));
    Wire pools = Wire().w(2).elem(poolWith("p1", "s3")).elem(poolWith("p2", "s3"));
    // The parts follow a fixed order: classes, then the extension, then the pools. The later two
    // refer back to classes by name, so the classes must be read first.
    Bytes in = vqtest::cat({Wire().w(2).b, sla(27, "s3", 3).b, sla(27, "s1", 1).b, ext.b, pools.b});
    int count = 0;
    serviceClassEnt *c = readList(in, 27, xdr_serviceClasses, &count);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(vqberrno, 0);
    // A type-3 goal has no last value; a type-1 goal has one.
    EXPECT_STREQ(c[0].goals[0].text, "goal");
    EXPECT_EQ(c[0].goals[0].value5, 14);
    EXPECT_EQ(c[0].goals[0].last, 0);
    EXPECT_EQ(c[1].goals[0].last, 15);
    EXPECT_EQ(c[1].counters[13], 13);
    EXPECT_STREQ(c[1].text4, "d");
    EXPECT_EQ(c[1].lastValue, 77);
    ASSERT_NE(c[0].ctrl, nullptr);
    EXPECT_STREQ(c[0].ctrl->className, "s3");
    EXPECT_STREQ(c[0].ctrl->text2, "x");
    EXPECT_STREQ(c[0].extText, "x");
    EXPECT_EQ(c[0].ctrl->values[2], 3);
    EXPECT_STREQ(c[0].ctrl->text, "y");
    ASSERT_NE(c[0].ctrlExt, nullptr);
    EXPECT_EQ(c[0].ctrlExt->value2, 9);
    // "s1" has no extension entry, so its ctrl stays null and callers must test it before use.
    EXPECT_EQ(c[1].ctrl, nullptr);
    // One share per pool, in pool order.
    ASSERT_EQ(c[0].numPoolShares, 2);
    // Both pools name "s3" as their consumer, so that class gathers two shares and "s1" none.
    EXPECT_STREQ(c[0].poolShares[0].poolName, "p1");
    EXPECT_STREQ(c[0].poolShares[1].poolName, "p2");
    EXPECT_EQ(c[1].numPoolShares, 0);

    // Version 16: no extension; a missing pool part is no failure.
    Bytes v16 = vqtest::cat({Wire().w(1).b, sla(16, "s3", 3).b});
    // The message stops right after the class, which at version 16 also lacks the later counters,
    // text4 and the last value.
    c = readList(v16, 16, xdr_serviceClasses, &count);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[0].ctrl, nullptr);
    EXPECT_EQ(c[0].numPoolShares, 0);
    // A malformed pool part still returns the classes.
    c = readList(vqtest::cat({v16, Wire().w(0x7fffffff).b}), 16, xdr_serviceClasses, &count);
    ASSERT_NE(c, nullptr);

    // An extension entry naming no class of the reply fails the reply.
    Wire stray = Wire().w(1).s("nope").s("x").w(1).w(2).w(3).s("y").elem(Wire().w(8).w(9));
    // A bad extension is fatal, unlike a bad pool part: the class "s3" was read correctly, yet the
    // caller gets null and a count of 0.
    EXPECT_EQ(
        readList(vqtest::cat({Wire().w(1).b, sla(27, "s3", 3).b, stray.b}), 27, xdr_serviceClasses, &count),
        nullptr);
    EXPECT_EQ(vqberrno, VQBE_XDR);
    EXPECT_EQ(count, 0);
    // Counts the message cannot carry.
    EXPECT_EQ(readList(Wire().w(0x7fffffff).b, 27, xdr_serviceClasses, &count), nullptr);
    // The 32 zero bytes are the eight leading counters at four bytes each, which places 0x7fffffff
    // exactly where the goal count is read.
    Bytes manyGoals = Wire().w(1).s("s").f(1).s("a").s("b").s("c").add(Bytes(32, 0)).w(0x7fffffff).f(1).b;
    EXPECT_EQ(readList(manyGoals, 27, xdr_serviceClasses, &count), nullptr);
    EXPECT_EQ(vqberrno, VQBE_XDR);
}

}  // namespace
