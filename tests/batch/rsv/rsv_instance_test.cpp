// Instances of reservation windows, disabled days and the calendar texts,
// on a fixed clock under TZ=UTC.
#include "batch/rsv/rsv_instance.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"
#include "tests/batch/rsv/rsv_fixture.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"
#include "batch/rsv/rsv_time.h"
#include "batch/rsv/rsv_planner.h"

namespace {

using rsvtest::localTime;
using rsvtest::day;
using rsvtest::jan;

// The clock stands at 18:00 on 10 January, after an 8:0-17:0 window has closed, so for such a
// window the current instance is the one of the 11th. Entries never enter a table here; the
// fixture keeps them in a list and frees them itself.
class RsvInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        rsvtest::setClock(jan(10, 18));
        rsvtest::installHooks();
    }
    // Recurring by default; one-time windows pass RSV_OPT_USER alone. The fixture keeps ownership,
    // so callers must not free the result.
    RsvEnt *make(const char *window, int options = RSV_OPT_USER | RSV_OPT_RECURRING) {
        RsvEnt *e = RsvEnt_new(options, "alice", window);
        made.push_back(e);
        return e;
    }
    void TearDown() override {
        for (RsvEnt *e : made) rsvtest::freeEntry(e);
    }
    std::vector<RsvEnt *> made;
};

TEST_F(RsvInstanceTest, CurrentInstanceSkipsDisabledDays) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, int>> disabled;  // January days, from-to
        time_t begin;
    } cases[] = {
        {"no disabled day", {}, jan(11, 8)},
        {"tomorrow off", {{11, 11}}, jan(12, 8)},
        {"two days off", {{11, 12}}, jan(13, 8)},
        {"tomorrow and the fourth day off", {{11, 11}, {14, 14}}, jan(12, 8)},
        {"a past duration", {{2, 3}}, jan(11, 8)},
    };
    // Only disabled days that cover the candidate day matter. With the 11th and 12th off the
    // answer is the 13th; with the 11th and 14th off it is the 12th, before the second duration is
    // reached.
    for (const Case &c : cases) {
        RsvEnt *e = make("8:0-17:0");
        for (auto [from, to] : c.disabled) rsvtest::disable(e, day(2024, 1, from), day(2024, 1, to));
        time_t b = 0, en = 0;
        RsvEnt_getCurrentInstance(e, 1, &b, &en);
        EXPECT_EQ(b, c.begin) << c.what;
        EXPECT_EQ(en, c.begin + 9 * 3600) << c.what;
        // Not asked to use the list: tomorrow.
        RsvEnt_getCurrentInstance(e, 0, &b, nullptr);
        // Without the list the answer is the 11th in every row, even where that day is disabled.
        // The end pointer may be null.
        EXPECT_EQ(b, jan(11, 8)) << c.what;
    }

    time_t b = 0, en = 0;
    // Noon lies inside the window, so the running instance is returned, not the next one.
    RsvEnt_getCurrentInstanceAtTime(make("8:0-17:0"), 1, jan(10, 12), &b, &en);
    EXPECT_EQ(b, jan(10, 8));
    // The window crosses midnight: asked at 23:00, it begins at 22:00 the same day and ends at
    // 6:00 on the 11th.
    RsvEnt_getCurrentInstanceAtTime(make("22:0-6:0"), 1, jan(10, 23), &b, &en);
    EXPECT_EQ(b, jan(10, 22));
    EXPECT_EQ(en, jan(11, 6));
    // A one-time window is two epoch seconds joined by a dash. Both lie before the clock, yet they
    // are returned as they stand.
    std::string once = std::to_string(jan(2)) + "-" + std::to_string(jan(3));
    RsvEnt *oneTime = make(once.c_str(), RSV_OPT_USER);
    rsvtest::disable(oneTime, day(2024, 1, 2), day(2024, 1, 2));  // ignored: not recurring
    RsvEnt_getCurrentInstance(oneTime, 1, &b, &en);
    EXPECT_EQ(b, jan(2));
    EXPECT_EQ(en, jan(3));

    RsvEnt *next = make("8:0-17:0");
    rsvtest::disable(next, day(2024, 1, 11), day(2024, 1, 11));
    // Today's instance is over and the 11th is disabled, so the next one falls on the 12th.
    RsvEnt_getNextInstance(next, 1, &b, &en);
    EXPECT_EQ(b, jan(12, 8));
    EXPECT_EQ(en, jan(12, 17));

    vqtest::SyslogRecorder log;
    vqberrno = 0;
    // The text has a begin but no end, which sets 52 and logs the format error.
    RsvTimeWindow_getCurrentInstance("8:0", nullptr, jan(10), &b, &en);
    EXPECT_EQ(vqberrno, 52);
    EXPECT_TRUE(log.has("RsvTimeWindow_getCurrentInstanceAtTime: error in timeWindow format"));
    vqberrno = 0;
    RsvEnt_getCurrentInstance(nullptr, 1, &b, &en);
    EXPECT_EQ(vqberrno, 52);
}

TEST_F(RsvInstanceTest, DisabledDaysOfAWeek) {
    RsvEnt *e = make("8:0-17:0");
    rsvtest::disable(e, day(2024, 1, 6), day(2024, 1, 8));    // Saturday to Monday
    rsvtest::disable(e, day(2024, 1, 17), day(2024, 1, 19));  // Wednesday to Friday
    int flags[7];
    tmDay sun7 = day(2024, 1, 7), sun14 = day(2024, 1, 14);
    // The flags run from Sunday at index 0. The week of 7 to 13 January catches only Sunday and
    // Monday of the first duration; Saturday the 6th belongs to the week before.
    RsvEnt_getDisabledDaysOfWeek(&sun7, e, flags);
    EXPECT_EQ(std::vector<int>(flags, flags + 7), (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
    // In the week of 14 to 20 January, the 17th to 19th are indexes 3 to 5.
    RsvEnt_getDisabledDaysOfWeek(&sun14, e, flags);
    EXPECT_EQ(std::vector<int>(flags, flags + 7), (std::vector<int>{0, 0, 0, 1, 1, 1, 0}));
    // Takes the same Sunday and steps back a week itself, here across the year's end. Only
    // Saturday the 6th, index 6, is disabled.
    RsvEnt_getDisabledDaysOfPrevWeek(&sun7, e, flags);  // 31 December to 6 January
    EXPECT_EQ(std::vector<int>(flags, flags + 7), (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(RsvInstanceTest, DaysAndTexts) {
    struct Cmp {
        tmDay a, b;
        int orEqual, expected;
    } cmps[] = {
        {day(2024, 1, 1), day(2024, 1, 1), 0, 0},   {day(2024, 1, 1), day(2024, 1, 1), 1, 1},
        {day(2023, 12, 31), day(2024, 1, 1), 0, 1}, {day(2024, 1, 1), day(2023, 12, 31), 1, 0},
        {day(2024, 2, 1), day(2024, 1, 31), 0, 0},  {day(2024, 1, 30), day(2024, 1, 31), 0, 1},
    };
    // Year decides before month and month before day: 1 February is not earlier than 31 January
    // although its day number is smaller. The orEqual flag changes the answer only for equal days.
    for (const Cmp &c : cmps) EXPECT_EQ(tmDay_earlierThan(&c.a, &c.b, c.orEqual), c.expected);

    tmDay d{};
    EXPECT_EQ(tmDay_getDayFromTime(jan(10, 18), &d), 0);
    EXPECT_EQ(d.mday, 10);
    // Weekdays count from Sunday as 0, so Wednesday is 3.
    EXPECT_EQ(d.wday, 3);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(tmDay_getDayFromTime(jan(10), nullptr), -1);

    // Starts as a heap string because the calls below replace the text, and the last one is freed
    // here.
    char *text = strdup("old");
    tmDay jan1 = day(2024, 1, 1), jan5 = day(2024, 1, 5);
    // The same day at both ends gives a single date without a dash.
    setCalendarDayDuration(&jan1, &jan1, &text);
    EXPECT_STREQ(text, "Mon Jan 1 2024");
    setCalendarDayDuration(&jan1, &jan5, &text);
    EXPECT_STREQ(text, "Mon Jan 1 2024 - Fri Jan 5 2024");
    time_t b = jan(10, 10), e = jan(10, 11, 30);
    setCalendarTimeDuration(&b, &e, &text);
    EXPECT_STREQ(text, "Wed Jan 10 10:00:00 2024 - Wed Jan 10 11:30:00 2024");
    free(text);

    RsvEnt *rec = make("8:0-17:0");
    RsvEnt_setNextInstance(rec, &b, &e);
    EXPECT_STREQ(rec->nextInstance, "Wed Jan 10 10:00:00 2024 - Wed Jan 10 11:30:00 2024");
    RsvEnt *once = make("100-200", RSV_OPT_USER);
    // Only a recurring entry gets the text; for a one-time entry it stays empty.
    RsvEnt_setNextInstance(once, &b, &e);
    EXPECT_STREQ(once->nextInstance, "");
}

TEST_F(RsvInstanceTest, DisabledDaysFollowTheZonesCalendar) {
    // The instance after a disabled day begins on the next day, in zones
    // with daylight saving time, in winter and summer and on both sides of
    // each change; the planner of that week books the same days.
    struct Case {
        const char *zone;
        const char *window;
        int hour, minute;  // the window's begin
        int y, m, d;       // the disabled day; the next day is the instance's
    } cases[] = {
        {"America/New_York", "0:0-6:0", 0, 0, 2024, 1, 2},
        {"America/New_York", "0:30-6:0", 0, 30, 2024, 7, 2},
        {"America/New_York", "0:0-6:0", 0, 0, 2024, 3, 9},   // before the change of 10 March
        {"America/New_York", "0:0-6:0", 0, 0, 2024, 3, 10},  // the day of the change
        {"America/New_York", "0:30-6:0", 0, 30, 2024, 11, 2},
        {"America/New_York", "0:30-6:0", 0, 30, 2024, 11, 3},
        {"Europe/Berlin", "0:0-6:0", 0, 0, 2024, 1, 2},
        {"Europe/Berlin", "0:30-6:0", 0, 30, 2024, 7, 2},
        {"Europe/Berlin", "0:0-6:0", 0, 0, 2024, 3, 30},  // before the change of 31 March
        {"Europe/Berlin", "0:0-6:0", 0, 0, 2024, 3, 31},
        {"Europe/Berlin", "0:30-6:0", 0, 30, 2024, 10, 26},
        {"Europe/Berlin", "0:30-6:0", 0, 30, 2024, 10, 27},
    };
    vqtest::EnvGuard env;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.window + " " + std::to_string(c.m) + "/" + std::to_string(c.d));
        env.set("TZ", c.zone);
        // Makes the C library read the new TZ value; otherwise later conversions could still use
        // the previous row's zone.
        tzset();
        RsvEnt *e = make(c.window);
        tmDay off = day(c.y, c.m, c.d);
        rsvtest::disable(e, off, off);
        // The next day by the calendar, independently of the module.
        struct tm next {};
        next.tm_year = c.y - 1900;
        next.tm_mon = c.m - 1;
        // May pass the end of the month: 32 March becomes 1 April when mktime normalises the
        // fields, which are read back below.
        next.tm_mday = c.d + 1;
        // Noon keeps the calculation clear of the clock changes at night, and -1 below lets the
        // library decide on daylight saving time.
        next.tm_hour = 12;
        next.tm_isdst = -1;
        mktime(&next);
        const time_t expected = localTime(next.tm_year + 1900, next.tm_mon + 1, next.tm_mday, c.hour, c.minute);
        time_t b = 0, en = 0;
        // Asked at noon on the day before the disabled one, so the next begin would fall on the
        // disabled day and has to be passed over.
        RsvEnt_getCurrentInstanceAtTime(e, 1, localTime(c.y, c.m, c.d - 1, 12), &b, &en);
        EXPECT_EQ(b, expected);

        // The planners of the two days' weeks: nothing on the disabled day,
        // the instance on the next.
        const int interval = c.hour * 6 + c.minute / 10;
        tmDay week[2];
        Rsv_getWeek(localTime(c.y, c.m, c.d, 12), week);
        ResPlanner *p = ResPlanner_new("h", week);
        ResPlanner_applyWindow(p, c.window, Rsv_bookSlot, 1, e);
        // Slots are indexed by weekday and ten-minute interval: a begin at 0:30 gives 0 * 6 + 30 /
        // 10 = 3.
        EXPECT_EQ(p->slots[off.wday][interval], 0);
        ResPlanner_free(p);
        // The next day can fall in another week: 9 March 2024 is a Saturday and the 10th a Sunday.
        // So a fresh planner is built for the week of the expected begin.
        Rsv_getWeek(expected, week);
        p = ResPlanner_new("h", week);
        ResPlanner_applyWindow(p, c.window, Rsv_bookSlot, 1, e);
        EXPECT_EQ(p->slots[next.tm_wday][interval], 1);
        ResPlanner_free(p);
    }
    // Other tests count on UTC, so the zone is set back and read again.
    env.set("TZ", "UTC");
    tzset();
}

}  // namespace
