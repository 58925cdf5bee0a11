// The job record against its field table written out by hand at the
// versions where fields appear.
#include "batch/jobmsg/msg_jobinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/objmsg/msg_generic.h"
#include "tests/batch/jobmsg/codec_run.h"
#include "tests/batch/jobmsg/jobinfo_wire.h"
#include "tests/support/xdr_bytes.h"

namespace {

using jmtest::JobRec;
using jmtest::jobRecordWire;
using vqtest::Bytes;
using vqtest::Wire;

// A reply record with the caller's buffers, released at the end.
struct Rec {
    jobInfoReply r{};
    submitReq sub{};
    char user[JOBINFO_USER_LEN] = "";
    Rec() {
        EXPECT_EQ(allocSubmitReqBuffers_(&sub), 0);
        r.subReq = &sub;
        r.user = user;
    }
    bool decode(const Bytes &in, unsigned v) {
        jobInfoReplyRelease_(&r);
        return jmtest::dec(xdr_jobInfoReply, &r, in, v);
    }
    ~Rec() {
        jobInfoReplyRelease_(&r);
        jmtest::rel(xdr_jobInfoReply, &r);
        freeSubmitReqTransfers_(&sub);
        jmtest::rel(xdr_submitReq, &sub);
        freeSubmitReqBuffers_(&sub);
    }
};

TEST(JobInfoReply, DecodesEveryVersionWithItsDefaults) {
    JobRec in;
    in.runHosts = {"hostA", "hostB"};
    in.loadIdxNames = {"gpu"};
    in.reasons = {1301 | (1 << 16), 1};
    in.arrayIdx = 4;
    for (unsigned v : {3u, 4u, 8u, 12u, 13u, 15u, 19u, 21u, 23u, 24u, 25u, 26u, 27u}) {
        SCOPED_TRACE(v);
        Rec rec;
        ASSERT_TRUE(rec.decode(jobRecordWire(v, in), v));
        const jobInfoReply &r = rec.r;
        EXPECT_EQ(r.jobId, v >= 8 ? ((4LL << 32) | 101) : 101);
        EXPECT_STREQ(r.user, "ann");
        EXPECT_EQ(r.jobType, 1);
        ASSERT_EQ(r.numExHosts, 1);
        EXPECT_STREQ(r.execHosts[0], "hostA");
        ASSERT_EQ(r.numReasons, 2);
        EXPECT_EQ(r.reasonTb[1], 1);
        EXPECT_FLOAT_EQ(r.loadStop[1], 1.5f);
        EXPECT_STREQ(rec.sub.queue, "normal");
        EXPECT_EQ(r.jobPid, v >= 4 ? 4242 : 0);
        EXPECT_EQ(r.jobPriority, v >= 8 ? 50 : -1);
        EXPECT_FLOAT_EQ(r.idleFactor, v >= 13 ? 0.5f : -1.0f);
        EXPECT_EQ(r.auxInt4, v >= 13 ? 0 : -1);
        EXPECT_EQ(r.exitInfo, v >= 23 ? 3 : -1);
        EXPECT_EQ(r.counter[3], v >= 5 ? 1 : 0);
        EXPECT_EQ(r.counter[13], v >= 19 ? 13 : 0);
        EXPECT_EQ(r.numLoadIdxNames, v >= 15 ? 1 : 0);
        EXPECT_EQ(r.numRunHosts, v >= 21 ? 2 : 0);
        EXPECT_STREQ(r.chargedSAAP, v >= 22 ? "saap" : "");
        EXPECT_STREQ(r.outdir, v >= 26 ? "/out" : "");
        EXPECT_STREQ(r.appKeyedText, "");
        EXPECT_EQ(r.dstJobId, v >= 26 ? -1 : 0);
        EXPECT_EQ(r.avgMem, v >= 26 ? 10 : 0);
        EXPECT_EQ(r.vxInfoPtr, nullptr);
    }
}

TEST(JobInfoReply, EncodesWhatItDecodesAtVersion27) {
    JobRec in;
    in.vx = true;
    in.additionalInfo = "pend";
    Bytes wire = jobRecordWire(27, in);
    Rec rec;
    ASSERT_TRUE(rec.decode(wire, 27));
    ASSERT_NE(rec.r.vxInfoPtr, nullptr);
    EXPECT_STREQ(rec.r.vxInfoPtr->reqId, "r1");
    EXPECT_EQ(jmtest::enc(xdr_jobInfoReply, &rec.r), wire);
}

// Row 1 (record kind, two texts, eight counters) is written from version 5
// only; below it the record starts with the job number.
TEST(JobInfoReply, EncodesTheKindAndCountersFromVersion5) {
    Rec rec;
    ASSERT_TRUE(rec.decode(jobRecordWire(27, JobRec{}), 27));
    const Bytes row3 = Wire().w(101).w(4).w(0).w(0).w(1000).w(0).f(1.5f).w(1).w(2).w(0).w(500).s("ann").b;
    Wire row1;
    row1.w(1).s("a1").s("a2");
    for (uint32_t c : {1, 0, 0, 1, 0, 0, 0, 0}) row1.w(c);
    const Bytes at5 = jmtest::enc(xdr_jobInfoReply, &rec.r, 5);
    ASSERT_GE(at5.size(), row1.b.size() + row3.size());
    EXPECT_EQ(Bytes(at5.begin(), at5.begin() + static_cast<long>(row1.b.size() + row3.size())),
              vqtest::cat({row1.b, row3}));
    // Below 5 the encoder keeps row 1's defaults in the record.
    free(rec.r.auxText1);
    free(rec.r.auxText2);
    const Bytes at4 = jmtest::enc(xdr_jobInfoReply, &rec.r, 4);
    ASSERT_GE(at4.size(), row3.size());
    EXPECT_EQ(Bytes(at4.begin(), at4.begin() + static_cast<long>(row3.size())), row3);
    EXPECT_EQ(rec.r.auxText1, nullptr);
    EXPECT_EQ(rec.r.counter[3], 0);
}

TEST(JobInfoReply, JobGroupFormEndsTheRecord) {
    // jobType 2, texts, 8 counters, then the group form.
    Wire w;
    w.w(2).s("").s("");
    for (int i = 0; i < 8; i++) w.w(0);
    w.w(9).w(4).w(0).w(0).w(1).w(2).w(3).w(4).w(5).w(0).f(0).w(0).w(500).s("bob");
    w.s("/g1").s("q").w(77).s("/g1").w(0).w(0).w(0).w(0).w(0).s("");
    Rec rec;
    ASSERT_TRUE(rec.decode(w.b, 27));
    EXPECT_EQ(rec.r.jobType, 2);
    EXPECT_EQ(rec.r.jobId, 9);
    EXPECT_STREQ(rec.r.user, "bob");
    EXPECT_EQ(rec.sub.submitTime, 77);
    EXPECT_STREQ(rec.sub.jobGroup, "/g1");
    EXPECT_EQ(jmtest::enc(xdr_jobInfoReply, &rec.r), w.b);
}

TEST(JobInfoReply, RefusesHostileRecords) {
    JobRec longUser;
    longUser.user = std::string(40, 'u');  // one past the 40-byte buffer
    JobRec longHost;
    longHost.execHosts = {std::string(256, 'h')};
    Bytes negative = jobRecordWire(27, JobRec{});
    // numExHosts (after jobType, two texts of two words, 8 counters and 7
    // words) set to -1.
    const size_t at = 4 * (1 + 2 + 2 + 8 + 7);
    negative[at] = negative[at + 1] = negative[at + 2] = negative[at + 3] = 0xff;
    Bytes truncated = jobRecordWire(27, JobRec{});
    truncated.resize(truncated.size() - 6);
    int i = 0;
    for (const Bytes &in : {jobRecordWire(27, longUser), jobRecordWire(27, longHost), negative, truncated}) {
        SCOPED_TRACE(i++);
        Rec rec;
        EXPECT_FALSE(rec.decode(in, 27));
    }
}

TEST(JobInfoReply, SendsOnlyValidHostUsageAndOldSlotNames) {
    hRusage hr[3] = {};
    hr[0].host = const_cast<char *>("NULL");
    hr[1].host = const_cast<char *>("hostA");
    hr[1].mem = 5;
    hr[2].host = const_cast<char *>("hostB");
    hr[2].mem = -1;
    for (hRusage &h : hr) h.extendInfo.name = const_cast<char *>("");
    Rec rec;
    ASSERT_TRUE(rec.decode(jobRecordWire(27, JobRec{}), 27));
    rec.r.numhRusage = 3;
    rec.r.hRusage = hr;
    Bytes out = jmtest::enc(xdr_jobInfoReply, &rec.r);
    rec.r.numhRusage = 0;
    rec.r.hRusage = nullptr;
    Rec back;
    ASSERT_TRUE(back.decode(out, 27));
    ASSERT_EQ(back.r.numhRusage, 1);
    EXPECT_STREQ(back.r.hRusage[0].host, "hostA");

    reserveItem item{strdup("slots"), 0, nullptr, 0};
    setHbdClientHdrVersion(25);
    jmtest::enc(xdr_reserveItem, &item);
    EXPECT_STREQ(item.resName, "slot");
    setHbdClientHdrVersion(-1);
    jmtest::rel(xdr_reserveItem, &item);
}

TEST(JobInfoReply, BufferAllowanceCoversTheEncoding) {
    JobRec in;
    in.runHosts = {"hostA"};
    in.vx = true;
    Rec rec;
    ASSERT_TRUE(rec.decode(jobRecordWire(27, in), 27));
    EXPECT_GE(jobInfoReplyXdrBufLen(rec.r), static_cast<int>(jmtest::enc(xdr_jobInfoReply, &rec.r).size()));
}

TEST(LoadIndexBuffers, AllocateAnewEachTime) {
    float *a = nullptr, *b = nullptr;
    int32_t held = 0;
    ASSERT_EQ(allocLoadIdx(&a, &b, &held, 3), 0);
    EXPECT_EQ(held, 3);
    EXPECT_EQ(b[2], 0.0f);
    EXPECT_EQ(allocLoadIdx(&a, &b, &held, -1), -1);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(a, nullptr);
    free(a);
    free(b);
}

}  // namespace
