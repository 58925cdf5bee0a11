// Plain decimals read in place give exactly what strtod and strtof give
// (the same bits and the same length), and everything that is not plain is
// left to the C library; the usage record reader gives what its sscanf form
// gives, and so does its judge-only form.
#include "base/runtime/num_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "base/runtime/rusage.h"

namespace {

template <typename T>
void expectLikeLibrary(const std::string &text, bool plain) {
    T got = 7;
    const char *p = text.c_str();
    size_t took = sizeof(T) == sizeof(double)
                      ? scanPlainDouble_(p, p + text.size(), reinterpret_cast<double *>(&got))
                      : scanPlainFloat_(p, p + text.size(), reinterpret_cast<float *>(&got));
    if (!plain) {
        EXPECT_EQ(took, 0u) << text;
        EXPECT_EQ(got, 7) << text;
        return;
    }
    char *stop = nullptr;
    errno = 0;
    T want =
        sizeof(T) == sizeof(double) ? static_cast<T>(strtod(p, &stop)) : static_cast<T>(strtof(p, &stop));
    if (errno == ERANGE && (std::isinf(want) || want == 0)) {
        // Out of the type's range: left to the library.
        EXPECT_EQ(took, 0u) << text;
        return;
    }
    ASSERT_NE(took, 0u) << text;
    EXPECT_EQ(took, static_cast<size_t>(stop - p)) << text;
    EXPECT_EQ(memcmp(&got, &want, sizeof got), 0) << text << " " << got << " " << want;
}

TEST(NumScan, PlainFormsAndTheRest) {
    const struct {
        const char *text;
        bool plain;
    } cases[] = {
        {"0", true},
        {"-0", true},
        {"+1.5", true},
        {"  \t12.25 rest", true},
        {"5.", true},
        {".5", true},
        {"1e5", true},
        {"1E-5\n", true},
        {"1.5e+300", true},
        {"0.1", true},
        {"4096", true},
        {"-7.000000", true},
        {"2.2250738585072014e-308", true},
        {"4.9e-324", true},
        {"1.7976931348623157e308", true},
        {"123456789012345678901234567890", true},
        {"0.30000000000000004441", true},
        {"", false},
        {"   ", false},
        {"-", false},
        {"+", false},
        {".", false},
        {"e5", false},
        {"1e", false},
        {"1e+", false},
        {"1.5x", false},
        {"1,5", false},
        {"+-1", false},
        {"--1", false},
        {"inf", false},
        {"-inf", false},
        {"nan", false},
        {"0x10", false},
        {"1e999", false},
        {"-1e999", false},
        {"1e-999", false},
        {"1.5\"", false},
    };
    for (const auto &c : cases) {
        expectLikeLibrary<double>(c.text, c.plain);
    }
    // Ranges differ for single precision.
    for (const char *text : {"0", "-0", "1.5", "3.4028234e38", "1.17549435e-38", "1.4e-45", "60.0", "0.1"})
        expectLikeLibrary<float>(text, true);
    for (const char *text : {"3.5e38", "1e-50", "inf", "0x1p3"}) expectLikeLibrary<float>(text, false);
}

TEST(NumScan, RandomDigitsRoundAsTheLibraryRounds) {
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000; i++) {
        std::string s = rng() % 2 ? "-" : "";
        int digits = 1 + static_cast<int>(rng() % 25);
        for (int d = 0; d < digits; d++) s += static_cast<char>('0' + rng() % 10);
        if (rng() % 2) s.insert(1 + rng() % s.size(), ".");
        if (s == "-." || s == ".") continue;
        if (rng() % 3 == 0) s += "e" + std::to_string(static_cast<int>(rng() % 80) - 40);
        if (s.find_first_of("0123456789") == std::string::npos) continue;
        expectLikeLibrary<double>(s, true);
        expectLikeLibrary<float>(s, true);
    }
}

// Short numbers without an exponent are the common case and are converted
// by a division of exact values; around the limits of that (2^24 and 2^53,
// ten and twenty-two decimals) they still round as the library rounds.
TEST(NumScan, ShortDecimalsAtTheExactLimits) {
    for (const char *text : {"16777216", "16777217", "16777218", "1677721.7", "0.16777217", "0.0000000001",
                             "0.00000000001", "-0.1677721", "9007199254740992", "9007199254740993",
                             "0.9007199254740993", "900719925474099.3", "0.0000000000000000000001",
                             "0.00000000000000000000001", "99999999999999999", "8.5", "1.0", "-0.0"}) {
        expectLikeLibrary<double>(text, true);
        expectLikeLibrary<float>(text, true);
    }
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; i++) {
        // 6 to 9 digits for single precision, 14 to 18 for double, with a
        // point anywhere.
        const bool wide = rng() % 2 != 0;
        int digits = (wide ? 14 : 6) + static_cast<int>(rng() % 5);
        std::string s;
        for (int d = 0; d < digits; d++) s += static_cast<char>('0' + rng() % 10);
        s.insert(rng() % (s.size() + 1), ".");
        if (rng() % 2) s.insert(0, "-");
        expectLikeLibrary<double>(s, true);
        expectLikeLibrary<float>(s, true);
    }
}

TEST(NumScan, UsageRecordReadsAsItsScanForm) {
    // `plain`: all 19 numbers are of the plain form (a run the usage judge
    // passes over in one call).
    const struct {
        const char *text;
        bool plain;
    } cases[] = {
        {" 1.500000 0.250000 100 0 0 0 0 0 0 0 0 0 -1 -1 -1 -1 -1 -1 -1 \"next\"", true},
        {" 12.500000 3.125000 4096 0 -1 0 0 1250 3 0 16 8 -1 0 0 0 410 37 -1", true},
        // Not plain: read by the C library, with the same count and fields.
        {" inf 0x10 1e5 1.5e-3 -0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 x", false},
        {" 1 2 3", false},
        {" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19.5x", false},
        {" 1.5-2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", false},
        // Plain, whatever the values.
        {" 1e999 -1e999 1e-999 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19", true},
        {"   ", false},
        {"", false},
    };
    for (const auto &c : cases) {
        const char *text = c.text;
        vqdRusage want{}, got{};
        int wantCount = -5, gotCount = -5;
        int n = str2vqdRu(text, &want, &wantCount);
        std::string copy = std::string(text) + "trailing text the reader must not see";
        const char *end = copy.c_str() + strlen(text);
        EXPECT_EQ(str2vqdRuN_(copy.c_str(), end, &got, &gotCount), n) << text;
        EXPECT_EQ(gotCount, wantCount) << text;
        EXPECT_EQ(memcmp(&got, &want, sizeof got), 0) << text;
        int judgedCount = -5;
        EXPECT_EQ(str2vqdRuJudge_(copy.c_str(), end, &judgedCount), n) << text;
        EXPECT_EQ(judgedCount, wantCount) << text;
        const size_t run = scanPlainNumbers_(copy.c_str(), end, 19);
        if (c.plain) {
            EXPECT_EQ(n, 19) << text;
            EXPECT_EQ(static_cast<int>(run), wantCount) << text;
        } else {
            EXPECT_EQ(run, 0u) << text;
        }
    }
}

}  // namespace
