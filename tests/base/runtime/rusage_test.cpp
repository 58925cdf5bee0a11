// Portable resource usage: conversions, text form, reading and adding up.
#include "base/runtime/rusage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The values differ from field to field, so two swapped fields cannot go unnoticed. They are given
// by position and thus depend on the order in which vqdRusage declares its fields.
vqdRusage sequence() {
    // utime 1.5, stime 0.25, then 3, 4, … 19 for the 17 other fields.
    return vqdRusage{1.5, 0.25, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
}

std::string toText(const vqdRusage &ru, int *result = nullptr) {
    char *mem = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&mem, &len);
    int r = vqdRu2Str(f, &ru);
    // The stream's buffer and length are valid only after a flush or close, so the close comes
    // before the copy. The buffer is then the caller's to free.
    fclose(f);
    std::string s(mem, len);
    free(mem);
    if (result) *result = r;
    return s;
}

TEST(RusageText, WritesTheNineteenFields) {
    struct {
        vqdRusage ru;
        const char *text;
    } cases[] = {
        {sequence(), " 1.500000 0.250000 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"},
        {{0.1234567, 12, 2.5, 3.5, -0.4, 1e6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7.49},
         " 0.123457 12.000000 2 4 -0 1000000 0 0 0 0 0 0 0 0 0 0 0 0 7"},
    };
    // Times keep six decimals, while the other fields are rounded to whole numbers with ties going
    // to the even one: 2.5 gives 2 and 3.5 gives 4. A small negative value keeps its sign, so -0.4
    // becomes -0. The result is the number of characters written.
    for (const auto &c : cases) {
        int r = 0;
        EXPECT_EQ(toText(c.ru, &r), c.text);
        EXPECT_EQ(r, static_cast<int>(std::string(c.text).size()));
    }
    vqdRusage clean = sequence();
    cleanVqdRusage(&clean);
    EXPECT_EQ(toText(clean), " -1.000000 -1.000000 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(vqdRu2Str(nullptr, &clean), -1);
}

TEST(RusageText, ReadsNineteenNumbers) {
    vqdRusage ru{};
    int consumed = -7;
    const char *line = "  1.5 0.25 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 \"next\"";
    EXPECT_EQ(str2vqdRu(line, &ru, &consumed), 19);
    // Reading stops right after the 19, before the blank and the quoted word: 10 characters for
    // the two times, 7 * 2 for 3 to 9 and 10 * 3 for 10 to 19 make 54.
    EXPECT_EQ(consumed, 54);
    vqdRusage want = sequence();
    EXPECT_EQ(std::memcmp(&ru, &want, sizeof ru), 0);

    struct {
        const char *text;
        int fields;
    } shortCases[] = {
        {" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", 18},
        {" 1 2 x 4", 2},
        {"x", 0},
        {"", -1},
        {"   ", -1},
    };
    // The result counts the numbers read before the text stopped fitting, and is -1 when there was
    // nothing but blanks. The consumed length is set only after a full record, so -7 must survive
    // here.
    for (const auto &c : shortCases) {
        SCOPED_TRACE(c.text);
        consumed = -7;
        EXPECT_EQ(str2vqdRu(c.text, &ru, &consumed), c.fields);
        EXPECT_EQ(consumed, -7);
    }
    EXPECT_EQ(str2vqdRu(nullptr, &ru, &consumed), -1);
}

TEST(RusageText, TextRoundTrip) {
    vqdRusage ru = sequence();
    // Six decimals are what the text form carries, so this value comes back whole; a finer one
    // would return rounded.
    ru.utime = 12345.678901;
    ru.exutime = -1;
    std::string text = toText(ru);
    vqdRusage back{};
    int consumed = 0;
    ASSERT_EQ(str2vqdRu(text.c_str(), &back, &consumed), 19);
    EXPECT_EQ(consumed, static_cast<int>(text.size()));
    EXPECT_DOUBLE_EQ(back.utime, 12345.678901);
    EXPECT_EQ(back.maxrss, 3);
    EXPECT_EQ(back.exutime, -1);
}

TEST(RusageConvert, SystemRecordBothWays) {
    struct rusage u {};
    u.ru_utime = {1, 500000};
    u.ru_stime = {0, 250000};
    u.ru_maxrss = 3;
    u.ru_ixrss = 4;
    u.ru_idrss = 6;
    u.ru_isrss = 7;
    u.ru_minflt = 8;
    u.ru_majflt = 9;
    u.ru_nswap = 10;
    u.ru_inblock = 11;
    u.ru_oublock = 12;
    u.ru_msgsnd = 14;
    u.ru_msgrcv = 15;
    u.ru_nsignals = 16;
    u.ru_nvcsw = 17;
    u.ru_nivcsw = 18;
    vqdRusage v{};
    vq_ruunix2vqd(&u, &v);
    vqdRusage want = sequence();
    // The system record has no place for these three, so they become -1, the mark for a missing
    // value.
    want.ismrss = want.ioch = want.exutime = -1;
    EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0);

    struct rusage back;
    // Starting from -1 everywhere makes a field that the conversion does not write differ from u.
    cleanRusage(&back);
    vq_ruvqd2unix(&v, &back);
    EXPECT_EQ(std::memcmp(&back, &u, sizeof u), 0);
}

TEST(RusageConvert, ToSystemTruncatesAndClamps) {
    vqdRusage v = sequence();
    // Rounding this to microseconds would give 1000000, which is out of range for tv_usec;
    // truncation gives 2 s and 999999 us. Counts are cut toward zero as well (-3.7 becomes -3),
    // values beyond the range of long stop at its ends, and NaN becomes -1. 9.3e18 lies just above
    // the 64-bit maximum of about 9.22e18.
    v.utime = 2.9999999;
    v.stime = -1;
    v.maxrss = 7.9;
    v.minflt = -3.7;
    v.majflt = 1e30;
    v.nswap = -1e30;
    v.inblock = NAN;
    v.oublock = INFINITY;
    v.nvcsw = NAN;
    v.nivcsw = 9.3e18;
    struct rusage u;
    cleanRusage(&u);
    vq_ruvqd2unix(&v, &u);
    EXPECT_EQ(u.ru_utime.tv_sec, 2);
    EXPECT_EQ(u.ru_utime.tv_usec, 999999);
    EXPECT_EQ(u.ru_stime.tv_sec, -1);
    EXPECT_EQ(u.ru_stime.tv_usec, 0);
    EXPECT_EQ(u.ru_maxrss, 7);
    EXPECT_EQ(u.ru_minflt, -3);
    EXPECT_EQ(u.ru_majflt, LONG_MAX);
    EXPECT_EQ(u.ru_nswap, LONG_MIN);
    EXPECT_EQ(u.ru_inblock, -1);
    EXPECT_EQ(u.ru_oublock, LONG_MAX);
    EXPECT_EQ(u.ru_nvcsw, -1);
    EXPECT_EQ(u.ru_nivcsw, LONG_MAX);

    v.utime = 1e300;
    vq_ruvqd2unix(&v, &u);
    EXPECT_EQ(u.ru_utime.tv_sec, LONG_MAX);
    EXPECT_EQ(u.ru_utime.tv_usec, 0);
}

TEST(RusageConvert, CleanSystemRecord) {
    struct rusage u {};
    cleanRusage(&u);
    EXPECT_EQ(u.ru_utime.tv_sec, -1);
    EXPECT_EQ(u.ru_utime.tv_usec, -1);
    EXPECT_EQ(u.ru_stime.tv_sec, -1);
    EXPECT_EQ(u.ru_stime.tv_usec, -1);
    for (long f : {u.ru_maxrss, u.ru_ixrss, u.ru_idrss, u.ru_isrss, u.ru_minflt, u.ru_majflt, u.ru_nswap,
                   u.ru_inblock, u.ru_oublock, u.ru_msgsnd, u.ru_msgrcv, u.ru_nsignals, u.ru_nvcsw,
                   u.ru_nivcsw}) {
        EXPECT_EQ(f, -1);
    }
}

// A negative value means missing and zero means present. Two present values are added, a single
// present one is kept as it is, and of two missing ones the larger stays. A plain sum would turn
// -1 and 100 into 99 for maxrss.
TEST(RusageAdd, SumsPresentValuesAndKeepsTheOtherSide) {
    vqdRusage acc;
    cleanVqdRusage(&acc);
    vqdRusage add;
    cleanVqdRusage(&add);
    acc.utime = 1.25;
    add.utime = 2.5;   // both present: sum
    add.maxrss = 100;  // missing on the left
    acc.ixrss = 50;    // missing on the right
    acc.ismrss = 0;
    add.ismrss = 0;    // zeros are present values
    acc.idrss = -5;
    add.idrss = -2;    // both absent: the larger
    acc.exutime = 50;
    add.exutime = 100;
    vqdRusageAdd_(&acc, &add);
    EXPECT_EQ(acc.utime, 3.75);
    EXPECT_EQ(acc.maxrss, 100);
    EXPECT_EQ(acc.ixrss, 50);
    EXPECT_EQ(acc.ismrss, 0);
    EXPECT_EQ(acc.idrss, -2);
    EXPECT_EQ(acc.exutime, 150);
    EXPECT_EQ(acc.stime, -1);
    EXPECT_EQ(acc.nivcsw, -1);
}

}  // namespace
