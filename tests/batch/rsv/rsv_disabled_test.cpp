// Disabled durations: disable strings, the merge into a sorted list, the
// clean-up and the printable dates, under a fixed clock.
#include "batch/rsv/rsv_disabled.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_entry.h"
#include "tests/batch/rsv/rsv_fixture.h"

namespace {

using rsvtest::day;

std::string text(const tmDay &d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month + 1) + "-" + std::to_string(d.mday);
}

// The list as "y-m-d..y-m-d" pieces.
std::vector<std::string> listed(const RsvEnt *ent) {
    std::vector<std::string> out;
    if (ent->disabledDurations == nullptr) return out;
    for (listEntry *e = ent->disabledDurations->forw; e != ent->disabledDurations; e = e->forw) {
        auto *dd = static_cast<RsvDisableDuration *>(e);
        out.push_back(text(dd->start) + ".." + text(dd->end));
    }
    return out;
}

RsvDisableDuration *dur(tmDay a, tmDay b) {
    auto *dd = static_cast<RsvDisableDuration *>(calloc(1, sizeof(RsvDisableDuration)));
    dd->start = a;
    dd->end = b;
    return dd;
}

class RsvDisabled : public ::testing::Test {
protected:
    void SetUp() override {
        rsvtest::setClock(rsvtest::kWed10);
        rsvtest::installHooks();
    }
};

TEST_F(RsvDisabled, DisableStrings) {
    RsvDisableDuration *dd = createRsvDisableDuration("10", 0);
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(text(dd->start), "2024-1-10");
    EXPECT_EQ(text(dd->end), "2024-1-10");
    EXPECT_EQ(dd->start.wday, 3);
    free(dd);
    dd = createRsvDisableDuration("3:10-3:12", 0);
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(text(dd->start) + " " + text(dd->end), "2024-3-10 2024-3-12");
    free(dd);

    for (const char *bad : {"2024:2:30", "2024:13:1", "0", "5:0", "1899:1:1", "2024:1:5-2023:12:31", "1:5-5",
                            "x", "", "1:2:3:4", "99999999999", "2024:1:-1"}) {
        vqberrno = 0;
        EXPECT_EQ(createRsvDisableDuration(bad, 0), nullptr) << bad;
        EXPECT_EQ(vqberrno, 320) << bad;
    }
    EXPECT_EQ(createRsvDisableDuration(nullptr, 0), nullptr);
    EXPECT_EQ(vqberrno, 35);

    EXPECT_EQ(createRsvDisableDuration("9", 1), nullptr);
    EXPECT_EQ(vqberrno, 334);
    dd = createRsvDisableDuration("10", 1);  // today
    EXPECT_NE(dd, nullptr);
    free(dd);
}

TEST_F(RsvDisabled, MergesKeepTheListSortedAndApart) {
    struct Case {
        std::vector<std::pair<int, int>> before;
        std::pair<int, int> added;
        std::vector<std::string> after;
    } cases[] = {
        {{{1, 3}}, {4, 5}, {"2024-1-1..2024-1-5"}},
        {{{1, 3}, {10, 12}}, {7, 8}, {"2024-1-1..2024-1-3", "2024-1-7..2024-1-8", "2024-1-10..2024-1-12"}},
        {{{1, 3}, {10, 12}}, {4, 9}, {"2024-1-1..2024-1-12"}},
        {{{6, 8}}, {3, 5}, {"2024-1-3..2024-1-8"}},
        {{}, {3, 5}, {"2024-1-3..2024-1-5"}},
        {{{10, 12}}, {1, 2}, {"2024-1-1..2024-1-2", "2024-1-10..2024-1-12"}},
        {{{1, 2}, {5, 6}, {9, 10}}, {2, 9}, {"2024-1-1..2024-1-10"}},
    };
    for (const auto &c : cases) {
        RsvEnt *ent = rsvtest::entry("a#0", RSV_OPT_USER | RSV_OPT_RECURRING, "8:0-9:0", {"h"}, 1);
        for (auto [a, b] : c.before) rsvtest::disable(ent, day(2024, 1, a), day(2024, 1, b));
        EXPECT_EQ(addDurationToDisabledList(ent, dur(day(2024, 1, c.added.first), day(2024, 1, c.added.second))), 0);
        EXPECT_EQ(listed(ent), c.after) << c.added.first << "-" << c.added.second;
        rsvtest::freeEntry(ent);
    }

    RsvEnt *ent = rsvtest::entry("a#0", RSV_OPT_USER | RSV_OPT_RECURRING, "8:0-9:0", {"h"}, 1);
    rsvtest::disable(ent, day(2024, 1, 3), day(2024, 1, 4));
    EXPECT_EQ(addDurationToDisabledList(ent, dur(day(2023, 12, 31), day(2024, 1, 2))), 0);
    EXPECT_EQ(listed(ent), std::vector<std::string>{"2023-12-31..2024-1-4"});
    EXPECT_EQ(addDurationToDisabledList(ent, dur(day(2024, 1, 2), day(2024, 1, 3))), -1);  // released
    EXPECT_EQ(vqberrno, 325);
    rsvtest::freeEntry(ent);

    ent = rsvtest::entry("a#0", RSV_OPT_USER, "1-2", {"h"}, 1);
    RsvDisableDuration *dd = dur(day(2024, 1, 2), day(2024, 1, 3));
    EXPECT_EQ(addDurationToDisabledList(ent, dd), -1);
    EXPECT_EQ(vqberrno, 52);
    free(dd);
    rsvtest::freeEntry(ent);
}

TEST_F(RsvDisabled, TableMergeRebooksTheSlots) {
    rsvtest::hosts()["h"] = RsvHostView{8, 8, -1, 0};
    RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
    // A one-time reservation gives host h a dated planner of this week.
    std::string once = std::to_string(rsvtest::jan(12, 14)) + "-" + std::to_string(rsvtest::jan(12, 15));
    RsvTimeTbl_restoreEntry(tbl, rsvtest::entry("o#0", RSV_OPT_USER, once.c_str(), {"h"}, 1, "olga"));
    RsvEnt *ent = rsvtest::entry("a#0", RSV_OPT_USER | RSV_OPT_RECURRING, "8:0-9:0", {"h"}, 3);
    RsvTimeTbl_restoreEntry(tbl, ent);
    ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, "h");
    ASSERT_EQ(list->numEnts, 2);
    auto *dated = static_cast<ResPlanner *>(list->forw->forw);
    ASSERT_EQ(dated->slots[4][48], 3);  // Thursday 8:00

    ASSERT_EQ(RsvTimeTbl_addDurationToDisabledList(tbl, ent, dur(day(2024, 1, 11), day(2024, 1, 11))), 0);
    EXPECT_EQ(dated->slots[4][48], 0);
    EXPECT_EQ(dated->slots[3][48], 3);
    EXPECT_EQ(dated->slots[5][84], 1);  // the one-time booking is untouched
    EXPECT_EQ(RsvTimeTbl_addDurationToDisabledList(tbl, ent, dur(day(2024, 1, 11), day(2024, 1, 11))), -1);
    EXPECT_EQ(vqberrno, 325);
    EXPECT_EQ(dated->slots[4][48], 0);  // booked again as before
    EXPECT_EQ(dated->slots[3][48], 3);
    EXPECT_EQ(RsvTimeTbl_addDurationToDisabledList(nullptr, ent, nullptr), -1);
    EXPECT_EQ(vqberrno, 52);
    rsvtest::freeTable(tbl);
}

TEST_F(RsvDisabled, CleanUpDropsWhatEndedBeforeLastWeek) {
    rsvtest::setClock(rsvtest::jan(17, 12));  // Wednesday: the cut-off is Sunday 7 January
    RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
    RsvEnt *a = rsvtest::entry("a#0", RSV_OPT_USER | RSV_OPT_RECURRING, "8:0-9:0", {"h"}, 1);
    rsvtest::disable(a, day(2024, 1, 1), day(2024, 1, 6));
    rsvtest::disable(a, day(2024, 1, 7), day(2024, 1, 7));
    RsvEnt *b = rsvtest::entry("b#0", RSV_OPT_USER | RSV_OPT_RECURRING, "8:0-9:0", {"h"}, 1, "bob");
    rsvtest::disable(b, day(2024, 1, 2), day(2024, 1, 3));
    RsvTimeTbl_restoreEntry(tbl, a);
    RsvTimeTbl_restoreEntry(tbl, b);
    RsvTimeTbl_cleanDisabledDurations(tbl);
    EXPECT_EQ(listed(a), std::vector<std::string>{"2024-1-7..2024-1-7"});
    EXPECT_EQ(b->disabledDurations, nullptr);
    RsvTimeTbl_cleanDisabledDurations(nullptr);
    rsvtest::freeTable(tbl);
}

TEST_F(RsvDisabled, NextInstanceDays) {
    RsvEnt *daily = rsvtest::entry("a#0", RSV_OPT_USER | RSV_OPT_RECURRING, "22:0-6:0", {"h"}, 1);
    RsvDisableDuration *dd = createNextDisableDuration(daily);
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(text(dd->start) + " " + text(dd->end), "2024-1-10 2024-1-10");
    free(dd);
    RsvEnt *weekly = rsvtest::entry("b#0", RSV_OPT_USER | RSV_OPT_RECURRING, "1:8:0-5:18:0", {"h"}, 1);
    dd = createNextDisableDuration(weekly);
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(text(dd->start) + " " + text(dd->end), "2024-1-15 2024-1-19");
    free(dd);
    weekly->options = RSV_OPT_USER;
    EXPECT_EQ(createNextDisableDuration(weekly), nullptr);
    EXPECT_EQ(vqberrno, 52);
    rsvtest::freeEntry(daily);
    rsvtest::freeEntry(weekly);
}

TEST_F(RsvDisabled, PrintableDates) {
    char *a = nullptr, *b = nullptr, *d = nullptr;
    EXPECT_EQ(vqb_getdisableddates("2024:1:1-2024:1:5", &a, &b, &d), 2);
    EXPECT_STREQ(a, "Mon Jan 1 2024");
    EXPECT_STREQ(b, "Fri Jan 5 2024");
    EXPECT_STREQ(d, "2024:1:1-2024:1:5");
    free(a), free(b), free(d);
    EXPECT_EQ(vqb_getdisableddates("2024:1:1", &a, &b, &d), 1);
    EXPECT_STREQ(a, "Mon Jan 1 2024");
    EXPECT_STREQ(b, "Mon Jan 1 2024");
    EXPECT_STREQ(d, "2024:1:1-2024:1:1");
    free(a), free(b), free(d);
    EXPECT_EQ(vqb_getdisableddates("9", &a, &b, &d), 1);  // past days are accepted here
    free(a), free(b), free(d);
    EXPECT_EQ(vqb_getdisableddates("2024:2:30", &a, &b, &d), -1);
    EXPECT_EQ(vqberrno, 320);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(vqb_getdisableddates(nullptr, &a, &b, &d), -1);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(vqb_getdisableddates("1", nullptr, &b, &d), -1);
    EXPECT_EQ(vqberrno, 52);
}

}  // namespace
