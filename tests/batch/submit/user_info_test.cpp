// The user-information child and what it brings back (working directory,
// the master filter's output), the working directory rules of request
// building, and the hand-over of accepted interactive and blocking jobs to
// the I/O server (a test "tios" that records its arguments and environment).
#include "batch/submit/user_info.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "batch/core/batch_errno.h"
#include "batch/submit/submit_entry.h"
#include "tests/batch/submit/submit_env.h"

using subtest::answer;
using subtest::Record;
using subtest::replyBody;
using subtest::Sent;

TEST(StripHome, OnlyTheHomeAndWhatIsBelowIt) {
    struct Case {
        const char *path, *want;
    } cases[] = {
        {"/home/ann", ""},
        {"/home/ann/src", "src"},
        {"/home/ann/src/x", "src/x"},
        {"/home/anna/src", "/home/anna/src"},
        {"/tmp/x", "/tmp/x"},
    };
    for (const Case &c : cases) {
        std::string p = c.path;
        EXPECT_EQ(stripHomeDirPath(p.data(), "/home/ann"), 0);
        EXPECT_EQ(p.c_str(), std::string(c.want)) << c.path;
    }
    EXPECT_EQ(stripHomeDirPath(nullptr, "/h"), -1);
}

namespace {

class UserInfo : public subtest::Master {
protected:
    void SetUp() override {
        subtest::Master::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd = buf;
    }
    void TearDown() override {
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
        subtest::Master::TearDown();
    }
    // Submits a one-line job; the result.
    int64_t submitOne(Record &rec) {
        if (rec.r.command == nullptr) rec.command("sleep 1");
        submitReply reply{};
        vqtest::CaptureFd out(1);
        return vqb_submit(&rec.r, &reply);
    }
    std::string oldCwd;
};

}  // namespace

TEST_F(UserInfo, WorkingDirectoryOfTheSubmitterAndItsRules) {
    start(answer(0, replyBody(3, 0, "normal", ""), true));
    vqtest::TempDir work;
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    env->env.unset("PWD");
    char real[4096];
    ASSERT_NE(realpath(work.path().c_str(), real), nullptr);
    const std::string here = real;
    struct Case {
        uint32_t options, options3;
        const char *cwd, *jobCwdVar;
        std::string want;
    } cases[] = {
        {0, 0, nullptr, nullptr, here},
        {0, SUB3_CWD, "sub", nullptr, here + "/sub"},
        {0, SUB3_CWD, "/abs/dir", nullptr, "/abs/dir"},
        {0, 0, nullptr, "/from/env", "/from/env"},
        {SUB_MODIFY, 0, nullptr, "/from/env", here},  // ignored for a modification
    };
    for (const Case &c : cases) {
        vqtest::EnvGuard g;
        if (c.jobCwdVar) g.set("VQB_JOB_CWD", c.jobCwdVar);
        Record rec;
        rec.r.options = c.options;
        rec.r.options3 = c.options3;
        if (c.cwd) rec.r.cwd = rec.str(c.cwd);
        EXPECT_EQ(submitOne(rec), 3) << c.want;
        if (c.jobCwdVar && !(c.options & SUB_MODIFY)) {
            EXPECT_NE(rec.r.options3 & SUB3_CWD, 0u);
        }
    }
    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), std::size(cases));
    for (size_t i = 0; i < reqs.size(); i++) {
        Sent s(reqs[i].bytes);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(std::string(s.r.cwd), cases[i].want) << i;
        EXPECT_EQ(std::string(s.r.subcwd), here) << i;
    }
}

TEST_F(UserInfo, MasterFilterOutputTravelsInTheJobFile) {
    start(answer(0, replyBody(4, 0, "normal", ""), true));
    // "esift" makes the filter run; the library starts "mesift".
    env->dir.write("esift", "#!/bin/sh\nexit 0\n", 0755);
    const std::string marker = env->dir.file("ran");
    env->dir.write("mesift", "#!/bin/sh\ntouch " + marker + "\nprintf 'filter says hi'\nexit 0\n", 0755);
    Record rec;
    ASSERT_EQ(submitOne(rec), 4) << vqb_sysmsg();
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
    unlink(marker.c_str());

    // No user setup: no child, no filter run, the job file still written.
    Record quiet;
    quiet.r.options2 = SUB2_NO_USER_SETUP;
    ASSERT_EQ(submitOne(quiet), 4);
    EXPECT_NE(access(marker.c_str(), F_OK), 0);

    // The filter refuses with its abort status: nothing is sent.
    env->dir.write("mesift", "#!/bin/sh\nexit 97\n", 0755);
    Record refused;
    EXPECT_EQ(submitOne(refused), -1);
    EXPECT_EQ(vqberrno, 120);

    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 2u);
    Sent first(reqs[0].bytes), second(reqs[1].bytes);
    ASSERT_TRUE(first.ok && second.ok);
    const std::string jf1(first.r.jobFileData.data, static_cast<size_t>(first.r.jobFileData.len));
    static const char kTail[] = "# VQBATCH: edata\n14\n\0filter says hi";
    EXPECT_EQ(jf1.substr(jf1.size() - (sizeof kTail - 1)), std::string(kTail, sizeof kTail - 1));
    const std::string jf2(second.r.jobFileData.data, static_cast<size_t>(second.r.jobFileData.len));
    EXPECT_NE(jf2.find("# VQBATCH: User input"), std::string::npos);
}

// The filter is started with its standard descriptors and nothing of the
// library's: not the user-information stream (it could write into what the
// submission reads), not the connection to the master.
TEST_F(UserInfo, MasterFilterInheritsNoLibraryDescriptor) {
    start(answer(0, replyBody(5, 0, "normal", ""), true));
    env->dir.write("esift", "#!/bin/sh\nexit 0\n", 0755);
    const std::string listing = env->dir.file("fds");
    env->dir.write("mesift", "#!/bin/sh\nexec " + vqtest::kFdList + " " + listing + "\n", 0755);
    std::set<int> allowed = vqtest::inheritableFds();
    allowed.insert({0, 1, 2});
    for (int round = 0; round < 2; round++) {  // the second with the library's descriptors in use
        Record rec;
        ASSERT_EQ(submitOne(rec), 5) << vqb_sysmsg();
        const std::string fds = vqtest::readFile(listing).value_or("");
        ASSERT_NE(fds, "") << "the filter did not run";
        EXPECT_EQ(vqtest::fdsBeyond(fds, allowed), "") << "round " << round;
        unlink(listing.c_str());
    }
}

TEST_F(UserInfo, AcceptedInteractiveAndBlockingJobsBecomeTheIoServer) {
    start(answer(0, replyBody(1234, 0, "normal", ""), true));
    const std::string rec = env->dir.file("tios.out");
    env->dir.write("tios",
                   "#!/bin/sh\n{ echo \"$0 $*\"; echo \"$VQB_JOBID|$QZPOST_BLOCK|$VQD_TIOS_DIE_CMD\"; } > " +
                       rec + "\nexit 7\n",
                   0755);
    struct Case {
        uint32_t options, options2;
        const char *mode, *block, *notice;
    } cases[] = {
        {0, SUB2_QZPOST_BLOCK, "0", "1234", "<<Waiting for dispatch ...>>\n"},
        {SUB_INTERACTIVE | SUB_PTY | SUB_PTY_SHELL, 0, "0", "",
         "<<Waiting for dispatch ...>>\n"},  // no terminal here
    };
    for (const Case &c : cases) {
        unlink(rec.c_str());
        const std::string errFile = env->dir.file("stderr");
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "r", stdin) || !freopen(errFile.c_str(), "w", stderr) ||
                !freopen("/dev/null", "w", stdout))
                _exit(90);
            Record r;
            r.command("sleep 1");
            r.r.options = c.options;
            r.r.options2 = c.options2;
            submitReply reply{};
            vqb_submit(&r.r, &reply);
            _exit(91);  // the I/O server should have taken over
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 7);
        const auto out = vqtest::readFile(rec);
        ASSERT_TRUE(out.has_value());
        const auto lines = vqtest::splitLines(*out);
        ASSERT_EQ(lines.size(), 2u);
        const std::string prefix = env->dir.file("tios") + " -N ";
        ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
        const std::string rest = lines[0].substr(prefix.size());
        EXPECT_GT(atoi(rest.c_str()), 2) << rest;  // the listening socket's descriptor
        EXPECT_EQ(rest.substr(rest.find(' ') + 1), c.mode);
        EXPECT_EQ(lines[1], std::string("1234|") + c.block + "|qzcancel 1234");
        EXPECT_EQ(vqtest::readFile(errFile).value_or(""), c.notice);
    }
    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 2u);
    for (const auto &q : reqs) {
        Sent s(q.bytes);
        ASSERT_TRUE(s.ok);
        EXPECT_GT(s.r.tiosPort, 0);
    }
}

TEST_F(UserInfo, ChildFailureBecomesTheSubmissionsFailure) {
    start(answer(0, replyBody(5, 0, "normal", ""), true));
    // The submitter's working directory is gone: the child reports it.
    {
        vqtest::TempDir gone;
        ASSERT_EQ(chdir(gone.path().c_str()), 0);
    }
    env->env.unset("PWD");
    Record rec;
    vqberrno = 0;
    EXPECT_EQ(submitOne(rec), -1);
    EXPECT_EQ(vqberrno, 54);
    EXPECT_TRUE(sent().empty());
}

// What the filter is told of the submitter: the group VQB_UNIXGROUP names and
// the authentication switch, both from the environment in a plain run; a run
// with raised rights reports its real group and sets the switch whatever the
// invoker's environment says.
TEST(SubmitterEnvironment, PrivilegedRunTakesNoClaimFromTheInvoker) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run with differing ids";
    struct group *g = getgrgid(getgid());
    ASSERT_NE(g, nullptr);
    const std::string realGroup = g->gr_name;
    for (bool privileged : {false, true}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            setenv("VQB_UNIXGROUP", "claimed", 1);
            setenv("VQD_IDGATE_AUX_PASS", "no", 1);
            if (privileged && setresuid(65534, 0, 0) != 0) _exit(2);
            exportUnixGroup_("test");
            exportIdgateAuxPass_();
            const char *ug = getenv("VQB_UNIXGROUP_INT");
            const char *pass = getenv("VQD_IDGATE_AUX_PASS");
            std::string out = std::string(ug != nullptr ? ug : "-") + "|" + (pass != nullptr ? pass : "-");
            ssize_t n = write(fds[1], out.data(), out.size());
            _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 3);
        }
        close(fds[1]);
        std::string got;
        char buf[256];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << privileged;
        EXPECT_EQ(got, privileged ? realGroup + "|yes" : "claimed|no") << privileged;
    }
}
