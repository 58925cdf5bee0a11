// The long job display's header, status words, load-index table and driver.
#include "cmd/support/job_display.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/hosts/kio_msg_host.h"
#include "batch/submit/submit_rec.h"
#include "tests/cmd/support/job_record.h"

namespace {

using jdtest::JobRecord;
using jdtest::out;

TEST(JobStatusWord, FollowsTheStatusTable) {
    struct Case {
        int status;
        int reasons;
        int provState;
        const char *word;
    } cases[] = {
        {0, 0, 0, "NULL"},      {1, 0, 0, "PEND"},      {2, 0, 0, "PSUSP"},       {4, 0, 0, "RUN"},
        {4, 0, 1, "PROV"},      {8, 0, 0, "SSUSP"},     {16, 0, 0, "USUSP"},      {32, 0, 0, "EXIT"},
        {32, 0x2, 0, "ZOMBI"},  {64, 0, 0, "DONE"},     {192, 0, 0, "DONE"},      {320, 0, 0, "DONE"},
        {576, 0, 0, "DONE"},    {516, 0, 0, "WAIT"},    {0x10000, 0, 0, "UNKWN"}, {128, 0, 0, "ERROR"},
    };
    for (const Case &c : cases) {
        JobRecord r;
        r.job.jStatus = c.status;
        r.job.reasons = c.reasons;
        r.job.provState = c.provState;
        EXPECT_STREQ(get_status(&r.job), c.word) << c.status;
    }
}

TEST(JobStatusWord, ArrayParentsGoByTheirCounters) {
    // Counters: total, PEND, PSUSP, RUN, SSUSP, USUSP, EXIT, DONE.
    struct Case {
        int counters[8];
        const char *word;
    } cases[] = {
        {{4, 1, 0, 0, 0, 0, 1, 2}, "EXIT"}, {{3, 3, 0, 0, 0, 0, 0, 0}, "PEND"}, {{3, 0, 0, 0, 0, 0, 0, 3}, "DONE"},
        {{2, 0, 0, 2, 0, 0, 0, 0}, "RUN"},  {{2, 0, 0, 0, 2, 0, 0, 0}, "SSUSP"}, {{2, 0, 0, 0, 0, 2, 0, 0}, "USUSP"},
        {{2, 0, 2, 0, 0, 0, 0, 0}, "PSUSP"}, {{3, 1, 0, 2, 0, 0, 0, 0}, "-"},
    };
    for (const Case &c : cases) {
        JobRecord r;
        r.job.jobType = JOBINFO_TYPE_ARRAY;
        memcpy(r.job.counter, c.counters, sizeof c.counters);
        EXPECT_STREQ(get_status(&r.job), c.word) << c.word;
    }
}

TEST(JobHeader, PrintsTheNamesOfTheRecord) {
    JobRecord r;
    vqbMode_ = 0;  // no project piece outside batch scheduling
    r.job.jStatus = 128;
    r.job.submit.projectName = r.s("proj");
    r.job.submit.options = SUB_MAIL_USER | SUB_INTERACTIVE | SUB_PTY | SUB_PTY_SHELL;
    r.job.submit.mailUser = r.s("bob");
    r.job.submit.userGroup = r.s("ug");
    r.job.submit.options2 = SUB2_JOB_CMD_SPOOL;
    EXPECT_EQ(out([&] { prtHeader(&r.job, 1, 0); }),
              "\nJob <101>, User <alice>, User Group <ug>, Mail <bob>, Status <ERROR>, Queue <no\n"
              "                     rmal>, Interactive pseudo-terminal shell mode, Command(Spo\n"
              "                     oled) <sleep 10>\n");
}

TEST(JobHeader, ContinuedHeadersAndTrailingPieces) {
    JobRecord r;
    vqbMode_ = 1;
    r.job.submit.projectName = r.s("p1");
    r.job.submit.options3 = SUB3_ABSOLUTE_PRIORITY;
    r.job.apsPriority = 1.5f;
    r.job.chargedSAAP = r.s("/g1");
    EXPECT_EQ(out([&] { prtHeader(&r.job, 0, 1); }),
              ", User <alice>, Project <p1>, Command <sleep 10>, System APS priority <1.50>, S\n"
              "                     hare group charged </g1>\n");
}

TEST(JobHeader, AnArrayElementShowsItsOwnIndex) {
    JobRecord r;
    vqbMode_ = 0;
    r.job.jobId = (int64_t{7} << 32) | 101;
    r.job.submit.options = SUB_JOB_NAME;
    r.job.submit.jobName = strdup("arr[1-10]");
    std::string text = out([&] { prtHeader(&r.job, 0, 0); });
    EXPECT_NE(text.find("\nJob <101[7]>, Job Name <arr[7]>, User <alice>,"), std::string::npos) << text;
    EXPECT_STREQ(r.job.submit.jobName, "arr[7]");
    free(r.job.submit.jobName);
}

TEST(LoadIndexTable, ResourcesThenTheJobsFurtherIndices) {
    resItem res[3]{};
    strcpy(res[0].name, "r15s");
    strcpy(res[1].name, "r1m");
    strcpy(res[2].name, "slots");
    vqInfo info{};
    info.nRes = 3;
    info.resTable = res;
    JobRecord r;
    loadIndexLog *t = initLoadIndex(&r.job, &info);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->nIdx, 3);
    EXPECT_STREQ(t->name[2], "slots");
    // A later job with more further indices enlarges the table.
    r.job.loadIdxNames = r.names({"gpu", "lic"});
    r.job.numLoadIdxNames = 2;
    t = initLoadIndex(&r.job, &info);
    ASSERT_EQ(t->nIdx, 5);
    EXPECT_STREQ(t->name[0], "r15s");
    EXPECT_STREQ(t->name[4], "lic");
}

TEST(LongDisplay, EndsWhenTheClusterCannotBeAsked) {
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    env.set("VQD_ENVDIR", dir.path() + "/none");
    JobRecord r;
    EXPECT_EXIT(displayLong(&r.job, nullptr, 0.0f), testing::ExitedWithCode(255), "vq_info: ");
}

}  // namespace
