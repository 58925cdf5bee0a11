// Records of jobs between clusters: JOB_FORWARD (its host list next to the
// job number and compressed names expanded again), JOB_ACCEPT's 64-bit ids,
// JOB_ACCEPTACK and JOB_STAT_ACK; the version gates and the refusals.
#include "batch/events/cluster_forward.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/events/host_list.h"
#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

// Builds a record line with the fixed event time 5, which the refusal texts repeat after the
// record's name. The body brings its own leading blank. For JOB_FORWARD and 9.11 the head is 22
// characters long, so the blank is column 23 and the first field column 24.
std::string lineOf(const char *name, const char *ver, const std::string &body) {
    return std::string("\"") + name + "\" \"" + ver + "\" 5" + body;
}

// Puts a comma after each name, so one comparison checks the number of hosts and their order. A
// count of 0 or less gives an empty string without touching the list.
std::string hostsOf(const jobForwardLog &b) {
    std::string s;
    for (int i = 0; i < b.numReserHosts; i++) s += std::string(b.reserHosts[i]) + ",";
    return s;
}

TEST(JobForward, CompressedHostsWrittenNextToTheJobAndExpandedOnRead) {
    char h[] = "h";
    char *hosts[] = {h, h, h, h};
    char cl[] = "cl", src[] = "s", rr[] = "r";
    jobForwardLog b{7, cl, 4, hosts, 1, 2, src, 4294967297LL, 3, rr};
    // With 2 the four equal names become the single word "4*h" and the written count is 1, the
    // number of words and not of hosts; with 0 all four are written. Both forms must read back as
    // the same four hosts.
    for (int flags : {2, 0}) {
        setVqdHpcExtension(flags);
        const std::string text = evtest::writtenBy(writeJobForward, b);
        const std::string names = flags ? " 1 \"cl\" \"4*h\"" : " 4 \"cl\" \"h\" \"h\" \"h\" \"h\"";
        EXPECT_EQ(text, " 7" + names + " 1 2 \"s\" 4294967297 3 \"r\"\n");
        Parsed p(lineOf("JOB_FORWARD", "9.11", text.substr(0, text.size() - 1)));
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        const jobForwardLog &r = p.rec.eventLog.jobForwardLog;
        EXPECT_EQ(hostsOf(r), "h,h,h,h,");
        EXPECT_EQ(r.srcJobId, 4294967297LL);
        EXPECT_STREQ(r.effectiveResReq, "r");
    }
    // The setting is held outside the record and changes what writeJobForward writes, so it is
    // left at 0, the uncompressed form, for whatever runs next.
    setVqdHpcExtension(0);

    // No hosts: the count 0, no names, and no list read back; a negative
    // count is written as it stands and reads back as 0.
    for (int n : {0, -2}) {
        // The list is null here, so the writer must not walk it for either count. For -2 the line
        // starts 7 -2 "cl", and the reader turns that count into 0.
        jobForwardLog none{7, cl, n, nullptr, 0, 0, src, 0, 0, rr};
        const std::string text = evtest::writtenBy(writeJobForward, none);
        EXPECT_EQ(text, " 7 " + std::to_string(n) + " \"cl\" 0 0 \"s\" 0 0 \"r\"\n");
        Parsed p(lineOf("JOB_FORWARD", "9.11", text.substr(0, text.size() - 1)));
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        EXPECT_EQ(p.rec.eventLog.jobForwardLog.numReserHosts, 0);
        EXPECT_EQ(p.rec.eventLog.jobForwardLog.reserHosts, nullptr);
    }
}

// The versions stand on both sides of each gate: 3.0 has neither number, 3.1 adds idx, 5.0 adds
// jobRmtAttr, and 9.1, but not yet 9.0, adds the source cluster, the two job ids and
// effectiveResReq. Each body holds just the fields its version reads.
TEST(JobForward, VersionGates) {
    struct Case {
        const char *ver;
        const char *body;
        int idx, attr;
        const char *src;
    } cases[] = {
        {"3.0", " 7 1 \"cl\" \"h\"", 0, 0, ""},
        {"3.1", " 7 1 \"cl\" \"h\" 4", 4, 0, ""},
        {"5.0", " 7 1 \"cl\" \"h\" 4 9", 4, 9, ""},
        {"9.0", " 7 1 \"cl\" \"h\" 4 9", 4, 9, ""},
        {"9.1", " 7 1 \"cl\" \"h\" 4 9 \"s\" 1 2 \"r\"", 4, 9, "s"},
    };
    for (const Case &c : cases) {
        Parsed p(lineOf("JOB_FORWARD", c.ver, c.body));
        ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
        const jobForwardLog &b = p.rec.eventLog.jobForwardLog;
        EXPECT_EQ(b.idx, c.idx) << c.ver;
        EXPECT_EQ(b.jobRmtAttr, c.attr) << c.ver;
        EXPECT_STREQ(b.srcCluster, c.src) << c.ver;
        // An empty expected source cluster marks the versions before 9.1, where effectiveResReq is
        // absent too. EXPECT_STREQ tells a null pointer from "", so absent strings must be set to
        // empty ones.
        EXPECT_STREQ(b.effectiveResReq, *c.src ? "r" : "") << c.ver;
    }
}

TEST(JobForward, MissingHostKeepsTheNamesRead) {
    // The body starts in column 23.
    Parsed p(lineOf("JOB_FORWARD", "5.0", " 7 3 \"cl\" \"a\" \"b\" 1 2"));
    // The count promises three names. With 7 in column 23, "cl" starts in 27, "a" in 32 and "b" in
    // 36, so column 40 holds the 1 where the third name should open.
    EXPECT_EQ(p.rc, 46);
    EXPECT_STREQ(p.ctx.errMsg, "JOB_FORWARD 5 offset[40:1]: reserHosts[2]");
    // The count drops from 3 to the 2 names really read, so a loop bounded by it stays within them
    // even after a refusal.
    EXPECT_EQ(p.rec.eventLog.jobForwardLog.numReserHosts, 2);
    EXPECT_STREQ(p.rec.eventLog.jobForwardLog.reserHosts[1], "b");
}

TEST(JobAccept, IdsWithAnArrayIndexRoundTrip) {
    char cl[] = "c\"l", dst[] = "d";
    // Both ids need more than 32 bits: 21474836481 is 5 * 2^32 + 1 and 8589934593 is 2 * 2^32 + 1,
    // so an id cut to an int would come back as 1. The quote in the cluster name is doubled in the
    // line and single again after reading.
    jobAcceptLog b{7, 21474836481LL, cl, 5, 1, dst, 8589934593LL};
    const std::string text = evtest::writtenBy(writeJobAccept, b);
    EXPECT_EQ(text, " 7 21474836481 \"c\"\"l\" 5 1 \"d\" 8589934593\n");
    Parsed p(lineOf("JOB_ACCEPT", "9.11", text.substr(0, text.size() - 1)));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    EXPECT_EQ(p.rec.eventLog.jobAcceptLog.remoteJid, 21474836481LL);
    EXPECT_EQ(p.rec.eventLog.jobAcceptLog.dstJobId, 8589934593LL);
    EXPECT_STREQ(p.rec.eventLog.jobAcceptLog.cluster, "c\"l");
}

TEST(JobAcceptAckAndStatAck, WrittenAndReadBack) {
    char s[] = "s\"1", d[] = "d";
    jobAcceptAckLog a{7, 3, 5, s, 4294967297LL, d, 9};
    const std::string at = evtest::writtenBy(writeJobAcceptAck, a);
    EXPECT_EQ(at, " 7 3 5 \"s\"\"1\" 4294967297 \"d\" 9\n");
    // Every field is needed whatever the version.
    for (const char *ver : {"9.11", "2.0"}) {
        Parsed p(lineOf("JOB_ACCEPTACK", ver, at.substr(0, at.size() - 1)));
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        EXPECT_STREQ(p.rec.eventLog.jobAcceptAckLog.srcCluster, "s\"1");
        EXPECT_EQ(p.rec.eventLog.jobAcceptAckLog.srcJobId, 4294967297LL);
        EXPECT_EQ(p.rec.eventLog.jobAcceptAckLog.dstJobId, 9);
    }

    jobStatAckLog st{7, 12, 3, s, 1, d, 8589934593LL};
    const std::string sa = evtest::writtenBy(writeJobStatAck, st);
    EXPECT_EQ(sa, " 7 12 3 \"s\"\"1\" 1 \"d\" 8589934593\n");
    Parsed p(lineOf("JOB_STAT_ACK", "9.11", sa.substr(0, sa.size() - 1)));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    EXPECT_EQ(p.rec.eventLog.jobStatAckLog.statusNum, 12);
    EXPECT_EQ(p.rec.eventLog.jobStatAckLog.dstJobId, 8589934593LL);
    // Unlike JOB_ACCEPTACK, this record has a short form: at 3.0 the two leading numbers are
    // enough, and the rest must come back as 0 or as empty strings, not null.
    Parsed old(lineOf("JOB_STAT_ACK", "3.0", " 7 12"));
    ASSERT_EQ(old.rc, 0) << old.ctx.errMsg;
    EXPECT_EQ(old.rec.eventLog.jobStatAckLog.idx, 0);
    EXPECT_STREQ(old.rec.eventLog.jobStatAckLog.srcCluster, "");
    EXPECT_STREQ(old.rec.eventLog.jobStatAckLog.dstCluster, "");

    // writtenToFullDevice gives -1 when the device cannot be opened, so 54 can only be the
    // writer's own result.
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobAcceptAck, a), 54);
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobStatAck, st), 54);
}

// In offset[24:2] the first number is the column where the group of fields starts and the second
// is the place within the group of the field that failed: a lone 7 lacks the second of jobId and
// numReserHosts.
TEST(ClusterForward, Refusals) {
    // The body starts in column 24 (JOB_FORWARD), 23 (JOB_ACCEPT), 25
    // (JOB_STAT_ACK) or 26 (JOB_ACCEPTACK); a string missing at the line end
    // is told at the line's length.
    evtest::expectRefusals({
        {lineOf("JOB_FORWARD", "9.11", " 7"), 46, "JOB_FORWARD 5 offset[24:2]: First 2 fields: jobId numReserHosts"},
        {lineOf("JOB_FORWARD", "9.11", " 7 0"), 46, "JOB_FORWARD 5 offset[26:1]: cluster"},
        {lineOf("JOB_FORWARD", "9.11", " 7 0 \"c\" x"), 46, "JOB_FORWARD 5 offset[32:1]: idx"},
        {lineOf("JOB_FORWARD", "9.11", " 7 0 \"c\" 1 2 \"s\" x"), 46, "JOB_FORWARD 5 offset[40:1] srcJobId"},
        {lineOf("JOB_FORWARD", "9.11", " 7 0 \"c\" 1 2 \"s\" 3 x"), 46, "JOB_FORWARD 5 offset[42:1] dstJobId"},
        {lineOf("JOB_FORWARD", "9.11", " 7 0 \"c\" 1 2 \"s\" 3 4"), 46,
         "JOB_FORWARD 5 offset[42:1]: effectiveResReq"},
        // A count the line cannot hold is refused before anything is made.
        {lineOf("JOB_FORWARD", "9.11", " 7 2000000000 \"c\" \"h\""), 46,
         "JOB_FORWARD 5 offset[41:1]: reserHosts[0]"},
        {lineOf("JOB_ACCEPT", "9.11", " 7 x"), 46, "JOB_ACCEPT 5 offset[23:2]: jobId remoteJid"},
        {lineOf("JOB_ACCEPTACK", "9.11", " 7 3"), 46, "JOB_ACCEPTACK 5 offset[29:1]: jobRmtAttr"},
        {lineOf("JOB_ACCEPTACK", "9.11", " 7 3 5 \"s\" 1 \"d\""), 46, "JOB_ACCEPTACK 5 offset[41:1] dstJobId"},
        {lineOf("JOB_STAT_ACK", "9.11", " 7 12 3"), 46, "JOB_STAT_ACK 5 offset[30:1]: srcCluster"},
        {lineOf("JOB_STAT_ACK", "9.11", " 7"), 46, "JOB_STAT_ACK 5 offset[25:2]: jobId statusNum"},
    });
}

}  // namespace
