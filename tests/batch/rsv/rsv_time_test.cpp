// Time arithmetic of reservation windows, on a fixed clock under TZ=UTC.
#include "batch/rsv/rsv_time.h"

#include <gtest/gtest.h>

#include "batch/rsv/rsv_entry.h"
#include "tests/batch/rsv/rsv_fixture.h"
#include "tests/support/test_support.h"

namespace {

using rsvtest::jan;

// From the cases below, mode 1 gives the next occurrence, mode 2 the one a week or a day after
// that, and mode 3 the one in the current week or day even if it has passed.
struct OccurCase {
    const char *point;
    time_t given;
    int mode;
    int64_t expected;
};

TEST(RsvTime, NextOccurrenceOfPoints) {
    const time_t wed = rsvtest::kWed10, sun = jan(14, 8);
    // A point equal to the given time is treated in two ways: the weekly "3:10:0" on Wednesday at
    // 10:00 gives that same moment, while the daily "10:00" gives tomorrow.
    const OccurCase cases[] = {
        // weekly points from Wednesday 10:00
        {"3:9:0", wed, 1, jan(17, 9)},
        {"3:10:0", wed, 1, jan(10, 10)},
        {"3:11:0", wed, 1, jan(10, 11)},
        {"1:0:0", wed, 1, jan(15, 0)},
        {"7:8:0", wed, 1, jan(14, 8)},
        {"3:11:0", wed, 2, jan(17, 11)},
        {"3:9:0", wed, 3, jan(10, 9)},
        // Sunday written as 7 or 0
        {"7:10:0", sun, 1, jan(14, 10)},
        {"0:10:0", sun, 1, jan(14, 10)},
        {"7:7:0", sun, 1, jan(21, 7)},
        // daily points
        {"11:30", wed, 1, jan(10, 11, 30)},
        {"10:00", wed, 1, jan(11, 10)},
        {"9:30", wed, 1, jan(11, 9, 30)},
        {"11:30", wed, 2, jan(11, 11, 30)},
        {"9:30", wed, 3, jan(10, 9, 30)},
        {"17", wed, 1, jan(10, 17)},
        // epoch seconds pass through
        {"1704880800", wed, 1, 1704880800},
        {"4294967296", wed, 1, 4294967296LL},
    };
    for (const OccurCase &c : cases)
        EXPECT_EQ(Rsv_timeToOccurFromGivenTime(c.point, c.given, c.mode), c.expected)
            << c.point << " mode " << c.mode;
    EXPECT_EQ(Rsv_timeToOccurFromGivenTime(nullptr, wed, 1), -1);
}

TEST(RsvTime, DaylightSavingFlagOfTheGivenTime) {
    vqtest::EnvGuard env;
    env.set("TZ", "America/New_York");
    // The C library takes up a changed TZ for certain only after tzset, so the call has to follow
    // each change, including the one back to UTC at the end that the other tests rely on.
    tzset();
    // From Saturday 9 March 2024 12:00 EST the Sunday noon after the change
    // is built with standard time: 17:00 UTC, one day later to the second.
    const time_t saturdayNoon = 1710003600;
    // By the wall clock, Sunday noon in daylight time would be 16:00 UTC, only 82800 seconds on.
    // The flag of the given Saturday is kept instead, which gives 86400.
    EXPECT_EQ(Rsv_timeToOccurFromGivenTime("7:12:0", saturdayNoon, 1), saturdayNoon + 86400);
    tmDay week[2];
    Rsv_getWeek(saturdayNoon + 86400, week);
    EXPECT_EQ(week[0].mday, 10);
    EXPECT_EQ(week[0].month, 2);
    env.set("TZ", "UTC");
    tzset();
}

TEST(RsvTime, DurationsAndTimeLeft) {
    rsvtest::setClock(rsvtest::kWed10);
    // Monday 8:00 to Friday 17:00 is 4 days and 9 hours. The next two windows end before they
    // start, so they wrap: past midnight for 8 hours, and past the week's end from Friday 20:00 to
    // Monday 6:00.
    EXPECT_EQ(RsvTimeWindow_getDuration("1:8:0-5:17:0"), 4 * 86400 + 9 * 3600);
    EXPECT_EQ(RsvTimeWindow_getDuration("22:0-6:0"), 8 * 3600);
    EXPECT_EQ(RsvTimeWindow_getDuration("5:20:0-1:6:0"), 2 * 86400 + 10 * 3600);
    EXPECT_EQ(RsvTimeWindow_getDuration("1704880800-1704884400"), 3600);
    // A window without an end has the duration 0, as has a null one.
    EXPECT_EQ(RsvTimeWindow_getDuration("1:8:0"), 0);
    EXPECT_EQ(RsvTimeWindow_getDuration(nullptr), 0);

    RsvEnt *oneTime = RsvEnt_new(RSV_OPT_USER, "alice", "1704880000-1704884400");
    EXPECT_EQ(RsvEnt_getDuration(oneTime), 4400);
    // The clock stands at 1704880800, 800 seconds into the window, so 3600 of its 4400 seconds are
    // left.
    EXPECT_EQ(RsvEnt_getLeftTime(oneTime), 3600);
    RsvEnt *daily = RsvEnt_new(RSV_OPT_USER | RSV_OPT_RECURRING, "alice", "8:0-9:0");
    EXPECT_EQ(RsvEnt_getLeftTime(daily), 23 * 3600);  // tomorrow's 9:00
    // RsvEnt_destroy leaves the struct itself allocated, so free has to follow it, in this order.
    RsvEnt_destroy(oneTime);
    RsvEnt_destroy(daily);
    free(oneTime);
    free(daily);
}

// A week runs from Sunday to Saturday, and both ends must carry their own month and year: Monday 1
// January 2024 belongs to a week that starts on 31 December 2023. The first case is a Sunday,
// which opens its week and does not close the one before.
TEST(RsvTime, WeekOfAMoment) {
    struct Case {
        time_t t;
        tmDay sunday, saturday;
    } cases[] = {
        {jan(7, 12), rsvtest::day(2024, 1, 7), rsvtest::day(2024, 1, 13)},
        {jan(13, 23, 59), rsvtest::day(2024, 1, 7), rsvtest::day(2024, 1, 13)},
        {jan(1), rsvtest::day(2023, 12, 31), rsvtest::day(2024, 1, 6)},
        {1735603200 /* Tue 31 Dec 2024 */, rsvtest::day(2024, 12, 29), rsvtest::day(2025, 1, 4)},
    };
    for (const Case &c : cases) {
        tmDay week[2];
        Rsv_getWeek(c.t, week);
        for (int i = 0; i < 2; i++) {
            const tmDay &want = i == 0 ? c.sunday : c.saturday;
            EXPECT_EQ(week[i].mday, want.mday) << c.t;
            EXPECT_EQ(week[i].wday, i == 0 ? 0 : 6) << c.t;
            EXPECT_EQ(week[i].month, want.month) << c.t;
            EXPECT_EQ(week[i].year, want.year) << c.t;
        }
    }
    rsvtest::setClock(rsvtest::kWed10);
    // Rsv_thisWeek follows the fixed clock, so the week of Wednesday 10 January starts on the 7th.
    EXPECT_EQ(Rsv_thisWeek()[0].mday, 7);
}

}  // namespace
