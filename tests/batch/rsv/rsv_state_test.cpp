// The state line of an entry, its reading back (current and older forms,
// damaged lines), the state file writer and the identifier file.
#include "batch/rsv/rsv_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/rsv/rsv_entry.h"
#include "tests/batch/rsv/rsv_fixture.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace {

// The fields in order are version, creation time, options, identifier, name, window, number of
// hosts, uid, a host and slot pair for each host, creator, quoted description, number of disabled
// durations and active since. The cases below damage or leave out these fields one at a time, so a
// change of the order has to be carried through all of them.
const char *kGolden = "9.11 1700000000 1 alice#0 alice 1735682400-1735696800 2 1001 hostA 4 hostB 2 bob \"\" 0 0";

// A file that cannot be opened reads as an empty string, so comparing with "" does not tell a
// missing file from an empty one.
std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes over the string from RsvEnt_ToString and frees it. A null result becomes "(null)", because
// building a std::string from a null pointer is undefined; a refused entry then shows up as a
// failed comparison.
std::string lineOf(const RsvEnt *ent) {
    char *t = RsvEnt_ToString(ent);
    std::string s = t != nullptr ? t : "(null)";
    free(t);
    return s;
}

class RsvState : public ::testing::Test {
protected:
    // The identifier counters outlive a single test, so they are reset both before and after each
    // one. A counter left behind would change the identifier file that a later test compares byte
    // for byte.
    void SetUp() override {
        rsvtest::setClock(rsvtest::kWed10);
        rsvtest::installHooks();
        RsvId_reset();
    }
    void TearDown() override { RsvId_reset(); }

    // Builds the entry that kGolden spells out. The fixture puts 4 slots on each host, so the
    // second is lowered to 2 to make a swapped or repeated pair visible. The caller must free the
    // entry or hand it to a table.
    static RsvEnt *golden() {
        RsvEnt *e = rsvtest::entry("alice#0", RSV_OPT_USER, "1735682400-1735696800", {"hostA", "hostB"}, 4);
        e->alloc[1].numSlots = 2;
        e->creationTime = 1700000000;
        e->uid = 1001;
        strcpy(e->creator, "bob");
        return e;
    }
    vqtest::TempDir dir;
};

TEST_F(RsvState, GoldenLineAndRoundTrip) {
    RsvEnt *e = golden();
    EXPECT_EQ(lineOf(e), kGolden);

    // Everything else filled: a quoted description, durations, active since,
    // and times beyond 2038.
    e->description = strdup("say \"hi\" now");
    e->options = RSV_OPT_USER | RSV_OPT_RECURRING;
    // A day is written as day of the month, day of the week, month from 0 and year. Saturday 10
    // February 2024 thus becomes "10 6 1 2024", and a duration of a single day writes the same
    // four numbers twice.
    rsvtest::disable(e, rsvtest::day(2024, 1, 1), rsvtest::day(2024, 1, 3));
    rsvtest::disable(e, rsvtest::day(2024, 2, 10), rsvtest::day(2024, 2, 10));
    e->activeSince = 4102444800;  // 2100
    e->creationTime = 4102444000;
    std::string line = lineOf(e);
    EXPECT_EQ(line,
              "9.11 4102444000 9 alice#0 alice 1735682400-1735696800 2 1001 hostA 4 hostB 2 bob "
              "\"say \"\"hi\"\" now\" 2 1 1 0 2024 3 3 0 2024 10 6 1 2024 10 6 1 2024 4102444800");
    RsvEnt *back = RsvEnt_newByString(line.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->description, "say \"hi\" now");
    EXPECT_EQ(back->activeSince, 4102444800);
    // The line has no duration field, so the reader has to work it out: 1735696800 - 1735682400 =
    // 14400 seconds.
    EXPECT_EQ(back->duration, 14400);
    // Writing the entry read back must give the same line again, which also covers the fields not
    // compared one by one above.
    EXPECT_EQ(lineOf(back), line);
    rsvtest::freeEntry(back);
    rsvtest::freeEntry(e);
}

TEST_F(RsvState, OlderForms) {
    vqtest::SyslogRecorder log;
    // This older form lacks the uid: the host name follows the host count directly, although the
    // version already says 9.11. The reader has to notice this from the fields themselves; it sets
    // uid 0 and logs it.
    RsvEnt *e = RsvEnt_newByString("9.11 1700000000 1 alice#0 alice 1-2 1 hostA 4 bob \"\" 0 0");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->uid, 0);
    EXPECT_TRUE(log.has("has the old format"));
    // Written again, the entry takes the current form, with the uid 0 now standing between the
    // host count and the first host.
    EXPECT_EQ(lineOf(e), "9.11 1700000000 1 alice#0 alice 1-2 1 0 hostA 4 bob \"\" 0 0");
    rsvtest::freeEntry(e);

    // A 5.0 line ends after the hosts. The creator comes back empty and the version is raised to
    // 9.11, so the entry no longer carries the number of the form it was read from.
    e = RsvEnt_newByString("5.0 1700000000 1 alice#0 alice 1-2 1 7 hostA 4");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->version, "9.11");
    EXPECT_STREQ(e->creator, "");
    rsvtest::freeEntry(e);
    // A 7.0 line ends with the creator, and the description stays null.
    e = RsvEnt_newByString("7.0 1700000000 1 alice#0 alice 1-2 1 7 hostA 4 carol");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->creator, "carol");
    EXPECT_EQ(e->description, nullptr);
    rsvtest::freeEntry(e);

    // The recorder still holds the messages of the lines above, so it is cleared first. The same
    // fields that make a whole 7.0 line count as missing data under 9.11, yet the entry is still
    // returned.
    log.clear();
    e = RsvEnt_newByString("9.11 1700000000 1 alice#0 alice 1-2 1 7 hostA 4 carol");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(log.has("missing data for reservation <alice#0>"));
    rsvtest::freeEntry(e);
}

// A line is refused as a whole: no entry comes back, and so there is nothing to free. The first
// case announces three hosts but carries two pairs, so the third pair would fall on bob and the
// quoted text, where a slot count must stand. A negative count and one of 2000000000 for a single
// pair are refused as well.
TEST_F(RsvState, DamagedLinesAreRefused) {
    // Each of these texts is longer than the reader accepts for its field: an identifier of 1024
    // characters, a creator of 40 and a window of 80.
    std::string longId(1024, 'i'), longCreator(40, 'c'), longWindow(80, '1');
    struct {
        std::string line;
        const char *message;
    } cases[] = {
        {"9.11 1700000000 1 alice#0 alice 1-2 3 7 hostA 4 hostB 2 bob \"\" 0 0", "6112"},
        {"9.11 1700000000 1 alice#0 alice 1-2 -1 7 bob \"\" 0 0", "6112"},
        {"9.11 1700000000 1 alice#0 alice 1-2 2000000000 7 h 1", "6112"},
        {"9.11 1700000000 1 " + longId + " alice 1-2 0 7 bob \"\" 0 0", "6111"},
        {"9.11 1700000000 1 a#0 alice " + longWindow + " 0 7 bob \"\" 0 0", "6111"},
        {"9.11 1700000000 1 a#0 alice 1-2 0 7 " + longCreator + " \"\" 0 0", "6113"},
        {"9.11 1700000000 1 a#0 alice 1-2 0 7 bob \"\" 2 1 1 0 2024 3 3 0 2024", "6113"},
        {"9.11 1700000000 1 a#0 alice 1-2 0 7 bob \"\" x 0", "6113"},
        {"9.11 1700000000 1 a#0 alice 1-2 0 7 bob \"\" 0", "6113"},
        {"9.11 99999999999999999999 1 a#0 alice 1-2 0 7 bob \"\" 0 0", "6111"},
        // Calendar days out of range: no field is taken as it stands.
        {"9.11 1700000000 9 a#0 alice 1-2 0 7 bob \"\" 1 1 1 0 2024 2147483647 3 0 2024 0", "6113"},
        {"9.11 1700000000 9 a#0 alice 1-2 0 7 bob \"\" 1 1 1 0 -2147483648 3 3 0 2024 0", "6113"},
        {"9.11 1700000000 9 a#0 alice 1-2 0 7 bob \"\" 1 1 1 12 2024 3 3 0 2024 0", "6113"},
        {"9.11 1700000000 9 a#0 alice 1-2 0 7 bob \"\" 1 1 7 0 2024 3 3 0 2024 0", "6113"},
        {"9.11 1700000000 9 a#0 alice 1-2 0 7 bob \"\" 1 0 1 0 2024 3 3 0 2024 0", "6113"},
        {"9.11 1700000000 9 a#0 alice 1-2 0 7 bob \"\" 1 1 1 0 2024 3 3 0 10000 0", "6113"},
        {"9.11 1700000000", "6111"},
        {"", "6111"},
    };
    // (The log drops a line that repeats the one before: neighbours differ.)
    for (const auto &c : cases) {
        // A new recorder for each case makes sure the message belongs to this line and not to one
        // before it.
        vqtest::SyslogRecorder log;
        EXPECT_EQ(RsvEnt_newByString(c.line.c_str()), nullptr) << c.line;
        EXPECT_TRUE(log.has("has the wrong format")) << c.line;
    }
    EXPECT_EQ(RsvEnt_newByString(nullptr), nullptr);
}

TEST_F(RsvState, StateFileIsReplacedWholeAndSkipsRemoteEntries) {
    std::string state = dir.path() + "/rsv.state";
    RsvTimeTbl *tbl = RsvTimeTbl_new(state.c_str());
    rsvtest::hosts()["hostA"] = RsvHostView{8, 8, -1, 0};
    rsvtest::hosts()["hostB"] = RsvHostView{8, 8, -1, 0};
    // The entry belongs to the table from here on. Neither this one nor the remote one is freed in
    // the test; freeTable at the end takes care of both.
    RsvTimeTbl_restoreEntry(tbl, golden());
    RsvEnt *remote = golden();
    // Only the identifier differs from the golden entry. The part from '@' on makes the
    // reservation a remote one, which is left out of the state file, though its number still sets
    // the counter of bob.
    free(remote->rsvId);
    remote->rsvId = strdup("bob#1@clB");
    RsvTimeTbl_restoreEntry(tbl, remote);
    dir.write("rsv.state", "old contents\n");
    // The mode is set before writing, so that the check below shows the new file carries the mode
    // of the one it replaces.
    chmod(state.c_str(), 0640);
    RsvTimeTbl_logStat(tbl);
    EXPECT_EQ(slurp(state), std::string(kGolden) + "\n");
    struct stat st {};
    ASSERT_EQ(stat(state.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The restored entries set the counters: alice 0 and bob 1.
    std::string ids = slurp(dir.path() + "/rsv.ids");
    // The order of the counters is not fixed, so both are accepted. Each counter ends with a
    // blank, a newline and another blank, which is why names after the first begin with a blank in
    // the file.
    EXPECT_TRUE(ids == "9.11\n2\nalice 0 \n bob 1 \n " || ids == "9.11\n2\nbob 1 \n alice 0 \n ") << ids;

    // An unwritable place leaves the old file and logs.
    free(tbl->stateFile);
    // The directory "missing" does not exist, so opening a file in it fails. The string is
    // replaced with a heap copy because the table owns its path.
    tbl->stateFile = strdup((dir.path() + "/missing/rsv.state").c_str());
    vqtest::SyslogRecorder log;
    RsvTimeTbl_logStat(tbl);
    EXPECT_TRUE(log.has("RsvTimeTbl_logStat: failed to open"));
    rsvtest::freeTable(tbl);
}

TEST_F(RsvState, IdentifierFile) {
    std::string state = dir.path() + "/rsv.state";
    RsvTimeTbl *tbl = RsvTimeTbl_new(state.c_str());
    RsvId_setCounter("alice", 4);
    RsvTimeTbl_logId(tbl);
    EXPECT_EQ(slurp(dir.path() + "/rsv.ids"), "9.11\n1\nalice 4 \n ");
    // After the reset, the 4 can only come from the file.
    RsvId_reset();
    initRsvIdTbl((dir.path() + "/rsv.ids").c_str());
    EXPECT_EQ(RsvId_getCur("alice"), 4);

    RsvId_reset();
    std::string longLine(3000, 'n');
    dir.write("x.ids", "9.11\n5\nalice 4 \n bob 0 \n carol\n" + longLine + " 3\n dave 7 \n ");
    vqtest::SyslogRecorder log;
    initRsvIdTbl((dir.path() + "/x.ids").c_str());
    EXPECT_EQ(RsvId_getCur("alice"), 4);
    // A counter of 0 is a real value, the one alice#0 leaves behind; -1 means that the name has no
    // counter.
    EXPECT_EQ(RsvId_getCur("bob"), 0);
    EXPECT_EQ(RsvId_getCur("carol"), -1);
    EXPECT_EQ(RsvId_getCur("dave"), 7);
    EXPECT_TRUE(log.has("initRsvIdTbl: failed to convert line 5 < carol>, skip the line"));
    EXPECT_TRUE(log.has("failed to convert line 6"));

    // A state path without '.' has no identifier file: every write fails.
    RsvTimeTbl *noIds = RsvTimeTbl_new("/var/spool/rsv/state");
    {
        vqtest::SyslogRecorder log2;
        RsvTimeTbl_logId(noIds);
        EXPECT_TRUE(log2.has("RsvTimeTbl_logId: failed to open  for writing"));
    }
    rsvtest::freeTable(noIds);

    // A missing file, or one that is no regular file, loads nothing.
    RsvId_reset();
    initRsvIdTbl((dir.path() + "/none.ids").c_str());
    initRsvIdTbl(dir.path().c_str());
    EXPECT_EQ(RsvId_forEachCounter(nullptr, nullptr), 0);
    rsvtest::freeTable(tbl);
}

}  // namespace

namespace {

TEST_F(RsvState, DamagedStateFileKeepsWhatIsWhole) {
    std::string state = dir.path() + "/rsv.state";
    dir.write("rsv.state", std::string(kGolden) + "\n" +
                               "9.11 1700000000 1 bob#3 bob 1-2 3 7 hostA 4\n"
                               "9.11 1700000000 1 carol#1 carol 1735682400-1735696800 1 5 hostB 1 carol \"\" 0 0\n"
                               "9.11 1700000000 1 carol#2 carol 1735682400-1735696800 0 5 carol \"\" 0 0\n"
                               "9.11 1700000000 1 dave#0 dave 1735682400-1735");
    // The 9 is deliberately higher than the numbers in the state file: carol ends at 2, from the
    // line of carol#2, although that reservation itself is not kept.
    dir.write("rsv.ids", "9.11\n1\ncarol 9 \n ");
    RsvTimeTbl *tbl = RsvTimeTbl_new(state.c_str());
    vqtest::SyslogRecorder log;
    // The result is the number of damaged lines, here 2 and 5. The line without hosts is not
    // counted as damaged, though no entry comes of it.
    EXPECT_EQ(RsvTimeTbl_readStat(tbl), 2);
    EXPECT_TRUE(log.has("line 2 of"));
    EXPECT_TRUE(log.has("line 5 of"));
    EXPECT_NE(RsvTimeTbl_getEntry(tbl, "alice#0"), nullptr);
    EXPECT_NE(RsvTimeTbl_getEntry(tbl, "carol#1"), nullptr);
    EXPECT_EQ(RsvTimeTbl_getEntry(tbl, "carol#2"), nullptr);  // holds nothing
    EXPECT_EQ(RsvTimeTbl_getEntry(tbl, "bob#3"), nullptr);
    EXPECT_EQ(RsvId_getCur("carol"), 2);  // every restored line sets its counter
    rsvtest::freeTable(tbl);

    RsvTimeTbl *none = RsvTimeTbl_new((dir.path() + "/absent.state").c_str());
    // A state file that does not exist is an empty start and gives 0, while a path that exists but
    // is a directory gives -1.
    EXPECT_EQ(RsvTimeTbl_readStat(none), 0);
    rsvtest::freeTable(none);
    RsvTimeTbl *dirTbl = RsvTimeTbl_new(dir.path().c_str());
    EXPECT_EQ(RsvTimeTbl_readStat(dirTbl), -1);
    rsvtest::freeTable(dirTbl);
}

}  // namespace

namespace {

// The most slots booked on the host at any time in the window. The walk passes its callback a
// single 64-bit argument, so the address of p travels as an integer and Rsv_peakSlot writes
// through it. With nothing booked p keeps its 0, so it must be set before the walk.
int32_t peakOf(RsvTimeTbl *tbl, const char *host, const char *window) {
    int32_t p = 0;
    ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, host), tbl, host, window, 0, Rsv_peakSlot,
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(&p)), 0, nullptr);
    return p;
}

TEST_F(RsvState, EveryFieldReadsBackEmptyOrNot) {
    // Each text field empty and not: the entry read back from the file the
    // writer wrote is the entry written.
    struct Case {
        const char *what;
        int options;
        // An empty creator is the hard case: a reader that only splits at blanks would take the
        // first word of the description for it. The one long word has 48 characters, more than the
        // 40 that are refused as a creator above.
        const char *name, *creator, *description;
        bool disabled;
        time_t activeSince;
    } cases[] = {
        {"all set", RSV_OPT_USER | RSV_OPT_RECURRING, "alice", "bob", "say \"hi\"", true, 1704900000},
        {"no creator, two words", RSV_OPT_USER | RSV_OPT_RECURRING, "alice", "", "weekly maintenance", true,
         1704900000},
        {"no creator, one long word", RSV_OPT_USER, "alice", "", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv",
         false, 0},
        {"no name, no description", RSV_OPT_SYSTEM, "", "", nullptr, false, 0},
        {"empty description", RSV_OPT_GROUP, "staff", "carol", "", false, 0},
    };
    std::string state = dir.path() + "/rsv.state";
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string id = "r" + std::to_string(i++) + "#0";
        // A recurring entry needs a window of weekly points, here Monday 8:00 to 12:00; the others
        // use epoch seconds.
        const char *window = (c.options & RSV_OPT_RECURRING) ? "1:8:0-1:12:0" : "1735682400-1735696800";
        RsvTimeTbl *tbl = RsvTimeTbl_new(state.c_str());
        RsvEnt *e = rsvtest::entry(id.c_str(), c.options, window, {"hostA", "hostB"}, 3, c.name);
        e->creationTime = 1700000000;
        e->uid = 1001;
        strcpy(e->creator, c.creator);
        if (c.description != nullptr) e->description = strdup(c.description);
        if (c.disabled) rsvtest::disable(e, rsvtest::day(2024, 1, 15), rsvtest::day(2024, 1, 17));
        e->activeSince = c.activeSince;
        RsvTimeTbl_restoreEntry(tbl, e);
        RsvTimeTbl_logStat(tbl);
        // The writing table is gone before the second one reads, so the file is the only thing
        // that links them.
        rsvtest::freeTable(tbl);

        RsvTimeTbl *back = RsvTimeTbl_new(state.c_str());
        ASSERT_EQ(RsvTimeTbl_readStat(back), 0);
        RsvEnt *r = RsvTimeTbl_getEntry(back, id.c_str());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->creationTime, 1700000000);
        EXPECT_EQ(r->options, c.options);
        EXPECT_EQ(r->uid, 1001);
        EXPECT_STREQ(r->name, c.name);
        EXPECT_STREQ(r->timeWindow, window);
        ASSERT_EQ(r->numAlloc, 2);
        EXPECT_STREQ(r->alloc[1].hostName, "hostB");
        EXPECT_EQ(r->alloc[1].numSlots, 3);
        EXPECT_STREQ(r->creator, c.creator);
        // A null and an empty description count as equal here, since the line writes "" for an
        // entry without one.
        EXPECT_STREQ(r->description != nullptr ? r->description : "", c.description != nullptr ? c.description : "");
        // A null list stands for no durations. This has to stop the test on a mismatch, because
        // the next step takes the first element of the list without looking.
        ASSERT_EQ(r->disabledDurations != nullptr ? r->disabledDurations->numEnts : 0, c.disabled ? 1 : 0);
        if (c.disabled) {
            auto *dd = static_cast<RsvDisableDuration *>(r->disabledDurations->forw);
            tmDay from = rsvtest::day(2024, 1, 15), to = rsvtest::day(2024, 1, 17);
            EXPECT_EQ(tmDay_equal(&dd->start, &from), 1);
            EXPECT_EQ(tmDay_equal(&dd->end, &to), 1);
        }
        EXPECT_EQ(r->activeSince, c.activeSince);
        rsvtest::freeTable(back);
    }
}

TEST_F(RsvState, NoTextEndsTheLineOrSplitsAField) {
    // A description forging a second line: the forged reservation never
    // comes back; the real one does, whole, its line end written as a blank.
    std::string state = dir.path() + "/rsv.state";
    const std::string window = "1735682400-1735696800";
    // Put on a line of its own, this would be a complete current entry reserving 8 slots on hostA.
    const std::string forged = "9.11 0 4 system#7 system 1735682400-1735696800 1 0 hostA 8 root \"\" 0 0";
    RsvTimeTbl *tbl = RsvTimeTbl_new(state.c_str());
    RsvEnt *real = rsvtest::entry("alice#0", RSV_OPT_USER, window.c_str(), {"hostA"}, 1);
    real->description = strdup(("x\n" + forged).c_str());
    RsvEnt *plain = rsvtest::entry("bob#0", RSV_OPT_USER, window.c_str(), {"hostA"}, 2, "bob");
    RsvTimeTbl_restoreEntry(tbl, real);
    RsvTimeTbl_restoreEntry(tbl, plain);
    RsvTimeTbl_logStat(tbl);
    rsvtest::freeTable(tbl);
    const std::string written = slurp(state);
    // Two entries must give exactly two newlines; a third would mean that the description had
    // opened a line of its own.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;

    RsvTimeTbl *back = RsvTimeTbl_new(state.c_str());
    EXPECT_EQ(RsvTimeTbl_readStat(back), 0);
    EXPECT_EQ(RsvTimeTbl_getEntry(back, "system#7"), nullptr);
    EXPECT_NE(RsvTimeTbl_getEntry(back, "bob#0"), nullptr);
    const RsvEnt *again = RsvTimeTbl_getEntry(back, "alice#0");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->description, nullptr);
    EXPECT_EQ(std::string(again->description), "x " + forged);
    // The two real reservations take 1 + 2 = 3 slots. A forged entry read as real would add 8 and
    // give 11.
    EXPECT_EQ(peakOf(back, "hostA", window.c_str()), 3);
    rsvtest::freeTable(back);

    // A carriage return alike; white space in a blank-free field leaves the
    // reservation out of the file.
    RsvEnt *cr = rsvtest::entry("c#0", RSV_OPT_USER, window.c_str(), {"hostA"}, 1);
    cr->description = strdup("a\rb");
    char *line = RsvEnt_ToString(cr);
    ASSERT_NE(line, nullptr);
    EXPECT_NE(std::string(line).find(" \"a b\""), std::string::npos) << line;
    free(line);
    rsvtest::freeEntry(cr);
    vqtest::SyslogRecorder log;
    // A name is written without quotes, so white space in it would shift all the fields after it.
    // Unlike in the description, it is not replaced by a blank: the writer returns null and logs
    // the identifier.
    for (const char *name : {"a b", "a\nb", "a\tb"}) {
        RsvEnt *w = rsvtest::entry("w#0", RSV_OPT_USER, window.c_str(), {"hostA"}, 1, name);
        EXPECT_EQ(RsvEnt_ToString(w), nullptr) << name;
        rsvtest::freeEntry(w);
    }
    EXPECT_TRUE(log.has("reservation <w#0>"));
}

TEST_F(RsvState, ADuplicatedLineLeavesNoTrace) {
    std::string state = dir.path() + "/rsv.state";
    const std::string window = "1735682400-1735696800";
    const std::string line = "9.11 1700000000 1 alice#0 alice " + window + " 1 5 hostA 3 bob \"\" 0 0\n";
    dir.write("rsv.state", line + line);
    RsvTimeTbl *tbl = RsvTimeTbl_new(state.c_str());
    RsvTimeTbl_readStat(tbl);
    EXPECT_NE(RsvTimeTbl_getEntry(tbl, "alice#0"), nullptr);
    // The peak is 3 and not 6, so the second copy has booked nothing.
    EXPECT_EQ(peakOf(tbl, "hostA", window.c_str()), 3);
    EXPECT_EQ(RsvTimeTbl_removeEntry(tbl, "alice#0"), 0);
    // Had the second copy been booked without an entry of its own, its 3 slots would remain here
    // with nothing left to remove them.
    EXPECT_EQ(peakOf(tbl, "hostA", window.c_str()), 0);
    rsvtest::freeTable(tbl);
}

TEST_F(RsvState, ALineBeyondThePlannersIsKeptWholeAndBookedToThem) {
    // A window to the year 5138: kept as it stands, booked in the weeks up
    // to the Sunday of this week ten years on, and named in a warning.
    std::string state = dir.path() + "/rsv.state";
    // The window starts on Thursday 11 January 2024 at 10:00 UTC.
    const std::string line = "9.11 1700000000 1 alice#0 alice 1704967200-99999999999 1 5 hostA 3 bob \"\" 0 0";
    dir.write("rsv.state", line + "\n");
    RsvTimeTbl *tbl = RsvTimeTbl_new(state.c_str());
    vqtest::SyslogRecorder log;
    EXPECT_EQ(RsvTimeTbl_readStat(tbl), 0);
    EXPECT_TRUE(log.has("<alice#0>"));
    RsvEnt *e = RsvTimeTbl_getEntry(tbl, "alice#0");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(lineOf(e), line);
    // From Thursday 11 January 2024 on: the weeks whose Sunday comes before
    // 7 January 2034 (the clock's Sunday is 7 January 2024), by the calendar.
    ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, "hostA");
    std::vector<struct tm> sundays;
    struct tm t {};
    t.tm_year = 2024 - 1900;
    t.tm_mday = 7;
    t.tm_hour = 12;
    for (;;) {
        // mktime carries the days added below into month and year, and also fills in the daylight
        // saving flag, so the flag is set back to unknown in each round. Starting at noon keeps an
        // hour's shift from changing the day.
        t.tm_isdst = -1;
        mktime(&t);
        // Months count from 0, so 7 January 2034 is 20340007. That day is a Saturday; the last
        // Sunday kept is 1 January 2034, or 20340001, which makes 522 Sundays.
        if ((t.tm_year + 1900) * 10000 + t.tm_mon * 100 + t.tm_mday >= 20340007) break;
        sundays.push_back(t);
        t.tm_mday += 7;
    }
    // The list holds one planner more than there are weeks, 523 in all.
    ASSERT_EQ(list->numEnts, 1 + static_cast<int>(sundays.size()));
    auto *lastPlanner = static_cast<ResPlanner *>(list->back);
    EXPECT_EQ(lastPlanner->week[0].year, sundays.back().tm_year + 1900);
    EXPECT_EQ(lastPlanner->week[0].month, sundays.back().tm_mon);
    EXPECT_EQ(lastPlanner->week[0].mday, sundays.back().tm_mday);
    // Day 6 is the Saturday that closes the last week. The 3 slots are still booked there, so the
    // booking runs up to the end of the planners.
    EXPECT_EQ(lastPlanner->slots[6][143], 3);
    rsvtest::freeTable(tbl);
}

}  // namespace
