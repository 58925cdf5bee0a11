#include "batchconf/liveconf/live_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"

void LiC_msglog(int level, const char *fn, char *msgBuf, const char *fmt, ...) {
    if (!msgBuf)
        return;
    static char message[LIC_MSG_SIZE];
    message[0] = '\0';
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof(message), fmt, ap);
    va_end(ap);
    bool classOn = logclassArray && (logclassArray[LC2_LIVECONF] || logclassArray[0]);
    if (level < LOG_DEBUG || classOn)
        vq_syslog(level, "%s: %s", fn ? fn : "", message);
    size_t used = strnlen(msgBuf, LIC_MSG_SIZE - 1);
    if (used == 0) {
        snprintf(msgBuf, LIC_MSG_SIZE, "%s", message);
    } else if (used <= LIC_MSG_SIZE - 3) {
        snprintf(msgBuf + used, LIC_MSG_SIZE - used, "; %s", message);
    }
}
