// Date walking shared by the date helpers and the calendar evaluation:
// unpacked dates with 64-bit years, so that no step overflows.
#pragma once

namespace caldate {

struct Ymd {
    long long y;
    int m;  // 0-11 for real dates
    int d;
};

bool isLeap(long long y);
// Length of month m of year y; 0 for a month outside 0-11.
int monthLength(long long y, int m);
Ymd unpack(long long packed);
long long pack(const Ymd &d);
// Packed into 32 bits: 2147483647 above the range, 0 below it.
int packClamped(const Ymd &d);
// n days later / earlier (n >= 0), one day at a time in effect: past the
// month's length comes day 1 of the next month, below day 1 the last day of
// the month before.
void forward(Ymd &d, long long n);
void backward(Ymd &d, long long n);
int weekday(const Ymd &d);        // 0-6, Sunday 0
long long yearDay(const Ymd &d);  // day plus the lengths of the months before
// Day numbers: consecutive real dates have consecutive ordinals.
bool isRealDate(const Ymd &d);
long long ordinal(const Ymd &real);
Ymd fromOrdinal(long long o);
// Ordinal of the first real date on or after d, and of the last one on or
// before it; d may be no real date (30 February, month 12 and above, day 0).
long long ordCeil(const Ymd &d);
long long ordFloor(const Ymd &d);
// Weekday of an ordinal; the same as weekday() for every date from year 1.
int ordWeekday(long long o);
long long floorDiv(long long a, long long b);

// The dates a day-by-day walk from start visits while they are at most end
// (packed comparison), numbered from 1: the start itself, even when it is
// no real date, then real dates only.
struct DateWalk {
    Ymd head;
    bool headReal = true;
    long long first = 0;  // ordinal of the first real date of the walk
    long long count = 0;
    DateWalk(long long start, long long end);
    Ymd date(long long pos) const;            // also past the end
    long long position(long long ord) const;  // of a real date on the walk
};

// First and last day of the month of d.
inline Ymd monthStart(const Ymd &d) { return Ymd{d.y, d.m, 1}; }
inline Ymd monthEnd(const Ymd &d) { return Ymd{d.y, d.m, monthLength(d.y, d.m)}; }

}  // namespace caldate
