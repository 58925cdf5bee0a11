// The tests' main run by hand on a program of several cases: each selected
// case runs in a fresh process, and the run closes with gtest's verdict.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct FixtureRun {
    int status;  // exit status, or 128 + signal
    std::string output;  // standard output and error
};

// The fixture program with the given arguments and a deadline of 2 seconds.
FixtureRun runFixture(const std::vector<std::string> &extra) {
    std::vector<std::string> args{VQ_TEST_MAIN_FIXTURE};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {-1, ""};
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        setenv("VQ_TEST_DEADLINE", "2", 1);
        unsetenv("GTEST_FILTER");
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    FixtureRun run{-1, ""};
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid)
        run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return run;
}

TEST(TestMain, RunsEachSelectedCaseInAFreshProcess) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> shown, absent;
    } cases[] = {
        {{"--gtest_filter=Shared.*"}, 0,
         {"[==========] 2 tests ran.", "[  PASSED  ] 2 tests."}, {"FAILED", "DISABLED_Off"}},
        {{"--gtest_filter=-Hang.*"}, 1,
         {"[==========] 4 tests ran.", "[  PASSED  ] 2 tests.", "[  FAILED  ] 1 test, listed below:",
          "[  FAILED  ] Crash.Abort (killed by signal 6: Aborted)"},
         {"Hang.Forever"}},
        // A skipped case counts and is listed as gtest's own run has it,
        // between the passed count and the failed list.
        {{"--gtest_filter=Shared.First:Skip.*:Crash.*"}, 1,
         {"[==========] 3 tests ran.\n[  PASSED  ] 1 test.\n[  SKIPPED ] 1 test, listed below:\n"
          "[  SKIPPED ] Skip.Always\n[  FAILED  ] 1 test, listed below:\n"
          "[  FAILED  ] Crash.Abort (killed by signal 6: Aborted)\n"},
         {"[  FAILED  ] Skip.Always"}},
        {{"--gtest_filter=Skip.*:Shared.First"}, 0,
         {"[==========] 2 tests ran.\n[  PASSED  ] 1 test.\n[  SKIPPED ] 1 test, listed below:\n"
          "[  SKIPPED ] Skip.Always\n"},
         {"FAILED"}},
        {{}, 124,
         {"Hang.Forever: still running after 2 seconds; stopped", "[==========] 5 tests ran.",
          "[  FAILED  ] 2 tests, listed below:", "[  FAILED  ] Hang.Forever (still running after 2 seconds; stopped)"},
         {}},
        {{"--gtest_filter=Shared.*-Shared.First", "--gtest_also_run_disabled_tests"}, 1,
         {"[==========] 2 tests ran.", "[  FAILED  ] Shared.DISABLED_Off\n"}, {"Shared.First"}},
        // One case selected: it runs in this very process, as under CTest.
        {{"--gtest_filter=Shared.Sec*"}, 0, {"[  PASSED  ] 1 test."}, {"tests ran."}},
        {{"--gtest_list_tests"}, 0, {"Shared.\n  First\n  Second\n", "Hang.\n  Forever\n"}, {"tests ran."}},
    };
    for (const Case &c : cases) {
        const std::string what = c.args.empty() ? "(no arguments)" : c.args[0];
        const FixtureRun run = runFixture(c.args);
        EXPECT_EQ(run.status, c.status) << what << "\n" << run.output;
        for (const std::string &s : c.shown) EXPECT_NE(run.output.find(s), std::string::npos) << what << ": " << s << "\n" << run.output;
        for (const std::string &s : c.absent) EXPECT_EQ(run.output.find(s), std::string::npos) << what << ": " << s << "\n" << run.output;
    }
}

}  // namespace
