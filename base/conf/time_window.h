// Time windows of hosts and queues: a blank-separated list of windows
// "begin-end", each end a time point "hour", "hour:minute" or
// "day:hour:minute" (day 1 to 7, 0 taken as 7). Both ends carry a day or
// neither; a window may run across midnight or the week's end. Turning
// windows into times belongs to the programs that use them.
#pragma once

// The valid windows of the list, each as written, separated by one blank,
// in a new string the caller frees. Each invalid window is logged (the file
// name, section name and *lineNum name its place) and leaves vqerrno 68.
// NULL for a NULL text, when no window is valid or when memory runs out.
char *parsewindow(const char *windows, const char *fileName, int *lineNum, const char *sectionName);

// 0 when the window is valid, -1 otherwise (logged). The text is cut in
// place, so callers hand a scratch copy.
int validWindow(char *window, const char *sectionName);

// Reads one time point: 0 with *hour (hour plus minute / 60) and *day (0
// when none was written), or -1. The text is cut in place.
int parse_time_conf(char *text, float *hour, int *day);
