#include "cmd/support/stdout_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/runtime/i18n.h"

namespace {

struct StdoutCheck {
    const char *prog = nullptr;
    bool prints = true;
    bool armed = false;
    pid_t pid = 0;        // the process that armed the check
    bool failed = false;  // a write of standard output failed
    int reason = 0;       // its error number; 0 when not known
};

StdoutCheck g_check;

void note() {
    const int atHand = errno;
    errno = 0;
    const int flushed = fflush(stdout);
    const int err = errno;
    errno = atHand;
    if (g_check.failed || (flushed == 0 && !ferror(stdout))) return;
    // A flush that fails names its own reason. The stream drops its buffer
    // when a write fails, so a failure of an earlier flush is only marked on
    // the stream: its reason is the error number still at hand, which the
    // failing call was the last to set.
    g_check.failed = true;
    g_check.reason = flushed != 0 ? err : atHand;
}

void report() {
    const char *prog = g_check.prog != nullptr ? g_check.prog : "";
    if (g_check.reason != 0) {
        errno = g_check.reason;
        fprintf(stderr, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), prog, "write", "stdout");
    } else {
        fprintf(stderr, _i18n_msg_get(vq_catd, 33, 5, "%s: %s(%s) failed."), prog, "write", "stdout");
    }
    fputs("\n", stderr);
}

void checkAtExit() {
    if (getpid() != g_check.pid) return;
    note();
    if (!g_check.failed) return;
    report();
    if (!g_check.prints) return;
    // exit() is under way and may not be called again: end here, the other
    // streams flushed.
    fflush(nullptr);
    _exit(255);
}

}  // namespace

void stdoutCheckAtExit(const char *prog, bool prints) {
    g_check.prog = prog;
    g_check.prints = prints;
    if (g_check.armed) return;
    g_check.armed = true;
    g_check.pid = getpid();
    atexit(checkAtExit);
}

void stdoutCheckPrints(bool prints) { g_check.prints = prints; }

void stdoutCheckNote(void) { note(); }
