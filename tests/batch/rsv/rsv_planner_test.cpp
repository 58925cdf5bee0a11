// Weekly planners: windows applied to a planner, walks over a host's
// planner list, and the conversions of one-time windows into weeks.
#include "batch/rsv/rsv_planner.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/rsv/rsv_time.h"
#include "tests/batch/rsv/rsv_fixture.h"
#include "tests/support/test_support.h"

namespace {

using rsvtest::localTime;
using rsvtest::jan;

// Booked intervals: day, first interval, one past the last.
struct Range {
    int day, from, to;
};

// Checks every interval of the planner: `amount` inside the ranges, 0 elsewhere.
void expectBooked(const ResPlanner *p, const std::vector<Range> &ranges, int amount,
                  const std::string &what) {
    int want[RSV_DAYS][RSV_INTERVALS] = {};
    for (const Range &r : ranges)
        for (int i = r.from; i < r.to; i++) want[r.day][i] += amount;
    int wrong = 0;
    for (int d = 0; d < RSV_DAYS; d++)
        for (int i = 0; i < RSV_INTERVALS; i++)
            if (p->slots[d][i] != want[d][i] && wrong++ < 3)
                ADD_FAILURE() << what << ": day " << d << " interval " << i << " holds " << p->slots[d][i]
                              << ", expected " << want[d][i];
}

std::vector<Range> everyDay(int from, int to) {
    std::vector<Range> r;
    for (int d = 0; d < 7; d++) r.push_back({d, from, to});
    return r;
}

TEST(ResPlanner, WindowsBookTheirIntervals) {
    struct Case {
        const char *window;
        std::vector<Range> ranges;
    } cases[] = {
        {"1:8:0-1:12:0", {{1, 48, 72}}},
        {"1:8:05-1:12:01", {{1, 48, 73}}},
        {"22:0-6:0",
         [] {
             auto r = everyDay(132, 144);
             auto m = everyDay(0, 36);
             r.insert(r.end(), m.begin(), m.end());
             return r;
         }()},
        {"8:0-17:0", everyDay(48, 102)},
        {"5:20:0-1:6:0", {{5, 120, 144}, {6, 0, 144}, {0, 0, 144}, {1, 0, 36}}},
        {"7:9:5-0:0:0",
         {{0, 54, 144}, {1, 0, 144}, {2, 0, 144}, {3, 0, 144}, {4, 0, 144}, {5, 0, 144}, {6, 0, 144}}},
        {"0:0:0-3:10:0", {{0, 0, 144}, {1, 0, 144}, {2, 0, 144}, {3, 0, 60}}},
        {"0:0:0-0:0:0", everyDay(0, 144)},
        {"0:0:0-6:24:0", everyDay(0, 144)},
    };
    for (const Case &c : cases) {
        ResPlanner *p = ResPlanner_new("hostA", nullptr);
        EXPECT_EQ(ResPlanner_applyWindow(p, c.window, Rsv_bookSlot, 4, nullptr), 0);
        expectBooked(p, c.ranges, 4, c.window);
        ResPlanner_applyWindow(p, c.window, Rsv_unbookSlot, 4, nullptr);
        expectBooked(p, {}, 0, std::string("unbooked ") + c.window);
        ResPlanner_free(p);
    }
    ResPlanner *p = ResPlanner_new("hostA", nullptr);
    EXPECT_EQ(ResPlanner_applyWindow(p, "1:8:0", Rsv_bookSlot, 1, nullptr), -1);
    EXPECT_STREQ(p->title, "Resource Weekly Planner for host <hostA>");
    ResPlanner_free(p);
}

TEST(ResPlanner, DisabledDaysOfADatedWeek) {
    rsvtest::installHooks();
    tmDay week[2];
    Rsv_getWeek(jan(7), week);  // Sunday 7 to Saturday 13 January 2024

    // Daily 22:00-6:00 with Wednesday disabled: Wednesday night and Thursday
    // morning stay free, Wednesday morning (Tuesday's instance) is booked.
    RsvEnt *daily = rsvtest::entry("alice#0", RSV_OPT_USER | RSV_OPT_RECURRING, "22:0-6:0", {"hostA"}, 1);
    rsvtest::disable(daily, rsvtest::day(2024, 1, 10), rsvtest::day(2024, 1, 10));
    ResPlanner *p = ResPlanner_new("hostA", week);
    ResPlanner_applyWindow(p, daily->timeWindow, Rsv_bookSlot, 2, daily);
    std::vector<Range> want;
    for (int d = 0; d < 7; d++) {
        if (d != 3) want.push_back({d, 132, 144});
        if (d != 4) want.push_back({d, 0, 36});
    }
    expectBooked(p, want, 2, "daily");
    // The undated planner ignores disabled days.
    ResPlanner *undated = ResPlanner_new("hostA", nullptr);
    ResPlanner_applyWindow(undated, daily->timeWindow, Rsv_bookSlot, 2, daily);
    EXPECT_EQ(undated->slots[3][140], 2);

    // Weekly Friday 20:00 to Monday 6:00 with the previous Friday disabled:
    // Sunday and Monday belong to that instance and stay free.
    RsvEnt *weekly =
        rsvtest::entry("alice#1", RSV_OPT_USER | RSV_OPT_RECURRING, "5:20:0-1:6:0", {"hostA"}, 1);
    rsvtest::disable(weekly, rsvtest::day(2024, 1, 5), rsvtest::day(2024, 1, 5));
    ResPlanner *q = ResPlanner_new("hostA", week);
    ResPlanner_applyWindow(q, weekly->timeWindow, Rsv_bookSlot, 1, weekly);
    expectBooked(q, {{5, 120, 144}, {6, 0, 144}}, 1, "weekly");
    // This week's Friday disabled instead: only the previous instance's part.
    RsvEnt *weekly2 =
        rsvtest::entry("alice#2", RSV_OPT_USER | RSV_OPT_RECURRING, "5:20:0-1:6:0", {"hostA"}, 1);
    rsvtest::disable(weekly2, rsvtest::day(2024, 1, 12), rsvtest::day(2024, 1, 12));
    ResPlanner *r = ResPlanner_new("hostA", week);
    ResPlanner_applyWindow(r, weekly2->timeWindow, Rsv_bookSlot, 1, weekly2);
    expectBooked(r, {{0, 0, 144}, {1, 0, 36}}, 1, "weekly, this Friday off");

    for (ResPlanner *x : {p, undated, q, r}) ResPlanner_free(x);
    for (RsvEnt *e : {daily, weekly, weekly2}) {
        RsvEnt_destroy(e);
        free(e);
    }
}

TEST(ResPlanner, OneTimeWindowsInWeeks) {
    rsvtest::installHooks();
    // Thursday 11 January 10:00 to Tuesday 16 January 10:00
    std::string window = std::to_string(jan(11, 10)) + "-" + std::to_string(jan(16, 10));
    int n = 0;
    tmDay *weeks = RsvTimeWindow_getWeeks(window.c_str(), &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(weeks[0].mday, 7);
    EXPECT_EQ(weeks[2].mday, 14);
    char *first = RsvTimeWindow_toWeekWindow(&weeks[0], window.c_str());
    char *second = RsvTimeWindow_toWeekWindow(&weeks[2], window.c_str());
    EXPECT_STREQ(first, "4:10:0-0:0:0");
    EXPECT_STREQ(second, "0:0:0-2:10:0");
    free(first);
    free(second);
    free(weeks);

    std::string inside = std::to_string(jan(11, 10)) + "-" + std::to_string(jan(11, 12));
    weeks = RsvTimeWindow_getWeeks(inside.c_str(), &n);
    ASSERT_EQ(n, 1);
    char *own = RsvTimeWindow_toWeekWindow(&weeks[0], inside.c_str());
    EXPECT_STREQ(own, "4:10:0-4:12:0");
    free(own);
    free(weeks);
    std::string backwards = std::to_string(jan(3)) + "-" + std::to_string(jan(2));
    EXPECT_EQ(RsvTimeWindow_getWeeks(backwards.c_str(), &n), nullptr);
    EXPECT_EQ(n, 0);

    EXPECT_STREQ(RsvTime_toVqdTimexpr(jan(14, 9, 5)), "7:9:5");
    EXPECT_STREQ(RsvTime_toVqdTimexpr(jan(15)), "1:0:0");
}

// The Sundays of the weeks that the local days from `from` to `to` touch,
// day by day through the calendar, and before the packed date `limit`.
std::vector<tmDay> sundaysBetween(time_t from, time_t to, int limit = 2147483647) {
    std::vector<tmDay> out;
    struct tm t {};
    localtime_r(&from, &t);
    struct tm last {};
    localtime_r(&to, &last);
    t.tm_hour = 12;
    t.tm_min = t.tm_sec = 0;
    for (;;) {
        t.tm_isdst = -1;
        mktime(&t);
        if (t.tm_year > last.tm_year || (t.tm_year == last.tm_year && t.tm_yday > last.tm_yday)) break;
        struct tm s = t;
        s.tm_mday -= s.tm_wday;
        s.tm_isdst = -1;
        mktime(&s);
        tmDay sunday{s.tm_mday, 0, s.tm_mon, s.tm_year + 1900};
        if (sunday.year * 10000 + sunday.month * 100 + sunday.mday >= limit) break;
        if (out.empty() || !tmDay_equal(&out.back(), &sunday)) out.push_back(sunday);
        t.tm_mday++;
    }
    return out;
}

void expectWeeks(const char *window, const std::vector<tmDay> &want) {
    int n = 0;
    tmDay *weeks = RsvTimeWindow_getWeeks(window, &n);
    ASSERT_EQ(n, static_cast<int>(want.size())) << window;
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(tmDay_equal(&weeks[2 * i], &want[i]), 1)
            << window << " week " << i << ": " << weeks[2 * i].month + 1 << "/" << weeks[2 * i].mday << " for "
            << want[i].month + 1 << "/" << want[i].mday;
        EXPECT_EQ(weeks[2 * i + 1].wday, 6);
    }
    free(weeks);
}

TEST(ResPlanner, OneTimeWindowsFollowCalendarWeeksAcrossDaylightSaving) {
    rsvtest::installHooks();
    struct Case {
        const char *zone;
        int y1, m1, d1, h1, min1;
        int y2, m2, d2, h2;
    } cases[] = {
        {"America/New_York", 2024, 10, 27, 0, 30, 2024, 11, 13, 12},  // over the change of 3 November
        {"America/New_York", 2024, 3, 2, 23, 30, 2024, 3, 20, 12},    // over the change of 10 March
        {"America/New_York", 2024, 1, 6, 23, 30, 2024, 1, 24, 12},    // no change
        {"Europe/Berlin", 2024, 10, 27, 0, 30, 2024, 11, 13, 12},     // over the change of 27 October
        {"Europe/Berlin", 2024, 3, 30, 23, 30, 2024, 4, 17, 12},      // over the change of 31 March
        {"Europe/Berlin", 2024, 7, 6, 23, 30, 2024, 7, 24, 12},       // no change
    };
    vqtest::EnvGuard env;
    for (const Case &c : cases) {
        env.set("TZ", c.zone);
        tzset();
        const time_t t1 = localTime(c.y1, c.m1, c.d1, c.h1, c.min1), t2 = localTime(c.y2, c.m2, c.d2, c.h2);
        const std::string window = std::to_string(t1) + "-" + std::to_string(t2);
        SCOPED_TRACE(std::string(c.zone) + " " + window);
        const std::vector<tmDay> want = sundaysBetween(t1, t2);
        expectWeeks(window.c_str(), want);

        // Booked once in every week it touches, up to its last day.
        RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
        RsvTimeTbl_restoreEntry(tbl, rsvtest::entry("a#0", RSV_OPT_USER, window.c_str(), {"h"}, 1));
        ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, "h");
        ASSERT_EQ(list->numEnts, 1 + static_cast<int>(want.size()));
        size_t i = 0;
        for (listEntry *e = list->forw->forw; e != list; e = e->forw, i++) {
            auto *p = static_cast<ResPlanner *>(e);
            EXPECT_EQ(tmDay_equal(&p->week[0], &want[i]), 1) << "planner " << i;
            int peak = 0;
            for (int d = 0; d < RSV_DAYS; d++)
                for (int k = 0; k < RSV_INTERVALS; k++) peak = std::max(peak, p->slots[d][k]);
            EXPECT_EQ(peak, 1) << "planner " << i;
        }
        struct tm end {};
        localtime_r(&t2, &end);
        auto *last = static_cast<ResPlanner *>(list->back);
        EXPECT_EQ(last->slots[end.tm_wday][end.tm_hour * 6 - 1], 1);
        EXPECT_EQ(last->slots[end.tm_wday][end.tm_hour * 6], 0);
        rsvtest::freeTable(tbl);
    }
    env.set("TZ", "UTC");
    tzset();
}

TEST(ResPlanner, FarWindowsAreCutToTenYearsOfWeeks) {
    // Planners reach the weeks whose Sunday comes before the Sunday of the
    // current week ten years on: with the clock on Wednesday 10 January
    // 2024, before 7 January 2034.
    rsvtest::setClock(rsvtest::kWed10);
    rsvtest::installHooks();
    const int limit = 2034 * 10000 + 0 * 100 + 7;
    vqtest::EnvGuard env;
    for (const char *zone : {"America/New_York", "Europe/Berlin"}) {
        env.set("TZ", zone);
        tzset();
        for (time_t from : {localTime(2033, 12, 27, 12), localTime(2024, 1, 11, 12)}) {
            const time_t farEnd = localTime(9999, 12, 31, 12);
            const std::vector<tmDay> want = sundaysBetween(from, farEnd, limit);
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(from));
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(want.back().year * 10000 + want.back().month * 100 + want.back().mday, 2034 * 10000 + 1);
            for (const std::string &end : {std::to_string(farEnd), std::string("1000000000000000"),
                                           std::string("9223372036854775807")})
                expectWeeks((std::to_string(from) + "-" + end).c_str(), want);
        }
        // Wholly beyond: no week at all.
        int n = 0;
        const std::string beyond = std::to_string(localTime(2034, 1, 9)) + "-" + std::to_string(localTime(2034, 2, 1));
        EXPECT_EQ(RsvTimeWindow_getWeeks(beyond.c_str(), &n), nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(RsvTimeWindow_getWeeks("1000000000000000-2000000000000000", &n), nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(Rsv_beyondPlanners(localTime(2034, 1, 7, 23)), 0);  // a Saturday: the week of 1 January
        EXPECT_EQ(Rsv_beyondPlanners(localTime(2034, 1, 8, 0)), 1);
    }
    env.set("TZ", "UTC");
    tzset();
}

TEST(ResPlanner, WalksFindEachWeeksPlannerOnce) {
    rsvtest::installHooks();
    RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
    // Two hundred one-time reservations on one host, each over two weeks,
    // booked latest first, so that every week is met twice in a shuffled
    // order.
    const int kWeek = 7 * 86400;
    for (int i = 199; i >= 0; i--) {
        std::string window =
            std::to_string(jan(3) + i * kWeek) + "-" + std::to_string(jan(3) + (i + 1) * kWeek);
        std::string id = "r#" + std::to_string(i);
        RsvTimeTbl_restoreEntry(tbl, rsvtest::entry(id.c_str(), RSV_OPT_USER, window.c_str(), {"hostA"}, 1));
    }
    ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, "hostA");
    ASSERT_EQ(list->numEnts, 1 + 201);  // the undated planner and one per week
    // Week k (k weeks after the one of Sunday 31 December 2023) holds
    // reservation k - 1 on its Monday and reservation k on its Thursday.
    std::vector<int> seen(201, 0);
    int checked = 0;
    for (listEntry *e = list->forw->forw; e != list; e = e->forw) {
        auto *p = static_cast<ResPlanner *>(e);
        struct tm t {};
        t.tm_year = p->week[0].year - 1900;
        t.tm_mon = p->week[0].month;
        t.tm_mday = p->week[0].mday;
        long k = static_cast<long>((timegm(&t) - (jan(1) - 86400)) / kWeek);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 200);
        seen[static_cast<size_t>(k)]++;
        EXPECT_EQ(p->slots[1][0], k >= 1 ? 1 : 0) << "week " << k;
        EXPECT_EQ(p->slots[4][0], k <= 199 ? 1 : 0) << "week " << k;
        checked++;
    }
    EXPECT_EQ(seen, std::vector<int>(201, 1));
    EXPECT_EQ(checked, 201);

    // A list outside the table is searched as well: walking the same window
    // twice makes its planners once.
    ResPlannerList *loose = listCreate("loose");
    std::string window = std::to_string(jan(3)) + "-" + std::to_string(jan(30));
    EXPECT_EQ(ResPlannerList_walk(loose, tbl, "hostB", window.c_str(), 0, Rsv_bookSlot, 2, 1, nullptr), 5);
    EXPECT_EQ(ResPlannerList_walk(loose, tbl, "hostB", window.c_str(), 0, Rsv_bookSlot, 2, 1, nullptr), 5);
    ASSERT_EQ(loose->numEnts, 5);
    EXPECT_EQ(static_cast<ResPlanner *>(loose->forw->forw)->slots[3][0], 4);
    rsvtest::freePlannerList(loose);
    rsvtest::freeTable(tbl);
    RsvId_reset();
}

TEST(ResPlanner, RestoreBooksAndUnbookingClears) {
    rsvtest::installHooks();
    RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
    RsvEnt *weekly =
        rsvtest::entry("alice#0", RSV_OPT_USER | RSV_OPT_RECURRING, "1:8:0-1:12:0", {"hostA"}, 2);
    RsvTimeTbl_restoreEntry(tbl, weekly);
    ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, "hostA");
    ASSERT_EQ(list->numEnts, 1);
    EXPECT_STREQ(list->name, "Planner list for host <hostA>");

    std::string window = std::to_string(jan(11, 10)) + "-" + std::to_string(jan(16, 10));
    RsvEnt *once = rsvtest::entry("bob#0", RSV_OPT_USER, window.c_str(), {"hostA"}, 3, "bob");
    RsvTimeTbl_restoreEntry(tbl, once);
    ASSERT_EQ(list->numEnts, 3);
    auto *undated = static_cast<ResPlanner *>(list->forw);
    auto *w1 = static_cast<ResPlanner *>(undated->forw);
    auto *w2 = static_cast<ResPlanner *>(w1->forw);
    expectBooked(undated, {{1, 48, 72}}, 2, "undated");
    // The dated planners carry the recurring booking too.
    EXPECT_EQ(w1->week[0].mday, 7);
    EXPECT_EQ(w1->slots[1][50], 2);
    EXPECT_EQ(w1->slots[4][59], 0);
    EXPECT_EQ(w1->slots[4][60], 3);
    EXPECT_EQ(w1->slots[6][143], 3);
    EXPECT_EQ(w2->week[0].mday, 14);
    EXPECT_EQ(w2->slots[1][50], 5);
    EXPECT_EQ(w2->slots[2][59], 3);
    EXPECT_EQ(w2->slots[2][60], 0);

    // A second reservation in the same week books into the same planner.
    std::string sameWeek = std::to_string(jan(12, 0)) + "-" + std::to_string(jan(12, 1));
    RsvEnt *again = rsvtest::entry("bob#1", RSV_OPT_USER, sameWeek.c_str(), {"hostA"}, 1, "bob");
    RsvTimeTbl_restoreEntry(tbl, again);
    EXPECT_EQ(list->numEnts, 3);
    EXPECT_EQ(w1->slots[5][0], 4);
    EXPECT_EQ(RsvTimeTbl_getEntry(tbl, "bob#1"), again);

    // A peak over a week without planner sees the recurring reservation and
    // leaves the list alone.
    int32_t peak = 0;
    std::string later = std::to_string(jan(22, 0)) + "-" + std::to_string(jan(22, 23));
    EXPECT_EQ(ResPlannerList_walk(list, tbl, "hostA", later.c_str(), 0, Rsv_peakSlot,
                                  static_cast<int64_t>(reinterpret_cast<intptr_t>(&peak)), 0, nullptr),
              1);
    EXPECT_EQ(peak, 2);
    EXPECT_EQ(list->numEnts, 3);

    // Unbooking every reservation returns every planner to 0.
    for (RsvEnt *e : {once, again, weekly})
        ResPlannerList_walk(list, tbl, "hostA", e->timeWindow, (e->options & RSV_OPT_RECURRING) ? 1 : 0,
                            Rsv_unbookSlot, e->alloc[0].numSlots, 0, e);
    for (listEntry *e = list->forw; e != list; e = e->forw)
        expectBooked(static_cast<ResPlanner *>(e), {}, 0, "after unbooking");
    rsvtest::freeTable(tbl);
    RsvId_reset();
}

}  // namespace
