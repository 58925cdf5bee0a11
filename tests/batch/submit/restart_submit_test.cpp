// Restarting a checkpointed job against a loopback test master: the
// checkpoint directory is written by the test (a chklog with the job's
// submission and its start), the restart record carries the path in
// chkpntDir and command as the restart command fills them, and the request
// the master receives is decoded.
#include "batch/submit/restart_submit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/submit/req_build.h"
#include "batch/submit/submit_entry.h"
#include "tests/batch/submit/submit_env.h"

using subtest::answer;
using subtest::Record;
using subtest::replyBody;
using subtest::Sent;

namespace {

// The logged submission: job 123 named arr[1-10] (SUB_JOB_NAME), queue
// night, command run.sh, a mail user (SUB_MAIL_USER), a requeue rule
// (SUB3_JOB_REQUEUE) and one extension pair, at version 7.06.
const char kJobNew[] =
    "\"JOB_NEW\" \"7.06\" 1700000000 123 1000 4194305 1 1700000000 0 0 0 0 0 \"alice\" -1 -1 -1 -1 -1 -1 -1 "
    "-1 -1 -1 "
    "-1 \"\" 1.00 18 \"night\" \"select[mem>1]\" \"hostX\" \"/home/alice\" \"\" \"in\" \"out\" \"err\" "
    "\"/home/alice\" \"/tmp/j\" 0 \"\" \"\" \"arr[1-10]\" \"run.sh\" 0 \"me@x\" \"\" 2 \"\" \"\" \"\" \"\" "
    "\"\" 0 0 "
    "\"\" \"\" \"\" -1 -1 -1 512 \"\" \"\" 0 \"3 4\" 0 -1 \"\" \"\" 1 1007 \"seven\"\n";
const char kJobStart[] =
    "\"JOB_START\" \"7.0\" 1700000001 123 4 4242 4242 1.0 1 \"2*hx\" \"\" \"\" 0 \"\" 0 \"\" 0\n";
const char kExtMsg[] =
    "\"JOB_EXT_MSG\" \"9.11\" 1700000002 123 0 1 1000 0 1700000002 0 \"-x y\" \"alice\" 0 4\n";

class Restart : public subtest::Master {
protected:
    // A checkpoint directory holding job 12884902011 (job 123, element 3)
    // with the given log, or no log.
    std::string checkpoint(const std::string &log, bool withLog = true) {
        const std::string job = ck.path() + "/12884902011";
        mkdir(job.c_str(), 0700);
        if (withLog) ck.write("12884902011/chklog", log);
        return job;
    }
    // The record the restart command hands over for `path`.
    void restartOf(Record &rec, const std::string &path) {
        rec.command(path);
        rec.r.options = SUB_RESTART | SUB_CHKPNT_DIR;
        rec.r.chkpntDir = rec.str(path);
    }
    vqtest::TempDir ck;
};

TEST_F(Restart, LoggedSubmissionResentWithTheRestartBit) {
    start(answer(0, replyBody(130, 0, "night", "")));
    const std::string path = checkpoint(std::string("# log\n") + kJobNew + kJobStart);
    Record rec;
    restartOf(rec, path);
    submitReply reply{};
    int64_t cc;
    std::string printed;
    {
        vqtest::CaptureFd out(1);
        cc = vqb_submit(&rec.r, &reply);
        printed = out.text();
    }
    EXPECT_EQ(cc, 130) << vqb_sysmsg();
    EXPECT_EQ(printed, "Job <130> is submitted to queue <night>.\n");

    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 1u);
    Sent s(reqs[0].bytes);
    ASSERT_TRUE(s.ok);
    EXPECT_NE(s.r.options & SUB_RESTART, 0u);
    EXPECT_NE(s.r.options & SUB_QUEUE, 0u);
    EXPECT_NE(s.r.options & SUB_CHKPNT_DIR, 0u);
    EXPECT_NE(s.r.options & SUB_JOB_NAME, 0u);
    EXPECT_STREQ(s.r.queue, "night");
    EXPECT_STREQ(s.r.jobName, "arr[3]");
    EXPECT_EQ(std::string(s.r.chkpntDir), path);
    EXPECT_EQ(s.r.restartPid, 4242);
    EXPECT_STREQ(s.r.fromHost, "hx");
    EXPECT_STREQ(s.r.command, "run.sh");
    EXPECT_STREQ(s.r.resReq, "select[mem>1]");
    EXPECT_STREQ(s.r.inFile, "in");
    EXPECT_STREQ(s.r.errFile, "err");
    EXPECT_STREQ(s.r.mailUser, "me@x");
    EXPECT_NE(s.r.options & SUB_MAIL_USER, 0u);
    EXPECT_STREQ(s.r.requeueEValues, "3 4");
    EXPECT_NE(s.r.options3 & SUB3_JOB_REQUEUE, 0);
    EXPECT_STREQ(s.r.subHomeDir, "/home/alice");
    EXPECT_STREQ(s.r.jobFile, "/tmp/j");
    ASSERT_NE(s.r.submitExt, nullptr);
    ASSERT_EQ(s.r.submitExt->count, 1);
    EXPECT_EQ(s.r.submitExt->keys[0], 1007);
    EXPECT_STREQ(s.r.submitExt->values[0], "seven");
    // The job file travels as for a new job.
    EXPECT_GT(s.r.jobFileData.len, 0);
    // The caller's record is as it was.
    EXPECT_EQ(rec.r.options & SUB_QUEUE, 0u);
}

TEST_F(Restart, OwnQueueAndExternalSchedulerMessage) {
    start(answer(0, replyBody(131, 0, "q2", ""), true), "VQD_ENABLE_EXTSCHEDULER=yes\n");
    const std::string path = checkpoint(std::string(kJobNew) + kJobStart + kExtMsg);
    Record rec;
    restartOf(rec, path);
    rec.r.options |= SUB_QUEUE;
    rec.r.queue = rec.str("q2");
    submitReply reply{};
    putenv(const_cast<char *>("QZPOST_QUIET=1"));
    EXPECT_EQ(vqb_submit(&rec.r, &reply), 131) << vqb_sysmsg();

    // Without the message after the start record, no external options go.
    checkpoint(std::string(kJobNew) + kJobStart);
    Record plain;
    restartOf(plain, path);
    EXPECT_EQ(vqb_submit(&plain.r, &reply), 131) << vqb_sysmsg();

    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 2u);
    Sent s(reqs[0].bytes);
    ASSERT_TRUE(s.ok);
    EXPECT_STREQ(s.r.queue, "q2");
    EXPECT_STREQ(s.r.extsched, "-x y");
    EXPECT_NE(s.r.options2 & SUB_EXTSCHED_PARAM, 0);
    Sent t(reqs[1].bytes);
    ASSERT_TRUE(t.ok);
    EXPECT_STREQ(t.r.queue, "night");
    EXPECT_EQ(t.r.options2 & SUB_EXTSCHED_PARAM, 0);
    EXPECT_STREQ(t.r.extsched, "");
}

// The caller's request comes back as it was handed over, its own
// submission directory included, while the logged one is sent.
TEST_F(Restart, RequestHandedBackAsItCame) {
    start(answer(0, replyBody(134, 0, "night", "")));
    const std::string path = checkpoint(std::string(kJobNew) + kJobStart);
    Record rec;
    restartOf(rec, path);
    submitReq sreq{};
    submitReply reply{};
    ASSERT_EQ(getCommonParams(&rec.r, &sreq, &reply), 0) << vqb_sysmsg();
    char cwd[] = "/home/alice";
    sreq.cwd = cwd;
    char *own = strdup("/mine");
    sreq.subcwd = own;
    vqdAuth auth{};
    putenv(const_cast<char *>("QZPOST_QUIET=1"));
    subRestart(&rec.r, &sreq, &reply, &auth);
    EXPECT_EQ(sreq.subcwd, own);
    EXPECT_STREQ(sreq.subcwd, "/mine");
    const auto reqs = sent();
    if (!reqs.empty()) {
        Sent s(reqs[0].bytes);
        ASSERT_TRUE(s.ok);
        EXPECT_STREQ(s.r.subcwd, "/home/alice");
    }
    free(sreq.subcwd);
    freeNetworkReq(&sreq.network);
}

TEST_F(Restart, CorruptOrMissingLogsSendNothing) {
    start(answer(0, replyBody(132, 0, "night", ""), true));
    struct Case {
        std::string log;
        bool withLog;
        int err;
    } cases[] = {
        {"", false, VQBE_NO_CHKLOG},        // no chklog
        {"", true, VQBE_NO_CHKLOG},         // an empty one
        {kJobStart, true, VQBE_NO_CHKLOG},  // not a submission first
        {kJobNew, true, VQBE_SYS_CALL},     // no start record
        {std::string(kJobNew) + kJobNew, true, VQBE_SYS_CALL},
        {std::string(kJobNew) + "\"JOB_START\" \"7.0\" 1 123 4 1 1 1.0 0\n", true, VQBE_SYS_CALL},
    };
    for (const Case &c : cases) {
        vqtest::TempDir dir;
        const std::string job = dir.path() + "/77";
        mkdir(job.c_str(), 0700);
        if (c.withLog) dir.write("77/chklog", c.log);
        Record rec;
        // The directory without the job id resolves by its listing.
        restartOf(rec, dir.path());
        submitReply reply{};
        vqberrno = 0;
        EXPECT_EQ(vqb_submit(&rec.r, &reply), -1) << c.log;
        EXPECT_EQ(vqberrno, c.err) << c.log;
    }
    // A directory that holds no job.
    vqtest::TempDir empty;
    Record rec;
    restartOf(rec, empty.path() + "/x");
    submitReply reply{};
    EXPECT_EQ(vqb_submit(&rec.r, &reply), -1);
    EXPECT_EQ(vqberrno, VQBE_NO_CHKLOG);
    EXPECT_TRUE(sent().empty());
}

// The logged requeue exit values are checked as a submission's: values that
// do not pass fail the restart with the checkpoint log's error and send
// nothing; good ones travel in their checked form.
TEST_F(Restart, LoggedRequeueValuesCheckedAsASubmission) {
    start(answer(0, replyBody(135, 0, "night", ""), true));
    struct Case {
        const char *values;
        const char *sent;  // null: the restart fails
    } cases[] = {
        {"3 4", "3 4"},           // the logged job's own
        {"abc", nullptr},         // not an exit value
        {"", nullptr},            // no value at all
        {"EXCLUDE(x)", nullptr},  // an exclusion of a word
        {"EXCLUDE(", nullptr},    // an exclusion left open
        {"256", nullptr},         // beyond the exit values
        {"-1", nullptr},          // a negative one
        {"~", nullptr},           // a negation of nothing
        {"0 255", "0 255"},       // a good one after refused ones
    };
    putenv(const_cast<char *>("QZPOST_QUIET=1"));
    std::vector<std::string> wanted;  // the texts of the requests sent, in order
    for (const Case &c : cases) {
        std::string jobNew = kJobNew;
        const size_t at = jobNew.find("\"3 4\"");
        ASSERT_NE(at, std::string::npos);
        jobNew.replace(at, 5, "\"" + std::string(c.values) + "\"");
        Record rec;
        restartOf(rec, checkpoint(jobNew + kJobStart));
        submitReply reply{};
        vqberrno = 0;
        const int64_t cc = vqb_submit(&rec.r, &reply);
        if (c.sent == nullptr) {
            EXPECT_EQ(cc, -1) << c.values;
            EXPECT_EQ(vqberrno, VQBE_NO_CHKLOG) << c.values;
        } else {
            EXPECT_EQ(cc, 135) << c.values << ": " << vqb_sysmsg();
            wanted.push_back(c.sent);
        }
    }
    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), wanted.size());
    for (size_t i = 0; i < reqs.size(); i++) {
        Sent s(reqs[i].bytes);
        ASSERT_TRUE(s.ok);
        EXPECT_STREQ(s.r.requeueEValues, wanted[i].c_str());
        EXPECT_NE(s.r.options3 & SUB3_JOB_REQUEUE, 0);
    }
}

TEST_F(Restart, UnreadableLogRefusedForTheUser) {
    start(answer(0, replyBody(133, 0, "night", "")));
    const std::string path = checkpoint(std::string(kJobNew) + kJobStart);
    chmod((path + "/chklog").c_str(), 0);
    // A set-user-ID caller: the log is read with the real user's rights.
    if (geteuid() == 0) {
        ASSERT_EQ(setresuid(65534, 0, 0), 0);
    }
    Record rec;
    restartOf(rec, path);
    submitReply reply{};
    EXPECT_EQ(vqb_submit(&rec.r, &reply), -1);
    EXPECT_EQ(vqberrno, VQBE_PERMISSION) << vqb_sysmsg();
    EXPECT_TRUE(sent().empty());
}

}  // namespace
