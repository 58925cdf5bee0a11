// Begin and end times of the commands' time options: one short text such as
// "2004/2/", "3/4/10:", ".-1:," or "@-2,@" turns into an interval of two
// times (seconds since the epoch, local time zone). A single time names its
// whole period; a comma separates begin and end; "." stands for now and "@"
// for today, each optionally followed by "-" and an amount to count back.
// Every failure gives -1 with vqerrno 74, the bad time text error.
#pragma once

#include <ctime>

// Field flags of a parsed time.
#define TS_FIELD_MINUTE 1
#define TS_FIELD_HOUR 2
#define TS_FIELD_DAY 4
#define TS_FIELD_MONTH 8
#define TS_FIELD_YEAR 16

// Fills interval[0] (begin) and interval[1] (end). kind 'w' starts absolute
// fields from 1 January 1970; any other kind from the current local time.
int getBEtime(const char *text, char kind, time_t interval[2]);

// One time: which is 0 for a begin, 1 for an end; base (0 for none) makes the
// text an amount counted back from it. 0 with *out set, or -1.
int getPtime(const char *text, int which, time_t base, char kind, time_t *out);

// 0 when end >= begin, else -1 (vqerrno 74).
int checkBEtime(time_t begin, time_t end);

// Today at 00:00:00 (which 0) or 23:59:59 (which 1), local time.
time_t getToday(int which);

// Positions of the first three occurrences of c in text (null where fewer).
void checkThree(const char *text, char c, const char **first, const char **second, const char **third);

// 1 when the text holds only digits, '/' and ':', else 0 with *pos at the
// first other character.
int checkChar(const char *text, const char **pos);

// Reduces a year above 1900 by 1900; 0 when it then lies in 93..138, else -1.
int checkYear(int *year);

// 0 when value fits the field kind (TS_FIELD_MINUTE 0-59, HOUR 0-23, DAY
// 1-31, MONTH 1-12), else -1 (also for any other kind).
int checkTime(int kind, int value);

// The time of the broken-down fields (tm_mon counts months from 0), or with a
// base the base's local time less the amounts the flags select (tm_mon then
// holds the month count to subtract). -1 when the result is before 1970 or a
// day the month does not have.
time_t mkTime(struct tm *fields, int flags, time_t base);
