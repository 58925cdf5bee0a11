// Time windows: when something is in force, either every day between two
// clock times or every week from a start day and time to an end day and
// time. A definition of six texts becomes a parsed window; the open test
// looks at the local time to the minute (start inclusive, end exclusive).
#pragma once

#include <ctime>

// Texts as they come from a policy file; each is the definition's own heap
// copy. The days (0 Sunday .. 6 Saturday) are optional, the times required.
struct windoz_def {
    char *startDay;
    char *startHour;
    char *startMin;
    char *endDay;
    char *endHour;
    char *endMin;
};

// A parsed window; the days are -1 for a daily window.
struct windoz_t {
    int startDay;
    int startHour;
    int startMin;
    int endDay;
    int endHour;
    int endMin;
};

// 0 for a valid definition, -1 (with a debug line naming the day or time
// fields) otherwise.
int windok(windoz_def *def);
// 1 when both hours lie in 0..23 and both minutes in 0..59, or all are -1.
int validateTimeWindow(int startHour, int startMin, int endHour, int endMin);

// A new window, or null (debug line) for an invalid definition.
windoz_t *mkwindoz_(windoz_def *def);
void shutwindoz_(windoz_t *w);
// Frees the present texts and the definition (not null).
void shutwindozdef(windoz_def *def);

// 1 when the window is open now (a null window always is), else 0.
int iswindozopen(windoz_t *w);
// The weekly and daily rules at the broken-down time tm (weekday, hour and
// minute are used).
int telldays(const windoz_t *w, const struct tm *tm);
int tellhours(const windoz_t *w, const struct tm *tm);

// Logs the window at debug level under label; 0.
int printwindoz(const char *label, const windoz_t *w);
// 0 when both are present and equal, 1 when they differ or exactly one is
// null; two null windows are the same (0).
int windowcmp(const windoz_t *x, const windoz_t *y);
void windowcp(windoz_t *dst, const windoz_t *src);

// The clock of the open test; null restores time(). For tests.
void setWindozClock_(time_t (*clock)(void));
