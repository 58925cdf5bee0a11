// The users file as a whole: its sections, the User section's entries and
// limits, and the bundle's life cycle.
#include "batchconf/usershosts/users_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "batchconf/usershosts/user_section.h"
#include "tests/batchconf/usershosts/nested_groups.h"
#include "tests/batchconf/usershosts/users_fixture.h"

namespace {

using usersfix::kUser1;
using usersfix::kUser2;
using usersfix::UsersFile;

// The members are accounts the system knows, because reads with option 1 warn about unknown names.
const std::string kGroupG1 = std::string("Begin UserGroup\nGROUP_NAME GROUP_MEMBER\ng1 (") + kUser1 + " " +
                             kUser2 + ")\nEnd UserGroup\n";

// A file without sections is no failure: the bundle is returned with zero counts and null arrays.
TEST_F(UsersFile, FileWithoutSectionsGivesAnEmptyBundle) {
    userConf *uc = read("# nothing but a comment\n\n", 1);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->numUsers, 0);
    EXPECT_EQ(uc->users, nullptr);
    EXPECT_EQ(uc->numUgroups, 0);
    EXPECT_EQ(uc->ugroups, nullptr);
    EXPECT_EQ(uc->numUserMapping, 0);
    EXPECT_EQ(uc->userMapping, nullptr);
    // The fixture does not clear vqberrno itself, so when an earlier test has left an error, this
    // 0 relies on reading the file to reset it.
    EXPECT_EQ(vqberrno, 0);
}

// A users file saved with a UTF-8 byte-order mark is the same file: its
// first section is read, with the same log lines.
TEST_F(UsersFile, ByteOrderMarkKeepsTheFirstSection) {
    // The lines of the User section end in CR LF, so the carriage return must not end up in the
    // user name or the limit.
    const std::string file =
        std::string("Begin User\r\nUSER_NAME MAX_JOBS\r\n") + kUser1 + " 10\r\nEnd User\r\n" + kGroupG1;
    // Both rounds write the same path, so file names and line numbers in the log lines can be
    // compared directly.
    std::vector<std::string> logs[2];
    for (int marked : {0, 1}) {
        // The mark is a literal of its own because a hex escape takes every hex digit that
        // follows: written straight before Begin, it would swallow the letters B and e.
        const std::string text = marked ? "\xEF\xBB\xBF" + file : file;
        SCOPED_TRACE(marked ? "with the mark" : "without the mark");
        vqtest::syslogSent().clear();
        userConf *uc = read(text, 0);
        ASSERT_NE(uc, nullptr);
        EXPECT_EQ(vqberrno, 0);
        logs[marked] = vqtest::syslogSent();
        ASSERT_EQ(uc->numUsers, 1);
        EXPECT_STREQ(uc->users[0].user, kUser1);
        EXPECT_EQ(uc->users[0].maxJobs, 10);
        EXPECT_EQ(uc->numUgroups, 1);
    }
    EXPECT_EQ(logs[1], logs[0]);
}

// Case is ignored for the keywords and the section names, but the whole name must match, so Users
// is not taken for User. The rows of a skipped section are dropped with it.
TEST_F(UsersFile, SectionNamesAreMatchedWithoutCaseAndBadOnesSkipped) {
    userConf *uc = read(
        "Begin Users\nUSER_NAME MAX_JOBS\nlost 1\nEnd Users\n"
        "Begin\nUSER_NAME\nlost2\nEnd\n"
        "begin User\nUSER_NAME MAX_JOBS\nkept 3\nend user\n"
        "Begin USERGROUP\nGROUP_NAME GROUP_MEMBER\ng (kept)\nEnd UserGroup\n",
        0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(logged("vqb_readuser: File " + dir_.file("vqb.users") +
                     " at line 1: Invalid section name Users; ignoring section"),
              1);
    EXPECT_EQ(logged("vqb_readuser: File " + dir_.file("vqb.users") +
                     " at line 5: Section name expected after Begin; ignoring section"),
              1);
    // The nameless section is closed by a bare End, and skipping it must not add a second
    // complaint about its end.
    EXPECT_EQ(logged("Section unknown ended with wrong section name"), 0);
    // 98 marks a file read with complaints; the bundle is still returned with the good sections in
    // it.
    EXPECT_EQ(vqberrno, 98);
    ASSERT_EQ(uc->numUsers, 1);
    EXPECT_STREQ(uc->users[0].user, "kept");
    EXPECT_EQ(uc->users[0].maxJobs, 3);
    ASSERT_EQ(uc->numUgroups, 1);
    EXPECT_STREQ(uc->ugroups[0].memberList, "kept");
}

// The entries a group row gives by its form and the option word.
TEST_F(UsersFile, GroupRowsGiveEntriesByOptionWord) {
    // With option 1 the user's own row wins: the first user keeps 10 and g1@ gives 5 only to the
    // second. With 0x08 the group row is not expanded and stays a single entry named g1@.
    const std::string file =
        kGroupG1 + "Begin User\nUSER_NAME MAX_JOBS\n" + kUser1 + " 10\ng1@ 5\nEnd User\n";
    struct Case {
        int options;
        std::vector<std::pair<std::string, int>> entries;
    } cases[] = {
        {1, {{kUser1, 10}, {kUser2, 5}}},
        {0x08, {{kUser1, 10}, {"g1@", 5}}},
        // Expanding, no row is direct: the later group row sets the limits.
        {0x02, {{kUser1, 5}, {kUser2, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        userConf *uc = read(file, c.options);
        ASSERT_NE(uc, nullptr);
        ASSERT_EQ(uc->numUsers, static_cast<int>(c.entries.size()));
        for (const auto &[name, maxJobs] : c.entries) {
            const userInfoEnt *u = user(uc, name);
            ASSERT_NE(u, nullptr) << name;
            EXPECT_EQ(u->maxJobs, maxJobs) << name;
        }
    }
}

// Expansion needs both the trailing @ and a known group. Here g1 is a group but has no @, and x@
// has the @ but no group behind it, so each row gives one entry under the name as written.
TEST_F(UsersFile, GroupRowWithoutAtIsOneEntryAndOtherAtNamesKeepTheAt) {
    userConf *uc = read(kGroupG1 + "Begin User\nUSER_NAME MAX_JOBS\ng1 7\nx@ 2\nEnd User\n", 0);
    ASSERT_NE(uc, nullptr);
    ASSERT_EQ(uc->numUsers, 2);
    EXPECT_STREQ(uc->users[0].user, "g1");
    EXPECT_EQ(uc->users[0].maxJobs, 7);
    EXPECT_STREQ(uc->users[1].user, "x@");
}

// m2 is in both groups, so a@ first gives it 1 and b@ then overwrites that with 2. m1 is only in a
// and keeps 1.
TEST_F(UsersFile, LaterGroupRowSetsASharedMembersLimits) {
    userConf *uc =
        read(std::string("Begin UserGroup\nGROUP_NAME GROUP_MEMBER\na (m1 m2)\nb (m2)\nEnd UserGroup\n") +
                 "Begin User\nUSER_NAME MAX_JOBS\na@ 1\nb@ 2\nEnd User\n",
             0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(user(uc, "m1")->maxJobs, 1);
    EXPECT_EQ(user(uc, "m2")->maxJobs, 2);
}

// A dash leaves a limit unset, while 0 is a real limit. The largest whole number taken is
// 2147483646; one more is refused, and so are negative numbers and text. A refused value becomes
// unset and its row stays.
TEST_F(UsersFile, LimitValuesAreCheckedAndTheRowKept) {
    struct Case {
        const char *maxJobs, *jlp, *pend;
        int wantMax;
        float wantJlp;
        int wantPend;
        bool refused;
    } cases[] = {
        {"0", "0", "0", 0, 0.0f, 0, false},
        {"-", "-", "-", USER_LIMIT_UNSET, USER_PROCLIMIT_UNSET, USER_LIMIT_UNSET, false},
        {"2147483646", "2.5", "9", 2147483646, 2.5f, 9, false},
        {"-1", "-", "-", USER_LIMIT_UNSET, USER_PROCLIMIT_UNSET, USER_LIMIT_UNSET, true},
        {"2147483647", "-", "-", USER_LIMIT_UNSET, USER_PROCLIMIT_UNSET, USER_LIMIT_UNSET, true},
        {"abc", "-", "-", USER_LIMIT_UNSET, USER_PROCLIMIT_UNSET, USER_LIMIT_UNSET, true},
        {"-", "-1.5", "-", USER_LIMIT_UNSET, USER_PROCLIMIT_UNSET, USER_LIMIT_UNSET, true},
        {"-", "-", "x", USER_LIMIT_UNSET, USER_PROCLIMIT_UNSET, USER_LIMIT_UNSET, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.maxJobs) + " " + c.jlp + " " + c.pend);
        // The recorder keeps adding lines, so it is emptied for each case to let logged count this
        // read alone.
        vqtest::syslogSent().clear();
        userConf *uc = read(std::string("Begin User\nUSER_NAME MAX_JOBS JL/P MAX_PEND_JOBS\nu ") + c.maxJobs +
                                " " + c.jlp + " " + c.pend + "\nEnd User\n",
                            0);
        ASSERT_NE(uc, nullptr);
        ASSERT_EQ(uc->numUsers, 1);
        EXPECT_EQ(uc->users[0].maxJobs, c.wantMax);
        EXPECT_EQ(uc->users[0].procJobLimit, c.wantJlp);
        EXPECT_EQ(uc->users[0].maxPendJobs, c.wantPend);
        // Each refused case has exactly one bad value, hence one message.
        EXPECT_EQ(logged("Invalid value <"), c.refused ? 1 : 0);
        EXPECT_EQ(vqberrno, c.refused ? 98 : 0);
    }
}

TEST_F(UsersFile, NamesOf511CharactersAreTakenAndLongerOnesRefused) {
    const std::string ok(511, 'a'), tooLong(512, 'b');
    userConf *uc = read("Begin User\nUSER_NAME\n" + ok + "\n" + tooLong + "\n" + ok + "@\nEnd User\n", 0);
    ASSERT_NE(uc, nullptr);
    ASSERT_EQ(uc->numUsers, 2);
    EXPECT_EQ(uc->users[0].user, ok);
    EXPECT_EQ(uc->users[1].user, ok + "@");
    EXPECT_EQ(logged("at line 4: The user name <" + tooLong +
                     "> cannot be longer than 511 characters. Ignoring line."),
              1);
}

// Rows are compared by the full written name, so u and u@ do not clash. Of the two u rows the
// first wins and keeps 1, unlike group rows, where the later one sets the limits of a shared
// member.
TEST_F(UsersFile, ARepeatedRowIsRefusedButNameAndNameAtAreTwoRows) {
    userConf *uc = read("Begin User\nUSER_NAME MAX_JOBS\nu 1\nu@ 2\nu 3\nEnd User\n", 0);
    ASSERT_NE(uc, nullptr);
    ASSERT_EQ(uc->numUsers, 2);
    EXPECT_EQ(user(uc, "u")->maxJobs, 1);
    EXPECT_EQ(user(uc, "u@")->maxJobs, 2);
    EXPECT_EQ(logged("at line 5: User name <u> cannot be specified more than once; ignoring line."), 1);
}

TEST_F(UsersFile, SectionProblemsAreLoggedAndReadingGoesOn) {
    struct Case {
        std::string section;
        std::string message;
    } cases[] = {
        {"Begin User\nEnd User\n", "do_Users: File %F at line 2: Empty user section"},
        {"Begin User\nMAX_JOBS=3\nEnd User\n", "Horizontal user section not implemented yet"},
        {"Begin User\nUSER_NAME NOSUCH\nu\nEnd User\n",
         "Keyword line format error for User section; ignoring section"},
        {"Begin User\nMAX_JOBS\n3\nEnd User\n", "User name required for User section; ignoring section"},
        {"Begin User\nUSER_NAME MAX_JOBS\nu 1 2\nEnd User\n",
         "at line 3: Values do not match keys in User section"},
    };
    // A good section follows each bad one. Finding its user shows that only the bad part was
    // skipped, and vqberrno must still be 98 after the good section has been read.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        vqtest::syslogSent().clear();
        userConf *uc = read(c.section + "Begin User\nUSER_NAME\nlast\nEnd User\n", 0);
        ASSERT_NE(uc, nullptr);
        std::string message = c.message;
        // %F stands for the path of the users file, which lies in a temporary directory and is
        // known only at run time.
        size_t at = message.find("%F");
        if (at != std::string::npos) message.replace(at, 2, dir_.file("vqb.users"));
        EXPECT_EQ(logged(message), 1);
        EXPECT_EQ(vqberrno, 98);
        ASSERT_NE(user(uc, "last"), nullptr);
    }
}

// The row read before the file broke off is kept, and the message names the last line, 3.
TEST_F(UsersFile, EndOfFileInsideASectionIsLogged) {
    userConf *uc = read("Begin User\nUSER_NAME\nu\n", 0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->numUsers, 1);
    EXPECT_EQ(logged("do_Users: File " + dir_.file("vqb.users") + " at line 3, premature EOF"), 1);
}

// Two User sections in one file add up, but a new read starts over in the same bundle. The pointer
// from the first read therefore shows the second file's entries, so anything needed from a read
// must be copied before the next one.
TEST_F(UsersFile, EveryReadRefillsTheSameBundleAndSectionsAddUp) {
    userConf *first = read("Begin User\nUSER_NAME\na\nEnd User\nBegin User\nUSER_NAME\nb\nEnd User\n", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->numUsers, 2);
    userConf *second = read("Begin User\nUSER_NAME\nc\nEnd User\n", 0);
    EXPECT_EQ(second, first);
    ASSERT_EQ(second->numUsers, 1);
    EXPECT_STREQ(second->users[0].user, "c");
}

// These calls bypass the fixture's read, which always passes an opened file. A null handle and a
// handle with nothing in it are told apart by their messages, and both give a null result.
TEST_F(UsersFile, NullArgumentsFailWithError97) {
    EXPECT_EQ(vqb_readuser(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 97);
    EXPECT_EQ(logged("vqb_readuser: conf is Null"), 1);
    confHandle empty{};
    EXPECT_EQ(vqb_readuser(&empty, 0, nullptr), nullptr);
    EXPECT_EQ(logged("vqb_readuser: confhandle is Null"), 1);
}

TEST_F(UsersFile, DefaultUserIsAddedOnlyWhenAsked) {
    userConf *uc = read("Begin User\nUSER_NAME\nu\nEnd User\n", 0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(user(uc, "default"), nullptr);
    // setDefaultUser does not append to what was read: the count stays 1 and the entry u gives way
    // to default, which has no limits set. The earlier pointer uc sees the change because the
    // bundle is the same one.
    ASSERT_EQ(setDefaultUser(), 0);
    ASSERT_EQ(uc->numUsers, 1);
    EXPECT_STREQ(uc->users[0].user, "default");
    EXPECT_EQ(uc->users[0].maxJobs, USER_LIMIT_UNSET);
    EXPECT_EQ(uc->users[0].maxPendJobs, USER_LIMIT_UNSET);
    EXPECT_EQ(uc->users[0].procJobLimit, USER_PROCLIMIT_UNSET);
    EXPECT_EQ(uc->numUgroups, 0);
}

TEST_F(UsersFile, ClusterNamesOfTheSharedRecordAreRemembered) {
    EXPECT_EQ(findCluster("c1"), nullptr);
    char c1[] = "c1", c2[] = "c2";
    char *names[] = {c1, c2};
    sharedConf shared{nullptr, 2, names, nullptr};
    ASSERT_NE(read("", 0, &shared), nullptr);
    // The second read brings no shared record, and the names from the first one stay known.
    // EXPECT_EQ compares addresses here, so findCluster hands back c2 itself and not a copy.
    ASSERT_NE(vqb_readuser(conf_, 0, nullptr), nullptr);
    EXPECT_EQ(findCluster("c2"), c2);
    EXPECT_EQ(findCluster("c3"), nullptr);
    EXPECT_EQ(findCluster(nullptr), nullptr);
    EXPECT_EQ(logged("findCluster: clusterName is Null"), 1);
}

// The trailing slash names a group of the system's group database, here the fixture's. The slash
// stays in the name of the user group made from it. The member the system does not know is logged
// and left out, and the other two get the limit 4.
TEST_F(UsersFile, UnixGroupRowBecomesAUserGroupOfItsKnownMembers) {
    usersfix::groupDb() = {{"staff", {kUser1, "nosuchuser9", kUser2}}};
    userConf *uc = read("Begin User\nUSER_NAME MAX_JOBS\nstaff/ 4\nEnd User\n", 0x02);
    ASSERT_NE(uc, nullptr);
    const groupInfoEnt *g = ugroup(uc, "staff/");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::string(g->memberList), std::string(kUser1) + " " + kUser2);
    EXPECT_EQ(logged("Bad user name <nosuchuser9> in group <staff/>"), 1);
    EXPECT_EQ(user(uc, kUser1)->maxJobs, 4);
    EXPECT_EQ(user(uc, kUser2)->maxJobs, 4);
}

// The warning does not drop the row: both names become entries. The name default is exempt from
// the check.
TEST_F(UsersFile, UnknownNamesAreWarnedAboutWhenChecking) {
    userConf *uc = read("Begin User\nUSER_NAME\nnosuchuser9\ndefault\nEnd User\n", 1);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->numUsers, 2);
    EXPECT_EQ(logged("Unknown user <nosuchuser9>; Maybe a windows user or of another domain."), 1);
    EXPECT_EQ(logged("Unknown user <default>"), 0);
}

// Counts the look-ups by name and then answers from the fixture's database. The counter is not
// reset within the test, so the expected values 2, 4 and 6 are running totals.
int g_groupAsks = 0;
struct group *countingNam(const char *name) {
    g_groupAsks++;
    return usersfix::dbNam(name);
}

// A name the group database does not know is asked once in a read, however
// often the file names it; the next read asks again.
TEST_F(UsersFile, UnknownGroupNamesAreAskedOncePerRead) {
    // Replaces the look-ups that SetUp installed; TearDown removes these too. The fixture database
    // is empty here, so every name asked for is unknown.
    groupDbSeam ops{usersfix::dbSet, usersfix::dbGet, usersfix::dbEnd, countingNam};
    vq_setGroupDbSeam_(&ops);
    const std::string text =
        "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\ng1 (nosuchuser9 nosuchuser8)\ng2 (nosuchuser9)\n"
        "g3 (nosuchuser9 nosuchuser8)\nEnd UserGroup\n"
        "Begin User\nUSER_NAME MAX_JOBS\nnosuchuser9 1\nEnd User\n";
    ASSERT_NE(read(text, 1), nullptr);
    // The file mentions nosuchuser9 four times and nosuchuser8 twice, yet six mentions lead to
    // only two questions, one per name.
    EXPECT_EQ(g_groupAsks, 2);
    // The total over both wordings is three, as many as the group rows naming nosuchuser9, so
    // remembering the answer does not silence the later warnings.
    EXPECT_EQ(logged("Unknown user or group <nosuchuser9>") + logged("Unknown user <nosuchuser9> in group"), 3);
    // Outside a read the database is asked each time.
    EXPECT_EQ(mygetgrnam("nosuchuser9"), nullptr);
    EXPECT_EQ(mygetgrnam("nosuchuser9"), nullptr);
    EXPECT_EQ(g_groupAsks, 4);
    ASSERT_NE(read(text, 1), nullptr);
    // Two questions more than before: the unknown names remembered by the first read are forgotten
    // when it ends.
    EXPECT_EQ(g_groupAsks, 6);
}

}  // namespace

namespace {

// Messages count physical lines: blank lines, comments and both halves of a continued line each
// add one, which puts End Usr at 9, the stray line at 10 and the bare END at 14. A wrong or absent
// name after End still closes the section, so its rows are kept.
TEST_F(UsersFile, CommentsContinuationsAndEndNamesOfTheFile) {
    userConf *uc = read(
        "# users of the test cluster\n"
        "Begin User   # limits\n"
        "USER_NAME \\\n"
        "  MAX_JOBS\n"
        "a 1 # first\n"
        "\n"
        "b \\\n"
        "2\n"
        "End Usr\n"
        "stray line\n"
        "Begin User\nUSER_NAME\nc\nEND\n",
        0);
    ASSERT_NE(uc, nullptr);
    ASSERT_EQ(uc->numUsers, 3);
    EXPECT_EQ(user(uc, "a")->maxJobs, 1);
    EXPECT_EQ(user(uc, "b")->maxJobs, 2);
    const std::string file = dir_.file("vqb.users");
    EXPECT_EQ(logged(file + "(9): section user ended with wrong section name, Usr."), 1);
    EXPECT_EQ(logged("Line 10 file " + file + " <stray line> is incorrect, expect 'Begin' keyword, ignored."),
              1);
    EXPECT_EQ(logged(file + "(14): section user ended without section name."), 1);
}

// A limit row on a group reached through many paths gives each member once:
// every depth reads as the two-level file.
TEST_F(UsersFile, LimitRowOnDeeplySharedGroupsReadsAsTheShallowFile) {
    // The result is copied into a string because the next read refills the same bundle.
    auto readOut = [&](int levels) {
        userConf *uc = read(nestedfix::nestedUsersFile(levels), 0);
        if (!uc) return std::string("<no read>");
        std::string out;
        for (int i = 0; i < uc->numUsers; i++)
            out += std::string(uc->users[i].user) + "=" + std::to_string(uc->users[i].maxJobs) + " ";
        return out;
    };
    std::string control = readOut(2);
    // In the two-level file g2a holds g1a (u1 u2) and g1b (u2 u3). u2 is reached twice but listed
    // once, and the users appear in the order they are first met.
    EXPECT_EQ(control, "u1=5 u2=5 u3=5 ");
    // At 30 levels the top group reaches level 1 through 2^29 paths, about 537 million, so an
    // expansion that walked each path would take far too long. This loop guards the running time
    // as well as the result.
    for (int levels : {20, 30}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(readOut(levels), control);
    }
}

}  // namespace
