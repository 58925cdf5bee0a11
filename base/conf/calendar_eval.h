// Calendar evaluation: the days that a calendar expression denotes within a
// window of dates, as ascending set lists of packed dates, and the upkeep of
// a daemon calendar record's last and next occurrence.
//
// A union keeps both copies of a date that both sides hold, so a date can
// occur twice in a result ("mon || mon"); counts and selector positions
// include such repeats.
#pragma once

#include "base/conf/calendar_expr.h"
#include "base/runtime/set_list.h"

// A period of the evaluation; kind is that of the year item it came from.
struct calBound {
    int kind;
    int start;  // packed dates
    int end;
    struct calBound *next;
};

// The expression's days within [from, to]; the caller releases the set with
// listSetFree. Memory exhaustion leaves parts out (calerrno 7 for periods).
listSetCell *getCalDays(int from, int to, struct calExprNode *expr);
// Number of the expression's days within [from, to]. When above 0, *array
// gets a new array of those dates in ascending order (the caller frees it),
// otherwise null. 0 with calerrno 7 when the array cannot be allocated.
int getCalExprOccs(struct calExprNode *expr, int from, int to, int **array);
// Refreshes a record from its expression over the window from 1 January of
// date's year - 1 to 31 December of date's year + 2, against today's local
// date: last occurrence before today, next after today (0 when none), status
// 1 when today is a day of the calendar, else 0. A void record (status -1)
// is left alone.
void calUpdate(struct calendarRec *cal, int date);
// Classifies an ascending day set against today: *last the latest day
// before today (0 when none), *current today when the set holds it (else 0),
// *next the first day after today (2147483647 when none).
void setLCNdays(listSetCell *days, int *last, int *current, int *next);
