// Runs a piece of a test in a forked child (for ids or process-wide state
// the test process must keep) and hands back the text the child produced.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace vqtest {

// The text body returned in the child, or "" when the child could not run or
// did not finish normally. body runs only in the child, which then exits;
// `during`, when given, is called with the child's process id while it runs.
inline std::string childOutput(const std::function<std::string()> &body,
                               const std::function<void(pid_t)> &during = {}) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out = body();
        ssize_t n = write(fds[1], out.data(), out.size());
        _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 3);
    }
    close(fds[1]);
    if (pid > 0 && during) during(pid);
    std::string got;
    char buf[512];
    for (ssize_t n; pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? got : "";
}

}  // namespace vqtest
