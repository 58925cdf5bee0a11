// Migration, requeue, clean, exception and checkpoint records: version
// gates, the user name of older MIG records and the offset texts.
#include "batch/events/job_control.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batch/events/parsed_line.h"

namespace {

// One body with all the newest fields is read under each version. A field that the version does
// not carry gets its default, even though the line holds a value for it.
TEST(JobControl, VersionGates) {
    const std::string mig = " 4321 2 \"hA\" \"hB\" 0 3 \"user1\" 4 5 \"src\" 4294967297 \"dst\" 8589934593";
    struct Case {
        const char *ver;
        int userId, idx, sig1Flags, acAction;
        const char *user, *src;
    } cases[] = {
        {"9.1", 0, 3, 4, 5, "user1", "src"},
        {"8.0", 0, 3, 4, 5, "user1", ""},
        {"4.01", 0, 3, 0, -1, "user1", ""},
        {"4.0", 0, 3, 0, -1, "root", ""},
        {"3.0", 0, 0, 0, -1, "root", ""},
    };
    for (const Case &c : cases) {
        evtest::Parsed p(std::string("\"MIG\" \"") + c.ver + "\" 1" + mig);
        ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
        const migLog &b = p.rec.eventLog.migLog;
        ASSERT_EQ(b.numAskedHosts, 2);
        EXPECT_STREQ(b.askedHosts[1], "hB");
        EXPECT_EQ(b.userId, c.userId) << c.ver;
        EXPECT_EQ(b.idx, c.idx) << c.ver;
        EXPECT_EQ(b.sig1Flags, c.sig1Flags) << c.ver;
        EXPECT_EQ(b.acAction, c.acAction) << c.ver;
        // Up to 4.0 the name comes from the user id and not from the line: id 0 gives "root"
        // although "user1" stands in the text.
        EXPECT_STREQ(b.userName, c.user) << c.ver;
        EXPECT_STREQ(b.srcCluster, c.src) << c.ver;
    }
    // A 2.1 record has no user id field either, so the id stays -1 and the name lookup fails the
    // whole read.
    evtest::Parsed old("\"MIG\" \"2.1\" 1 4321 0");
    EXPECT_EQ(old.rc, 53);  // user id -1 has no name

    for (const char *ver : {"3.0", "3.01"}) {
        evtest::Parsed rq(std::string("\"JOB_REQUEUE\" \"") + ver + "\" 1 4321 3");
        evtest::Parsed ck(std::string("\"CHKPNT\" \"") + ver + "\" 1 4321 600 7 1 2 3");
        ASSERT_EQ(rq.rc, 0);
        ASSERT_EQ(ck.rc, 0) << ck.ctx.errMsg;
        // The fourth character tells the versions apart: '1' in "3.01", the terminating null in
        // "3.0". The idx of 3 in both lines counts only after 3.0.
        const int want = ver[3] == '1' ? 3 : 0;
        EXPECT_EQ(rq.rec.eventLog.jobRequeueLog.idx, want) << ver;
        EXPECT_EQ(ck.rec.eventLog.chkpntLog.idx, want) << ver;
        EXPECT_STREQ(ck.rec.eventLog.chkpntLog.dstCluster, "");
    }
}

TEST(JobControl, Refusals) {
    // With its quotes the name fills columns 24 to 85, and the refusal below names column 86: the
    // string is read to its end first and then refused for its length.
    const std::string user60(60, 'u');
    // In offset[column:n] the column is where a group of fields starts and n is the place in that
    // group of the field that failed. The JOB_CLEAN group starts in column 31 and 123 reads as
    // jobId, so the missing idx gives [31:2]. A negative host count gives 55 and leaves the text
    // without an offset.
    evtest::expectRefusals({
        {"\"JOB_CLEAN\" \"9.11\" 1700000000 123", 46, "JOB_CLEAN 1700000000 offset[31:2]: jobId idx"},
        {"\"JOB_EXCEPTION\" \"9.11\" 9 1 2 3", 46,
         "JOB_EXCEPTION 9 offset[26:4]: 6 fields: jobId execptMask actMask timeEvent exceptInfo idx"},
        {"\"JOB_REQUEUE\" \"9.11\" 9 x", 46, "JOB_REQUEUE 9 offset[24:1]: jobId"},
        {"\"CHKPNT\" \"9.11\" 9 1 2 3 4", 46, "CHKPNT 9 offset[19:5]: First 5 fields: jobId period pid ok flags"},
        {"\"CHKPNT\" \"9.11\" 9 1 2 3 4 5 6 \"s\" x", 46, "CHKPNT 9 offset[35:1] srcJobId"},
        {"\"MIG\" \"9.11\" 9 1", 46, "MIG 9 offset[16:2]: First 2 fields: jobId numAskedHosts"},
        {"\"MIG\" \"9.11\" 9 1 2 \"a\" b", 46, "MIG 9 offset[24:1]: askedHosts[1]"},
        {"\"MIG\" \"9.11\" 9 1 -1", 55, "MIG 9"},
        {"\"MIG\" \"9.11\" 9 1 0 0 0", 46, "MIG 9 offset[22:1]: userName"},
        {"\"MIG\" \"9.11\" 9 1 0 0 0 \"" + user60 + "\"", 46, "MIG 9 offset[86:1]: userName"},
        {"\"MIG\" \"9.11\" 9 1 0 0 0 \"u\" x", 46, "MIG 9 offset[28:1]: signal related 1 field: sig1Flags"},
        {"\"MIG\" \"9.11\" 9 1 0 0 0 \"u\" 1 x", 46, "MIG 9 offset[30:1]: signal related 1 field: acAction"},
    });
}

}  // namespace
