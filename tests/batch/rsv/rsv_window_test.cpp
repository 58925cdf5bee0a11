// Time window checks and the resolution of window changes, under a fixed
// clock (Wednesday 10 January 2024 10:00 UTC).
#include "batch/rsv/rsv_window.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/rsv/rsv_entry.h"
#include "tests/batch/rsv/rsv_fixture.h"

namespace {

// SetUp puts the clock back to kWed10 before each test, so a test that moves it leaves nothing for
// the next one to undo.
class RsvWindow : public ::testing::Test {
protected:
    void SetUp() override {
        rsvtest::setClock(rsvtest::kWed10);
        rsvtest::installHooks();
    }
    static std::string w(time_t a, time_t b) { return std::to_string(a) + "-" + std::to_string(b); }
    // One day after the fixed clock, Thursday 11 January 10:00 UTC, so a window from T lies ahead
    // until a test moves the clock.
    const time_t T = rsvtest::kWed10 + 86400;
};

// The last argument 1 asks for the recurring forms: hour, hour:minute or day:hour:minute. A window
// may run past midnight (22:0-6:0) or past the end of the week (5:18:0-1:8:0), but an end equal to
// the begin, or earlier on the same day, gives 248. A day on one side only gives 337, and a field
// out of range, such as hour 24 or minute 60, gives 36.
TEST_F(RsvWindow, RecurringWindows) {
    struct {
        const char *window;
        int result;
    } cases[] = {
        {"8:0-17:0", 0},    {"22:0-6:0", 0},    {"8-17", 0},        {"3:8:0-4:7:0", 0}, {"0:8:0-7:9:0", 0},
        {"5:18:0-1:8:0", 0}, {"8:0-8:0", 248},  {"3:8:0-3:8:0", 248}, {"3:8:0-3:7:0", 248}, {"3:8:0-9:0", 337},
        {"24:0-1:0", 36},   {"8:60-9:0", 36},   {"8:0-9:-1", 36},   {"8:0", 36},        {"0:0:0-6:24:0", 36},
    };
    for (const auto &c : cases) EXPECT_EQ(isValidTimeWindow(c.window, 1), c.result) << c.window;
    EXPECT_EQ(isValidTimeWindow(nullptr, 1), 36);
}

TEST_F(RsvWindow, OneTimeWindows) {
    EXPECT_EQ(isValidTimeWindow(w(T, T + 3600).c_str(), 0), 0);
    // The inverted window is refused here too: it would book nothing.
    EXPECT_EQ(isValidTimeWindow(w(T + 3600, T).c_str(), 0), 385);
    for (time_t now : {T, T + 1800, T + 7200}) {
        rsvtest::setClock(now);
        EXPECT_EQ(isValidTimeWindow(w(T, T + 3600).c_str(), 0), 247) << now;
    }
    rsvtest::setClock(rsvtest::kWed10);
    // The strtol family accepts a leading blank or plus sign, so these two texts pin that the
    // checker does not.
    std::string sign = "+" + w(T, T + 1), blank = " " + w(T, T + 1);
    for (const char *bad : {sign.c_str(), blank.c_str(), "1704067200", "99999999999999999999-99999999999999999999",
                            static_cast<const char *>(nullptr)})
        EXPECT_EQ(isValidTimeWindow(bad, 0), 36) << (bad ? bad : "(null)");
}

// A change is begin&end. On either side null keeps the current time, a signed number shifts it by
// minutes and a plain number replaces it: null&+60 adds 60 * 60 = 3600 seconds to the end T + 3600
// and gives T + 7200.
TEST_F(RsvWindow, ChangesBuildNewWindows) {
    std::string cur = w(T, T + 3600);
    struct {
        const char *change;
        std::string result;
    } cases[] = {
        {"null&+60", w(T, T + 7200)},
        {"-30&null", w(T - 1800, T + 3600)},
        {"123&456", "123-456"},
        {"nullx&-0", w(T, T + 3600)},
    };
    for (const auto &c : cases) {
        char *got = RsvMod_buildTimeWindow(cur.c_str(), c.change);
        ASSERT_NE(got, nullptr) << c.change;
        EXPECT_EQ(got, c.result) << c.change;
        free(got);
    }
    // The first text has no second side. In the second, 9223372036854775807 still fits 64 bits,
    // but that many minutes times 60 do not; the third number does not fit even before that.
    for (const char *bad : {"+60", "+9223372036854775807&null", "+99999999999999999999&null"})
        EXPECT_EQ(RsvMod_buildTimeWindow(cur.c_str(), bad), nullptr) << bad;
    EXPECT_EQ(RsvMod_buildTimeWindow("12345", "null&null"), nullptr);
    EXPECT_EQ(RsvMod_buildTimeWindow(nullptr, "null&null"), nullptr);
}

TEST_F(RsvWindow, ChangedWindowsAgainstTheEntry) {
    RsvEnt *ent = rsvtest::entry("a#0", RSV_OPT_USER, w(T, T + 3600).c_str(), {"h"}, 1);
    EXPECT_EQ(isValidModTimeWindow(w(T + 3600, T).c_str(), ent, 0), 385);
    EXPECT_EQ(isValidModTimeWindow(w(T, T + 7200).c_str(), ent, 0), 0);
    EXPECT_EQ(isValidModTimeWindow("x-1", ent, 0), 36);

    // Active: only the end may move, and not into the past.
    ent->state = RSVENT_STATE_ACTIVE;
    rsvtest::setClock(T + 60);
    EXPECT_EQ(isValidModTimeWindow(w(T, T + 7200).c_str(), ent, 0), 0);
    // T + 120 is still ahead of the clock at T + 60, yet an active entry keeps its begin, hence
    // 323 and not 247.
    EXPECT_EQ(isValidModTimeWindow(w(T + 120, T + 7200).c_str(), ent, 0), 323);
    EXPECT_EQ(isValidModTimeWindow(w(T, T + 30).c_str(), ent, 0), 248);

    // Inactive with its begin past: the end may move, a new past begin not.
    ent->state = RSVENT_STATE_INACTIVE;
    EXPECT_EQ(isValidModTimeWindow(w(T, T + 7200).c_str(), ent, 0), 0);
    EXPECT_EQ(isValidModTimeWindow(w(T + 30, T + 7200).c_str(), ent, 0), 247);

    // Recurring: the begin texts are compared.
    free(ent->timeWindow);
    ent->timeWindow = strdup("1:8:0-1:12:0");
    ent->state = RSVENT_STATE_ACTIVE;
    // 8:00 and 8:0 name the same moment, but the texts differ, which counts as a moved begin.
    EXPECT_EQ(isValidModTimeWindow("1:8:00-1:12:0", ent, 1), 323);
    EXPECT_EQ(isValidModTimeWindow("1:8:0-1:14:0", ent, 1), 0);
    rsvtest::freeEntry(ent);
}

// On success the change text in the request is replaced by the full window; on refusal it stays as
// it was. Either way the request holds heap text, which the test frees before it sets the next
// one.
TEST_F(RsvWindow, RequestChangeIsResolvedOnlyWhenValid) {
    RsvEnt *ent = rsvtest::entry("a#0", RSV_OPT_USER, w(T, T + 3600).c_str(), {"h"}, 1);
    modRsvRequest req{};
    req.timeWindow = strdup("null&+60");
    EXPECT_EQ(RsvMod_updateModReqTimeWindow(&req, ent), 0);
    EXPECT_EQ(std::string(req.timeWindow), w(T, T + 7200));
    free(req.timeWindow);
    req.timeWindow = strdup(std::to_string(T + 9000).append("&null").c_str());
    EXPECT_EQ(RsvMod_updateModReqTimeWindow(&req, ent), 385);
    EXPECT_EQ(std::string(req.timeWindow), std::to_string(T + 9000) + "&null");
    free(req.timeWindow);
    req.timeWindow = strdup("+60");
    EXPECT_EQ(RsvMod_updateModReqTimeWindow(&req, ent), 36);
    EXPECT_EQ(RsvMod_updateModReqTimeWindow(nullptr, ent), 52);
    free(req.timeWindow);
    rsvtest::freeEntry(ent);
}

TEST_F(RsvWindow, OneTimeWindowsEndBeforeTheLastPlannedWeek) {
    // The clock's week begins on Sunday 7 January 2024 (UTC): windows may
    // end in weeks that begin before 7 January 2034, not later.
    const time_t lastWeekEnd = 2020291200 - 1;  // Saturday 7 January 2034 23:59:59
    const time_t nextWeek = 2020291200;         // Sunday 8 January 2034 00:00
    EXPECT_EQ(isNonRecValidTimeWindow(w(T, lastWeekEnd).c_str()), 0);
    EXPECT_EQ(isNonRecValidTimeWindow(w(T, nextWeek).c_str()), 36);
    EXPECT_EQ(isNonRecValidTimeWindow(w(T, 253402214400).c_str()), 36);  // 1 January 10000
    // Seventeen nines fit a 64-bit time_t, but lie some three billion years ahead, a year that the
    // int tm_year of struct tm cannot hold.
    EXPECT_EQ(isNonRecValidTimeWindow((std::to_string(T) + "-99999999999999999").c_str()), 36);
    // The same limit has to hold through the general check and the change check, also for an
    // active entry, where just the end moves.
    EXPECT_EQ(isValidTimeWindow(w(T, nextWeek).c_str(), 0), 36);
    RsvEnt *ent = rsvtest::entry("a#0", RSV_OPT_USER, w(T, T + 3600).c_str(), {"h"}, 1);
    EXPECT_EQ(isValidModTimeWindow(w(T, lastWeekEnd).c_str(), ent, 0), 0);
    EXPECT_EQ(isValidModTimeWindow(w(T, nextWeek).c_str(), ent, 0), 36);
    ent->state = RSVENT_STATE_ACTIVE;
    EXPECT_EQ(isValidModTimeWindow(w(T, nextWeek).c_str(), ent, 0), 36);
    rsvtest::freeEntry(ent);
}

}  // namespace
