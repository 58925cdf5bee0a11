// Job signal and message records: the body orders (the job number first in
// JOB_SIGNAL, the user id first in the message records), the version gates,
// the user name of older records and the refusals.
#include "batch/events/job_signal.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

// The body is added unchanged, so it must begin with a blank and have no line end; callers cut the
// writer's newline off first.
std::string lineOf(const char *name, const char *ver, const std::string &body) {
    return std::string("\"") + name + "\" \"" + ver + "\" 1700000000" + body;
}

TEST(JobSignal, WrittenAndReadBack) {
    char sig[] = "SIG\"X", src[] = "s", dst[] = "d";
    // The record holds the user id before the job id, while the body has them the other way round,
    // hence 100, 9 here and " 9 100" in the text. The two cluster job numbers are 2^32 + 1 and
    // 2^33 + 1, so cutting either to 32 bits would leave 1 and be noticed.
    jobSignalLog b{100, 9, sig, 2, 3, "user1", src, 4294967297LL, dst, 8589934593LL};
    const std::string text = evtest::writtenBy(writeJobSignal, b);
    EXPECT_EQ(text, " 9 100 2 \"SIG\"\"X\" 3 \"user1\" \"s\" 4294967297 \"d\" 8589934593\n");
    Parsed p(lineOf("JOB_SIGNAL", "9.11", text.substr(0, text.size() - 1)));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobSignalLog &r = p.rec.eventLog.jobSignalLog;
    EXPECT_EQ(r.jobId, 9);
    EXPECT_EQ(r.userId, 100);
    EXPECT_STREQ(r.signalSymbol, "SIG\"X");
    EXPECT_STREQ(r.userName, "user1");
    EXPECT_EQ(r.dstJobId, 8589934593LL);
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobSignal, b), 54);
}

// Older layouts end sooner. The index is read at 3.01 but not at 3.0, where it stays 0, and the
// lines before 9.0 carry no user name, so it is derived from the user id: -1 gives "unknown" and 0
// gives "root". An id without a name fails with 53.
TEST(JobSignal, VersionGatesAndOldUserNames) {
    struct Case {
        const char *ver;
        const char *body;
        int rc, idx;
        const char *user;
    } cases[] = {
        {"9.11", " 9 100 2 \"K\" 3 \"u\" \"s\" 1 \"d\" 2", 0, 3, "u"},
        // 9.0 ends after the user name: the clusters are empty texts.
        {"9.0", " 9 100 2 \"K\" 3 \"u\"", 0, 3, "u"},
        {"3.01", " 9 -1 2 \"K\" 3", 0, 3, "unknown"},
        {"4.0", " 9 -1 2 \"K\" 3", 0, 3, "unknown"},
        {"3.0", " 9 0 2 \"K\"", 0, 0, "root"},
        // A user id nobody has.
        {"4.0", " 9 2147483000 2 \"K\" 3", 53, 3, ""},
    };
    for (const Case &c : cases) {
        Parsed p(lineOf("JOB_SIGNAL", c.ver, c.body));
        ASSERT_EQ(p.rc, c.rc) << c.ver << c.body << " " << p.ctx.errMsg;
        const jobSignalLog &r = p.rec.eventLog.jobSignalLog;
        EXPECT_EQ(r.idx, c.idx) << c.ver;
        // Checked for the failing case as well: the name is left empty when the user id can't be
        // resolved.
        EXPECT_STREQ(r.userName, c.user) << c.ver;
        if (c.rc != 0) {
            EXPECT_STREQ(p.ctx.errMsg, "JOB_SIGNAL 1700000000") << "nothing appended";
            continue;
        }
        if (std::string(c.ver) != "9.11") {
            // The cluster names an older line lacks are empty strings and not null pointers, so
            // code that prints or compares them can treat records of each version tested here
            // alike.
            ASSERT_NE(r.srcCluster, nullptr);
            EXPECT_STREQ(r.srcCluster, "");
            EXPECT_STREQ(r.dstCluster, "");
            EXPECT_EQ(r.srcJobId, 0);
            EXPECT_EQ(r.dstJobId, 0);
        }
    }
}

// The two record types share one structure and one text, so a change of the body has to suit both
// writers and both readers. The empty message is written as a quoted empty field and comes back as
// an empty string.
TEST(JobMsg, BothRecordsShareOneBody) {
    char from[] = "f", to[] = "t\"o", msg[] = "";
    jobMsgLog b{100, 9, 5, 1, from, to, msg, 3};
    const std::string text = evtest::writtenBy(writeJobMsg, b);
    EXPECT_EQ(text, " 100 9 5 1 \"f\" \"t\"\"o\" \"\" 3\n");
    EXPECT_EQ(evtest::writtenBy(writeJobMsgAck, b), text);
    for (const char *name : {"JOB_MSG", "JOB_MSG_ACK"}) {
        Parsed p(lineOf(name, "9.11", text.substr(0, text.size() - 1)));
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        const jobMsgLog &r = p.rec.eventLog.jobMsgLog;
        EXPECT_EQ(r.userId, 100);
        EXPECT_EQ(r.jobId, 9);
        EXPECT_STREQ(r.dest, "t\"o");
        EXPECT_STREQ(r.msg, "");
        EXPECT_EQ(r.idx, 3);
    }
    // At 3.0 the line ends after the message, and the index stays 0.
    Parsed old(lineOf("JOB_MSG_ACK", "3.0", " 100 9 5 1 \"f\" \"t\" \"m\""));
    ASSERT_EQ(old.rc, 0) << old.ctx.errMsg;
    EXPECT_EQ(old.rec.eventLog.jobMsgLog.idx, 0);
}

// Names of 0 and 60 characters are refused just past their closing quote. The line is 42
// characters long up to the index 3; a blank and two quotes make it 45, so the empty name is told
// at 46 and the one of 60 at 106.
TEST(JobSignalAndMsg, Refusals) {
    // The body starts in column 32 of a JOB_SIGNAL line, 29 of a JOB_MSG
    // line, 33 of a JOB_MSG_ACK line; a string missing at the line end is
    // told at the line's length.
    const std::string u59(59, 'u'), u60(60, 'u');
    evtest::expectRefusals({
        {"\"JOB_SIGNAL\" \"9.11\" 1700000000 12 100", 46,
         "JOB_SIGNAL 1700000000 offset[32:3]: First 3 fields: jobId userId runCount"},
        {lineOf("JOB_SIGNAL", "9.11", " 9 1 2"), 46, "JOB_SIGNAL 1700000000 offset[36:1]: signalSymbol"},
        {lineOf("JOB_SIGNAL", "9.11", " 9 1 2 \"K\" x"), 46, "JOB_SIGNAL 1700000000 offset[42:1]: idx"},
        {lineOf("JOB_SIGNAL", "9.11", " 9 1 2 \"K\" 3 \"\""), 46, "JOB_SIGNAL 1700000000 offset[46:1]: userName"},
        {lineOf("JOB_SIGNAL", "9.11", " 9 1 2 \"K\" 3 \"" + u60 + "\""), 46,
         "JOB_SIGNAL 1700000000 offset[106:1]: userName"},
        {lineOf("JOB_SIGNAL", "9.11", " 9 1 2 \"K\" 3 \"u\" \"s\" x"), 46,
         "JOB_SIGNAL 1700000000 offset[52:1] srcJobId"},
        {lineOf("JOB_SIGNAL", "9.11", " 9 1 2 \"K\" 3 \"u\" \"s\" 1 \"d\""), 46,
         "JOB_SIGNAL 1700000000 offset[57:1] dstJobId"},
        {lineOf("JOB_MSG", "9.11", " 1 2 3"), 46,
         "JOB_MSG 1700000000 offset[29:4]: First 4 fields: userId jobId msgId type"},
        {lineOf("JOB_MSG", "9.11", " 1 2 3 4 \"s\""), 46, "JOB_MSG 1700000000 offset[39:1]: dest"},
        {lineOf("JOB_MSG_ACK", "9.11", " 1 2 3 4 \"s\" \"d\" \"m\" x"), 46,
         "JOB_MSG_ACK 1700000000 offset[53:1]: idx"},
    });
    // 59 characters are a user name.
    Parsed p(lineOf("JOB_SIGNAL", "9.0", " 9 1 2 \"K\" 3 \"" + u59 + "\""));
    // Version 9.0 lets the line end after the user name, so the length of the name is the only
    // thing that could fail here.
    EXPECT_EQ(p.rc, 0) << p.ctx.errMsg;
}

}  // namespace
