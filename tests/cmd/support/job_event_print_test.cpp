// Job event detail printers: forwarding, forced run, resize, memory,
// exceptions, external messages, resource requirements, provisioning
// sentences, affinity and the record helpers.
#include "cmd/support/job_event_print.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/runtime/units.h"
#include "tests/cmd/support/job_record.h"

namespace {

using jdtest::JobRecord;
using jdtest::out;

// One time field serves both directions. The remote job number is named only once it is set, and a
// forward time of 0 means that the job was never forwarded, so neither sentence appears.
TEST(JobForwarding, Sentences) {
    JobRecord r;
    r.job.forwardTime = 60;
    r.job.dstCluster = r.s("c2");
    r.job.srcCluster = r.s("c0");
    r.job.srcJobId = 9;
    EXPECT_EQ(out([&] { prtJobForward(&r.job); }),
              "Thu Jan  1 00:01:00: Job <101> forwarded to cluster <c2>;\n");
    r.job.dstJobId = 77;
    EXPECT_EQ(out([&] { prtJobForward(&r.job); }),
              "Thu Jan  1 00:01:00: Job <101> forwarded to cluster <c2> as Job <77>;\n");
    EXPECT_EQ(out([&] { prtJobAccept(&r.job); }),
              "Thu Jan  1 00:01:00: Job <9> of cluster <c0> accepted as Job <101>;\n");
    r.job.forwardTime = 0;
    EXPECT_EQ(out([&] { prtJobForwardAndAccept(&r.job); }), "");
}

// An amount of 0 drops its part of the line. Exactly 1024 stays in Kbytes, and larger amounts are
// rounded to the nearest Mbyte: 1536 is 1.5 and prints as 2. For 2147483647, adding half a Mbyte
// before the division would overflow a 32-bit int.
TEST(JobMemoryUtilization, MaximumAndAverage) {
    unifiedUnit = 0;
    struct Case {
        int maxMem, avgMem;
        const char *text;
    } cases[] = {
        {2048, 500, " MAX MEM: 2 Mbytes;  AVG MEM: 500 Kbytes\n"},
        {0, 500, " AVG MEM: 500 Kbytes\n"},
        {1024, 0, " MAX MEM: 1024 Kbytes\n"},
        {1536, 0, " MAX MEM: 2 Mbytes\n"},
        // Rounded in 64 bits: the largest amount still shows its true figure.
        {2147483647, 2147483136, " MAX MEM: 2097152 Mbytes;  AVG MEM: 2097152 Mbytes\n"},
    };
    for (const Case &c : cases) {
        JobRecord r;
        r.job.maxMem = c.maxMem;
        r.job.avgMem = c.avgMem;
        EXPECT_EQ(out([&] { prtMemoryUtilization(&r.job, 1); }), c.text);
    }
}

TEST(JobExternalMessages, PlaceholdersAndLongDescriptions) {
    JobRecord r;
    jobExternalMsgReply m{};
    m.msgIdx = 2;
    m.desc = r.s("0123456789012345678901234567890123456789");
    m.userName = r.s("bob");
    m.postTime = 60;
    m.dataStatus = 2;
    // The null entry prints no row of its own. The placeholders for 0 and 1 come from the next
    // message's slot, which is 2.
    jobExternalMsgReply *list[2] = {nullptr, &m};
    r.job.externalMsg = list;
    r.job.numExternalMsg = 2;
    const std::string head =
        " MSG_ID FROM       POST_TIME      MESSAGE                             ATTACHMENT \n";
    // The dash cells carry leading blanks of their own, so that the dash stands near the middle of
    // a left-aligned column.
    const char *dash = " %-6d %-10s %-14s %-35s %-10s\n";
    char p0[128], p1[128];
    snprintf(p0, sizeof p0, dash, 0, "    -", "       -", "                 -", "    -");
    snprintf(p1, sizeof p1, dash, 1, "    -", "       -", "                 -", "    -");
    const std::string row =
        " 2      bob        Jan  1 00:01   01234567890123456789012345678901234     Y     \n";
    EXPECT_EQ(out([&] { prtExternalMsgs(&r.job); }), head + p0 + p1 + row);
    vqtest::EnvGuard env;
    env.set("VQB_LONG_MSGLIST", "");
    // The description has 40 characters and the column takes 35. With the variable set, the
    // remaining "56789" goes to a second line below the message column, which starts after 1 + 6 +
    // 1 + 10 + 1 + 14 + 1 = 34 characters.
    EXPECT_EQ(out([&] { prtExternalMsgs(&r.job); }),
              head + p0 + p1 + row + std::string(34, ' ') + "56789" + std::string(30, ' ') + " \n");
}

// The master streams one entry per posted message with its own slot: every
// slot without a message below the next entry gets a placeholder row,
// whatever the entry count, and a hostile slot gets placeholders only for
// slots below 1024.
TEST(JobExternalMessages, PlaceholderRowsForEveryEmptySlot) {
    const std::string head =
        " MSG_ID FROM       POST_TIME      MESSAGE                             ATTACHMENT \n";
    // Covers the slots from "from" up to but not including "to"; an empty range gives no rows.
    auto dashes = [](int from, int to) {
        std::string rows;
        for (int i = from; i < to; i++) {
            char row[128];
            snprintf(row, sizeof row, " %-6d %-10s %-14s %-35s %-10s\n", i, "    -", "       -",
                     "                 -", "    -");
            rows += row;
        }
        return rows;
    };
    // Expected row for a message without attached data, hence the N.
    auto row = [](int idx) {
        char text[128];
        snprintf(text, sizeof text, " %-6d %-10.10s %-14.14s %-35.35s %-10s\n", idx, "bob", "Jan  1 00:01",
                 "hello", "    N");
        return std::string(text);
    };
    // Placeholders run from the slot after the highest one seen up to the next message's slot, and
    // stop at 1024. For {0, 3} that gives row 0, dashes 1 and 2, then row 3. For {3, 2000000000,
    // 2000000002} the dashes end at 1023, and none separate the last two rows. Slot 2147483647
    // also checks that stepping to the following slot does not overflow an int.
    struct Case {
        std::vector<int> slots;  // -1: a null entry
        std::string table;
    } const cases[] = {
        {{2}, dashes(0, 2) + row(2)},
        {{0, 3}, row(0) + dashes(1, 3) + row(3)},
        {{-1, 2}, dashes(0, 2) + row(2)},
        {{1, 2, 5}, dashes(0, 1) + row(1) + row(2) + dashes(3, 5) + row(5)},
        {{4, 1}, dashes(0, 4) + row(4) + row(1)},  // a lower slot after a higher one adds none
        {{1023}, dashes(0, 1023) + row(1023)},
        {{1024}, dashes(0, 1024) + row(1024)},
        {{2000000000}, dashes(0, 1024) + row(2000000000)},
        {{2147483647, 3}, dashes(0, 1024) + row(2147483647) + row(3)},
        {{3, 2000000000, 2000000002},
         dashes(0, 3) + row(3) + dashes(4, 1024) + row(2000000000) + row(2000000002)},
    };
    for (const Case &c : cases) {
        JobRecord r;
        // Sized once and never grown, because the list keeps pointers to its elements and a
        // reallocation would leave them dangling.
        std::vector<jobExternalMsgReply> msgs(c.slots.size());
        std::vector<jobExternalMsgReply *> list;
        for (size_t k = 0; k < c.slots.size(); k++) {
            msgs[k].msgIdx = c.slots[k];
            msgs[k].desc = r.s("hello");
            msgs[k].userName = r.s("bob");
            msgs[k].postTime = 60;
            list.push_back(c.slots[k] < 0 ? nullptr : &msgs[k]);
        }
        r.job.externalMsg = list.data();
        r.job.numExternalMsg = static_cast<int>(list.size());
        // The slots are added to a failure message, since the tables can run to more than a
        // thousand rows.
        EXPECT_EQ(out([&] { prtExternalMsgs(&r.job); }), head + c.table) << ::testing::PrintToString(c.slots);
    }
}

TEST(JobResReq, LevelsAndDashes) {
    JobRecord r;
    // Without a requirement at any level the heading is left out too.
    EXPECT_EQ(out([&] { prtResReq(&r.job); }), "");
    r.job.combinedResReq = r.s("select[a]");
    // Setting one of the three levels brings out all three lines, with a dash for those that are
    // unset.
    r.job.appResReq = r.s("rusage[m=1]");
    EXPECT_EQ(out([&] { prtResReq(&r.job); }),
              "\n RESOURCE REQUIREMENT DETAILS:\n Job-level: -\n App-level: rusage[m=1]\n Queue-level: -\n"
              " Combined: select[a]\n Effective: -\n");
}

TEST(JobProvisioning, MigrationAndPredispatch) {
    JobRecord r;
    vxInfo vx{};
    r.job.vxInfoPtr = &vx;
    vx.flag = 0x80;
    vx.provStartTime = 60;
    // Four hosts are read as two halves: the job leaves h0, the first of the old ones, for h2, the
    // first of the new ones.
    r.execHosts({"h0", "h1", "h2", "h3"});
    EXPECT_EQ(out([&] { prtJobVXMigratingVM(&r.job); }),
              "Thu Jan  1 00:01:00: Job is being migrated from <h0> to <h2>;\n");

    // The parameter outlives this test, so the later saved and restoring test clears it before
    // relying on host names.
    jdtest::setParam(BP_VQB_VC_QZLIST_DISABLE_HV_NAME, "Y");
    vx.flag = 0x3;
    vx.vmHosts = r.names({"vm1", "vm2"});
    vx.numVmHosts = 2;
    r.execHosts({"hostA", "hostA", "hostB"});
    r.job.startTime = 60;
    // Neighbouring equal hosts are folded into a count, while the total of 3 still counts each
    // entry.
    EXPECT_EQ(out([&] { prtJobPredispatched(&r.job, 1, 0, 0); }),
              "Thu Jan  1 00:01:00: Allocated on 3 Hypervisors <2*hostA> <1*hostB>, waiting fo\n"
              "                     r virtual machines <vm1> <vm2> to start up;\n");
    EXPECT_STREQ(getVXPendingText(&r.job), " Waiting for virtual machine to start up\n");
    r.job.jStatus = 4;
    // Puts a started job back to status 1, which displays as PEND, while its virtual machines are
    // still coming up.
    fakePredispatchedVXJobToPending(&r.job);
    EXPECT_EQ(r.job.jStatus, 1);
    char **hosts = nullptr;
    int count = 0;
    // With the parameter set the virtual machines stand in for the execution hosts: 2 names come
    // back, not the 3 hypervisor entries.
    ASSERT_EQ(getExHosts(&r.job, &hosts, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(hosts[1], "vm2");
    EXPECT_EQ(getExHosts(nullptr, &hosts, &count), -1);
}

TEST(JobAffinity, RowsPerCpuId) {
    unifiedUnit = 0;
    JobRecord r;
    // The three ids are one comma-separated text. Each gets its own row, and only the first row
    // repeats the host, the levels and the memory binding.
    jobAffinityBinding b[1] = {{4, r.s("0,1,2"), 3, 1, 0, 4}};
    // The host column takes 19 characters, so this name is cut before its cluster suffix is
    // reached.
    jobAffinityHost h[1] = {{r.s("averyveryverylonghostname@c1"), 1, 100.0f, b}};
    r.job.affinityHosts = h;
    r.job.numAffinityHosts = 1;
    EXPECT_EQ(out([&] { EXPECT_EQ(prtJobAffinity(&r.job, 1, 0, 0), 1); }),
              "\n AFFINITY:\n"
              "                     CPU BINDING                          MEMORY BINDING\n"
              "                     ------------------------             --------------------\n"
              " HOST                TYPE   LEVEL  EXCL   IDS             POL   NUMA SIZE\n"
              " averyveryverylongho core   core   socket 0               local 0    100.0MB\n"
              "                                          1             \n"
              "                                          2             \n");
}

TEST(JobResize, RequestAndHosts) {
    // Equal limits collapse to one number, and only a request for exactly 1 uses the singular.
    struct Case {
        int lo, hi;
        const char *range;
    } cases[] = {{2, 4, "2-4 Processors Requested"},
                 {4, 4, "4 Processors Requested"},
                 {1, 1, "1 Processor Requested"}};
    for (const Case &c : cases) {
        JobRecord r;
        r.job.reqProcessors = c.lo;
        r.job.maxReqProcessors = c.hi;
        r.job.resizeReqTime = 60;
        EXPECT_EQ(out([&] { prtResizeRequest(&r.job); }),
                  std::string("\n RESIZE REQUEST:\n Thu Jan  1 00:01:00: ") + c.range + ";\n");
    }
    JobRecord r;
    char **hosts = r.names({"hA", "hA", "hB"});
    // Asks for the folded host list: hA twice and hB once become <2*hA> <1*hB>, while the leading
    // figure still counts all three entries.
    jdtest::setParam(BP_VQB_SHORT_HOSTLIST, "1");
    EXPECT_EQ(out([&] { prtJobResizeHosts(3, hosts); }), " 3 Hosts/Processors <2*hA> <1*hB>");
    // The count decides, not the array: with 0 nothing is printed although names are there.
    EXPECT_EQ(out([&] { prtJobResizeHosts(0, hosts); }), "");
}

TEST(JobProvisioning, SavedRestoringAndCheckpoint) {
    jdtest::setParam(BP_VQB_VC_QZLIST_DISABLE_HV_NAME, nullptr);
    JobRecord r;
    vxInfo vx{};
    r.job.vxInfoPtr = &vx;
    // The same machine is listed twice, and each sentence below names it once.
    vx.vmHosts = r.names({"vm1", "vm1"});
    vx.numVmHosts = 2;
    vx.reqId = r.s("R9");
    vx.provStartTime = 60;
    vx.provEndTime = 120;
    r.execHosts({"hA"});
    // The flag selects the sentence, and the sentence its time: a saved image is stamped with the
    // end of provisioning, 00:02:00, and a restore with the start, 00:01:00.
    vx.flag = 0x8;
    EXPECT_EQ(out([&] { prtJobVXVMSaved(&r.job); }),
              "Thu Jan  1 00:02:00: Job virtual machine image saved, <vm1>, waiting for re-sch\n"
              "                     eduled;\n");
    vx.flag = 0x10;
    EXPECT_EQ(out([&] { prtJobVXRestoringVM(&r.job); }),
              "Thu Jan  1 00:01:00: Restoring job virtual machine  <vm1> on host <hA>, waiting\n"
              "                      for request <R9> complete;\n");
    // Each machine is a piece of its own: one that starts at column 80 goes to
    // the continuation line without its blank.
    vx.vmHosts = r.names({"vmAAAAAAAAAAAAAAAAAAAAAxy", "vm2"});
    EXPECT_EQ(out([&] { prtJobVXRestoringVM(&r.job); }),
              "Thu Jan  1 00:01:00: Restoring job virtual machine  <vmAAAAAAAAAAAAAAAAAAAAAxy>\n"
              "                     <vm2> on host <hA>, waiting for request <R9> complete;\n");
    // Two characters shorter than the name above, because the text in front of it is two
    // characters longer; the closing bracket lands on column 79 again.
    vx.vmHosts = r.names({"vmAAAAAAAAAAAAAAAAAAAAA", "vm2"});
    vx.flag = 0x8;
    EXPECT_EQ(out([&] { prtJobVXVMSaved(&r.job); }),
              "Thu Jan  1 00:02:00: Job virtual machine image saved, <vmAAAAAAAAAAAAAAAAAAAAA>\n"
              "                     <vm2>, waiting for re-scheduled;\n");
    vx.flag = 0x800 | 0x2000;
    EXPECT_EQ(out([&] { prtJobVXCheckpoint(&r.job); }),
              "Thu Jan  1 00:01:00: VC job virtual machine is being restored from the last che\n"
              "                     ckpoint;\n");
    vx.flag = 0;
    // With no flag bits set there is no checkpoint sentence.
    EXPECT_EQ(out([&] { prtJobVXCheckpoint(&r.job); }), "");
}

TEST(JobHosts, ClusterSuffixesAreCut) {
    JobRecord r;
    // The cut is made in place at the first "@", so "c@c2@x" becomes "c" and not "c@c2".
    char **names = r.names({"a@c1", "b", "c@c2@x"});
    truncateClusterName(names, 3);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "b");
    EXPECT_STREQ(names[2], "c");
    // A null list is accepted even with a count above 0.
    truncateClusterName(nullptr, 3);
}

}  // namespace
