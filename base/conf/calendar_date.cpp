// Dates are walked as (year, month, day) in 64-bit years, so stepping never
// overflows; only the packing back into 32 bits saturates. Dates come
// unpacked with floor division, which also undoes the packing of years
// below 0.
#include "base/conf/calendar_date.h"

#include <algorithm>
#include <cstdio>

#include "base/conf/calendar_walk.h"

const int daysInMonth[2][13] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0},
};
const char *const weekDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
int FY_MONTH = 7;

namespace {

const long long kNoDate = 2147483647;

}  // namespace

namespace caldate {

// Comparing the remainder with 0 also works for negative years. 1700 is a leap year here, 1800 is
// not, 2000 is.
bool isLeap(long long y) {
    if (y < 1753) return y % 4 == 0;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// An unpacked date can hold a month up to 99. Length 0 for such a month makes every day in it
// unreal and lets forward leave it in one step.
int monthLength(long long y, int m) {
    if (m < 0 || m > 11) return 0;
    return daysInMonth[isLeap(y) ? 1 : 0][m];
}

// Plain division rounds towards 0, so a negative remainder borrows a year. 31 December of year -1
// is packed as -8869: the quotient 0 and remainder -8869 become year -1 and 1131.
Ymd unpack(long long packed) {
    long long y = packed / 10000;
    long long rem = packed % 10000;
    if (rem < 0) {
        rem += 10000;
        --y;
    }
    return Ymd{y, static_cast<int>(rem / 100), static_cast<int>(rem % 100)};
}

long long pack(const Ymd &d) { return d.y * 10000 + d.m * 100 + d.d; }

int packClamped(const Ymd &d) {
    long long v = pack(d);
    if (v > kNoDate) return static_cast<int>(kNoDate);
    if (v < 0) return 0;
    return static_cast<int>(v);
}

// One step at a time, as far as a whole month or year can be taken at once.
void forward(Ymd &d, long long n) {
    while (n > 0) {
        // From 1 January a whole year can be taken, as its length leads exactly to the next 1
        // January. 400 days from 1 January 2008: 366 lead to 2009, 31 more to 1 February, the last
        // 3 to 4 February.
        if (d.m == 0 && d.d == 1) {
            long long year = isLeap(d.y) ? 366 : 365;
            if (n >= year) {
                n -= year;
                ++d.y;
                continue;
            }
        }
        int len = monthLength(d.y, d.m);
        if (d.d + n <= len) {
            d.d += static_cast<int>(n);
            return;
        }
        long long toNext = len - d.d + 1;
        // A day past the month's end, such as 31 February, makes toNext 0 or less. Counting at
        // least 1 lets the step to the next month use up a day, so the loop ends.
        n -= toNext < 1 ? 1 : toNext;
        d.d = 1;
        if (d.m >= 11) {
            d.m = 0;
            ++d.y;
        } else {
            ++d.m;
        }
    }
}

void backward(Ymd &d, long long n) {
    while (n > 0) {
        // The mirror of forward: whole years are taken only from 31 December, where going back one
        // year's length lands on the previous 31 December.
        if (d.m == 11 && d.d == 31) {
            long long year = isLeap(d.y) ? 366 : 365;
            if (n >= year) {
                n -= year;
                --d.y;
                continue;
            }
        }
        if (d.d - n >= 1) {
            d.d -= static_cast<int>(n);
            return;
        }
        // Going back d.d days lands on the last day of the month before: 5 March less 5 days is
        // the end of February.
        n -= d.d < 1 ? 1 : d.d;
        if (d.m <= 0) {
            d.m = 11;
            --d.y;
        } else {
            --d.m;
        }
        d.d = monthLength(d.y, d.m);
    }
}

// Counts days up to the date, modulo 7; c takes out the century years after 1700 and q puts back
// those divisible by 400. For 25 December 2008: 732555 + 501 - 3 + 1 + 360 - 6 = 733408, which
// leaves 4, Thursday.
int weekday(const Ymd &d) {
    long long y = d.y - 1;
    long long c = y > 1700 ? y / 100 - 17 : 0;
    long long q = y > 1600 ? (y - 1600) / 400 : 0;
    long long w = (y * 365 + y / 4 - c + q + yearDay(d) - 6) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Unreal days are counted on: 31 February 2007 gives 62, the same as 3 March, so weekday answers
// for them too.
long long yearDay(const Ymd &d) {
    long long n = d.d;
    for (int m = 0; m < d.m && m < 12; ++m) n += monthLength(d.y, m);
    return n;
}

// Rounds down where C++ division rounds towards 0: -1 / 4 gives -1 here.
long long floorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

namespace {

// Leap years in [0, y): every fourth year up to 1752, then the Gregorian rule.
long long leapsBefore(long long y) {
    // Counts the multiples of 4 in [0, v), year 0 included: 1 for v = 4, 2 for v = 5.
    auto julian = [](long long v) { return floorDiv(v + 3, 4); };
    auto gregorian = [&](long long v) { return julian(v) - floorDiv(v + 99, 100) + floorDiv(v + 399, 400); };
    if (y <= 1753) return julian(y);
    return julian(1753) + gregorian(y) - gregorian(1753);
}

long long daysBeforeYear(long long y) { return 365 * y + leapsBefore(y); }

}  // namespace

bool isRealDate(const Ymd &d) { return d.m >= 0 && d.m <= 11 && d.d >= 1 && d.d <= monthLength(d.y, d.m); }

// Day 0 is 1 January of year 0, and the numbers run on without a gap through the change of leap
// rule. The date must be real.
long long ordinal(const Ymd &real) { return daysBeforeYear(real.y) + yearDay(real) - 1; }

Ymd fromOrdinal(long long o) {
    // 400 Gregorian years have 146097 days, so this is a close guess; the loops below move it to
    // the year that holds day o.
    long long y = floorDiv(o * 400, 146097);
    while (daysBeforeYear(y) > o) --y;
    while (daysBeforeYear(y + 1) <= o) ++y;
    long long rest = o - daysBeforeYear(y);
    int m = 0;
    while (m < 11 && rest >= monthLength(y, m)) rest -= monthLength(y, m++);
    return Ymd{y, m, static_cast<int>(rest) + 1};
}

// The first real date at or after d: 30 February 2007 gives 1 March, where ordFloor gives 28
// February.
long long ordCeil(const Ymd &d) {
    if (d.m < 0) return ordinal(Ymd{d.y, 0, 1});
    if (d.m > 11) return ordinal(Ymd{d.y + 1, 0, 1});
    if (d.d < 1) return ordinal(Ymd{d.y, d.m, 1});
    if (d.d > monthLength(d.y, d.m)) return ordinal(monthEnd(d)) + 1;
    return ordinal(d);
}

long long ordFloor(const Ymd &d) {
    if (d.m < 0) return ordinal(Ymd{d.y, 0, 1}) - 1;
    if (d.m > 11) return ordinal(Ymd{d.y, 11, 31});
    if (d.d < 1) return ordinal(Ymd{d.y, d.m, 1}) - 1;
    if (d.d > monthLength(d.y, d.m)) return ordinal(monthEnd(d));
    return ordinal(d);
}

int ordWeekday(long long o) {
    // 25 December 2008 was a Thursday.
    static const long long anchor = ordinal(Ymd{2008, 11, 25});
    long long w = (o - anchor + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Numbers the dates that stepping with forward from start would visit: start itself, even when
// unreal, then real dates only. From 31 February to 3 March 2007 count is 4: the head and three
// days of March.
DateWalk::DateWalk(long long start, long long end) : head(unpack(start)) {
    headReal = isRealDate(head);
    first = headReal ? ordinal(head) : ordCeil(head);
    if (end < start) return;
    long long last = ordFloor(unpack(end));
    long long real = last >= first ? last - first + 1 : 0;
    count = headReal ? real : real + 1;
}

Ymd DateWalk::date(long long pos) const {
    if (pos <= 1) return headReal ? fromOrdinal(first) : head;
    return fromOrdinal(first + pos - (headReal ? 1 : 2));
}

// The inverse of date for real dates. The result may lie outside 1 to count, so callers must limit
// it.
long long DateWalk::position(long long ord) const { return ord - first + (headReal ? 1 : 2); }

}  // namespace caldate

using namespace caldate;

int dateToInt(int year, int month, int day) {
    return static_cast<int>(static_cast<long long>(year) * 10000 + month * 100LL + day);
}

int timeToInt(int hour, int minute) { return hour * 100 + minute; }

char *intToDate(int date) {
    static char text[80];
    Ymd d = unpack(date);
    if (date == 0 || date == kNoDate || d.m < 0 || d.m > 11) {
        snprintf(text, sizeof(text), "    -          ");
        return text;
    }
    int w = weekday(d);
    if (w < 0 || w > 6) {
        snprintf(text, sizeof(text), "    -          ");
        return text;
    }
    snprintf(text, sizeof(text), "%s %s %2d %lld", weekDayNames[w], monthNames[d.m], d.d, d.y);
    return text;
}

// n is widened before it is negated, since the lowest int has no positive counterpart.
int nextDays(int date, int n) {
    Ymd d = unpack(date);
    if (n > 0)
        forward(d, n);
    else
        backward(d, -static_cast<long long>(n));
    return packClamped(d);
}

int dayInWeek(int day, int month, int year) { return weekday(Ymd{year, month, day}); }

int dayInYear(int day, int month, int year) { return static_cast<int>(yearDay(Ymd{year, month, day})); }

// tm_mon already counts from 0 as packed dates do; only the year needs an offset. A failed
// conversion gives 0, no date.
int getNowday(time_t t) {
    struct tm tm {};
    if (localtime_r(&t, &tm) == nullptr) return 0;
    return dateToInt(tm.tm_year + 1900, tm.tm_mon, tm.tm_mday);
}

int getToday(void) { return getNowday(time(nullptr)); }

int getNow(time_t t) {
    struct tm tm {};
    if (localtime_r(&t, &tm) == nullptr) return 0;
    return timeToInt(tm.tm_hour, tm.tm_min);
}

int evalNumWeeks(int from, int to) {
    if (to < from) return 0;
    // k counts from, from + 7, ... up to to; past is the first date beyond.
    DateWalk walk(from, to);
    // From Saturday 3 to Sunday 4 January 2009, k starts at 1 and past is 6, a Saturday. Sunday's
    // 0 is below that, so to lies in a further week and the result is 2.
    long long k = (walk.count - 1) / 7 + 1;
    int past = weekday(walk.date(7 * k + 1));
    if (weekday(unpack(to)) < past) ++k;
    return static_cast<int>(std::min<long long>(k, 2147483647));
}

int evalNumMonths(int from, int to) {
    Ymd a = unpack(from), b = unpack(to);
    // November 2008 to February 2009 gives 12 - 9 + 1 = 4. The result is 0 or negative when to
    // lies in an earlier month than from.
    long long n = (b.y - a.y) * 12 + (b.m - a.m) + 1;
    if (n > 2147483647LL) return 2147483647;
    if (n < -2147483647LL) return -2147483647;
    return static_cast<int>(n);
}
