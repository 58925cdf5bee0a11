// External-scheduler information messages: layouts against bytes written
// from the wire tables, the version-13 word, size bounds, and an empty
// reply after a failed decode (the sanitizer build checks for leaks).
#include "batch/objmsg/msg_extsch.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexText;
using vqtest::releaseAt;
using vqtest::Wire;

// Job 12[7], value1 3, time 100, usage (mem 1, swap 2, utime 3, stime 4,
// one process, two groups), then value2 (from version 13).
Wire entry(bool withValue2) {
    Wire w = Wire().w(12).w(7).w(3).w(100).w(1).w(2).w(3).w(4);
    w.w(1).elem(Wire().w(10).w(1).w(10).w(12)).w(2).elem(Wire().w(10)).elem(Wire().w(11));
    if (withValue2) w.w(9);
    return w;
}

TEST(ExtschRequest, QueueNamesAndFailures) {
    Bytes in = Wire().w(2).elem(Wire().s("normal")).elem(Wire().s("q")).b;
    jobExtschInfoReq r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_jobExtschInfoReq, &r));
    ASSERT_EQ(r.numQueues, 2);
    EXPECT_STREQ(r.queues[0], "normal");
    EXPECT_EQ(hexText(encodeAt(27, xdr_jobExtschInfoReq, &r).bytes), hexText(in));
    // 4 + ("normal" 12 + 4) + ("q" 8 + 4).
    EXPECT_EQ(xdrsize_jobExtschInfoReq(&r), 32);
    releaseAt(27, xdr_jobExtschInfoReq, &r);
    EXPECT_EQ(r.queues, nullptr);
    for (const Bytes &b : {Bytes(in.begin(), in.end() - 4), Wire().w(0x7fffffff).b, Wire().w(0xffffffff).b}) {
        jobExtschInfoReq f{};
        EXPECT_FALSE(decodeAt(b, 27, xdr_jobExtschInfoReq, &f));
        EXPECT_EQ(f.queues, nullptr);
        EXPECT_EQ(f.numQueues, 0);
    }
}

TEST(ExtschReply, EntriesVersionGateSizesAndCutEntries) {
    Bytes in = Wire().w(2).elem(entry(true)).elem(entry(true)).b;
    jobExtschInfoReply r{};
    ASSERT_TRUE(decodeAt(in, 13, xdr_jobExtschInfoReply, &r));
    ASSERT_EQ(r.numEnts, 2);
    const jobExtschInfoEnt &e = *r.ents[1];
    EXPECT_EQ(e.jobId, (int64_t{7} << 32) | 12);
    EXPECT_EQ(e.value1, 3);
    EXPECT_EQ(e.time, 100);
    EXPECT_EQ(e.rusage.stime, 4);
    ASSERT_EQ(e.rusage.npgids, 2);
    EXPECT_EQ(e.rusage.pgid[1], 11);
    EXPECT_EQ(e.value2, 9);
    EXPECT_EQ(hexText(encodeAt(27, xdr_jobExtschInfoReply, &r).bytes), hexText(in));
    // 4 + per entry 52 + 20 per process + 8 per group.
    EXPECT_EQ(xdrsize_jobExtschInfoReply(&r), 4 + 2 * (52 + 20 + 16));
    releaseAt(27, xdr_jobExtschInfoReply, &r);
    EXPECT_EQ(r.ents, nullptr);

    // Version 12: no second integer.
    Bytes v12 = Wire().w(1).elem(entry(false)).b;
    ASSERT_TRUE(decodeAt(v12, 12, xdr_jobExtschInfoReply, &r));
    EXPECT_EQ(r.ents[0]->value2, 0);
    releaseAt(12, xdr_jobExtschInfoReply, &r);

    // The third entry cut short: an empty reply.
    Bytes third = Wire().elem(entry(true)).b;
    third.resize(30);
    Bytes cut = Wire().w(3).elem(entry(true)).elem(entry(true)).add(third).b;
    std::vector<Bytes> bad = {cut, Wire().w(0x7fffffff).b, Wire().w(0xffffffff).b};
    for (const Bytes &b : bad) {
        jobExtschInfoReply f{};
        EXPECT_FALSE(decodeAt(b, 13, xdr_jobExtschInfoReply, &f));
        EXPECT_EQ(f.numEnts, 0);
        EXPECT_EQ(f.ents, nullptr);
    }
    jobExtschInfoReply none{};
    ASSERT_TRUE(decodeAt(Wire().w(0).b, 13, xdr_jobExtschInfoReply, &none));
    EXPECT_EQ(none.ents, nullptr);
    releaseAt(13, xdr_jobExtschInfoReply, &none);
}

}  // namespace
