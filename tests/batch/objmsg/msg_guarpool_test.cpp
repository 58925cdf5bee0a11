// Guaranteed resource pools: the request, the pool layout with its
// version-25 part, sizes, release after failures, and the attachment of pool
// shares to service classes.
#include "batch/objmsg/msg_guarpool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "batch/extras/guar_pool.h"
#include "batch/objmsg/msg_jgrp_sla.h"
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

// Pool "p" with one consumer `consumer` (values 1-5), names lists of one
// entry each, and from 25 one host and one named value.
Wire pool(unsigned v, const std::string &name = "p", const std::string &consumer = "c") {
    // The value 7 and the text "t3" in this line are the ones that the attachment test expects to
    // find in a service class's share.
    Wire w = Wire().s(name).s("t2").w(7).s("t3");
    for (int i = 0; i < 6; i++) w.w(static_cast<uint32_t>(10 + i));
    w.w(1).elem(Wire().s(consumer).w(1).w(2).w(3).w(4).w(5));
    w.s("t4").s("t5").w(1).s("a").w(20).w(21).w(1).s("b");
    // The version 25 part comes last: one host with five values, one named value, and a final word
    // of its own. An older message is thus the same bytes cut off earlier.
    if (v >= 25) w.w(1).elem(Wire().s("h").w(1).w(2).w(3).w(4).w(5)).w(1).s("n").w(30).w(31);
    return w;
}

TEST(GuarPool, RequestLayout) {
    guaranteedResourcePoolInfoReq none{0, nullptr, nullptr};
    EXPECT_EQ(encodeAt(27, xdr_guaranteedResourcePoolInfoReq, &none).bytes,
              hexBytes("00 00 00 00 00 00 00 00"));
    // The estimate, 16, is above the eight bytes that this request really takes.
    EXPECT_EQ(xdrSize_guaranteedResourcePoolInfoReq(&none), 16u);
    char p1[] = "p1", t[] = "x";
    char *names[] = {p1};
    guaranteedResourcePoolInfoReq req{1, names, t};
    Bytes want = Wire().w(1).s("p1").s("x").b;
    EXPECT_EQ(encodeAt(27, xdr_guaranteedResourcePoolInfoReq, &req).bytes, want);
    guaranteedResourcePoolInfoReq out{};
    ASSERT_TRUE(decodeAt(want, 27, xdr_guaranteedResourcePoolInfoReq, &out));
    EXPECT_STREQ(out.text, "x");
    VQDHeader h = vqtest::header(27);
    vqtest::release([&](XDR *x) { return xdr_guaranteedResourcePoolInfoReq(x, &out, &h); });
    ASSERT_TRUE(decodeAt(want, 25, xdr_guaranteedResourcePoolInfoReq, &out));
    // Below its gate the text becomes null, not an empty text as with the requirement in an
    // information request, so readers have to allow for that. The name in front of it is decoded
    // as usual.
    EXPECT_EQ(out.text, nullptr);
    EXPECT_STREQ(out.names[0], "p1");
    h = vqtest::header(25);
    vqtest::release([&](XDR *x) { return xdr_guaranteedResourcePoolInfoReq(x, &out, &h); });
    // Two names are announced and one is present; the first must be freed and the count set back
    // to 0.
    EXPECT_FALSE(decodeAt(Wire().w(2).s("a").b, 27, xdr_guaranteedResourcePoolInfoReq, &out));
    EXPECT_EQ(out.names, nullptr);
    EXPECT_EQ(out.numNames, 0);
}

TEST(GuarPool, ReplyAtVersions24And25) {
    Bytes v24 = Wire().w(1).elem(pool(24)).b;
    guaranteedResourcePoolInfoReply r{};
    ASSERT_TRUE(decodeAt(v24, 24, xdr_guaranteedResourcePoolInfoReply, &r));
    ASSERT_EQ(r.numPools, 1);
    // The version 25 lists get a count of 0 and a null array, so a loop over them does nothing for
    // an older peer.
    EXPECT_EQ(r.pools[0].numHosts, 0);
    EXPECT_EQ(r.pools[0].hosts, nullptr);
    EXPECT_EQ(r.pools[0].numNamedValues, 0);
    EXPECT_STREQ(r.pools[0].names2[0], "b");
    EXPECT_EQ(r.pools[0].values2[1], 21);
    // This frees the array but takes the pointer by value, so r.pools still holds the old address.
    // The record is cleared below before it is decoded into again.
    vqb_freeGuaranteedResourcePoolEntArray(r.pools, r.numPools);

    Bytes v25 = Wire().w(1).elem(pool(25)).b;
    r = {};
    ASSERT_TRUE(decodeAt(v25, 25, xdr_guaranteedResourcePoolInfoReply, &r));
    const guaranteedResourcePoolEnt &p = r.pools[0];
    EXPECT_STREQ(p.hosts[0].hostName, "h");
    EXPECT_STREQ(p.namedValueNames[0], "n");
    EXPECT_EQ(p.namedValues[0], 30);
    EXPECT_EQ(p.lastValue, 31);
    // Bytes decoded at version 25 are reproduced by an encoder at version 27, so the pool layout
    // does not change in between.
    EXPECT_EQ(hexText(encodeAt(27, xdr_guaranteedResourcePoolInfoReply, &r).bytes), hexText(v25));
    // S(p) + S(t2) + S(t3) + 32 + (8 + 24 + 4) + S(t4) + S(t5) + 4 + (8 + 4) + 12
    // + (8 + 4) + 4 + (8 + 20 + 4) + 4 + (8 + 4) + 4.
    EXPECT_EQ(xdrSize_guaranteedResourcePoolEnt(&p),
              8 + 8 + 8 + 32 + 36 + 8 + 8 + 4 + 12 + 12 + 12 + 4 + 32 + 4 + 12 + 4u);
    // The pool adds up to 204 and the reply to 212. `p` refers into r.pools, so the sizes have to
    // be taken before the release.
    EXPECT_EQ(xdrSize_guaranteedResourcePoolInfoReply(&r), xdrSize_guaranteedResourcePoolEnt(&p) + 8);
    VQDHeader h = vqtest::header(27);
    vqtest::release([&](XDR *x) { return xdr_guaranteedResourcePoolInfoReply(x, &r, &h); });
    EXPECT_EQ(r.pools, nullptr);

    // The first input loses its last word and half of the one before. The second has a pool count
    // the message cannot hold. The third is good up to the consumer count, so the pool's first
    // texts are already allocated when it fails.
    std::vector<Bytes> bad = {
        Bytes(v25.begin(), v25.end() - 6), Wire().w(0x7fffffff).b,
        Wire().w(1).elem(Wire().s("p").s("t").w(1).s("t").add(Bytes(24, 0)).w(0x7fffffff)).b};
    for (const Bytes &b : bad) {
        guaranteedResourcePoolInfoReply f{};
        EXPECT_FALSE(decodeAt(b, 25, xdr_guaranteedResourcePoolInfoReply, &f));
        EXPECT_EQ(f.pools, nullptr);
    }
}

TEST(GuarPool, SharesAttachToSingleGoalClassesOfType3) {
    // Both pools name the consumer "sla", so one service class can collect a share from each of
    // them.
    Bytes two = Wire().w(2).elem(pool(25, "p1", "sla")).elem(pool(25, "p2", "sla")).b;
    guaranteedResourcePoolInfoReply r{};
    ASSERT_TRUE(decodeAt(two, 25, xdr_guaranteedResourcePoolInfoReply, &r));
    char n1[] = "sla", n2[] = "sla";
    serviceClassGoal type3{nullptr, 3, 0, 0, 0, 0, 0};
    serviceClassGoal type1{nullptr, 1, 0, 0, 0, 0, 0};
    serviceClassGoal twoGoals[] = {type3, type3};
    // The three classes carry the same name and differ only in their goals: one goal of type 3,
    // two goals of type 3, and one goal of type 1. The goals alone therefore decide which class
    // gets shares.
    serviceClassEnt classes[3] = {};
    classes[0].name = n1;
    classes[0].numGoals = 1;
    classes[0].goals = &type3;
    classes[1].name = n2;
    classes[1].numGoals = 2;
    classes[1].goals = twoGoals;
    classes[2].name = n2;
    classes[2].numGoals = 1;
    classes[2].goals = &type1;
    attachGuarPoolsToServiceClasses(classes, 3, r.pools, r.numPools);
    // There is one share per matching pool, in the order of the pools.
    ASSERT_EQ(classes[0].numPoolShares, 2);
    EXPECT_STREQ(classes[0].poolShares[0].poolName, "p1");
    EXPECT_STREQ(classes[0].poolShares[1].poolName, "p2");
    EXPECT_EQ(classes[0].poolShares[0].poolValue, 7);
    EXPECT_STREQ(classes[0].poolShares[0].poolText, "t3");
    // The consumer's third, fifth and fourth values.
    EXPECT_EQ(classes[0].poolShares[0].values[0], 3);
    EXPECT_EQ(classes[0].poolShares[0].values[1], 5);
    EXPECT_EQ(classes[0].poolShares[0].values[2], 4);
    EXPECT_EQ(classes[1].numPoolShares, 0);
    EXPECT_EQ(classes[2].numPoolShares, 0);
    // The shares own their texts and the array, separately from the pools, so the caller frees all
    // three kinds with free().
    for (int i = 0; i < 2; i++) {
        free(classes[0].poolShares[i].poolName);
        free(classes[0].poolShares[i].poolText);
    }
    free(classes[0].poolShares);
    // A null class array is tolerated even with a count of 3. The call comes before the pools are
    // freed because it still passes them.
    attachGuarPoolsToServiceClasses(nullptr, 3, r.pools, r.numPools);
    vqb_freeGuaranteedResourcePoolEntArray(r.pools, r.numPools);
    vqb_freeGuaranteedResourcePoolEntArray(nullptr, 5);
}

}  // namespace
