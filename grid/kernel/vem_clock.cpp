/*
 * Reads the time through a replaceable function held in an atomic, or from the system when none is
 * set.
 */
#include "grid/kernel/vem_clock.h"

#include <atomic>

namespace {

std::atomic<vem_clock_func> clockHook{nullptr};

}  // namespace

time_t vem_now(void) {
    vem_clock_func f = clockHook.load(std::memory_order_acquire);
    return f != nullptr ? f() : time(nullptr);
}

void vem_set_clock(vem_clock_func clock) { clockHook.store(clock, std::memory_order_release); }
