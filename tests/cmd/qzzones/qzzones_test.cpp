// qzzones run as a program against the test cluster.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"
#include "cmd/qzzones/hostpart_query.h"
#include "tests/cmd/program_peer.h"

namespace {

using vqtest::Wire;

// One share account element: user, shares, started, priority, cpuTime,
// reserved, runTime, adjustment.
Wire account(const char *user, int shares, int started, float priority, float cpu, int reserved, int run,
             float adjust) {
    Wire a;
    // The run time travels as an unsigned word, so a negative value such as -7 goes out as its
    // 32-bit two's complement pattern.
    a.s(user).w(shares).w(started).f(priority).f(cpu).w(reserved).w(static_cast<uint32_t>(run)).f(adjust);
    return a;
}

// hpB (two hosts, a default account) and hpA (all hosts, accounts in two
// groups), in that order.
vqtest::Bytes partitionReply() {
    // hpB goes first on the wire although the tests expect hpA first in the output, so a client
    // that kept the reply's order would fail. hpA's host list is empty, which the display turns
    // into "all local hosts used by the batch system".
    Wire hpB;
    hpB.s("hpB").s("hostA hostB").w(1).elem(account("/hpB/default", 1, 0, 0.5f, 0, 0, 0, 0));
    Wire hpA;
    hpA.s("hpA").s("").w(4);
    hpA.elem(account("/hpA/g1/", 10, 2, 1.5f, 3.0f, 1, 100, 0.25f));
    // The recursive display shows this negative run time as 0.
    hpA.elem(account("/hpA/g1/u1", 5, 1, 0.75f, 1.0f, 0, -7, 0));
    hpA.elem(account("/hpA/g1/u2", 5, 1, 0.75f, 2.0f, 0, 50, 0));
    hpA.elem(account("/hpA/g2", 20, 0, 3.0f, 0, 0, 0, 0));
    Wire reply;
    reply.w(2).w(0).elem(hpB).elem(hpA);
    return reply.b;
}

std::string line(const char *name, int shares, double prio, int started, int reserved, double cpu, int run,
                 double adjust) {
    char buf[200];
    snprintf(buf, sizeof buf, "%-11s %5d %11.3f%6d   %6d %11.1f %8d %11.3f\n", name, shares, prio, started, reserved,
             cpu, run, adjust);
    return buf;
}

const std::string kTitle = "USER/GROUP   SHARES  PRIORITY  STARTED  RESERVED  CPU_TIME  RUN_TIME   ADJUST\n";

// The first group holds the accounts directly below /hpA/. The group path is cut from each name,
// so /hpA/g1/ becomes "g1/" and /hpA/g2 becomes "g2", although g1's two users stand between them
// in the reply.
std::string hpAHead() {
    return "HOST_PARTITION_NAME:  hpA         \nHOSTS:  all local hosts used by the batch system\n\n"
           "SHARE_INFO_FOR: /hpA/\n" + kTitle + line("g1/", 10, 1.5, 2, 1, 3.0, 100, 0.25) +
           line("g2", 20, 3.0, 0, 0, 0, 0, 0);
}

// The default account shows just its shares and priority; the other columns hold dashes instead of
// the zeros it was sent with.
std::string hpB() {
    char dflt[200];
    snprintf(dflt, sizeof dflt, "%-11s %5d %11.3f      -        -          -         -           -\n", "default", 1,
             0.5);
    return "HOST_PARTITION_NAME:  hpB         \nHOSTS:  hostA hostB\n\nSHARE_INFO_FOR: /hpB/\n" + kTitle + dflt;
}

TEST(Qzzones, PartitionsSortedWithTheirFirstAccountGroup) {
    progtest::Cluster c;
    ASSERT_TRUE(c.start(18, 0, partitionReply()));
    qzt::Result r = c.run("qzzones", {});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, hpAHead() + "\n" + hpB());
    // no names: options 0, a name count of 0, the empty resource requirement
    std::vector<std::string> body = c.bodies(18, 12);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0], "000000000000000000000000");
}

TEST(Qzzones, RecursivePrintsEveryGroup) {
    progtest::Cluster c;
    ASSERT_TRUE(c.start(18, 0, partitionReply()));
    // hpB is named twice and before hpA: the request keeps the operands' order without the repeat,
    // while the output is sorted.
    qzt::Result r = c.run("qzzones", {"-r", "hpB", "hpA", "hpB"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, hpAHead() + "\nSHARE_INFO_FOR: /hpA/g1/\n" + kTitle + line("u1", 5, 0.75, 1, 0, 1.0, 0, 0) +
                         line("u2", 5, 0.75, 1, 0, 2.0, 50, 0) + "\n" + hpB());
    // the two distinct names, once each
    std::vector<std::string> body = c.bodies(18, 28);
    ASSERT_EQ(body.size(), 1u);
    // Options 0, a count of 2, each name as a length of 3 with its bytes padded to four, then the
    // empty resource requirement: 4 + 4 + 8 + 8 + 4 = 28 bytes.
    EXPECT_EQ(body[0], "00000000000000020000000368704200000000036870410000000000");
}

TEST(Qzzones, UnknownPartitionAndUsage) {
    progtest::Cluster c;
    ASSERT_TRUE(c.start(18, 26, Wire().w(0).w(1).b));
    qzt::Result r = c.run("qzzones", {"hpA", "hpX"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "No such host partition\n");
    EXPECT_EQ(r.status, 255);

    const std::string usage = "Usage: qzzones [-h] [-V] [-r] [host_partition_name ...]\n";
    qzt::Result h = c.run("qzzones", {"-h"});
    EXPECT_EQ(h.err, usage);
    EXPECT_EQ(h.status, 255);
    qzt::Result x = c.run("qzzones", {"-x"});  // the option scanner's own complaint first
    EXPECT_EQ(x.err, "qzzones: invalid option -- 'x'\n" + usage);
    EXPECT_EQ(x.status, 255);
    qzt::Result v = c.run("qzzones", {"-V"});
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.err.find("VQ Client"), std::string::npos);
}

TEST(HostPartQuery, OverLongNamesAreRefusedBeforeAnyRequest) {
    char ok[] = "hpA";
    std::string tooLong(255, 'h');
    char *parts[] = {ok, tooLong.data()};
    int n = 2;
    // n goes in as the count and comes back as the index of the refused name: "hpA" at 0 passes,
    // the 255-character name at 1 does not. No cluster is started here, so the refusal has to come
    // from the client side.
    EXPECT_EQ(vqb_hostpartinfo(parts, &n), nullptr);
    EXPECT_EQ(vqberrno, 26);
    EXPECT_EQ(n, 1);
    n = -1;
    EXPECT_EQ(vqb_hostpartinfo(parts, &n), nullptr);
    EXPECT_EQ(vqberrno, 35);
}

}  // namespace
