#include "batchconf/liveconf/live_messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"

void LiC_msglog(int level, const char *fn, char *msgBuf, const char *fmt, ...) {
    if (!msgBuf) return;
    static char message[LIC_MSG_SIZE];
    message[0] = '\0';
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof(message), fmt, ap);
    va_end(ap);
    bool classOn = logclassArray && (logclassArray[LC2_LIVECONF] || logclassArray[0]);
    if (level < LOG_DEBUG || classOn) vq_syslog(level, "%s: %s", fn ? fn : "", message);
    size_t used = strnlen(msgBuf, LIC_MSG_SIZE - 1);
    if (used > LIC_MSG_SIZE - 3) return;
    std::string add = used == 0 ? std::string(message) : std::string("; ") + message;
    size_t n = std::min(add.size(), static_cast<size_t>(LIC_MSG_SIZE - 1) - used);
    memcpy(msgBuf + used, add.data(), n);
    msgBuf[used + n] = '\0';
}
