// The job message record bodies, and a checkpoint log read record by record
// with every body released (the sanitizer build finds a leak or a double
// release).
#include "batch/events/job_ext_msg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/core/batch_errno.h"
#include "tests/batch/events/parsed_line.h"
#include "tests/support/log_record.h"

namespace {

struct Parsed : evtest::Parsed {
    using evtest::Parsed::Parsed;
    const jobExternalMsgLog &b() const { return rec.eventLog.jobExternalMsgLog; }
};

TEST(JobExtMsg, VersionsAndRefusals) {
    const std::string body = " 12 3 1 0 4294967296 1700000000 2 \"-x \"\"a\"\"\" \"alice\" 9 21";
    struct Case {
        const char *ver;
        int options, next;
    } cases[] = {{"4.1", 0, -1}, {"9.1", 9, -1}, {"9.11", 9, 21}};
    for (const Case &c : cases) {
        Parsed p(std::string("\"JOB_EXT_MSG\" \"") + c.ver + "\" 5" + body);
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        EXPECT_EQ(p.b().dataSize, 4294967296LL);
        EXPECT_EQ(p.b().postTime, 1700000000);
        EXPECT_STREQ(p.b().desc, "-x \"a\"");
        EXPECT_STREQ(p.b().userName, "alice");
        EXPECT_EQ(p.b().options, c.options) << c.ver;
        EXPECT_EQ(p.b().nextStatusNo, c.next) << c.ver;
    }
    Parsed six("\"JOB_EXT_MSG\" \"9.11\" 5 12 3 1 0 4 1700000000 \"d\"");
    EXPECT_EQ(six.rc, 46);
    EXPECT_STREQ(
        six.ctx.errMsg,
        "JOB_EXT_MSG 5 offset[24:7]: First 7 fields: jobId idx msgIdx userId dataSize postTime dataStatus");
    // A group member that does not read is told by its place in the group,
    // at the group's column: the 64-bit size as the others.
    Parsed badSize("\"JOB_EXT_MSG\" \"9.11\" 5 12 3 1 0 x 1700000000 2 \"d\" \"alice\" 0 1");
    EXPECT_EQ(badSize.rc, 46);
    EXPECT_STREQ(
        badSize.ctx.errMsg,
        "JOB_EXT_MSG 5 offset[24:5]: First 7 fields: jobId idx msgIdx userId dataSize postTime dataStatus");
    Parsed badIdx("\"JOB_EXT_MSG\" \"9.11\" 5 12 - 1 0 4 1700000000 2 \"d\" \"alice\" 0 1");
    EXPECT_EQ(badIdx.rc, 46);
    EXPECT_STREQ(
        badIdx.ctx.errMsg,
        "JOB_EXT_MSG 5 offset[24:2]: First 7 fields: jobId idx msgIdx userId dataSize postTime dataStatus");
    Parsed noNext("\"JOB_EXT_MSG\" \"9.11\" 5 12 3 1 0 4 1700000000 2 \"d\" \"alice\" 0 z");
    EXPECT_EQ(noNext.rc, 46);
    EXPECT_STREQ(noNext.ctx.errMsg, "JOB_EXT_MSG 5 offset[62:1] nextStatusNo");
    Parsed noUser("\"JOB_EXT_MSG\" \"9.11\" 5 12 3 1 0 4 1700000000 2 \"d\" \"\" 0 1");
    EXPECT_EQ(noUser.rc, 46);
    EXPECT_STREQ(noUser.ctx.errMsg, "JOB_EXT_MSG 5 offset[55:1]: userName");
    Parsed atta("\"JOB_ATTA_DATA\" \"9.11\" 5 12 3 1 4 2 \"/tmp/f\"");
    ASSERT_EQ(atta.rc, 0);
    EXPECT_STREQ(atta.b().fileName, "/tmp/f");
    EXPECT_EQ(atta.b().desc, nullptr);

    char *text = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&text, &size);
    ASSERT_EQ(writeJobExternalMsg(fp, &Parsed("\"JOB_EXT_MSG\" \"9.11\" 5" + body).b()), 0);
    ASSERT_EQ(writeJobAttaData(fp, &atta.b()), 0);
    fclose(fp);
    EXPECT_EQ(std::string(text, size), body + "\n 12 3 1 4 2 \"/tmp/f\"\n");
    free(text);
}

// Records of 4.0 and older carry no user name: the poster's user id gives
// it, and an id without a name fails the read, logged.
TEST(JobExtMsg, OldRecordsTakeTheUserIdsName) {
    Parsed old("\"JOB_EXT_MSG\" \"4.0\" 5 12 3 1 0 4 1700000000 2 \"d\" 9 21");
    ASSERT_EQ(old.rc, 0) << old.ctx.errMsg;
    EXPECT_STREQ(old.b().userName, "root");
    EXPECT_EQ(old.b().options, 0);
    EXPECT_EQ(old.b().nextStatusNo, -1);
    vqtest::SyslogRecorder log;
    Parsed none("\"JOB_EXT_MSG\" \"4.0\" 5 12 3 1 2147480001 4 1700000000 2 \"d\"");
    EXPECT_EQ(none.rc, 53);
    EXPECT_STREQ(none.ctx.errMsg, "JOB_EXT_MSG 5");
    EXPECT_TRUE(log.has("readJobExternalMsg: getVQDUserByUid_() failed."));
    Parsed atta("\"JOB_ATTA_DATA\" \"9.11\" 5 12 3 1 4 2");
    EXPECT_EQ(atta.rc, 46);
    EXPECT_STREQ(atta.ctx.errMsg, "JOB_ATTA_DATA 5 offset[35:1]: fileName");
}

// A checkpoint log as the checkpoint writer leaves it: the job's
// submission, its start, an external scheduler message; a finish record and
// a modification follow here so that every body reader and release runs.
TEST(EventFile, RecordsOfEveryBodyReadAndReleased) {
    char path[] = "/tmp/chklogXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE *fp = fdopen(fd, "w+");
    fputs("# checkpoint log\n", fp);
    fputs(
        "\"JOB_NEW\" \"2.2\" 1700000000 123 1000 0 1 1700000000 0 0 0 0 0 \"alice\" -1 -1 -1 -1 -1 -1 -1 -1 "
        "-1 "
        "-1 -1 \"\" 1.00 18 \"normal\" \"\" \"hostX\" \"/home/alice\" \"\" \"\" \"\" \"\" \"/home/alice\" "
        "\"/tmp/j\" "
        "1 \"h1\" \"\" \"\" \"job1\" \"sleep 10\" 1 \"a\" \"b\" 1 \"\" \"\" \n",
        fp);
    fputs("\n", fp);  // passed over by this reader
    fputs(
        "\"JOB_START\" \"9.11\" 1700000001 123 4 4242 4242 1.0 2 \"2*hx\" \"hy\" \"\" \"\" 0 \"\" 0 \"\" 0 0 "
        "\"\" "
        "\"s\" 0 \"d\" 0 1 \"n\" 1 \"\" 3\n",
        fp);
    fputs("\"JOB_EXT_MSG\" \"9.11\" 1700000002 123 0 1 1000 0 1700000002 0 \"-ext\" \"alice\" 0 4\n", fp);
    fputs("\"JOB_MODIFY\" \"2.1\" 1700000003 123 1000 0 1 1700000000 0 0 0 0 0 \"alice\" 1\n", fp);
    fputs("\"JOB_START\" \"9.11\" 1700000004 123 4 1 1 1.0 0\n", fp);
    fputs("\"JOB_ATTA_DATA\" \"9.11\" 1700000005 123 0 1 4 2 \"/tmp/f\"\n", fp);
    rewind(fp);

    int line = 0;
    eventRec *r = vqb_geteventrec(fp, &line);
    ASSERT_NE(r, nullptr) << vqbEventErrMsg;
    EXPECT_EQ(r->type, 1);
    EXPECT_STREQ(r->eventLog.jobNewLog.queue, "normal");
    EXPECT_STREQ(r->eventLog.jobNewLog.askedHosts[0], "h1");
    EXPECT_STREQ(r->eventLog.jobNewLog.xf[0].execFn, "b");
    r = vqb_geteventrec(fp, &line);
    ASSERT_NE(r, nullptr) << vqbEventErrMsg;
    EXPECT_EQ(r->type, 2);
    EXPECT_EQ(r->eventLog.jobStartLog.jobPGid, 4242);
    EXPECT_EQ(r->eventLog.jobStartLog.numExHosts, 3);
    EXPECT_STREQ(r->eventLog.jobStartLog.execHosts[0], "hx");
    r = vqb_geteventrec(fp, &line);
    ASSERT_NE(r, nullptr) << vqbEventErrMsg;
    EXPECT_EQ(r->type, 47);
    EXPECT_STREQ(r->eventLog.jobExternalMsgLog.desc, "-ext");
    // A body that fails keeps what it read; the next call releases it.
    EXPECT_EQ(vqb_geteventrec(fp, &line), nullptr);
    EXPECT_EQ(vqberrno, 46);
    EXPECT_EQ(vqb_geteventrec(fp, &line), nullptr);
    EXPECT_EQ(vqberrno, 46);
    r = vqb_geteventrec(fp, &line);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 48);
    EXPECT_EQ(vqb_geteventrec(fp, &line), nullptr);
    EXPECT_EQ(vqberrno, VQBE_EOF);
    EXPECT_EQ(line, 7);
    fclose(fp);
    unlink(path);
}

}  // namespace
