// One remote control result read and written on its own: quotes inside the
// names, ids above 32 bits, where the cursor stops, the offset texts of a
// short line, counts the line cannot hold, and the release of what a failed
// read left.
#include "batch/events/rmt_ctrl_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batch/events/event_read_rules.h"
#include "tests/batch/events/body_text.h"

namespace {

// Reads one sub-record from `text` (the whole line): its result, the
// parse-error text and where the cursor stopped.
struct ReadOne {
    rmtCtrlResult r{};
    eventParseCtx ctx{};
    int rc;
    size_t stop;
    explicit ReadOne(const std::string &text) {
        strcpy(ctx.errMsg, "JOB_SWITCH 1");
        ctx.lineStart = text.c_str();
        ctx.version = 9.11f;
        EventCursor_ c{text.c_str(), text.c_str() + text.size(), &ctx};
        rc = readRmtCtrlResult(&c, &r);
        stop = static_cast<size_t>(c.pos - text.c_str());
    }
    ~ReadOne() { free_rmtCtrlResult(&r); }
};

TEST(RmtCtrlResult, WrittenAndReadBack) {
    char cl[] = "c\"x", id[] = "r1";
    int64_t succ[] = {1, 4294967301LL};
    int64_t fails[] = {9};
    int32_t reasons[] = {3};
    rmtCtrlResult r{cl, id, 2, succ, 1, fails, reasons};
    const std::string text = evtest::writtenBy(writeRmtCtrlResult, r);
    EXPECT_EQ(text, " \"c\"\"x\" \"r1\" 2 1 4294967301 1 9 3");
    ReadOne back(text);
    ASSERT_EQ(back.rc, 0) << back.ctx.errMsg;
    EXPECT_EQ(back.stop, text.size());
    EXPECT_STREQ(back.r.rmtCluster, "c\"x");
    EXPECT_STREQ(back.r.rmtJobCtrlId, "r1");
    ASSERT_EQ(back.r.numSuccJobId, 2);
    EXPECT_EQ(back.r.succJobIdArray[1], 4294967301LL);
    ASSERT_EQ(back.r.numFailJobId, 1);
    EXPECT_EQ(back.r.failJobIdArray[0], 9);
    EXPECT_EQ(back.r.failReason[0], 3);
    EXPECT_EQ(evtest::writtenToFullDevice(writeRmtCtrlResult, r), 54);

    // With nothing succeeded or failed: two zero counts and no arrays; the
    // cursor stops on the next element's quote.
    rmtCtrlResult empty{cl, id, 0, nullptr, 0, nullptr, nullptr};
    const std::string two = evtest::writtenBy(writeRmtCtrlResult, empty) + " \"next\"";
    ReadOne e(two);
    ASSERT_EQ(e.rc, 0) << e.ctx.errMsg;
    EXPECT_EQ(two.substr(e.stop), "\"next\"");
    EXPECT_EQ(e.r.succJobIdArray, nullptr);
    EXPECT_EQ(e.r.failJobIdArray, nullptr);
}

TEST(RmtCtrlResult, ShortLinesAndCounts) {
    struct Case {
        const char *text;
        int rc;
        const char *err;
    } cases[] = {
        {" \"c\" \"r\" 3 1 2", 46, "JOB_SWITCH 1 offset[15:1] succJobIdArray[2]"},
        // A count far beyond the line fails at the same id, with no memory
        // taken for the count.
        {" \"c\" \"r\" 2000000000 1 2", 46, "JOB_SWITCH 1 offset[24:1] succJobIdArray[2]"},
        {" \"c\" \"r\" 0 1 9 x", 46, "JOB_SWITCH 1 offset[14:2]: failJobIdArray[0] failReason[0]"},
        {" \"c\" \"r\" 0 2000000000 9 1", 46, "JOB_SWITCH 1 offset[26:1]: failJobIdArray[1] failReason[1]"},
        {" \"c\" \"r\" x", 46, "JOB_SWITCH 1 offset[10:1] numSuccJobId"},
        {" \"c\" \"r\" 0", 46, "JOB_SWITCH 1 offset[11:1] numFailJobId"},
        {" \"c\"", 46, "JOB_SWITCH 1 offset[4:1]: rmtJobCtrlId"},
        {" \"c", 46, "JOB_SWITCH 1 offset[1:1]: rmtCluster"},
        {" \"\" \"\" -3 0", 0, "JOB_SWITCH 1"},
    };
    for (const Case &c : cases) {
        ReadOne one(c.text);
        EXPECT_EQ(one.rc, c.rc) << c.text;
        EXPECT_STREQ(one.ctx.errMsg, c.err) << c.text;
        // Whatever was left is released once, and again harmlessly.
        free_rmtCtrlResult(&one.r);
        EXPECT_EQ(one.r.numSuccJobId, 0);
        EXPECT_EQ(one.r.numFailJobId, 0);
    }
    ReadOne neg(" \"\" \"\" -3 0");
    EXPECT_EQ(neg.r.numSuccJobId, -3);
    EXPECT_EQ(neg.r.succJobIdArray, nullptr);
    EXPECT_STREQ(neg.r.rmtCluster, "");
}

}  // namespace
