// Limits of a queue written as "[default] maximum" plain integers:
// DATALIMIT, MEMLIMIT, PROCESSLIMIT and THREADLIMIT.
#pragma once

// Reads the value into the default and maximum fields (each 1 to
// 2147483646; a refused word leaves 2147483647 with message 5387 or 5388 and
// batch error 98). One word is the maximum and leaves the default alone;
// words after the second are ignored. A maximum below the default logs 5112
// and the default takes the maximum. `unused` is not read. Returns 0.
int parseDefMaxLimit(int *defLimit, int *maxLimit, const char *fileName, int *lineNum, const char *fn,
                     int unused, const char *keyword, const char *value);
