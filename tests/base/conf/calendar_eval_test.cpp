/*
 * Parses calendar expressions and checks the days they give inside a window, then the last,
 * current and next days worked out from today's date. Dates are plain ints, year * 10000 + month *
 * 100 + day with January as month 0, so 20081101 is 1 December 2008. Expression texts write months
 * from 1, which is why a text and its expected value differ by one month. The table tests go
 * through one fixture helper that parses, evaluates, frees and returns a vector. The scanner state
 * and the fiscal start month are global, so the fixture puts them back around each test.
 */
#include "base/conf/calendar_eval.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/conf/calendar_date.h"
#include "base/conf/calendar_parse.h"
#include "base/conf/expr_scanner.h"

namespace {

using Dates = std::vector<int>;

class CalendarEval : public ::testing::Test {
protected:
    void SetUp() override { exprScannerReset(); }
    // One test sets FY_MONTH to 0. Putting 7 back here keeps later tests in the same process from
    // seeing fiscal years that begin in January, even when that test fails halfway.
    void TearDown() override {
        FY_MONTH = 7;
        exprScannerReset();
        collectFreeSet();
    }
    // Both ends of the window count. The array is the caller's to free, and it must be null
    // exactly when the count is 0; the vector built from it is then empty. A text that does not
    // parse is reported with yyerr and carries on as a null tree, which evaluates to no days, so a
    // table loop still reaches its other rows.
    Dates days(const char *text, int from, int to) {
        calExprNode *n = calCreate(text, "alice");
        EXPECT_NE(n, nullptr) << text << ": " << yyerr;
        int *arr = nullptr;
        int count = getCalExprOccs(n, from, to, &arr);
        Dates out(arr, arr + count);
        EXPECT_EQ(count == 0, arr == nullptr);
        free(arr);
        freeCalExpr(n);
        return out;
    }
};

// Months count from 0 and roll over into the next year: (2008, 7, 12) gives 1 August 2008 up to 1
// July 2009.
Dates firstOfMonths(int year, int month, int count) {
    Dates out;
    for (int i = 0; i < count; ++i, ++month) {
        if (month == 12) {
            month = 0;
            ++year;
        }
        out.push_back(dateToInt(year, month, 1));
    }
    return out;
}

}  // namespace

// An OR joins the results of its sides without removing repeats, so "mon || mon" lists 1 December
// twice. AND and OR have no precedence between them: "mon && mon || tue" reads as mon && (mon ||
// tue) and leaves out Tuesday the 2nd.
TEST_F(CalendarEval, WindowResults) {
    // A selector is (first, last, step), and negative positions count from the end. With no year
    // part the window itself is the period, so mon(1) from 3 December is the 8th, not the 1st. In
    // a 30-day window day(-1,1,-10) picks days 30, 20 and 10, and the result is still in ascending
    // order.
    struct Case {
        const char *text;
        int from, to;
        Dates expected;
    };
    // 1 December 2008 (20081101) is a Monday.
    const Case cases[] = {
        {"mon", 20081101, 20081114, {20081101, 20081108}},
        {"!mon", 20081101, 20081107, {20081102, 20081103, 20081104, 20081105, 20081106, 20081107}},
        {"mon || mon", 20081101, 20081107, {20081101, 20081101}},
        {"mon && mon || tue", 20081101, 20081107, {20081101}},
        {"mon(1)", 20081103, 20081131, {20081108}},
        {"mon(-1)", 20081103, 20081131, {20081129}},
        {"day(-1)", 20081103, 20081131, {20081131}},
        {"day(1,-1,10)", 20081101, 20081130, {20081101, 20081111, 20081121}},
        {"day(1,5,0)", 20081101, 20081130, {20081101}},  // a step of 0 takes the first only
        {"day(-1,1,-10)", 20081101, 20081130, {20081110, 20081120, 20081130}},
        {"mon-wed", 20081101, 20081107, {20081101, 20081102, 20081103}},
        {"15-17", 20081101, 20081131, {20081115, 20081116, 20081117}},
        {"*:quarter(-1):day(1)", 20080001, 20091131, {20080901, 20090901}},
        {"*:quarter(1,4,2):day(1)", 20080001, 20081131, {20080001, 20080601}},
        {"*:month(2):day(-1)", 20080001, 20081131, {20080129}},
        {"2008:feb,dec:1", 20070001, 20101131, {20080101, 20081101}},
        {"*:nov-:29,30", 20080001, 20081131, {20081029, 20081030, 20081129, 20081130}},
        {"(2008/12/25, 2009/1/1)", 20081101, 20081131, {20081125}},
        {"(2008/2/30)", 20080001, 20081131, {20080130}},
        {"mon && (2008/2/30)", 20080001, 20081131, {}},
        {"range(2008/12/30,2009/1/2):*", 20081101, 20091131, {20081130, 20081131, 20090001, 20090002}},
        {"range(2008/12/30):mon", 20081128, 20090010, {20090005}},
        {"range(1900/1/1):day(1)", 20080001, 20081131, {}},  // the range starts long before the window
        {"yy(2009,2007,-1):jan:1", 20080001, 20081131, {20080001}},
        {"yy(*,1900,-1):jan:1", 20080001, 20081131, {20080001}},
        {"yy(2008,2010,0):jan:1", 20060001, 20121131, {20080001}},
        {"2008-:jan:1", 20070001, 20091131, {20080001, 20090001}},
        {"*:week(2):mon", 20080001, 20080031, {20080007}},
        {"*:week(-1):*", 20080001, 20081131, {20081128, 20081129, 20081130, 20081131}},
    };
    // The week rows rest on weeks that begin on Sunday and are cut at the edges of the year. 1
    // January 2008 is a Tuesday, so week 2 starts on the 6th and its Monday is the 7th; the last
    // week of 2008 starts on Sunday 28 December and has four days.
    for (const auto &c : cases) EXPECT_EQ(days(c.text, c.from, c.to), c.expected) << c.text;
}

TEST_F(CalendarEval, FiscalYearsAndLongWeeks) {
    // A fiscal year is named after the calendar year it ends in: with FY_MONTH 7, fy(2009) runs
    // from August 2008 to July 2009. With 0 it is the calendar year 2009.
    EXPECT_EQ(days("fy(2009):*:1", 20070001, 20111131), firstOfMonths(2008, 7, 12));
    FY_MONTH = 0;
    EXPECT_EQ(days("fy(2009):*:1", 20070001, 20111131), firstOfMonths(2009, 0, 12));
    FY_MONTH = 7;
    // A year that is not an explicit range counts 53 weeks: 2000 begins on a
    // Saturday, so its 31 December (a Sunday) is in no counted week.
    Dates all2000 = days("*:week:*", 20000001, 20001131);
    // 2000 has 366 days. Week 1 is Saturday 1 January alone and weeks 2 to 53 hold 52 * 7 = 364
    // days, which makes 365.
    EXPECT_EQ(all2000.size(), 365u);
    EXPECT_EQ(all2000.back(), 20001130);
    // An explicit range does count its 54th week, so here the last week is 31 December by itself.
    EXPECT_EQ(days("range(2000/1/1,2000/12/31):week(-1):*", 20000001, 20001131), Dates{20001131});
}

TEST_F(CalendarEval, EmptyAndNullResults) {
    // Starts as a non-null junk value, so the null seen afterwards proves that the call wrote to
    // it even without a tree.
    int *arr = reinterpret_cast<int *>(0x1);
    EXPECT_EQ(getCalExprOccs(nullptr, 20080001, 20081131, &arr), 0);
    EXPECT_EQ(arr, nullptr);
    // A window whose end lies before its start is empty, not an error.
    EXPECT_EQ(days("mon", 20081107, 20081101), Dates{});
    EXPECT_EQ(getCalDays(20080001, 20081131, nullptr), nullptr);
}

TEST_F(CalendarEval, ClassifyAgainstToday) {
    const int today = getToday();
    listSetCell *set = nullptr;
    for (int d : {nextDays(today, -10), nextDays(today, -3), today, nextDays(today, 4), nextDays(today, 9)})
        set = listSetInsert(d, set);
    int last = -1, current = -1, next = -1;
    setLCNdays(set, &last, &current, &next);
    // Of the two past days the nearer one wins, and the same holds for the two future days.
    EXPECT_EQ(last, nextDays(today, -3));
    EXPECT_EQ(current, today);
    EXPECT_EQ(next, nextDays(today, 4));
    // With an empty set last and current become 0 and next becomes the largest int, so a caller
    // has to treat those values as "no such day".
    setLCNdays(nullptr, &last, &current, &next);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(next, 2147483647);
    listSetFree(set);
}

TEST_F(CalendarEval, RecordRefresh) {
    const int today = getToday();
    char text[64];
    const int before = nextDays(today, -2), after = nextDays(today, 3);
    // Turns a date int back into expression text, adding 1 to the month: 20081101 becomes
    // "2008/12/1".
    auto asText = [](int d) {
        return std::to_string(d / 10000) + "/" + std::to_string(d / 100 % 100 + 1) + "/" +
               std::to_string(d % 100);
    };
    snprintf(text, sizeof(text), "(%s, %s)", asText(before).c_str(), asText(after).c_str());
    calendarRec cal{};
    cal.expr = calCreate(text, "alice");
    ASSERT_NE(cal.expr, nullptr) << text;
    calUpdate(&cal, today);
    EXPECT_EQ(cal.lastOcc, before);
    EXPECT_EQ(cal.nextOcc, after);
    // The status is 0 because today is not in the set, although there are days on both sides of
    // it.
    EXPECT_EQ(cal.status, 0);

    calendarRec daily{};
    daily.expr = calCreate("*", "alice");
    calUpdate(&daily, today);
    EXPECT_EQ(daily.status, 1);
    // When today itself occurs, the last occurrence is still yesterday; today shows only in the
    // status.
    EXPECT_EQ(daily.lastOcc, nextDays(today, -1));
    EXPECT_EQ(daily.nextOcc, nextDays(today, 1));

    calendarRec none{};
    none.expr = calCreate("(1990/1/1)", "alice");
    calUpdate(&none, today);
    EXPECT_EQ(none.nextOcc, 0);
    // A day as far back as 1990 is not reported as the last occurrence: the field stays 0, just as
    // for a calendar without any.
    EXPECT_EQ(none.lastOcc, 0);

    calendarRec voidCal{};
    voidCal.status = -1;
    voidCal.lastOcc = 5;
    // Borrows the tree of the first record, so it is freed once below, through cal. Status -1
    // marks a void record, which the update must leave as it found it; the 5 is there to show
    // that.
    voidCal.expr = cal.expr;
    calUpdate(&voidCal, today);
    EXPECT_EQ(voidCal.status, -1);
    EXPECT_EQ(voidCal.lastOcc, 5);

    freeCalExpr(cal.expr);
    freeCalExpr(daily.expr);
    freeCalExpr(none.expr);
}

// Expressions with a year part have periods of their own, so a window only
// cuts their days (an explicit range ends at the window's end, so its
// selectors count from its start here): the days found in each month of 2008 must be the days
// found over 2006-2010 that fall in that month. Evaluation skips the parts
// of periods outside the window; this holds it to the whole walk.
TEST_F(CalendarEval, NarrowWindowsCutWideResults) {
    const char *const exprs[] = {
        "*:week(2,-2,3):mon,fri(-1)",       "*:month(3,*,2):day(-2)",
        "*:quarter(-1,1,-1):sun(2)",        "range(2007/2/29,2009/8/31):day(1,*,37)",
        "range(2007/11/30):week(3,60,4):*", "range(2008/3/31,2008/9/15):month(2,5,1):day(1)",
        "range(1999/1/1):tue(400,600,7)",   "fy(2008,2009,1):feb-may,nov:wed(-1)",
        "yy(2010,2006,-2):dec:day(1,31,5)", "2007-:*:mon-wed",
    };
    for (const char *e : exprs) {
        Dates wide = days(e, 20060001, 20101131);
        // An expression that found nothing would make each monthly comparison below pass without
        // testing anything.
        EXPECT_FALSE(wide.empty()) << e;
        for (int m = 0; m < 12; ++m) {
            // Day 31 serves as the upper bound for short months too. Dates compare as ints, so
            // 20080131 lies above 29 February and below 1 March (20080201).
            const int from = dateToInt(2008, m, 1), to = dateToInt(2008, m, 31);
            Dates expected;
            for (int d : wide)
                if (d >= from && d <= to) expected.push_back(d);
            EXPECT_EQ(days(e, from, to), expected) << e << " in month " << m;
        }
    }
}

// Periods that start thousands of years before the window are not walked
// day by day. An open range ends at the window's end.
TEST_F(CalendarEval, FarRangesStayCheap) {
    EXPECT_EQ(days("range(-2000000/1/1):day(-1)", 20080001, 20081131), Dates{20081131});
    EXPECT_EQ(days("range(-2000000/1/1,2008/12/31):day(-1)", 20080001, 20081131), Dates{20081131});
    EXPECT_EQ(days("range(106/1/4):week(-1):*", 20080001, 20081131),
              (Dates{20081128, 20081129, 20081130, 20081131}));
    // The first day of the range is its distant start, outside the window, so the result is empty;
    // the last day, asked for above, is the window's end.
    EXPECT_EQ(days("range(-2000000/1/1):day(1)", 20080001, 20081131), Dates{});
    EXPECT_EQ(days("range(106/1/4):month(1,*,1):1", 20081101, 20081131), Dates{20081101});
    EXPECT_EQ(days("range(-90000/1/1):mon(1,*,1)", 20081101, 20081107), Dates{20081101});
}
