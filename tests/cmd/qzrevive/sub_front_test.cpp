// The front end's refusal texts, chosen by the batch error number and the
// record and reply, and the TS-job rewrite of the resource requirement.
#include "cmd/qzrevive/sub_front.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/core/batch_errno.h"
#include "batch/submit/submit_rec.h"
#include "tests/support/test_support.h"

namespace {

// One row of the table: the error number, the exact text, and an optional setup that changes the
// record and reply after both were given their defaults. The setup is a plain function pointer, so
// its lambdas cannot capture anything. A null setup tests the message without details.
struct Case {
    int error;
    const char *want;  // standard error, exactly
    void (*setup)(submit &, submitReply &);
};

// The record and reply fields are char pointers while the rows use literals. The cast only
// satisfies the type: such strings must be neither written to nor freed.
char *S(const char *s) { return const_cast<char *>(s); }

// For the host errors 23 and 29 the reject index counts expanded names: 0 to 2 are hostA1 to
// hostA3 and 3 is hostB. Error 342 counts the entries as written, so there 1 is already hostB.
char *kHosts[] = {S("hostA[1-3]"), S("hostB")};
char *kClusters[] = {S("c1"), S("c2")};

// Fills both lists at once, so that the error number has to decide which one is searched: index 1
// means hostA2 for 23, hostB for 342 and c2 for 550.
void withHostsAndClusters(submit &r, submitReply &) {
    r.askedHosts = kHosts;
    r.numAskedHosts = 2;
    r.askedClusters = kClusters;
    r.numAskedClusters = 2;
}

}  // namespace

TEST(SubFront, RefusalPrefixes) {
    const std::string hostText = vqb_errmsg[23], condText = vqb_errmsg[342], clusterText = vqb_errmsg[550];
    // One character more than the 511 named in the message. The short "x[" row has the same error
    // number 95 but gets the syntax text, so the length picks between them.
    const std::string longResReq(512, 'r');
    // Static because the capture-free lambda in the table can reach it only that way; a copy is
    // needed since the record takes a writable pointer.
    static std::string longCopy;
    longCopy = longResReq;
    // The rows keep only c_str() pointers, so these strings must be named variables that live as
    // long as the table.
    const std::string hostA2 = "hostA2: " + hostText, hostB = "hostB: " + hostText;
    const std::string condB = "hostB: " + condText, c2 = "c2: " + clusterText;
    const std::string notUsedB = std::string("hostB: ") + vqb_errmsg[29];
    const Case cases[] = {
        {1, "/ckpt/123: No matching job found", [](submit &, submitReply &p) { p.jobId = 123; }},
        {1, "job 5: No matching job found", [](submit &, submitReply &p) { p.errorText = S("job 5"); }},
        {136, "arr: Job array does not exist", [](submit &r, submitReply &) { r.jobName = S("arr"); }},
        {1, "No matching job found", nullptr},
        {6, "a&&: Dependency condition syntax error",
         [](submit &r, submitReply &) { r.dependCond = S("a&&"); }},
        {18, "normal: No such queue",
         [](submit &r, submitReply &p) {
             // With SUB_QUEUE set the record's queue is named, even though the reply names
             // another. The next row leaves the option out and gets the reply's queue.
             r.options |= SUB_QUEUE;
             r.queue = S("normal");
             p.queue = S("other");
         }},
        {18, "other: No such queue", [](submit &, submitReply &p) { p.queue = S("other"); }},
        {38, "Run time limit (qzpost -W) is too large",
         [](submit &r, submitReply &) { r.rLimits[VQ_RLIMIT_RUN] = 600; }},
        {38, "CPU time limit (qzpost -c) is too large",
         [](submit &r, submitReply &) { r.rLimits[VQ_RLIMIT_CPU] = 600; }},
        {38, "CPU time limit (qzpost -c) or run time limit (qzpost -W) is too large", nullptr},
        {39, "RUNLIMIT: Cannot exceed queue's hard limit(s)",
         [](submit &, submitReply &p) { p.rejectIndex = 9; }},
        {39, ": Cannot exceed queue's hard limit(s)", [](submit &, submitReply &p) { p.rejectIndex = 6; }},
        {39, "Cannot exceed queue's hard limit(s)", [](submit &, submitReply &p) { p.rejectIndex = 12; }},
        {39, "Cannot exceed queue's hard limit(s)", [](submit &, submitReply &p) { p.rejectIndex = -1; }},
        {75, "cal1: No matching calendar found", [](submit &, submitReply &p) { p.errorText = S("cal1"); }},
        {77, "x y: Bad time expression", [](submit &r, submitReply &) { r.timeEvent = S("x y"); }},
        {95, "Resource requirement string is over maximum length(511)",
         [](submit &r, submitReply &) { r.resReq = longCopy.data(); }},
        {95, "Bad resource requirement syntax", [](submit &r, submitReply &) { r.resReq = S("x["); }},
        {115, "hs: Bad host specification", [](submit &r, submitReply &) { r.hostSpec = S("hs"); }},
        {120, "Request aborted by esift", nullptr},
        {229, "later: Pending job threshold reached",
         [](submit &, submitReply &p) { p.errorText = S("later"); }},
        {252, "app1: No such application profile", [](submit &r, submitReply &) { r.app = S("app1"); }},
        {268, "Incorrect absolute priority value string", nullptr},
        {328, "ok as given", [](submit &, submitReply &p) { p.errorText = S("ok as given"); }},
        {328, "Resource requirement string is valid", nullptr},
        {384, "bad project", [](submit &, submitReply &p) { p.errorText = S("bad project"); }},
        {23, hostA2.c_str(),
         [](submit &r, submitReply &p) {
             withHostsAndClusters(r, p);
             p.rejectIndex = 1;
         }},
        {23, hostB.c_str(),
         [](submit &r, submitReply &p) {
             withHostsAndClusters(r, p);
             // Three names come from hostA[1-3], so index 3 is the first one after them, hostB.
             p.rejectIndex = 3;
         }},
        {23, hostText.c_str(),
         [](submit &r, submitReply &p) {
             withHostsAndClusters(r, p);
             // One past the four expanded names: the message must come without a prefix rather
             // than read beyond the list.
             p.rejectIndex = 4;
         }},
        {29, notUsedB.c_str(),
         [](submit &r, submitReply &p) {
             withHostsAndClusters(r, p);
             p.rejectIndex = 3;
         }},
        {342, condB.c_str(),
         [](submit &r, submitReply &p) {
             withHostsAndClusters(r, p);
             p.rejectIndex = 1;
         }},
        {342, condText.c_str(),
         [](submit &r, submitReply &p) {
             withHostsAndClusters(r, p);
             // The list has two unexpanded entries, 0 and 1, so 2 is out of range here although it
             // would name hostA3 for error 23.
             p.rejectIndex = 2;
         }},
        {550, c2.c_str(),
         [](submit &r, submitReply &p) {
             withHostsAndClusters(r, p);
             p.rejectIndex = 1;
         }},
        {550, clusterText.c_str(),
         [](submit &r, submitReply &p) {
             withHostsAndClusters(r, p);
             // A negative index must be caught as well as one that is too large.
             p.rejectIndex = -3;
         }},
        {55, "Cannot allocate memory", nullptr},
    };
    vqtest::EnvGuard env;
    // Cleared so that a value in the caller's environment cannot change the outcome; the guard
    // covers the whole loop.
    env.unset("VQD_ZQ");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.error) + " " + c.want);
        submit r;
        initSubmit(&r);
        // Serves as the prefix in the first row, where the reply carries a job ID. The other rows
        // with error 1 keep this command but have job ID 0, and it is not printed.
        r.command = S("/ckpt/123");
        submitReply reply{};
        if (c.setup) c.setup(r, reply);
        // Set after the setup and right before the call, because prtErrMsg takes the error number
        // from this global and not from an argument.
        vqberrno = c.error;
        vqtest::CaptureFd err(2);
        prtErrMsg(&r, &reply);
        // The expected texts have neither a full stop nor a newline, so a change that adds an
        // ending inside prtErrMsg fails every row.
        EXPECT_EQ(err.text(), c.want);
        // 29 keeps its number while the master is no grid broker.
        EXPECT_EQ(vqberrno, c.error);
    }
}

TEST(SubFront, RefusalWithoutRecordOrReplyAndMutedFilter) {
    vqberrno = 1;
    {
        vqtest::CaptureFd err(2);
        // Both pointers may be null: the plain message is still printed. With a record alone, as
        // below, the job name becomes the prefix.
        prtErrMsg(nullptr, nullptr);
        EXPECT_EQ(err.text(), "No matching job found");
    }
    submit r;
    initSubmit(&r);
    r.jobName = S("j1");
    {
        vqtest::CaptureFd err(2);
        prtErrMsg(&r, nullptr);
        EXPECT_EQ(err.text(), "j1: No matching job found");
    }
    // A process-wide switch that silences error 120 entirely. It has to be put back to 0 at the
    // end, since the table test expects the text for 120.
    muteEsift = 1;
    vqberrno = 120;
    {
        vqtest::CaptureFd err(2);
        prtErrMsg(&r, nullptr);
        EXPECT_EQ(err.text(), "");
    }
    muteEsift = 0;
}

TEST(SubFront, TsJobsAskForMsts) {
    const std::string longReq(600, 'm');
    // An existing selection is put in parentheses before "&& msts" is added, so its own operators
    // keep their grouping. Without the select keyword it ends where the next section starts:
    // "swp>10 rusage[mem=1]" wraps only "swp>10". A leading space means an empty selection, hence
    // "msts" followed by two spaces. An unclosed select[ gets just the opening parenthesis and no
    // msts.
    const struct {
        const char *resReq;
        std::string want;
    } cases[] = {
        {nullptr, "msts"},
        {"", "msts"},
        {"select[type==any] order[r1m]", "select[(type==any) && msts] order[r1m]"},
        {"select[type==any", "select[(type==any"},
        {"swp>10 rusage[mem=1]", "(swp>10) && msts rusage[mem=1]"},
        {"rusage[mem=1]", "msts rusage[mem=1]"},
        {" rusage[mem=1]", "msts  rusage[mem=1]"},
        {"mem>100", "(mem>100) && msts"},
        // No fixed buffer: a long requirement is rewritten whole.
        {longReq.c_str(), "(" + longReq + ") && msts"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        submit r;
        initSubmit(&r);
        // A heap copy, because the rewrite replaces the string and the result is released with
        // free below.
        r.resReq = c.resReq != nullptr ? strdup(c.resReq) : nullptr;
        ASSERT_EQ(tsJobResReq(&r), 0);
        EXPECT_EQ(r.resReq, c.want);
        EXPECT_TRUE(r.options & SUB_RES_REQ);
        free(r.resReq);
    }
    submit r;
    initSubmit(&r);
    // A literal will do here: a compound requirement is refused and the record must still hold the
    // same text afterwards.
    r.resReq = S("{select[a]} + {select[b]}");
    vqtest::CaptureFd err(2);
    EXPECT_EQ(tsJobResReq(&r), -1);
    EXPECT_EQ(err.text(),
              "TS jobs cannot use compound or alternative resource requirements. Job not submitted.\n");
    EXPECT_STREQ(r.resReq, "{select[a]} + {select[b]}");
}

TEST(SubFront, BeginAndTerminationTimes) {
    submit r;
    initSubmit(&r);
    r.beginTime = 1700000000;
    r.termTime = 1700003600;
    vqtest::CaptureFd err(2);
    prtBETime(r);
    const std::string text = err.text();
    // Only the fixed words and the order of the two lines are checked, not the formatted dates.
    EXPECT_EQ(text.rfind("Job will be scheduled after ", 0), 0u) << text;
    EXPECT_NE(text.find("\nJob will be terminated by "), std::string::npos) << text;
    // A record fresh from initSubmit has neither time set, and then nothing at all may be printed.
    submit none;
    initSubmit(&none);
    vqtest::CaptureFd err2(2);
    prtBETime(none);
    EXPECT_EQ(err2.text(), "");
}
