// The base library's one clock: every routine that reads the current time for
// folding repeated log lines, log rotation or cache lifetimes asks here, so
// that tests can fix the time instead of waiting.
#pragma once

#include <ctime>

// The current time in seconds since the epoch, from the installed time source
// (the system clock unless a test installed another).
time_t vq_time_(void);

// Installs the time source read by vq_time_; null restores the system clock.
void vq_setTimeSource_(time_t (*fn)(void));
