// The reservation information reply and finish record built from a time
// table, with the host program's hosts and jobs.
#include "batch/rsv/rsv_info.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/events/rsv_finish.h"
#include "batch/rsv/rsv_entry.h"
#include "tests/batch/rsv/rsv_fixture.h"

namespace {

using rsvtest::jan;

// Each test starts with an empty time table that has no state file, on a clock fixed at 10 January
// 10:00. The host and job maps of the fixture header are static and are not emptied between tests,
// so a test sets the hosts and jobs it relies on itself.
class RsvInfo : public ::testing::Test {
protected:
    void SetUp() override {
        rsvtest::setClock(rsvtest::kWed10);
        // Installed again for each test, because the reply test switches to the smaller hook set
        // halfway through.
        rsvtest::installDaemonHooks();
        tbl = RsvTimeTbl_new(nullptr);
    }
    // Frees the restored entries along with the table, so a test must not free an entry it has
    // handed over.
    void TearDown() override { rsvtest::freeTable(tbl); }
    // Creates the job list on first use and raises numRsvJobs with each node, so that the count
    // matches the list length.
    static void attach(RsvEnt *ent, int64_t jobId) {
        if (ent->rsvJobs == nullptr) ent->rsvJobs = listCreate("jobs");
        auto *n = static_cast<RsvJobNode *>(calloc(1, sizeof(RsvJobNode)));
        n->jobId = jobId;
        listInsertEntryAtBack(ent->rsvJobs, n);
        ent->numRsvJobs++;
    }
    RsvTimeTbl *tbl = nullptr;
};

TEST_F(RsvInfo, ReplyCountsJobSlotsAndReportsLostHosts) {
    {
        // Starts at -1 so that the 0 checked below must have been written by the call, even for an
        // empty table.
        rsvInfoReply reply{-1, nullptr};
        ASSERT_EQ(RsvTimeTbl_ToRsvInfoReply(tbl, &reply), 0);
        EXPECT_EQ(reply.numRsvs, 0);
        EXPECT_EQ(reply.rsvInfo, nullptr);
    }
    rsvtest::hosts()["h1"] = RsvHostView{16, 8, 0, 0};
    rsvtest::hosts()["h2"] = RsvHostView{4, 4, 0, 0};
    // The host "gone" is not in the host map, so its lookup returns null while the entry still
    // holds 4 slots there.
    RsvEnt *ent = rsvtest::entry("alice#1", RSV_OPT_USER | RSV_OPT_RECURRING, "8:0-9:0", {"h1", "h2", "gone"}, 4);
    // The reply adds both counters: 3 + 1 gives the 4 expected in numUsedProcs.
    ent->alloc[0].usedSlots = 3;
    ent->alloc[0].usedSlots2 = 1;
    strcpy(ent->creator, "bob");
    rsvtest::disable(ent, rsvtest::day(2024, 1, 11), rsvtest::day(2024, 1, 11));
    rsvtest::disable(ent, rsvtest::day(2024, 1, 18), rsvtest::day(2024, 1, 19));
    const RsvHostView *h1 = rsvtest::getHost("h1"), *h2 = rsvtest::getHost("h2");
    // One element per job slot: three on h1 and one on h2. The array is static because the job map
    // still points to it after the test ends.
    static const RsvHostView *running[] = {h1, h1, h1, h2};
    rsvtest::jobs()[101] = RsvJobView{0x04, 4, running, 0};
    // Shares the host array of job 101. If its slots were counted too, h1 would show 6 job slots
    // instead of 3.
    rsvtest::jobs()[102] = RsvJobView{0x01, 4, running, 0};  // pending
    attach(ent, 101);
    attach(ent, 102);
    RsvTimeTbl_restoreEntry(tbl, ent);

    rsvInfoReply reply{};
    ASSERT_EQ(RsvTimeTbl_ToRsvInfoReply(tbl, &reply), 0);
    ASSERT_EQ(reply.numRsvs, 1);
    const rsvInfoEnt &e = reply.rsvInfo[0];
    EXPECT_STREQ(e.rsvId, "alice#1");
    ASSERT_EQ(e.numRsvHosts, 3);
    EXPECT_STREQ(e.rsvHosts[0].host, "h1");
    EXPECT_EQ(e.rsvHosts[0].hostCpus, 16);
    EXPECT_EQ(e.rsvHosts[0].hostMaxJobs, 8);
    EXPECT_EQ(e.rsvHosts[0].numUsedProcs, 4);
    EXPECT_EQ(e.rsvHosts[0].numJobSlots, 3);
    EXPECT_EQ(e.rsvHosts[1].numJobSlots, 1);
    // An unknown host keeps its place and its 4 reserved slots in the reply, but under a
    // substitute name and with no CPUs.
    EXPECT_STREQ(e.rsvHosts[2].host, "lost_and_found");
    EXPECT_EQ(e.rsvHosts[2].hostCpus, 0);
    EXPECT_EQ(e.rsvHosts[2].numRsvProcs, 4);
    ASSERT_EQ(e.numRsvJobs, 2);
    EXPECT_EQ(e.jobIds[1], 102);
    EXPECT_EQ(e.jobStatus[0], 0x04);
    EXPECT_EQ(e.jobStatus[1], 0x01);
    ASSERT_NE(e.disabledDurations, nullptr);
    EXPECT_STREQ(e.disabledDurations[0], "Thu Jan 11 2024");
    EXPECT_STREQ(e.disabledDurations[1], "Thu Jan 18 2024 - Fri Jan 19 2024");
    // A null pointer ends the list: two texts, then null at index 2.
    EXPECT_EQ(e.disabledDurations[2], nullptr);
    EXPECT_STREQ(e.creator, "bob");
    EXPECT_EQ(e.description, nullptr);
    RsvInfoReply_destroy(&reply);
    EXPECT_EQ(reply.rsvInfo, nullptr);

    // A remote reservation keeps its host names and shows no jobs; without
    // the job hook the identifiers are still listed.
    RsvEnt *remote = rsvtest::entry("bob#2@clB", RSV_OPT_USER, "1-2", {"far"}, 2, "bob");
    // With a job attached, the 0 expected in numRsvJobs shows that the reply leaves it out, not
    // that there was none.
    attach(remote, 7);
    RsvTimeTbl_restoreEntry(tbl, remote);
    // This set has no getJob, so job 101 is still listed but its status becomes 0.
    rsvtest::installHooks();
    ASSERT_EQ(RsvTimeTbl_ToRsvInfoReply(tbl, &reply), 0);
    ASSERT_EQ(reply.numRsvs, 2);
    for (int i = 0; i < 2; i++) {
        const rsvInfoEnt &r = reply.rsvInfo[i];
        // Entries are found by identifier, since the order in which the table yields them is not
        // relied on.
        if (strcmp(r.rsvId, "bob#2@clB") == 0) {
            EXPECT_STREQ(r.rsvHosts[0].host, "far");
            EXPECT_EQ(r.numRsvJobs, 0);
        } else {
            EXPECT_EQ(r.jobIds[0], 101);
            EXPECT_EQ(r.jobStatus[0], 0);
        }
    }
    RsvInfoReply_destroy(&reply);
    RsvInfoEnt_destroy(nullptr);
}

TEST_F(RsvInfo, FinishRecordDuration) {
    std::string w = std::to_string(jan(10, 10)) + "-" + std::to_string(jan(10, 12));
    RsvEnt *ent = rsvtest::entry("alice#0", RSV_OPT_USER, w.c_str(), {"h1", "h2"}, 2);
    ent->activeSince = jan(10, 10);
    ent->creationTime = 1700000000;
    ent->uid = 1001;
    RsvTimeTbl_restoreEntry(tbl, ent);
    // The window runs from 10:00 to 12:00 and the reservation is active from 10:00. At 12:30 the
    // duration stops at the window's end, 7200 seconds; at 11:00 it is the 3600 elapsed so far.
    for (auto [now, duration] : {std::pair<time_t, time_t>{jan(10, 12, 30), 7200}, {jan(10, 11), 3600}}) {
        rsvtest::setClock(now);
        rsvFinishLog rec{};
        ASSERT_EQ(fillRsvFinishLog(&rec, tbl, "alice#0"), 0);
        EXPECT_EQ(rec.duration, duration);
        EXPECT_EQ(rec.rsvReqTime, 1700000000);
        EXPECT_EQ(rec.uid, 1001);
        ASSERT_EQ(rec.numReses, 2);
        EXPECT_STREQ(rec.alloc[1].resName, "h2");
        EXPECT_EQ(rec.alloc[1].count, 2);
        freeRsvFinishLog(&rec);
    }
    // Without an active start there is nothing to measure from, so the duration is 0.
    ent->activeSince = 0;
    rsvFinishLog rec{};
    ASSERT_EQ(fillRsvFinishLog(&rec, tbl, "alice#0"), 0);
    EXPECT_EQ(rec.duration, 0);
    freeRsvFinishLog(&rec);
    // An unknown identifier and a null record are both refused with -1.
    EXPECT_EQ(fillRsvFinishLog(&rec, tbl, "zz#1"), -1);
    EXPECT_EQ(fillRsvFinishLog(nullptr, tbl, "alice#0"), -1);
}

TEST_F(RsvInfo, JobMarksAndRequestText) {
    rsvtest::jobs()[5] = RsvJobView{};
    setJobRsvInActive(5, 1);
    EXPECT_EQ(rsvtest::jobs()[5].rsvState, 0x2);
    // Runs on the state left by the call above, so the mark goes from 0 to 0x2 and then to 0x3.
    setJobRsvInActive(5, 0);
    EXPECT_EQ(rsvtest::jobs()[5].rsvState, 0x3);
    setJobRsvInActive(6, 1);  // unknown: nothing

    addRsvRequest req{};
    req.options = 9;
    req.name = const_cast<char *>("alice");
    req.procRange = {2, 4};
    req.numAskedHosts = 3;
    req.timeWindow = const_cast<char *>("8:0-9:0");
    EXPECT_STREQ(RsvReq_ToString(&req), "options(9) name(alice) procRange(2, 4), askedHosts(3) timeWindow(8:0-9:0)");
    std::string longName(2000, 'n');
    req.name = longName.data();
    // A name of 2000 characters does not fit: the text is cut to 1023 characters plus the
    // terminator.
    EXPECT_EQ(strlen(RsvReq_ToString(&req)), 1023u);
}

}  // namespace
