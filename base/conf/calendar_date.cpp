// Dates are walked as (year, month, day) in 64-bit years, so stepping never
// overflows; only the packing back into 32 bits saturates. Dates come
// unpacked with floor division, which also undoes the packing of years
// below 0.
#include "base/conf/calendar_date.h"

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

bool isLeap(long long y) {
    if (y < 1753) return y % 4 == 0;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int monthLength(long long y, int m) {
    if (m < 0 || m > 11) return 0;
    return daysInMonth[isLeap(y) ? 1 : 0][m];
}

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

int weekday(const Ymd &d) {
    long long y = d.y - 1;
    long long c = y > 1700 ? y / 100 - 17 : 0;
    long long q = y > 1600 ? (y - 1600) / 400 : 0;
    long long w = (y * 365 + y / 4 - c + q + yearDay(d) - 6) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

long long yearDay(const Ymd &d) {
    long long n = d.d;
    for (int m = 0; m < d.m && m < 12; ++m) n += monthLength(d.y, m);
    return n;
}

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

int nextDays(int date, int n) {
    Ymd d = unpack(date);
    if (n > 0) forward(d, n);
    else backward(d, -static_cast<long long>(n));
    return packClamped(d);
}

int dayInWeek(int day, int month, int year) { return weekday(Ymd{year, month, day}); }

int dayInYear(int day, int month, int year) { return static_cast<int>(yearDay(Ymd{year, month, day})); }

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
    // k counts from, from + 7, ... up to to; d ends on the first date past.
    Ymd d = unpack(from);
    int k = 0;
    while (pack(d) <= to) {
        forward(d, 7);
        ++k;
    }
    if (weekday(unpack(to)) < weekday(d)) ++k;
    return k;
}

int evalNumMonths(int from, int to) {
    Ymd a = unpack(from), b = unpack(to);
    long long n = (b.y - a.y) * 12 + (b.m - a.m) + 1;
    if (n > 2147483647LL) return 2147483647;
    if (n < -2147483647LL) return -2147483647;
    return static_cast<int>(n);
}
