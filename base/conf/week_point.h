// Points of a week for the time windows of advance reservations: an hour
// ("17"), an hour and minute ("8:30") or a day, hour and minute ("0:8:30").
// Days run 1-7, and 0 is read as 7; a point without a day has day 0.
#pragma once

// Splits the text at its colons (each becomes a NUL, so callers pass a
// copy) into minute, hour and day. 0 for hour 0-23, minute 0-59 and day 1-7
// (each a non-negative integer); -1 otherwise, with the outputs keeping what
// was read before the failure (6:24:0 leaves hour 24).
int parse_time_ex(char *text, float *minute, float *hour, int *day);
// The same with the hour and minute as one value, hour + minute / 60.
int parse_time2(char *text, double *hours, int *day);
int parse_time(char *text, float *hours, int *day);
