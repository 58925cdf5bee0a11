// Times of day written by users and administrators as colon-separated
// numbers: [[month:]day:]hour:minute, in local time.
#pragma once

#include <ctime>

// Cuts `text` in place at its colons and stores in *when the absolute time
// it names, rolled forward into next month or year as a day or month that
// has passed requires (two fields: today, even when the time has passed).
// 0, or -1 for a text with fewer than two or more than four fields, a field
// that is no integer or out of range (minute 0-59, hour 0-23, day 1-31,
// month 1-12); *when is then the current time.
int gettimefortoday(char *text, time_t *when);
