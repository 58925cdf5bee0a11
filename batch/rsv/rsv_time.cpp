/*
 * Turns the text of a reservation window into moments, durations and calendar weeks.
 * Rsv_timeToOccurFromGivenTime does the central work, and the duration and left-time functions
 * subtract the moments it finds. Dates travel as packed integers, year * 10000 + month * 100 + day
 * with months counted from 0, which nextDays steps and dayOf unpacks. The planner limit is such a
 * packed date, and the tests for windows too far ahead rest on it.
 */
#include "batch/rsv/rsv_time.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/calendar_date.h"
#include "base/conf/week_point.h"
#include "base/runtime/clock.h"
#include "batch/rsv/rsv_entry.h"

namespace {

// The leading decimal number of an epoch text (64 bits; no sign).
int64_t epochOf(const char *text) {
    while (*text == ' ' || *text == '\t') text++;
    // Clearing the sign bit keeps the result from being negative; a text without a number gives 0.
    return static_cast<int64_t>(strtoull(text, nullptr, 10) & 0x7fffffffffffffffULL);
}

tmDay dayOf(int packed, int wday) {
    tmDay d{};
    d.mday = packed % 100;
    d.wday = wday;
    d.month = (packed % 10000) / 100;
    d.year = packed / 10000;
    return d;
}

}  // namespace

int64_t Rsv_timeToOccurFromGivenTime(const char *text, time_t given, int mode) {
    if (text == nullptr) return -1;
    std::string copy(text);
    float hours = 0;
    int day = 0;
    if (parse_time(copy.data(), &hours, &day) != 0) return epochOf(text);

    int today = getNowday(given);
    int hour = static_cast<int>(hours);
    // Adding a half rounds to the nearest minute, since the float fraction is rarely exact: 8:20
    // arrives as about 8.3333 and must give 20, not 19.
    int minute = static_cast<int>((hours - static_cast<float>(hour)) * 60.0 + 0.5);
    struct tm now {};
    localtime_r(&given, &now);
    int wd = now.tm_wday;
    int later = hour > now.tm_hour || (hour == now.tm_hour && minute > now.tm_min);
    int earlier = hour < now.tm_hour || (hour == now.tm_hour && minute < now.tm_min);

    int d = day;
    if (mode != RSV_OCCUR_NONE) {
        // Day 0 means the text named no weekday, so the point falls on the given day or the one
        // after. On a Saturday wd + 1 is 7, which still comes out as one day ahead.
        if (day == 0) {
            if (mode == RSV_OCCUR_ON_DAY)
                d = wd;
            else if (mode == RSV_OCCUR_AFTER)
                d = wd + 1;
            else
                d = later ? wd : wd + 1;
        } else if (day == wd || (day == 7 && wd == 0)) {
            if (mode == RSV_OCCUR_ON_DAY)
                d = wd;
            else if (mode == RSV_OCCUR_AFTER)
                d = wd + 7;
            else
                d = earlier ? wd + 7 : wd;
        }
    }
    // From Friday (5) a point on Tuesday (2) is 7 - (5 - 2) = 4 days ahead; a d of wd + 7 gives a
    // full week.
    int ahead = wd <= d ? d - wd : 7 - (wd - d);
    int date = nextDays(today, ahead);

    struct tm t {};
    t.tm_min = minute;
    t.tm_hour = hour;
    t.tm_mday = date % 100;
    t.tm_mon = (date % 10000) / 100;
    t.tm_year = date / 10000 - 1900;
    t.tm_isdst = now.tm_isdst;
    return static_cast<int64_t>(mktime(&t));
}

int64_t Rsv_time2occur(const char *text, int mode) {
    return Rsv_timeToOccurFromGivenTime(text, vq_time_(), mode);
}

int64_t RsvTimeWindow_getDuration(const char *window) {
    if (window == nullptr) return 0;
    std::string copy(window);
    size_t dash = copy.find('-');
    if (dash == std::string::npos) return 0;
    std::string begin = copy.substr(0, dash), end = copy.substr(dash + 1);
    int64_t b = Rsv_time2occur(begin.c_str(), RSV_OCCUR_NEXT);
    // The end is sought from the begin, not from now: for 22:00-6:00 it must fall on the morning
    // after the begin, 8 hours later.
    int64_t e = Rsv_timeToOccurFromGivenTime(end.c_str(), static_cast<time_t>(b), RSV_OCCUR_NEXT);
    // Times far outside any calendar give no duration rather than a wrapped one.
    int64_t d;
    if (__builtin_sub_overflow(e, b, &d)) return 0;
    return d;
}

int64_t RsvEnt_getDuration(const RsvEnt *ent) { return ent == nullptr ? 0 : ent->duration; }

int64_t RsvEnt_getLeftTime(const RsvEnt *ent) {
    if (ent == nullptr || ent->timeWindow == nullptr) return 0;
    const char *dash = strchr(ent->timeWindow, '-');
    if (dash == nullptr) return 0;
    int64_t left;
    if (__builtin_sub_overflow(Rsv_time2occur(dash + 1, RSV_OCCUR_NEXT), static_cast<int64_t>(vq_time_()), &left))
        return 0;
    return left;
}

void Rsv_getWeek(time_t t, tmDay week[2]) {
    struct tm lt {};
    localtime_r(&t, &lt);
    int wd = lt.tm_wday;
    int dn = dateToInt(lt.tm_year + 1900, lt.tm_mon, lt.tm_mday);
    week[0] = dayOf(nextDays(dn, -wd), 0);
    week[1] = dayOf(nextDays(dn, 6 - wd), 6);
}

tmDay *Rsv_thisWeek(void) {
    static tmDay week[2];
    Rsv_getWeek(vq_time_(), week);
    return week;
}

void Rsv_getWeekOfSunday(int sunday, tmDay week[2]) {
    week[0] = dayOf(sunday, 0);
    week[1] = dayOf(nextDays(sunday, 6), 6);
}

int Rsv_plannerLimit(void) {
    static const int limit = [] {
        // The limit keeps the month and day and need not be a Sunday: from the week of Sunday 7
        // January 2024 (20240007) it is 20340007, a Saturday, so the week of 1 January 2034 is the
        // last below it.
        tmDay week[2];
        Rsv_getWeek(vq_time_(), week);
        // Packed dates compare in calendar order even for a 29 February
        // that the tenth year lacks.
        return dateToInt(week[0].year + 10, week[0].month, week[0].mday);
    }();
    return limit;
}

int Rsv_beyondPlanners(time_t t) {
    struct tm lt {};
    // A time no calendar holds is beyond every week.
    if (localtime_r(&t, &lt) == nullptr || lt.tm_year > 1000000) return 1;
    int sunday = nextDays(dateToInt(lt.tm_year + 1900, lt.tm_mon, lt.tm_mday), -lt.tm_wday);
    return sunday >= Rsv_plannerLimit() ? 1 : 0;
}

int RsvTimeWindow_endsBeyondPlanners(const char *window) {
    const char *dash = window != nullptr ? strchr(window, '-') : nullptr;
    if (dash == nullptr) return 0;
    char *end = nullptr;
    errno = 0;
    // A recurring end is read only up to its first colon: 5:18:00 gives 5, a moment in 1970, which
    // is not beyond the limit.
    long long t2 = strtoll(dash + 1, &end, 10);
    if (end == dash + 1) return 0;
    return errno == ERANGE || Rsv_beyondPlanners(static_cast<time_t>(t2)) ? 1 : 0;
}
