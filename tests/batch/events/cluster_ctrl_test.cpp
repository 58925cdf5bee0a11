// Cluster control records: UNFULFILL and LOAD_INDEX read, the bounds of the
// fixed text fields, and the writers of the control records whose readers
// came first.
#include "batch/events/cluster_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/events/event_record.h"
#include "tests/batch/events/parsed_line.h"

namespace {

TEST(ClusterCtrl, UnfulfillAndLoadIndex) {
    for (const char *ver : {"3.0", "3.01"}) {
        evtest::Parsed p(std::string("\"UNFULFILL\" \"") + ver + "\" 1 4321 1 2 3 4 -60 0 7");
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        EXPECT_EQ(p.rec.eventLog.unfulfillLog.chkPeriod, -60);
        EXPECT_EQ(p.rec.eventLog.unfulfillLog.idx, ver[3] == '1' ? 7 : 0);
    }
    evtest::Parsed li("\"LOAD_INDEX\" \"9.11\" 1 0");
    ASSERT_EQ(li.rc, 0);
    EXPECT_EQ(li.rec.eventLog.loadIndexLog.nIdx, 0);
    EXPECT_EQ(li.rec.eventLog.loadIndexLog.name, nullptr);
}

TEST(ClusterCtrl, Refusals) {
    const std::string h255(255, 'h'), h256(256, 'h'), m511(511, 'm'), m512(512, 'm');
    evtest::expectRefusals({
        {"\"LOAD_INDEX\" \"9.11\" 9 2 \"r15s\"", 46, "LOAD_INDEX 9 offset[30:1]: name[i]"},
        {"\"LOAD_INDEX\" \"9.11\" 9 -1", 55, "LOAD_INDEX 9"},
        {"\"LOAD_INDEX\" \"9.11\" 9 x", 46, "LOAD_INDEX 9 offset[23:1]: nIdx"},
        {"\"UNFULFILL\" \"9.11\" 9 1 2 3 4 5 6", 46,
         "UNFULFILL 9 offset[22:7]: First 7 fields: jobId notSwitched sig sig1 sig1Flags chkPeriod notModified"},
        {"\"UNFULFILL\" \"9.11\" 9 1 2 3 4 5 6 7 x", 46, "UNFULFILL 9 offset[36:1]: idx"},
        {"\"HOST_CTRL\" \"9.11\" 9 1 \"" + h256 + "\"", 46, "HOST_CTRL 9 offset[24:1]: host"},
        {"\"HBD_DIE\" \"9.11\" 9", 46, "HBD_DIE 9 offset[19:1]: master"},
        {"\"HBD_DIE\" \"9.11\" 9 \"m\" 1 2 \"" + m512 + "\"", 46, "HBD_DIE 9 offset[28:1]: message"},
    });
    for (const std::string &line : std::vector<std::string>{"\"HOST_CTRL\" \"9.11\" 9 1 \"" + h255 + "\" 0 \"root\" \"" + m511 + "\"",
          "\"EVENT_HGHOST_CTRL\" \"2.0\" 9 1 \"\" \"\" 0", "\"QUEUE_CTRL\" \"5.0\" 9 1 \"q\" 0 \"root\""}) {
        evtest::Parsed p(line);
        EXPECT_EQ(p.rc, 0) << line << " " << p.ctx.errMsg;
    }
}

}  // namespace
