// Resource usage block of a running job.
#include "cmd/support/job_usage_print.h"

#include <string>

#include <gtest/gtest.h>

#include "base/runtime/units.h"
#include "tests/cmd/support/job_record.h"

namespace {

using jdtest::JobRecord;
using jdtest::out;

// The 21 blanks match the width of "Thu Jan  1 00:00:00: ", so the detail lines stand under the
// text after the time.
const std::string kIndent(21, ' ');

// The unit setting decides what the stored number means. With 0 it counts kilobytes, and with 3
// gigabytes. A value up to 1024 stays in its unit, and a larger one is divided by 1024 and moves
// up one: 1025 shows as 1 Mbytes, 1536 as 1.5 Tbytes, and 3072 as 3 without a decimal.
TEST(JobUsage, AmountsInKilobytesAndUnits) {
    struct Case {
        int unit;
        int mem;
        const char *text;
    } cases[] = {{0, 1024, "MEM: 1024 Kbytes"},
                 {0, 1025, "MEM: 1 Mbytes"},
                 {3, 100, "MEM: 100 Gbytes"},
                 {3, 1536, "MEM: 1.5 Tbytes"},
                 {3, 3072, "MEM: 3 Tbytes"}};
    for (const Case &c : cases) {
        unifiedUnit = c.unit;
        JobRecord r;
        r.job.jStatus = 4;
        r.job.runRusage.mem = c.mem;
        std::string text = out([&] { prtJobRusage(&r.job); });
        // Swap and idle factor keep the record's default of -1, which means not known, so neither
        // gets a piece. Zero is a real value and is printed, as the next test shows.
        EXPECT_EQ(text, "Thu Jan  1 00:00:00: Resource usage collected.\n" + kIndent + c.text + "\n")
            << c.mem;
    }
    // The setting is global and would otherwise stay at 3 for the tests that follow.
    unifiedUnit = 0;
}

TEST(JobUsage, ZeroMemoryAndSwapLeaveTheLineOpen) {
    unifiedUnit = 0;
    JobRecord r;
    r.job.jStatus = 4;
    r.job.runRusage.mem = 0;
    r.job.runRusage.swap = 0;
    r.job.runRusage.utime = 3;
    r.job.runRusage.stime = 2;
    r.job.idleFactor = 0.5f;
    // User and system time are added, 3 + 2 = 5. The expected text ends right after the swap
    // amount, with no newline, which differs from the case with memory alone.
    EXPECT_EQ(out([&] { prtJobRusage(&r.job); }), "Thu Jan  1 00:00:00: Resource usage collected.\n" +
                                                      kIndent + "The CPU time used is 5 seconds.\n" +
                                                      kIndent + "IDLE_FACTOR(cputime/runtime):   0.50\n" +
                                                      kIndent + "MEM: 0 Kbytes;  SWAP: 0 Kbytes");
}

// In status 1 the block is printed with its CPU time. In status 64 nothing is printed, although
// the same usage is still in the record.
TEST(JobUsage, PendingAndFinishedJobs) {
    JobRecord r;
    r.job.jStatus = 1;
    r.job.runRusage.utime = 4;
    EXPECT_EQ(out([&] { prtJobRusage(&r.job); }), "Thu Jan  1 00:00:00: Resource usage collected.\n" +
                                                      kIndent + "The CPU time used is 4 seconds.\n");
    r.job.jStatus = 64;
    EXPECT_EQ(out([&] { prtJobRusage(&r.job); }), "");
}

// User plus system seconds are summed in 64 bits, for the job and per host.
TEST(JobUsage, CpuTimeBeyondAnInt) {
    unifiedUnit = 0;
    const std::string head = "Thu Jan  1 00:00:00: Resource usage collected.\n";
    const std::string cpu = kIndent + "The CPU time used is 2400000000 seconds.\n";
    JobRecord r;
    // Each value fits an int, but the sum 2400000000 is above 2147483647. The test prints it in
    // status 1 and again in status 4, so both are covered.
    r.job.runRusage.utime = 1200000000;
    r.job.runRusage.stime = 1200000000;
    r.job.jStatus = 1;
    EXPECT_EQ(out([&] { prtJobRusage(&r.job); }), head + cpu);
    r.job.jStatus = 4;
    r.execHosts({"hA"});
    r.job.runRusage.mem = -1;
    r.job.runRusage.swap = -1;
    int32_t groups[1] = {10};
    r.job.runRusage.pgid = groups;
    r.job.runRusage.npgids = 1;
    // Two times the largest int is 4294967294, which does not fit 32 signed bits, so the host line
    // needs the wider sum too.
    hRusage host[1] = {{r.s("hA"), 0, 0, 2147483647, 2147483647, {}}};
    r.job.hRusage = host;
    r.job.numhRusage = 1;
    const std::string text = out([&] { prtJobRusage(&r.job); });
    // rfind with position 0 can match only at the start, so this checks how the text begins and
    // leaves the lines after the CPU time open.
    EXPECT_EQ(text.rfind(head + cpu, 0), 0u) << text;
    EXPECT_NE(text.find(": 4294967294 seconds\n"), std::string::npos) << text;
}

// Process groups are listed when the job runs on a single host, here hA named twice. The last part
// of the test shows that two different hosts suppress them.
TEST(JobUsage, ProcessGroupsAndHosts) {
    unifiedUnit = 0;
    JobRecord r;
    r.job.jStatus = 4;
    r.execHosts({"hA", "hA"});
    r.job.runRusage.mem = 2048;
    // The third number ties a process to its group: 11 and 12 belong to group 10, and 21 to group
    // 20. The counts set below have to match these arrays.
    pidInfo pids[3] = {{11, 1, 10, 0}, {12, 1, 10, 0}, {21, 1, 20, 0}};
    int32_t groups[2] = {10, 20};
    r.job.runRusage.pidInfo = pids;
    r.job.runRusage.npids = 3;
    r.job.runRusage.pgid = groups;
    r.job.runRusage.npgids = 2;
    param_entry extra[2] = {{0, r.s("GPU"), r.s(""), nullptr}, {0, r.s(""), r.s("x"), nullptr}};
    // The host line adds the two CPU values, 7 + 1 = 8 seconds. The 2 in the inner braces is the
    // length of extra.
    hRusage host[1] = {{r.s("hA"), 512, 64, 7, 1, {2, nullptr, extra}}};
    r.job.hRusage = host;
    r.job.numhRusage = 1;
    EXPECT_EQ(out([&] { prtJobRusage(&r.job); }),
              "Thu Jan  1 00:00:00: Resource usage collected.\n" + kIndent + "MEM: 2 Mbytes\n" + kIndent +
                  "PGID: 10;  PIDs: 11 12 \n" + kIndent + "PGID: 20;  PIDs: 21 \n\n" + kIndent +
                  "HOST: hA\n" + kIndent + "MEM: 512 Kbytes;  SWAP: 64 Kbytes; CPU_TIME: 8 seconds\n" +
                  kIndent + "GPU: NULL\n\n");
    // The short process form counts processes per group.
    jdtest::setParam(BP_VQB_SHORT_PROCINFO, "Y");
    // A count of 0 hides the host block even though the pointer is still set. Groups are then
    // shown as number:count, with "PID" in the singular for the one process of group 20.
    r.job.numhRusage = 0;
    EXPECT_EQ(out([&] { prtJobRusage(&r.job); }), "Thu Jan  1 00:00:00: Resource usage collected.\n" +
                                                      kIndent + "MEM: 2 Mbytes\n" + kIndent +
                                                      "PGID(s):  10:2 PIDs, 20:1 PID\n");
    // Different hosts: no process groups, still the host usage.
    jdtest::setParam(BP_VQB_SHORT_PROCINFO, nullptr);
    r.execHosts({"hA", "hB"});
    // The count goes back to 1 so that the host block can appear again while the group lines are
    // gone.
    r.job.numhRusage = 1;
    std::string text = out([&] { prtJobRusage(&r.job); });
    EXPECT_EQ(text.find("PGID"), std::string::npos);
    EXPECT_NE(text.find("HOST: hA"), std::string::npos);
}

}  // namespace
