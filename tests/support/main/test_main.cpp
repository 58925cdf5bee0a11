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
//
// The libraries read their environment and keep their caches once per
// process, so one case's state would stay for the next. A run that selects
// more than one case therefore runs each in a fresh process of this program,
// named with --gtest_filter as CTest names it, one after the other, and
// closes with the count of those that passed, were skipped and failed. A
// copy's watcher names a skipped case to the run on the descriptor that
// VQ_TEST_SKIP_FD gives; the exit status alone cannot tell a skip.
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
#include <vector>

namespace {

// Writes all of text; false when the descriptor took no more.
bool writeAll(int fd, const std::string &text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// What fd holds until its end, or until a read would wait on a non-blocking one.
std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) text.append(buf, static_cast<size_t>(n));
    return text;
}

// In the child: reports each case's start ("S name\n") and end ("E\n", or
// "E skipped\n" for a case that skipped and did not fail).
class DeadlineReport : public testing::EmptyTestEventListener {
public:
    explicit DeadlineReport(int fd) : fd_(fd) {}

    void OnTestStart(const testing::TestInfo &info) override {
        std::string line = std::string("S ") + info.test_suite_name() + "." + info.name() + "\n";
        if (line.size() > 480) line = line.substr(0, 479) + "\n";  // one atomic pipe write
        writeAll(fd_, line);
    }
    void OnTestEnd(const testing::TestInfo &info) override {
        writeAll(fd_, info.result()->Skipped() ? "E skipped\n" : "E\n");
    }

private:
    int fd_;
};

void onChild(int) {}

// In the parent: follows the reports until the child ends; ends the child
// when a case outlives the deadline. SIGCHLD is blocked outside the wait, so
// the child's end always wakes it. The name of each skipped case goes to
// skipFd, one a line, when it is not -1. The child's exit status, or 124.
int watch(pid_t child, int fd, int seconds, const sigset_t *waitMask, int skipFd) {
    using Clock = std::chrono::steady_clock;
    bool armed = false;
    Clock::time_point due;
    std::string name, pending;
    bool open = true;
    // Takes the reports in text; a line cut short waits for its rest.
    auto take = [&](const std::string &text) {
        pending += text;
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            const std::string line = pending.substr(0, nl);
            if (line.rfind("S ", 0) == 0) {
                name = line.substr(2);
                due = Clock::now() + std::chrono::seconds(seconds);
                armed = true;
            } else if (line == "E" || line == "E skipped") {
                armed = false;
                if (line != "E" && skipFd >= 0) writeAll(skipFd, name + "\n");
            }
        }
    };
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(child, &st, WNOHANG);
        if (r == child) {
            // What the child reported before it ended is taken still; a case's
            // own children may hold the pipe open, so the read does not wait.
            if (open && fcntl(fd, F_SETFL, O_NONBLOCK) == 0) take(readAll(fd));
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
        take(std::string(buf, static_cast<size_t>(n)));
    }
}

// In a listing copy: writes the full names of the cases gtest selected, in
// the order it would run them, and ends before any case starts.
class SelectionReport : public testing::EmptyTestEventListener {
public:
    explicit SelectionReport(int fd) : fd_(fd) {}

    void OnTestIterationStart(const testing::UnitTest &unit, int) override {
        std::string text;
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const testing::TestSuite *suite = unit.GetTestSuite(i);
            for (int j = 0; j < suite->total_test_count(); ++j) {
                const testing::TestInfo *info = suite->GetTestInfo(j);
                if (info->should_run()) text += std::string(info->test_suite_name()) + "." + info->name() + "\n";
            }
        }
        _exit(writeAll(fd_, text) ? 0 : 1);
    }

private:
    int fd_;
};

// A filter of one name and no pattern selects one case at most: CTest's runs.
bool oneCaseAtMost(const std::string &filter) { return filter.find_first_of("*?:-") == std::string::npos; }

// The cases this run selects (filter, disabled cases, shards), as gtest itself
// selects them in a forked copy; empty when they cannot be known.
std::vector<std::string> selectedCases() {
    std::vector<std::string> names;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return names;
    struct sigaction dfl {}, oldSa {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &dfl, &oldSa);  // the copy's status is read
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
        delete listeners.Release(listeners.default_result_printer());
        delete listeners.Release(listeners.default_xml_generator());
        listeners.Append(new SelectionReport(fds[1]));
        const int none = RUN_ALL_TESTS();  // returns only when nothing is listed (--help)
        _exit(none == 0 ? 0 : 1);
    }
    close(fds[1]);
    const std::string text = pid > 0 ? readAll(fds[0]) : "";
    close(fds[0]);
    int st = 0;
    pid_t r = -1;
    while (pid > 0 && (r = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {}
    sigaction(SIGCHLD, &oldSa, nullptr);
    if (r != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return names;
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        names.push_back(text.substr(at, nl - at));
    return names;
}

std::string count(size_t n) { return std::to_string(n) + (n == 1 ? " test" : " tests"); }

// The report file of one case: "xml:out/r.xml" becomes
// "xml:out/r.Suite.Name.xml", "xml:out/" "xml:out/PROGRAM.Suite.Name.xml".
std::string caseOutput(const std::string &flag, const std::string &program, std::string name) {
    for (char &c : name)
        if (c == '/') c = '_';
    const size_t colon = flag.find(':');
    const std::string kind = flag.substr(0, colon);
    std::string path = colon == std::string::npos ? "test_detail." + kind : flag.substr(colon + 1);
    if (path.empty() || path.back() == '/') {
        const size_t slash = program.rfind('/');
        return kind + ":" + path + program.substr(slash == std::string::npos ? 0 : slash + 1) + "." + name + "." + kind;
    }
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return kind + ":" + path + "." + name;
    return kind + ":" + path.substr(0, dot) + "." + name + path.substr(dot);
}

// Runs each case in a fresh process of this program, started with the
// invoker's arguments and the case's name as the filter, under its own
// watcher and deadline; gtest's closing lines for the whole. A case whose
// copy exits 0 and whose watcher names it as skipped counts as skipped.
// Exit status 0 when no case failed, 124 when one outlived the deadline, 1
// otherwise.
int runEach(const std::vector<std::string> &names, const std::vector<std::string> &args, int seconds) {
    // Every copy runs its one case, whatever shard this run is.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    signal(SIGCHLD, SIG_DFL);  // statuses are read; the cases find it at its default
    const std::string output = GTEST_FLAG_GET(output);
    const int repeat = GTEST_FLAG_GET(repeat);
    bool late = false, failedAny = false;
    const pid_t self = getpid();
    for (int round = 0; repeat < 0 || round < repeat; ++round) {
        if (repeat != 1) printf("\nRepeating all tests (iteration %d) . . .\n\n", round + 1);
        printf("[==========] Running %s, each in a process of its own.\n", count(names.size()).c_str());
        std::vector<std::string> failed, skipped;
        size_t ran = 0;
        for (const std::string &name : names) {
            std::vector<std::string> own = args;
            own.push_back("--gtest_filter=" + name);
            own.push_back("--gtest_repeat=1");
            if (!output.empty()) own.push_back("--gtest_output=" + caseOutput(output, args[0], name));
            std::vector<char *> argv;
            for (std::string &a : own) argv.push_back(a.data());
            argv.push_back(nullptr);
            int skip[2] = {-1, -1};
            if (pipe2(skip, O_CLOEXEC) != 0) skip[0] = skip[1] = -1;
            fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                // The case ends with this run.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != self) _exit(124);
                if (skip[1] >= 0 && fcntl(skip[1], F_SETFD, 0) == 0)
                    setenv("VQ_TEST_SKIP_FD", std::to_string(skip[1]).c_str(), 1);
                execv("/proc/self/exe", argv.data());
                fprintf(stderr, "%s: cannot run: %s\n", args[0].c_str(), strerror(errno));
                _exit(127);
            }
            if (skip[1] >= 0) close(skip[1]);
            int st = 0;
            pid_t r = -1;
            while (pid > 0 && (r = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {}
            // The watcher named a skipped case before it ended; the read takes what is there.
            std::string skipText;
            if (skip[0] >= 0) {
                fcntl(skip[0], F_SETFL, O_NONBLOCK);
                skipText = readAll(skip[0]);
                close(skip[0]);
            }
            ++ran;
            std::string why;
            if (r != pid) {
                why = " (not run)";
            } else if (WIFSIGNALED(st)) {
                why = " (killed by signal " + std::to_string(WTERMSIG(st)) + ": " + strsignal(WTERMSIG(st)) + ")";
            } else if (WEXITSTATUS(st) == 124) {
                why = " (still running after " + std::to_string(seconds) + " seconds; stopped)";
                late = true;
            } else if (WEXITSTATUS(st) != 0) {
                why = WEXITSTATUS(st) == 1 ? "" : " (exit status " + std::to_string(WEXITSTATUS(st)) + ")";
            } else {
                if (!skipText.empty()) skipped.push_back(name);
                continue;
            }
            failed.push_back(name + why);
            if (GTEST_FLAG_GET(fail_fast)) break;
        }
        printf("[==========] %s ran.\n", count(ran).c_str());
        printf("[  PASSED  ] %s.\n", count(ran - skipped.size() - failed.size()).c_str());
        if (!skipped.empty()) {
            printf("[  SKIPPED ] %s, listed below:\n", count(skipped.size()).c_str());
            for (const std::string &s : skipped) printf("[  SKIPPED ] %s\n", s.c_str());
        }
        if (!failed.empty()) {
            printf("[  FAILED  ] %s, listed below:\n", count(failed.size()).c_str());
            for (const std::string &f : failed) printf("[  FAILED  ] %s\n", f.c_str());
            printf("\n%2zu FAILED %s\n", failed.size(), failed.size() == 1 ? "TEST" : "TESTS");
            failedAny = true;
            if (GTEST_FLAG_GET(fail_fast)) break;
        }
        fflush(stdout);
    }
    fflush(stdout);
    return late ? 124 : failedAny ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
    setenv("TZ", "UTC", 1);
    unsetenv("NLSPATH");
    tzset();
    const std::vector<std::string> args(argv, argv + argc);
    testing::InitGoogleTest(&argc, argv);
    const char *text = getenv("VQ_TEST_DEADLINE");
    const int seconds = text != nullptr && atoi(text) > 0 ? atoi(text) : 100;
    // A copy that runs one case for a run by hand: only the watcher keeps the
    // run's descriptor, and the cases see neither it nor its variable.
    int skipFd = -1;
    if (const char *fdText = getenv("VQ_TEST_SKIP_FD")) {
        const int fd = atoi(fdText);
        if (fd > 2 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0) skipFd = fd;
        unsetenv("VQ_TEST_SKIP_FD");
    }
    if (!GTEST_FLAG_GET(list_tests) && !oneCaseAtMost(GTEST_FLAG_GET(filter))) {
        const std::vector<std::string> names = selectedCases();
        if (names.size() > 1) return runEach(names, args, seconds);
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (skipFd >= 0) close(skipFd);
        return RUN_ALL_TESTS();  // no watch, the run itself still goes
    }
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
        if (skipFd >= 0) close(skipFd);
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
    return watch(child, fds[0], seconds, &oldMask, skipFd);
}
