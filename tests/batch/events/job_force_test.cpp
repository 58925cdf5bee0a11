// The JOB_FORCE record: hosts (compressed entries expanded after 5.1), the
// user name of older records, the forced-start text and its length bound,
// the remote results from 9.1, and what a failed read leaves to release.
#include "batch/events/job_force.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/events/host_list.h"
#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

// The head ends right behind the time, so the body has to bring its own leading space. With
// version 9.11 the head takes 29 characters; a shorter version such as 9.0 moves the columns one
// to the left.
std::string lineOf(const char *ver, const std::string &body) {
    return std::string("\"JOB_FORCE\" \"") + ver + "\" 1700000000" + body;
}

// The reference points into p's own record, so p has to outlive it.
const jobForceLog &forceOf(const Parsed &p) { return p.rec.eventLog.jobForceLog; }

TEST(JobForce, WrittenAndReadBack) {
    char hA[] = "hA", hB[] = "hB", text[] = "go \"now\"", rc[] = "rc", id[] = "id";
    char *hosts[] = {hA, hB};
    // 4294967301 is 2^32 + 5, so a job id squeezed through 32 bits on the way out or back would
    // show up as 5.
    int64_t succ[] = {4294967301LL};
    int64_t failIds[] = {9};
    int32_t reasons[] = {3};
    rmtCtrlResult res{rc, id, 1, succ, 1, failIds, reasons};
    // The initializer follows the struct, not the line: the user id 1001 comes first and the job
    // id 9 fourth, while the line starts with job id, user id, idx, options and host count, 9 1001
    // 3 16 2.
    jobForceLog b{1001, 2, hosts, 9, 3, 16, "user1", text, 2, 1, &res};
    const std::string out = evtest::writtenBy(writeJobForce, b);
    EXPECT_EQ(out, " 9 1001 3 16 2 \"hA\" \"hB\" \"user1\" \"go \"\"now\"\"\" 2 1 \"rc\" \"id\" 1 4294967301 1 9 3\n");
    // The last character is the writer's newline, dropped before the body goes behind a new head.
    // Version 9.11 makes the reader go on to the stage and the remote results.
    Parsed p(lineOf("9.11", out.substr(0, out.size() - 1)));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobForceLog &r = forceOf(p);
    ASSERT_EQ(r.numExecHosts, 2);
    EXPECT_STREQ(r.execHosts[1], "hB");
    EXPECT_STREQ(r.forceText, "go \"now\"");
    EXPECT_EQ(r.rmtJobCtrlStage, 2);
    ASSERT_EQ(r.numRmtCtrlResult, 1);
    EXPECT_EQ(r.rmtCtrlResult[0].succJobIdArray[0], 4294967301LL);
    EXPECT_EQ(r.rmtCtrlResult[0].failReason[0], 3);
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobForce, b), 54);

    // Stage 2 without results writes and reads back as such.
    jobForceLog none{1001, 0, nullptr, 9, 0, 0, "u", text, 2, 0, nullptr};
    const std::string bare = evtest::writtenBy(writeJobForce, none);
    EXPECT_EQ(bare, " 9 1001 0 0 0 \"u\" \"go \"\"now\"\"\" 2 0\n");
    Parsed q(lineOf("9.1", bare.substr(0, bare.size() - 1)));
    ASSERT_EQ(q.rc, 0) << q.ctx.errMsg;
    EXPECT_EQ(forceOf(q).rmtJobCtrlStage, 2);
    EXPECT_EQ(forceOf(q).rmtCtrlResult, nullptr);
}

TEST(JobForce, VersionGates) {
    // The versions sit on both sides of a gate: 3*h gives three hosts in 9.0 but one in 5.1, and
    // the text is read in 4.21 but not in 4.2. Rows with a nonzero rc are compared in user and
    // hosts, not in text and stage.
    struct Case {
        const char *ver;
        const char *body;
        int rc;
        const char *user, *text;
        int hosts, stage;
    } cases[] = {
        // 9.0 ends after the text: no stage, no results.
        {"9.0", " 9 1001 0 0 1 \"3*h\" \"u\" \"t\"", 0, "u", "t", 3, -1},
        {"5.1", " 9 1001 0 0 1 \"3*h\" \"u\" \"t\"", 0, "u", "t", 1, -1},
        {"4.21", " 9 1001 0 0 1 \"h\" \"u\" \"t\"", 0, "u", "t", 1, -1},
        {"4.2", " 9 1001 0 0 1 \"h\" \"u\"", 0, "u", "", 1, -1},
        {"4.0", " 9 0 0 0 1 \"h\"", 0, "root", "", 1, -1},
        {"4.0", " 9 2147483000 0 0 1 \"h\"", 53, "", nullptr, 1, 0},
    };
    for (const Case &c : cases) {
        Parsed p(lineOf(c.ver, c.body));
        ASSERT_EQ(p.rc, c.rc) << c.ver << c.body << " " << p.ctx.errMsg;
        const jobForceLog &r = forceOf(p);
        // Lines of 4.0 carry no name: user id 0 is looked up as root, while 2147483000 has no
        // account and leaves the name empty.
        EXPECT_STREQ(r.userName, c.user) << c.ver;
        EXPECT_EQ(r.numExecHosts, c.hosts) << c.ver;
        if (c.rc != 0) continue;
        EXPECT_STREQ(r.forceText, c.text) << c.ver;
        EXPECT_EQ(r.rmtJobCtrlStage, c.stage) << c.ver;
        EXPECT_EQ(r.numRmtCtrlResult, 0) << c.ver;
        EXPECT_EQ(r.rmtCtrlResult, nullptr) << c.ver;
    }
}

TEST(JobForce, TextOfAtMost512Characters) {
    // 512 characters is the longest text accepted; one more fails the read instead of being cut
    // short.
    for (size_t n : {size_t{512}, size_t{513}}) {
        Parsed p(lineOf("9.0", " 9 1001 0 0 1 \"h\" \"u\" \"" + std::string(n, 'x') + "\""));
        if (n == 512) {
            ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
            EXPECT_EQ(strlen(forceOf(p).forceText), 512u);
        } else {
            EXPECT_EQ(p.rc, 46);
            EXPECT_STREQ(p.ctx.errMsg, "JOB_FORCE 1700000000") << "no offset text";
        }
    }
    Parsed unterminated(lineOf("9.0", " 9 1001 0 0 1 \"h\" \"u\" \"xx"));
    EXPECT_EQ(unterminated.rc, 46);
    EXPECT_STREQ(unterminated.ctx.errMsg, "JOB_FORCE 1700000000");
}

// The number behind the colon tells which field of the group failed: four of the five leading
// numbers are there, hence 31:5.
TEST(JobForce, Refusals) {
    // The body starts in column 31.
    evtest::expectRefusals({
        {lineOf("9.11", " 9 1001 0 0"), 46,
         "JOB_FORCE 1700000000 offset[31:5]: First 5 fields: jobId userId idx options numExecHosts"},
        {lineOf("9.11", " 9 1001 0 0 1 \"h\""), 46, "JOB_FORCE 1700000000 offset[46:1]: userName"},
        {lineOf("9.11", " 9 1001 0 0 1 \"h\" \"u\" \"t\""), 46, "JOB_FORCE 1700000000 offset[55:1]: rmtJobCtrlStage"},
        {lineOf("9.11", " 9 1001 0 0 1 \"h\" \"u\" \"t\" 2"), 46, "JOB_FORCE 1700000000 offset[57:1]: numRmtCtrl"},
        {lineOf("9.11", " 9 1001 0 0 1 \"h\" \"u\" \"t\" 2 1 \"c\""), 46, "JOB_FORCE 1700000000 offset[62:1]: rmtJobCtrlId"},
    });
    // The second of three names is unterminated: one name is kept and
    // released with the record.
    Parsed p(lineOf("9.11", " 9 1001 0 0 3 \"a\" \"b"));
    EXPECT_EQ(p.rc, 46);
    EXPECT_STREQ(p.ctx.errMsg, "JOB_FORCE 1700000000 offset[48:1]: execHosts[1]");
    // The count is 1, not the announced 3, so code that walks execHosts by it meets just the name
    // that was read.
    EXPECT_EQ(forceOf(p).numExecHosts, 1);
    EXPECT_STREQ(forceOf(p).execHosts[0], "a");
}

}  // namespace
