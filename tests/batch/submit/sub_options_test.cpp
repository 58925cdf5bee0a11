// The option parser of the submit, modify and restart commands, driven with
// argument lists as the front ends pass them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime/option_scanner.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/exception_table.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/submit_rec.h"

namespace {

// One parse of `args` (after the command name) into a fresh record.
struct Parse {
    submit r;
    std::vector<std::string> store;
    std::vector<char *> argv;
    char buf[MY_GETOPT_MSG_SIZE] = {};
    char *sinkPtr = buf;
    std::string err;  // standard error of the call
    int rc = 0;

    Parse(std::vector<std::string> args, uint32_t mode = 0, bool useSink = true, const char *own = nullptr) {
        initSubmit(&r);
        r.options = mode;
        store.push_back("qzpost");
        for (auto &a : args) store.push_back(a);
        for (auto &s : store) argv.push_back(s.data());
        argv.push_back(nullptr);
        const char *tmpl = own != nullptr         ? own
                           : (mode & SUB_RESTART) ? SUB_TMPL_RESTART
                           : (mode & SUB_MODIFY)  ? SUB_TMPL_MODIFY
                                                  : SUB_TMPL_SUBMIT;
        optind = 1;
        testing::internal::CaptureStderr();
        rc = setOption_(static_cast<int>(store.size()), argv.data(), tmpl, &r, ~0u, ~0u, ~0u, ~0u,
                        useSink ? &sinkPtr : nullptr);
        err = testing::internal::GetCapturedStderr();
    }
    ~Parse() {
        free(r.resReq);
        free(r.exceptList);
    }
    std::string msg() const { return buf; }
};

struct MsgCase {
    std::vector<std::string> args;
    uint32_t mode;
    std::string msg;  // expected sink text
};

TEST(SetOption, RefusalsCarryTheirTexts) {
    const MsgCase cases[] = {
        {{"-c", "10/hostA", "-W", "20/hostB"},
         0,
         "More than one host_spec is specified: <hostA> and <hostB>"},
        {{"-n", "8,2"}, 0, "Bad argument for option -n"},
        {{"-n", "0"}, 0, "The number of processors must be a positive integer"},
        {{"-n", "x"}, 0, "Bad argument for option -n"},
        {{"-T", "2147483647"}, 0, "2147483647: THREADLIMIT value is too big\n"},
        {{"-c", "35791395"}, 0, "35791395: CPULIMIT value is too big"},
        {{"-c", "-5"}, 0, "-5: Bad CPULIMIT specification"},
        {{"-W", "10/"}, 0, "10/: Bad RUNLIMIT specification"},
        {{"-F", "0"}, 0, "0: FILELIMIT value should be a positive integer"},
        {{"-sp", "0"}, 0, "0: Illegal job priority"},
        {{"-sp", "abc"}, 0, "abc: Illegal job priority"},
        {{"-s", "NOSUCH"}, 0, "NOSUCH: Illegal signal value"},
        {{"-P", "a\"b"}, 0, "a\"b: Project names cannot contain single quotes ('), or double quotes (\")"},
        {{"-P", std::string(60, 'p')}, 0, (std::string(60, 'p') + ":  project name too long").c_str()},
        {{"-app", std::string(61, 'a')},
         0,
         (std::string(61, 'a') + ": Application profile name too long").c_str()},
        {{"-mig", "-1"},
         0,
         "-1: Incorrect migration threshold value. Specify a number greater than or equal to zero (0)"},
        {{"-Wep", "50%"}, SUB_MODIFY, "50%: Do not include the '%' symbol when running qzamend -Wep"},
        {{"-Wep", "50.123"}, SUB_MODIFY, "50.123: More than 2 digits after the decimal point"},
        {{"-Wep", "0"},
         SUB_MODIFY,
         "0: Completion percentage must be a value greater than 0 and less than or equal to 100"},
        {{"-Wep", "101"},
         SUB_MODIFY,
         "101: Completion percentage must be a value greater than 0 and less than or equal to 100"},
        {{"-Wep", "10/hostA"},
         SUB_MODIFY,
         "10/hostA: Host specification is not allowed for -We+ or -Wep. Execution host specification will be "
         "used"},
        {{"-We", "10", "-We+", "20"},
         SUB_MODIFY,
         "You must use only one of -We, -We+, or -Wep to modify estimated run time"},
        {{"-r", "-rn"}, 0, "You cannot set a job to be rerunnable and not-rerunnable at the same time"},
        {{"-rn", "-r"}, 0, "You cannot set a job to be rerunnable and not-rerunnable at the same time"},
        {{"-J", "a[1-5]", "-I"}, 0, "Interactive job not supported for job arrays"},
        {{"-J", "a[1-5]", "-K"}, 0, "Job array doesn't support -K option"},
        {{"-XF", "-r"}, 0, "ssh X11 forwarding job cannot be rerunnable"},
        {{"-i", "in", "-is", "in"}, 0, "is|i options are exclusive"},
        {{"-is", "in", "-i", "in"}, 0, "is|i options are exclusive"},
        {{"-f", "a>b"}, 0, "Invalid file operation \">\" specification in -f \"a>b\""},
        {{"-f", " > b"}, 0, "Invalid local file specification in -f \" > b\""},
        {{"-f", "a >> b"}, 0, "Invalid file operation \">>\" specification in -f \"a >> b\""},
        {{"-f", "ab"}, 0, "Invalid file operation \"\" specification in -f \"ab\""},
        {{"-k", "/ckpt 30 40"}, 0, "40: Bad checkpoint period value"},
        {{"-k", "/ckpt foo"},
         0,
         "foo: Syntax error. Correct syntax is qzpost -k \"chkpnt_dir [init=<initial_checkpoint_period>] "
         "[<checkpoint_period>] [method=<checkpoint_method>]\""},
        {{"-k", "/ckpt init="},
         0,
         "init=: Syntax error. Specify a positive integer for initial checkpoint period: init=<minutes>"},
        {{"-R", "rusage[slots=1]"},
         0,
         "Specify the batch built-in resource \"slots\" in the select[] or order[] section of the resource "
         "requirement"},
        {{"-R", "order[r15s:!mem]"},
         0,
         "Specify \"!\" at the start of the order[] section for resource requirement"},
        {{"-R", "{a} select[x]", "-R", "select[y]"},
         0,
         "Compound and alternative resource requirement cannot work with multiple -R options"},
        {{"-R", "rusage[mem=(1 2)]", "-R", "select[y]"},
         0,
         "Multi-phase resource requirement cannot work with multiple -R options"},
        {{"-a", "m(x)(y)"}, 0, "m(x)(y): Incorrect use of esift argument parentheses"},
        {{"-a", "m(x"}, 0, "m(x: Parentheses specifying esift arguments do not match"},
        {{"-b", "bad"}, 0, "bad: Bad time specification"},
    };
    for (const MsgCase &c : cases) {
        Parse p(c.args, c.mode);
        EXPECT_NE(p.rc, 0) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(p.msg(), c.msg) << c.args[0] << " " << c.args[1];
    }
}

TEST(SetOption, ValuesAreStored) {
    struct Case {
        std::vector<std::string> args;
        uint32_t mode;
        std::function<void(const submit &)> check;
    };
    const Case cases[] = {
        {{"-c", "1:30"},
         0,
         [](const submit &r) {
             EXPECT_EQ(r.rLimits[VQ_RLIMIT_CPU], 5400);
             EXPECT_TRUE(r.options2 & SUB2_RUNNING_JOB_CHANGE);
         }},
        {{"-c", "10/hostA", "-W", "20/hostA"},
         0,
         [](const submit &r) {
             EXPECT_EQ(r.rLimits[VQ_RLIMIT_CPU], 600);
             EXPECT_EQ(r.rLimits[VQ_RLIMIT_RUN], 1200);
             EXPECT_STREQ(r.hostSpec, "hostA");
         }},
        {{"-c", "10/"}, 0, [](const submit &r) { EXPECT_EQ(r.rLimits[VQ_RLIMIT_CPU], 600); }},
        {{"-M", "100", "-M", "200", "-C", "0"},
         0,
         [](const submit &r) {
             EXPECT_EQ(r.rLimits[VQ_RLIMIT_RSS], 100);
             EXPECT_EQ(r.rLimits[VQ_RLIMIT_CORE], 0);
         }},
        {{"-n", ",8"},
         0,
         [](const submit &r) {
             EXPECT_EQ(r.numProcessors, 1);
             EXPECT_EQ(r.maxNumProcessors, 8);
         }},
        {{"-ns", "4"},
         0,
         [](const submit &r) {
             EXPECT_EQ(r.numProcessors, 4);
             EXPECT_EQ(r.maxNumProcessors, 4);
         }},
        {{"-Wep", "50.05"},
         SUB_MODIFY,
         [](const submit &r) {
             EXPECT_EQ(r.runtimeEstimation, 838860805);
             EXPECT_TRUE(r.options3 & SUB3_RUNTIME_ESTIMATION_PERC);
             EXPECT_TRUE(r.options3 & SUB3_RUNTIME_ESTIMATION);
         }},
        {{"-Wep", "50.5"},
         SUB_MODIFY,
         [](const submit &r) { EXPECT_EQ(r.runtimeEstimation, (50 << 24) | 50); }},
        {{"-sp", "5", "-mig", "2", "-s", "KILL"},
         0,
         [](const submit &r) {
             EXPECT_EQ(r.userPriority, 5);
             EXPECT_EQ(r.migThreshold, 120);
             EXPECT_TRUE(r.options & SUB_WINDOW_SIG);
         }},
        {{"-qn", "-q", "a"},
         SUB_MODIFY,
         [](const submit &r) {
             EXPECT_TRUE(r.options & SUB_QUEUE);
             EXPECT_TRUE(r.delOptions & SUB_QUEUE);
             EXPECT_STREQ(r.queue, "a");
         }},
        {{"-XF"},
         0,
         [](const submit &r) {
             EXPECT_TRUE(r.options & SUB_INTERACTIVE);
             EXPECT_TRUE(r.options3 & SUB3_XFJOB_EXCLUSIVE);
         }},
        {{"-XF", "-I"}, 0, [](const submit &r) { EXPECT_TRUE(r.options3 & SUB3_XFJOB); }},
        {{"-o", "out", "-e", "out"},
         0,
         [](const submit &r) {
             EXPECT_FALSE(r.options & SUB_ERR_FILE);
             EXPECT_STREQ(r.errFile, "");
         }},
        {{"-o", "out", "-eo", "out"},
         0,
         [](const submit &r) { EXPECT_TRUE(r.options2 & SUB2_ERR_FILE_OVERWRITE); }},
        {{"-oo", "a", "-o", "b"},
         0,
         [](const submit &r) { EXPECT_FALSE(r.options2 & SUB2_OUT_FILE_OVERWRITE); }},
        {{"-f", "a > b", "-f", "a <", "-f", "a << b"},
         0,
         [](const submit &r) {
             ASSERT_EQ(r.nxf, 3);
             EXPECT_STREQ(r.xf[0].subFn, "a");
             EXPECT_STREQ(r.xf[0].execFn, "b");
             EXPECT_EQ(r.xf[0].options, 1);
             EXPECT_STREQ(r.xf[1].execFn, "a");
             EXPECT_EQ(r.xf[1].options, 2);
             EXPECT_EQ(r.xf[2].options, 10);
         }},
        {{"-k", "/ckpt 30 method=blcr init=5"},
         0,
         [](const submit &r) {
             EXPECT_STREQ(r.chkpntDir, "/ckpt");
             EXPECT_EQ(r.chkpntPeriod, 1800);
             EXPECT_EQ(r.initChkpntPeriod, 300);
             EXPECT_STREQ(getenv("VQB_ESNAP_METHOD"), "blcr");
         }},
        {{"-R", "select[mem>100]", "-R", "order[r15s]"},
         0,
         [](const submit &r) { EXPECT_STREQ(r.resReq, " select[mem>100] order[r15s]"); }},
        {{"-R", "-"}, 0, [](const submit &r) { EXPECT_STREQ(r.resReq, "type == any"); }},
        {{"-R", " order[!r15s] "}, 0, [](const submit &r) { EXPECT_STREQ(r.resReq, "order[!r15s]"); }},
        {{"-X", "alpha", "-X", " beta"},
         SUB_MODIFY,
         [](const submit &r) { EXPECT_STREQ(r.exceptList, "alpha;beta"); }},
        {{"-g", "/grp"}, 0, [](const submit &r) { EXPECT_STREQ(r.jobGroup, "/grp"); }},
        {{"-f"},
         SUB_RESTART,
         [](const submit &r) {
             EXPECT_TRUE(r.options & SUB_RESTART_FORCE);
             EXPECT_EQ(r.nxf, 0);
         }},
        {{"-bn"}, SUB_MODIFY, [](const submit &r) { EXPECT_EQ(r.beginTime, -2); }},
    };
    for (const Case &c : cases) {
        Parse p(c.args, c.mode);
        EXPECT_EQ(p.rc, 0) << c.args[0] << ": " << p.msg();
        c.check(p.r);
    }
}

// Each value option sets exactly its mark and its own bit in its own word,
// and nothing in any other word: option bits share values across the four
// words (SUB_USER_GROUP and SUB3_JOB_REQUEUE are both 0x200).
TEST(SetOption, EachValueOptionSetsExactlyItsBits) {
    constexpr uint32_t P = SUB2_PENDING_JOB_CHANGE;
    constexpr uint32_t R = SUB2_RUNNING_JOB_CHANGE;
    struct Case {
        std::vector<std::string> args;
        uint32_t mode;
        uint32_t words[4];  // options .. options4 beyond the mode bits
    };
    const Case cases[] = {
        {{"-q", "normal"}, 0, {SUB_QUEUE, P, 0, 0}},
        {{"-J", "name"}, 0, {SUB_JOB_NAME, P, 0, 0}},
        {{"-Jd", "text"}, 0, {0, R, SUB_JOB_DESCRIPTION, 0}},
        {{"-P", "proj"}, 0, {SUB_PROJECT_NAME, P, 0, 0}},
        {{"-G", "grp1"}, 0, {SUB_USER_GROUP, P, 0, 0}},
        {{"-g", "/grp"}, 0, {0, SUB2_JOB_GROUP, 0, 0}},
        {{"-u", "someone"}, 0, {SUB_MAIL_USER, P, 0, 0}},
        {{"-L", "/bin/sh"}, 0, {SUB_LOGIN_SHELL, P, 0, 0}},
        {{"-Lp", "lic"}, 0, {0, P | SUB2_LICENSE_PROJECT, 0, 0}},
        {{"-U", "rsv1"}, 0, {0, P | SUB2_USE_RSV, 0, 0}},
        {{"-sp", "5"}, 0, {0, P | SUB2_JOB_PRIORITY, 0, 0}},
        {{"-sla", "gold"}, 0, {0, P | SUB2_SLA, 0, 0}},
        {{"-s", "KILL"}, 0, {SUB_WINDOW_SIG, P, 0, 0}},
        {{"-app", "fluent"}, 0, {0, P, SUB3_APP, 0}},
        {{"-aps", "system=10"}, SUB_MODIFY, {0, P, SUB3_ABSOLUTE_PRIORITY, 0}},
        {{"-Q", "10 11"}, 0, {0, P, SUB3_JOB_REQUEUE, 0}},
        {{"-mig", "2"}, 0, {0, P, SUB3_MIG, 0}},
        {{"-rnc", "/bin/true"}, 0, {0, R, SUB3_RESIZE_NOTIFY_CMD, 0}},
        {{"-cwd", "/tmp"}, 0, {0, P, SUB3_CWD, 0}},
        {{"-outdir", "/tmp"}, 0, {0, P, 0, SUB4_OUTDIR}},
        {{"-E", "/bin/true"}, 0, {SUB_PRE_EXEC, P, 0, 0}},
        {{"-Ep", "/bin/true"}, 0, {0, P, SUB3_POST_EXEC, 0}},
        {{"-w", "done(1)"}, 0, {SUB_DEPEND_COND, P, 0, 0}},
        {{"-wa", "KILL"}, 0, {0, R | SUB_JOB_WARNING_ACTION, 0, 0}},
        {{"-wt", "5"}, 0, {0, R | SUB_JOB_ACTION_WARNING_TIME, 0, 0}},
        {{"-b", "10:00"}, 0, {0, P, 0, 0}},
        {{"-t", "10:00"}, 0, {0, P, 0, 0}},
        {{"-fid", "f1"}, 0, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        Parse p(c.args, c.mode);
        EXPECT_EQ(p.rc, 0) << c.args[0] << ": " << p.msg();
        EXPECT_EQ(p.r.options & ~c.mode, c.words[0]) << c.args[0];
        EXPECT_EQ(p.r.options2, c.words[1]) << c.args[0];
        EXPECT_EQ(p.r.options3, c.words[2]) << c.args[0];
        EXPECT_EQ(p.r.options4, c.words[3]) << c.args[0];
        if (p.r.options2 & SUB_JOB_WARNING_ACTION) free(p.r.warningAction);  // the parser's own copy
    }
}

TEST(SetOption, ResetAfterSetGoesToStandardErrorEvenWithASink) {
    Parse q({"-q", "a", "-qn"}, SUB_MODIFY);
    EXPECT_EQ(q.rc, -1);
    EXPECT_EQ(q.err, "You cannot modify and set default at the same time");
    Parse m({"-M", "100", "-Mn"}, SUB_MODIFY);
    EXPECT_EQ(m.rc, -1);
    EXPECT_EQ(m.err, "You cannot modify and set default at the same  time");
    Parse b({"-b", "10:00", "-bn"}, SUB_MODIFY);
    EXPECT_EQ(b.rc, -1);
    EXPECT_EQ(b.msg(), "You cannot modify and set default at the same time");
}

TEST(SetOption, MasksSkipWhatTheCommandLineSet) {
    submit r;
    initSubmit(&r);
    std::string a0 = "f", a1 = "-q", a2 = "other", a3 = "-P", a4 = "x'y";
    char *argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    r.options = SUB_QUEUE;
    r.queue = const_cast<char *>("normal");
    optind = 1;
    EXPECT_EQ(setOption_(3, argv, SUB_TMPL_SUBMIT, &r, ~r.options, ~0u, ~0u, ~0u, nullptr), 0);
    EXPECT_STREQ(r.queue, "normal");
    // A quoted project name is refused before the mask is looked at.
    char *argv2[] = {a0.data(), a3.data(), a4.data(), nullptr};
    r.options |= SUB_PROJECT_NAME;
    optind = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(setOption_(3, argv2, SUB_TMPL_SUBMIT, &r, ~r.options, ~0u, ~0u, ~0u, nullptr), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Project names cannot contain"), std::string::npos);
}

TEST(SetOption, OverlongOptionFileNameIsRefused) {
    Parse ok({"-O", "opts"}, 0, true, "O:");
    EXPECT_EQ(ok.rc, 0);
    EXPECT_EQ(optionFlag, 1);
    EXPECT_STREQ(optionFileName, "opts");
    Parse longName({"-O", std::string(40, 'o')}, 0, true, "O:");
    EXPECT_EQ(longName.rc, -1);
    EXPECT_STREQ(optionFileName, "opts");
}

TEST(SetOption, OverlongTransferSidesAreRefused) {
    Parse p({"-f", std::string(4096, 'a') + " > b"});
    EXPECT_EQ(p.rc, -1);
    EXPECT_EQ(p.r.nxf, 0);
}

// With the handler registered, a bad argument prints the restart usage and
// ends the program; with a sink the parser gets control back.
TEST(SetOptionDeathTest, BadArgumentPrintsUsageAndExits) {
    ASSERT_EQ(bExceptionTabInit(), 0);
    ASSERT_EQ(vqb_catch("VQB_BAD_QZPOSTARGS", mySubUsage_), 0);
    unsetenv("VQD_ZQ");
    vqbMode_ = 1;
    // The usage goes to standard error: run the parse in a child and read it.
    std::string out = "/tmp/sub_usage_" + std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
        freopen(out.c_str(), "w", stderr);
        submit r;
        initSubmit(&r);
        r.options = SUB_RESTART;
        std::string a0 = "qzrevive", a1 = "-y";
        char *argv[] = {a0.data(), a1.data(), nullptr};
        optind = 1;
        setOption_(2, argv, SUB_TMPL_RESTART, &r, ~0u, ~0u, ~0u, ~0u, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 255);
    FILE *f = fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    for (int ch; (ch = fgetc(f)) != EOF;) text += static_cast<char>(ch);
    fclose(f);
    unlink(out.c_str());
    EXPECT_EQ(
        text.rfind(
            "qzrevive: illegal option -- y\nUsage: qzrevive [-h] [-V] [-x] [-f] [-N] [-B] [-q "
            "\"queue_name...\"] \n\t\t[-m \"host_name[+[pref_level]] | host_group[+[pref_level] ...\"]\n"
            "\t\t[-w 'dependency_expression'] [-b begin_time] [-t term_time]\n",
            0),
        0u)
        << text;
    EXPECT_TRUE(text.ends_with("\t\t[-a additional_esift_information]\n")) << text;

    Parse withSink({"-y"}, SUB_RESTART, true);
    EXPECT_EQ(withSink.rc, -1);
    EXPECT_EQ(withSink.err, "");
    destroyExceptionTab();
}

}  // namespace

// ---- Warning action and time ----

TEST(SetOption, WarningActionAndTime) {
    Parse ok({"-wa", "USR1", "-wt", "5"});
    ASSERT_EQ(ok.rc, 0) << ok.msg();
    EXPECT_EQ(ok.r.options2 & (SUB_JOB_WARNING_ACTION | SUB_JOB_ACTION_WARNING_TIME | SUB2_RUNNING_JOB_CHANGE),
              uint32_t{SUB_JOB_WARNING_ACTION | SUB_JOB_ACTION_WARNING_TIME | SUB2_RUNNING_JOB_CHANGE});
    EXPECT_STREQ(ok.r.warningAction, "USR1");
    EXPECT_EQ(ok.r.warningTimePeriod, 300);
    free(ok.r.warningAction);

    Parse hours({"-wa", "TERM", "-wt", "1:30"});
    ASSERT_EQ(hours.rc, 0) << hours.msg();
    EXPECT_STREQ(hours.r.warningAction, "TERM");
    EXPECT_EQ(hours.r.warningTimePeriod, 5400);
    free(hours.r.warningAction);

    // The last -wa holds; the text of the one before is not left behind
    // (the sanitizer build shows a leak).
    Parse twice({"-wa", "USR1", "-wa", "USR2"});
    ASSERT_EQ(twice.rc, 0) << twice.msg();
    EXPECT_STREQ(twice.r.warningAction, "USR2");
    free(twice.r.warningAction);

    // A bad signal fails with the action's bit already set; a bad period is
    // stored but leaves its bit clear.
    Parse badAction({"-wa", "NOSUCH"});
    EXPECT_EQ(badAction.rc, -1);
    EXPECT_EQ(badAction.msg(), "NOSUCH: The warning action (signal) is not valid");
    EXPECT_NE(badAction.r.options2 & SUB_JOB_WARNING_ACTION, 0u);
    EXPECT_EQ(badAction.r.warningAction, nullptr);
    for (const char *period : {"abc", "0"}) {
        Parse badTime({"-wt", period});
        EXPECT_EQ(badTime.rc, -1);
        EXPECT_EQ(badTime.msg(), std::string(period) + ": The action warning time is not valid");
        EXPECT_EQ(badTime.r.options2 & SUB_JOB_ACTION_WARNING_TIME, 0u);
        EXPECT_LE(badTime.r.warningTimePeriod, 0);
    }

    // Reset forms in modify mode.
    Parse reset({"-wan", "-wtn"}, SUB_MODIFY);
    ASSERT_EQ(reset.rc, 0) << reset.msg();
    EXPECT_EQ(reset.r.delOptions2 & (SUB_JOB_WARNING_ACTION | SUB_JOB_ACTION_WARNING_TIME),
              uint32_t{SUB_JOB_WARNING_ACTION | SUB_JOB_ACTION_WARNING_TIME});
    Parse clash({"-wa", "USR1", "-wan"}, SUB_MODIFY);
    EXPECT_EQ(clash.rc, -1);
    EXPECT_EQ(clash.err, "You cannot modify and set default at the same time");
    free(clash.r.warningAction);
}

// ---- Help ----

namespace {

// Runs the parse of `args` without a sink, as the command does.
void parseForHelp(std::vector<std::string> args) {
    submit r;
    initSubmit(&r);
    std::vector<std::string> store{"qzpost"};
    for (auto &a : args) store.push_back(a);
    std::vector<char *> argv;
    for (auto &s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    optind = 1;
    setOption_(static_cast<int>(store.size()), argv.data(), SUB_TMPL_SUBMIT, &r, ~0u, ~0u, ~0u, ~0u, nullptr);
    _exit(7);  // the help path never returns
}

}  // namespace

TEST(SetOptionDeathTest, HelpPrintsTheTopicAndEndsWithStatus0) {
    EXPECT_EXIT(parseForHelp({"-help", "q"}), testing::ExitedWithCode(0),
                "^\n-q \"queue_name ...\"\n\n\tSubmits the job to one of the queues.\n\n$");
    EXPECT_EXIT(parseForHelp({"-help", "-Is"}), testing::ExitedWithCode(0), "^\n-I \\| -Ip \\| -Is \\[-tty\\]\n");
    EXPECT_EXIT(parseForHelp({"-help"}), testing::ExitedWithCode(0), "^\nqzpost: submits a job for batch execution");
}

TEST(SetOptionDeathTest, HelpOfAnUnknownOptionIsAUsageError) {
    ASSERT_EQ(bExceptionTabInit(), 0);
    ASSERT_EQ(vqb_catch("VQB_BAD_QZPOSTARGS", mySubUsage_), 0);
    unsetenv("VQD_ZQ");
    vqbMode_ = 1;
    EXPECT_EXIT(parseForHelp({"-help", "nosuch"}), testing::ExitedWithCode(255),
                "^-help: unknown option -nosuch\n\n.*qzpost");
}
