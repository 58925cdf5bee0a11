/*
 * Computes when a reservation window's instances begin and end, and writes the texts that show
 * them. The current instance is found from the window's end point and the next one from its begin
 * point; skipDisabled then moves a begin that falls on a disabled day. Days are compared as tmDay
 * values, and go through midnightOf and the local time zone when a day has to become a time. The
 * disabled list must be sorted by start day, because the walks over it stop at the first duration
 * that lies ahead.
 */
#include "batch/rsv/rsv_instance.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/clock.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_disabled.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_module.h"
#include "batch/rsv/rsv_time.h"

namespace {

const int E_INTERNAL = 52;
const int E_NOMEM = 55;

// Midnight of a calendar day by the zone's own rules (a day of the month
// beyond the month's end is normalised into the next); -1 for a day no
// calendar time can hold.
time_t midnightOf(int64_t mday, int64_t month, int64_t year) {
    // The limits keep the narrowing to int and the subtraction of 1900 below from overflowing.
    if (mday < -1000000 || mday > 1000000 || month < -1000000 || month > 1000000 || year < -1000000 ||
        year > 1000000)
        return static_cast<time_t>(-1);
    struct tm t {};
    t.tm_mday = static_cast<int>(mday);
    t.tm_mon = static_cast<int>(month);
    t.tm_year = static_cast<int>(year - 1900);
    // A negative value makes mktime work out for itself whether daylight saving time applies on
    // that day.
    t.tm_isdst = -1;
    return mktime(&t);
}

// A tmDay holds the full year but keeps the month counted from 0, as struct tm does: a tm_year of
// 124 becomes 2024, and midnightOf takes the 1900 off again.
tmDay dayOfTm(const struct tm &t) {
    tmDay d{};
    d.mday = t.tm_mday;
    d.wday = t.tm_wday;
    d.month = t.tm_mon;
    d.year = t.tm_year + 1900;
    return d;
}

// Moves `begin` past the disabled durations it falls in: each duration that
// holds the instance's day sends the begin to the first occurrence of the
// window's begin point after that duration.
int64_t skipDisabled(int64_t begin, const char *beginPoint, namedList *disabled) {
    if (disabled == nullptr || disabled->numEnts <= 0) return begin;
    for (listEntry *e = disabled->forw; e != disabled; e = e->forw) {
        auto *dd = static_cast<RsvDisableDuration *>(e);
        // The day is worked out anew on each pass, because the begin may have moved into the next
        // duration. With 1 to 3 May and 4 to 5 May disabled, a daily instance of 2 May goes to 4
        // May and then to 6 May.
        tmDay day{};
        tmDay_getDayFromTime(static_cast<time_t>(begin), &day);
        if (tmDay_earlierThan(&day, &dd->start, 0)) break;
        // Both ends belong to the duration, so its first and last day are disabled too.
        if (tmDay_earlierThan(&dd->start, &day, 1) && tmDay_earlierThan(&day, &dd->end, 1)) {
            time_t after = midnightOf(int64_t{dd->end.mday} + 1, dd->end.month, dd->end.year);
            if (after == static_cast<time_t>(-1)) break;
            // The first occurrence from that midnight on: an instance that
            // begins at 0:00 of the day after the duration is the next one.
            begin = Rsv_timeToOccurFromGivenTime(beginPoint, after - 1, RSV_OCCUR_NEXT);
        }
    }
    return begin;
}

void traceEntering(const char *name) {
    if (logclass & (LC_TRACE | LC_ADVRSV)) vq_syslog(LOG_DEBUG, "%s: Entering...", name);
}

// ctime text without its newline.
std::string ctimeText(time_t t) {
    char buf[64];
    if (ctime_r(&t, buf) == nullptr) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// "Mon Jan 1 2024" from a ctime text: its words joined by single blanks,
// the clock time left out.
std::string dateText(const std::string &ctimeLine) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < ctimeLine.size()) {
        while (i < ctimeLine.size() && ctimeLine[i] == ' ') i++;
        size_t j = i;
        while (j < ctimeLine.size() && ctimeLine[j] != ' ') j++;
        if (j > i) words.push_back(ctimeLine.substr(i, j - i));
        i = j;
    }
    // The ctime text "Mon Jan  1 00:00:00 2024" gives five words, of which the fourth is the clock
    // time. A shorter text, such as the empty one of a failed conversion, is handed back
    // unchanged.
    if (words.size() < 5) return ctimeLine;
    return words[0] + " " + words[1] + " " + words[2] + " " + words[4];
}

void replaceText(char **text, const std::string &value) {
    free(*text);
    *text = nullptr;
    // The zeroed bytes behind the copied text end the string. Without memory the field is left
    // null, as the old text is already gone.
    auto *out = static_cast<char *>(calloc(value.size() + 2, 1));
    if (out != nullptr) memcpy(out, value.data(), value.size());
    *text = out;
}

}  // namespace

void RsvTimeWindow_getCurrentInstance(const char *window, namedList *disabled, time_t t, time_t *begin,
                                      time_t *end) {
    const char *name = "RsvTimeWindow_getCurrentInstanceAtTime";
    if (window == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 37, 6118, "%s: function called with timeWindow == NULL"),
                  name);
        vqberrno = E_INTERNAL;
        return;
    }
    const char *dash = strchr(window, '-');
    if (dash == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 37, 6119, "%s: error in timeWindow format"), name);
        vqberrno = E_INTERNAL;
        return;
    }
    std::string beginPoint(window, static_cast<size_t>(dash - window));
    int64_t length = RsvTimeWindow_getDuration(window);
    // The search is for the next end point, and the begin is counted back from it. For a daily
    // 8:00-17:00 window at 10:00, the next end is 17:00 today, less 9 hours is 8:00 today; at
    // 18:00 the next end is tomorrow's, which gives tomorrow's instance.
    int64_t b = Rsv_timeToOccurFromGivenTime(dash + 1, t, RSV_OCCUR_NEXT) - length;
    b = skipDisabled(b, beginPoint.c_str(), disabled);
    if (begin != nullptr) *begin = static_cast<time_t>(b);
    if (end != nullptr) *end = static_cast<time_t>(b + length);
}

void RsvEnt_getCurrentInstanceAtTime(const RsvEnt *ent, int useDisabled, time_t t, time_t *begin,
                                     time_t *end) {
    traceEntering("RsvEnt_getCurrentInstanceAtTime");
    if (ent == nullptr) {
        vqberrno = E_INTERNAL;
        return;
    }
    // A null list makes skipDisabled return the begin unchanged.
    namedList *disabled =
        useDisabled && (ent->options & RSV_OPT_RECURRING) ? ent->disabledDurations : nullptr;
    RsvTimeWindow_getCurrentInstance(ent->timeWindow, disabled, t, begin, end);
}

void RsvEnt_getCurrentInstance(const RsvEnt *ent, int useDisabled, time_t *begin, time_t *end) {
    RsvEnt_getCurrentInstanceAtTime(ent, useDisabled, vq_time_(), begin, end);
}

void RsvEnt_getNextInstance(const RsvEnt *ent, int useDisabled, time_t *begin, time_t *end) {
    traceEntering("RsvEnt_getNextInstance");
    if (ent == nullptr || ent->timeWindow == nullptr) {
        vqberrno = E_INTERNAL;
        return;
    }
    std::string window(ent->timeWindow);
    std::string beginPoint = window.substr(0, window.find('-'));
    // Searching for the begin point passes over an instance in progress: at 10:00 a daily
    // 8:00-17:00 window gives 8:00 tomorrow. A window without a dash is taken whole as the begin
    // point.
    int64_t b = Rsv_time2occur(beginPoint.c_str(), RSV_OCCUR_NEXT);
    if (useDisabled) b = skipDisabled(b, beginPoint.c_str(), ent->disabledDurations);
    if (begin != nullptr) *begin = static_cast<time_t>(b);
    if (end != nullptr) *end = static_cast<time_t>(b + ent->duration);
}

int tmDay_earlierThan(const tmDay *a, const tmDay *b, int orEqual) {
    // The first field that differs decides, so 31 January comes before 1 February; the weekday is
    // not compared.
    if (a->year != b->year) return a->year < b->year;
    if (a->month != b->month) return a->month < b->month;
    if (a->mday != b->mday) return a->mday < b->mday;
    return orEqual ? 1 : 0;
}

int tmDay_getDayFromTime(time_t t, tmDay *day) {
    if (day == nullptr) {
        vqberrno = E_INTERNAL;
        return -1;
    }
    struct tm lt {};
    localtime_r(&t, &lt);
    *day = dayOfTm(lt);
    return 0;
}

void RsvEnt_getDisabledDaysOfWeek(const tmDay *start, const RsvEnt *ent, int flags[7]) {
    if (start == nullptr || ent == nullptr || flags == nullptr) return;
    for (int i = 0; i < 7; i++) flags[i] = 0;
    namedList *list = ent->disabledDurations;
    if (list == nullptr) return;
    listEntry *cur = list->forw;
    // Days and durations both run forward, so cur does not move back between days. Starting at 6
    // May with 7 to 8 May disabled, day 0 stops before the duration, days 1 and 2 are flagged
    // while cur stays, and day 3 moves past it, which ends the loop with the other flags 0.
    for (int i = 0; i < 7 && cur != list; i++) {
        // Adding to the day of the month may pass the month's end; midnightOf carries it over, so
        // 30 May plus 3 becomes 2 June.
        time_t t = midnightOf(int64_t{start->mday} + i, start->month, start->year);
        struct tm lt {};
        localtime_r(&t, &lt);
        tmDay day = dayOfTm(lt);
        while (cur != list) {
            auto *dd = static_cast<RsvDisableDuration *>(cur);
            if (tmDay_earlierThan(&day, &dd->start, 0)) break;
            if (tmDay_earlierThan(&day, &dd->end, 1)) {
                flags[i] = 1;
                break;
            }
            cur = cur->forw;
        }
    }
}

void RsvEnt_getDisabledDaysOfPrevWeek(const tmDay *day, const RsvEnt *ent, int flags[7]) {
    if (day == nullptr || ent == nullptr || flags == nullptr) return;
    time_t t = midnightOf(day->mday, day->month, day->year) - 10080;
    tmDay week[2];
    Rsv_getWeek(t, week);
    RsvEnt_getDisabledDaysOfWeek(&week[0], ent, flags);
}

void setCalendarTimeDuration(const time_t *begin, const time_t *end, char **text) {
    if (begin == nullptr || end == nullptr || text == nullptr) return;
    std::string first = ctimeText(*begin), second = ctimeText(*end);
    free(*text);
    *text = nullptr;
    // The five extra bytes hold " - ", the terminator and one spare.
    size_t size = first.size() + second.size() + 5;
    auto *out =
        static_cast<char *>(RsvMod_calloc(static_cast<long long>(size), 1, "setCalendarTimeDuration"));
    if (out == nullptr) return;
    snprintf(out, size, "%s - %s", first.c_str(), second.c_str());
    *text = out;
}

void setCalendarDayDuration(const tmDay *first, const tmDay *last, char **text) {
    if (first == nullptr || last == nullptr || text == nullptr) return;
    std::string a = ctimeText(midnightOf(first->mday, first->month, first->year));
    std::string b = ctimeText(midnightOf(last->mday, last->month, last->year));
    // Equal midnights give a single date, "Mon Jan 1 2024"; different ones give a range such as
    // "Mon Jan 1 2024 - Wed Jan 3 2024".
    if (a == b) {
        replaceText(text, dateText(a));
        return;
    }
    replaceText(text, dateText(a) + " - " + dateText(b));
    if (*text == nullptr) vqberrno = E_NOMEM;
}

void RsvEnt_setNextInstance(RsvEnt *ent, const time_t *begin, const time_t *end) {
    if (ent == nullptr || (ent->options & RSV_OPT_RECURRING) == 0) return;
    // The old text is dropped here because setCalendarTimeDuration returns without touching it
    // when begin or end is null; the entry then has no next-instance text instead of a stale one.
    free(ent->nextInstance);
    ent->nextInstance = nullptr;
    setCalendarTimeDuration(begin, end, &ent->nextInstance);
    if (logclass & LC_ADVRSV)
        vq_syslog(LOG_DEBUG, "%s: Reservation %s set its time duration: %s", "RsvEnt_setNextInstance()",
                  ent->rsvId ? ent->rsvId : "", ent->nextInstance ? ent->nextInstance : "");
}
