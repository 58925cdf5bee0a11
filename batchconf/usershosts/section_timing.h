// Timing of the readers' section calls: when the timing level is 2 or more
// and the clock-tick rate is known, a call is logged at info level with its
// wall-clock, user and system milliseconds.
#pragma once

#include <functional>

// Runs the call and returns its result, timing it under `label` when asked.
int timedSection_(const char *label, const std::function<int()> &call);
