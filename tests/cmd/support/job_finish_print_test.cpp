// Finish sentences of the long display and of the accounting displays.
#include "cmd/support/job_finish_print.h"

#include <string>

#include <gtest/gtest.h>

#include "base/hosts/kio_msg_host.h"
#include "tests/cmd/support/job_record.h"

namespace {

using jdtest::JobRecord;
using jdtest::out;

// A cluster table, so that no information daemon is asked.
struct Cluster {
    resItem res[1]{};
    vqInfo info{};
    Cluster() {
        snprintf(res[0].name, sizeof res[0].name, "r15s");
        info.nRes = 1;
        // Points into this same object, so a copied Cluster would still refer to the table of the
        // one it was copied from.
        info.resTable = res;
    }
};

TEST(JobFinish, ExitedWithAnExitCode) {
    Cluster c;
    JobRecord r;
    r.job.jStatus = 32;
    // Laid out as a wait status: the exit code is in the second byte, so 0x0300 is code 3, and a
    // signal number would be in the low bits.
    r.job.exitStatus = 0x0300;
    r.execHosts({"hA"});
    r.job.cpuTime = 1.0f;
    std::string text = out([&] { prtJobFinish(&r.job, nullptr, &c.info); });
    // 79 characters: the line printer, which started on a fresh line, breaks
    // before the closing line feed.
    EXPECT_EQ(text.substr(0, 80),
              "Thu Jan  1 00:00:00: Exited with exit code 3. The CPU time used is 1.0 seconds.\n");
    EXPECT_EQ(text.find("Completed"), std::string::npos);
}

TEST(JobFinish, OutcomesAndCompletion) {
    Cluster c;
    // The value 0x0009 means signal 9, but a known exitInfo such as 5 replaces the number by its
    // name and adds an explanation to the completion line. With exitInfo -1 neither a cause nor a
    // completion line appears. Reason bit 0x2 overrides the exit code and prints the termination
    // notice alone. No case sets a CPU time, which is why it reads unknown.
    struct Case {
        int status, exitStatus, exitInfo, reasons;
        const char *text;
    } cases[] = {
        {32, 0x0009, 0, 0,
         "Thu Jan  1 00:00:00: Exited by signal 9. The CPU time used is unknown.\n"
         "Thu Jan  1 00:00:00: Completed <exit>.\n"},
        {32, 0x0009, 5, 0,
         "Thu Jan  1 00:00:00: Exited by VQD signal TERM_RUNLIMIT. The CPU time used is u\n"
         "                     nknown.\n"
         "Thu Jan  1 00:00:00: Completed <exit>; TERM_RUNLIMIT: job killed after reaching\n"
         "                      VQD run time limit.\n"},
        {32, 0, -1, 0, "Thu Jan  1 00:00:00: Exited The CPU time used is unknown.\n"},
        {32, 0x0100, 0, 0x2,
         "Thu Jan  1 00:00:00: Termination request issued; the job will be killed once th\n"
         "                     e host is ok;"},
        {64, 0, -1, 0, "Thu Jan  1 00:00:00: Done successfully. The CPU time used is unknown.\n"},
    };
    for (const Case &k : cases) {
        JobRecord r;
        r.job.jStatus = k.status;
        r.job.exitStatus = k.exitStatus;
        r.job.exitInfo = k.exitInfo;
        r.job.reasons = k.reasons;
        r.execHosts({"hA"});
        EXPECT_EQ(out([&] { prtJobFinish(&r.job, nullptr, &c.info); }), k.text)
            << k.status << " " << k.exitInfo;
    }
}

TEST(JobFinish, DoneJobWithoutStartShowsTheCpuTimeAfterSubmission) {
    Cluster c;
    JobRecord r;
    r.job.jStatus = 64;
    r.job.submitTime = 100;
    r.job.endTime = 102;
    // Submission at 100 plus 5.7 seconds, cut to whole seconds, gives 105 or 00:01:45. The end
    // time of 102 would have shown 00:01:42.
    r.job.cpuTime = 5.7f;
    std::string text = out([&] { prtJobFinish(&r.job, nullptr, &c.info); });
    EXPECT_EQ(text, "Thu Jan  1 00:01:45: Done successfully.\n");
}

TEST(JobFinish, PerHostCpuTimesAlignUnderTheOutcome) {
    Cluster c;
    JobRecord r;
    r.job.jStatus = 64;
    r.execHosts({"hA"});
    r.job.cpuTime = 2.0f;
    // The last two numbers of each entry are added for the display: 1 + 0 and 0 + 1 both give 1.
    // For hC the sum is 2400000000, more than a 32-bit int can hold, so the addition has to be
    // done in a wider type.
    hRusage hosts[3] = {{r.s("hA"), 0, 0, 1, 0, {}},
                        {r.s("hB"), 0, 0, 0, 1, {}},
                        {r.s("hC"), 0, 0, 1200000000, 1200000000, {}}};
    r.job.hRusage = hosts;
    r.job.numhRusage = 3;
    EXPECT_EQ(out([&] { prtJobFinish(&r.job, nullptr, &c.info); }),
              "Thu Jan  1 00:00:00: Done successfully. The CPU time used is 2.0 seconds.\n"
              "                     HOST: hA; CPU_TIME: 1 seconds\n"
              "                     HOST: hB; CPU_TIME: 1 seconds\n"
              "                     HOST: hC; CPU_TIME: 2400000000 seconds\n");
}

TEST(JobFinish, PendingJobsPrintTheirReasons) {
    Cluster c;
    JobRecord r;
    int reasons[1] = {25};
    r.job.reasonTb = reasons;
    r.job.numReasons = 1;
    // A time event is set on purpose, so that its absence from the text shows that reason 25
    // suppresses it.
    r.job.submit.timeEvent = r.s("ev");
    r.job.nextEventTime = 60;
    unFormatSig = 1;
    std::string text = out([&] { prtJobFinish(&r.job, nullptr, &c.info); });
    // The printer must leave the caller's setting as it found it. The test then clears it, or
    // later tests would get unwrapped lines.
    EXPECT_EQ(unFormatSig, 1);
    unFormatSig = 0;
    // Searching backwards from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(text.rfind(" PENDING REASONS:\n ", 0), 0u) << text;
    // Reason 25 is followed by no time event.
    EXPECT_EQ(text.find("time event"), std::string::npos) << text;
}

TEST(JobAcctFinish, CompletionSentences) {
    // A done job names its exit code only when it is not 0: 0x0200 carries code 2 in the second
    // byte. A status that is neither done nor exited, such as 4, falls through to the zombi
    // sentence.
    struct Case {
        int status, exitStatus, exitInfo;
        const char *text;
    } cases[] = {
        {64, 0x0200, 0, "Thu Jan  1 00:00:00: Completed <done>. Success Exit Code: 2.\n"},
        {64, 0, 0, "Thu Jan  1 00:00:00: Completed <done>.\n"},
        {32, 0, 0, "Thu Jan  1 00:00:00: Completed <exit>.\n"},
        {4, 0, 0, "Thu Jan  1 00:00:00: noded unavail <zombi>.\n"},
    };
    for (const Case &k : cases) {
        JobRecord r;
        r.job.jStatus = k.status;
        r.job.exitStatus = k.exitStatus;
        r.job.exitInfo = k.exitInfo;
        EXPECT_EQ(out([&] { prtAcctFinish(&r.job); }), k.text);
    }
}

}  // namespace
