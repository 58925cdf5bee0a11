// Pending and suspending reason texts.
#include "batch/core/pend_reason.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/core/batch_errno.h"

namespace {

int entry(int host, int code) { return (host << 16) | code; }

// A header of the local hosts host1 .. host4 and one remote list "east" of
// two hosts.
struct Head {
    char names[4][256] = {"host1", "host2", "host3", "host4"};
    char *hosts[4] = {names[0], names[1], names[2], names[3]};
    char r1[3] = "r1", r2[3] = "r2";
    char *remote[2] = {r1, r2};
    char **lists[1] = {remote};
    int32_t sizes[1] = {2};
    char east[5] = "east";
    char *listNames[1] = {east};
    jobInfoHead h{0, nullptr, 4, hosts, 1, listNames, sizes, lists};
};

std::string pend(std::vector<int> e, jobInfoHead *h = nullptr, loadIndexLog *ld = nullptr, int cluster = -1) {
    return vqb_pendreason(static_cast<int>(e.size()), e.data(), h, ld, cluster);
}

TEST(PendReason, HostLinesGroupTheirHosts) {
    Head hd;
    EXPECT_EQ(pend({entry(1, 1301), entry(3, 1301), entry(0, 1)}, &hd.h),
              " Closed by VQD administrator: host1, host3;\n New job is waiting for scheduling;\n");
    EXPECT_EQ(pend({entry(1, 1301), entry(3, 1301)}), " Closed by VQD administrator: 2 hosts;\n");
    EXPECT_EQ(pend({entry(2, 1301)}), " Closed by VQD administrator: 1 host;\n");
    // Host numbers outside the local list print as numbers.
    EXPECT_EQ(pend({entry(9, 1301), entry(2, 1301)}, &hd.h), " Closed by VQD administrator: 9, host2;\n");
    EXPECT_EQ(pend({entry(1, 1301), entry(5, 1301), entry(7, 1301)}, &hd.h, nullptr, 0),
              " Closed by VQD administrator: r1, 2 remoteHost;\n");
}

TEST(PendReason, CodesGiveTheirTexts) {
    char n[12][8] = {"r15s", "r1m", "r15m", "ut", "pg", "io", "ls", "it", "tmp", "swp", "mem", "gpu"};
    char *names[12];
    for (int i = 0; i < 12; i++) names[i] = n[i];
    loadIndexLog ld{12, names};
    struct Case {
        int code;
        loadIndexLog *ld;
        const char *job;
    } cases[] = {
        {2003, nullptr, "The 15 min effective CPU queue length (r15m) is beyond threshold;\n"},
        {10001, nullptr, "JOBS limit defined for the user or user group has been reached;\n"},
        {4801, nullptr, "FWD_SLOTS limit defined for the queue has been reached;\n"},
        {2311, nullptr, "Queue requirements for reserving resource (mem) not satisfied;\n"},
        {2312, &ld, "Queue requirements for reserving resource (gpu) not satisfied;\n"},
        {2320, &ld, "External load index is beyond threshold;\n"},
        {3201, nullptr, "Resource (slot) limit defined on user or user group has been reached;\n"},
        {3202, nullptr, ";\n"},
        {4703, nullptr, "JOBS limit defined for the project has been reached;\n"},
        {22005, nullptr, "Customized pending reason number 22005;\n"},
        {1014, nullptr, ""},
        {8888, nullptr, " Unknown pending reason code <8888>;\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(pend({c.code}, nullptr, c.ld), c.job) << c.code;
    EXPECT_EQ(pend({entry(1, 3202)}), " Unknown suspending reason code <3202>: 1 host;\n");
    EXPECT_EQ(pend({entry(1, 4801)}), " Unknown pending reason code <4801>: 1 host;\n");
    vqberrno = 0;
    EXPECT_EQ(pend({}), "");
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(pend({0}), "");
}

TEST(SuspReason, FirstApplyingBitWins) {
    struct Case {
        int reasons, sub;
        const char *text;
    } cases[] = {
        {0x82, 0, " Job was suspended by user;\n"},
        {0x80, 0, " Job was preempted by a higher priority job;\n"},
        {0x100080, 0, " Job was suspended to yield slots to an advance reservation\n"},
        {0x40, 4, " Host load exceeded threshold:  Paging rate (pg)\n"},
        {0x40, 20, " Host load exceeded threshold:   External load index is beyond threshold\n"},
        {0x20000, 0x30, " THREADLIMIT was reached;\n"},
        {0x20000, 0, ""},
        {0x800000, 0x4, " Cray X1 job 'posted', blocked by one or more gates;\n"},
        {0x200000, 1, " New job is waiting for scheduling;\n"},
        {0x10000000, 0, " Unknown pending reason code: 268435456\n"},
    };
    for (const Case &c : cases) EXPECT_STREQ(vqb_suspreason(c.reasons, c.sub, nullptr), c.text) << c.reasons;
    free4pendreason();
}

TEST(PendReason, TableKeepsItsRows) {
    EXPECT_EQ(pendReasonTableSize, 370);
    EXPECT_STREQ(lookupReasonText(pendReasonTable, nullptr, 6701),
                 "The preemptive job is allowing a grace period before preemption");
    EXPECT_STREQ(lookupReasonText(pendReasonTable, nullptr, 4),
                 "Dependency condition invalid or never satisfied");
}

}  // namespace
