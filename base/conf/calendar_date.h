// Packed dates and the date arithmetic of calendars and reservations.
//
// A packed date is year * 10000 + month * 100 + day with the month counted
// 0-11: 25 December 2008 is 20081125. 0 and 2147483647 stand for no date.
// Leap years: before 1753 every year divisible by 4; from 1753 the
// Gregorian rule.
#pragma once

#include <ctime>

// Month lengths: row 0 common years, row 1 leap years; entry 12 is 0.
extern const int daysInMonth[2][13];
extern const char *const weekDayNames[7];  // "Sun" ... "Sat"
extern const char *const monthNames[12];   // "Jan" ... "Dec"

// Month index (0-11) at which fiscal year Y begins, in year Y - 1; 7 by
// default (1 August to 31 July). With 0 fiscal years are calendar years.
extern int FY_MONTH;

int dateToInt(int year, int month, int day);  // no checks
int timeToInt(int hour, int minute);          // hour * 100 + minute
// "Thu Dec 25 2008" in a module buffer that the next call overwrites;
// "    -          " for 0, 2147483647 and dates whose month is not 0-11.
char *intToDate(int date);
// The date n days later; n <= 0 steps back -n days. A result beyond the
// packed range is 2147483647 going forward and 0 going back.
int nextDays(int date, int n);
int dayInWeek(int day, int month, int year);  // 0-6, Sunday 0
int dayInYear(int day, int month, int year);  // day plus the lengths of the months before
int getToday(void);                           // today's local date
int getNowday(time_t t);                      // the local date of t
int getNow(time_t t);                         // timeToInt of t's local hour and minute
// Sunday-to-Saturday weeks that meet [from, to]; 0 when to < from.
int evalNumWeeks(int from, int to);
// Calendar months from from's month to to's month, both included.
int evalNumMonths(int from, int to);
