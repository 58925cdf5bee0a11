#include "batchconf/liveconf/engine_log.h"

#include <cstdarg>
#include <cstdio>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"

int LiC_liveClassOn(void) {
    return logclassArray && (logclassArray[LC2_LIVECONF] || logclassArray[0]) ? 1 : 0;
}

void LiC_liveDebug(const char *fmt, ...) {
    if (!LiC_liveClassOn()) return;
    char text[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    vq_syslog(LOG_DEBUG, "%s", text);
}

void LiC_logStepFailed(const char *fn, const char *what) { vq_syslog(LOG_ERR, "%s: %s() failed.", fn, what); }
