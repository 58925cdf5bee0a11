// Entry point of every test executable: log time stamps and date forms depend
// on the time zone and on NLSPATH, so both are fixed before any case runs.
//
// Every test case also has a deadline: a case still running after
// VQ_TEST_DEADLINE seconds (default 100) is named on standard error and the
// run ends with status 124. A client that waits for ever on a peer (or on
// anything else) then fails the run, under CTest or when the executable is
// run by hand, instead of holding it; the peers end by themselves too.
//
// The deadline is kept by a watching parent: the cases run in a child that
// tells it over a pipe when each case starts and ends. The process that runs
// the cases stays single-threaded and has no extra child of its own, so the
// tests' forks, waits, signals and descriptor listings see what they expect.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// In the child: reports each case's start ("S name\n") and end ("E\n").
class DeadlineReport : public testing::EmptyTestEventListener {
public:
    explicit DeadlineReport(int fd) : fd_(fd) {}

    void OnTestStart(const testing::TestInfo &info) override {
        send(std::string("S ") + info.test_suite_name() + "." + info.name() + "\n");
    }
    void OnTestEnd(const testing::TestInfo &) override { send("E\n"); }

private:
    void send(std::string line) {
        if (line.size() > 480) line = line.substr(0, 479) + "\n";  // one atomic pipe write
        while (write(fd_, line.data(), line.size()) < 0 && errno == EINTR) {}
    }
    int fd_;
};

void onChild(int) {}

// In the parent: follows the reports until the child ends; ends the child
// when a case outlives the deadline. SIGCHLD is blocked outside the wait, so
// the child's end always wakes it. The child's exit status, or 124.
int watch(pid_t child, int fd, int seconds, const sigset_t *waitMask) {
    using Clock = std::chrono::steady_clock;
    bool armed = false;
    Clock::time_point due;
    std::string name, pending;
    bool open = true;
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(child, &st, WNOHANG);
        if (r == child) {
            if (WIFEXITED(st)) return WEXITSTATUS(st);
            // Dies of the same signal, as the cases' process did.
            signal(WTERMSIG(st), SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, WTERMSIG(st));
            sigprocmask(SIG_UNBLOCK, &one, nullptr);
            raise(WTERMSIG(st));
            return 128 + WTERMSIG(st);
        }
        const Clock::time_point now = Clock::now();
        if (armed && now >= due) {
            fprintf(stderr, "\n%s: still running after %d seconds; stopped\n", name.c_str(), seconds);
            fflush(stderr);
            kill(child, SIGKILL);
            waitpid(child, &st, 0);
            return 124;
        }
        timespec left{};
        if (armed) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
            left.tv_sec = static_cast<time_t>(ns / 1000000000);
            left.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        pollfd p{fd, POLLIN, 0};
        const int got = ppoll(&p, open ? 1 : 0, armed ? &left : nullptr, waitMask);
        if (got <= 0 || !open) continue;
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            if (n == 0 || errno != EINTR) open = false;
            continue;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            const std::string line = pending.substr(0, nl);
            if (line.rfind("S ", 0) == 0) {
                name = line.substr(2);
                due = Clock::now() + std::chrono::seconds(seconds);
                armed = true;
            } else if (line == "E") {
                armed = false;
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    setenv("TZ", "UTC", 1);
    unsetenv("NLSPATH");
    tzset();
    testing::InitGoogleTest(&argc, argv);
    const char *text = getenv("VQ_TEST_DEADLINE");
    const int seconds = text != nullptr && atoi(text) > 0 ? atoi(text) : 100;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return RUN_ALL_TESTS();  // no watch, the run itself still goes
    // SIGCHLD blocked from before the fork: the parent then cannot miss it.
    struct sigaction sa {};
    sa.sa_handler = onChild;
    sigemptyset(&sa.sa_mask);
    struct sigaction oldSa {};
    sigaction(SIGCHLD, &sa, &oldSa);
    sigset_t chld, oldMask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &oldMask);
    fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child <= 0) {
        // The cases' process (or no watch at all): SIGCHLD as it was.
        sigaction(SIGCHLD, &oldSa, nullptr);
        sigprocmask(SIG_SETMASK, &oldMask, nullptr);
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            return RUN_ALL_TESTS();
        }
        close(fds[0]);
        // The cases end with their watcher (CTest's own time-out ends it).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(124);
        testing::UnitTest::GetInstance()->listeners().Append(new DeadlineReport(fds[1]));
        return RUN_ALL_TESTS();
    }
    close(fds[1]);
    return watch(child, fds[0], seconds, &oldMask);
}
