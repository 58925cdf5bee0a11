// The master start, log switch and job attribute record bodies: the
// writers' exact text read back, the name limits and the refusals with
// their columns.
#include "batch/events/master_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;
using evtest::writtenBy;

// A line of the record with the written body (its line end cut).
std::string lineOf(const char *name, const std::string &body) {
    return std::string("\"") + name + "\" \"9.11\" 1234" + body.substr(0, body.size() - 1);
}

TEST(MasterRecords, WrittenAndReadBack) {
    hbdStartLog h{"m1", "c1", 10, 3};
    EXPECT_EQ(writtenBy(writeHbdStart, h), " \"m1\" \"c1\" 10 3\n");
    hbdStartLog q{"a\"b", "", 0, -1};
    std::string text = writtenBy(writeHbdStart, q);
    EXPECT_EQ(text, " \"a\"\"b\" \"\" 0 -1\n");
    Parsed p(lineOf("HBD_START", text));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    EXPECT_STREQ(p.rec.eventLog.hbdStartLog.master, "a\"b");
    EXPECT_STREQ(p.rec.eventLog.hbdStartLog.cluster, "");
    EXPECT_EQ(p.rec.eventLog.hbdStartLog.numQueues, -1);

    // The blank before the line end is read over.
    logSwitchLog s{99};
    text = writtenBy(writeLogSwitch, s);
    EXPECT_EQ(text, " 99 \n");
    Parsed ps(lineOf("LOG_SWITCH", text));
    ASSERT_EQ(ps.rc, 0) << ps.ctx.errMsg;
    EXPECT_EQ(ps.rec.eventLog.logSwitchLog.lastJobId, 99);

    jobAttrSetLog a{12, 3, 1000, 6881};
    text = writtenBy(writeJobAttrSet, a);
    EXPECT_EQ(text, " 12 3 1000 6881 \n");
    Parsed pa(lineOf("JOB_ATTR_SET", text));
    ASSERT_EQ(pa.rc, 0) << pa.ctx.errMsg;
    const jobAttrSetLog &r = pa.rec.eventLog.jobAttrSetLog;
    EXPECT_EQ(r.jobId, 12);
    EXPECT_EQ(r.idx, 3);
    EXPECT_EQ(r.uid, 1000);
    EXPECT_EQ(r.port, 6881);

    EXPECT_EQ(evtest::writtenToFullDevice(writeHbdStart, h), 54);
    EXPECT_EQ(evtest::writtenToFullDevice(writeLogSwitch, s), 54);
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobAttrSet, a), 54);
}

TEST(MasterRecords, NameLimits) {
    for (size_t len : {size_t{0}, size_t{255}}) {
        Parsed p("\"HBD_START\" \"9.11\" 1234 \"" + std::string(len, 'm') + "\" \"" + std::string(39, 'c') +
                 "\" 1 2");
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        EXPECT_EQ(strlen(p.rec.eventLog.hbdStartLog.master), len);
        EXPECT_EQ(strlen(p.rec.eventLog.hbdStartLog.cluster), 39u);
    }
}

TEST(MasterRecords, Refusals) {
    const std::string hbd = "\"HBD_START\" \"9.11\" 1234";  // the body starts in column 25
    evtest::expectRefusals({
        // A name too long for its field is told at the column past it.
        {hbd + " \"" + std::string(256, 'm') + "\" \"c\" 1 2", 46, "HBD_START 1234 offset[284:1]: master"},
        {hbd + " \"m\" \"" + std::string(40, 'c') + "\" 1 2", 46, "HBD_START 1234 offset[72:1]: cluster"},
        // A line that has ended is told at its 0-based end.
        {hbd + " \"m\"", 46, "HBD_START 1234 offset[27:1]: cluster"},
        {hbd, 46, "HBD_START 1234 offset[23:1]: master"},
        {hbd + " \"m", 46, "HBD_START 1234 offset[25:1]: master"},
        {hbd + " \"m\" \"c\" 5", 46, "HBD_START 1234 offset[33:2]: numHosts numQueues"},
        {hbd + " \"m\" \"c\" x", 46, "HBD_START 1234 offset[33:1]: numHosts numQueues"},
        {"\"LOG_SWITCH\" \"9.11\" 7", 46, "LOG_SWITCH 7 offset[22:1]: lastJobId"},
        {"\"LOG_SWITCH\" \"9.11\" 7 x", 46, "LOG_SWITCH 7 offset[23:1]: lastJobId"},
        {"\"JOB_ATTR_SET\" \"9.11\" 1700000000 1 2 3", 46,
         "JOB_ATTR_SET 1700000000 offset[34:4]: jobId idx uid port"},
    });
}

}  // namespace
