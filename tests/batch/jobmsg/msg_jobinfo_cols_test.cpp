// Column-selected job records against bytes written by hand from the column
// table: the default selection, version gates, the limit list, the short
// and full submission forms, and the checks on asked ids.
#include "batch/jobmsg/msg_jobinfo_cols.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/batch/jobmsg/codec_run.h"
#include "tests/batch/jobmsg/submit_wire.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

using vqtest::Bytes;
using vqtest::hexText;
using vqtest::Wire;

namespace {

// A job record with its submission request, both released at the end.
struct Rec {
    jobInfoReply r{};
    submitReq q{};
    std::vector<int64_t> cols;
    jobInfoQuery sel{};
    jobInfoQueryReply pair{};

    Rec() { r.subReq = &q; }
    ~Rec() {
        VQDHeader h = vqtest::header(27);
        release();
        freeSubmitReqBuffers_(&q);
        freeSubmitReqTransfers_(&q);
        xdr_vqdfree(xdrElemCodecOf<xdr_submitReq>, &q, &h);
        r.subReq = nullptr;
        free(r.user);
        jobInfoReplyRelease_(&r);
        freeVxInfo(r.vxInfoPtr);
    }
    jobInfoQueryReply *ask(std::vector<int64_t> ids) {
        cols = std::move(ids);
        sel = jobInfoQuery{static_cast<int32_t>(cols.size()), cols.data(), nullptr, nullptr};
        pair = jobInfoQueryReply{&sel, &r};
        return &pair;
    }
    bool decode(const Bytes &in, unsigned version) {
        return jmtest::dec(xdr_jobInfoQueryReply, &pair, in, version);
    }
    void release() {
        if (pair.query != nullptr) jmtest::rel(xdr_jobInfoQueryReply, &pair);
    }
};

const std::vector<int64_t> kDefault = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};

// The default selection's values as a version-27 master sends them (the
// short submission form); `v` below 26 leaves out columns 7 and 8.
Bytes defaultWire(unsigned v) {
    Wire w;
    w.w(13).w(2).s("ann").w(4);
    w.elem(Wire().s("j1").s("normal").s("hA").w(1000));
    w.w(2).s("hostA").s("hostB").w(7);
    if (v >= 26) w.w(55).w(0).s("c1");
    w.w(3);
    return w.b;
}

TEST(JobColumns, DefaultSelectionEncodesInTheAskedOrder) {
    Rec rec;
    char j1[] = "j1", normal[] = "normal", hA[] = "hA", ann[] = "ann", c1[] = "c1";
    char hostA[] = "hostA", hostB[] = "hostB";
    char *hosts[] = {hostA, hostB};
    rec.r.jobId = 13 | (2LL << 32);
    rec.r.user = ann;
    rec.r.jStatus = 4;
    rec.q.jobName = j1;
    rec.q.queue = normal;
    rec.q.fromHost = hA;
    rec.q.submitTime = 1000;
    rec.r.numExHosts = 2;
    rec.r.execHosts = hosts;
    rec.r.reasons = 7;
    rec.r.srcJobId = 55;
    rec.r.srcCluster = c1;
    rec.r.provState = 3;
    rec.r.peerVersion = 27;
    EXPECT_EQ(hexText(jmtest::enc(xdr_jobInfoQueryReply, rec.ask(kDefault))), hexText(defaultWire(27)));
    // Nothing of the caller's is released by the test's clean-up.
    rec.q = submitReq{};
    rec.r = jobInfoReply{};
    rec.r.subReq = &rec.q;
    rec.pair.query = nullptr;
}

TEST(JobColumns, DefaultSelectionDecodesAtEachVersion) {
    for (unsigned v : {27u, 26u, 25u}) {
        SCOPED_TRACE(v);
        Rec rec;
        rec.r.srcJobId = 99;
        rec.ask(kDefault);
        ASSERT_TRUE(rec.decode(defaultWire(v), v));
        EXPECT_EQ(rec.r.jobId, 13 | (2LL << 32));
        EXPECT_STREQ(rec.r.user, "ann");
        EXPECT_EQ(rec.r.jStatus, 4);
        EXPECT_STREQ(rec.q.jobName, "j1");
        EXPECT_STREQ(rec.q.fromHost, "hA");
        EXPECT_EQ(rec.q.submitTime, 1000);
        ASSERT_EQ(rec.r.numExHosts, 2);
        EXPECT_STREQ(rec.r.execHosts[1], "hostB");
        EXPECT_EQ(rec.r.reasons, 7);
        // A version-25 decoder reads nothing for the source job id and cluster.
        EXPECT_EQ(rec.r.srcJobId, v >= 26 ? 55 : 99);
        if (v >= 26)
            EXPECT_STREQ(rec.r.srcCluster, "c1");
        else
            EXPECT_EQ(rec.r.srcCluster, nullptr);
        EXPECT_EQ(rec.r.provState, 3);
        // A second record into the same storage replaces every value.
        ASSERT_TRUE(rec.decode(defaultWire(v), v));
        EXPECT_EQ(rec.r.numExHosts, 2);
    }
}

TEST(JobColumns, OneValuePerColumnType) {
    struct Case {
        int64_t id;
        void (*set)(jobInfoReply *);
        Bytes wire;
    } cases[] = {
        {1, [](jobInfoReply *r) { r->jStatus = 0x40; }, Wire().w(0x40).b},
        {17, [](jobInfoReply *r) { r->cpuTime = 2.5f; }, Wire().f(2.5f).b},
        {22, [](jobInfoReply *r) { r->endTime = 1700000000; }, Wire().w(1700000000).b},
        {41, [](jobInfoReply *r) { r->subReq->maxNumProcessors = 8; }, Wire().w(8).b},
        {44, [](jobInfoReply *r) { r->subReq->options = 0x80000001u; }, Wire().w(0x80000001u).b},
        {52, [](jobInfoReply *r) { r->subReq->rLimits[10] = 77; }, Wire().w(77).b},
        {16,
         [](jobInfoReply *r) {
             for (int i = 0; i < 14; i++) r->counter[i] = i + 1;
         },
         Wire().w(1).w(2).w(3).w(4).w(5).w(6).w(7).w(8).w(9).w(10).w(11).w(12).w(13).w(14).b},
        {55,
         [](jobInfoReply *r) {
             for (int i = 0; i < 12; i++) r->subReq->rLimits[i] = i * 10;
         },
         Wire().w(12).w(0).w(10).w(20).w(30).w(40).w(50).w(60).w(70).w(80).w(90).w(100).w(110).b},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        Rec out;
        c.set(&out.r);
        EXPECT_EQ(hexText(jmtest::enc(xdr_jobInfoQueryReply, out.ask({c.id}))), hexText(c.wire));
        Rec in;
        in.ask({c.id});
        ASSERT_TRUE(in.decode(c.wire, 27));
        EXPECT_EQ(hexText(jmtest::enc(xdr_jobInfoQueryReply, &in.pair)), hexText(c.wire));
    }
}

TEST(JobColumns, TextColumnsAllocateAndNetworkSendsAMissingListEmpty) {
    Rec rec;
    rec.q.network = networkReq{0x3, 2, 0, nullptr};
    const Bytes net = Wire().w(3).w(2).w(0).s("").b;
    EXPECT_EQ(hexText(jmtest::enc(xdr_jobInfoQueryReply, rec.ask({43}))), hexText(net));
    Rec in;
    in.ask({13, 18, 43, 13});
    ASSERT_TRUE(in.decode(Wire().s("app1").s("/w").w(1).w(4).w(2).s("mpi(2)").s("app2").b, 27));
    EXPECT_STREQ(in.q.app, "app2");  // asked twice: the second value, the first released
    EXPECT_STREQ(in.q.cwd, "/w");
    EXPECT_EQ(in.q.network.instance, 4);
    EXPECT_STREQ(in.q.network.protocols, "mpi(2)");
}

TEST(JobColumns, LimitListKeepsTwelveAndFillsTheRest) {
    Wire fourteen;
    fourteen.w(14);
    for (int i = 0; i < 14; i++) fourteen.w(100 + i);
    Rec rec;
    rec.ask({55, 1});
    ASSERT_TRUE(rec.decode(fourteen.w(4).b, 27));
    for (int i = 0; i < 12; i++) EXPECT_EQ(rec.q.rLimits[i], 100 + i) << i;
    EXPECT_EQ(rec.r.jStatus, 4);  // the two extra values were read past

    ASSERT_TRUE(rec.decode(Wire().w(3).w(7).w(8).w(9).w(1).b, 27));
    EXPECT_EQ(rec.q.rLimits[0], 7);
    EXPECT_EQ(rec.q.rLimits[2], 9);
    for (int i = 3; i < 12; i++) EXPECT_EQ(rec.q.rLimits[i], -1) << i;

    EXPECT_FALSE(rec.decode(Wire().w(static_cast<uint32_t>(-1)).b, 27));
    EXPECT_FALSE(rec.decode(Wire().w(3).w(7).b, 27));  // cut short
    jobInfoReply bare{};
    jobInfoQuery q{1, rec.cols.data(), nullptr, nullptr};
    jobInfoQueryReply noReq{&q, &bare};
    EXPECT_FALSE(jmtest::dec(xdr_jobInfoQueryReply, &noReq, Wire().w(0).b));  // no submission request
}

TEST(JobColumns, RepeatedAndOutOfRangeColumns) {
    Rec rec;
    rec.ask({6, 9});
    ASSERT_TRUE(rec.decode(Wire().w(5).w(6).b, 27));
    EXPECT_EQ(rec.r.reasons, 6);  // both code reasons

    for (int64_t bad : {65LL, -1LL, 1LL << 32}) {
        SCOPED_TRACE(bad);
        Rec r2;
        r2.ask({1, bad, 6});
        EXPECT_FALSE(r2.decode(Wire().w(4).w(9).w(9).b, 27));
        EXPECT_EQ(r2.r.jStatus, 4);  // the columns before keep their values
        EXPECT_EQ(r2.r.reasons, 0);  // nothing after is coded
        // Freeing reports the bad id too, after releasing the other columns.
        EXPECT_FALSE(vqtest::freeWith([&](XDR *x) {
            VQDHeader h = vqtest::header(27);
            return xdr_jobInfoQueryReply(x, &r2.pair, &h);
        }));
        r2.pair.query = nullptr;
    }
    EXPECT_EQ(getJobInfoReplyColIndex(9), 9);
    EXPECT_EQ(getJobInfoReplyColIndex(64), 64);
    EXPECT_EQ(getJobInfoReplyColIndex(65), -1);
}

TEST(JobColumns, HostNamesAreBoundedAndAgreeWithTheCount) {
    {
        // Names ahead of their count: the count the master sends after them
        // cannot promise more names than were read.
        Rec rec;
        rec.r.numExHosts = 1;
        rec.ask({5, 4});
        ASSERT_TRUE(rec.decode(Wire().s("hA").w(3).b, 27));
        ASSERT_EQ(rec.r.numExHosts, 1);
        EXPECT_STREQ(rec.r.execHosts[0], "hA");
    }
    {
        Rec rec;
        rec.ask({4, 5});
        EXPECT_TRUE(rec.decode(Wire().w(1).s(std::string(255, 'h')).b, 27));
        EXPECT_FALSE(rec.decode(Wire().w(1).s(std::string(256, 'h')).b, 27));
        EXPECT_EQ(rec.r.numExHosts, 0);
        EXPECT_EQ(rec.r.execHosts, nullptr);
        EXPECT_FALSE(rec.decode(Wire().w(0x7fffffff).b, 27));  // more names than the body holds
    }
}

TEST(JobColumns, FullSubmissionFormBelowVersion24) {
    jmtest::Fields f;
    f.cwd = "/full";
    const Bytes sub = jmtest::submitWire(23, f);
    for (bool cwdFirst : {true, false}) {
        SCOPED_TRACE(cwdFirst);
        Rec rec;
        // A short text left in a member the full form fills in place.
        rec.q.cwd = strdup("x");
        Wire w;
        if (cwdFirst) w.s("/col");
        w.elem(sub);
        if (!cwdFirst) w.s("/col");
        rec.ask(cwdFirst ? std::vector<int64_t>{18, 3} : std::vector<int64_t>{3, 18});
        ASSERT_TRUE(rec.decode(w.b, 23));
        EXPECT_STREQ(rec.q.jobName, "j1");
        EXPECT_STREQ(rec.q.fromHost, "hA");
        EXPECT_STREQ(rec.q.cwd, cwdFirst ? "/full" : "/col");
    }
    // From version 24 the same column is the short form.
    Rec rec;
    rec.ask({3});
    ASSERT_TRUE(rec.decode(Wire().elem(Wire().s("j2").s("q").s("h").w(5)).b, 24));
    EXPECT_STREQ(rec.q.jobName, "j2");
}

TEST(JobColumns, AskedUnsupportedField) {
    const int64_t ids[] = {3, 70};
    struct Case {
        int n;
        const int64_t *cols;
        int limit;
        int want;
    } cases[] = {{2, ids, 65, 1},     {1, ids, 65, 0}, {2, ids, 0, 0}, {0, ids, 65, 0},
                 {2, nullptr, 65, 0}, {2, ids, 3, 1},  {2, ids, 71, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(askedUnsuptField(c.n, c.cols, c.limit), c.want) << c.n << " " << c.limit;
}

}  // namespace
