// The AFFINITY column of the hosts file's Host section: Y binds jobs to all of
// the host's processors, N to none, CPU_LIST="…" to the listed processors.
#pragma once

// Highest processor number a list may name.
#define AFFINITY_CPU_MAX 65535

// Checks a column value and returns the text the host record keeps: "all"
// for Y, "" for N or an empty value, the processor list without quotes and
// blanks for CPU_LIST; "" after an error, which is logged and leaves base
// error 68. A new string, or null for a null value.
char *validateAffinityColumn(const char *value, const char *fileName, int lineNum, const char *sectionName);

// 0 when `text` is a valid processor list (items N or N-M separated by
// commas, numbers 0 … 65535), -1 when it is not (or memory runs out), -2 when
// a number exceeds 65535. With `count` and `list` (both or neither) the
// processors are also stored, ranges expanded in order, duplicates kept, in a
// new array the caller frees; on an error *list is null. A null text gives
// -1, an empty text 0 with the outputs untouched.
int validateCpulist(const char *text, int *count, unsigned short **list);
