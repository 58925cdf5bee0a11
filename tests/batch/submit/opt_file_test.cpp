// Option files and the directive splitter: the vectors a directive line
// gives, the text an option file collects (first directive whole, the
// options of the others, comments cut, a bound on the whole), and the file
// applied beneath what the command line already set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/option_scanner.h"
#include "batch/submit/opt_file.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/submit_rec.h"
#include "tests/support/test_support.h"

namespace {

// Copies the words into strings for comparison. They are read only when parseLine_ returns 0, and
// argv must then hold a null pointer just past argc.
std::vector<std::string> split(const char *line, int *rc) {
    int argc = 0;
    char **argv = nullptr;
    *rc = parseLine_(line, &argc, &argv, nullptr);
    std::vector<std::string> out;
    if (*rc == 0) {
        for (int i = 0; i < argc; i++) out.push_back(argv[i]);
        EXPECT_EQ(argv[argc], nullptr);
    }
    return out;
}

}  // namespace

// Word 0 is the directive name in lower case, without its # sign. Quotes are removed and shield
// the other kind, so 'a "b' becomes the single word a "b. A name that merely starts with QZPOST is
// no directive and gives -1.
TEST(DirectiveLine, Vectors) {
    using V = std::vector<std::string>;
    struct Case {
        const char *line;
        int rc;
        V words;
    } cases[] = {
        {"#QZPOST -q normal -J x", 0, {"qzpost", "-q", "normal", "-J", "x"}},
        {"  #  QZPOST   -q normal", 0, {"qzpost", "-q", "normal"}},
        {"#QZPOST -J 'a \"b' -q x", 0, {"qzpost", "-J", "a \"b", "-q", "x"}},
        {"#QZPOST -J \"a 'b\" -q x", 0, {"qzpost", "-J", "a 'b", "-q", "x"}},
        {"#QZPOST -q a #comment -J x", 0, {"qzpost", "-q", "a"}},
        {"#QZPOST", -1, {}},
        {"# a comment", -1, {}},
        {"#QZPOSTX -q a", -1, {}},
        {"echo hi", -1, {}},
    };
    for (const auto &c : cases) {
        int rc = 0;
        const V got = split(c.line, &rc);
        EXPECT_EQ(rc, c.rc) << c.line;
        if (c.rc == 0) {
            EXPECT_EQ(got, c.words) << c.line;
        }
    }
    // The name and the 50 options -w0 to -w49 make 51 words, so the last is at index 50; the
    // vector must hold however many the line gives.
    std::string many = "#QZPOST";
    for (int i = 0; i < 50; i++) many += " -w" + std::to_string(i);
    int rc = 0;
    const V got = split(many.c_str(), &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(got.size(), 51u);
    EXPECT_EQ(got[50], "-w49");
}

TEST(OptionFile, CollectedText) {
    vqtest::TempDir d;
    std::string text;
    // The second directive is cut at its first #, even inside quotes, so "a#b" leaves only "a with
    // its opening quote. The last two lines add nothing.
    const std::string f = d.write("opts", "#QZPOST -q other\n# QZPOST -J \"a#b\" # comment\necho hi\n#QZPOSTX -x\n");
    ASSERT_EQ(readOptFile(f.c_str(), &text), 0);
    EXPECT_EQ(text, "#QZPOST -q other -J \"a");
    text.clear();
    // A file without directives is no error: the result is 0 and the text stays empty.
    const std::string none = d.write("none", "echo hi\n# plain\n");
    ASSERT_EQ(readOptFile(none.c_str(), &text), 0);
    EXPECT_EQ(text, "");
    // A text beyond the bound is refused, never overrun.
    std::string big;
    // Each line after the first adds a blank and 18 characters, so the collected text would reach
    // about 3,800 characters.
    for (int i = 0; i < 200; i++) big += "#QZPOST -J name_of_twenty_\n";
    const std::string longFile = d.write("long", big);
    text.clear();
    EXPECT_EQ(readOptFile(longFile.c_str(), &text), -1);
    // Anything but a regular file is refused without waiting on it.
    text.clear();
    const std::string fifo = d.file("fifo");
    // No process writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readOptFile(fifo.c_str(), &text), -1);
}

TEST(OptionFile, AppliedBeneathTheCommandLine) {
    vqtest::TempDir d;
    const std::string f = d.write("opts", "#QZPOST -q other\n# QZPOST -J name # comment\necho hi\n");
    submit r;
    initSubmit(&r);
    char normal[] = "normal";
    // The option bit marks the queue as already given, so the file's -q other must lose to normal.
    // No bit is set for the job name, so the file supplies it.
    r.options |= SUB_QUEUE;
    r.queue = normal;
    char buf[MY_GETOPT_MSG_SIZE] = {};
    char *sink = buf;
    ASSERT_EQ(parseOptFile_(f.c_str(), &r, &sink), &r) << buf;
    EXPECT_STREQ(r.queue, "normal");
    EXPECT_STREQ(r.jobName, "name");

    // A fresh record drops the options set above, so the zero check at the end shows that a file
    // without directives sets none.
    initSubmit(&r);
    // A missing file gives a null result and a message through sink into buf, whereas a file
    // without directives still returns the record.
    EXPECT_EQ(parseOptFile_(d.file("missing").c_str(), &r, &sink), nullptr);
    EXPECT_STREQ(buf, ("parseOptFile_: access(" + d.file("missing") + ") failed.").c_str());
    const std::string empty = d.write("empty", "echo hi\n");
    EXPECT_EQ(parseOptFile_(empty.c_str(), &r, &sink), &r);
    EXPECT_EQ(r.options, 0u);
}

// SIGCHLD inherited as ignored: the reading child's status is still read.
TEST(OptionFile, ReadWithSigchldInheritedAsIgnored) {
    vqtest::TempDir d;
    const std::string f = d.write("opts", "#QZPOST -J name\n");
    submit r;
    initSubmit(&r);
    char buf[MY_GETOPT_MSG_SIZE] = {};
    char *sink = buf;
    // While SIGCHLD is ignored, the kernel discards the status of an exited child and waitpid
    // fails with ECHILD, so the reader must cope with this setting to learn how its child ended.
    signal(SIGCHLD, SIG_IGN);
    EXPECT_EQ(parseOptFile_(f.c_str(), &r, &sink), &r) << buf;
    // The signal setting belongs to the whole process, so it is put back before other tests wait
    // for children.
    signal(SIGCHLD, SIG_DFL);
    EXPECT_STREQ(r.jobName, "name");
}
