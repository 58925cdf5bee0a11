// Time windows of the configuration files: "begin-end" pairs of time points
// ([[day:]hour:]minute forms), checked and kept as written.
#pragma once

// The valid windows of the blank-separated list, as written, joined by one
// blank; null for a null list, when none is valid or memory runs out. Each
// invalid window is logged (with the file, section and line) and sets
// vqerrno 68. The caller frees the result.
char *parsewindow(const char *list, const char *fileName, int *lineNum, const char *section);

// 0 for a valid window, -1 after its message. The text is cut in place.
int validWindow(char *window, const char *section);

// Reads one time point ("h", "h:m" or "d:h:m"): 0 with the hour (with
// fraction) and the day (0 when none, 0 written as 7), or -1. The text is
// cut in place.
int parse_time_conf(char *text, float *hour, int *day);
