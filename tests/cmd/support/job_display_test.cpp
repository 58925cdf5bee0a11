// The long job display's header, status words, load-index table and driver.
#include "cmd/support/job_display.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/hosts/kio_msg_host.h"
#include "base/runtime/units.h"
#include "batch/submit/submit_rec.h"
#include "tests/cmd/support/job_record.h"
#include "tests/support/kio_peer.h"
#include "tests/support/peer_fixture.h"

namespace {

using jdtest::JobRecord;
using jdtest::out;

// Status is a bit mask, so DONE has to win when a further bit is set: 192 is 64 + 128, 320 is 64 +
// 256 and 576 is 64 + 512. By contrast 516, which is 512 + 4, reads WAIT and not RUN. Reason bit
// 0x2 turns an exited job into ZOMBI, and a provisioning state turns a running one into PROV.
TEST(JobStatusWord, FollowsTheStatusTable) {
    struct Case {
        int status;
        int reasons;
        int provState;
        const char *word;
    } cases[] = {
        {0, 0, 0, "NULL"},     {1, 0, 0, "PEND"},   {2, 0, 0, "PSUSP"},       {4, 0, 0, "RUN"},
        {4, 0, 1, "PROV"},     {8, 0, 0, "SSUSP"},  {16, 0, 0, "USUSP"},      {32, 0, 0, "EXIT"},
        {32, 0x2, 0, "ZOMBI"}, {64, 0, 0, "DONE"},  {192, 0, 0, "DONE"},      {320, 0, 0, "DONE"},
        {576, 0, 0, "DONE"},   {516, 0, 0, "WAIT"}, {0x10000, 0, 0, "UNKWN"}, {128, 0, 0, "ERROR"},
    };
    for (const Case &c : cases) {
        JobRecord r;
        r.job.jStatus = c.status;
        r.job.reasons = c.reasons;
        r.job.provState = c.provState;
        EXPECT_STREQ(get_status(&r.job), c.word) << c.status;
    }
}

// One exited element is enough for EXIT, even with another still pending as in the first case. The
// other words need a counter equal to the total: 3 of 3 pending gives PEND, while 1 pending and 2
// running out of 3 gives the dash.
TEST(JobStatusWord, ArrayParentsGoByTheirCounters) {
    // Counters: total, PEND, PSUSP, RUN, SSUSP, USUSP, EXIT, DONE.
    struct Case {
        int counters[8];
        const char *word;
    } cases[] = {
        {{4, 1, 0, 0, 0, 0, 1, 2}, "EXIT"},  {{3, 3, 0, 0, 0, 0, 0, 0}, "PEND"},
        {{3, 0, 0, 0, 0, 0, 0, 3}, "DONE"},  {{2, 0, 0, 2, 0, 0, 0, 0}, "RUN"},
        {{2, 0, 0, 0, 2, 0, 0, 0}, "SSUSP"}, {{2, 0, 0, 0, 0, 2, 0, 0}, "USUSP"},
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
    // Status 128 has no other bit set and so reads ERROR. The project name set below must stay out
    // of the text because the mode is 0.
    r.job.jStatus = 128;
    r.job.submit.projectName = r.s("proj");
    r.job.submit.options = SUB_MAIL_USER | SUB_INTERACTIVE | SUB_PTY | SUB_PTY_SHELL;
    r.job.submit.mailUser = r.s("bob");
    r.job.submit.userGroup = r.s("ug");
    r.job.submit.options2 = SUB2_JOB_CMD_SPOOL;
    // The text breaks at 79 characters wherever that falls, here inside "normal", and goes on
    // after 21 blanks. The expected strings therefore shift whenever a piece before the break
    // changes its length.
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
    // With the last argument 1 the header continues a line already begun: it starts with a comma
    // and leaves out the job number. Mode 1 brings in the project piece that the test above keeps
    // out.
    EXPECT_EQ(out([&] { prtHeader(&r.job, 0, 1); }),
              ", User <alice>, Project <p1>, Command <sleep 10>, System APS priority <1.50>, S\n"
              "                     hare group charged </g1>\n");
}

TEST(JobHeader, AnArrayElementShowsItsOwnIndex) {
    JobRecord r;
    vqbMode_ = 0;
    // The element index sits in the upper 32 bits of the job id and the array's own id in the
    // lower 32, so this is element 7 of job 101. The cast to 64 bits has to come before the shift,
    // since shifting a 32-bit value by 32 is undefined.
    r.job.jobId = (int64_t{7} << 32) | 101;
    r.job.submit.options = SUB_JOB_NAME;
    r.job.submit.jobName = r.s("arr[1-10]");
    std::string text = out([&] { prtHeader(&r.job, 0, 0); });
    EXPECT_NE(text.find("\nJob <101[7]>, Job Name <arr[7]>, User <alice>,"), std::string::npos) << text;
    // The shorter "arr[7]" fits into the space of "arr[1-10]" and is written over it, so printing
    // a header can change the record.
    EXPECT_STREQ(r.job.submit.jobName, "arr[7]");
    // A longer element name prints but leaves the record's text as it was.
    r.job.jobId = (int64_t{12345} << 32) | 101;
    r.job.submit.jobName = r.s("a[1]");
    text = out([&] { prtHeader(&r.job, 0, 0); });
    EXPECT_NE(text.find(" Job Name <a[12345]>,"), std::string::npos) << text;
    EXPECT_STREQ(r.job.submit.jobName, "a[1]");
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
    // The first job has no further indices, so the table holds just the three cluster resources.
    loadIndexLog *t = initLoadIndex(&r.job, &info);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->nIdx, 3);
    EXPECT_STREQ(t->name[2], "slots");
    // A later job with more further indices enlarges the table.
    r.job.loadIdxNames = r.names({"gpu", "lic"});
    // The job's names follow the cluster's: 3 + 2 gives 5 entries, with "lic" at index 3 + 1 = 4.
    r.job.numLoadIdxNames = 2;
    t = initLoadIndex(&r.job, &info);
    ASSERT_EQ(t->nIdx, 5);
    EXPECT_STREQ(t->name[0], "r15s");
    EXPECT_STREQ(t->name[4], "lic");
}

TEST(LongDisplay, EndsWhenTheClusterCannotBeAsked) {
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    // The directory named here does not exist, so the cluster query fails and displayLong() ends
    // the whole process. EXPECT_EXIT runs the call in a child process, which keeps the test
    // program alive.
    env.set("VQD_ENVDIR", dir.path() + "/none");
    JobRecord r;
    EXPECT_EXIT(displayLong(&r.job, nullptr, 0.0f), testing::ExitedWithCode(255), "vq_info: ");
}

// The information daemon answers the cluster table: one resource "r15s", no
// host types or models.
class LongDisplayPeer : public vqtest::KioPeerTest {
protected:
    void SetUp() override {
        KioPeerTest::SetUp();
        // A fatal assertion in the base SetUp() only returns from that function, so the failure
        // has to be checked here before the port is used.
        if (HasFatalFailure()) return;
        // Built at run time because the reply has to carry the port that this test's peer listens
        // on.
        const std::string master =
            "00 01 req:2:2 1a 00 00 00 00 00 00 20 00 00 00 00"
            " 00 00 00 09 6c 6f 63 61 6c 68 6f 73 74 00 00 00"
            " 00 00 00 04 7f 00 00 01"
            " 00 00 00 02 " +
            portHex() + " 00 00";
        const std::string table =
            "00 01 req:2:2 1a 00 00 00 00 00 00 34 00 00 00 00"
            " 00 00 00 01"                          // one resource
            " 00 00 00 20"                          // its element: 28 bytes
            " 00 00 00 04 72 31 35 73 00 00 00 00"  // "r15s", ""
            " 00 00 00 00 00 00 00 00 00 00 00 06 00 00 00 00"
            " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";  // no types or models
        vqtest::PeerOptions o;
        o.udp = true;
        o.port = port_;
        // The two requests are scripted in the order the client makes them: the UDP question,
        // whose answer names the peer's port, then the TCP request for the cluster table.
        ASSERT_TRUE(peer_.start(
            "request udp op 5 repeat\nreply " + master + "\nrequest tcp op 8\nreply " + table + "\n", o));
    }
};

TEST_F(LongDisplayPeer, AnArrayParentEndsWithItsCounters) {
    vqbMode_ = 0;
    JobRecord r;
    r.job.jobType = JOBINFO_TYPE_ARRAY;
    r.job.submitTime = 60;
    // The record says running, yet the header shows EXIT: an array parent goes by its counters,
    // and one element has exited.
    r.job.jStatus = 4;
    r.job.startTime = 120;
    r.job.jobPid = 9;
    r.execHosts({"hA"});
    r.job.cpuTime = 3.0f;
    r.job.maxMem = 100;
    // Stored as total, PEND, PSUSP, RUN, SSUSP, USUSP, EXIT, DONE but printed in another order:
    // the 4 done elements come third and the 3 running ones fourth.
    int32_t counters[8] = {10, 2, 0, 3, 0, 0, 1, 4};
    memcpy(r.job.counter, counters, sizeof counters);
    // Neither this requirement nor the memory maximum above appears in the expected text, which
    // closes with the counters table.
    r.job.combinedResReq = r.s("select[a]");
    EXPECT_EQ(out([&] { displayLong(&r.job, nullptr, 0.0f); }),
              "\nJob <101>, User <alice>, Status <EXIT>, Queue <normal>, Command <sleep 10>\n"
              "Thu Jan  1 00:01:00: Submitted from host <hostS>, CWD <$HOME>;\n"
              "Thu Jan  1 00:02:00: Started on <hA>;\n"
              "\n COUNTERS:\n NJOBS PEND DONE RUN EXIT SSUSP USUSP PSUSP\n"
              "    10    2   4    3    1     0     0     0\n");
}

TEST_F(LongDisplayPeer, ARunningJobFromHeaderToResourceRequirements) {
    vqbMode_ = 0;
    // The amounts below print in their own units, so 2048 reads 2 Mbytes while 500 stays in
    // Kbytes.
    unifiedUnit = 0;
    JobRecord r;
    r.job.jobId = 202;
    r.job.jStatus = 4;
    r.job.submitTime = 60;
    r.job.startTime = 120;
    r.job.jobPid = 9;
    r.execHosts({"hA"});
    r.job.cpuTime = 3.0f;
    r.job.runRusage.mem = 2048;
    // Gives the "Resource usage collected" line its time: 180 seconds is 00:03:00.
    r.job.auxTime3 = 180;
    r.job.maxMem = 2048;
    r.job.avgMem = 500;
    r.job.exceptMask = 0x2 | 0x80;
    r.job.combinedResReq = r.s("select[a]");
    // The forced-run line is stamped 00:02:30 but stands before the start at 00:02:00: the
    // sections keep a fixed order and are not sorted by time.
    r.job.forceRunTime = 150;
    r.job.forceRunUser = r.s("admin");
    EXPECT_EQ(out([&] { displayLong(&r.job, nullptr, 0.0f); }),
              "\nJob <202>, User <alice>, Status <RUN>, Queue <normal>, Command <sleep 10>\n"
              "Thu Jan  1 00:01:00: Submitted from host <hostS>, CWD <$HOME>;\n"
              "Thu Jan  1 00:02:30: Job <202> is in qzforce processing by <admin>;\n"
              "Thu Jan  1 00:02:00: Started on <hA>;\n"
              "Thu Jan  1 00:03:00: Resource usage collected.\n"
              "                     MEM: 2 Mbytes\n"
              "\n MEMORY USAGE:\n"
              " MAX MEM: 2 Mbytes;  AVG MEM: 500 Kbytes\n"
              "\n EXCEPTION STATUS:  overrun  idle \n"
              "\n RESOURCE REQUIREMENT DETAILS:\n Combined: select[a]\n Effective: -\n");
}

TEST_F(LongDisplayPeer, CpuTimesAreNormalisedAndThresholdsFollow) {
    vqbMode_ = 1;
    JobRecord r;
    r.job.jStatus = 64;
    r.job.submitTime = 60;
    r.job.startTime = 120;
    r.job.endTime = 180;
    r.execHosts({"hA"});
    r.job.submit.hostSpec = r.s("hS");
    r.job.submit.projectName = r.s("p");
    r.job.cpuTime = 4.0f;
    // One threshold for each of the nIdx indices. The record only points to these arrays, so they
    // have to outlive the display call.
    float sched[1] = {2147483648.0f};
    float stop[1] = {2147483648.0f};
    r.job.loadSched = sched;
    r.job.loadStop = stop;
    r.job.nIdx = 1;
    // The last argument divides the CPU time: 4.0 with host factor 1.0 over 2.0 gives the 2.0
    // seconds in the sentence.
    std::string text = out([&] { displayLong(&r.job, nullptr, 2.0f); });
    // The first execution host is not the host specification: factor 1.0.
    EXPECT_NE(text.find("Thu Jan  1 00:03:00: Done successfully. The CPU time used is 2.0 seconds.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" Project <p>,"), std::string::npos) << text;
    EXPECT_NE(text.find("\n SCHEDULING PARAMETERS:\n"), std::string::npos) << text;
    // The scaled value is stored back into the record, so code that reads cpuTime after the
    // display no longer sees 4.0.
    EXPECT_FLOAT_EQ(r.job.cpuTime, 2.0f);
}

}  // namespace
