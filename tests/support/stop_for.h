// Stops a running process as a user's Ctrl-Z would, and continues it later:
// for the cases of a program stopped past its time-outs while a reply that
// came in time waits in its socket.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>

namespace vqtest {

// Once `ready` holds (asked every 10 ms, for at most waitMs), stops pid with
// SIGSTOP, keeps it stopped for stopMs and continues it with SIGCONT. false
// when `ready` never held; the process is then left running.
inline bool stopFor(pid_t pid, const std::function<bool()> &ready, int stopMs, int waitMs = 20000) {
    for (int waited = 0; !ready(); waited += 10) {
        if (waited >= waitMs) return false;
        usleep(10000);
    }
    kill(pid, SIGSTOP);
    usleep(static_cast<useconds_t>(stopMs) * 1000);
    kill(pid, SIGCONT);
    return true;
}

}  // namespace vqtest
