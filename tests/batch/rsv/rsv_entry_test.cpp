// Reservation entries, identifiers and the time table's own operations,
// with a fixture host program behind the hooks.
#include "batch/rsv/rsv_entry.h"

#include <string>

#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_exec_cmd.h"
#include "batch/rsv/rsv_table.h"
#include "tests/batch/rsv/rsv_fixture.h"
#include "tests/support/log_record.h"

namespace {

void put(RsvTimeTbl *tbl, const char *name, const char *id) {
    RsvEnt *ent = RsvEnt_new(RSV_OPT_USER, name, "100-200");
    ent->rsvId = strdup(id);
    h_addEnt_(&tbl->rsvTab, id, nullptr)->hData = ent;
}

std::string newId(RsvTimeTbl *tbl, const char *name, int options = RSV_OPT_USER,
                  const char *rsvName = nullptr) {
    addRsvRequest req{};
    req.options = options;
    req.name = const_cast<char *>(name);
    req.rsvName = const_cast<char *>(rsvName);
    char *id = RsvId_new(tbl, &req);
    std::string out = id != nullptr ? id : "(null)";
    free(id);
    return out;
}

class RsvEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        rsvtest::setClock(rsvtest::kWed10);
        rsvtest::installHooks();
        rsvtest::maxIds() = 0;
        tbl = RsvTimeTbl_new(nullptr);
    }
    void TearDown() override {
        rsvtest::freeTable(tbl);
        RsvId_reset();
        rsvtest::hosts().clear();
    }
    RsvTimeTbl *tbl = nullptr;
};

TEST_F(RsvEntryTest, NewEntryAndRelease) {
    RsvEnt *ent = RsvEnt_new(RSV_OPT_USER | RSV_OPT_RECURRING, "alice", "22:0-6:0");
    ASSERT_NE(ent, nullptr);
    EXPECT_STREQ(ent->version, "9.11");
    EXPECT_EQ(ent->creationTime, rsvtest::kWed10);
    EXPECT_EQ(ent->activeSince, 0);
    EXPECT_EQ(ent->state, 0);
    EXPECT_EQ(ent->duration, 8 * 3600);
    EXPECT_STREQ(ent->nextInstance, "");
    EXPECT_EQ(ent->numAlloc, 0);
    EXPECT_EQ(ent->rsvJobs, nullptr);
    EXPECT_EQ(ent->rsvId, nullptr);

    // Everything the entry owns goes with RsvEnt_destroy.
    ent->alloc = ResAlloc_new(2);
    ent->numAlloc = 2;
    ent->alloc[0].hostName = strdup("hostA");
    ent->alloc[1].hostName = strdup("hostB");
    ASSERT_EQ(vqb_parseRsvExecOption("pre[shift=5]=/bin/true", &ent->execCmd), 0);
    ent->rsvJobs = listCreate("jobs");
    auto *job = static_cast<RsvJobNode *>(calloc(1, sizeof(RsvJobNode)));
    job->jobId = 42;
    listInsertEntryAtBack(ent->rsvJobs, job);
    int64_t want = 42, other = 43;
    EXPECT_EQ(listSearchEntry(ent->rsvJobs, &want, jobListRsvId_equal, 0), job);
    EXPECT_EQ(listSearchEntry(ent->rsvJobs, &other, jobListRsvId_equal, 0), nullptr);
    rsvtest::disable(ent, rsvtest::day(2024, 1, 1), rsvtest::day(2024, 1, 2));
    ent->description = strdup("maintenance");
    // The entry's one size routine reads this record: 48, the seven texts
    // (12 + 8 + 12 + 16 + 8 + 20 + 8), two hosts (2 x 28), one disabled
    // duration (12) and the command (16 + 4 + 8 + 4).
    EXPECT_EQ(xdrsize_RsvEnt(ent), 48u + 84 + 56 + 12 + 32);
    RsvEnt_destroy(ent);
    EXPECT_EQ(ent->alloc, nullptr);
    EXPECT_EQ(ent->execCmd, nullptr);
    EXPECT_EQ(ent->disabledDurations, nullptr);
    free(ent);
    EXPECT_EQ(ResAlloc_new(0), nullptr);
}

TEST_F(RsvEntryTest, IdentifierPaths) {
    struct Case {
        const char *state;
        const char *stateFile;
        const char *idFile;
    } cases[] = {
        {"/var/spool/rsv/state.dat", "/var/spool/rsv/state.dat", "/var/spool/rsv/state.ids"},
        {"/var/spool/rsv.d/state", "/var/spool/rsv.d/state", "/var/spool/rsv.ids"},
        {"/var/spool/rsv/state", "/var/spool/rsv/state", ""},
        {"/x/state.", "/x/state.", "/x/state.ids"},
        {nullptr, "", ""},
    };
    for (const Case &c : cases) {
        RsvTimeTbl *t = RsvTimeTbl_new(c.state);
        EXPECT_STREQ(t->stateFile, c.stateFile);
        EXPECT_STREQ(t->idFile, c.idFile);
        rsvtest::freeTable(t);
    }
    // A path of any length keeps the rule.
    std::string longPath = "/" + std::string(3000, 'd') + "/state.dat";
    RsvTimeTbl *t = RsvTimeTbl_new(longPath.c_str());
    EXPECT_EQ(std::string(t->idFile), longPath.substr(0, longPath.size() - 3) + "ids");
    rsvtest::freeTable(t);
}

TEST_F(RsvEntryTest, IdentifiersSkipNumbersInUse) {
    EXPECT_EQ(newId(tbl, "bob"), "bob#0");
    EXPECT_EQ(newId(tbl, "carol", RSV_OPT_SYSTEM), "system#0");

    put(tbl, "alice", "alice#0");
    put(tbl, "alice", "alice#1");
    put(tbl, "alice", "alice#3");
    RsvId_setCur("alice#0");
    EXPECT_EQ(newId(tbl, "alice"), "alice#2");
    EXPECT_EQ(RsvId_getCur("alice"), 2);
    // A named request returns the name and still moves the counter.
    EXPECT_EQ(newId(tbl, "alice", RSV_OPT_USER | RSV_OPT_RSVNAME, "maint"), "maint");
    EXPECT_EQ(RsvId_getCur("alice"), 4);

    // Identifiers of another name sharing the prefix are looked up whole.
    put(tbl, "al", "al#5");
    RsvId_setCur("alice#3");
    EXPECT_EQ(newId(tbl, "alice"), "alice#4");

    RsvId_setCur("nohash");
    EXPECT_EQ(RsvId_getCur("nohash"), -1);
}

TEST_F(RsvEntryTest, IdentifierMaximum) {
    // Out-of-range maxima fall back to 100: counting wraps after 99.
    for (int max : {0, 20000, -5}) {
        rsvtest::maxIds() = max;
        RsvId_setCur("dave#99");
        EXPECT_EQ(newId(tbl, "dave"), "dave#0") << max;
    }
    vqtest::SyslogRecorder log;
    rsvtest::maxIds() = 2;
    put(tbl, "alice", "alice#0");
    put(tbl, "alice", "alice#1");
    RsvId_setCur("alice#1");
    EXPECT_EQ(newId(tbl, "alice"), "(null)");
    EXPECT_TRUE(
        log.has("RsvId_new: Too many reservations for <alice> in the system; can't accept any new "
                "reservatoin for the moment"));
    EXPECT_EQ(RsvId_getCur("alice"), 1);
}

TEST_F(RsvEntryTest, RestoreReplaceAndHostChecks) {
    RsvEnt *ent =
        rsvtest::entry("alice#7", RSV_OPT_USER | RSV_OPT_RECURRING, "1:8:0-1:12:0", {"hostA", "hostB"}, 6);
    RsvTimeTbl_restoreEntry(tbl, ent);
    EXPECT_EQ(RsvTimeTbl_getEntry(tbl, "alice#7"), ent);
    EXPECT_EQ(RsvId_getCur("alice"), 7);
    EXPECT_EQ(newId(tbl, "alice"), "alice#8");

    // An entry without allocation is neither booked nor entered.
    RsvEnt *bare = rsvtest::entry("alice#9", RSV_OPT_USER, "100-200", {}, 0);
    RsvTimeTbl_restoreEntry(tbl, bare);
    EXPECT_EQ(RsvTimeTbl_getEntry(tbl, "alice#9"), nullptr);
    rsvtest::freeEntry(bare);
    RsvTimeTbl_restoreEntry(tbl, nullptr);

    RsvEnt *repl = rsvtest::entry("alice#7", RSV_OPT_USER, "100-200", {"hostA"}, 1);
    EXPECT_EQ(RsvTimeTbl_replaceEntry(tbl, "alice#7", repl), 0);
    EXPECT_EQ(RsvTimeTbl_getEntry(tbl, "alice#7"), repl);
    RsvEnt *stray = rsvtest::entry("x#1", RSV_OPT_USER, "100-200", {}, 0);
    EXPECT_EQ(RsvTimeTbl_replaceEntry(tbl, "x#1", stray), -1);
    rsvtest::freeEntry(stray);

    // hostA allows 4 slots, hostB is unlimited, hostC is gone; the planners
    // still hold the 6 booked slots.
    rsvtest::hosts()["hostA"] = RsvHostView{8, 4, 0, 0};
    rsvtest::hosts()["hostB"] = RsvHostView{8, 2147483647, 0, 0};
    repl->alloc[0].hostName[4] = 'C';  // the replacement names hostC
    vqtest::SyslogRecorder log;
    RsvTimeTbl_checkEntries(tbl);
    EXPECT_TRUE(
        log.has("RsvTimeTbl_checkEntries: host <hostC> reserved by reservation <alice#7> not longer exists. "
                "Configuration changed?"));
    EXPECT_TRUE(
        log.has("RsvTimeTbl_checkHost: host <hostA> has been over-reserved by advance reservations, some "
                "jobs may not be able to start.  Use qzbook(1) command to check the reservations"));
    EXPECT_FALSE(log.has("host <hostB> has been over-reserved"));
    log.clear();
    rsvtest::hosts()["hostA"].maxJobs = 6;
    RsvTimeTbl_checkHost(tbl, "hostA");
    RsvTimeTbl_checkHost(tbl, "unknown");
    EXPECT_FALSE(log.has("over-reserved"));

    // Without a host hook the checks report an internal error.
    RsvMod mod{};
    RsvMod_init(&mod);
    vqberrno = 0;
    RsvTimeTbl_checkEntries(tbl);
    EXPECT_EQ(vqberrno, 52);
}

}  // namespace
