// Modification of reservations in the time table: temporary tables, moving
// to a new window, copying a request's changes, adding hosts or slots, the
// active state and the name table.
#include "batch/rsv/rsv_modify.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_table.h"
#include "tests/batch/rsv/rsv_fixture.h"
#include "tests/support/test_support.h"

namespace {

using rsvtest::jan;

// Text of a one-time window: two epoch seconds joined by a dash.
std::string once(time_t a, time_t b) { return std::to_string(a) + "-" + std::to_string(b); }

// Hosts X and Y each have 16 CPUs and a job limit of 8, and the limit of 8 is what bookings are
// measured against in these tests. The table has no state file, and it owns the entries restored
// into it.
class RsvModify : public ::testing::Test {
protected:
    void SetUp() override {
        rsvtest::setClock(rsvtest::kWed10);
        rsvtest::installDaemonHooks();
        rsvtest::hosts()["X"] = RsvHostView{16, 8, 0, 0};
        rsvtest::hosts()["Y"] = RsvHostView{16, 8, 0, 0};
        tbl = RsvTimeTbl_new(nullptr);
    }
    void TearDown() override { rsvtest::freeTable(tbl); }
    // Highest number of slots booked on the host in any interval of the window. The walk hands
    // Rsv_peakSlot the address of p packed into an integer argument, so p must outlive the walk.
    int32_t peak(const char *host, const std::string &window) {
        int32_t p = 0;
        ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, host), tbl, host, window.c_str(), 0, Rsv_peakSlot,
                            static_cast<int64_t>(reinterpret_cast<intptr_t>(&p)), 0, nullptr);
        return p;
    }
    RsvTimeTbl *tbl = nullptr;
    // Both windows last four hours, lie after the fixed clock and do not overlap, so a booking in
    // one cannot show up in the other.
    const std::string now = once(jan(11, 8), jan(11, 12));
    const std::string later = once(jan(12, 8), jan(12, 12));
};

TEST_F(RsvModify, NewWindowIsCheckedOnACopyAndFailedMovesKeepTheBooking) {
    RsvEnt *ent = rsvtest::entry("alice#0", RSV_OPT_USER, now.c_str(), {"X"}, 4);
    RsvTimeTbl_restoreEntry(tbl, ent);
    // Leaves 3 of the 8 slots on X free in the later window, too few for the 4 that alice would
    // bring.
    RsvTimeTbl_restoreEntry(tbl, rsvtest::entry("bob#0", RSV_OPT_USER, later.c_str(), {"X"}, 5, "bob"));

    // The answer on a temporary copy leaves the real planners alone.
    RsvTimeTbl *tmp = RsvTimeTbl_new(nullptr);
    ASSERT_EQ(Rsv_dupTimeTbl4CurrRsv(tbl, ent, tmp), 0);
    EXPECT_EQ(Rsv_dupTimeTbl4CurrRsv(tbl, ent, tmp), -1);  // already there
    // With 0 as the last argument the move is only tried; the real table below is called with 1 to
    // carry it out.
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(tmp, ent, later.c_str(), 0), -1);
    EXPECT_EQ(vqberrno, 190);
    RsvTimeTbl_freeTmpTable(tmp);
    EXPECT_EQ(peak("X", now), 4);

    // On the real table a failed move books the slots back.
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, later.c_str(), 1), -1);
    EXPECT_EQ(vqberrno, 190);
    EXPECT_EQ(peak("X", now), 4);
    // Still only bob's 5: the failed move leaves none of alice's slots in the new window.
    EXPECT_EQ(peak("X", later), 5);

    // Room for 4 beside 4: the move books the new window only.
    RsvTimeTbl_removeEntry(tbl, "bob#0");
    RsvTimeTbl_restoreEntry(tbl, rsvtest::entry("bob#1", RSV_OPT_USER, later.c_str(), {"X"}, 4, "bob"));
    // Now 4 + 4 = 8 just reaches the limit of X, which is allowed.
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, later.c_str(), 1), 0);
    EXPECT_EQ(peak("X", now), 0);
    EXPECT_EQ(peak("X", later), 8);

    // A system reservation needs hosts with nothing reserved.
    ent->options = RSV_OPT_SYSTEM;
    // Bob's slots on X are enough to refuse this, whatever number is left free.
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, later.c_str(), 0), -1);
    EXPECT_EQ(vqberrno, 190);
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(nullptr, ent, later.c_str(), 0), -1);
    EXPECT_EQ(vqberrno, 52);
}

TEST_F(RsvModify, FreeSlotsOfAHost) {
    // This job limit is so large that the 6 CPUs decide instead: 6 - 10 = -4. On X the job limit
    // decides: 8 - 10 = -2.
    rsvtest::hosts()["U"] = RsvHostView{6, 2147483647, 0, 0};
    RsvTimeTbl_restoreEntry(tbl, rsvtest::entry("a#0", RSV_OPT_USER, now.c_str(), {"X", "U"}, 10));
    EXPECT_EQ(Rsv_getMaxAvailonHost(tbl, "X", now.c_str(), 0, nullptr), -2);
    EXPECT_EQ(Rsv_getMaxAvailonHost(tbl, "U", now.c_str(), 0, nullptr), -4);
    EXPECT_EQ(Rsv_getMaxAvailonHost(tbl, "Y", now.c_str(), 0, nullptr), 8);
    // An overbooked host gives a negative number, while an unknown host gives 0.
    EXPECT_EQ(Rsv_getMaxAvailonHost(tbl, "nowhere", now.c_str(), 0, nullptr), 0);
}

TEST_F(RsvModify, AddingHostsTakesJustEnough) {
    struct Case {
        std::vector<const char *> asked;
        std::vector<std::pair<std::string, int>> result;
    } cases[] = {
        {{"X", "Y"}, {{"X", 5}}},
        {{"Y", "X"}, {{"Y", 3}, {"X", 2}}},
    };
    // The reservation holds 2 slots on X and asks for 3 more. Asked for X first, X takes all of
    // them, 2 + 3 = 5, and Y is not added. Asked for Y first, Y takes 3 and stands ahead of X,
    // which keeps its 2.
    for (const auto &c : cases) {
        // A table for each row, so that every row starts again from 2 slots on X.
        RsvTimeTbl *t = RsvTimeTbl_new(nullptr);
        RsvEnt *ent = rsvtest::entry("alice#0", RSV_OPT_USER, now.c_str(), {"X"}, 2);
        RsvTimeTbl_restoreEntry(t, ent);
        std::vector<char *> names;
        // Copied because the request wants writable strings; the test keeps them and frees them at
        // the end of the row.
        for (const char *h : c.asked) names.push_back(strdup(h));
        modRsvRequest req{};
        req.rsvId = const_cast<char *>("alice#0");
        req.options = 0x2000;
        req.procRange = {3, 3};
        req.numAskedHosts = static_cast<int32_t>(names.size());
        req.askedHosts = names.data();
        req.timeWindow = const_cast<char *>(now.c_str());
        ASSERT_EQ(RsvTimeTbl_modEntrywithAddHosts(t, &req), 0) << vqberrno;
        std::vector<std::pair<std::string, int>> got;
        // The table changes the entry in place, so the pointer handed over above shows the new
        // allocation.
        for (int i = 0; i < ent->numAlloc; i++) got.emplace_back(ent->alloc[i].hostName, ent->alloc[i].numSlots);
        EXPECT_EQ(got, c.result) << c.asked[0];
        int32_t p = 0;
        ResPlannerList_walk(RsvTimeTbl_getPlannerList(t, "X"), t, "X", now.c_str(), 0, Rsv_peakSlot,
                            static_cast<int64_t>(reinterpret_cast<intptr_t>(&p)), 0, nullptr);
        // The planner has to agree with the allocation, so that added slots are really booked.
        EXPECT_EQ(p, c.result[0].first == "X" ? 5 : 2);
        req.rsvId = const_cast<char *>("none#1");
        EXPECT_EQ(RsvTimeTbl_modEntrywithAddHosts(t, &req), -1);
        EXPECT_EQ(vqberrno, 311);
        for (char *n : names) free(n);
        rsvtest::freeTable(t);
    }
}

TEST_F(RsvModify, RequestChangesAreCopied) {
    RsvEnt *ent = rsvtest::entry("alice#0", RSV_OPT_USER | RSV_OPT_OPEN | 0x1000, now.c_str(), {"X"}, 2);
    modRsvRequest req{};
    req.options = 0x40000 | RSV_OPT_GROUP | 0x10000 | 0x20000 | 0x100 | 0x8000 | 0x4000;
    req.name = const_cast<char *>("grp");
    req.timeWindow = const_cast<char *>(later.c_str());
    req.description = const_cast<char *>("new");
    RsvEnt_updateWithMod(ent, &req);
    EXPECT_STREQ(ent->name, "grp");
    EXPECT_STREQ(ent->timeWindow, later.c_str());
    // Worked out anew from the changed window, 8:00 to 12:00.
    EXPECT_EQ(ent->duration, 4 * 3600);
    EXPECT_STREQ(ent->description, "new");
    // The group flag replaces the user flag, the open flag and 0x1000 are gone, and 0x8000 from
    // the request is not stored.
    EXPECT_EQ(ent->options, 0x40000 | RSV_OPT_GROUP | 0x10000 | 0x20000 | 0x100 | 0x4000);
    req.options = 0x20000;
    RsvEnt_updateWithMod(ent, &req);
    // A request with 0x20000 alone keeps the group flag and brings the open flag back, while
    // 0x40000, 0x10000, 0x100 and 0x4000 are dropped.
    EXPECT_EQ(ent->options, RSV_OPT_GROUP | 0x20000 | RSV_OPT_OPEN);

    ResAlloc *copy = RsvEnt_DupAllocVector(ent);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy[0].hostName, "X");
    // The host names are copied too, so the vector can be released apart from the entry.
    EXPECT_NE(copy[0].hostName, ent->alloc[0].hostName);
    RsvEnt_freeAllocVector(1, copy);
    // This entry was never put into a table, so the test frees it itself.
    rsvtest::freeEntry(ent);
}

TEST_F(RsvModify, ActiveStateSavesOnlyOnChange) {
    vqtest::TempDir dir;
    std::string state = dir.path() + "/rsv.state";
    // Needs its own table, since the fixture's has no state file to watch.
    RsvTimeTbl *t = RsvTimeTbl_new(state.c_str());
    RsvEnt *ent = rsvtest::entry("alice#0", RSV_OPT_USER, now.c_str(), {"X"}, 2);
    RsvTimeTbl_restoreEntry(t, ent);
    struct stat st {};
    setRsvActive(t, ent);
    EXPECT_EQ(isRsvActive(ent), 1);
    EXPECT_EQ(ent->activeSince, rsvtest::kWed10);
    ASSERT_EQ(stat(state.c_str(), &st), 0);
    // Removed after each save, so that the file can only exist again if the next call writes it.
    unlink(state.c_str());
    setRsvActive(t, ent);
    EXPECT_NE(stat(state.c_str(), &st), 0);  // already active: not saved again
    setRsvInactive(t, ent);
    EXPECT_EQ(isRsvActive(ent), 0);
    EXPECT_EQ(ent->activeSince, 0);
    EXPECT_EQ(stat(state.c_str(), &st), 0);
    unlink(state.c_str());
    setRsvInactive(t, ent);
    EXPECT_NE(stat(state.c_str(), &st), 0);
    rsvtest::freeTable(t);
}

TEST_F(RsvModify, NameTable) {
    hashTable names{};
    h_initTab_(&names, 37);
    RsvTimeTbl_addNameEntry(&names, "gold");
    RsvTimeTbl_addNameEntry(&names, "gold");  // replaced
    RsvTimeTbl_addNameEntry(&names, nullptr);
    hashEnt *e = h_getEnt_(&names, "gold");
    ASSERT_NE(e, nullptr);
    auto *ent = static_cast<RsvEnt *>(e->hData);
    EXPECT_EQ(ent->options, RSV_OPT_RSVNAME);
    ent->numRsvJobs = 1;
    EXPECT_EQ(RsvTimeTbl_removeNameEntry(&names, "gold"), 0);
    // Removal reports 0 although the entry stays, so the return value alone does not tell whether
    // it is gone.
    EXPECT_NE(h_getEnt_(&names, "gold"), nullptr);  // a job still refers to it
    ent->numRsvJobs = 0;
    EXPECT_EQ(RsvTimeTbl_removeNameEntry(&names, "gold"), 0);
    EXPECT_EQ(h_getEnt_(&names, "gold"), nullptr);
    RsvTimeTbl_addNameEntry(&names, "x");
    // A name that is not in the table gives 191.
    EXPECT_EQ(RsvTimeTbl_removeNameEntry(&names, "silver"), 191);
    // Also frees the entry "x", which is still in the table.
    h_freeTab_(&names, rsvtest::freeEntry);
}

}  // namespace
