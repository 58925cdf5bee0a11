// Job switch, move and signal-action records: version gates, the user name
// of older records, the index ranges of JOB_SWITCH2, the remote control
// results and the offset texts (with and without the colon).
#include "batch/events/job_switch.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batch/events/parsed_line.h"

namespace {

TEST(JobSwitch, VersionGatesAndUserNames) {
    const std::string body = " 0 4321 \"normal\" 3 \"user1\" \"src\" 4294967297 \"dst\" 2 1 0";
    // Where a version lacks a field, idx stays 0, srcCluster empty and the stage -1. At 3.1 the
    // "user1" on the line is not used: the name is looked up from the user id, so the machine
    // running the test must call user 0 root.
    struct Case {
        const char *ver;
        int idx;
        const char *user, *src;
        int stage;
    } cases[] = {
        {"9.11", 3, "user1", "src", 1},
        {"9.0", 3, "user1", "", -1},
        {"4.1", 3, "user1", "", -1},
        {"3.1", 3, "root", "", -1},  // the name of user id 0
        {"3.0", 0, "root", "", -1},
    };
    for (const Case &c : cases) {
        evtest::Parsed p(std::string("\"JOB_SWITCH\" \"") + c.ver + "\" 1" + body);
        ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
        const jobSwitchLog &b = p.rec.eventLog.jobSwitchLog;
        EXPECT_EQ(b.idx, c.idx) << c.ver;
        EXPECT_STREQ(b.userName, c.user) << c.ver;
        EXPECT_STREQ(b.srcCluster, c.src) << c.ver;
        EXPECT_EQ(b.rmtJobCtrlStage, c.stage) << c.ver;
        EXPECT_EQ(b.numRmtCtrlResult, 0);
        EXPECT_EQ(b.rmtCtrlResult, nullptr);
    }
    // An older record of a user id nobody has cannot name its user.
    for (const char *type : {"JOB_SWITCH", "JOB_MOVE"}) {
        // The fifth letter tells the types apart, 'S' in JOB_SWITCH and 'M' in JOB_MOVE, and picks
        // the fields after the job id: a queue, or a position and a base. The user id is below
        // 2147483647, so it still reads as an int.
        std::string line = std::string("\"") + type + "\" \"3.0\" 1 2147480000 4321 " +
                           (type[4] == 'S' ? "\"normal\"" : "1 2");
        evtest::Parsed p(line);
        // The code is 53, not the 46 of a malformed line: the fields parse and only the name
        // lookup fails.
        EXPECT_EQ(p.rc, 53) << line;
    }
}

TEST(JobSwitch, RangesAndResults) {
    // The 2 after "u" counts triples of start, end and step: 1 10 1 and 20 30 2. Behind the
    // clusters and the stage, another 2 counts results, each a cluster, a control id, a counted
    // list of succeeded ids and a counted list of failures.
    evtest::Parsed p("\"JOB_SWITCH2\" \"9.11\" 1 1001 4321 \"q\" \"u\" 2 1 10 1 20 30 2 \"s\" 1 \"d\" 2 0 2"
                     " \"c1\" \"id1\" 2 4294967297 3 1 8589934593 12 \"c2\" \"\" 0 -1");
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobSwitch2Log &b = p.rec.eventLog.jobSwitch2Log;
    ASSERT_EQ(b.indexRangeCnt, 2);
    EXPECT_EQ(b.indexRangeEnd[1], 30);
    EXPECT_EQ(b.indexRangeStep[1], 2);
    ASSERT_EQ(b.numRmtCtrlResult, 2);
    const rmtCtrlResult &r = b.rmtCtrlResult[0];
    EXPECT_STREQ(r.rmtJobCtrlId, "id1");
    ASSERT_EQ(r.numSuccJobId, 2);
    EXPECT_EQ(r.succJobIdArray[0], 4294967297LL);
    ASSERT_EQ(r.numFailJobId, 1);
    EXPECT_EQ(r.failJobIdArray[0], 8589934593LL);
    // On the line each failed id is followed by its reason, but they land in two parallel arrays,
    // so the same index must be used in both.
    EXPECT_EQ(r.failReason[0], 12);
    // The -1 is kept as the count with no array behind it, so a loop has to go by the count and
    // not expect at least 0.
    EXPECT_EQ(b.rmtCtrlResult[1].numFailJobId, -1);
    EXPECT_EQ(b.rmtCtrlResult[1].failJobIdArray, nullptr);

    // A negative count reads no ranges and stays as read.
    evtest::Parsed neg("\"JOB_SWITCH2\" \"9.0\" 1 1001 4321 \"q\" \"u\" -2 \"s\" 1 \"d\" 2");
    ASSERT_EQ(neg.rc, 0) << neg.ctx.errMsg;
    EXPECT_EQ(neg.rec.eventLog.jobSwitch2Log.indexRangeCnt, -2);
    EXPECT_EQ(neg.rec.eventLog.jobSwitch2Log.indexRangeStart, nullptr);
    // Reaching "d" shows that nothing was consumed for the count of -2. Version 9.0 already has
    // the clusters in this record, while JOB_SWITCH at 9.0 does not.
    EXPECT_STREQ(neg.rec.eventLog.jobSwitch2Log.dstCluster, "d");
}

TEST(JobSwitch, Refusals) {
    const std::string sw2 = "\"JOB_SWITCH2\" \"9.11\" 9 1 2 \"q\" \"u\"";  // count in column 36
    const std::string sw = "\"JOB_SWITCH\" \"9.11\" 9 1 2 \"q\" 0 \"u\" \"s\" 1 \"d\" 2";
    const std::string sig = "\"JOB_SIGACT\" \"9.11\" 9 1 2 3 4 5 6 7 \"S\" 0";
    const std::string q60(60, 'q');
    // A range count of 0 is refused, unlike the negative one above. JOB_SWITCH2 reads the stage
    // and the result count as one group, so a bad count gives 56:2 under the name of the stage;
    // JOB_SWITCH and JOB_SIGACT read them apart, each with its own column and name.
    evtest::expectRefusals({
        {sw2 + " 0 1 1 1", 46, "JOB_SWITCH2 9 offset[38:2]: Fields: indexRangeCnt"},
        {sw2 + " x", 46, "JOB_SWITCH2 9 offset[36:1]: Fields: indexRangeCnt"},
        {sw2 + " 2 1 2 3 4 5", 46,
         "JOB_SWITCH2 9 offset[44:3]: Fields: indexRangeStart[1] indexRangeEnd[1] indexRangeStep[1]"},
        {sw2 + " 1 1 2 3 \"s\" 1 \"d\" 2 x", 46, "JOB_SWITCH2 9 offset[56:1] rmtJobCtrlStage"},
        {sw2 + " 1 1 2 3 \"s\" 1 \"d\" 2 0 x", 46, "JOB_SWITCH2 9 offset[56:2] rmtJobCtrlStage"},
        {"\"JOB_SWITCH\" \"9.11\" 9 1 2 \"" + q60 + "\"", 46, "JOB_SWITCH 9 offset[27:1]: queue"},
        {"\"JOB_SWITCH\" \"9.11\" 9 1 2 \"\"", 46, "JOB_SWITCH 9 offset[27:1]: queue"},
        {"\"JOB_SWITCH\" \"9.11\" 9 1 2 \"q\" 0", 46, "JOB_SWITCH 9 offset[32:1]: userName"},
        {sw + " x", 46, "JOB_SWITCH 9 offset[49:1] rmtJobCtrlStage"},
        {sw + " 0 x", 46, "JOB_SWITCH 9 offset[51:1] numRmtCtrlResult"},
        {sig + " x", 46, "JOB_SIGACT 9 offset[43:1]: rmtJobCtrlStage"},
        {sig + " 0 x", 46, "JOB_SIGACT 9 offset[45:1]: numRmtCtrlResult"},
        {sig + " 0 1 \"c\" \"i\" 1 x", 46, "JOB_SIGACT 9 offset[57:1] succJobIdArray[0]"},
        {sig + " 0 1 \"c\" \"i\" 0 1 5 x", 46, "JOB_SIGACT 9 offset[59:2]: failJobIdArray[0] failReason[0]"},
        {sig + " 0 1 \"c\"", 46, "JOB_SIGACT 9 offset[49:1]: rmtJobCtrlId"},
        {"\"JOB_MOVE\" \"9.11\" 9 1 2 3", 46, "JOB_MOVE 9 offset[21:4]: First 4 fields: userId jobId position base"},
    });
}

}  // namespace
