// The front end's whole run against a loopback test master, in submit mode
// (the mode whose road is complete without a checkpoint): the acceptance,
// the refusal lines the master's answers produce, the resource-requirement
// check and the silenced filter abort.
#include "cmd/qzrevive/sub_front.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "tests/batch/submit/submit_env.h"

using subtest::answer;
using subtest::replyBody;

namespace {

int run(std::vector<std::string> words, std::string *out, std::string *err) {
    words.insert(words.begin(), "qzpost");
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    vqtest::CaptureFd o(1), e(2);
    const int rc = do_sub(static_cast<int>(words.size()), argv.data(), SUB_MODE_SUBMIT);
    *out = o.text();
    *err = e.text();
    return rc;
}

class DoSub : public subtest::Master {
protected:
    void TearDown() override {
        resetSubFront_();
        subtest::Master::TearDown();
    }
};

}  // namespace

TEST_F(DoSub, AnswersOfTheMasterBecomeOneLine) {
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
    EXPECT_EQ(sent().size(), 6u);
}

TEST_F(DoSub, SilencedFilterAbortPrintsNothing) {
    start(answer(120, replyBody(0, 0, "", "")), "VQB_MUTE_ESIFT=y\n");
    std::string out, err;
    EXPECT_EQ(run({"sleep", "10"}, &out, &err), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST_F(DoSub, ResourceRequirementCheckOnly) {
    start(answer(328, replyBody(0, 0, "", "select[mem>1]")) + answer(329, replyBody(0, 0, "", "")));
    env->env.set("QZPOST_CHK_RESREQ", "y");
    std::string out, err;
    EXPECT_EQ(run({"-R", "mem>1", "sleep", "10"}, &out, &err), 0);
    EXPECT_EQ(err, "select[mem>1].\n");
    EXPECT_EQ(run({"-R", "mem>1", "sleep", "10"}, &out, &err), -1);
    EXPECT_EQ(err, "Resource requirement string is invalid. Job cannot be submitted.\n");
}

TEST_F(DoSub, TsJobRefusedBeforeAnythingIsSent) {
    start(answer(0, replyBody(1, 0, "normal", ""), true));
    env->env.set("VQB_TSJOB", "y");
    std::string out, err;
    EXPECT_EQ(run({"-R", "{select[a]} + {select[b]}", "sleep", "1"}, &out, &err), -1);
    EXPECT_EQ(err, "TS jobs cannot use compound or alternative resource requirements. Job not submitted.\n");
    EXPECT_TRUE(sent().empty());
}
