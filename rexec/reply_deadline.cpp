#include "rexec/reply_deadline.h"

#include <cerrno>
#include <cstdlib>

#include "base/conf/env_file.h"
#include "base/wire/socket_io.h"

namespace {

// The deadline in force (0: none) with its wait state, and whether a read
// under it timed out.
DeadlineWait gWait;
bool gExpired = false;

}  // namespace

int jexReplyWait_(void) {
    const char *v = genParams_[GP_VQD_JEX_TIMEOUT].paramValue;
    int seconds = v != nullptr && *v != '\0' ? atoi(v) : 0;
    return seconds > 0 ? seconds : 120;
}

JexReplyDeadline::JexReplyDeadline(int seconds) : saved_(gWait), own_(false), savedExpired_(gExpired) {
    int64_t at = sockio_nowMs_() + static_cast<int64_t>(seconds > 0 ? seconds : 1) * 1000;
    if (gWait.deadlineMs == 0 || at < gWait.deadlineMs) {
        gWait = deadlineWaitFor_(at);
        own_ = true;
    }
    if (saved_.deadlineMs == 0) gExpired = false;
}

JexReplyDeadline::~JexReplyDeadline() {
    if (own_) gWait = saved_;
    gExpired = saved_.deadlineMs != 0 && (savedExpired_ || gExpired);
}

bool JexReplyDeadline::expired() const { return gExpired; }

int jexReadFix_(int fd, char *buf, int len) {
    if (gWait.deadlineMs == 0) return b_read_fix(fd, buf, len);
    int n = b_read_fix_by(fd, buf, len, &gWait);
    if (n != len && errno == ETIMEDOUT) gExpired = true;
    return n;
}

int jexWriteFix_(int fd, char *buf, int len) {
    JexReplyDeadline own(jexReplyWait_());  // the one in force when earlier
    int n = b_write_fix_until(fd, buf, len, gWait.deadlineMs);
    if (n != len && errno == ETIMEDOUT) gExpired = true;
    return n;
}
