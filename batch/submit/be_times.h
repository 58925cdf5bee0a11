// Begin and termination times of a job: the texts
// [[[[year:]month:]day:]hour:minute], in local time, turned into seconds
// since the epoch, rolling forward to the next matching moment when the text
// leaves the date open; and the notice of both times after a submission.
#pragma once

#include <ctime>

struct submit;

// Cuts `text` in place at each ":" and stores the time in *t, also on failure
// (the current time for a refused text, the computed time for -2). 0; -1 for
// a text outside the grammar (2 to 5 integer fields; minute 0-59, hour 0-23,
// day 1-31, month 1-12, year 1970 or later); -2 when the time is negative or
// above 2147483646. Two fields: today, or tomorrow once that time of day has
// passed; three: this month or the next; four: this year or the next; five:
// exactly that moment. The current minute counts as not yet passed.
int gettimeforTodayNew(char *text, time_t *t);

// The older form: 2 to 4 fields, no next-day rule for hour:minute. 0 or -1.
int gettimefortoday(char *text, time_t *t);

// gettimefortoday, plus one day when the result lies before the current time.
int gettimefor(char *text, time_t *t);

// "Job will be scheduled after <time>" and "Job will be terminated by <time>"
// on standard error, for a beginTime and a termTime above 0.
void prtBETime_(const submit *req);
