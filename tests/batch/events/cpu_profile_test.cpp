// The CPU profile status record body: the older one-count form, the swapped
// order of lent and borrowed between memory and line, and the refusals.
#include "batch/events/cpu_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

// The head is 37 characters long and ends without a blank, so each body starts with its own in
// column 38.
const std::string kHead = "\"CPUPROFILE_STATUS\" \"9.11\" 1700000000";  // the body starts in column 39

// In memory borrowed (4) comes before lent (3), in the line lent comes first, hence 3 4. The two
// values differ so that a swap made by only one of writer and reader shows up when the record is
// read back.
TEST(CpuProfile, WrittenAndReadBack) {
    cpuProfileStatusLog b{"sp", 8, 8, 4, 3};
    std::string text = evtest::writtenBy(writeCpuProfileStatus, b);
    EXPECT_EQ(text, " \"sp\" 8 8 3 4\n");
    Parsed p(kHead + text.substr(0, text.size() - 1));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const cpuProfileStatusLog &r = p.rec.eventLog.cpuProfileStatusLog;
    EXPECT_STREQ(r.servicePartition, "sp");
    EXPECT_EQ(r.slotsRequired, 8);
    EXPECT_EQ(r.slotsAllocated, 8);
    EXPECT_EQ(r.slotsBorrowed, 4);
    EXPECT_EQ(r.slotsLent, 3);
    EXPECT_EQ(evtest::writtenToFullDevice(writeCpuProfileStatus, b), 54);
}

// The version is 9.11 here too, so the number of counts, not the version, selects the older form.
// Its single count serves as both required and allocated, with nothing lent or borrowed.
TEST(CpuProfile, OlderFormAndNameLimits) {
    Parsed old(kHead + " \"sp\" 8");
    ASSERT_EQ(old.rc, 0) << old.ctx.errMsg;
    const cpuProfileStatusLog &r = old.rec.eventLog.cpuProfileStatusLog;
    EXPECT_EQ(r.slotsRequired, 8);
    EXPECT_EQ(r.slotsAllocated, 8);
    EXPECT_EQ(r.slotsLent, 0);
    EXPECT_EQ(r.slotsBorrowed, 0);
    Parsed longest(kHead + " \"" + std::string(59, 'p') + "\" 1 2 3 4");
    ASSERT_EQ(longest.rc, 0) << longest.ctx.errMsg;
    EXPECT_EQ(std::string(longest.rec.eventLog.cpuProfileStatusLog.servicePartition), std::string(59, 'p'));
}

// Only one count or four are accepted: two fail at the third and three at the fourth, both told at
// the group's start in column 44. A quoted name of the wrong length is told at the field after it:
// 60 letters fill columns 40 to 99, the closing quote is 100, and the next field stands in 102. A
// name without quotes is told at its own start, 39.
TEST(CpuProfile, Refusals) {
    evtest::expectRefusals({
        {kHead + " \"sp\" 1 2", 46,
         "CPUPROFILE_STATUS 1700000000 offset[44:3]: slotsRequired slotsAllocated slotsLent slotsBorrowed"},
        {kHead + " \"sp\" 1 2 3", 46,
         "CPUPROFILE_STATUS 1700000000 offset[44:4]: slotsRequired slotsAllocated slotsLent slotsBorrowed"},
        {kHead + " \"sp\"", 46,
         "CPUPROFILE_STATUS 1700000000 offset[43:1]: slotsRequired slotsAllocated slotsLent slotsBorrowed"},
        {kHead + " \"\" 1", 46, "CPUPROFILE_STATUS 1700000000 offset[42:1]: servicePartition"},
        {kHead + " \"" + std::string(60, 'p') + "\" 1", 46,
         "CPUPROFILE_STATUS 1700000000 offset[102:1]: servicePartition"},
        {kHead, 46, "CPUPROFILE_STATUS 1700000000 offset[37:1]: servicePartition"},
        {kHead + " sp 1", 46, "CPUPROFILE_STATUS 1700000000 offset[39:1]: servicePartition"},
    });
}

}  // namespace
