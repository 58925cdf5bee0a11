// Begin and end time expressions of the commands' time options.
#include "base/wire/time_spec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

// Fixes the time zone to UTC, so that expressions read as local time can be compared with the
// timegm values from at().
class TimeSpec : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("TZ", "UTC");
        // The C library keeps its own copy of the zone settings; tzset makes it read the changed
        // TZ.
        tzset();
    }
    void TearDown() override { tzset(); }

    // Takes the full year and a month from 1 to 12, and converts both to the offsets struct tm
    // uses.
    static time_t at(int y, int mo, int d, int h, int mi, int s) {
        struct tm t {};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        return timegm(&t);
    }
    static struct tm nowTm() {
        time_t now = time(nullptr);
        struct tm t;
        gmtime_r(&now, &t);
        return t;
    }
    vqtest::EnvGuard env_;
};

TEST_F(TimeSpec, AbsoluteIntervals) {
    // Parts missing from an expression are filled from the current date, so the expected values
    // are built from it as well.
    struct tm n = nowTm();
    int y = n.tm_year + 1900, mo = n.tm_mon + 1;
    // Divisibility by 4 is enough from 1901 to 2099, because 2000 was a leap year.
    int feb = (y % 4 == 0) ? 29 : 28;
    // The separators decide what a number means: "5" is a day, "2/" a month and "2004/" a year. An
    // expression without a comma covers the whole unit it names.
    struct {
        const char *text;
        time_t begin, end;
    } cases[] = {
        {"5", at(y, mo, 5, 0, 0, 0), at(y, mo, 5, 23, 59, 59)},
        {"2/", at(y, 2, 1, 0, 0, 0), at(y, 2, feb, 23, 59, 59)},
        {"2004/", at(2004, 1, 1, 0, 0, 0), at(2004, 12, 31, 23, 59, 59)},
        {"2004/2/", at(2004, 2, 1, 0, 0, 0), at(2004, 2, 29, 23, 59, 59)},
        {"2005/2", at(2005, 2, 1, 0, 0, 0), at(2005, 2, 28, 23, 59, 59)},
        {"2005/3/4/10:30", at(2005, 3, 4, 10, 30, 0), at(2005, 3, 4, 10, 30, 0)},
        {"2005/3/4/10:", at(2005, 3, 4, 10, 0, 0), at(2005, 3, 4, 10, 59, 59)},
        {"3/4/10:", at(y, 3, 4, 10, 0, 0), at(y, 3, 4, 10, 59, 0)},
        {"2005/3/4/0", at(2005, 3, 4, 0, 0, 0), at(2005, 3, 4, 23, 59, 59)},
        {"2005/3/4", at(2005, 3, 4, 0, 0, 0), at(2005, 3, 4, 23, 59, 59)},
        {"1,2", at(y, mo, 1, 0, 0, 0), at(y, mo, 2, 23, 59, 59)},
        {"3/4/", at(y, 3, 4, 0, 0, 0), at(y, 3, 4, 23, 59, 59)},
    };
    for (const auto &c : cases) {
        // Preset to a value no case expects, so an element left unwritten is noticed.
        time_t iv[2] = {-5, -5};
        ASSERT_EQ(getBEtime(c.text, 't', iv), 0) << c.text;
        EXPECT_EQ(iv[0], c.begin) << c.text;
        EXPECT_EQ(iv[1], c.end) << c.text;
    }
}

TEST_F(TimeSpec, NowTodayAndRelative) {
    time_t iv[2];
    time_t before = time(nullptr);
    // An empty begin gives 0, and a dot stands for the current time.
    ASSERT_EQ(getBEtime(",.", 't', iv), 0);
    EXPECT_EQ(iv[0], 0);
    EXPECT_GE(iv[1], before);

    // "@" is today: as a begin it means midnight, as an end the last second of the day, 86399
    // seconds later. "@-2" goes back two whole days.
    ASSERT_EQ(getBEtime("@-2,@", 't', iv), 0);
    EXPECT_EQ(iv[0], getToday(0) - 2 * 86400);
    EXPECT_EQ(iv[1], getToday(1));
    EXPECT_EQ(getToday(1) - getToday(0), 86399);

    ASSERT_EQ(getBEtime("@,", 't', iv), 0);
    EXPECT_EQ(iv[0], getToday(0));

    before = time(nullptr);
    ASSERT_EQ(getBEtime(".-1:30,", 't', iv), 0);
    // 1:30 is 5400 seconds. The clock was read before the call, so the begin cannot be earlier
    // than that reading minus 5400.
    EXPECT_GE(iv[0], before - 5400);
    EXPECT_LE(iv[0], iv[1] - 5400);
}

TEST_F(TimeSpec, BadTexts) {
    const char *bad[] = {
        "1/2/3", "2/30",    "13/5", "5//6", "2005/3/4/5",    "2,1",    "1,2,3", "5.6", "a",
        "1 2",   "10:30/5", "24:",  ":60",  "2005/3/4/10::", ".-1/0,", "",      "1/0", "1/:3"};
    for (const char *t : bad) {
        time_t iv[2];
        // Cleared for each text, so that an error left by the previous one cannot pass the check.
        vqerrno = 0;
        EXPECT_EQ(getBEtime(t, 't', iv), -1) << t;
        EXPECT_EQ(vqerrno, 74) << t;
    }
}

TEST_F(TimeSpec, FieldChecks) {
    int y = 2004;
    EXPECT_EQ(checkYear(&y), 0);
    // checkYear rewrites its argument as years since 1900, 2004 becoming 104. It refuses the
    // two-digit 92 and the year 2039.
    EXPECT_EQ(y, 104);
    y = 92;
    EXPECT_EQ(checkYear(&y), -1);
    y = 2039;
    EXPECT_EQ(checkYear(&y), -1);
    EXPECT_EQ(checkTime(TS_FIELD_DAY, 0), -1);
    EXPECT_EQ(checkTime(TS_FIELD_HOUR, 23), 0);
    EXPECT_EQ(checkTime(3, 1), -1);
    const char *pos = nullptr;
    EXPECT_EQ(checkChar("12/3x", &pos), 0);
    // pos is left at the first character that is not accepted.
    EXPECT_EQ(*pos, 'x');
    const char *a, *b, *c;
    // With a single separator only the first position is set, and the second is null.
    checkThree("1/2", '/', &a, &b, &c);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

}  // namespace
