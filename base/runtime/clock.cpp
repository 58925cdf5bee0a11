#include "base/runtime/clock.h"

namespace {

time_t systemTime() { return time(nullptr); }

struct ClockState {
    time_t (*source)(void) = systemTime;
};

ClockState clockState;

}  // namespace

time_t vq_time_(void) { return clockState.source(); }

void vq_setTimeSource_(time_t (*fn)(void)) { clockState.source = fn != nullptr ? fn : systemTime; }
