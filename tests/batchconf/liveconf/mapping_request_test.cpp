// The engine's request road as the daemon drives it: the action applied to
// the model, the object's file written to the working directory with one
// backup, the result recorded with the final code, and failures that leave
// no file half written.
#include "batchconf/liveconf/mapping_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/conf/cond_reader.h"
#include "base/hosts/name_service.h"
#include "batchconf/usershosts/users_reader.h"

#include "tests/batchconf/liveconf/engine_driver.h"

namespace {

using vqtest::EngineDriver;

// The text holds what a rewrite could easily lose: a comment after the column names, a row
// continued with a backslash, and an End without the section name.
const char kUsers[] =
    "# users of the cluster\n"
    "\n"
    "Begin UserGroup\n"
    "GROUP_NAME   GROUP_MEMBER   # who\n"
    "g1           (u1 u2)\n"
    "g2           (u3 \\\n"
    "              u4)\n"
    "End\n";

// The three blanks and the comment after the value matter: an update of USERS has to leave them
// alone.
const char kQueues[] =
    "Begin Queue\n"
    "QUEUE_NAME = normal\n"
    "USERS = u v w   # the users\n"
    "End Queue\n";

// Has the signature of fwrite so it can take its place in LiC_Psis_fwrite. It writes nothing and
// reports one item too few; a count of 0 is returned as 0, since 0 - 1 would wrap to a huge
// size_t.
size_t shortWrite(const void *, size_t, size_t count, FILE *) { return count ? count - 1 : 0; }

// Each test gets a fresh engine loaded with both files. The originals lie in d.conf and the engine
// writes to d.work, so a file missing from d.work means that nothing was written.
class Road : public ::testing::Test {
protected:
    EngineDriver d;
    void SetUp() override { d.start({{"vqb.users", kUsers}, {"vqb.queues", kQueues}}); }
    // The backup holds the text from before the first edit, and it lies beside the working copy,
    // not beside the original.
    std::string bak() { return EngineDriver::slurp(d.work.file("vqb.users.bak")); }
    std::string copy() { return EngineDriver::slurp(d.work.file("vqb.users")); }
};

// Loading and writing back must give the same bytes; the bare End must not grow into "End
// UserGroup".
TEST_F(Road, UneditedModelIsTheFileEvenABareEnd) {
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), kUsers);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kQueues), kQueues);
}

TEST_F(Road, FirstRequestBacksUpSecondWritesOnlyTheWorkingCopy) {
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u9"), 0);
    // The backup is the file as it was loaded, without u9.
    EXPECT_EQ(bak(), kUsers);
    EXPECT_NE(copy().find("g1           (u1 u2 u9)\n"), std::string::npos);
    ASSERT_EQ(d.request(LIVECONF_ACT_RMMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u1"), 0);
    // Still the first text: had the second request made a new backup, u9 would be in it and the
    // original would be lost.
    EXPECT_EQ(bak(), kUsers);
    EXPECT_NE(copy().find("g1           (u2 u9)\n"), std::string::npos);
    EXPECT_EQ(d.history.size(), 2u);
    // A done value of 1 marks a request that succeeded, 2 one that failed.
    EXPECT_EQ(d.history[1].done, 1);
}

// Only the characters of the value change, from "u v w" to "x y". The blanks around the equals
// sign and the trailing comment stay.
TEST_F(Road, HorizontalUpdateKeepsWhatSurroundsTheValue) {
    ASSERT_EQ(d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_QUEUE, "normal", "USERS=x y"), 0);
    EXPECT_EQ(EngineDriver::slurp(d.work.file("vqb.queues")),
              "Begin Queue\nQUEUE_NAME = normal\nUSERS = x y   # the users\nEnd Queue\n");
}

TEST_F(Road, UpdateWhoseValueCannotBeWrittenFails) {
    // A value with an open bracket, from a client that skipped the request
    // checks: the file cannot take it, and the request must not pass for done.
    char open[] = "(a";
    // The key list is handed over directly, in place of the one read from the key-value text, and
    // ends with a null key.
    confKeyEnt keys[] = {{"USERS", open, 0}, {nullptr, nullptr, 0}};
    int final = 0;
    EXPECT_EQ(d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_QUEUE, "normal", "USERS=(a", 1, &final, keys), -1);
    // The code goes in as 1 and comes back as 2, which is how the caller learns that the request
    // failed.
    EXPECT_EQ(final, 2);
    EXPECT_EQ(d.history.back().done, 2);
}

TEST_F(Road, ShortWriteFailsTheRequestAndLeavesNoPartialFile) {
    // A good request first, so that there is a whole working copy for the failing write to damage.
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u9"), 0);
    std::string before = copy();
    LiC_Psis_fwrite = shortWrite;
    int final = 0;
    EXPECT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u8", 1, &final),
              -1);
    // The write hook is global, so it is put back before any check that could end the test early.
    LiC_Psis_fwrite = fwrite;
    EXPECT_EQ(final, 2);
    // A failed write leaves failure code 5 behind, unlike refused input, which leaves 0.
    EXPECT_EQ(LiC_checkPersistFail(), 5);
    EXPECT_EQ(copy(), before);  // the old working copy, whole
    EXPECT_EQ(bak(), kUsers);
    ASSERT_EQ(d.history.size(), 2u);
    // The failed request is still recorded, as a second entry marked failed.
    EXPECT_EQ(d.history[1].done, 2);
}

TEST_F(Road, UnknownActionsFailAndAreRecordedAsFailed) {
    for (int action : {LIVECONF_ACT_DELETE2, LIVECONF_ACT_DISABLE}) {
        // The round before leaves the failure code at 1. Without the reset, the check below could
        // pass on that old value.
        LiC_setPersistFail(0, nullptr);
        // Starts at 1 so that the change to 2 can only come from the request.
        int final = 1;
        EXPECT_EQ(d.request(action, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u9", 1, &final), -1);
        EXPECT_EQ(final, 2);
        EXPECT_EQ(LiC_checkPersistFail(), 1);
        EXPECT_EQ(d.history.back().done, 2);
    }
    // A failed action must not even create the working copy.
    EXPECT_FALSE(LiC_isFileExist(d.work.file("vqb.users").c_str()));
}

// Each text would mean something else once it is in the file: a newline starts a new line, here
// even a new section, "#" turns the rest of the row into a comment, and a backslash at the end
// joins the next row to this one.
TEST_F(Road, TextThatWouldChangeTheLayoutIsRefused) {
    std::string before = EngineDriver::model(EngineDriver::kUsers);
    struct Case {
        const char *identity, *keyValue;
    } cases[] = {
        {"g1\nBegin Queue", "GROUP_MEMBER=u9"},
        {"g1", "GROUP_MEMBER=u9 # note"},
        {"g1", "GROUP_MEMBER=u9 \\"},
    };
    for (const Case &c : cases) {
        int final = 1;
        EXPECT_EQ(
            d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, c.identity, c.keyValue, 1, &final), -1);
        EXPECT_EQ(final, 2);
        EXPECT_EQ(d.history.back().done, 2);
    }
    // A value the key-value reader did not produce is checked too.
    char bad[] = "u9\nEnd UserGroup";
    // The key-value text of this request is harmless; the newline is in the key list alone, so
    // checking only the text would let it through.
    confKeyEnt keys[] = {{"GROUP_MEMBER", bad, 0}, {nullptr, nullptr, 0}};
    EXPECT_EQ(
        d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u9", 1, nullptr, keys),
        -1);
    // After four refusals the model must equal the text taken at the start, with no part of an
    // edit left in it.
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), before);
    EXPECT_EQ(LiC_checkPersistFail(), 0);  // bad input does not switch the engine off
    EXPECT_FALSE(LiC_isFileExist(d.work.file("vqb.users").c_str()));
}

// The code passed with each request decides what becomes of it. The three requests here go into
// one history entry, which is closed by the last one.
TEST_F(Road, FinalCodesDecideWhatIsDone) {
    int final = 0;
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u9", 0, &final),
              0);
    EXPECT_TRUE(d.history.empty());  // the entry stays open
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g2", "GROUP_MEMBER=u9", 3), 0);
    EXPECT_EQ(copy().find("u4 u9"), std::string::npos);  // code 3 collects only
    // Taken after the code 3 request, so that the next check shows the effect of code 4 alone.
    std::string written = copy();
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u7", 4), 0);
    EXPECT_EQ(copy(), written);  // code 4 changes no file
    ASSERT_EQ(d.history.size(), 1u);
    EXPECT_EQ(d.history[0].done, 1);
    // Three requests were made, but the closed entry holds two results.
    EXPECT_EQ(d.history[0].results.size(), 2u);
    // Closing the entry also empties the result set, so nothing carries over into the next entry.
    EXPECT_EQ(LiC_getEntFromResultSet(), nullptr);
}

// A disabled engine returns 0 and not an error, so the caller's own request goes on; the empty
// history and the missing file show that nothing was done.
TEST_F(Road, DisabledEngineDoesNothing) {
    LiC_Psis_enablePersist = 0;
    int final = 1;
    EXPECT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u9", 1, &final),
              0);
    // The switch is global and is turned on again before the checks.
    LiC_Psis_enablePersist = 1;
    EXPECT_TRUE(d.history.empty());
    EXPECT_FALSE(LiC_isFileExist(d.work.file("vqb.users").c_str()));
}

TEST_F(Road, OutsideEditOfTheOriginalDisables) {
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u9"), 0);
    // The engine's own edit went to the working copy, so the original still matches its sum.
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), 0);
    // The change is made in the configuration directory, behind the engine's back.
    d.conf.write("vqb.users", std::string(kUsers) + "# edited by hand\n");
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), -1);
    EXPECT_EQ(LiC_checkPersistFail(), 8);
    // The failure text names the file that was changed, with its full path.
    EXPECT_NE(std::string(LiC_getPersistFailString()).find(d.conf.file("vqb.users")), std::string::npos);
}

}  // namespace

namespace {

// A group must stand above the groups that name it. Once G gets M, and M already holds N, the rows
// have to run N, M, G. The rows change places around the comment, which stays second.
TEST(RoadEdits, NewMemberGroupIsOrderedBeforeTheWrite) {
    EngineDriver d;
    d.start({{"vqb.users",
              "Begin UserGroup\nGROUP_NAME  GROUP_MEMBER\nG           (u1)\n# between\nN           (u2)\n"
              "M           (N)\nEnd UserGroup\n"}});
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "G", "GROUP_MEMBER=M"), 0);
    EXPECT_EQ(EngineDriver::slurp(d.work.file("vqb.users")),
              "Begin UserGroup\nGROUP_NAME  GROUP_MEMBER\nN           (u2)\n# between\nM           (N)\n"
              "G           (u1 M)\nEnd UserGroup\n");
}

// M already contains G, so adding M to G would close a ring, and no order of the rows could put
// each group before its user. The edit made to the model must be taken back too.
TEST(RoadEdits, RingFailsTheRequestAndWritesNothing) {
    EngineDriver d;
    d.start({{"vqb.users", "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\nG (u1)\nM (G)\nEnd UserGroup\n"}});
    int final = 1;
    EXPECT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "G", "GROUP_MEMBER=M", 1, &final),
              -1);
    EXPECT_EQ(final, 2);
    EXPECT_FALSE(LiC_isFileExist(d.work.file("vqb.users").c_str()));
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers),
              "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\nG (u1)\nM (G)\nEnd UserGroup\n");
}

// Both sections have the columns the new user needs. The first has no others, while the second
// would need a filler for JL/P, so the row goes into the first.
TEST(RoadEdits, CreatedUserJoinsTheSectionWithFewerColumns) {
    EngineDriver d;
    d.start({{"vqb.users",
              "Begin User\nUSER_NAME MAX_JOBS\nu0 5\n\nEnd User\n"
              "Begin User\nUSER_NAME MAX_JOBS JL/P\nu9 5 1\nEnd User\n"}});
    ASSERT_EQ(d.request(LIVECONF_ACT_CREATE, LIVECONF_OBJ_USER, "u1", "USER_NAME=u1;MAX_JOBS=10"), 0);
    std::string copy = EngineDriver::slurp(d.work.file("vqb.users"));
    // Neither u0 nor u9 matches "u1", so the first hit is the new row.
    size_t row = copy.find("u1");
    ASSERT_NE(row, std::string::npos) << copy;
    EXPECT_LT(copy.find("u0 5\n"), row);
    // Together with the check before it, this places the row after u0 and before the end of the
    // first section.
    EXPECT_LT(row, copy.find("\nEnd User\nBegin User"));
    // The second section is 51 characters long (11 + 24 + 7 + 9) and must still close the file
    // unchanged.
    EXPECT_EQ(copy.compare(copy.size() - 51, 51, "Begin User\nUSER_NAME MAX_JOBS JL/P\nu9 5 1\nEnd User\n"),
              0)
        << copy;
    ASSERT_EQ(d.history.size(), 1u);
    EXPECT_EQ(d.history[0].results[0].actions, LIVECONF_ACT_CREATE);
    // The record is built from the keys read and not copied from the request, hence the blank
    // after the semicolon.
    EXPECT_EQ(d.history[0].results[0].keyValues, "USER_NAME=u1; MAX_JOBS=10");
}

// The working copy read with the users reader.
const userInfoEnt *readUser(const std::string &path, const char *name, userConf **uc) {
    // Reads the file as the daemon's reader would, so a test sees the effect of an edit and not
    // just its text. The pointer returned leads into *uc and is good only as long as that is.
    confHandle *h = vq_getconf(path.c_str());
    EXPECT_NE(h, nullptr) << path;
    *uc = h ? vqb_readuser(h, 0, nullptr) : nullptr;
    // The handle can go before the search, because the search uses only *uc.
    vq_freeconf(h);
    for (int i = 0; *uc && i < (*uc)->numUsers; i++)
        if (strcmp((*uc)->users[i].user, name) == 0) return &(*uc)->users[i];
    // Reached when the name is absent or the file could not be read; callers check for null before
    // use.
    return nullptr;
}

// A name given twice: the update edits the row the readers use, the first
// of a section, or the one of the later section.
TEST(RoadEdits, UpdateOfARepeatedNameEditsTheRowTheReadersUse) {
    ns_setIgnoreHostNameCheck();
    // Each case names the row expected to change. In the second, the later section wins over the
    // first, and within it the first of its two rows counts, so "u1 2" becomes "u1 5" while "u1 1"
    // and "u1 3" stay.
    struct Case {
        int kind;
        const char *file, *text, *identity, *keyValue, *from, *to;
    } cases[] = {
        {LIVECONF_OBJ_USER, "vqb.users", "Begin User\nUSER_NAME MAX_JOBS\nu1 1\nu1 2\nEnd User\n", "u1",
         "MAX_JOBS=5", "u1 1\n", "u1 5\n"},
        {LIVECONF_OBJ_USER, "vqb.users",
         "Begin User\nUSER_NAME MAX_JOBS\nu1 1\nEnd User\n"
         "Begin User\nUSER_NAME MAX_JOBS\nu1 2\nu1 3\nEnd User\n",
         "u1", "MAX_JOBS=5", "u1 2\n", "u1 5\n"},
        {LIVECONF_OBJ_HOST, "vqb.hosts", "Begin Host\nHOSTNAME MXJ\nhostA 1\nhostA 2\nEnd Host\n", "hostA",
         "MXJ=5", "hostA 1\n", "hostA 5\n"},
    };
    for (const Case &c : cases) {
        EngineDriver d;
        d.start({{c.file, c.text}});
        ASSERT_EQ(d.request(LIVECONF_ACT_UPDATE, c.kind, c.identity, c.keyValue), 0) << c.text;
        std::string want = c.text;
        // The expected file is the input with that one row replaced, so an edit of the other row,
        // or of both, fails the comparison.
        want.replace(want.find(c.from), strlen(c.from), c.to);
        EXPECT_EQ(EngineDriver::slurp(d.work.file(c.file)), want);
        // readUser understands the users file only, so the host case ends with the text
        // comparison.
        if (c.kind != LIVECONF_OBJ_USER) continue;
        userConf *uc = nullptr;
        const userInfoEnt *u = readUser(d.work.file(c.file), c.identity, &uc);
        ASSERT_NE(u, nullptr) << c.text;
        // The reader must now see the new value; an edit of the row it ignores would still give
        // the old one.
        EXPECT_EQ(u->maxJobs, 5) << c.text;
    }
}

// Section names in another case are the same sections to the engine, as
// to the readers; their Begin and End lines are written back as they were.
TEST(RoadEdits, SectionNamesInAnotherCaseAreTheSameSections) {
    // Covers capitals, lower case, and both a bare and a named End, so a line rewritten in the
    // usual spelling would show.
    const char users[] =
        "Begin USER\n"
        "USER_NAME MAX_JOBS\n"
        "u1 1\n"
        "End\n"
        "begin usergroup\n"
        "GROUP_NAME GROUP_MEMBER\n"
        "g1 (root)\n"
        "END USERGROUP\n";
    EngineDriver d;
    d.start({{"vqb.users", users}});
    ASSERT_EQ(d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "u1", "MAX_JOBS=5"), 0);
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=daemon"), 0);
    EXPECT_EQ(LiC_checkPersistFail(), 0);
    std::string want = users;
    // Both changes are made to the same text, because the second request works on the model the
    // first one left.
    want.replace(want.find("u1 1\n"), 5, "u1 5\n");
    want.replace(want.find("(root)"), 6, "(root daemon)");
    EXPECT_EQ(EngineDriver::slurp(d.work.file("vqb.users")), want);
    // A new user joins the section in capitals.
    ASSERT_EQ(d.request(LIVECONF_ACT_CREATE, LIVECONF_OBJ_USER, "u2", "USER_NAME=u2;MAX_JOBS=3"), 0);
    userConf *uc = nullptr;
    const userInfoEnt *u = readUser(d.work.file("vqb.users"), "u1", &uc);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->maxJobs, 5);
    // The new user must appear beside u1 in one reading of the file, which also shows that the
    // edited section still parses.
    ASSERT_EQ(uc->numUsers, 2);
    EXPECT_EQ(uc->users[1].maxJobs, 3);
    ASSERT_EQ(uc->numUgroups, 1);
    EXPECT_STREQ(uc->ugroups[0].memberList, "root daemon");
    // The search minds the case, so "Begin USER" does not match; a hit would mean that a new
    // section had been added for u2.
    EXPECT_EQ(EngineDriver::slurp(d.work.file("vqb.users")).find("Begin User\n"), std::string::npos);
}

// Each queue has a section of its own, so a new one cannot join an existing section as a user row
// does. The keys follow in the order of the request, without blanks around the equals sign, after
// one empty line.
TEST(RoadEdits, CreatedQueueGetsASectionOfKeyLinesAtTheEnd) {
    EngineDriver d;
    d.start({{"vqb.queues", "Begin Queue\nQUEUE_NAME = normal\nEnd Queue\n"}});
    ASSERT_EQ(d.request(LIVECONF_ACT_CREATE, LIVECONF_OBJ_QUEUE, "night", "QUEUE_NAME=night;USERS=u1 u2"), 0);
    EXPECT_EQ(EngineDriver::slurp(d.work.file("vqb.queues")),
              "Begin Queue\nQUEUE_NAME = normal\nEnd Queue\n"
              "\n"
              "Begin Queue\nQUEUE_NAME=night\nUSERS=u1 u2\nEnd Queue\n");
}

}  // namespace

namespace {

TEST(RoadRoundTrip, ConditionalBlocksComeBackByteForByte) {
    // u1 has a row in both branches, and the row of u2 is continued on a second line. A model that
    // kept only the branch in force would lose the other one on writing.
    const char users[] =
        "# users\n"
        "\n"
        "Begin User\n"
        "USER_NAME   MAX_JOBS   JL/P\n"
        "#if night\n"
        "u1          20         -\n"
        "#else\n"
        "u1          10         -\n"
        "#endif\n"
        "u2          \\\n"
        "            5          1\n"
        "\n"
        "End\n";
    EngineDriver d;
    d.start({{"vqb.users", users}});
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), users);
    // An edit elsewhere in the file leaves the blocks as they were.
    ASSERT_EQ(d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "u2", "MAX_JOBS=7"), 0);
    std::string copy = EngineDriver::slurp(d.work.file("vqb.users"));
    // Both branches and the lines that open and close them must still be there, in order and with
    // their spacing.
    EXPECT_NE(copy.find("#if night\nu1          20         -\n#else\nu1          10         -\n#endif\n"),
              std::string::npos)
        << copy;
    // There is no 7 anywhere in the input, so finding one shows that the new value was written.
    EXPECT_NE(copy.find("7"), std::string::npos) << copy;
}

}  // namespace
