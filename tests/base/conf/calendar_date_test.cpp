#include "base/conf/calendar_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

class CalendarDate : public ::testing::Test {
protected:
    void SetUp() override {
        const char *tz = getenv("TZ");
        savedTz = tz != nullptr ? tz : "";
        hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string savedTz;
    bool hadTz = false;
};

}  // namespace

TEST_F(CalendarDate, PackingAndText) {
    EXPECT_EQ(dateToInt(2008, 11, 25), 20081125);
    EXPECT_EQ(timeToInt(8, 30), 830);
    EXPECT_STREQ(intToDate(20081125), "Thu Dec 25 2008");
    EXPECT_STREQ(intToDate(20000000 + 0 * 100 + 1), "Sat Jan  1 2000");
    EXPECT_STREQ(intToDate(17530001), "Mon Jan  1 1753");
    EXPECT_STREQ(intToDate(0), "    -          ");
    EXPECT_STREQ(intToDate(2147483647), "    -          ");
    EXPECT_STREQ(intToDate(20081225), "    -          ");  // month 12 does not exist
    EXPECT_STREQ(intToDate(20089901), "    -          ");
}

TEST_F(CalendarDate, Stepping) {
    const int cases[][3] = {
        {20080128, 1, 20080129},  // 2008 is a leap year
        {20080128, 2, 20080201},    {20081131, 1, 20090001},           {20090001, -1, 20081131},
        {20090001, 0, 20090001},    {19000128, 1, 19000201},  // 1900 is not a leap year
        {20000128, 1, 20000129},                              // 2000 is
        {17000128, 1, 17000129},                              // and so is 1700, before 1753
        {20080130, 1, 20080201},                              // 30 February steps into March
        {20080001, 366, 20090001},  {20080001, 3653, 20180001},        {20180001, -3653, 20080001},
        {20081131, -366, 20071131}, {21470001, 400000000, 2147483647},  // beyond the packed range
        {10001, -1000000, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(nextDays(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    // Long steps agree with single ones.
    int d = 20071131;
    for (int i = 0; i < 800; ++i) d = nextDays(d, 1);
    EXPECT_EQ(d, nextDays(20071131, 800));
}

TEST_F(CalendarDate, WeekdaysAndCounts) {
    EXPECT_EQ(dayInWeek(25, 11, 2008), 4);
    EXPECT_EQ(dayInWeek(1, 0, 2000), 6);
    EXPECT_EQ(dayInYear(25, 11, 2008), 360);
    EXPECT_EQ(dayInYear(1, 2, 2007), 60);
    EXPECT_EQ(evalNumWeeks(20000001, 20001131), 54);
    EXPECT_EQ(evalNumWeeks(20081103, 20081103), 1);  // a Wednesday
    EXPECT_EQ(evalNumWeeks(20081103, 20081109), 2);  // Wednesday to Tuesday
    EXPECT_EQ(evalNumWeeks(20081107, 20081113), 1);  // Sunday to Saturday
    EXPECT_EQ(evalNumWeeks(20081113, 20081107), 0);
    EXPECT_EQ(evalNumMonths(20080015, 20080201), 3);
    EXPECT_EQ(evalNumMonths(20071101, 20080001), 2);
}

TEST_F(CalendarDate, LocalDates) {
    const time_t t = 1230201000;  // 2008-12-25 10:30:00 UTC
    EXPECT_EQ(getNowday(t), 20081125);
    EXPECT_EQ(getNow(t), 1030);
    int today = getToday();
    EXPECT_EQ(today, getNowday(time(nullptr)));
}
