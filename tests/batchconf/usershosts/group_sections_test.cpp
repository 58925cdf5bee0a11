// UserGroup rows of the users file: names, members, order, limits, CONDENSE,
// shares, FS_POLICY, the external group program and administrators.
#include "batchconf/usershosts/group_sections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/str_util.h"
#include "batchconf/usershosts/group_admins.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/member_tests.h"
#include "tests/batchconf/usershosts/users_fixture.h"

namespace {

using usersfix::kUser1;
using usersfix::kUser2;
using usersfix::kUser3;
using usersfix::UsersFile;

std::string userGroups(const std::string &title, const std::string &rows) {
    return "Begin UserGroup\n" + title + "\n" + rows + "End UserGroup\n";
}

TEST_F(UsersFile, AGroupNamedAsAnEarlierMemberIsRefused) {
    // The order of the rows matters: when g1 is read, g2 is no group yet and is kept as a possible
    // user name. The later row g2 would change what that member means, so it is refused and g1
    // stays.
    userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER", "g1 (u1 g2)\ng2 (u2)\n"), 1);
    ASSERT_NE(uc, nullptr);
    ASSERT_EQ(uc->numUgroups, 1);
    EXPECT_STREQ(uc->ugroups[0].group, "g1");
    EXPECT_EQ(
        logged(
            "do_Groups: File " + dir_.file("vqb.users") +
            " at line 4: You specified a user group with the same name as a group member that may be an "
            "unknown user account or windows user account. This user group will be ignored until you changed "
            "the name of user group <g2> to resolve this problem. "),
        1);
    EXPECT_EQ(vqberrno, 98);
}

TEST_F(UsersFile, RowNameChecks) {
    struct Case {
        std::string row;
        int options;
        std::string message;
    } cases[] = {
        {"- (u1)\n", 0, "Group name is mandatory; ignoring line"},
        {"all (u1)\n", 0, "Group name <all> conflicts with reserved word <all/default/others/allremote>"},
        {"allremote (u1)\n", 0, "Group name <allremote> conflicts with reserved word"},
        {std::string(512, 'g') + " (u1)\n", 0,
         "The group name <" + std::string(512, 'g') +
             "> cannot be longer than 511 characters. Ignoring line."},
        {"a/b (u1)\n", 0, "User group name <a/b> cannot contain '/'. Ignoring line."},
        {std::string(kUser1) + " (u1)\n", 1,
         std::string("Group name <") + kUser1 + "> conflicts with user login name"},
        {"g (u1)\ng (u2)\n", 1, "Group name <g> cannot be specified more than once; ignoring line."},
        {"g (u1 u2 u3\n", 0, "Values do not match keys in usergroup section; ignoring line"},
    };
    // Each faulty row is followed by a good one, whose group must still be read. This also shows
    // that the unclosed bracket in the last case does not swallow the next row. The name of 512
    // characters is one over the longest allowed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // The log is shared by the cases, so it is emptied to make a count of 1 belong to this
        // row.
        vqtest::syslogSent().clear();
        userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER", c.row + "last (u9)\n"), c.options);
        ASSERT_NE(uc, nullptr);
        EXPECT_EQ(logged(c.message), 1);
        EXPECT_EQ(vqberrno, 98);
        EXPECT_NE(ugroup(uc, "last"), nullptr);
    }
}

TEST_F(UsersFile, WithoutChecksARepeatedNameGivesTwoGroups) {
    // The same two rows are refused with option 1 in the test of row names; with 0 the second g is
    // added beside the first, so names in the table need not be unique.
    userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER", "g (u1)\ng (u2)\n"), 0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->numUgroups, 2);
}

TEST_F(UsersFile, GroupTableLimitIsLoggedOnce) {
    std::string rows;
    for (int i = 0; i < MAX_GROUPS + 2; i++) rows += "g" + std::to_string(i) + " (u)\n";
    userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER", rows), 0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->numUgroups, MAX_GROUPS);
    EXPECT_EQ(
        logged("at line 4099: The number of configured groups reaches the limit <4096>; ignoring the rest of "
               "groups defined"),
        1);
    EXPECT_EQ(logged("reaches the limit"), 1);
}

TEST_F(UsersFile, CondenseSetsFlagsOrDropsTheGroup) {
    userConf *uc =
        read(userGroups("GROUP_NAME GROUP_MEMBER CONDENSE", "gy (u1) y\ngn (u1) no\ngx (u1) x\n"), 0);
    ASSERT_NE(uc, nullptr);
    ASSERT_EQ(uc->numUgroups, 2);
    // Both flags are masked together, so the test also fails if the opposite flag is set as well.
    EXPECT_EQ(ugroup(uc, "gy")->flags & (GRP_CONDENSE_Y | GRP_CONDENSE_N), GRP_CONDENSE_Y);
    EXPECT_EQ(ugroup(uc, "gn")->flags & (GRP_CONDENSE_Y | GRP_CONDENSE_N), GRP_CONDENSE_N);
    EXPECT_EQ(logged("at line 5: Invalid value <x> for key CONDENSE; ignored."), 1);
    // The refused group must be gone from the look-up by name too, not just from the bundle
    // returned.
    EXPECT_EQ(findUserGroup("gx"), nullptr);
}

TEST_F(UsersFile, SharesAndFairSharePolicies) {
    // A '-' stands for a column left without a value, which keeps the later columns in place.
    userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER USER_SHARES FS_POLICY",
                                   "g (u1 u2) ([u1,3] [u2,1]) (q1 q2 q1)\n"
                                   "h (u1) - (q1)\n"
                                   "self (u1) ([self,2]) -\n"),
                        0);
    ASSERT_NE(uc, nullptr);
    const groupInfoEnt *g = ugroup(uc, "g");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->numUserShares, 2);
    EXPECT_STREQ(g->userShares[0].user, "u1");
    EXPECT_EQ(g->userShares[0].shares, 3);
    // The repeated q1 is dropped, so three words give two policies in the order first written.
    ASSERT_EQ(g->numFsPolicy, 2);
    EXPECT_STREQ(g->fsPolicy[0], "q1");
    EXPECT_STREQ(g->fsPolicy[1], "q2");
    // Policies need shares to act on: h has none, so its policy is dropped with a message while
    // the group itself stays.
    EXPECT_EQ(ugroup(uc, "h")->numFsPolicy, 0);
    EXPECT_EQ(logged("at line 4: No user share is configured but \"FS_POLICY\" is configured."), 1);
    // A group cannot hold a share in itself. The entry is dropped and the group is left with no
    // shares.
    EXPECT_EQ(ugroup(uc, "self")->numUserShares, 0);
    EXPECT_EQ(
        logged("doUserGroupShares(): Recursive user group(self) reference in user share definition,ignored."),
        1);
}

TEST_F(UsersFile, MembersFromTheGroupProgram) {
    vqtest::TempDir serverDir;
    // The program gets the group name as its second argument and prints members for "full" alone.
    // The mode 0755 is needed for it to be run.
    serverDir.write("egather", "#!/bin/sh\n[ \"$2\" = full ] && echo 'm1 m2'\nexit 0\n", 0755);
    // The parameter value is a heap string, so the old one is freed before the directory of the
    // test's program takes its place.
    free(genParams_[GP_VQD_SERVERDIR].paramValue);
    genParams_[GP_VQD_SERVERDIR].paramValue = putstr_(serverDir.path().c_str());
    // A '!' in the member column asks the group program for the members. It succeeds for both
    // groups, but empty output counts as no valid member and refuses the row.
    userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER", "empty !\nfull !\n"), 0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(logged("at line 3: No valid member in group <empty>; ignoring line"), 1);
    const groupInfoEnt *g = ugroup(uc, "full");
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->memberList, "m1 m2");
    EXPECT_TRUE(g->flags & GRP_EGATHER);
}

TEST_F(UsersFile, MembersAreCheckedAndDuplicatesDropped) {
    userConf *uc =
        read(userGroups("GROUP_NAME GROUP_MEMBER", std::string("g (") + kUser1 + " nosuchuser9 " + kUser1 +
                                                       " g " + std::string(512, 'x') + ")\n"),
             1);
    ASSERT_NE(uc, nullptr);
    // Of the five words two remain. The second copy of the user, the group's own name and the word
    // of 512 characters are dropped, while an unknown user is logged but kept.
    EXPECT_EQ(std::string(ugroup(uc, "g")->memberList), std::string(kUser1) + " nosuchuser9");
    EXPECT_EQ(logged("addMember: File " + dir_.file("vqb.users") +
                     " at line 3: Unknown user <nosuchuser9> in group <g>; Maybe a windows user or of "
                     "another domain."),
              1);
    EXPECT_EQ(logged("Recursive member in Unix group <g>; ignored"), 1);
    EXPECT_EQ(logged("in GROUP_MEMBER cannot be longer than 511 characters. Ignoring the user/group."), 1);
}

TEST_F(UsersFile, UnixGroupMemberBecomesAGroupBeforeTheOneBeingDefined) {
    // The group database has to be filled before the read, because members are looked up in it
    // while the rows are processed.
    usersfix::groupDb() = {{"staff", {kUser2, kUser3}}};
    userConf *uc =
        read(userGroups("GROUP_NAME GROUP_MEMBER", std::string("g (") + kUser1 + " staff)\n"), 0x02);
    ASSERT_NE(uc, nullptr);
    ASSERT_EQ(uc->numUgroups, 2);
    // staff is added while the row of g is still being worked on, so it comes first in the table.
    // The member text of g keeps the word staff and does not take over its users.
    EXPECT_STREQ(uc->ugroups[0].group, "staff");
    EXPECT_EQ(std::string(uc->ugroups[0].memberList), std::string(kUser2) + " " + kUser3);
    EXPECT_STREQ(uc->ugroups[1].group, "g");
    EXPECT_EQ(std::string(uc->ugroups[1].memberList), std::string(kUser1) + " staff");
}

TEST_F(UsersFile, AdministratorsWithRights) {
    // The blank inside the first bracket does not split the word and is gone from the stored
    // rights. The second user keeps the place without rights, the third is refused for the text
    // behind the bracket, and the last word repeats the first user, which counts as a duplicate
    // even without rights.
    const std::string row = std::string("g (") + kUser2 + ") (" + kUser1 + "[usershares, full] " + kUser2 +
                            "[ ] " + kUser3 + "[full]x " + kUser1 + ")\n";
    userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER GROUP_ADMIN", row), 0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(std::string(ugroup(uc, "g")->adminList), std::string(kUser1) + "[usershares,full] " + kUser2);
    EXPECT_EQ(logged(std::string("GROUP_ADMIN rights <[]> in <") + kUser2 +
                     "[]> for GROUP <g> is not valid syntax."),
              1);
    EXPECT_EQ(logged(std::string("Format error. GROUP_ADMIN rights of <") + kUser3 +
                     "[full]x> for GROUP <g> ignored."),
              1);
    EXPECT_EQ(logged(std::string("You specified user <") + kUser1 +
                     "> more than once in the GROUP_ADMIN field for group <g>."),
              1);
}

// A word longer than the word reader's room is never split into two words:
// its row is refused with the file and line, and the other rows are read.
TEST_F(UsersFile, OverLongWordsRefuseTheirRowWhole) {
    // With "root" behind it the word has 4099 characters. Were it cut after 4095, the rest would
    // stand as a word of its own and make root a member of g1 or an administrator of g2.
    const std::string longWord(4095, 'x');
    const std::string rows = "g1 (daemon " + longWord + "root) ()\n" +  // line 3
                             "g2 (daemon) (" + longWord + "root)\n" +   // line 4
                             "g3 (daemon) ()\n";
    userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER GROUP_ADMIN", rows), 0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(ugroup(uc, "g1"), nullptr);
    EXPECT_EQ(ugroup(uc, "g2"), nullptr);
    ASSERT_NE(ugroup(uc, "g3"), nullptr);
    EXPECT_STREQ(ugroup(uc, "g3")->memberList, "daemon");
    // One long word stands in the member column and one in the administrator column; both rows
    // must be refused in the same way, once each.
    for (int line : {3, 4})
        EXPECT_EQ(logged("File " + dir_.file("vqb.users") + " at line " + std::to_string(line) +
                         ": Values do not match keys in usergroup section; ignoring line"),
                  1)
            << line;
}

TEST_F(UsersFile, AdministratorsOfAllGroupsAndReservedWords) {
    userConf *uc =
        read(userGroups("GROUP_NAME GROUP_MEMBER GROUP_ADMIN", std::string("everyone (all) (") + kUser1 +
                                                                   " all others default everyone a!b)\n" +
                                                                   "star (u1) (" + kUser1 + "*)\n"),
             0);
    ASSERT_NE(uc, nullptr);
    // Of the six words just the real user is left; each of the others is refused without losing
    // the row.
    EXPECT_EQ(std::string(ugroup(uc, "everyone")->adminList), kUser1);
    // Logged twice: once for the word "all" itself and once for "everyone", whose own members
    // reach "all".
    EXPECT_EQ(logged("Reserved word <all> is not permitted directly or recursively in GROUP_ADMIN of group "
                     "<everyone>"),
              2);
    EXPECT_EQ(logged("Reserved word <others> is not permitted in GROUP_ADMIN of group <everyone>"), 1);
    EXPECT_EQ(logged("Reserved word <default> is not permitted in GROUP_ADMIN of group <everyone>"), 1);
    EXPECT_EQ(logged("The use of egather is not supported as a group administrator."), 1);
    // The wildcard refuses the administrator but not the group, which is left with a null list.
    EXPECT_EQ(ugroup(uc, "star")->adminList, nullptr);
    EXPECT_EQ(logged("You cannot use an asterisk (*) wildcard character in the GROUP_ADMIN in group <star>."),
              1);
}

TEST_F(UsersFile, AGroupNamingItselfDoesNotLoopTheExpansion) {
    userConf *uc = read(userGroups("GROUP_NAME GROUP_MEMBER", "g1 (g1 u1)\ng2 (g1)\n") +
                            "Begin User\nUSER_NAME MAX_JOBS\ng2@ 3\nEnd User\n",
                        0);
    ASSERT_NE(uc, nullptr);
    EXPECT_STREQ(ugroup(uc, "g1")->memberList, "g1 u1");
    EXPECT_EQ(user(uc, "u1")->maxJobs, 3);
    EXPECT_EQ(user(uc, "g1")->maxJobs, 3);
    EXPECT_EQ(logged("expandGrp: Group <g1> is reached again through its own members"), 1);
}

}  // namespace

namespace {

// Groups may name any earlier group: a chain as deep as the group table
// expands without exhausting the stack.
using usersfix::UsersFile;

TEST_F(UsersFile, DeeplyNestedGroupsExpand) {
    std::string rows = "g0 (u)\n";
    // With g0 the chain has exactly MAX_GROUPS groups, the most the table takes, and each group is
    // defined before the one that names it.
    const int depth = MAX_GROUPS - 1;
    for (int i = 1; i <= depth; i++) rows += "g" + std::to_string(i) + " (g" + std::to_string(i - 1) + ")\n";
    // The limit is set on the last group, so it has to pass through the whole chain to reach u,
    // the one user that may come out.
    userConf *uc = read("Begin UserGroup\nGROUP_NAME GROUP_MEMBER\n" + rows + "End UserGroup\n" +
                            "Begin User\nUSER_NAME MAX_JOBS\ng" + std::to_string(depth) + "@ 6\nEnd User\n",
                        0);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->numUgroups, MAX_GROUPS);
    ASSERT_EQ(uc->numUsers, 1);
    EXPECT_STREQ(uc->users[0].user, "u");
    EXPECT_EQ(uc->users[0].maxJobs, 6);
    // The member test walks the same chain, so it has to bear this depth as well as the expansion
    // does.
    EXPECT_EQ(isGroupMember("u", findUserGroup(("g" + std::to_string(depth)).c_str()), 1, 1), 1);
}

}  // namespace
