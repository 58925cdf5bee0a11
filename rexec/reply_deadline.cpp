#include "rexec/reply_deadline.h"

#include <cerrno>
#include <cstdlib>

#include "base/conf/env_file.h"
#include "base/wire/socket_io.h"

namespace {

// The deadline in force (0: none) and whether a read under it timed out.
int64_t gDeadline = 0;
bool gExpired = false;

}  // namespace

int jexReplyWait_(void) {
    const char *v = genParams_[GP_VQD_JEX_TIMEOUT].paramValue;
    int seconds = v != nullptr && *v != '\0' ? atoi(v) : 0;
    return seconds > 0 ? seconds : 120;
}

JexReplyDeadline::JexReplyDeadline(int seconds) : saved_(gDeadline), savedExpired_(gExpired) {
    int64_t at = sockio_nowMs_() + static_cast<int64_t>(seconds > 0 ? seconds : 1) * 1000;
    if (gDeadline == 0 || at < gDeadline) gDeadline = at;
    if (saved_ == 0) gExpired = false;
}

JexReplyDeadline::~JexReplyDeadline() {
    gDeadline = saved_;
    gExpired = saved_ != 0 && (savedExpired_ || gExpired);
}

bool JexReplyDeadline::expired() const { return gExpired; }

int jexReadFix_(int fd, char *buf, int len) {
    if (gDeadline == 0) return b_read_fix(fd, buf, len);
    int n = b_read_fix_until(fd, buf, len, gDeadline);
    if (n != len && errno == ETIMEDOUT) gExpired = true;
    return n;
}

int jexWriteFix_(int fd, char *buf, int len) {
    JexReplyDeadline own(jexReplyWait_());  // the one in force when earlier
    int n = b_write_fix_until(fd, buf, len, gDeadline);
    if (n != len && errno == ETIMEDOUT) gExpired = true;
    return n;
}
