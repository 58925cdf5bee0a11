// qzbook run as a program against the test cluster, and its printers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "cmd/qzbook/rsv_print.h"
#include "tests/cmd/program_peer.h"
#include "tests/support/test_support.h"

namespace {

using progtest::countedReply;
using vqtest::Wire;

const std::string kHeader = "RSVID        TYPE      USER       NCPUS          RSV_HOSTS     TIME_WINDOW\n";
const std::string kUsage =
    "Usage: qzbook [-l | -w] [-p all | -p \"host_name...\"]\n"
    "       qzbook [-l | -w] [-z all | -z \"host_name...\"]\n"
    "       qzbook [-c all | -c \"policy_name...\"]\n"
    "       qzbook [-h | -V]\n";

// A host element: host, numRsvProcs, numJobSlots, hostCpus, hostMaxJobs,
// numUsedProcs.
Wire host(const char *name, int reserved, int used) {
    Wire h;
    h.s(name).w(reserved).w(0).w(8).w(8).w(used);
    return h;
}

// user1#0 on hostA (1 of 2 used) and hostB (0 of 2), 2024-12-31 22:00 to
// 2025-01-01 02:00 UTC, one running and one pending job, active.
Wire reservation(const char *id = "user1#0", int options = 0x1) {
    Wire e;
    e.w(options).s(id).s("user1").w(2).elem(host("hostA", 2, 1)).elem(host("hostB", 2, 0));
    e.s("1735682400-1735696800");
    // Index 0 marks a job without an array index, so the long listing shows 1234 bare but 1235[3].
    // Status 0x04 is listed under RUN and 0x01 under PEND.
    e.w(2).w(1234).w(0).w(0x04).w(1235).w(3).w(0x01);  // jobs: number, index, status
    e.w(0).s("weekly maintenance").w(4).s("").s("admin");
    return e;
}

// The total 1/4 sums both hosts: 1 + 0 used of 2 + 2 reserved. Further hosts get a line of their
// own under the host column.
const std::string kShortRows =
    "user1#0      user     user1       1/4            hostA:1/2    2024/12/31/22/0-2025/1/1/2/0        \n"
    "                                                 hostB:0/2\n";

TEST(Qzbook, ShortListing) {
    progtest::Cluster c;
    // Request code 47 fetches reservations; the policy tests below use 48. A peer answers only the
    // one code it was started with.
    ASSERT_TRUE(c.start(47, 0, countedReply({reservation()})));
    // Windows are printed in local time, so the zone has to be fixed for the expected text to hold
    // on any machine.
    qzt::Result r = c.run("qzbook", {}, {"TZ=UTC"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHeader + kShortRows);
}

// Configuration files that are named pipes never hold the program: vqd.conf
// is refused as an unreadable file, the cluster's hosts file is passed over.
TEST(Qzbook, ConfigurationFilesThatAreNoFilesAreRefusedAtOnce) {
    progtest::Cluster c;
    ASSERT_TRUE(c.start(47, 0, countedReply({reservation()})));
    c.site->fifoInPlace("hosts");
    qzt::Result r = c.run("qzbook", {}, {"TZ=UTC"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHeader + kShortRows);

    // Must follow the run above: once vqd.conf is a pipe the program no longer gets as far as
    // listing anything.
    c.site->fifoInPlace("vqd.conf");
    r = c.run("qzbook", {}, {"TZ=UTC"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(qzt::lastLine(r.err), "vqb_init: Failed in an VQD library call: Unable to open file vqd.conf")
        << r.err;
}

TEST(Qzbook, LongListingWithJobsAndDetails) {
    progtest::Cluster c;
    // Both reservations carry the same host counts, yet the one named with @c2 prints "-" in place
    // of the used numbers. The long form also repeats the header for each reservation.
    ASSERT_TRUE(c.start(47, 0, countedReply({reservation(), reservation("user1@c2", 0x1)})));
    qzt::Result r = c.run("qzbook", {"-l"}, {"TZ=UTC"});
    EXPECT_EQ(r.status, 0);
    const std::string details =
        "Description: weekly maintenance\nCreator: admin\nReservation Type: CLOSED\n"
        "PEND Jobs: 1235[3]\nRUN  Jobs: 1234\n\n";
    EXPECT_EQ(r.out, kHeader + kShortRows + "Reservation Status: Active\n" + details + kHeader +
                         "user1@c2     user     user1       -/4            hostA:-/2    2024/12/31/22/0-2025/1/1/2/0        \n"
                         "                                                 hostB:-/2\n" +
                         details);
}

TEST(Qzbook, WideListingSizesColumns) {
    progtest::Cluster c;
    // The id has 26 characters, more than the fixed column of the short listing holds, and must
    // come out uncut.
    ASSERT_TRUE(c.start(47, 0, countedReply({reservation("a-very-long-reservation-id")})));
    qzt::Result r = c.run("qzbook", {"-w"}, {"TZ=UTC"});
    EXPECT_EQ(r.status, 0);
    // Every piece carries its blank: NCPUS widens to d(1) + d(4) + 4 = 6 and
    // RSV_HOSTS to 5 + d(1) + d(2) + 5 = 12.
    EXPECT_EQ(r.out,
              "RSVID                      TYPE  USER  NCPUS  RSV_HOSTS    TIME_WINDOW                  \n"
              "a-very-long-reservation-id user  user1 1 / 4  hostA:1 / 2   2024/12/31/22/0-2025/1/1/2/0 \n"
              "                                              hostB:0 / 2   \n");
}

TEST(Qzbook, EmptyAnswersAndPolicies) {
    progtest::Cluster c;
    ASSERT_TRUE(c.start(47, 0, Wire().w(0).b));
    EXPECT_EQ(c.run("qzbook", {}).out, "No reservation found\n");

    progtest::Cluster p;
    ASSERT_TRUE(p.start(48, 0, Wire().w(0).w(0).b));
    qzt::Result none = p.run("qzbook", {"-c"});
    EXPECT_EQ(none.out, "No reservation policy configured\n");
    EXPECT_EQ(none.status, 0);
    // every policy: options 1, no names, the empty resource requirement
    std::vector<std::string> body = p.bodies(48, 12);
    // Twelve bytes are the three words named above. bodies() stops the peer, so it can only be
    // called after the last run against it.
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0], "000000010000000000000000");

    progtest::Cluster one;
    Wire policy;
    policy.s("gold").s("u1 u2").s("hostA").s("8:00-18:00");
    ASSERT_TRUE(one.start(48, 0, Wire().w(1).w(0).elem(policy).b));
    // The repeated gold is sent once, which is why the request checked below counts two names.
    qzt::Result r = one.run("qzbook", {"-c", "gold", "silver", "gold"});
    EXPECT_EQ(r.out, "Policy Name: gold\nUsers: u1 u2\nHosts: hostA\nTime Window: 8:00-18:00\n\n");
    // options 0, two names, then the empty resource requirement
    std::vector<std::string> b = one.bodies(48, 32);
    ASSERT_EQ(b.size(), 1u);
    // Each string is its length followed by its bytes, padded with zeros to a multiple of four:
    // silver has length 6 and two zero bytes behind it. Eight words make the 32 bytes asked for.
    EXPECT_EQ(b[0], progtest::hexOf(vqtest::hexBytes("00000000 00000002 00000004 676f6c64 00000006 73696c76 65720000 00000000")));
}

TEST(Qzbook, UnknownPolicyNamesTheWord) {
    progtest::Cluster c;
    // With status 208 the second word is the position of the unknown name, counted from 0, so 1
    // selects bronze.
    ASSERT_TRUE(c.start(48, 208, Wire().w(0).w(1).b));
    qzt::Result r = c.run("qzbook", {"-c", "gold", "bronze"});
    EXPECT_EQ(r.err, "bronze: The specified reservation policy does not exist\n");
    EXPECT_EQ(r.status, 255);
    // The peer would still answer 208 here, so "Bad argument" shows that the program rejects a
    // name of 61 characters by itself.
    qzt::Result longName = c.run("qzbook", {"-c", std::string(61, 'p')});
    EXPECT_EQ(longName.err, std::string(61, 'p') + ": Bad argument\n");
    EXPECT_EQ(longName.status, 255);
}

TEST(Qzbook, UsageAndConflicts) {
    progtest::Cluster c;
    ASSERT_TRUE(c.start(47, 0, Wire().w(0).b));
    // A stray operand wins over -V: -l -V hostA gives the usage and 255, while -l -V alone further
    // down prints the version.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"hostA"}, {"-l", "-V", "hostA"}, {"-l", "-w"}, {"-w", "-w"}, {"-c", "-l"}, {"-p", "all", "-z", "all"},
             {"-p", "all", "-p", "all"}, {"-p", "all", "-c"}}) {
        qzt::Result r = c.run("qzbook", args);
        // The remainder keeps the index inside one-word lists: 1 % 1 is 0, so that word is shown
        // twice.
        EXPECT_EQ(r.err, kUsage) << args[0] << " " << args[1 % args.size()];
        EXPECT_EQ(r.status, 255);
    }
    qzt::Result h = c.run("qzbook", {"-h"});
    // Help goes to standard error like a usage mistake; only the status 0 tells them apart.
    EXPECT_EQ(h.err, kUsage);
    EXPECT_EQ(h.status, 0);
    qzt::Result v = c.run("qzbook", {"-l", "-V"});
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.err.find("VQ Client"), std::string::npos);
}

TEST(Qzbook, PlannerHostsMustResolve) {
    progtest::Cluster c;
    ASSERT_TRUE(c.start(47, 0, Wire().w(0).b));
    // The .invalid domain is reserved and never resolves, so the outcome does not depend on the
    // machine's name service.
    qzt::Result bad = c.run("qzbook", {"-p", "no-such-host.invalid"});
    EXPECT_EQ(bad.err, "qzbook: no-such-host.invalid: Bad host name\n");
    EXPECT_EQ(bad.status, 255);
    qzt::Result range = c.run("qzbook", {"-p", "h[3-1]"});
    EXPECT_EQ(range.err, "qzbook: h[3-1]: The start index cannot be greater than the end index\n");
    // "smallhost" holds the letters of "all" but is a host name like any other.
    qzt::Result smallhost = c.run("qzbook", {"-p", "smallhost"});
    EXPECT_EQ(smallhost.err, "qzbook: smallhost: Bad host name\n");
    EXPECT_EQ(smallhost.status, 255);
    // The word all among other names selects every host, so hostA, which need not resolve here,
    // raises no error.
    qzt::Result all = c.run("qzbook", {"-p", "hostA all"});
    EXPECT_EQ(all.out, "No reservation found\n");
    EXPECT_EQ(all.status, 0);
    qzt::Result remote = c.run("qzbook", {"-p", "far@c2"});  // another cluster's host, as written
    EXPECT_EQ(remote.status, 0);
}

TEST(RsvPrint, TimeWindowsAndJobIds) {
    vqtest::EnvGuard env;
    env.set("TZ", "UTC");
    // The C library keeps its zone data until told to read TZ again.
    tzset();
    EXPECT_STREQ(formatTimeWindow("1735682400-1735696800", 0), "2024/12/31/22/0-2025/1/1/2/0");
    // A weekly window is already readable and is kept as written; the second argument 1 adds the
    // star.
    EXPECT_STREQ(formatTimeWindow("3:8:0-3:18:0", 1), "3:8:0-3:18:0 *");
    vqtest::CaptureFd out(1);
    // The array index sits in the upper 32 bits and the job number in the lower ones. The cast
    // comes before the shift because shifting a 32-bit int by 32 is undefined.
    printJobId((static_cast<int64_t>(3) << 32) | 1234);
    printJobId(1234);
    // -1 has all bits set but is printed as it is, not split into index and number.
    printJobId(-1);
    // Output still waiting in the stdio buffer would be missing from the captured descriptor.
    fflush(stdout);
    EXPECT_EQ(out.text(), " 1234[3] 1234 -1");
}

}  // namespace
