// Taking hosts or slots away from a reservation.
#include "batch/rsv/rsv_remove.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_entry.h"
#include "tests/batch/rsv/rsv_fixture.h"
#include "tests/support/log_record.h"

namespace {

using rsvtest::jan;

// Every test gets three hosts, an empty reservation table and an empty table of asked hosts. A
// test calls reserve() once, builds a request with req(), and reads the outcome from both the
// entry (allocText) and the planners (peak).
class RsvRemove : public ::testing::Test {
protected:
    void SetUp() override {
        // Wednesday 10 January, so the window on the 11th still lies ahead.
        rsvtest::setClock(rsvtest::kWed10);
        rsvtest::installDaemonHooks();
        for (const char *h : {"X", "Y", "Z"}) rsvtest::hosts()[h] = RsvHostView{16, 8, 0, 0};
        tbl = RsvTimeTbl_new(nullptr);
        h_initTab_(&asked, 7);
        // RsvMod_aHostInTab takes the address of a table pointer, so the fixture keeps one.
        askedPtr = &asked;
    }
    void TearDown() override {
        h_freeTab_(&asked, free);
        rsvtest::freeTable(tbl);
    }
    // A reservation alice#0 on the hosts with their slots.
    RsvEnt *reserve(std::vector<std::pair<const char *, int>> on) {
        // The entry belongs to the table once restored; tests keep the pointer to look into it and
        // do not free it.
        RsvEnt *ent = RsvEnt_new(RSV_OPT_USER, "alice", window.c_str());
        ent->rsvId = strdup("alice#0");
        ent->numAlloc = static_cast<int32_t>(on.size());
        ent->alloc = ResAlloc_new(ent->numAlloc);
        for (size_t i = 0; i < on.size(); i++) {
            ent->alloc[i].hostName = strdup(on[i].first);
            ent->alloc[i].numSlots = on[i].second;
        }
        RsvTimeTbl_restoreEntry(tbl, ent);
        return ent;
    }
    // The options stay 0 and the identifier is the one reserve() gives. The cast is there because
    // the field is not const.
    modRsvRequest req(int min, int max) {
        modRsvRequest r{};
        r.rsvId = const_cast<char *>("alice#0");
        r.procRange = {min, max};
        return r;
    }
    // Hosts in allocation order, each followed by a space: X with 3 slots and Y with 1 give "X:3
    // Y:1 ", trailing space included.
    std::string allocText(const RsvEnt *ent) {
        std::string s;
        for (int i = 0; i < ent->numAlloc; i++)
            s += std::string(ent->alloc[i].hostName) + ":" + std::to_string(ent->alloc[i].numSlots) + " ";
        return s;
    }
    // The highest booking on the host within the window. The walk's amount argument carries the
    // address of p, which Rsv_peakSlot fills in; the 0 after it keeps the walk from adding
    // planners, so looking changes nothing.
    int32_t peak(const char *host) {
        int32_t p = 0;
        ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, host), tbl, host, window.c_str(), 0, Rsv_peakSlot,
                            static_cast<int64_t>(reinterpret_cast<intptr_t>(&p)), 0, nullptr);
        return p;
    }
    RsvTimeTbl *tbl = nullptr;
    hashTable asked{};
    hashTable *askedPtr = nullptr;
    std::string window = std::to_string(jan(11, 8)) + "-" + std::to_string(jan(11, 12));
};

// Two of X's three slots go, the call returns the number removed, and X's planner drops to 1 along
// with the allocation.
TEST_F(RsvRemove, Slots) {
    RsvEnt *ent = reserve({{"X", 3}, {"Y", 1}});
    modRsvRequest r = req(2, 2);
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, nullptr, RSV_RM_SLOTS), 2);
    EXPECT_EQ(allocText(ent), "X:1 Y:1 ");
    EXPECT_EQ(peak("X"), 1);

    // Two slots are left at this point: taking 2 would empty the reservation (317), taking 3 asks
    // for more than it has (190). Neither may change the allocation.
    struct {
        int slots;
        int err;
    } refused[] = {{2, 317}, {3, 190}};
    for (auto c : refused) {
        r = req(c.slots, c.slots);
        EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, nullptr, RSV_RM_SLOTS), -1) << c.slots;
        EXPECT_EQ(vqberrno, c.err) << c.slots;
        EXPECT_EQ(allocText(ent), "X:1 Y:1 ");
    }
    // Even a removable number of slots fails when no reservation has the identifier.
    r = req(1, 1);
    r.rsvId = const_cast<char *>("bob#9");
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, nullptr, RSV_RM_SLOTS), -1);
    EXPECT_EQ(vqberrno, 311);
}

// All of X's slots are in use, which leaves just Y's one to give for a request of 2. The refusal
// is complete: Y's free slot is not taken either.
TEST_F(RsvRemove, OccupiedSlotsStay) {
    RsvEnt *ent = reserve({{"X", 3}, {"Y", 1}});
    ent->alloc[0].usedSlots = 3;
    modRsvRequest r = req(2, 2);
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, nullptr, RSV_RM_SLOTS), -1);
    EXPECT_EQ(vqberrno, 330);
    EXPECT_EQ(allocText(ent), "X:3 Y:1 ");
}

TEST_F(RsvRemove, Hosts) {
    RsvEnt *ent = reserve({{"X", 3}, {"Y", 1}});
    // Asking for X twice succeeds twice but leaves one entry in the table.
    ASSERT_EQ(RsvMod_aHostInTab(&askedPtr, "X"), 0);
    ASSERT_EQ(RsvMod_aHostInTab(&askedPtr, "X"), 0);
    EXPECT_EQ(asked.numEnts, 1);
    EXPECT_EQ(RsvMod_aHostInTab(&askedPtr, "nowhere"), -1);
    EXPECT_EQ(vqberrno, 23);

    // A single slot counted in usedSlots2 is enough to hold the host, just as usedSlots does
    // above.
    ent->alloc[0].usedSlots2 = 1;
    modRsvRequest r = req(0, 0);
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, &asked, RSV_RM_HOSTS), -1);
    EXPECT_EQ(vqberrno, 330);
    ent->alloc[0].usedSlots2 = 0;
    // Removing by host takes the whole share, so the result is X's 3 slots although the request's
    // range is 0.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, &asked, RSV_RM_HOSTS), 3);
    EXPECT_EQ(allocText(ent), "Y:1 ");
    EXPECT_EQ(peak("X"), 0);
    EXPECT_EQ(peak("Y"), 1);

    // Y is all that is left.
    h_freeTab_(&asked, free);
    // Freed and set up again so that X, which has already left the reservation, is not asked for a
    // second time.
    h_initTab_(&asked, 7);
    ASSERT_EQ(RsvMod_aHostInTab(&askedPtr, "Y"), 0);
    // Losing the last host is refused with 317, the code that removing all slots gives too.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, &asked, RSV_RM_HOSTS), -1);
    EXPECT_EQ(vqberrno, 317);
    // Z is not in it.
    h_freeTab_(&asked, free);
    h_initTab_(&asked, 7);
    ASSERT_EQ(RsvMod_aHostInTab(&askedPtr, "Z"), 0);
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, &asked, RSV_RM_HOSTS), -1);
    EXPECT_EQ(vqberrno, 327);
    // No flagged host to remove.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, &asked, RSV_RM_HOSTS | RSV_RM_FLAGGED), -1);
    EXPECT_EQ(vqberrno, 327);
    // Y's share has survived the three refusals above.
    EXPECT_EQ(allocText(ent), "Y:1 ");
}

TEST_F(RsvRemove, AHostThatIsGoneKeepsItsSlots) {
    // W has to exist while the reservation is made and is erased afterwards; the entry still names
    // it.
    rsvtest::hosts()["W"] = RsvHostView{16, 8, 0, 0};
    RsvEnt *ent = reserve({{"W", 2}, {"X", 3}});
    rsvtest::hosts().erase("W");
    // The recorder must be in place before the call that logs the message.
    vqtest::SyslogRecorder log;
    modRsvRequest r = req(1, 1);
    // W comes first in the allocation but is passed over, so the one slot comes from X, which goes
    // from 3 to 2.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &r, nullptr, RSV_RM_SLOTS), 1);
    EXPECT_EQ(allocText(ent), "W:2 X:2 ");
    EXPECT_TRUE(log.has("host <W> reserved by reservation <alice#0> no longer exists"));
}

}  // namespace
