// Job group records: the version gates of GRP_ADD, the user name bounds and
// the offset texts.
#include "batch/events/job_group.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/batch/events/parsed_line.h"

namespace {

// One body with every field serves all the versions: an older record is read up to its last field
// and the rest gets defaults. grpAttr is 2 in the body and 1 by default, so a skipped read shows.
TEST(JobGroup, VersionGates) {
    const std::string body = " 1001 -1 131072 \"/g\" \"/d\" \"u\" \"dep\" \"te\" 1 2 \"sla1\" 100 2";
    struct Case {
        const char *ver;
        int fromTarnwell, delOptions2;
        const char *sla;
        int maxJLimit, grpAttr;
    } cases[] = {
        {"7.03", 1, 2, "sla1", 100, 2}, {"7.02", 1, 2, "sla1", 100, 1}, {"7.01", 1, 2, "sla1", INT_MAX, 1},
        {"7.0", 1, 2, "sla1", INT_MAX, 1}, {"4.0", 1, 2, "", INT_MAX, 1}, {"3.1", 0, 0, "", INT_MAX, 1},
    };
    for (const Case &c : cases) {
        // Both record types fill the same grpAddLog and obey the same gates.
        for (const char *type : {"GRP_ADD", "GRP_MOD"}) {
            evtest::Parsed p(std::string("\"") + type + "\" \"" + c.ver + "\" 1" + body);
            ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
            const grpAddLog &b = p.rec.eventLog.grpAddLog;
            EXPECT_EQ(b.submitTime, -1);
            EXPECT_STREQ(b.descSpec, "/d");
            EXPECT_EQ(b.fromTarnwell, c.fromTarnwell) << c.ver;
            EXPECT_EQ(b.delOptions2, c.delOptions2) << c.ver;
            EXPECT_STREQ(b.sla, c.sla) << c.ver;
            EXPECT_EQ(b.maxJLimit, c.maxJLimit) << c.ver;
            EXPECT_EQ(b.grpAttr, c.grpAttr) << c.ver;
        }
    }
}

// A bad grpAttr, the last field, is refused with the type and time alone, while the fields before
// it also report an offset.
TEST(JobGroup, Refusals) {
    const std::string add = "\"GRP_ADD\" \"7.03\" 9";  // body in column 20
    // A user name has 1 to 59 characters. The refusal reports the column behind the closing quote:
    // in the GRP_ADD line the name opens at column 34, so 60 characters and two quotes lead to 96,
    // and the empty name to 36.
    const std::string u59(59, 'u'), u60(60, 'u');
    evtest::expectRefusals({
        {add + " 1 2", 46, "GRP_ADD 9 offset[20:3]: First 3 fields: userId submitTime delOptions"},
        {add + " 1 2 3 \"g\"", 46, "GRP_ADD 9 offset[28:1]: descSpec"},
        {add + " 1 2 3 \"g\" \"d\" \"\"", 46, "GRP_ADD 9 offset[36:1]: userName"},
        {add + " 1 2 3 \"g\" \"d\" \"" + u60 + "\"", 46, "GRP_ADD 9 offset[96:1]: userName"},
        {add + " 1 2 3 \"g\" \"d\" \"u\" \"\" \"\" x", 46, "GRP_ADD 9 offset[44:1]: fromTarnwell"},
        {add + " 1 2 3 \"g\" \"d\" \"u\" \"\" \"\" 0 0 \"\" 5 x", 46, "GRP_ADD 9"},
        {"\"GRP_CTRL\" \"9.11\" 9 1 2", 46, "GRP_CTRL 9 offset[21:3]: First 3 fields: userId options ctrlOp"},
        {"\"GRP_CTRL\" \"9.11\" 9 1 2 3 \"g\" \"" + u60 + "\"", 46, "GRP_CTRL 9 offset[93:1]: userName"},
        {"\"GRP_STATUS\" \"9.11\" 9 \"g\" 1", 46, "GRP_STATUS 9 offset[27:2]: status oldStatus"},
    });
    // GRP_CTRL takes the longest valid name, one character short of the refused one.
    evtest::Parsed ok("\"GRP_CTRL\" \"9.11\" 9 1 2 3 \"g\" \"" + u59 + "\"");
    EXPECT_EQ(ok.rc, 0) << ok.ctx.errMsg;
}

}  // namespace
