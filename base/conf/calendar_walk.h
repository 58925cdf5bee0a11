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
int weekday(const Ymd &d);       // 0-6, Sunday 0
long long yearDay(const Ymd &d);  // day plus the lengths of the months before
// First and last day of the month of d.
inline Ymd monthStart(const Ymd &d) { return Ymd{d.y, d.m, 1}; }
inline Ymd monthEnd(const Ymd &d) { return Ymd{d.y, d.m, monthLength(d.y, d.m)}; }

}  // namespace caldate
