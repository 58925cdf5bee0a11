// Job start-accept and execute records: version gates and offset texts.
#include "batch/events/job_execute.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/batch/events/parsed_line.h"

namespace {

// The body holds every field up to 9.11, and each version takes only its own share of it. Defaults
// differ by field: -1 for SLAscaledRunLimit and nextStatusNo, INT_MAX for
// duration4PreemptBackfill, 0 for the other numbers and "" for strings.
TEST(JobExecute, VersionGates) {
    const std::string body = " 4321 1001 555 \"/w\" \"/h\" \"\" 556 3 \"info\" 3600 \"ru\" 2 100 \"src\" 4294967297"
                             " \"dst\" 8589934593 \"/out\" 9";
    struct Case {
        const char *ver;
        int jobPid, idx, sla, position, duration, next;
        const char *info, *ru, *outdir;
    } cases[] = {
        {"9.11", 556, 3, 3600, 2, 100, 9, "info", "ru", "/out"},
        {"9.1", 556, 3, 3600, 2, 100, -1, "info", "ru", "/out"},
        {"6.05", 556, 3, 3600, 2, INT_MAX, -1, "info", "ru", ""},
        {"6.0", 556, 3, 3600, 0, INT_MAX, -1, "info", "", ""},
        {"3.0", 556, 0, -1, 0, INT_MAX, -1, "", "", ""},
        {"2.0", 0, 0, -1, 0, INT_MAX, -1, "", "", ""},
    };
    for (const Case &c : cases) {
        evtest::Parsed p(std::string("\"JOB_EXECUTE\" \"") + c.ver + "\" 1" + body);
        ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
        const jobExecuteLog &b = p.rec.eventLog.jobExecuteLog;
        // A quoted empty name is accepted as a value here; the refusals below show that a line
        // without the name is not.
        EXPECT_STREQ(b.execUsername, "");
        EXPECT_EQ(b.jobPid, c.jobPid) << c.ver;
        EXPECT_EQ(b.idx, c.idx) << c.ver;
        EXPECT_EQ(b.SLAscaledRunLimit, c.sla) << c.ver;
        EXPECT_EQ(b.position, c.position) << c.ver;
        EXPECT_EQ(b.duration4PreemptBackfill, c.duration) << c.ver;
        EXPECT_EQ(b.nextStatusNo, c.next) << c.ver;
        EXPECT_STREQ(b.additionalInfo, c.info) << c.ver;
        EXPECT_STREQ(b.execRusage, c.ru) << c.ver;
        EXPECT_STREQ(b.outdir, c.outdir) << c.ver;
    }
    // The line carries idx 3, the cluster fields and a status number of 9, but a 3.0 record has
    // none of them, so all keep their defaults.
    evtest::Parsed sa("\"JOB_START_ACCEPT\" \"3.0\" 1 4321 7 8 3 \"s\" 1 \"d\" 2 9");
    ASSERT_EQ(sa.rc, 0);
    EXPECT_EQ(sa.rec.eventLog.jobStartAcceptLog.idx, 0);
    EXPECT_STREQ(sa.rec.eventLog.jobStartAcceptLog.srcCluster, "");
    EXPECT_EQ(sa.rec.eventLog.jobStartAcceptLog.nextStatusNo, -1);
}

TEST(JobExecute, Refusals) {
    const std::string ex = "\"JOB_EXECUTE\" \"9.11\" 9";  // body in column 24
    // A string missing at the end of the line is told at the line's last character, one that is
    // present but not quoted at its own column. After "w" and "h", which end in column 36,
    // execUsername therefore fails at 36 when the line stops there and at 38 when a bare u
    // follows.
    evtest::expectRefusals({
        {ex + " 1 2", 46, "JOB_EXECUTE 9 offset[24:3]: First 3 fields: jobId execUid jobPGid"},
        {ex + " 1 2 3 \"w\" \"h\"", 46, "JOB_EXECUTE 9 offset[36:1]: execUsername"},
        {ex + " 1 2 3 \"w\" \"h\" u", 46, "JOB_EXECUTE 9 offset[38:1]: execUsername"},
        {ex + " 1 2 3 \"w\" \"h\" \"u\" 4 5 \"i\" x", 46, "JOB_EXECUTE 9 offset[50:1]: SLAscaledRunLimit"},
        {"\"JOB_START_ACCEPT\" \"9.11\" 9 1 2 3 4 \"s\" x", 46, "JOB_START_ACCEPT 9 offset[41:1] srcJobId"},
        {"\"JOB_START_ACCEPT\" \"9.11\" 9 1 2 3 4 \"s\" 5 \"d\" 6 x", 46,
         "JOB_START_ACCEPT 9 offset[49:1] nextStatusNo"},
    });
}

}  // namespace
