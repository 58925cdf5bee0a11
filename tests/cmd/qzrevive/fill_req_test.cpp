// The command line of the front end turned into a submission record: the
// restart arguments, the job command's quoting, the security label, the
// CPU-set rounding, and the mode differences.
#include "cmd/qzrevive/fill_req.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch/core/vqb_init.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/copy_command.h"
#include "cmd/qzrevive/job_script.h"
#include "cmd/qzrevive/sub_front.h"
#include "tests/support/test_support.h"

namespace {

// An argument vector the routines may change in place.
struct Argv {
    std::vector<std::string> words;
    std::vector<char *> ptrs;
    // The pointers are taken from the member after the move, not from the parameter. They stay
    // valid only while the strings stay where they are, so an Argv that is in use must not be
    // copied or have words added.
    explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
        for (auto &s : words) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    char **argv() { return ptrs.data(); }
};

// The record with the texts the front end allocated for it (the command of
// a restart or modification, the checkpoint path, the resource requirement),
// released with it.
struct Filled {
    int rc = 0;
    // Decides what release() may free, so it has to be set before the record is filled and must
    // travel with it in a move.
    int mode = 0;
    submit req{};
    std::string err;
    std::unique_ptr<Argv> args;  // the record points into its words
    Filled() = default;
    Filled(const Filled &) = delete;
    // What this object held is freed first, because tests assign one result over another. The
    // record is then copied with its raw pointers, and the source's copy is blanked so that its
    // destructor does not free the same texts again.
    Filled &operator=(Filled &&o) {
        release();
        rc = o.rc;
        mode = o.mode;
        req = o.req;
        err = o.err;
        args = std::move(o.args);
        o.req = submit{};
        return *this;
    }
    // The default member values are in place before the body runs, so the release inside the
    // assignment meets only null pointers.
    Filled(Filled &&o) { *this = std::move(o); }
    ~Filled() { release(); }
    void release() {
        free(req.resReq);
        // In submit mode the command is the shared commandBuf, which the fixture frees; freeing it
        // here as well would be a double free. In restart and modify mode it is a separate heap
        // text.
        if (mode != SUB_MODE_SUBMIT) free(req.command);
        if (mode == SUB_MODE_RESTART) free(req.chkpntDir);
        // Clears the pointers just freed, so a later release, such as the one in the destructor,
        // has nothing left to free.
        req = submit{};
    }
};

Filled fill(int mode, std::vector<std::string> args, const char *prog = "qzrevive") {
    args.insert(args.begin(), prog);
    Filled f;
    // The words are stored on the heap before parsing because the record will point into them.
    // Moving the result then moves only the owning pointer and the strings keep their addresses.
    f.args = std::make_unique<Argv>(args);
    f.mode = mode;
    vqtest::CaptureFd err(2);
    // Returns 1 on success and -1 on refusal. The result is handed back without an assertion, so
    // each test decides which of the two it expects.
    f.rc = fillReq(f.args->argc(), f.args->argv(), mode, &f.req);
    f.err = err.text();
    return f;
}

// Entries own heap text: the old value is freed and the new one duplicated, so literals can be
// passed. A null value unsets the parameter.
void setTable(confParamEnt *table, int pos, const char *value) {
    free(table[pos].paramValue);
    table[pos].paramValue = value != nullptr ? strdup(value) : nullptr;
}

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Values inherited from the shell that started the tests would otherwise slip into the
        // records as defaults.
        for (const char *k : {"VQB_DEFAULTPROJECT", "VQB_DEFAULT_JOBGROUP", "VQD_JOB_SECURITY_LABEL",
                              "VQB_ESNAP_METHOD", "VQB_ESNAP_RSH_CMD", "VQB_SHMODE", "VQB_USEPTY"})
            env.unset(k);
        resetSubFront_();
    }
    void TearDown() override {
        resetSubFront_();
        // commandBuf is a global that the last command built may still occupy. It is nulled after
        // the free so that the next test does not meet a dangling pointer.
        free(commandBuf);
        commandBuf = nullptr;
        for (int pos : {BP_VQB_32_PAREN_ESC, BP_VQB_API_QUOTE_CMD, BP_VQB_API_QUOTE_CMD_INVALID_CHARS})
            setTable(vqbParams, pos, nullptr);
    }
    vqtest::EnvGuard env;
};

}  // namespace

TEST_F(FrontEnd, RestartArgumentsNameTheCheckpointPath) {
    const std::string longDir = "/" + std::string(300, 'd');
    // An array element is named by its combined 64-bit ID, the index in the upper 32 bits: 123[4]
    // becomes 4 * 4294967296 + 123 = 17179869307. With a single argument the path is taken as it
    // stands.
    const struct {
        std::vector<std::string> args;
        const char *path;
        uint32_t options;
    } cases[] = {
        {{"/ckpt", "123"}, "/ckpt/123", SUB_RESTART | SUB_CHKPNT_DIR},
        {{"/ckpt", "123[4]"}, "/ckpt/17179869307", SUB_RESTART | SUB_CHKPNT_DIR},
        {{"-f", "/ckpt", "123"}, "/ckpt/123", SUB_RESTART | SUB_CHKPNT_DIR | SUB_RESTART_FORCE},
        {{"/ckpt/123"}, "/ckpt/123", SUB_RESTART | SUB_CHKPNT_DIR},
        {{"-x", "-N", "/ckpt", "5"},
         "/ckpt/5",
         SUB_RESTART | SUB_CHKPNT_DIR | SUB_EXCLUSIVE | SUB_NOTIFY_END},
        // A long checkpoint directory is kept whole.
        {{longDir, "2147483647"}, nullptr, SUB_RESTART | SUB_CHKPNT_DIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        Filled f = fill(SUB_MODE_RESTART, c.args);
        ASSERT_EQ(f.rc, 1) << f.err;
        EXPECT_EQ(f.err, "");
        // The long path is built at run time and cannot stand in the table as a literal, so a null
        // entry selects it: 301 characters of directory, a slash and the job ID.
        const std::string want = c.path != nullptr ? c.path : longDir + "/2147483647";
        EXPECT_EQ(f.req.command, want);
        EXPECT_EQ(f.req.chkpntDir, want);
        EXPECT_NE(f.req.command, f.req.chkpntDir);  // two heap texts
        EXPECT_EQ(f.req.options, c.options);
        // Only the parser's marks of what the options change.
        EXPECT_EQ(f.req.options2 & ~(SUB2_PENDING_JOB_CHANGE | SUB2_RUNNING_JOB_CHANGE), 0u);
        // -1 stands for "not set" in the limits, the priority and the JSDL flag; a 0 here would
        // read as a value the user had asked for.
        for (int l : f.req.rLimits) EXPECT_EQ(l, -1);
        EXPECT_EQ(f.req.userPriority, -1);
        EXPECT_EQ(f.req.jsdlFlag, -1);
    }
}

TEST_F(FrontEnd, RestartOptionsAndDefaultsThatApply) {
    env.set("VQB_DEFAULTPROJECT", "proj1");
    env.set("VQB_DEFAULT_JOBGROUP", "/grp");
    env.set("VQD_JOB_SECURITY_LABEL", "L");
    setTable(subEnvParams, SE_VQB_MUTE_ESIFT, "y");
    setTable(subEnvParams, SE_VQD_RSH, "ssh");
    // The default project is the one site setting here that a restart takes over. The job group,
    // the security label, the muting and the remote shell are set as well, so that the checks
    // below can show they are passed over.
    Filled f = fill(SUB_MODE_RESTART, {"-q", "normal", "-W", "30", "-E", "pre", "/ckpt", "9"});
    ASSERT_EQ(f.rc, 1) << f.err;
    EXPECT_STREQ(f.req.queue, "normal");
    EXPECT_STREQ(f.req.preExecCmd, "pre");
    EXPECT_NE(f.req.rLimits[VQ_RLIMIT_RUN], -1);
    EXPECT_STREQ(f.req.projectName, "proj1");
    EXPECT_TRUE(f.req.options & SUB_PROJECT_NAME);
    // Submit-only settings stay off in a restart.
    EXPECT_EQ(f.req.jobGroup, nullptr);
    EXPECT_EQ(f.req.resReq, nullptr);
    EXPECT_EQ(muteEsift, 0);
    EXPECT_EQ(getenv("VQB_ESNAP_RSH_CMD"), nullptr);
}

TEST_F(FrontEnd, RestartRefusals) {
    Filled f = fill(SUB_MODE_RESTART, {"/ckpt", "0"});
    EXPECT_EQ(f.rc, -1);
    EXPECT_EQ(f.err, "Job Id = 0 is out of valid range.\n");
    // The whole argument is quoted in the message, and a list is refused even though each of its
    // elements would be a valid index.
    f = fill(SUB_MODE_RESTART, {"/ckpt", "12[1-3]"});
    EXPECT_EQ(f.rc, -1);
    EXPECT_EQ(f.err, "12[1-3]: Illegal job array index. One element only.\n");
    // A bad site default for the scheduler options is reported and skipped:
    // the site has not switched external schedulers on.
    vqtest::TempDir conf;
    // The front end is pointed at this directory, whose vqd.conf lacks the external scheduler
    // switch. The site default is then rejected with two lines on standard error, but the restart
    // goes on with rc 1 and no scheduler options.
    conf.write("vqd.conf", "VQD_ENABLE_RUK=n\n");
    env.set("VQD_ENVDIR", conf.path());
    setTable(subEnvParams, SE_VQD_DEFAULT_EXTSCHED, "CPUSET[x]");
    f = fill(SUB_MODE_RESTART, {"/ckpt", "1"});
    EXPECT_EQ(f.rc, 1);
    EXPECT_EQ(f.err,
              "     extSyntaxChk: VQD_ENABLE_EXTSCHEDULER not enabled in vqd.conf.\n"
              "VQD_DEFAULT_EXTSCHED syntax error, ignore the option ...\n");
    EXPECT_EQ(f.req.extsched, nullptr);
}

TEST_F(FrontEnd, SubmitModeCommandDefaultsAndExports) {
    env.set("VQB_DEFAULT_JOBGROUP", "/grp");
    setTable(subEnvParams, SE_VQB_MUTE_ESIFT, "Y");
    setTable(subEnvParams, SE_VQB_ESNAP_METHOD, "m1");
    setTable(subEnvParams, SE_VQD_RSH, "ssh");
    setTable(subEnvParams, SE_VQD_DISABLE_SPOOL_DIR, "y");
    Filled f = fill(SUB_MODE_SUBMIT, {"-q", "normal", "-Is", "echo", "a b", "it's"}, "qzpost");
    ASSERT_EQ(f.rc, 1) << f.err;
    // Each word is quoted by its own content: the blank calls for double quotes around "a b",
    // while the lone apostrophe in "it's" only gets a backslash.
    EXPECT_STREQ(f.req.command, "echo \"a b\" it\\'s");
    // The record borrows the global buffer and does not own a copy, which is why Filled leaves the
    // command alone in submit mode.
    EXPECT_EQ(f.req.command, commandBuf);
    EXPECT_EQ(noCommand, 0);
    EXPECT_STREQ(f.req.jobGroup, "/grp");
    EXPECT_EQ(f.req.options2 & SUB2_JOB_GROUP, SUB2_JOB_GROUP);
    EXPECT_EQ(f.req.options3 & SUB3_DEFAULT_JOB_GROUP, SUB3_DEFAULT_JOB_GROUP);
    EXPECT_EQ(muteEsift, 1);
    EXPECT_EQ(disableSpoolDir, 1);
    // These settings leave through the process environment and not through the record. -Is sets
    // VQB_SHMODE and must not set VQB_USEPTY.
    EXPECT_STREQ(getenv("VQB_ESNAP_METHOD"), "m1");
    EXPECT_STREQ(getenv("VQB_ESNAP_RSH_CMD"), "ssh");
    EXPECT_STREQ(getenv("VQB_SHMODE"), "y");
    EXPECT_EQ(getenv("VQB_USEPTY"), nullptr);

    // Everything from -sunhpc on is the command, options included.
    f = fill(SUB_MODE_SUBMIT, {"-q", "normal", "-sunhpc", "-q", "x"}, "qzpost");
    ASSERT_EQ(f.rc, 1) << f.err;
    EXPECT_STREQ(f.req.command, "-sunhpc -q x");
    // The second -q belongs to the command, so it must not replace the queue given before -sunhpc.
    EXPECT_STREQ(f.req.queue, "normal");
}

// Standard input redirected from a file for the life of the guard.
class StdinFrom {
public:
    // The original descriptor is duplicated before 0 is overwritten. The extra descriptor of the
    // file can be closed at once, since 0 now refers to the same open file.
    explicit StdinFrom(const std::string &path) : saved_(dup(0)) {
        int fd = open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        dup2(fd, 0);
        close(fd);
        clearerr(stdin);
    }
    // Puts the original input back and clears the end-of-file mark that reading the script left on
    // stdin, so that later reads are not cut short.
    ~StdinFrom() {
        dup2(saved_, 0);
        close(saved_);
        clearerr(stdin);
    }

private:
    int saved_;
};

TEST_F(FrontEnd, JobScriptOnStandardInput) {
    vqtest::TempDir dir;
    const std::string text = "#QZPOST -q night\n#QZPOST -n 4 # comment\nrun.sh\n";
    {
        // The inner block ends the redirection before the second script is opened, so the two
        // guards never overlap.
        StdinFrom in(dir.write("script", text));
        // The command line wins over the script's own options.
        Filled f = fill(SUB_MODE_SUBMIT, {"-q", "day"}, "qzpost");
        ASSERT_EQ(f.rc, 1) << f.err;
        EXPECT_STREQ(f.req.queue, "day");
        // The command line gave no -n, so the script's value applies; the text behind the second
        // "#" on that line is not taken as part of the option.
        EXPECT_EQ(f.req.numProcessors, 4);
        // rfind with position 0 can match only at the start, so this tests a prefix. The script
        // must follow the opening line unchanged, directives included, and the closing marker must
        // come right after it.
        EXPECT_EQ(std::string(f.req.command).rfind("( cat <<_USER_\\SCRIPT_\n" + text + "\n_USER_SCRIPT_\n", 0), 0u)
            << f.req.command;
    }
    // A second script of the process.
    resetJobScript_();
    // The first script found a command and the flag lives on in the process. It is set back to 1
    // so that a script holding nothing but directives is seen as having no command.
    noCommand = 1;
    {
        StdinFrom in(dir.write("directives", "#QZPOST -q night\n"));
        Filled f = fill(SUB_MODE_SUBMIT, {}, "qzpost");
        EXPECT_EQ(f.rc, -1);
        EXPECT_EQ(f.err, "No command is specified in the script file");
    }
    resetJobScript_();
}

TEST_F(FrontEnd, SecurityLabelInSubmitModeOnly) {
    env.set("VQD_JOB_SECURITY_LABEL", "L");
    Filled f = fill(SUB_MODE_SUBMIT, {"sleep", "1"}, "qzpost");
    ASSERT_EQ(f.rc, 1) << f.err;
    // With no requirement from the user, the label alone becomes the requirement text.
    EXPECT_STREQ(f.req.resReq, "L");
    f = fill(SUB_MODE_RESTART, {"/ckpt", "1"});
    ASSERT_EQ(f.rc, 1) << f.err;
    EXPECT_EQ(f.req.resReq, nullptr);
}

TEST_F(FrontEnd, ModifyModeTargetAndCheckpointMethod) {
    Filled f = fill(SUB_MODE_MODIFY, {"-q", "short", "123[2]"}, "qzamend");
    ASSERT_EQ(f.rc, 1) << f.err;
    // In modify mode the command field carries the job to change, as typed and with its index,
    // instead of a command line.
    EXPECT_STREQ(f.req.command, "123[2]");
    EXPECT_EQ(f.req.chkpntDir, nullptr);
    EXPECT_EQ(f.req.options & (SUB_MODIFY | SUB_QUEUE), SUB_MODIFY | SUB_QUEUE);
    f = fill(SUB_MODE_MODIFY, {"-k", "  /dir method=blcr", "123"}, "qzamend");
    EXPECT_EQ(f.rc, -1);
    // The leading blanks of the -k value are gone from the message, and the attempt is refused
    // before a checkpoint directory can be changed.
    EXPECT_EQ(f.err, "Checkpoint method cannot be changed with qzamend: /dir method=blcr\n");
}

TEST_F(FrontEnd, CommandWordsAreQuotedForTheShell) {
    // Double quotes serve a word with a blank or "&"; single quotes are used where "$" stands in
    // it or where a blank and a double quote meet. The first word is exempt from parenthesis
    // escaping: "f(x)" stays, "g(y)" becomes g\(y\). A bare "&&" passes as an operator, unless the
    // job starter extension is on, when it is quoted too.
    const struct {
        std::vector<std::string> words;
        const char *extend, *parenEsc, *quoteAll, *invalid;
        const char *want;
    } cases[] = {
        {{"echo", "a b"}, nullptr, nullptr, nullptr, nullptr, "echo \"a b\""},
        {{"echo", "a \"b\""}, nullptr, nullptr, nullptr, nullptr, "echo 'a \"b\"'"},
        {{"echo", "a $b"}, nullptr, nullptr, nullptr, nullptr, "echo 'a $b'"},
        {{"echo", "it's"}, nullptr, nullptr, nullptr, nullptr, "echo it\\'s"},
        {{"echo", "$HOME"}, nullptr, nullptr, nullptr, nullptr, "echo '$HOME'"},
        {{"echo", ""}, nullptr, nullptr, nullptr, nullptr, "echo \"\""},
        {{"echo", "a\\b", "say\"x"}, nullptr, nullptr, nullptr, nullptr, "echo a\\\\b say\\\"x"},
        {{"echo", "a\\b"}, "y", nullptr, nullptr, nullptr, "echo a\\b"},
        {{"f(x)", "g(y)"}, nullptr, nullptr, nullptr, nullptr, "f(x) g\\(y\\)"},
        {{"f", "g(y)"}, nullptr, "y", nullptr, nullptr, "f g(y)"},
        {{"a", "x&y", "&&", "b&&c", "2>&1"},
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         "a \"x&y\" && \"b&&c\" 2>&1"},
        {{"a", "b", "&&", "x|y"}, "y", nullptr, nullptr, nullptr, "a b \"&&\" \"x|y\""},
        {{"a", "x|y"}, nullptr, nullptr, nullptr, nullptr, "a x|y"},
        {{"a", "x&(y)"}, nullptr, nullptr, nullptr, nullptr, "a \"x&\"\\(\"y\"\\)"},
        {{"echo", "hi"}, nullptr, nullptr, "yes", nullptr, " echo hi"},
        {{"echo", "hi"}, nullptr, nullptr, "Y", "xx ech", "echo hi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        // The four settings are written for each case, nulls included, so that none carries over
        // from the case before.
        setTable(subEnvParams, SE_JOB_STARTER_EXTEND, c.extend);
        setTable(vqbParams, BP_VQB_32_PAREN_ESC, c.parenEsc);
        setTable(vqbParams, BP_VQB_API_QUOTE_CMD, c.quoteAll);
        setTable(vqbParams, BP_VQB_API_QUOTE_CMD_INVALID_CHARS, c.invalid);
        Argv a(c.words);
        ASSERT_EQ(CopyCommand(a.argv(), a.argc()), 1);
        EXPECT_STREQ(commandBuf, c.want);
    }
}

TEST_F(FrontEnd, SecurityLabelJoinsTheResourceRequirement) {
    // The selection part is put in parentheses and joined to the label with "&&", and the other
    // sections follow. Without a selection there is nothing to join, so "rusage[mem=10]" simply
    // follows the label. The odd runs of blanks in the expected texts are what remains where
    // select[...] was taken out, and they are compared exactly.
    const struct {
        const char *label, *resReq, *want;
    } cases[] = {
        {"L", nullptr, "L"},
        {"  L", "rusage[mem=10]", "L rusage[mem=10]"},
        {"L", "mem>1 rusage[mem=10]", "L && (mem>1) rusage[mem=10]"},
        {"L", "select[mem>1] span[hosts=1]", "L && (select[mem>1])   span[hosts=1]"},
        {"L", "type==any select[mem>1]", "L && (select[mem>1]) type==any  "},
        {"L", "mem>1", "L && (mem>1) "},
        {"L", "mem>1 span[hosts=1] order[r1m]", "L && (mem>1) span[hosts=1] order[r1m]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        env.set("VQD_JOB_SECURITY_LABEL", c.label);
        submit r;
        initSubmit(&r);
        // Success replaces the text, so the record is given a heap copy, and whatever it holds
        // afterwards is freed at the end of the case.
        r.resReq = c.resReq != nullptr ? strdup(c.resReq) : nullptr;
        ASSERT_EQ(addSecurityLabel(&r), 0);
        EXPECT_STREQ(r.resReq, c.want);
        EXPECT_TRUE(r.options & SUB_RES_REQ);
        free(r.resReq);
    }
    submit r;
    initSubmit(&r);
    char unclosed[] = "select[mem>1";
    r.resReq = unclosed;  // left as it is
    EXPECT_EQ(addSecurityLabel(&r), -1);
    EXPECT_EQ(r.resReq, unclosed);
    // A label of blanks counts as no label: the call succeeds and the record keeps the very same
    // pointer, even though that text has an unclosed bracket.
    env.set("VQD_JOB_SECURITY_LABEL", "   ");
    EXPECT_EQ(addSecurityLabel(&r), 0);
    EXPECT_EQ(r.resReq, unclosed);
}

TEST_F(FrontEnd, ProcessorsRoundToCpusetNodes) {
    // Rounds up to the next multiple of the node size: 6 becomes 8, 8 stays, and 0 becomes one
    // whole node of 4. A node size of 0 means no rounding, so 9 stays 9. For 2147483647 the next
    // multiple would not fit in an int, and the value is returned unchanged.
    EXPECT_EQ(roundToNodeSize(6, 4), 8);
    EXPECT_EQ(roundToNodeSize(8, 4), 8);
    EXPECT_EQ(roundToNodeSize(0, 4), 4);
    EXPECT_EQ(roundToNodeSize(9, 0), 9);
    EXPECT_EQ(roundToNodeSize(2147483647, 4), 2147483647);  // no overflow

    setTable(subEnvParams, SE_VQB_IRIX_NODESIZE, "4");
    // The site default counts only when the job brings no scheduler options of its own: "other"
    // hides it and 6 stays 6. Restart leaves the numbers alone even with the mandatory option
    // present, and a modification that gives no processor count keeps its 0 and 6.
    const struct {
        int mode;
        int procs, maxProcs;
        const char *extsched, *siteDefault;
        int wantProcs, wantMax;
        const char *err;
    } cases[] = {
        {SUB_MODE_SUBMIT, 6, 6, "CPUSET_MEMORY_MANDATORY", nullptr, 8, 8,
         "Number of processors changed to 8.\nMaximum number of processors changed to 8.\n"},
        {SUB_MODE_SUBMIT, 8, 8, "CPUSET[CPUSET_MEMORY_MANDATORY]", nullptr, 8, 8, ""},
        {SUB_MODE_SUBMIT, 0, 0, nullptr, "CPUSET_MEMORY_MANDATORY", 4, 4,
         "Number of processors changed to 4.\nMaximum number of processors changed to 4.\n"},
        {SUB_MODE_SUBMIT, 6, 6, "other", "CPUSET_MEMORY_MANDATORY", 6, 6, ""},
        {SUB_MODE_RESTART, 6, 6, "CPUSET_MEMORY_MANDATORY", nullptr, 6, 6, ""},
        {SUB_MODE_MODIFY, 6, 6, nullptr, nullptr, 6, 6, ""},  // the job's message cannot be read
        {SUB_MODE_MODIFY, 0, 6, "CPUSET_MEMORY_MANDATORY", nullptr, 0, 6, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        setTable(subEnvParams, SE_VQD_DEFAULT_EXTSCHED, c.siteDefault);
        submit r;
        initSubmit(&r);
        r.numProcessors = c.procs;
        r.maxNumProcessors = c.maxProcs;
        vqtest::CaptureFd err(2);
        // Only a modification has an existing job to name, so the other modes pass null.
        adjustCpusetProcs(&r, c.extsched, c.mode, c.mode == SUB_MODE_MODIFY ? "123[2]" : nullptr);
        // One line is expected for each number that changed and none when it already fits, so 8
        // processors on nodes of 4 must pass without a message.
        EXPECT_EQ(err.text(), c.err);
        EXPECT_EQ(r.numProcessors, c.wantProcs);
        EXPECT_EQ(r.maxNumProcessors, c.wantMax);
    }
}
