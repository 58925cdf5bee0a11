/*
 * Runs small shell stubs in the place of the filter, wrapper and gather programs, and checks what
 * the library passes to them, what it takes back and how it reports failure. A temporary directory
 * serves as the server directory; a test installs a stub there under the expected program name and
 * steers it through STUB_ variables. The stub answers on its output or in record files, while
 * errors show up in the return code, in vqerrno and in the captured system log. Parameters, hooks,
 * signal dispositions and the current directory belong to the whole process, so a test that
 * changes them can affect later ones. Tests that switch identity are skipped where the process
 * lacks the rights.
 */
#include "base/wire/hook_prog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/wire/child_proc.h"
#include "base/conf/env_file.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/runtime/syslog_seam.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/log_record.h"
#include "tests/support/setid_run.h"
#include "tests/support/test_support.h"

namespace {

// What the library sent to the system log.
std::vector<std::string> &g_sent = vqtest::syslogSent();

// What the filter stub prints for STUB_BYTES=n.
std::string stubBytes(size_t n) {
    // Repeats an 11-byte piece and cuts it to n, so 5 gives "01234". As 8192 is no multiple of 11,
    // a read step that is lost or stored twice shifts the text and shows up in a comparison.
    std::string s;
    while (s.size() < n)
        s += "0123456789\n";
    s.resize(n);
    return s;
}

std::string fixture(const std::string &name) { return std::string(VQ_TEST_DATA_DIR) + "/hooks/" + name; }

bool isRoot() { return geteuid() == 0; }

// Provides the server directory, a neutral stub environment and a captured system log. TearDown
// clears the parameters, which would otherwise go on naming a directory that belonged to a
// finished test.
class HookProg : public ::testing::Test {
protected:
    void SetUp() override {
        // Programs may run as "nobody": it must reach the server directory.
        ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
        setParam(genParams_[GP_VQD_SERVERDIR], dir_.path().c_str());
        // Values inherited from the shell that started the tests would change what the stubs do or
        // which user is chosen.
        for (const char *v : {"STUB_ARGS", "STUB_BYTES", "STUB_ID", "STUB_SIGNAL", "STUB_EXIT", "STUB_OUT",
                              "VQB_SUB_ABORT_VALUE", "VQB_MANAGERID", "VQDUSER"})
            env_.unset(v);
        vqtest::recordSyslog();
        g_sent.clear();
        vqerrno = 0;
    }
    void TearDown() override {
        setParam(genParams_[GP_VQD_SERVERDIR], nullptr);
        setParam(sudoParams_[SP_VQD_EWRAP_USER], nullptr);
        vq_setSyslogSeam_(nullptr);
        vq_setFork1Hook_(nullptr);
        free(out_.data);
    }
    // The entry owns its string: the old value is freed and a private copy stored, so a caller may
    // pass a temporary. Null clears the parameter.
    static void setParam(confParamEnt &ent, const char *value) {
        free(ent.paramValue);
        ent.paramValue = value ? putstr_(value) : nullptr;
    }
    // Copies a stub from the fixtures into `dir` as `name`, mode 0755.
    std::string install(const std::string &stub, const std::string &name, const std::string &dir = "") {
        auto text = vqtest::readFile(fixture(stub));
        EXPECT_TRUE(text.has_value()) << stub;
        std::string path = (dir.empty() ? dir_.path() : dir) + "/" + name;
        FILE *fp = fopen(path.c_str(), "w");
        EXPECT_NE(fp, nullptr);
        if (fp) {
            fputs(text ? text->c_str() : "", fp);
            // Closed before the program is run, because Linux refuses to execute a file that is
            // still open for writing.
            fclose(fp);
        }
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return path;
    }
    std::string data() const { return out_.data ? std::string(out_.data, out_.len) : std::string(); }

    vqtest::TempDir dir_;
    vqtest::EnvGuard env_;
    // Holds the result of the latest run and is freed in TearDown. The length starts at -1, so a 0
    // seen later must have been written by the run.
    lenData out_{-1, nullptr};
};

TEST_F(HookProg, FilterOutputComesBackWholeAndTerminated) {
    install("filter.sh", "esift");
    // Sizes around the 8,192-byte read step: none, one, exactly one step
    // (one enlargement), just over, and several steps.
    for (size_t n : {0u, 1u, 8191u, 8192u, 8193u, 20000u}) {
        SCOPED_TRACE(n);
        env_.set("STUB_BYTES", std::to_string(n));
        // The previous result belongs to the test, so it is released before the fields are reset
        // for the next size.
        free(out_.data);
        out_ = {-1, nullptr};
        ASSERT_EQ(runEsift_(&out_, nullptr), 0);
        EXPECT_EQ(out_.len, static_cast<int32_t>(n));
        if (n == 0) {
            // No output gives a null pointer, not an empty string, so callers have to look at the
            // length or the pointer before using the text.
            EXPECT_EQ(out_.data, nullptr);
            continue;
        }
        ASSERT_NE(out_.data, nullptr);
        EXPECT_EQ(data(), stubBytes(n));
        // The terminator lies beyond the reported length. With 8192 bytes of output the buffer
        // therefore needs 8193, which is why a full step forces an enlargement.
        EXPECT_EQ(out_.data[n], '\0');
    }
}

TEST_F(HookProg, AbortValueDecidesFailure) {
    install("filter.sh", "esift");
    env_.set("STUB_BYTES", "100");
    // A run fails with -2 when an abort value is set and the program either exits with that value
    // or dies from a signal. With 97 set, exit 1 still counts as success; with nothing set, even a
    // killed program does.
    struct Case {
        const char *abortValue;  // null: unset
        const char *exitCode;
        const char *signal;      // null: none
        int rc;
        // While SIGCHLD is ignored the kernel discards exit statuses and waiting for a child fails
        // with ECHILD. The runner has to get round that, or exit status 97 would go unnoticed.
        bool chldIgnored = false;  // the caller inherited SIGCHLD as ignored
    } cases[] = {
        {"97", "97", nullptr, -2},
        {"97", "1", nullptr, 0},
        {"97", "0", nullptr, 0},
        {"97", "0", "TERM", -2},
        {nullptr, "97", nullptr, 0},
        {nullptr, "0", "TERM", 0},
        {"abc", "0", nullptr, 0},  // no number: matches no exit code
        {"97", "97", nullptr, -2, true},
        {"97", "0", "TERM", -2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.abortValue ? c.abortValue : "unset") + " exit " + c.exitCode +
                     (c.signal ? std::string(" sig ") + c.signal : "") + (c.chldIgnored ? " SIGCHLD ignored" : ""));
        signal(SIGCHLD, c.chldIgnored ? SIG_IGN : SIG_DFL);
        if (c.abortValue)
            env_.set("VQB_SUB_ABORT_VALUE", c.abortValue);
        else
            env_.unset("VQB_SUB_ABORT_VALUE");
        env_.set("STUB_EXIT", c.exitCode);
        // The signal rows also carry exit code 0, so a result of -2 there can come from the signal
        // alone.
        if (c.signal)
            env_.set("STUB_SIGNAL", c.signal);
        else
            env_.unset("STUB_SIGNAL");
        free(out_.data);
        out_ = {-1, nullptr};
        EXPECT_EQ(runEsift_(&out_, nullptr), c.rc);
        // Put back before anything is checked, so the ignored state does not reach the next case
        // or another test.
        signal(SIGCHLD, SIG_DFL);
        if (c.rc == 0) {
            EXPECT_EQ(data(), stubBytes(100));
        } else {
            // The stub was asked for 100 bytes here too; a failed run must not hand over partial
            // output.
            EXPECT_EQ(out_.len, 0);
            EXPECT_EQ(out_.data, nullptr);
        }
    }
}

TEST_F(HookProg, MissingFilterIsError77) {
    for (auto run : {runEsift_, runMEsift_}) {
        vqerrno = 0;
        // A length of 5 without data is a marker: the failed call has to reset it to 0.
        out_ = {5, nullptr};
        EXPECT_EQ(run(&out_, nullptr), -1);
        EXPECT_EQ(vqerrno, 77);
        EXPECT_STREQ(vq_errmsg[77].msgText, "Unable to access esift/ewrap file");
        EXPECT_EQ(out_.len, 0);
        EXPECT_EQ(out_.data, nullptr);
    }
    // Without VQD_SERVERDIR nothing is looked for outside it.
    setParam(genParams_[GP_VQD_SERVERDIR], nullptr);
    EXPECT_EQ(runEsift_(&out_, nullptr), -1);
    EXPECT_EQ(vqerrno, 77);
}

TEST_F(HookProg, FilterPathsAndArguments) {
    // Holds a second program of the same name, so the recorded path tells which of the two was
    // run.
    vqtest::TempDir other;
    std::string args = dir_.file("args");
    env_.set("STUB_ARGS", args);
    struct Case {
        int (*run)(lenData *, const char *);
        const char *name;
    } progs[] = {{runEsift_, "esift"}, {runMEsift_, "mesift"}};
    for (const Case &p : progs) {
        SCOPED_TRACE(p.name);
        install("filter.sh", p.name);
        install("filter.sh", p.name, other.path());

        // Without a directory the program comes from the server directory and gets no argument.
        // With one, it comes from there and gets -r.
        ASSERT_EQ(p.run(&out_, nullptr), 0);
        EXPECT_EQ(vqtest::readFile(args).value_or(""), dir_.file(p.name) + "\n");

        ASSERT_EQ(p.run(&out_, other.path().c_str()), 0);
        EXPECT_EQ(vqtest::readFile(args).value_or(""), other.file(p.name) + "\n-r\n");

        // An empty directory: the file checked in the current directory is
        // the one run, whether or not a namesake is on the command path.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        for (std::string path : {other.path() + ":/usr/bin:/bin", std::string("/usr/bin:/bin")}) {
            SCOPED_TRACE(path);
            env_.set("PATH", path);
            env_.set("STUB_BYTES", "5");
            // Removes the earlier record, so a run that never starts cannot pass on old contents.
            unlink(args.c_str());
            ASSERT_EQ(chdir(dir_.path().c_str()), 0);
            // The slash in the expected "./" path matters: execvp searches PATH for a name without
            // a slash, and would then find the copy in the other directory.
            int rc = p.run(&out_, "");
            // Goes back before the result is asserted, since a failed assertion leaves the test
            // and would strand later ones in this directory.
            ASSERT_EQ(chdir(cwd), 0);
            env_.unset("STUB_BYTES");
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(vqtest::readFile(args).value_or(""), std::string("./") + p.name + "\n-r\n");
            EXPECT_EQ(data(), "01234");
            free(out_.data);
            out_ = {0, nullptr};
        }
        // The current directory is the original one again and has no such program. The copy on
        // PATH must not be picked up instead: the call has to fail with 77.
        env_.set("PATH", other.path() + ":/usr/bin:/bin");
        EXPECT_EQ(p.run(&out_, ""), -1) << "no " << p.name << " in the current directory";
        EXPECT_EQ(vqerrno, 77);
        env_.unset("PATH");
    }
}

TEST_F(HookProg, RunnerFailures) {
    install("filter.sh", "prog");
    std::string path = dir_.file("prog");
    char *argv[] = {path.data(), nullptr};

    // Unknown user: the identity layer's error.
    EXPECT_EQ(getEData(&out_, argv, "no-such-user-xq"), -1);
    EXPECT_EQ(vqerrno, 29);

    // No fork.
    vq_setFork1Hook_([]() -> pid_t {
        // Fails the way a real fork does when the process limit is reached, without creating a
        // child.
        errno = EAGAIN;
        return -1;
    });
    EXPECT_EQ(runEClient_(&out_, argv), -1);
    EXPECT_EQ(vqerrno, 75);
    vq_setFork1Hook_(nullptr);

    // A program that cannot be executed ends its child with status 255: an
    // empty output, a failed run only when 255 is the abort value; either
    // way the failure is logged at error level.
    std::string missing = dir_.file("absent");
    char *argv2[] = {missing.data(), nullptr};
    vq_setlogmask(2047);
    g_sent.clear();
    for (const char *abortValue : {"", "97", "255"}) {
        SCOPED_TRACE(abortValue);
        // The first round leaves the variable unset, as SetUp left it. Of the three rounds, the
        // one with 255 matches the child's status and fails, with -1 here where runEsift_ reports
        // -2.
        if (*abortValue) env_.set("VQB_SUB_ABORT_VALUE", abortValue);
        out_ = {7, nullptr};
        EXPECT_EQ(runEClient_(&out_, argv2), std::string(abortValue) == "255" ? -1 : 0);
        EXPECT_EQ(out_.len, 0);
        EXPECT_EQ(out_.data, nullptr);
    }
    // The same line each time, which the log folds into one.
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], "3 getEData: execvp(" + missing + ") failed, No such file or directory.");
}

// A filter that exists but cannot be executed does not refuse the request:
// its run ends as an exit status of 255 would, with an empty output, and the
// site is told at error level.
TEST_F(HookProg, FilterThatCannotBeExecutedDoesNotRefuse) {
    // Two ways for a file to exist and still not start. In the second the missing file is the
    // interpreter, yet the log line names the script.
    struct Case {
        const char *what;
        const char *text;
        mode_t mode;
        const char *cause;
    } cases[] = {
        {"no execute permission", "#!/bin/sh\nexit 0\n", 0644, "Permission denied"},
        {"missing interpreter", "#!/nonexistent/interpreter\nexit 0\n", 0755, "No such file or directory"},
    };
    // The failed start counts as status 255, which differs from 97, so the run is a success with
    // nothing to show.
    env_.set("VQB_SUB_ABORT_VALUE", "97");
    vq_setlogmask(2047);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir_.write("esift", c.text);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        g_sent.clear();
        EXPECT_EQ(runEsift_(&out_, nullptr), 0);
        EXPECT_EQ(out_.len, 0);
        EXPECT_EQ(out_.data, nullptr);
        // The two causes make the lines differ, so the folding of repeated log lines does not
        // swallow the second one.
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0], "3 getEData: execvp(" + path + ") failed, " + c.cause + ".");
    }
}

TEST_F(HookProg, RunsAsTheGivenUserWithItsOwnGroups) {
    if (!isRoot())
        GTEST_SKIP() << "switching to another user needs root";
    install("filter.sh", "prog");
    std::string path = dir_.file("prog");
    char *argv[] = {path.data(), nullptr};
    env_.set("STUB_ID", "1");
    // The single group in the expected output shows that the caller's supplementary groups were
    // dropped along with its user id.
    ASSERT_EQ(getEData(&out_, argv, "nobody"), 0);
    EXPECT_EQ(data(), "uid=65534 groups=65534\n");
}

TEST_F(HookProg, EwrapMissingIsError77) {
    lenData block{3, const_cast<char *>("abc")};
    EXPECT_EQ(runEwrap_("", 12, &block, nullptr), -1);
    EXPECT_EQ(vqerrno, 77);
    // Cleared so that the second 77 has to come from the remote-mode call and not from the one
    // before.
    vqerrno = 0;
    EXPECT_EQ(runEwrap_("-r", 12, &block, dir_.path().c_str()), -1);
    EXPECT_EQ(vqerrno, 77);
}

TEST_F(HookProg, EwrapGetsTheBlockInACleanChild) {
    if (!isRoot())
        GTEST_SKIP() << "the wrapper's identity switch (initgroups) needs root";
    vqtest::TempDir remoteDir;
    ASSERT_EQ(chmod(remoteDir.path().c_str(), 0755), 0);
    vqtest::TempDir outDir;
    // The wrapper may run as nobody and has to create its record files here.
    ASSERT_EQ(chmod(outDir.path().c_str(), 0777), 0);
    install("ewrap_record.sh", "ewrap");
    install("ewrap_record.sh", "ewrap", remoteDir.path());
    std::string out = outDir.file("rec");
    env_.set("STUB_OUT", out);
    env_.set("LD_LIBRARY_PATH", "/nonexistent-lib");
    // Set but empty, which the stub reports as "preload=", so it can be told apart from a variable
    // that was removed.
    env_.set("LD_PRELOAD", "");
    // An open descriptor and an ignored signal of the caller must not reach
    // the wrapper.
    int extra = open("/dev/null", O_RDONLY);
    ASSERT_GE(extra, 0);
    // A descriptor made by dup2 is not close-on-exec, so it would reach the wrapper unless the
    // runner closes it. An ignored signal likewise stays ignored across exec unless it is reset.
    ASSERT_EQ(dup2(extra, 50), 50);
    signal(SIGUSR1, SIG_IGN);

    // More than a pipe holds by default, so the write can finish only while the wrapper is
    // reading. The marked first and last bytes make a lost end visible.
    std::string block(200000, 'q');
    block[0] = 'A';
    block.back() = 'Z';
    lenData d{static_cast<int32_t>(block.size()), block.data()};
    // The user comes from the sudoers file, else VQDUSER, else USER. The
    // loader's variables are dropped only for a wrapper that runs as root.
    struct Case {
        // Of the options tried, -r alone reaches the wrapper as an argument; with "-x" its
        // argument list stays empty.
        const char *option;
        const char *dir;
        const char *ewrapUser;  // sudoers value, or null
        const char *vqdUser;    // VQDUSER, or null
        const char *user;       // USER
        const char *args;
        const char *ids;
        const char *ld;
    } cases[] = {
        {"", nullptr, "nobody", "root", "root", "", "uid=65534 groups=65534", "ldpath=/nonexistent-lib preload="},
        {"-r", remoteDir.path().c_str(), nullptr, "root", "nobody", "-r", "uid=0 groups=0",
         "ldpath=unset preload=unset"},
        {"-x", nullptr, nullptr, nullptr, "nobody", "", "uid=65534 groups=65534",
         "ldpath=/nonexistent-lib preload="},
    };
    // Where two sources are set, the one that should win names a different user from those below
    // it. In the first row nobody from sudoers beats root in both variables; in the second
    // VQDUSER's root beats USER's nobody.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ids);
        setParam(sudoParams_[SP_VQD_EWRAP_USER], c.ewrapUser);
        if (c.vqdUser)
            env_.set("VQDUSER", c.vqdUser);
        else
            env_.unset("VQDUSER");
        env_.set("USER", c.user);
        unlink((out + ".info").c_str());
        ASSERT_EQ(runEwrap_(c.option, 42, &d, c.dir), 0);
        EXPECT_EQ(vqtest::readFile(out + ".data").value_or(""), block);
        auto lines = vqtest::splitLines(vqtest::readFile(out + ".info").value_or(""));
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], std::string("args=") + c.args);
        EXPECT_EQ(lines[1], c.ids);
        EXPECT_EQ(lines[2], c.ld);
        EXPECT_EQ(lines[3], "fd=closed");
        // Cuts out the number between a five-character label and the space. It has to equal the
        // pid that follows, because a process that leads its own group has a group id equal to its
        // pid.
        std::string pg = lines[4].substr(5, lines[4].find(' ') - 5);
        EXPECT_EQ("pid=" + pg, lines[4].substr(lines[4].find(' ') + 1)) << "own process group";
        EXPECT_EQ(lines[5], "SigIgn:\t0000000000000000");
    }
    close(50);
    close(extra);
}

// Remote mode with an empty directory runs ./ewrap, the file checked, never
// a namesake on the command path.
TEST_F(HookProg, EwrapWithAnEmptyDirectoryRunsTheFileChecked) {
    if (!isRoot())
        GTEST_SKIP() << "the wrapper's identity switch (initgroups) needs root";
    vqtest::TempDir other;
    install("ewrap_record.sh", "ewrap");
    // The namesake is the filter stub, which leaves its arguments in STUB_ARGS when it runs. That
    // file staying absent proves it was not started.
    install("filter.sh", "ewrap", other.path());
    std::string out = dir_.file("rec");
    std::string args = dir_.file("args");
    env_.set("STUB_OUT", out);
    env_.set("STUB_ARGS", args);
    // With no sudoers value and VQDUSER unset, the wrapper runs as root and can write its record
    // into a directory of mode 0755.
    env_.set("USER", "root");
    lenData d{3, const_cast<char *>("abc")};
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (std::string path : {other.path() + ":/usr/bin:/bin", std::string("/usr/bin:/bin")}) {
        SCOPED_TRACE(path);
        env_.set("PATH", path);
        unlink((out + ".info").c_str());
        unlink((out + ".data").c_str());
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        int rc = runEwrap_("-r", 7, &d, "");
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(vqtest::readFile(out + ".data").value_or(""), "abc");
        auto lines = vqtest::splitLines(vqtest::readFile(out + ".info").value_or(""));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "args=-r");
        EXPECT_FALSE(vqtest::readFile(args).has_value()) << "the namesake on the path ran";
    }
}

// In a set-user-ID run the invoker's environment does not choose the
// wrapper's user: VQDUSER and USER are not read, and the wrapper runs as the
// real user unless the sudoers file names one.
TEST_F(HookProg, EwrapInAPrivilegedRunIgnoresTheInvokersUserVariables) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    vqtest::TempDir outDir;
    ASSERT_EQ(chmod(outDir.path().c_str(), 0777), 0);
    install("ewrap_record.sh", "ewrap");
    const std::string out = outDir.file("rec");
    const std::vector<std::string> base = {"STUB_OUT=" + out, "PATH=/usr/bin:/bin",
                                           "ASAN_OPTIONS=detect_leaks=0"};
    // Covers both variables, USER alone and neither. The variables name root, so reading either
    // one would turn the expected 65534 into 0.
    struct Case {
        std::vector<std::string> env;
    } cases[] = {{{"VQDUSER=root", "USER=root"}}, {{"USER=root"}}, {{}}};
    for (const Case &c : cases) {
        std::vector<std::string> env = base;
        env.insert(env.end(), c.env.begin(), c.env.end());
        SCOPED_TRACE(c.env.empty() ? "no user variables" : c.env.front());
        unlink((out + ".info").c_str());
        vqtest::SetIdResult r =
            vqtest::runSetIdCopy(VQ_EWRAP_RUN, vqtest::kSetUid, {dir_.path()}, env, "", 30);
        EXPECT_EQ(r.status, 0) << r.err;
        auto lines = vqtest::splitLines(vqtest::readFile(out + ".info").value_or(""));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], "uid=65534 groups=65534");
    }
}

TEST_F(HookProg, EwrapThatStopsReadingIsAShortWrite) {
    if (!isRoot())
        GTEST_SKIP() << "the wrapper's identity switch (initgroups) needs root";
    install("ewrap_quit.sh", "ewrap");
    setParam(sudoParams_[SP_VQD_EWRAP_USER], "nobody");
    vq_setlogmask(2047);
    std::string block(1 << 20, 'x');  // far beyond what a pipe holds
    lenData d{static_cast<int32_t>(block.size()), block.data()};

    g_sent.clear();
    // A wrapper that quits early is not an error for the caller. With -p the short write goes
    // unmentioned; without it the result is still 0, but the failed write of 1 << 20 = 1048576
    // bytes is logged.
    EXPECT_EQ(runEwrap_("-p", 7, &d, nullptr), 0);
    EXPECT_TRUE(g_sent.empty()) << g_sent.front();

    g_sent.clear();
    EXPECT_EQ(runEwrap_("", 7, &d, nullptr), 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], "3 runEwrap: b_write_fix(1048576) failed, Broken pipe.");

    // The caller is alive and SIGPIPE is neither pending nor blocked.
    sigset_t set;
    // The broken pipe raises SIGPIPE. Left pending behind a block, it would end the caller once
    // unblocked, so both the pending set and the mask are looked at.
    sigemptyset(&set);
    sigpending(&set);
    EXPECT_EQ(sigismember(&set, SIGPIPE), 0);
    // With a null new set the call changes nothing and just returns the current mask.
    sigprocmask(SIG_BLOCK, nullptr, &set);
    EXPECT_EQ(sigismember(&set, SIGPIPE), 0);
}

TEST_F(HookProg, EGatherRunsAsManagerOrCaller) {
    if (!isRoot())
        GTEST_SKIP() << "the manager identity needs root";
    install("filter.sh", "egather");
    env_.set("STUB_ID", "1");
    vqtest::TempDir argsDir;
    // The stub runs as 65534 and could not create its record in the server directory, which has
    // mode 0755.
    ASSERT_EQ(chmod(argsDir.path().c_str(), 0777), 0);
    env_.set("STUB_ARGS", argsDir.file("args"));

    env_.set("VQB_MANAGERID", "65534");
    char *text = runEGather_("-u", "grp1", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "uid=65534 groups=65534\n");
    // The returned text is heap memory that the caller has to free.
    free(text);
    EXPECT_EQ(vqtest::readFile(argsDir.file("args")).value_or(""), dir_.file("egather") + "\n-u\ngrp1\n");

    // Without a manager id the program keeps the caller's identity, which is root in this test.
    env_.unset("VQB_MANAGERID");
    text = runEGather_("-m", "hg", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "uid=0 groups=0\n");
    free(text);

    // No output: null without a message.
    env_.unset("STUB_ID");
    vq_setlogmask(2047);
    g_sent.clear();
    EXPECT_EQ(runEGather_("-u", "g", nullptr), nullptr);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(HookProg, EGatherMissingProgram) {
    vq_setlogmask(2047);
    // With a place for the message, the error goes there as a string the caller frees and the log
    // stays silent. With null, as further down, the same failure is logged instead.
    char *err = nullptr;
    EXPECT_EQ(runEGather_("-u", "g", &err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err), "Checking file " + dir_.file("egather") + ", No such file or directory");
    free(err);
    EXPECT_TRUE(g_sent.empty());

    EXPECT_EQ(runEGather_("-u", "g", nullptr), nullptr);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], "3 runEGather: stat(" + dir_.file("egather") + ") failed, No such file or directory.");
}

}  // namespace
