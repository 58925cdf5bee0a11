// The kernel client's clock: the time of last traffic and the keep-alive
// decisions of the background thread read it. A test sets its own clock to
// step time deterministically; null puts the system clock back.
#pragma once

#include <ctime>

typedef time_t (*vem_clock_func)(void);

// Seconds since the epoch from the current clock.
time_t vem_now(void);

// Installs a clock (null: the system's). Safe while threads read it.
void vem_set_clock(vem_clock_func clock);
