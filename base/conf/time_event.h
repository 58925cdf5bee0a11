// Time events: the minutes of the day at which something happens, tied to
// a calendar and given a duration, as in "holidays@admin:8-17:0,30%2h"
// (hours 8 to 17 at minutes 0 and 30 on the days of holidays@admin, for two
// hours).
#pragma once

#define TIME_EVENT_MAX_VALUES 200

// A list of hours or minutes: count, then up to 200 values. Within the
// grammar a count of 2147483647 stands for "*", every value.
struct timeValueList {
    int count;
    int values[TIME_EVENT_MAX_VALUES];
};

struct timeEventSpec {
    char *calName;  // the calendar as written, "@" parts included, or null
    struct timeValueList hours;
    struct timeValueList minutes;
    int duration;  // minutes; 1 unless the text gives one
};

// Parses a time event. With every one of hours, minutes and duration given:
// 0 with *hours and *minutes new int arrays (element 0 the count, then the
// values in ascending order; the caller frees them), *duration in minutes
// and *calName the calendar name or null (the caller frees it, and owns it
// once written even when the result is -1). -1 on a syntax error (calerrno
// 5, yyerr the text), an hour outside 0-24, a minute outside 0-60, or
// exhausted memory (calerrno 7). When any of the three is null the text is
// only checked: 0 or -1, nothing written.
int parseTimeEvent(const char *text, char **calName, int **hours, int **minutes, int *duration);

// Parses the text at the scanner cursor into a new record (*spec, the
// caller's to free with its name). 0 when accepted, 1 on a syntax error or
// stack overflow, with nothing left built.
int timparse(struct timeEventSpec **spec);

// Copies a value list into a record list; "*" becomes the values 0 to
// limit - 1.
void copyArrayInt(struct timeValueList *dst, const struct timeValueList *src, int limit);
// Sorts elements 1 to array[0] ascending in place; duplicates stay.
void sortIntArray(int *array);
