// Logging for fuzz targets that drive readers: every message is still
// formatted (all levels on), and the lines go nowhere.
#pragma once

#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"

namespace fuzzlog {

inline void quietOpen(const char *, int, int) {}
inline void quietSend(int, const char *) {}
inline void quietClose(void) {}
inline int quietMask(int) { return 0; }

// Routes the system-log seam nowhere and enables every level.
inline void quietSyslog() {
    syslogSeam log{quietOpen, quietSend, quietClose, quietMask};
    vq_setSyslogSeam_(&log);
    vq_setlogmask((1 << 11) - 1);
}

}  // namespace fuzzlog
