// The job query requests against their field tables written out by hand.
#include "batch/jobmsg/msg_jobinfo_req.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "batch/jobmsg/msg_submit.h"
#include "tests/batch/jobmsg/codec_run.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::Wire;

// A request whose texts are set; ids 24-28 in the set.
struct Req {
    jobInfoReq r{};
    Req() {
        r.options = 0x10;
        r.userName = strdup("ann");
        r.jobId = (5LL << 32) | 7;
        r.jobName = strdup("j");
        r.queueName = strdup("q1");
        r.hostName = strdup("h1 ");
        r.appName = strdup("app");
        r.jobDescription = strdup("d");
        r.jobGroupName = strdup("/g");
        r.projectName = strdup("p");
        r.licenseProjectName = strdup("lp");
        r.serviceClassName = strdup("sc");
        r.sourceClusterName = strdup("east");
        add_pair2submit_ext(&r.submitExt, 1003, "7");
    }
    ~Req() { jmtest::rel(xdr_jobInfoReq, &r); }
};

Bytes reqWire(unsigned v) {
    Wire w;
    w.s("ann").w(7).w(0x10).s("q1").s("h1 ").s("j");
    if (v >= 8) w.w(5);
    if (v >= 17) w.s("app");
    if (v >= 23) w.w(6).w(24).s("d").w(1003).s("7").w(25).s("p").w(26).s("/g").w(27).s("sc").w(28).s("lp");
    if (v >= 26) w.s("east");
    return w.b;
}

TEST(JobInfoReq, EncodesTheItemTableAtVersion27) {
    Req q;
    EXPECT_EQ(jmtest::enc(xdr_jobInfoReq, &q.r), reqWire(27));
    // The set and the source cluster travel from their versions on.
    for (unsigned v : {22u, 23u, 25u, 26u}) EXPECT_EQ(jmtest::enc(xdr_jobInfoReq, &q.r, v), reqWire(v)) << v;
}

TEST(JobInfoReq, DecodesEachVersionWithItsDefaults) {
    for (unsigned v : {7u, 16u, 22u, 23u, 27u}) {
        SCOPED_TRACE(v);
        jobInfoReq r{};
        ASSERT_TRUE(jmtest::dec(xdr_jobInfoReq, &r, reqWire(v), v));
        EXPECT_EQ(r.jobId, v >= 8 ? ((5LL << 32) | 7) : 7);
        EXPECT_STREQ(r.appName, v >= 17 ? "app" : "");
        EXPECT_EQ(r.submitExt == nullptr, v < 23);
        if (v < 23) {
            // No set: the five texts it carries are empty texts.
            for (const char *t :
                 {r.jobDescription, r.projectName, r.jobGroupName, r.serviceClassName, r.licenseProjectName})
                EXPECT_STREQ(t, "");
        } else {
            EXPECT_STREQ(r.jobDescription, "d");
            EXPECT_STREQ(r.licenseProjectName, "lp");
            EXPECT_STREQ(get_pairFromSubmit_ext(r.submitExt, 1003), "7");
        }
        EXPECT_EQ(r.sourceClusterName == nullptr, v < 26);
        jmtest::rel(xdr_jobInfoReq, &r);
    }
}

TEST(JobInfoReq, KeepsOnlyTheKnownExtensionKeys) {
    Bytes in = Wire()
                   .s("u")
                   .w(1)
                   .w(0)
                   .s("")
                   .s("")
                   .s("")
                   .w(0)
                   .s("")
                   .w(3)
                   .w(1005)
                   .s("x")
                   .w(1004)
                   .s("y")
                   .w(24)
                   .s("d")
                   .b;
    jobInfoReq r{};
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoReq, &r, in, 23));
    ASSERT_NE(r.submitExt, nullptr);
    EXPECT_EQ(r.submitExt->count, 1);
    EXPECT_STREQ(get_pairFromSubmit_ext(r.submitExt, 1005), "x");
    EXPECT_STREQ(r.jobDescription, "d");
    jmtest::rel(xdr_jobInfoReq, &r);
}

TEST(JobInfoReq, RefusesMorePairsThanTheSetHolds) {
    Req q;
    for (int k = 2000; k < 2025; k++) add_pair2submit_ext(&q.r.submitExt, k, "v");
    VQDHeader h = vqtest::header(27);
    EXPECT_FALSE(vqtest::encode([&](XDR *x) { return xdr_jobInfoReq(x, &q.r, &h); }).ok);
}

TEST(JobInfoQuery, ColumnsTextAndSet) {
    int64_t cols[3] = {1, 0x100000002LL, -1};
    jobInfoQuery q{3, cols, const_cast<char *>("stat=(RUN)"), nullptr};
    Bytes want = Wire().w(3).w(1).w(2).w(0xffffffff).s("stat=(RUN)").w(0).b;
    EXPECT_EQ(jmtest::enc(xdr_jobInfoQuery, &q), want);
    jobInfoQuery d{};
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoQuery, &d, want));
    ASSERT_EQ(d.numColumns, 3);
    EXPECT_EQ(d.columns[1], 2);
    EXPECT_EQ(d.columns[2], -1);
    jmtest::rel(xdr_jobInfoQuery, &d);
    // A count the bytes cannot hold is refused before anything is allocated.
    EXPECT_FALSE(jmtest::dec(xdr_jobInfoQuery, &d, Wire().w(1000).w(1).b));
    EXPECT_EQ(d.columns, nullptr);
}

TEST(JobInfoSizes, RequestAndQueryAllowances) {
    jobInfoQuery empty{};
    EXPECT_EQ(sizeofJobInfoQuery(&empty), 44);
    Req q;
    const int size = xdrJobInfoReqSize(&q.r);
    EXPECT_GE(size, static_cast<int>(reqWire(27).size()));
    // 180, userName 4, then per text its rounded length + 4: j 4, q1 4,
    // "h1 " 8, app 8, d 4, /g 4, p 4, lp 4, sc 4.
    EXPECT_EQ(size, 180 + 4 + 4 + 4 + 8 + 8 + 4 + 4 + 4 + 4 + 4 + xdrsize_submit_ext(q.r.submitExt));
}

}  // namespace
