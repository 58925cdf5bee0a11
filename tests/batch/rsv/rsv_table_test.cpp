// Adding and removing reservations in the time table through the host
// program's hooks: just-enough allocation, system reservations, the
// identifier, the name table and the state file written after each change.
#include "batch/rsv/rsv_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <sstream>
#include <string>

#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_modify.h"
#include "tests/batch/rsv/rsv_fixture.h"
#include "tests/support/test_support.h"

namespace {

using rsvtest::jan;

// The window of a one-time reservation, in epoch seconds: "start-end".
std::string once(time_t a, time_t b) { return std::to_string(a) + "-" + std::to_string(b); }

class RsvTable : public ::testing::Test {
protected:
    // The host views and counters are shared between tests and must be emptied before the table is
    // made. The directory is new for each test, so no state file is there at the start.
    void SetUp() override {
        rsvtest::setClock(rsvtest::kWed10);
        rsvtest::installDaemonHooks();
        rsvtest::hosts().clear();
        RsvId_reset();
        tbl = RsvTimeTbl_new((dir.path() + "/rsv.state").c_str());
    }
    void TearDown() override {
        rsvtest::freeTable(tbl);
        RsvId_reset();
        for (auto &list : names)
            for (char *n : list) free(n);
    }
    // A request for `slots` (minimum and maximum) on the named hosts.
    addRsvRequest request(int options, int slots, std::initializer_list<const char *> onHosts) {
        names.emplace_back();
        for (const char *h : onHosts) names.back().push_back(strdup(h));
        addRsvRequest r{};
        r.options = options;
        r.name = const_cast<char *>("alice");
        r.procRange = {slots, slots};
        r.numAskedHosts = static_cast<int32_t>(names.back().size());
        r.askedHosts = names.back().data();
        r.timeWindow = window.data();
        return r;
    }
    // Looks at the fixture's current window only. The callback receives the address of p as an
    // integer, and p stays 0 when nothing is booked.
    int32_t peak(const char *host) {
        int32_t p = 0;
        ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, host), tbl, host, window.c_str(), 0, Rsv_peakSlot,
                            static_cast<int64_t>(reinterpret_cast<intptr_t>(&p)), 0, nullptr);
        return p;
    }
    std::string stateFile() {
        std::ifstream in(dir.path() + "/rsv.state");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    vqtest::TempDir dir;
    RsvTimeTbl *tbl = nullptr;
    std::list<std::vector<char *>> names;  // the asked host names of each request
    std::string window = once(jan(11, 8), jan(11, 12));
};

TEST_F(RsvTable, JustEnoughCandidatesInRequestOrder) {
    rsvtest::hosts()["hA"] = RsvHostView{4, 0, 0, 0};
    rsvtest::hosts()["hB"] = RsvHostView{4, 3, 0, 0};
    rsvtest::hosts()["hC"] = RsvHostView{4, 2, 0, 0};
    rsvtest::hosts()["hD"] = RsvHostView{4, 5, 0, 0};
    // Four slots are wanted. hA has none free and is passed over, hB gives its 3 and hC one of its
    // 2. That is enough, so hD is not touched although it alone could have given all four.
    addRsvRequest req = request(RSV_OPT_USER, 4, {"hA", "hB", "hC", "hD"});
    char *id = RsvTimeTbl_addEntry(tbl, &req);
    ASSERT_NE(id, nullptr) << vqberrno;
    EXPECT_STREQ(id, "alice#0");
    RsvEnt *ent = RsvTimeTbl_getEntry(tbl, id);
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(ent->numAlloc, 2);
    EXPECT_STREQ(ent->alloc[0].hostName, "hB");
    EXPECT_EQ(ent->alloc[0].numSlots, 3);
    EXPECT_STREQ(ent->alloc[1].hostName, "hC");
    EXPECT_EQ(ent->alloc[1].numSlots, 1);
    EXPECT_EQ(peak("hB"), 3);
    EXPECT_EQ(peak("hD"), 0);
    EXPECT_NE(stateFile().find("alice#0 alice " + window + " 2 0 hB 3 hC 1"), std::string::npos) << stateFile();

    // Not enough left for another 4: nothing changes, no identifier used.
    addRsvRequest again = request(RSV_OPT_USER, 9, {"hB", "hC", "hD"});
    EXPECT_EQ(RsvTimeTbl_addEntry(tbl, &again), nullptr);
    EXPECT_EQ(vqberrno, 190);
    EXPECT_EQ(RsvId_getCur("alice"), 0);

    // Removing: unbooked, the name table asked, the state file rewritten.
    RsvTimeTbl_addNameEntry(&rsvtest::nameTable(), id);
    // The calls are counted because the name table is asked even when the identifier is unknown:
    // the failed removal below returns 191 and still adds one call.
    int calls = rsvtest::nameTableCalls();
    EXPECT_EQ(RsvTimeTbl_removeEntry(tbl, "nobody#3"), 191);
    EXPECT_EQ(rsvtest::nameTableCalls(), calls + 1);
    EXPECT_EQ(RsvTimeTbl_removeEntry(tbl, id), 0);
    EXPECT_EQ(RsvTimeTbl_getEntry(tbl, id), nullptr);
    EXPECT_EQ(h_getEnt_(&rsvtest::nameTable(), id), nullptr);
    EXPECT_EQ(peak("hB"), 0);
    EXPECT_EQ(stateFile(), "");
    // The identifier returned by RsvTimeTbl_addEntry is a copy owned by the caller. It is still
    // valid after its entry was removed, as the checks above need, and has to be freed here.
    free(id);
}

TEST_F(RsvTable, SystemReservationTakesEveryFreeSlot) {
    rsvtest::hosts()["h1"] = RsvHostView{4, 8, 0, 0};
    rsvtest::hosts()["h2"] = RsvHostView{4, 4, 0, 0};
    // The request asks for 0 slots and the add fills in the number itself: 8 free on h1 and 4 on
    // h2 give 12, written back into the caller's request. Without a name, the identifier is built
    // from "system".
    addRsvRequest req = request(RSV_OPT_SYSTEM, 0, {"h1", "h2"});
    req.name = nullptr;
    char *id = RsvTimeTbl_addEntry(tbl, &req);
    ASSERT_NE(id, nullptr) << vqberrno;
    EXPECT_STREQ(id, "system#0");
    EXPECT_EQ(req.procRange.minNumProcs, 12);
    RsvEnt *ent = RsvTimeTbl_getEntry(tbl, id);
    ASSERT_EQ(ent->numAlloc, 2);
    // Only the sum is checked, so the order of the two hosts is left open.
    EXPECT_EQ(ent->alloc[0].numSlots + ent->alloc[1].numSlots, 12);
    // A second system reservation meets reserved slots.
    addRsvRequest more = request(RSV_OPT_SYSTEM, 0, {"h2"});
    EXPECT_EQ(RsvTimeTbl_addEntry(tbl, &more), nullptr);
    EXPECT_EQ(vqberrno, 190);
    free(id);
}

TEST_F(RsvTable, OneEntryPerIdentifier) {
    rsvtest::hosts()["hA"] = RsvHostView{4, 8, 0, 0};
    char gold[] = "gold";
    // With RSV_OPT_RSVNAME the given name is the whole identifier, with no '#' and number added.
    addRsvRequest first = request(RSV_OPT_USER | RSV_OPT_RSVNAME, 3, {"hA"});
    first.rsvName = gold;
    char *id = RsvTimeTbl_addEntry(tbl, &first);
    ASSERT_NE(id, nullptr) << vqberrno;
    EXPECT_STREQ(id, "gold");
    RsvEnt *held = RsvTimeTbl_getEntry(tbl, "gold");
    // The same name again is refused and books nothing.
    addRsvRequest second = request(RSV_OPT_USER | RSV_OPT_RSVNAME, 3, {"hA"});
    second.rsvName = gold;
    // Cleared first, so that the 321 must come from this call. hA has 8 free slots and 3 are
    // taken, so there would be room for the second request; it fails on its name alone.
    vqberrno = 0;
    EXPECT_EQ(RsvTimeTbl_addEntry(tbl, &second), nullptr);
    EXPECT_EQ(vqberrno, 321);
    // The same pointer means that the first entry was neither replaced nor rebuilt.
    EXPECT_EQ(RsvTimeTbl_getEntry(tbl, "gold"), held);
    EXPECT_EQ(peak("hA"), 3);
    EXPECT_EQ(RsvTimeTbl_removeEntry(tbl, "gold"), 0);
    EXPECT_EQ(peak("hA"), 0);
    EXPECT_EQ(stateFile(), "");
    free(id);
}

TEST_F(RsvTable, ADescriptionEndsNoLine) {
    rsvtest::hosts()["hA"] = RsvHostView{4, 8, 0, 0};
    char forged[] = "x\n9.11 0 4 system#7 system 0:0:0-0:0:0 1 0 hA 8 root \"\" 0 0";
    addRsvRequest req = request(RSV_OPT_USER, 3, {"hA"});
    req.description = forged;
    vqberrno = 0;
    // Adding is stricter than writing the state file: a newline in the description is refused with
    // 35, not turned into a blank. The -1 below shows that the check comes before an identifier is
    // used up.
    EXPECT_EQ(RsvTimeTbl_addEntry(tbl, &req), nullptr);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(peak("hA"), 0);
    EXPECT_EQ(RsvId_getCur("alice"), -1);
    addRsvRequest split = request(RSV_OPT_USER, 3, {"hA"});
    split.name = const_cast<char *>("al ice");
    EXPECT_EQ(RsvTimeTbl_addEntry(tbl, &split), nullptr);
    EXPECT_EQ(vqberrno, 35);

    // A change of description holding one keeps the old description.
    addRsvRequest plain = request(RSV_OPT_USER, 3, {"hA"});
    char *id = RsvTimeTbl_addEntry(tbl, &plain);
    ASSERT_NE(id, nullptr) << vqberrno;
    RsvEnt *ent = RsvTimeTbl_getEntry(tbl, id);
    ent->description = strdup("old");
    modRsvRequest mod{};
    mod.options = 0x8000;
    mod.description = forged;
    // The update returns nothing that is looked at here, so the refusal shows only in the
    // description that stays.
    RsvEnt_updateWithMod(ent, &mod);
    EXPECT_STREQ(ent->description, "old");
    char fresh[] = "new text";
    mod.description = fresh;
    RsvEnt_updateWithMod(ent, &mod);
    EXPECT_STREQ(ent->description, "new text");
    free(id);
}

TEST_F(RsvTable, AWindowBeyondThePlannersIsRefused) {
    // The clock's Sunday is 7 January 2024: windows may end in the week of
    // 1 January 2034, not in the week after nor in the year 9999.
    rsvtest::hosts()["hA"] = RsvHostView{4, 8, 0, 0};
    // 2020291200 is Sunday 8 January 2034 at 0:00 UTC, the first moment after the last week
    // allowed. The other value lies in the last days of the year 9999.
    for (time_t end : {time_t{2020291200}, time_t{253402214399}}) {
        window = once(jan(11, 8), end);
        addRsvRequest req = request(RSV_OPT_USER, 3, {"hA"});
        vqberrno = 0;
        EXPECT_EQ(RsvTimeTbl_addEntry(tbl, &req), nullptr) << end;
        EXPECT_EQ(vqberrno, 36) << end;
        // Still one planner: the window is refused before planners are made for its weeks, so a
        // far end costs no memory.
        EXPECT_EQ(RsvTimeTbl_getPlannerList(tbl, "hA")->numEnts, 1) << end;
    }
    // One second earlier is Saturday 7 January 2034 at 23:59:59, which still belongs to the last
    // week and is accepted.
    window = once(jan(11, 8), 2020291200 - 1);
    addRsvRequest req = request(RSV_OPT_USER, 3, {"hA"});
    char *id = RsvTimeTbl_addEntry(tbl, &req);
    ASSERT_NE(id, nullptr) << vqberrno;
    EXPECT_EQ(peak("hA"), 3);
    free(id);
}

}  // namespace
