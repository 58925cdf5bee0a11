// Start, dispatch and reservation sentences.
#include "cmd/support/job_start_print.h"

#include <string>

#include <gtest/gtest.h>

#include "base/runtime/units.h"
#include "tests/cmd/support/job_record.h"

namespace {

using jdtest::JobRecord;
using jdtest::out;

// The parameter switches between grouped and full host lists. Eight entries become <4*hostA>
// <4*hostB> when it is set, yet the count in front stays 8 in both forms.
TEST(JobStartSentence, ShortAndLongHostLists) {
    JobRecord r;
    r.job.jStatus = 4;
    // Sixty seconds after the epoch is expected as 00:01:00, so these texts hold only when local
    // time is UTC.
    r.job.startTime = 60;
    r.execHosts({"hostA", "hostA", "hostA", "hostA", "hostB", "hostB", "hostB", "hostB"});
    jdtest::setParam(BP_VQB_SHORT_HOSTLIST, "1");
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 1, 123, 0); }),
              "Thu Jan  1 00:01:00: Started on 8 Hosts/Processors <4*hostA> <4*hostB>;\n");
    // Parameters are global to the process, so the value is cleared here for the second half of
    // this test and for the tests that run later.
    jdtest::setParam(BP_VQB_SHORT_HOSTLIST, nullptr);
    // A line holds 79 characters, and the rest goes on after 21 blanks, the width of the time
    // prefix. The prefix and the opening take 51, three hosts with their blanks take 24, and 4 are
    // left, so the fourth name is cut after "<hos".
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 1, 123, 0); }),
              "Thu Jan  1 00:01:00: Started on 8 Hosts/Processors <hostA> <hostA> <hostA> <hos\n"
              "                     tA> <hostB> <hostB> <hostB> <hostB>;\n");
    // Each host is a piece of its own: one that starts at column 80 goes to
    // the continuation line without its blank.
    r.execHosts({"hostAAAAAAAAAAAAAAAAAAAAAA", "hostB"});
    // The numbers are chosen to hit the edge exactly: 21 for the time, 30 for the opening and 28
    // for the bracketed first name make 79, so the second host would start at column 80.
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 1, 123, 0); }),
              "Thu Jan  1 00:01:00: Started on 2 Hosts/Processors <hostAAAAAAAAAAAAAAAAAAAAAA>\n"
              "                     <hostB>;\n");
}

// The same record is printed with different arguments to get each opening. A third argument of 0
// gives "Dispatched to", while 5 gives a started sentence. With the pre-execution option set, a
// second argument of 2 or 3 chooses between the pre-exec command and the batch job command.
TEST(JobStartSentence, OpeningsAndExecutionEnvironment) {
    JobRecord r;
    r.job.jStatus = 4;
    r.job.submitTime = 120;
    r.job.startTime = 60;  // earlier than the submission: the submission time shows
    r.execHosts({"hostA"});
    r.job.execUsername = r.s("alice");  // the job's own user is not shown
    r.job.execCwd = r.s("/w");
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 1, 0, 0); }),
              "Thu Jan  1 00:02:00: Dispatched to <hostA>, Execution CWD </w>;\n");

    r.job.submit.options = 0x100000;  // a pre-execution command
    r.job.execUsername = r.s("bob");
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 2, 5, 0); }),
              "Thu Jan  1 00:02:00: The pre-exec command is started on <hostA>, Execution CWD \n"
              "                     </w>, Execution user name <bob>;\n");
    // The last argument selects the form that names the job, with no blank after the time. The
    // first line is full after "Execution", so the blank that follows opens the next line and
    // makes 22 blanks. This text keeps its blank at a break, unlike the host pieces.
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 1, 5, 1); }),
              "Thu Jan  1 00:02:00:Job <101> started on <hostA>, Execution CWD </w>, Execution\n"
              "                      user name <bob>;\n");
    // Index 3 in the upper half makes this an array element, and the sentence gains "[3], " in
    // front.
    r.job.jobId = (int64_t{3} << 32) | 101;
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 3, 5, 0); }),
              "Thu Jan  1 00:02:00: [3], the batch job command is started on <hostA>, Executio\n"
              "                     n CWD </w>, Execution user name <bob>;\n");
}

// With hypervisor names hidden the sentence names the virtual machines.
TEST(JobStartSentence, HiddenHypervisorsShowTheVirtualMachines) {
    JobRecord r;
    r.job.jStatus = 4;
    r.job.startTime = 60;
    r.execHosts({"hyperA"});
    vxInfo vx{};
    vx.vmHosts = r.names({"vm1"});
    vx.numVmHosts = 1;
    // The record just points at the local vx, so vx has to stay in scope for both calls below.
    r.job.vxInfoPtr = &vx;
    jdtest::setParam(BP_VQB_VC_QZLIST_DISABLE_HV_NAME, "y");
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 1, 123, 0); }), "Thu Jan  1 00:01:00: Started on <vm1>;\n");
    // With the parameter cleared, the hypervisor comes back and the virtual machine moves to a
    // sentence of its own.
    jdtest::setParam(BP_VQB_VC_QZLIST_DISABLE_HV_NAME, nullptr);
    EXPECT_EQ(out([&] { prtJobStart(&r.job, 1, 123, 0); }),
              "Thu Jan  1 00:01:00: Started on <hyperA>;\n"
              "Thu Jan  1 00:01:00: Running on virtual machine <vm1>;\n");
}

TEST(JobReservation, SlotsAndResourceItems) {
    // The unit setting is a global that other tests change, so it is set here instead of relying
    // on its value.
    unifiedUnit = 0;
    JobRecord r;
    r.job.reserveTime = 60;
    r.execHosts({"hA", "hB"});
    float mem[2] = {100.0f, 0.0f};
    float lic[2] = {1.0f, 2.0f};
    float shared[1] = {3.0f};
    float none[2] = {0.0f, 0.0f};
    // The amounts run parallel to the execution hosts. A host with amount 0 is left out, so mem
    // shows hA alone and says "host" in the singular. The last item has its flag set and prints
    // the total 3 without hosts.
    reserveItem items[4] = {{r.s("slots"), 2, lic, 0},
                            {r.s("mem"), 2, mem, 0},
                            {r.s("lic"), 2, lic, 0},
                            {r.s("tok"), 1, shared, 1}};
    r.job.reserveItems = items;
    r.job.numReserveItem = 4;
    // The slot line counts the two execution hosts and not the "slots" item, whose amounts add up
    // to 3. That item gets no line of its own.
    EXPECT_EQ(out([&] { prtJobReserv(&r.job); }),
              "Thu Jan  1 00:01:00: Reserved <2> job slots on host(s) <hA> <hB>;\n"
              "Thu Jan  1 00:01:00: Reserved <100> MB memory on host <100MB*hA>;\n"
              "Thu Jan  1 00:01:00: Reserved <3> lic on host(s) <1*hA> <2*hB>;\n"
              "Thu Jan  1 00:01:00: Reserved <3> tok;\n");
    // An item with nothing reserved prints its line with total 0 and no hosts.
    reserveItem zero[1] = {{r.s("lic"), 2, none, 0}};
    r.job.reserveItems = zero;
    r.job.numReserveItem = 1;
    // Without execution hosts, all that is left of the slot sentence is its closing ";" line.
    r.job.execHosts = nullptr;
    r.job.numExHosts = 0;
    EXPECT_EQ(out([&] { prtJobReserv(&r.job); }), ";\nThu Jan  1 00:01:00: Reserved <0> lic on host;\n");

    // The slot hosts and the per-host amounts are pieces of their own: one
    // that starts at column 80 goes to the continuation line without its blank.
    r.execHosts({"hostAAAAAAAAAAAAAAAAAA", "hB"});
    r.job.numReserveItem = 0;
    EXPECT_EQ(out([&] { prtJobReserv(&r.job); }),
              "Thu Jan  1 00:01:00: Reserved <2> job slots on host(s) <hostAAAAAAAAAAAAAAAAAA>\n"
              "                     <hB>;\n");
    r.execHosts({"hostAAAAAAAAAAAAAAAAAAAAAA", "hB"});
    // The array is still in scope, so pointing at its third entry with a count of 1 prints the lic
    // item alone.
    r.job.reserveItems = &items[2];  // lic: 1 and 2
    r.job.numReserveItem = 1;
    // Both ways of breaking show up here. The slot line has 24 columns left for a 28-character
    // piece and cuts the name. The lic line fills up exactly, 21 + 28 + 30 = 79, so <2*hB> starts
    // the next line whole.
    EXPECT_EQ(out([&] { prtJobReserv(&r.job); }),
              "Thu Jan  1 00:01:00: Reserved <2> job slots on host(s) <hostAAAAAAAAAAAAAAAAAAA\n"
              "                     AAA> <hB>;\n"
              "Thu Jan  1 00:01:00: Reserved <3> lic on host(s) <1*hostAAAAAAAAAAAAAAAAAAAAAA>\n"
              "                     <2*hB>;\n");
}

}  // namespace
