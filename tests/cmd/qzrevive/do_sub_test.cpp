// The front end's whole run against a loopback test master, in submit mode
// (the mode whose road is complete without a checkpoint): the acceptance,
// the refusal lines the master's answers produce, the resource-requirement
// check and the silenced filter abort.
#include "cmd/qzrevive/sub_front.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "tests/batch/submit/submit_env.h"

using subtest::answer;
using subtest::replyBody;

namespace {

// Calls the front end inside the test process, not as a separate program, so its global state
// outlives the call and has to be reset between tests.
int run(std::vector<std::string> words, std::string *out, std::string *err) {
    words.insert(words.begin(), "qzpost");
    std::vector<char *> argv;
    // The pointers go into the strings' own buffers, so they are taken only after the program name
    // has been inserted, which moves the words.
    for (auto &w : words) argv.push_back(w.data());
    // The closing null is part of the vector but not of the count passed to do_sub.
    argv.push_back(nullptr);
    vqtest::CaptureFd o(1), e(2);
    const int rc = do_sub(static_cast<int>(words.size()), argv.data(), SUB_MODE_SUBMIT);
    *out = o.text();
    *err = e.text();
    return rc;
}

// Runs the front end with `script` as its standard input.
int runWithScript(const std::string &script, std::vector<std::string> words, std::string *out, std::string *err) {
    vqtest::TempDir dir;
    const std::string path = dir.write("job.sh", script);
    fflush(stdin);
    // Keeps the real standard input so that it can be put back after the run; descriptor 0 itself
    // is about to be replaced.
    const int saved = dup(0);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    dup2(fd, 0);
    close(fd);
    // An end-of-file mark left on stdin by an earlier read would make the new script look empty.
    clearerr(stdin);
    const int rc = run(std::move(words), out, err);
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
    return rc;
}

bool holds(const std::vector<uint8_t> &bytes, const std::string &text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class DoSub : public subtest::Master {
protected:
    void TearDown() override {
        // The front end's state goes first, before the base class takes down the master and the
        // environment of the test.
        resetSubFront_();
        subtest::Master::TearDown();
    }
};

}  // namespace

TEST_F(DoSub, AnswersOfTheMasterBecomeOneLine) {
    // The answers are used up in the order of the cases below, one for each run, so a case added
    // or moved needs its answer added or moved with it.
    start(answer(0, replyBody(1234, 0, "normal", "")) + answer(39, replyBody(0, 9, "", "")) +
          answer(38, replyBody(0, 0, "", "")) + answer(1, replyBody(77, 0, "", "")) +
          answer(18, replyBody(0, 0, "night", "")) + answer(120, replyBody(0, 0, "", "")));
    const struct {
        std::vector<std::string> args;
        int rc;
        const char *out, *err;
    } cases[] = {
        {{"-q", "normal", "sleep", "10"}, 0, "Job <1234> is submitted to queue <normal>.\n", ""},
        {{"-W", "10", "sleep", "10"},
         -1,
         "",
         "RUNLIMIT: Cannot exceed queue's hard limit(s). Job not submitted.\n"},
        {{"-W", "10", "sleep", "10"},
         -1,
         "",
         "Run time limit (qzpost -W) is too large. Job not submitted.\n"},
        {{"sleep", "10"}, -1, "", "sleep 10: No matching job found. Job not submitted.\n"},
        {{"sleep", "10"}, -1, "", "night: No such queue. Job not submitted.\n"},
        // The filter abort is printed unless the site silences it.
        {{"sleep", "10"}, -1, "", "Request aborted by esift. Job not submitted.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), c.rc);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
    }
    // Six cases and six requests: even the refused jobs went to the master once, and none was sent
    // again.
    EXPECT_EQ(sent().size(), 6u);
}

TEST_F(DoSub, SilencedFilterAbortPrintsNothing) {
    start(answer(120, replyBody(0, 0, "", "")), "VQB_MUTE_ESIFT=y\n");
    // The answer is the same 120 as in the last case above. Only the two texts fall silent; the
    // return value must still be -1.
    std::string out, err;
    EXPECT_EQ(run({"sleep", "10"}, &out, &err), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST_F(DoSub, ResourceRequirementCheckOnly) {
    start(answer(328, replyBody(0, 0, "", "select[mem>1]")) + answer(329, replyBody(0, 0, "", "")));
    // Turns the submission into a check. Answer 328 counts as success, and the requirement carried
    // in the reply is printed with a full stop; answer 329 is a refusal.
    env->env.set("QZPOST_CHK_RESREQ", "y");
    std::string out, err;
    EXPECT_EQ(run({"-R", "mem>1", "sleep", "10"}, &out, &err), 0);
    EXPECT_EQ(err, "select[mem>1].\n");
    EXPECT_EQ(run({"-R", "mem>1", "sleep", "10"}, &out, &err), -1);
    EXPECT_EQ(err, "Resource requirement string is invalid. Job cannot be submitted.\n");
}

TEST_F(DoSub, TsJobRefusedBeforeAnythingIsSent) {
    // An acceptance stands ready, so the -1 below can only come from the front end's own check of
    // the two-part requirement.
    start(answer(0, replyBody(1, 0, "normal", ""), true));
    env->env.set("VQB_TSJOB", "y");
    std::string out, err;
    EXPECT_EQ(run({"-R", "{select[a]} + {select[b]}", "sleep", "1"}, &out, &err), -1);
    EXPECT_EQ(err, "TS jobs cannot use compound or alternative resource requirements. Job not submitted.\n");
    EXPECT_TRUE(sent().empty());
}

TEST_F(DoSub, ScriptWithANulByteIsSentWhole) {
    start(answer(0, replyBody(124, 0, "normal", "")));
    // The array form keeps the NUL inside the text. Its size less one drops only the terminator,
    // whereas a string built from the bare pointer would end at "echo a".
    const char raw[] = "#QZPOST -J nul\necho a\0b tail\necho last line\n";
    std::string out, err;
    ASSERT_EQ(runWithScript(std::string(raw, sizeof raw - 1), {}, &out, &err), 0) << err;
    // No -q was on the command line or in the script, hence "default queue"; a job submitted with
    // -q normal gets the line without "default".
    EXPECT_EQ(out, "Job <124> is submitted to default queue <normal>.\n");
    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 1u);
    // The NUL is dropped as the shell would drop it; the rest of its line,
    // the later lines and the trailer all go out.
    EXPECT_TRUE(holds(reqs[0].bytes, "echo ab tail\necho last line\n"));
    EXPECT_TRUE(holds(reqs[0].bytes, "\n_USER_SCRIPT_\n) > $VQB_CHKFILENAME.shell\n"));
    EXPECT_TRUE(holds(reqs[0].bytes, "(exit $saveExit)\n"));
}

TEST_F(DoSub, BadHostOfAWideRangeIsNamedWithoutExpandingIt) {
    // The master refuses the asked host at index 30,000,000.
    start(answer(23, replyBody(0, 30000000, "", ""), true));
    // The index counts from 0 across the whole list. In the first case hostA is 0, so
    // hostB30000000 is 30,000,000. In the second, 001-009 takes 0 to 8 and 100 sits at 9, giving
    // 100 + 30,000,000 - 9 = 30000091. In the third, hostD takes two places and hostE 29,999,998,
    // so the next name is hostF001, with its zeros kept.
    const struct {
        const char *hosts;
        const char *name;
    } cases[] = {
        {"hostA hostB[1-30000000]", "hostB30000000"},
        {"hostC[001-009,100-40000000]x", "hostC30000091x"},
        {"hostD[1-2] hostE[0-29999997] hostF[001-003]", "hostF001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hosts);
        // The peak size shows what the message cost: the expanded range
        // would take gigabytes.
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        std::string out, err;
        EXPECT_EQ(run({"-m", c.hosts, "sleep", "1"}, &out, &err), -1);
        getrusage(RUSAGE_SELF, &after);
        EXPECT_EQ(err, std::string(c.name) + ": Bad host name, host group name or cluster name. Job not submitted.\n");
        // On Linux ru_maxrss is the process's peak in kilobytes, so the limit is 65,536 KB, or 64
        // MB, of growth in that peak.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64l << 10) << "KB the message cost";
    }
}
