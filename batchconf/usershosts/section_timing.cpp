/*
 * Brackets a section call with wall-clock and CPU-time readings and logs the differences, or runs
 * it bare when timing is off.
 */
#include "batchconf/usershosts/section_timing.h"

#include <sys/time.h>
#include <sys/times.h>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"

int timedSection_(const char *label, const std::function<int()> &call) {
    // The tick-rate test also protects the divisions by clockticks below from a zero divisor.
    if (timinglevel <= 1 || clockticks <= 0) return call();
    timeval t0{}, t1{};
    tms c0{}, c1{};
    gettimeofday(&t0, nullptr);
    times(&c0);
    int result = call();
    gettimeofday(&t1, nullptr);
    times(&c1);
    double real = (t1.tv_sec - t0.tv_sec) * 1000.0 + (t1.tv_usec - t0.tv_usec) / 1000.0;
    vq_syslog(LOG_INFO, "L%d %s rtime %.2f ms, utime %.2f ms, stime %.2f ms", 1, label, real,
              (c1.tms_utime - c0.tms_utime) * 1000.0 / clockticks,
              (c1.tms_stime - c0.tms_stime) * 1000.0 / clockticks);
    return result;
}
