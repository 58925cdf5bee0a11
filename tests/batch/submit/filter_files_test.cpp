// The submission filter's files without a filter: the parameter file's text
// (lines, order, quoting), the reader of the parameter modification file
// (value forms, warnings, transfer requests) and of the environment
// modification file, and the guards on the files a filter hands back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batch/submit/esift_run.h"
#include "batch/submit/filter_changes.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/xfer_changes.h"
#include "tests/support/test_support.h"

namespace {

// The tests fill a submit record and compare the text esiftParamText_ makes of it, or feed
// modification text to the readers and look at the record or environment afterwards. Log lines
// pass through a syslog seam into this shared list, where warnings are matched by fragment.
// Transfer requests are read into numbered slots, and compactXFReq closes the gaps before they are
// counted. The last test works with real files: makeCleanToRunEsift creates them,
// modifyJobInformation reads and removes them, and clearModifyFileVars ends the round.
std::vector<std::string> &logLines() {
    static std::vector<std::string> lines;
    return lines;
}
void capOpen(const char *, int, int) {}
// The seam takes plain function pointers, which can carry no state, so the line is stored through
// the static list.
void capSend(int, const char *line) { logLines().push_back(line); }
void capClose(void) {}
int capMask(int) { return 0; }

// The seam is global to the process, so it is set before each test and taken out after it. The
// record starts fresh each time, but the fixture does not release what it points to; each test
// frees its own strings.
class FilterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        syslogSeam s{capOpen, capSend, capClose, capMask};
        vq_setSyslogSeam_(&s);
        // 2048 - 1 sets bits 0 to 10 of the mask, which lets through the warnings the tests look
        // for.
        vq_setlogmask((1 << 11) - 1);
        logLines().clear();
        initSubmit(&r);
    }
    void TearDown() override { vq_setSyslogSeam_(nullptr); }
    // Applies a modification file's text to the record.
    void apply(const std::string &text) {
        // The stream reads straight from the memory of text, which must therefore stay alive until
        // fclose. The cast is harmless because mode "r" does not write.
        FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        // A failed ASSERT leaves only apply(), not the test that called it.
        ASSERT_NE(fp, nullptr);
        applyParamModifyFile_(fp, &r);
        fclose(fp);
    }
    // Gives an empty string when nothing was logged, which is how tests check for silence.
    std::string logs() const {
        std::string all;
        for (const auto &l : logLines()) all += l + "\n";
        return all;
    }
    void xf(std::initializer_list<xferFile> recs) {
        r.nxf = static_cast<int>(recs.size());
        // The array and its strings come from the heap, as the later compaction and free() expect.
        r.xf = static_cast<xferFile *>(calloc(recs.size(), sizeof(xferFile)));
        int i = 0;
        for (const auto &x : recs) r.xf[i++] = {strdup(x.subFn), strdup(x.execFn), x.options};
        r.options |= SUB_OTHER_FILES;
    }
    submit r;
};

}  // namespace

// A set option bit writes the value and a bit in delOptions writes SUB_RESET. The order of lines
// is the writer's own: the job name precedes the queue whatever was set first.
TEST_F(FilterFiles, ParameterFileLinesOrderAndQuoting) {
    char name[] = "x\"y";
    r.options |= SUB_JOB_NAME;
    r.jobName = name;
    r.delOptions |= SUB_QUEUE;
    r.options3 |= SUB3_NOT_RERUNNABLE;
    // In a limit, -2 is written as SUB_RESET, while 0 is a real value and is written as such.
    r.rLimits[5] = -2;
    r.rLimits[0] = 0;
    // A processor count of zero produces no line at all.
    r.numProcessors = 0;
    // The bits 0x9 are written as the operator ><<, which joins > (0x1) with the 0x8 that <<
    // carries in its 0xA.
    xf({{const_cast<char *>("a"), const_cast<char *>("b"), 0x9}});
    EXPECT_EQ(esiftParamText_(&r, false, false, nullptr),
              "VQB_SUB_JOB_NAME=\"x\\\"y\"\n"
              "VQB_SUB_QUEUE=SUB_RESET\n"
              "VQB_SUB_RERUNNABLE=N\n"
              "VQB_SUB_RLIMIT_CPU=0\n"
              "VQB_SUB_RLIMIT_RSS=SUB_RESET\n"
              "VQB_SUB_OTHER_FILES=1\n"
              "VQB_SUB_OTHER_FILES_0=\"a ><< b\"\n");
    compactXFReq(&r);
    r.xf[0].options = 0;
    compactXFReq(&r);
    free(r.xf);
}

TEST_F(FilterFiles, ParameterFileValueForms) {
    char p1[] = "p1", q[] = "normal", h1[] = "x", h2[] = "y", h3[] = "z";
    char *hosts[] = {h1, h2, h3};
    r.options |= SUB_PROJECT_NAME | SUB_QUEUE | SUB_HOSTS | SUB_OTHER_FILES;
    // With both masks set the two options differ: the queue is written with its value, the
    // transfers as SUB_RESET.
    r.delOptions |= SUB_QUEUE | SUB_OTHER_FILES;
    r.projectName = p1;
    r.queue = q;
    r.numAskedHosts = 3;
    r.askedHosts = hosts;
    // The two processor counts are independent: the first is written as a reset, the second still
    // as a number.
    r.numProcessors = SUB_PROCS_RESET;
    r.maxNumProcessors = 4;
    r.beginTime = 4102444800;  // past 2038, written whole
    EXPECT_EQ(esiftParamText_(&r, true, false, nullptr),
              "VQB_SUB_QUEUE=\"normal\"\n"
              "VQB_SUB_PROJECT_NAME='p1'\n"
              "VQB_SUB_HOSTS=\"x y z\"\n"
              "VQB_SUB_NUM_PROCESSORS=SUB_RESET\n"
              "VQB_SUB_MAX_NUM_PROCESSORS=4\n"
              "VQB_SUB_BEGIN_TIME=4102444800\n"
              "VQB_SUB_OTHER_FILES=SUB_RESET\n");
    // The count stays at 3 and the other two names are intact, yet the whole line disappears.
    h1[0] = '\0';  // an empty first host suppresses the line
    EXPECT_EQ(esiftParamText_(&r, true, false, nullptr).find("VQB_SUB_HOSTS"), std::string::npos);
}

TEST_F(FilterFiles, CommandNameAndLine) {
    EXPECT_EQ(esiftCommandName_("sleep 10"), "sleep");
    EXPECT_EQ(esiftCommandName_(" sleep"), "");
    EXPECT_EQ(esiftCommandName_("(cat <<_USER_\\SCRIPT_\n# c\n\n  run.sh a\n_USER_SCRIPT_\n"), "run.sh");
    EXPECT_EQ(esiftCommandName_("(cat <<_USER_\\SCRIPT_\n_USER_SCRIPT_\n"), "");
    r.command = strdup("a$b \"q\"");
    // Dollar signs and double quotes get a backslash, so a shell that sources the file sees them
    // literally.
    EXPECT_EQ(esiftParamText_(&r, false, true, nullptr),
              "VQB_SUB_COMMANDNAME=\"a\\$b\"\nVQB_SUB_COMMAND_LINE=\"a\\$b \\\"q\\\"\"\n");
    free(r.command);
}

TEST_F(FilterFiles, ModificationFileOfTheFilterContract) {
    r.maxNumProcessors = 4;
    // Set beforehand so that the refused percentage below has an estimate to wipe out.
    r.options3 |= SUB3_RUNTIME_ESTIMATION;
    r.runtimeEstimation = 10;
    apply("VQB_SUB_QUEUE = \"night\"\n"
          "VQB_SUB_JOB_NAME=x y\n"
          "VQB_SUB_OTHER_FILES=2\n"
          "VQB_SUB_OTHER_FILES_0=\"a > b\"\n"
          "VQB_SUB_OTHER_FILES_1=\"c << d\"\n"
          "VQB_SUB3_RUNTIME_ESTIMATION_PERC=150\n"
          "VQB_SUB_NUM_PROCESSORS=8\n");
    compactXFReq(&r);
    EXPECT_STREQ(r.queue, "night");
    EXPECT_TRUE(r.options & SUB_QUEUE);
    // An unquoted value with a blank in it is refused as a whole, so no part of "x y" is stored.
    EXPECT_EQ(r.jobName, nullptr);
    ASSERT_EQ(r.nxf, 2);
    EXPECT_STREQ(r.xf[0].subFn, "a");
    EXPECT_STREQ(r.xf[0].execFn, "b");
    EXPECT_EQ(r.xf[0].options, 0x1);
    EXPECT_STREQ(r.xf[1].subFn, "c");
    EXPECT_STREQ(r.xf[1].execFn, "d");
    // The operator << gives 0x2 with 0x8, so 0xA; the plain > above gives only 0x1.
    EXPECT_EQ(r.xf[1].options, 0xA);
    EXPECT_EQ(r.numProcessors, 8);
    // A percentage outside 1 to 100 does more than warn: 150 also discards the earlier estimate of
    // 10 and clears both estimation bits.
    EXPECT_EQ(r.runtimeEstimation, -1);
    EXPECT_EQ(r.options3 & (SUB3_RUNTIME_ESTIMATION | SUB3_RUNTIME_ESTIMATION_PERC), 0u);
    const std::string l = logs();
    EXPECT_NE(l.find("modifyJobInformation: Bad value(x y) read from $VQB_SUB_MODIFY_FILE for parameter "
                     "VQB_SUB_JOB_NAME, the setting will be ignored."),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("modifyJobInformation: Value(150) read from $VQB_SUB_MODIFY_FILE for parameter "
                     "VQB_SUB3_RUNTIME_ESTIMATION_PERC must be greater than 0 and less than or equal to 100."),
              std::string::npos)
        << l;
    // The reader leaves the names on the heap, and the test has to release them.
    for (int i = 0; i < r.nxf; i++) {
        free(r.xf[i].subFn);
        free(r.xf[i].execFn);
    }
    free(r.xf);
    free(r.queue);
}

// Numbers may have blanks around them but no leading zeros, Y and N must be capitals, and a
// transfer operator needs a blank on both sides.
TEST_F(FilterFiles, ValueFormsAndTheirWarnings) {
    struct Case {
        const char *line;
        const char *warning;  // number-bearing text fragment, or "" for accepted
    } cases[] = {
        {"VQB_SUB_CHKPNT_PERIOD=007", "can only be SUB_RESET or an integer"},
        {"VQB_SUB2_JOB_PRIORITY=-1", "can only be SUB_RESET or an integer"},
        {"VQB_SUB2_JOB_PRIORITY= 0 ", ""},
        {"VQB_SUB_EXCLUSIVE=y", "can only be SUB_RESET or 'Y'."},
        {"VQB_SUB_EXCLUSIVE=Y", ""},
        {"VQB_SUB_RERUNNABLE=x", "can only be SUB_RESET, 'Y' or 'N'."},
        {"VQB_SUB_QUEUE=", "The value of parameter VQB_SUB_QUEUE is empty"},
        {"VQB_SUB_QUEUE=\"a\" b", "Bad value(\"a\" b)"},
        {"VQB_SUB_NO_SUCH=1", "Bad parameter variable name(VQB_SUB_NO_SUCH)"},
        {"VQB_SUB_COMMANDNAME=\"x\"", "Bad parameter variable name(VQB_SUB_COMMANDNAME)"},
        {"VQB_SUB_OTHER_FILES_5=\"a > b\"", "Bad value"},
        {"VQB_SUB_OTHER_FILES_01=\"a > b\"", "Bad parameter variable name"},
        {"VQB_SUB_OTHER_FILES_0=\"a >b\"", "unknown file transfer operator >b"},
    };
    for (const auto &c : cases) {
        logLines().clear();
        initSubmit(&r);
        // A transfer line needs a count before it. With a count of 1 only index 0 exists, so index
        // 5 is a bad value, while 01 is not recognised as a name at all.
        if (strncmp(c.line, "VQB_SUB_OTHER_FILES_", 20) == 0) apply("VQB_SUB_OTHER_FILES=1\n");
        // Cleared again so that only the line under test can supply the warning.
        logLines().clear();
        apply(std::string(c.line) + "\n");
        const std::string l = logs();
        if (c.warning[0] == '\0')
            EXPECT_EQ(l, "") << c.line;
        else
            EXPECT_NE(l.find(c.warning), std::string::npos) << c.line << " gave " << l;
        compactXFReq(&r);
        // No row may leave a usable transfer record behind, not even those that had a count.
        EXPECT_EQ(r.nxf, 0) << c.line;
        free(r.xf);
    }
}

TEST_F(FilterFiles, StringResetsQuotesCommentsAndRerunnable) {
    // Set first so that the N below visibly clears it.
    r.options |= SUB_RERUNNABLE;
    r.command = strdup("old");
    // A # inside quotes is text and one outside starts a comment. Only the outermost quotes are
    // removed, so "echo "hi"" keeps its inner pair, and "" stores an empty string, whereas a bare
    // empty value is refused in ValueFormsAndTheirWarnings.
    apply("VQB_SUB_QUEUE=SUB_RESET\n"
          "VQB_SUB_JOB_NAME=\"a # b\" # a comment\n"
          "VQB_SUB_PROJECT_NAME=\"\"\n"
          "VQB_SUB_RERUNNABLE=N\n"
          "VQB_SUB_COMMAND_LINE=\"echo \"hi\"\"\n"
          "VQB_SUB_RLIMIT_RSS=SUB_RESET\n"
          "VQB_SUB_BEGIN_TIME=SUB_RESET\n"
          "VQB_SUB_MAX_NUM_PROCESSORS=SUB_RESET\n");
    EXPECT_EQ(r.options & SUB_QUEUE, 0u);
    EXPECT_TRUE(r.delOptions & SUB_QUEUE);
    EXPECT_STREQ(r.jobName, "a # b");
    EXPECT_STREQ(r.projectName, "");
    EXPECT_EQ(r.options & SUB_RERUNNABLE, 0u);
    EXPECT_TRUE(r.options3 & SUB3_NOT_RERUNNABLE);
    // N is a value and not a reset, so the delete mask stays clear.
    EXPECT_EQ(r.delOptions & SUB_RERUNNABLE, 0u);
    EXPECT_STREQ(r.command, "echo \"hi\"");
    // The same -2 that the parameter file writes as SUB_RESET.
    EXPECT_EQ(r.rLimits[5], -2);
    EXPECT_EQ(r.beginTime, 0);
    // A reset in the file gives the default here, not SUB_PROCS_RESET.
    EXPECT_EQ(r.maxNumProcessors, SUB_PROCS_DEFAULT);
    EXPECT_EQ(logs(), "");
    free(r.command);
    free(r.jobName);
    free(r.projectName);
    // A restart keeps its command without a word.
    r.options |= SUB_RESTART;
    r.command = strdup("old");
    apply("VQB_SUB_COMMAND_LINE=\"new\"\nVQB_SUB_QUEUE=\"q\"\n");
    EXPECT_STREQ(r.command, "old");
    EXPECT_STREQ(r.queue, "q");
    // Setting the queue must also withdraw the reset left by the first file, or both masks would
    // claim it.
    EXPECT_EQ(r.delOptions & SUB_QUEUE, 0u);
    free(r.command);
    free(r.queue);
}

// The count makes three slots and the index picks one, whatever the order of lines. Slot 1 stays
// empty, so compaction leaves two records with index 0 first.
TEST_F(FilterFiles, TransferCountsGapsAndReset) {
    apply("VQB_SUB_OTHER_FILES=3\nVQB_SUB_OTHER_FILES_2=\"e <> f\"\nVQB_SUB_OTHER_FILES_0=\"a >> b\"\n");
    compactXFReq(&r);
    ASSERT_EQ(r.nxf, 2);
    EXPECT_STREQ(r.xf[0].subFn, "a");
    EXPECT_EQ(r.xf[0].options, 0x5);
    EXPECT_STREQ(r.xf[1].subFn, "e");
    EXPECT_EQ(r.xf[1].options, 0x3);
    apply("VQB_SUB_OTHER_FILES=SUB_RESET\n");
    EXPECT_EQ(r.nxf, 0);
    EXPECT_EQ(r.xf, nullptr);
    EXPECT_TRUE(r.delOptions & SUB_OTHER_FILES);
    EXPECT_EQ(r.options & SUB_OTHER_FILES, 0u);
    // A count of 0 differs from a reset: the option is set, with no records behind it.
    apply("VQB_SUB_OTHER_FILES=0\n");
    EXPECT_TRUE(r.options & SUB_OTHER_FILES);
    EXPECT_EQ(r.nxf, 0);
    // A count no file could fill is refused before anything is allocated,
    // and what was there stays.
    apply("VQB_SUB_OTHER_FILES=77777777777777777777777777777777772\nVQB_SUB_OTHER_FILES=1000001\n");
    EXPECT_TRUE(r.options & SUB_OTHER_FILES);
    EXPECT_EQ(r.nxf, 0);
    EXPECT_NE(logs().find("VQB_SUB_OTHER_FILES, the setting will be ignored"), std::string::npos);
    free(r.xf);
}

TEST_F(FilterFiles, EnvironmentModificationFile) {
    vqtest::EnvGuard g;
    g.unset("VQTEST_FOO");
    g.unset("VQTEST_BAR");
    // The later FOO line wins, a run of blanks shrinks to one, and an empty value sets the
    // variable to an empty string instead of removing it.
    const std::string text = "VQTEST_FOO=\"x y\"\nVQTEST_BAR=\nVQTEST_FOO=\"a  b\"\n";
    FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    applyEnvModifyFile_(fp);
    fclose(fp);
    EXPECT_STREQ(getenv("VQTEST_FOO"), "a b");
    EXPECT_STREQ(getenv("VQTEST_BAR"), "");
}

// The files this process hands to the filter: new, private, named at random,
// read back only when they are still the user's private regular files, and
// gone afterwards.
TEST_F(FilterFiles, ModificationFilesAreGuarded) {
    vqtest::EnvGuard g;
    g.unset("VQB_SUB_MODIFY_FILE");
    g.unset("VQB_SUB_MODIFY_ENVFILE");
    makeCleanToRunEsift();
    // Copied into strings because the variables are changed later while the paths are still
    // needed.
    const std::string param = getenv("VQB_SUB_MODIFY_FILE"), envf = getenv("VQB_SUB_MODIFY_ENVFILE");
    struct stat st;
    // lstat looks at the entry itself, so a link would not pass for a regular file.
    ASSERT_EQ(lstat(param.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(param.find("/.vqbsubdeltaparm." + std::to_string(getpid()) + "." + std::to_string(getuid()) + "."),
              std::string::npos);
    {
        // Opening an existing file for writing keeps its mode, so it is still private when read
        // back.
        FILE *f = fopen(param.c_str(), "w");
        fputs("VQB_SUB_QUEUE=\"night\"\n", f);
        fclose(f);
    }
    // A link in place of the environment file is not followed.
    vqtest::TempDir d;
    // The target is itself a private regular file, so only the link can be the reason for leaving
    // it unread.
    const std::string target = d.write("planted", "VQTEST_PLANTED=1\n", 0600);
    unlink(envf.c_str());
    ASSERT_EQ(symlink(target.c_str(), envf.c_str()), 0);
    unsetenv("VQTEST_PLANTED");
    modifyJobInformation(&r);
    EXPECT_STREQ(r.queue, "night");
    EXPECT_EQ(getenv("VQTEST_PLANTED"), nullptr);
    // Reading removes both entries, the unread link included.
    EXPECT_NE(lstat(param.c_str(), &st), 0);
    EXPECT_NE(lstat(envf.c_str(), &st), 0);
    free(r.queue);
    clearModifyFileVars();

    // A file others may write is not read.
    initSubmit(&r);
    makeCleanToRunEsift();
    const std::string p2 = getenv("VQB_SUB_MODIFY_FILE");
    EXPECT_NE(p2, param);
    {
        FILE *f = fopen(p2.c_str(), "w");
        fputs("VQB_SUB_QUEUE=\"night\"\n", f);
        fclose(f);
    }
    // The content is valid, so the write permission for group and others alone must cause the
    // refusal.
    chmod(p2.c_str(), 0622);
    modifyJobInformation(&r);
    EXPECT_EQ(r.queue, nullptr);
    EXPECT_NE(logs().find("not a private regular file"), std::string::npos);
    clearModifyFileVars();
    // The variable is left empty, not unset.
    EXPECT_STREQ(getenv("VQB_SUB_MODIFY_FILE"), "");

    // A failed run removes what it made.
    makeCleanToRunEsift();
    const std::string p3 = getenv("VQB_SUB_MODIFY_FILE");
    // No modifyJobInformation ran this time, so this call has to delete the file itself.
    clearModifyFileVars();
    EXPECT_NE(lstat(p3.c_str(), &st), 0);
}
