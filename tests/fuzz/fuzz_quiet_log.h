// A log that formats every message at every level and sends it nowhere, for
// fuzz targets whose code under test logs.
#pragma once

#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"

namespace fuzzquiet {

inline void quietOpen(const char *, int, int) {}
inline void quietSend(int, const char *) {}
inline void quietClose(void) {}
inline int quietMask(int) { return 0; }

// Installs the silent log once per process.
inline void silenceLog() {
    static bool done = false;
    if (done) return;
    done = true;
    syslogSeam log{quietOpen, quietSend, quietClose, quietMask};
    vq_setSyslogSeam_(&log);
    vq_setlogmask((1 << 11) - 1);
}

}  // namespace fuzzquiet
