#include "base/runtime/units.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

TEST(Units, GetUnifiedUnitTable)
{
    struct Row {
        const char *text;
        int rc, unit, err;
    };
    const Row rows[] = {
        {"tB", 0, 4, 0},  {"Z", 0, 7, 0},   {"K", 0, 1, 0},    {"m", 0, 2, 0},
        {"MB", 0, 2, 0},  {"mb", 0, 2, 0},  {"Gb", 0, 3, 0},   {"p", 0, 5, 0},
        {"E", 0, 6, 0},   {"", 0, 0, 0},    {nullptr, 0, 0, 0},
        {"KBB", -1, 0, 25}, {"X", -1, 0, 25}, {"MX", -1, 0, 25}, {"B", -1, 0, 25},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(null)");
        unifiedUnit = -1;
        vqerrno = 0;
        EXPECT_EQ(getUnifiedUnit(r.text), r.rc);
        EXPECT_EQ(unifiedUnit, r.unit);
        EXPECT_EQ(vqerrno, r.err);
    }
    unifiedUnit = -1;
}

TEST(Units, FirstCallDecides)
{
    EXPECT_EQ(unifiedUnit, -1);
    EXPECT_EQ(getUnifiedUnit("KBB"), -1);
    EXPECT_EQ(getUnifiedUnit("T"), 0);
    EXPECT_EQ(unifiedUnit, 0);

    unifiedUnit = -1;
    EXPECT_EQ(getUnifiedUnit("G"), 0);
    EXPECT_EQ(getUnifiedUnit("T"), 0);
    EXPECT_EQ(unifiedUnit, 3);
}

TEST(Units, UnitLetters)
{
    EXPECT_EQ(std::string(VQD_UNIT_C), " KMGTPEZ");
}

TEST(Units, ConvUnifiedUnit)
{
    struct Row {
        int64_t amount;
        int n;
        int64_t want;
    };
    const Row rows[] = {
        {1536, 1, 2},                // (1536 + 512) / 1024
        {1048576 + 1536, 1, 1025},   // truncated at or above 1048576
        {511, 1, 0},
        {2048, 5, 0},
        {3LL << 40, 2, 3LL << 20},
        {5000, 0, 5000},
        {5000, -1, 5000},
        {-5, 3, -5},
        {0, 3, 0},
        {1, INT_MAX, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.amount);
        EXPECT_EQ(convUnifiedUnit(r.amount, r.n), r.want);
    }
}

TEST(Units, ConvBase2UnifiedUnitSaturates)
{
    const uint64_t top = INT64_MAX;
    struct Row {
        uint64_t amount;
        int from, to;
        uint64_t want;
    };
    const Row rows[] = {
        {1, 2, 1, 1024},
        {1536, 1, 2, 2},
        {1048576 + 1536, 0, 1, 1025},
        {5, 3, 0, 5ULL << 30},
        {7, 3, 3, 7},
        {0, 0, 5, 0},
        {1ULL << 60, 1, 0, top},              // 2^70 saturates
        {(1ULL << 54) + 1, 1, 0, top},         // would wrap to a small non-zero value
        {top >> 10, 1, 0, (top >> 10) << 10},  // the largest that still fits
        {(top >> 10) + 1, 1, 0, top},
        {1, 7, 0, top},
        {1, 0, INT_MAX, 0},
        {1, INT_MAX, INT_MIN, top},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.amount);
        EXPECT_EQ(convBase2UnifiedUnit(r.amount, r.from, r.to), r.want);
    }
}

TEST(Units, ConvFloat2UnifiedUnit)
{
    EXPECT_FLOAT_EQ(convFloat2UnifiedUnit(1536.0f, 1, 2), 1.5f);
    EXPECT_FLOAT_EQ(convFloat2UnifiedUnit(1.5f, 2, 1), 1536.0f);
    EXPECT_FLOAT_EQ(convFloat2UnifiedUnit(3.0f, 3, 1), 3145728.0f);
    EXPECT_EQ(convFloat2UnifiedUnit(-5.0f, 1, 2), 0.0f);
    EXPECT_EQ(convFloat2UnifiedUnit(0.0f, 1, 4), 0.0f);
    EXPECT_EQ(convFloat2UnifiedUnit(-5.0f, 2, 2), -5.0f);
    EXPECT_EQ(convFloat2UnifiedUnit(1.0f, 0, INT_MAX), 0.0f);
    EXPECT_TRUE(std::isinf(convFloat2UnifiedUnit(1.0f, INT_MAX, 0)));
}

TEST(Units, ConvUnifiedUnit2Bytes)
{
    struct Row {
        uint64_t amount;
        int n;
        uint64_t infinity, want;
    };
    const Row rows[] = {
        {3, 2, UINT64_MAX, 3145728},
        {3, 2, 1000000, 1000000},
        {1024, 1, 1048576, 1048576},  // reaching infinity exactly
        {1023, 1, 1048576, 1047552},
        {0, 2, 1000, 0},
        {1000, 2, 1000, 1000},
        {5, 0, 1000, 5},
        {5, -1, 1000, 5},
        {1ULL << 60, 1, UINT64_MAX, UINT64_MAX},  // would wrap to 0
        {(1ULL << 54) + 1, 1, UINT64_MAX, UINT64_MAX},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.amount);
        EXPECT_EQ(convUnifiedUnit2Bytes(r.amount, r.n, r.infinity), r.want);
    }
}

TEST(Units, ConvUnifiedUnit2BytesLogsUnderTrace)
{
    const std::string msg = "convUnifiedUnit2Bytes: actual value becomes too big, INFINITY will be used instead";
    vqtest::CaptureFd err(2);
    _vq_openlog("units_test", nullptr, 1, "LOG_DEBUG");

    logclass = 0;
    EXPECT_EQ(convUnifiedUnit2Bytes(3, 2, 1000000), 1000000u);
    EXPECT_EQ(err.text().find(msg), std::string::npos);

    logclass = LC_TRACE;
    EXPECT_EQ(convUnifiedUnit2Bytes(3, 2, 1000000), 1000000u);
    const std::string out = err.text();
    EXPECT_NE(out.find(msg), std::string::npos) << out;
    EXPECT_NE(out.find(" 7 "), std::string::npos) << out;  // at LOG_DEBUG
}

TEST(Units, AdjScaledIntValue)
{
    struct Row {
        int amount, unit, want, wantUnit;
    };
    const Row rows[] = {
        {1536, 1, 2, 2},  {1023, 1, 1023, 1}, {5000, 6, 5, 7}, {5000, 7, 5000, 7},
        {1048576 + 1536, 0, 1, 2}, {-5000, 1, -5000, 1}, {INT_MAX, 0, 2, 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.amount);
        int v = 0, u = 0;
        EXPECT_EQ(adjScaledIntValue(r.amount, r.unit, &v, &u), 0);
        EXPECT_EQ(v, r.want);
        EXPECT_EQ(u, r.wantUnit);
    }
}

TEST(Units, AdjScaledFloats)
{
    struct Row {
        int amount, unit;
        float want;
        int wantUnit;
    };
    const Row rows[] = {
        {1536, 1, 1.5f, 2},
        {1100, 1, 1.0f, 2},  // 1.07 truncated to one decimal
        {-5, 3, -5.0f, 3},
        {1023, 0, 1023.0f, 0},
        {INT_MAX, 7, static_cast<float>(INT_MAX), 7},  // unscaled at the top unit
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.amount);
        float v = 0;
        int u = 0;
        EXPECT_EQ(adjScaledInt2Float(r.amount, r.unit, &v, &u), 0);
        EXPECT_FLOAT_EQ(v, r.want);
        EXPECT_EQ(u, r.wantUnit);
    }

    float v = 0;
    int u = 0;
    EXPECT_EQ(adjScaledFloatValue(1100.0f, 1, &v, &u), 0);
    EXPECT_FLOAT_EQ(v, 1100.0f / 1024.0f);  // not truncated
    EXPECT_EQ(u, 2);
    adjScaledFloatValue(5000.0f, 7, &v, &u);
    EXPECT_FLOAT_EQ(v, 5000.0f);
    EXPECT_EQ(u, 7);
    adjScaledFloatValue(3.0f * 1024 * 1024 * 1024, 0, &v, &u);
    EXPECT_FLOAT_EQ(v, 3.0f);
    EXPECT_EQ(u, 3);
}

}  // namespace
