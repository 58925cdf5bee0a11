// Usage texts of the submit, modify and restart commands.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/core/vqb_init.h"
#include "batch/submit/sub_usage.h"
#include "batch/submit/submit_rec.h"

namespace {

// Checks the usage text that subUsage_ writes to standard error for given option bits and batch
// mode. One test sends each case through usageOf, which makes the call in a forked child, since
// the call is expected to end its process, and collects exit status and text in a Printed. It then
// compares how the text begins, what it holds and what it lacks. The other test passes a sink and
// calls directly in the test process, where nothing may be printed.
struct Printed {
    std::string text;
    int status = -1;
};

// Runs subUsage_ in a child and reads back its standard error.
Printed usageOf(uint32_t options, int mode) {
    std::string path = "/tmp/sub_usage_test_" + std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
        if (freopen(path.c_str(), "w", stderr) == nullptr) _exit(1);
        unsetenv("VQD_ZQ");
        vqbMode_ = mode;
        subUsage_(options, nullptr);
        // Reached only if subUsage_ returns; the resulting status 0 then fails the caller's check
        // for 255.
        _exit(0);
    }
    Printed p;
    int st = 0;
    // Waiting before the file is opened ensures the child has finished writing.
    waitpid(pid, &st, 0);
    // A child ended by a signal gives -1, which no exit status can equal.
    p.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (FILE *f = fopen(path.c_str(), "r")) {
        for (int ch; (ch = fgetc(f)) != EOF;) p.text += static_cast<char>(ch);
        fclose(f);
    }
    unlink(path.c_str());
    return p;
}

TEST(SubUsage, ChosenByModeAndSettings) {
    struct Case {
        uint32_t options;
        int mode;
        std::string begins;
        std::string holds;
        std::string lacks;
    };
    const Case cases[] = {
        {0, 1,
         "Usage: qzpost [-x] [-H] [-r | -rn] [-N] [-B] [-ar] [-I | -K | -Ip | -Is | -IS | -ISp | -ISs | -IX] "
         "[-tty] "
         "[-XF]\n\t\t[-L login_shell]",
         "\t\t[-S stack_limit]  [-v swap_limit]\n", "[-T time_event]"},
        {0, 2, "Usage: qzpost [-x] [-H]\n\t\t[-T time_event] [[-X except_handler] ...]\n",
         "[:mode=US | IP][:usage=shared", "[-L login_shell]"},
        {SUB_MODIFY, 1, "Usage: qzamend [-h] [-V] [-x | -xn]\n\t\t[-r | -rn] [-N | -Nn] [-B | -Bn]\n",
         "[:mode=US | IP] [:usage=shared", "[-O]"},
        {SUB_MODIFY | SUB_RESTART, 1,
         "Usage: qzrevive [-h] [-V] [-x] [-f] [-N] [-B] [-q \"queue_name...\"] \n", "", "qzamend"},
    };
    for (const Case &c : cases) {
        Printed p = usageOf(c.options, c.mode);
        EXPECT_EQ(p.status, 255);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(p.text.rfind(c.begins, 0), 0u) << p.text;
        // An empty string is found in every text, so the restart case checks nothing here.
        EXPECT_NE(p.text.find(c.holds), std::string::npos) << c.holds;
        EXPECT_EQ(p.text.find(c.lacks), std::string::npos) << c.lacks;
    }
    Printed submit = usageOf(0, 1);
    EXPECT_TRUE(
        submit.text.ends_with("\t\t[command [argument ...]]\n       qzpost [-pack jobs_submission_file]\n"
                              "       qzpost [-h | -V | -help [command_option | command_sub_option]]\n"));
}

TEST(SubUsage, SinkMeansNothingPrinted) {
    char buf[8] = {};
    char *sink = buf;
    testing::internal::CaptureStderr();
    subUsage_(0, &sink);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
