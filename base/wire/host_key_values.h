// Values that key-building code can take from the host: a byte from the host
// name and the boot time read from uptime(1).
#pragma once

#include <ctime>

// One byte (0..255): the sum of the local host name's characters as signed
// bytes, modulo 256, remembered once it is not 0. Without a host name the
// fallback byte 1 is returned and nothing is remembered.
int hostValue(void);

// 0 with *bootTime set from the first of the five uptime commands that gives
// a readable answer, or -1. LC_ALL is "C" and IFS empty while it runs; both
// are put back on every path.
int getBootTime(time_t *bootTime);

// The seconds since boot that one uptime output line gives (its six first
// words: the third to sixth read as "N day(s), H:M," or "H:M," or
// "N min(s)," or "N hr(s),"). 0, 1 when the line has fewer than six words,
// -1 when a number does not convert or is out of range.
int uptimeSeconds_(const char *line, int *seconds);
