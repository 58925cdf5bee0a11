// Job scripts and their directive lines: the embedded option words, the
// wrapped command text, continuation lines, and the pack form of the word
// splitter.
#include "cmd/qzrevive/job_script.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/fill_req.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

const char kTrailer[] =
    "\n_USER_SCRIPT_\n) > $VQB_CHKFILENAME.shell\nchmod u+x $VQB_CHKFILENAME.shell\n$VQB_JOBFILENAME.shell\n"
    "saveExit=$?\n/bin/rm -f $VQB_JOBFILENAME.shell\n(exit $saveExit)\n";

std::vector<std::string> words(int argc, char **argv) {
    std::vector<std::string> out;
    for (int i = 0; argv != nullptr && i < argc; i++) out.push_back(argv[i]);
    if (argv != nullptr) {
        EXPECT_EQ(argv[argc], nullptr);
    }
    return out;
}

struct Script {
    int rc = 0;
    std::vector<std::string> argv;
    std::string err;
};

class JobScript : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        resetJobScript_();
        free(commandBuf);
        commandBuf = nullptr;
        noCommand = 1;
        packMode = 0;
    }
    static Script read(const std::string &text, int flags = SCRIPT_COLLECT | SCRIPT_SUBMIT) {
        reset();
        FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        EXPECT_NE(in, nullptr);
        Script s;
        int argc = 0;
        char **argv = nullptr;
        vqtest::CaptureFd err(2);
        s.rc = parseScript(in, &argc, &argv, flags, nullptr);
        s.err = err.text();
        fclose(in);
        s.argv = words(argc, argv);
        return s;
    }
};

TEST_F(JobScript, DirectivesGiveWordsAndTheScriptIsWrapped) {
    const std::string text = "#QZPOST -q night\n#QZPOST -n 4 # comment\nrun.sh\n";
    Script s = read(text);
    ASSERT_EQ(s.rc, 0) << s.err;
    EXPECT_EQ(s.argv, (std::vector<std::string>{"qzpost", "-q", "night", "-n", "4"}));
    EXPECT_EQ(noCommand, 0);
    EXPECT_EQ(std::string(commandBuf), "( cat <<_USER_\\SCRIPT_\n" + text + kTrailer);

    // Only directives and comments: no command, yet the text is collected.
    s = read("#QZPOST -J x\n# just a comment\n\n");
    EXPECT_EQ(s.rc, 0);
    EXPECT_EQ(noCommand, 1);
    EXPECT_EQ(s.argv, (std::vector<std::string>{"qzpost", "-J", "x"}));

    // An empty script: empty command, no trailer.
    s = read("");
    EXPECT_EQ(s.rc, 0);
    EXPECT_STREQ(commandBuf, "");
    EXPECT_EQ(noCommand, 1);

    // Without collecting, the command text is left alone.
    s = read("#QZPOST -q a\nrun\n", SCRIPT_SUBMIT);
    EXPECT_EQ(commandBuf, nullptr);
    EXPECT_EQ(s.argv, (std::vector<std::string>{"qzpost", "-q", "a"}));
}

TEST_F(JobScript, WhichLinesAreDirectives) {
    struct Case {
        const char *text;
        std::vector<std::string> argv;
    } cases[] = {
        {"  #  QZPOST -q a\n", {"qzpost", "-q", "a"}},
        {"#QZPOSTX -q a\n", {"qzpost"}},
        {"#QZPOST q a\n", {"qzpost"}},
        {"#qzpost -q a\n", {"qzpost"}},
        {"#QZPOST -J \"a b\"\n", {"qzpost", "-J", "a b"}},
        {"#QZPOST -J 'a b'\n", {"qzpost", "-J", "a b"}},
        {"#QZPOST -J \"it's\" -q x\n", {"qzpost", "-J", "it's", "-q", "x"}},
        // An unmatched quotation mark ends the line quietly.
        {"#QZPOST -q a -J \"b c\n", {"qzpost", "-q", "a", "-J"}},
        // Continuations, also over several lines, and a continuation at the
        // end of the input.
        {"#QZPOST -q a \\\n-n 2 \\\n-J j\n", {"qzpost", "-q", "a", "-n", "2", "-J", "j"}},
        {"#QZPOST -q a \\\n", {"qzpost", "-q", "a"}},
        // A plain line ending in a backslash is only a command line.
        {"echo a \\\n#QZPOST -q b\n", {"qzpost", "-q", "b"}},
    };
    for (const Case &c : cases) {
        Script s = read(c.text);
        EXPECT_EQ(s.rc, 0) << c.text;
        EXPECT_EQ(s.argv, c.argv) << c.text;
    }
    // A continued directive is collected joined, as the job will see it.
    Script s = read("#QZPOST -q a \\\n-n 2\nrun\n");
    EXPECT_EQ(std::string(commandBuf), std::string("( cat <<_USER_\\SCRIPT_\n#QZPOST -q a -n 2\nrun\n") + kTrailer);
    // The restart form has its own keyword and no prompt.
    s = read("#QZREVIVE -x\n#QZPOST -q a\n", SCRIPT_RESTART);
    EXPECT_EQ(s.argv, (std::vector<std::string>{"qzrevive", "-x"}));
}

TEST_F(JobScript, PromptsOnATerminalButNotBeforeAContinuation) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string typed = "#QZPOST -q a \\\n-n 2\nrun\n\x04";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    FILE *in = fdopen(slave, "r");
    ASSERT_NE(in, nullptr);
    int argc = 0;
    char **argv = nullptr;
    vqtest::CaptureFd out(1);
    EXPECT_EQ(parseScript(in, &argc, &argv, SCRIPT_COLLECT | SCRIPT_SUBMIT, nullptr), 0);
    fflush(stdout);
    // One prompt first, one after each of the two collected lines.
    EXPECT_EQ(out.text(), "qzpost> qzpost> qzpost> ");
    EXPECT_EQ(words(argc, argv), (std::vector<std::string>{"qzpost", "-q", "a", "-n", "2"}));
    fclose(in);
    close(master);
}

TEST_F(JobScript, LongLinesAndReadErrors) {
    // A first line far beyond any fixed area is collected whole.
    const std::string longLine = "echo " + std::string(70000, 'x') + "\n";
    Script s = read(longLine);
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(std::string(commandBuf), "( cat <<_USER_\\SCRIPT_\n" + longLine + kTrailer);

    // A read error is an error, not the end of the script.
    reset();
    FILE *in = vqtest::failingStream("#QZPOST -q a\nrun.sh\nmore\n", 15);
    int argc = 0;
    char **argv = nullptr;
    vqtest::CaptureFd err(2);
    EXPECT_EQ(parseScript(in, &argc, &argv, SCRIPT_COLLECT | SCRIPT_SUBMIT, nullptr), -1);
    fclose(in);
    EXPECT_EQ(err.text(), "parseScript: fgets() failed.");
    EXPECT_EQ(commandBuf, nullptr);
}

TEST_F(JobScript, PackLinesHaveVectorsOfTheirOwn) {
    packMode = 1;
    struct Case {
        const char *line;
        bool vector;
        std::vector<std::string> argv;
        int vqerr;
    } cases[] = {
        {"-q night run.sh\n", true, {"qzpost", "-q", "night", "run.sh"}, 0},
        {"   \n", false, {}, 0},
        {"  # a comment\n", false, {}, 0},
        {"-J 'a b' echo \"x y\" # rest\n", true, {"qzpost", "-J", "a b", "echo", "x y"}, 0},
        {"-J \"a b run\n", true, {"qzpost", "-J"}, 68},
        {"-J 'a b run\n", true, {"qzpost", "-J"}, 68},
    };
    std::vector<char **> kept;
    for (const Case &c : cases) {
        std::string line = c.line;
        int argc = -1;
        char **argv = nullptr;
        EXPECT_EQ(parseLine(line.data(), &argc, &argv, 0), 0) << c.line;
        EXPECT_EQ(argv != nullptr, c.vector) << c.line;
        EXPECT_EQ(words(argc, argv), c.argv) << c.line;
        EXPECT_EQ(vqerrno, c.vqerr) << c.line;
        kept.push_back(argv);
    }
    // Every line's vector is the caller's, untouched by the next line.
    EXPECT_STREQ(kept[0][3], "run.sh");
    for (char **v : kept) {
        for (int i = 0; v != nullptr && v[i] != nullptr; i++) free(v[i]);
        free(v);
    }

    // No form outside pack mode is refused.
    packMode = 0;
    std::string line = "-q a\n";
    int argc = 0;
    char **argv = nullptr;
    vqtest::CaptureFd err(2);
    EXPECT_EQ(parseLine(line.data(), &argc, &argv, 0), -1);
    EXPECT_EQ(err.text(), "Invalid option");
}

}  // namespace

// A long run of continued directive lines is joined in linear time: 400,000
// of them, which a join that copies the text joined so far at each line
// takes minutes over, are read well within the child's deadline.
TEST_F(JobScript, LongRunsOfContinuedLinesAreJoinedInLinearTime) {
    constexpr int kLines = 400000;
    std::string text = "#QZPOST -x \\\n";
    for (int i = 1; i < kLines; i++) text += " -B \\\n";
    text += " -N\nrun.sh\n";
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(60);  // the deadline: the child dies of SIGALRM past it
        Script s = read(text);
        if (s.rc != 0 || s.argv.size() != static_cast<size_t>(kLines) + 2) _exit(1);
        if (s.argv[1] != "-x" || s.argv[2] != "-B" || s.argv.back() != "-N") _exit(2);
        _exit(noCommand == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
