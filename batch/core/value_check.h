// Number parsers and name checks of the batch library: whole-text integers
// and percentages, float comparison, job-group paths and job-name patterns,
// and the removal of an option word from an argument vector.
#pragma once

// Returned by ext_atoi for a text that is not a whole int.
#define EXT_ATOI_NOT_INT (-2147483647)

// The value of a text that is a base-10 int over its whole length, else
// EXT_ATOI_NOT_INT.
int ext_atoi(const char *s);

// The number before the "%" of a percentage text ("50%": the first '%' is
// the last character) when lower < number < upper; 2147483647 otherwise.
int my_atop(const char *s, int upper, int lower);

// 1 when the two differ by less than 0.0001.
int my_isfloateq(float a, float b);

// 1 for a job-group path: it begins with "/", does not end with "/" unless
// it is "/", holds no "//" and no blank. Else 0.
int checkJgrpOption(const char *path);

// 0 when every "*" of the job name is followed by "/", another "*" or the
// end; -1 otherwise.
int supportJobNamePattern(const char *name);

// Removes the first argument after the program name that equals `word`
// (moving the rest, with the terminating null, down one place). 1 when
// removed, 0 when absent, -1 for a null word.
int handleMultiCharOptWithoutArg(int *argc, char **argv, const char *word);
