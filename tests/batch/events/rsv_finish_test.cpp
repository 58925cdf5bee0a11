// The reservation finish record body, its exported copy and release, and
// the refusals; the sanitizer build finds what a copy shares with its
// source or a release leaves behind.
#include "batch/events/rsv_finish.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

const std::string kHead = "\"EVENT_ADRSV_FINISH\" \"9.11\" 1700000000";  // the body starts in column 40
const std::string kBody = " 1700000000 0 100 \"r#1\" \"u\" \"\" \"u\" 3600 2 \"h1\" 4 \"h2\" 2";

TEST(RsvFinish, WrittenReadCopiedAndReleased) {
    rsvRes alloc[] = {{const_cast<char *>("h1"), 4}, {const_cast<char *>("h2"), 2}};
    rsvFinishLog b{1700000000,  0, 100, const_cast<char *>("r#1"), const_cast<char *>("u"), 2, alloc, nullptr,
                   3600,        const_cast<char *>("u")};
    EXPECT_EQ(evtest::writtenBy(writeRsvFinish, b), kBody + "\n");
    EXPECT_EQ(evtest::writtenToFullDevice(writeRsvFinish, b), 54);
    EXPECT_EQ(writeRsvFinish(nullptr, &b), 54);

    auto *p = new Parsed(kHead + " 1700000000 0 100 \"r\"\"1\" \"u\" \"\" \"u\" 3600 2 \"h1\" 4 \"h2\" 2");
    ASSERT_EQ(p->rc, 0) << p->ctx.errMsg;
    const rsvFinishLog &r = p->rec.eventLog.rsvFinishLog;
    EXPECT_STREQ(r.rsvId, "r\"1");
    EXPECT_STREQ(r.timeWindow, "");
    EXPECT_EQ(r.duration, 3600);
    ASSERT_EQ(r.numReses, 2);
    EXPECT_STREQ(r.alloc[1].resName, "h2");
    EXPECT_EQ(r.alloc[1].count, 2);
    const std::string text = evtest::writtenBy(writeRsvFinish, r);

    // The copy is whole on its own: the source is released first.
    eventRec *copy = vqb_dupRsvEventRec(&p->rec);
    delete p;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, EVENT_ADRSV_FINISH);
    EXPECT_EQ(copy->eventTime, 1700000000);
    EXPECT_STREQ(copy->version, "9.11");
    EXPECT_EQ(evtest::writtenBy(writeRsvFinish, copy->eventLog.rsvFinishLog), text);
    vqb_freeRsvEventRec(copy);

    // Absent strings of the source are empty in the copy.
    eventRec bare{};
    bare.type = EVENT_ADRSV_FINISH;
    eventRec *empty = vqb_dupRsvEventRec(&bare);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(evtest::writtenBy(writeRsvFinish, empty->eventLog.rsvFinishLog), " 0 0 0 \"\" \"\" \"\" \"\" 0 0\n");
    EXPECT_EQ(empty->eventLog.rsvFinishLog.alloc, nullptr);
    vqb_freeRsvEventRec(empty);
}

TEST(RsvFinish, OtherTypesAreLeftAlone) {
    auto *other = static_cast<eventRec *>(calloc(1, sizeof(eventRec)));
    other->type = EVENT_JOB_FINISH;
    other->eventLog.jobFinishLog.resReq = const_cast<char *>("not a reservation");
    EXPECT_EQ(vqb_dupRsvEventRec(other), nullptr);
    vqb_freeRsvEventRec(other);  // must neither free it nor read its body
    EXPECT_EQ(other->type, EVENT_JOB_FINISH);
    free(other);
    EXPECT_EQ(vqb_dupRsvEventRec(nullptr), nullptr);
    vqb_freeRsvEventRec(nullptr);
}

TEST(RsvFinish, NoHostsAndNullArguments) {
    Parsed p(kHead + " 1 0 100 \"r\" \"u\" \"\" \"u\" 60 0");
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    EXPECT_EQ(p.rec.eventLog.rsvFinishLog.alloc, nullptr);
    rsvFinishLog b{};
    EXPECT_EQ(readRsvFinish(nullptr, &b), 54);
    EXPECT_EQ(readRsvFinish(" 1", nullptr), 54);
}

TEST(RsvFinish, Refusals) {
    const std::string upToCount = kHead + " 1 0 100 \"r\" \"u\" \"\" \"u\" 60";
    const std::string endsAfterOne = upToCount + " 2 \"h1\" 4";
    evtest::expectRefusalTexts({
        {kHead + " 1 0", 46, "EVENT_ADRSV_FINISH 1700000000 offset[40:3]: First 3 fields: rsvReqTime options uid"},
        {kHead + " 1 0 100 \"r\" \"u\"", 46,
         "EVENT_ADRSV_FINISH 1700000000 offset[" + std::to_string(kHead.size() + 16) + ":1]: timeWindow"},
        {kHead + " 1 0 100 \"r\" \"u\" \"\" u", 46, "EVENT_ADRSV_FINISH 1700000000 offset[59:1]: creator"},
        {upToCount, 46,
         "EVENT_ADRSV_FINISH 1700000000 offset[" + std::to_string(upToCount.size() - 1) + ":2]: duration numReses"},
        {endsAfterOne, 46,
         "EVENT_ADRSV_FINISH 1700000000 offset[" + std::to_string(endsAfterOne.size()) + ":1]: resName"},
        {upToCount + " 2 \"h1\" x", 46,
         "EVENT_ADRSV_FINISH 1700000000 offset[" + std::to_string(upToCount.size() + 9) + ":1]: alloc[0].count"},
        // A count far beyond what the line holds makes no large array.
        {upToCount + " 2000000000 \"h1\" 4", 46,
         "EVENT_ADRSV_FINISH 1700000000 offset[" + std::to_string(upToCount.size() + 18) + ":1]: resName"},
    });
    // What was read before the failure stays and is released with the record.
    Parsed p(endsAfterOne);
    const rsvFinishLog &r = p.rec.eventLog.rsvFinishLog;
    ASSERT_GE(r.numReses, 1);
    EXPECT_STREQ(r.alloc[0].resName, "h1");
    EXPECT_EQ(r.alloc[0].count, 4);
}

}  // namespace
