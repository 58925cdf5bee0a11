// The performance monitor's view: byte layout against a vector written by
// hand from the field table, signed values, sizes, and decodes that fail
// part-way releasing what they made.
#include "batch/objmsg/msg_perfmon.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::hexBytes;

template <typename T>
bool run(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, Bytes *bytes, xdr_op op) {
    VQDHeader h = vqtest::header(27);
    auto code = [&](XDR *x) { return codec(x, rec, &h); };
    if (op == XDR_DECODE) return vqtest::decode(*bytes, code);
    if (op == XDR_FREE) return vqtest::freeWith(code);
    vqtest::Encoded e = vqtest::encode(code, 4096);
    *bytes = e.bytes;
    return e.ok;
}

const char kInfoHex[] =
    "00 00 00 02"                                         // numMetrics
    " 00 00 00 3c"                                        // sample period 60
    " 00 00 00 0a"                                        // start time
    " 00 00 00 46"                                        // end time
    " 00 00 00 24"                                        // element length: 4 + 32
    "   00 00 00 05 00 00 00 09 ff ff ff fe 00 00 00 03"  // last, max, min -2, avg
    "   00 00 00 03 6a 6f 62 00"                          // "job"
    "   00 00 00 02 31 32 00 00"                          // "12"
    " 00 00 00 20"                                        // element length: 4 + 28
    "   ff ff ff ff 00 00 00 00 00 00 00 00 00 00 00 00"  // last -1
    "   00 00 00 03 31 30 30 00"                          // "100"
    "   00 00 00 00";                                     // ""

TEST(PerfmonInfo, EncodesTheFieldTable) {
    char n0[] = "job", t0[] = "12", n1[] = "100", t1[] = "";
    perfmonMetricsEnt m[2] = {{n0, 5, 9, -2, 3, t0}, {n1, -1, 0, 0, 0, t1}};
    struct perfmonInfo info {
        2, m, 60, 10, 70
    };
    Bytes out;
    ASSERT_TRUE(run(xdr_perfmonInfo, &info, &out, XDR_ENCODE));
    EXPECT_EQ(vqtest::hexText(out), vqtest::hexText(hexBytes(kInfoHex)));
    // Text sizes: ((length + 1) with the two low bits cleared) + 8, so
    // "job" and "100" 12, "12" and "" 8; each metric 12 + 8 + 32 = 52.
    EXPECT_EQ(xdrsize_perfmonMetricsEnt(&m[1]), 52);
    EXPECT_EQ(xdrsize_perfmonInfo(&info), 24 + 2 * (52 + 4));

    struct perfmonInfo none {
        0, nullptr, 60, 1, 2
    };
    ASSERT_TRUE(run(xdr_perfmonInfo, &none, &out, XDR_ENCODE));
    EXPECT_EQ(out, hexBytes("00000000 0000003c 00000001 00000002"));

    perfmonMetricsEnt wide[1] = {{n0, 1LL << 32, 0, 0, 0, t0}};
    struct perfmonInfo tooWide {
        1, wide, 60, 0, 0
    };
    EXPECT_FALSE(run(xdr_perfmonInfo, &tooWide, &out, XDR_ENCODE));
}

TEST(PerfmonInfo, DecodesSignedValuesAndFrees) {
    Bytes in = hexBytes(kInfoHex);
    struct perfmonInfo info {};
    ASSERT_TRUE(run(xdr_perfmonInfo, &info, &in, XDR_DECODE));
    ASSERT_EQ(info.numMetrics, 2);
    EXPECT_EQ(info.samplePeriod, 60);
    EXPECT_EQ(info.startTime, 10);
    EXPECT_EQ(info.endTime, 70);
    EXPECT_STREQ(info.metrics[0].name, "job");
    EXPECT_EQ(info.metrics[0].min, -2);
    EXPECT_STREQ(info.metrics[0].total, "12");
    EXPECT_EQ(info.metrics[1].last, -1);
    EXPECT_STREQ(info.metrics[1].total, "");
    ASSERT_TRUE(run(xdr_perfmonInfo, &info, &in, XDR_FREE));
    EXPECT_EQ(info.metrics, nullptr);
    EXPECT_EQ(info.numMetrics, 0);
}

TEST(PerfmonInfo, FailedDecodesReleaseEverything) {
    Bytes whole = hexBytes(kInfoHex);
    // Cut inside the second metric's name, inside the first metric, a count
    // no stream of this length can carry.
    Bytes cutSecond(whole.begin(), whole.end() - 10);
    Bytes cutFirst(whole.begin(), whole.begin() + 30);
    Bytes huge = hexBytes("7f ff ff ff 00 00 00 3c 00 00 00 0a 00 00 00 46 00 00 00 24");
    // A length word shorter than the metric it frames: the metric reads
    // well, its element does not.
    Bytes shortFrame = whole;
    shortFrame[19] = 0x10;
    for (Bytes *b : {&cutSecond, &cutFirst, &huge, &shortFrame}) {
        struct perfmonInfo info {};
        EXPECT_FALSE(run(xdr_perfmonInfo, &info, b, XDR_DECODE));
        EXPECT_EQ(info.metrics, nullptr);
        EXPECT_EQ(info.numMetrics, 0);
    }
}

}  // namespace
