// The group machinery below the section readers: token lists, group
// expansion, member tests, administrator words, the group database cache and
// UserMap rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/cluster_info.h"
#include "batchconf/usershosts/group_admins.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/member_tests.h"
#include "batchconf/usershosts/token_lists.h"
#include "tests/batchconf/usershosts/users_fixture.h"

namespace {

using usersfix::kUser1;
using usersfix::UsersFile;

// A std::string cannot be built from a null pointer, so a null result gets a text of its own that
// the tables can name.
std::string orNull(const char *text) { return text ? text : "(null)"; }

TEST(TokenLists, AddAndRemoveWords) {
    struct Case {
        bool add;
        const char *text;
        const char *word;
        const char *want;
    } cases[] = {
        {true, "h1 h2", "h3", "h1 h2 h3 "}, {true, "h1 h2", "h2", "h1 h2"},    {true, "", "h1", "h1 "},
        {false, "~h1+2 h2 ", "h1", "h2 "},  {false, "h1  h2", "h9", "h1 h2 "}, {false, "h1", "h1", "(null)"},
    };
    // Both calls return 1 whether or not the text changes. A word added leaves a blank behind it,
    // while a word already there leaves the text untouched. A removal rebuilds the text with
    // single blanks, takes "~h1+2" for h1, and leaves null once no word remains.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.word);
        // The calls take the address of the pointer and may replace or clear it, so the text has
        // to be a heap copy, freed through the same variable afterwards.
        char *text = strdup(c.text);
        EXPECT_EQ(c.add ? addToken2String(&text, c.word, 0) : removeTokenFromString(&text, c.word, 0), 1);
        EXPECT_EQ(orNull(text), c.want);
        free(text);
    }
    // The '~' in front of the word looked for is passed over, so ~h2 finds h2.
    EXPECT_EQ(searchTokenInString("h1 h2", "~h2"), 1);
    EXPECT_EQ(searchTokenInString("h1 h2", "h3"), 0);
    char **words = nullptr;
    // Blanks alone give no words and a null array, so there is nothing to free here.
    EXPECT_EQ(Str2ArrayList("   ", &words), 0);
    EXPECT_EQ(words, nullptr);
    // A tab does not end a word: "a\tb c" splits at the blank into two words.
    EXPECT_EQ(Str2ArrayList("a\tb c", &words), 2);
    EXPECT_STREQ(words[0], "a\tb");
    freeWordArray_(words, 2);
    // The order of first appearance is kept: q1 q2 q3, with the later q1 and q2 dropped.
    int n = Str2UniqueArrayList("q1 q2 q1 q3 q2", &words);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(words[2], "q3");
    freeWordArray_(words, 3);
}

// Host groups built straight into the hosts reader's working table.
groupInfoEnt *hostGroup(const char *name, const char *members) {
    // The table and its count go together: addGroup gets the address of the count. Null members
    // leave the group without a member text, which the expansion test needs for gnone.
    groupInfoEnt *g = addGroup(hostsReader_.hostgroups, name, &hostsReader_.numofhgroups, 0);
    if (g && members) g->memberList = strdup(members);
    return g;
}

std::vector<std::string> expand(const char *name, int kind, int *countOut = nullptr) {
    // The start value -7 is no possible number of names, so a caller can tell a count that was
    // written from one left alone.
    int count = -7;
    char **names = expandGrp(name, &count, kind);
    if (countOut) *countOut = count;
    std::vector<std::string> out;
    for (int i = 0; names && i < count; i++) out.emplace_back(names[i]);
    freeStringArray(names, count);
    return out;
}

using Names = std::vector<std::string>;

TEST_F(UsersFile, ExpansionOfHostGroups) {
    hostGroup("g2", "h2 h3");
    hostGroup("g1", "h1 g2");
    hostGroup("ga", "all");
    hostGroup("gb", "h1 ga h9");
    hostGroup("gnone", nullptr);
    hostGroup("loop1", "h1 loop2");
    hostGroup("loop2", "loop1 h2");
    // Members are replaced in place: h1 stays and g2 gives way to h2 h3.
    EXPECT_EQ(expand("g1", 2), (Names{"h1", "h2", "h3"}));
    // A group met again in one expansion adds nothing; a name written twice,
    // or in two groups, stays twice.
    hostGroup("gtwice", "g2 h3 g1 g2 h3");
    // Traced: g2 gives h2 h3, the plain h3 follows, g1 gives h1 but its g2 was met before, the
    // second g2 gives nothing, and the last h3 stays.
    EXPECT_EQ(expand("gtwice", 2), (Names{"h2", "h3", "h3", "h1", "h3"}));
    // Once "all" is reached, here through ga, it replaces the whole result, and h1 and h9 are
    // gone.
    EXPECT_EQ(expand("gb", 2), (Names{"all"}));
    // A name that is no group stands for itself.
    EXPECT_EQ(expand("plainhost", 2), (Names{"plainhost"}));
    int count = 0;
    // A group without a member text gives no names and leaves the count unwritten, so a caller
    // cannot rely on the count after such a call.
    EXPECT_EQ(expand("gnone", 2, &count), Names{});
    EXPECT_EQ(count, -7);
    // The group reached again through its own members stays as a plain word: loop1 gives h1, then
    // loop2 gives loop1 and h2. Names are returned although the batch error is set to 98.
    EXPECT_EQ(expand("loop1", 2), (Names{"h1", "loop1", "h2"}));
    EXPECT_EQ(vqberrno, 98);
    // The flag carries over from call to call. The first group that reaches "all" sets it and
    // gives 0, the next one gives -1, and a group that does not reach "all" gives 0 even with the
    // flag set.
    int allSeen = 0;
    EXPECT_EQ(checkGroupIsAll("gb", &allSeen), 0);
    EXPECT_EQ(allSeen, 1);
    EXPECT_EQ(checkGroupIsAll("gb", &allSeen), -1);
    EXPECT_EQ(checkGroupIsAll("g1", &allSeen), 0);
}

TEST_F(UsersFile, MemberTestsFollowNestedGroups) {
    hostGroup("hg2", "h1.example.com");
    hostGroup("hg1", "h0 hg2");
    hostGroup("hgall", "all");
    hostGroup("hgremote", "h5 allremote");
    // The match ignores case and the domain part, so H1 is found as h1.example.com inside the
    // nested hg2. The direct test looks at the words of hg1 alone and finds nothing.
    EXPECT_EQ(isGroupMember("H1", findHostGroup("hg1"), 2, 1), 1);
    EXPECT_EQ(isDirectMember("h1", findHostGroup("hg1"), 2, 1), 0);
    // The last argument decides whether "all" covers a host that is not named: 1 says yes, 0 says
    // no. A name with '~' is not covered in either list tested here.
    EXPECT_EQ(isGroupMember("anyhost", findHostGroup("hgall"), 2, 1), 1);
    EXPECT_EQ(isGroupMember("~h1", findHostGroup("hgall"), 2, 1), 0);
    EXPECT_EQ(isGroupMember("anyhost", findHostGroup("hgall"), 2, 0), 0);

    char c1[] = "c1", local[] = "local";
    char *names[] = {c1, local};
    // Both clusters become known through this read, and updateClusterConf then makes "local" the
    // own cluster. That is why x@c1 is remote, x@local is not, and x@other, whose cluster is
    // unknown, is not either. The host groups built above outlast the read.
    sharedConf shared{nullptr, 2, names, nullptr};
    ASSERT_NE(read("", 0, &shared), nullptr);
    clusterInfo info{};
    strcpy(info.clusterName, "local");
    clusterConf cc{};
    cc.clinfo = &info;
    updateClusterConf(&cc);
    // A match through "allremote" gives 2 and not 1, so callers that test for exactly 1 would miss
    // it.
    EXPECT_EQ(isGroupMember("x@c1", findHostGroup("hgremote"), 2, 1), 2);
    EXPECT_EQ(isRemoteMember("x@c1", 0), 1);
    EXPECT_EQ(isRemoteMember("x@local", 0), 0);
    EXPECT_EQ(isRemoteMember("x@other", 0), 0);
    EXPECT_EQ(isRemoteMember("allremote", 0), 1);
    EXPECT_EQ(isRemoteMember("h1", 0), 0);
    EXPECT_EQ(hasRemoteMember("h1 x@c1"), 1);
    hostGroup("outer", "h7 hgremote");
    EXPECT_EQ(searchAllRemoteDeep("outer", 2), 1);
    EXPECT_EQ(searchAllRemoteDeep("allremote", 1), 0);
    // "all" counts as a whole word, so "alla" does not match.
    EXPECT_EQ(searchAll("a all b"), 1);
    EXPECT_EQ(searchAll("alla"), 0);

    // Self-reference does not loop the tests either.
    hostGroup("self", "self h3");
    EXPECT_EQ(isGroupMember("h4", findHostGroup("self"), 2, 1), 0);
    // The three results differ: -1 for a group that comes back to itself, 0 when "all" is not
    // reached or is reached only through an excluded group, and 1 when it is reached.
    EXPECT_EQ(reachesAll("self", 2), -1);
    EXPECT_EQ(reachesAll("h1 ~hgall", 2), 0);
    EXPECT_EQ(reachesAll("h1 hgall", 2), 1);
    // A list made of exclusions alone still leaves the hosts open, so it gives 1; one plain host
    // narrows it and gives 0.
    EXPECT_EQ(reachesAnyHost("~h1 ~h2", 2), 1);
    EXPECT_EQ(reachesAnyHost("h1 ~h2", 2), 0);
}

TEST_F(UsersFile, UserGroupsAreFoundWithAndWithoutTheNameIndex) {
    userConf *uc = read("Begin UserGroup\nGROUP_NAME GROUP_MEMBER\na (u1)\nb (a u2)\nEnd UserGroup\n", 0);
    ASSERT_NE(uc, nullptr);
    ASSERT_NE(findUserGroup("a"), nullptr);
    EXPECT_EQ(getnumofugroups(), 2);
    // User groups are tested with kind 1 where host groups use 2. u1 belongs to b through the
    // nested a, so the direct test below gives 0.
    EXPECT_EQ(isGroupMember("u1", findUserGroup("b"), 1, 1), 1);
    EXPECT_EQ(isDirectMember("u1", findUserGroup("b"), 1, 1), 0);
    EXPECT_EQ(expand("b", 1), (Names{"u1", "u2"}));
}

TEST(AdminWords, RightsAreCheckedAndCut) {
    struct Case {
        const char *word;
        const char *name;   // result, "(null)" when refused
        const char *after;  // the word afterwards
    } cases[] = {
        {"u1", "u1", "u1"},
        {"u1[full]", "u1", "u1[full]"},
        {"u1[usershares,full]", "u1", "u1[usershares,full]"},
        {"u1[user shares]", "u1", "u1"},
        {"u1[ ]", "u1", "u1"},
        {"u1[full", "(null)", "u1[full"},
        {"[full]", "(null)", "[full]"},
        {"u1[full]x", "(null)", "u1[full]x"},
        {"u1[full,]", "u1", "u1"},
    };
    // The name is the part before the bracket. Rights that do not hold are cut off and the name is
    // kept, so "u1[full,]" becomes "u1". An unclosed bracket, a missing name or text behind the
    // bracket refuses the word and leaves it unchanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // The cut is made in the text itself, so each case works on a writable copy of its word.
        std::string word = c.word;
        char *name = checkAdminString("g", word.data(), "f", 1);
        EXPECT_EQ(orNull(name), c.name);
        // The length held by the std::string does not follow a cut made through data(); reading
        // through c_str() stops at the new end.
        EXPECT_EQ(std::string(word.c_str()), c.after);
        free(name);
    }
}

TEST(AdminWords, LiveModeReportsIntoTheRequestersText) {
    groupInfoEnt g{};
    // These are heap copies because freeGroupInfo releases them at the end, while the struct
    // itself stays on the stack.
    g.group = strdup("g");
    g.memberList = strdup("u1");
    char messages[4096] = "";
    std::string word = "all";
    EXPECT_EQ(vqb_addAdminMember(&g, word.data(), "f", 1, 1, messages), 0);
    EXPECT_EQ(vqberrno, 431);
    word = kUser1;
    EXPECT_EQ(vqb_addAdminMember(&g, word.data(), "f", 1, 1, messages), 1);
    EXPECT_EQ(vqb_addAdminMember(&g, word.data(), "f", 1, 1, messages), 0);
    // Refusals are gathered in the caller's buffer, joined by "; ", and the accepted call between
    // them adds nothing to it.
    EXPECT_EQ(std::string(messages),
              std::string(
                  "Reserved word <all> is not permitted directly or recursively in GROUP_ADMIN of group <g>; "
                  "You specified <") +
                  kUser1 + "> more than once in the GROUP_ADMIN field for group <g>");
    EXPECT_STREQ(g.adminList, kUser1);
    EXPECT_EQ(isGroupAdmin(kUser1, &g), 1);
    freeGroupInfo(&g);
}

TEST_F(UsersFile, GroupDatabaseIsCachedWithRepeatedEntriesMerged) {
    // The entries have to stand before the first look-up, which loads the cache. The two staff
    // entries become one group, with members in the order amy, ben, cal.
    usersfix::groupDb() = {{"staff", {"amy", "ben"}}, {"other", {}}, {"staff", {"cal"}}};
    struct group *g = mygetgrnam("staff");
    ASSERT_NE(g, nullptr);
    std::vector<std::string> members;
    for (int i = 0; g->gr_mem[i]; i++) members.emplace_back(g->gr_mem[i]);
    EXPECT_EQ(members, (Names{"amy", "ben", "cal"}));
    // Added after the load: found through the database's own look-up.
    usersfix::groupDb().push_back({"late", {"dan"}});
    EXPECT_NE(mygetgrnam("late"), nullptr);
    EXPECT_EQ(mygetgrnam("nosuch"), nullptr);
}

TEST_F(UsersFile, UnixGroupWithoutKnownUsersLeavesTheTableAsItWas) {
    ASSERT_NE(read("Begin UserGroup\nGROUP_NAME GROUP_MEMBER\na (u1)\nb (u2)\nEnd UserGroup\n", 0), nullptr);
    usersfix::groupDb() = {{"ghosts", {"nosuchuser8", "nosuchuser9"}}};
    // Both members are unknown, so each is logged and no group comes back. The count, the order of
    // a and b and the look-up by name must show no trace of the attempt.
    EXPECT_EQ(addUnixGrp(mygetgrnam("ghosts"), nullptr, "f", 3, "", 1), nullptr);
    EXPECT_EQ(logged("addUnixGrp: File f at line 3: Bad user name <nosuchuser8> in group <ghosts>; ignored"),
              1);
    EXPECT_EQ(logged("Bad user name <nosuchuser9>"), 1);
    ASSERT_EQ(getnumofugroups(), 2);
    EXPECT_STREQ(usersReader_.usergroups[0]->group, "a");
    EXPECT_STREQ(usersReader_.usergroups[1]->group, "b");
    EXPECT_EQ(findUserGroup("ghosts"), nullptr);

    usersfix::groupDb() = {{"staff", {kUser1}}};
    groupInfoEnt *added = addUnixGrp(mygetgrnam("staff"), nullptr, "f", 3, "", 0);
    ASSERT_NE(added, nullptr);
    // A second user group of the same name is not appended to the bundle.
    EXPECT_NE(addUnixGrp(mygetgrnam("staff"), nullptr, "f", 3, "", 0), nullptr);
    // a, b and one staff make 3, although addUnixGrp was called twice for staff and gave a group
    // both times.
    ASSERT_EQ(usersReader_.uConf->numUgroups, 3);
    EXPECT_STREQ(usersReader_.uConf->ugroups[2].group, "staff");
    // The next read releases both, the one the bundle shares and the other.
    ASSERT_NE(read("", 0), nullptr);
    EXPECT_EQ(getnumofugroups(), 0);
}

TEST_F(UsersFile, UserMapRowsAreCleaned) {
    char c1[] = "c1";
    char *names[] = {c1};
    sharedConf shared{nullptr, 1, names, nullptr};
    const std::string file = std::string("Begin User\nUSER_NAME\nu1\nEnd User\n") +
                             "Begin UserMap\nLOCAL REMOTE DIRECTION\n"
                             "(u1 nosuch) (r1@c1 r2 r3@ r4@nocluster) export\n"
                             "(all) (r1@c1) import\n"
                             "u1 r1@c1 Export\n"
                             "(nosuch) (r1@c1) export\n"
                             "End UserMap\n";
    userConf *uc = read(file, 0, &shared);
    ASSERT_NE(uc, nullptr);
    // Rows 7 and 8 remain. Row 9 is lost because the direction is case-sensitive, and row 10
    // because no local name is left in it. Row 7 loses its bad words and keeps the good ones, each
    // followed by a blank.
    ASSERT_EQ(uc->numUserMapping, 2);
    EXPECT_STREQ(uc->userMapping[0].local, "u1 ");
    EXPECT_STREQ(uc->userMapping[0].remote, "r1@c1 ");
    EXPECT_STREQ(uc->userMapping[0].direction, "export");
    EXPECT_STREQ(uc->userMapping[1].local, "all ");
    EXPECT_EQ(logged("checkUMapUserEntry: File " + dir_.file("vqb.users") +
                     " at line 7: invalid user or user group name: nosuch; ignoring entry"),
              1);
    EXPECT_EQ(logged("at line 10: invalid user or user group name: nosuch; ignoring entry"), 1);
    EXPECT_EQ(logged("at line 7: invalid entry: r2"), 1);
    EXPECT_EQ(logged("at line 7: invalid entry: r3@"), 1);
    EXPECT_EQ(logged("UserMap at line 7: nocluster is not a recognizable cluster name"), 1);
    EXPECT_EQ(
        logged("at line 9: Export is an unknown direction specifier, should either be import or export"), 1);
}

TEST_F(UsersFile, UserMapTableLimit) {
    std::string rows;
    // Two rows more than the table holds: each of them logs the limit, hence the count of 2 below.
    for (int i = 0; i < MAX_USER_MAPPINGS + 2; i++) rows += "all all@c1 export\n";
    char c1[] = "c1";
    char *names[] = {c1};
    sharedConf shared{nullptr, 1, names, nullptr};
    userConf *uc = read("Begin UserMap\nLOCAL REMOTE DIRECTION\n" + rows + "End UserMap\n", 0, &shared);
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->numUserMapping, MAX_USER_MAPPINGS);
    EXPECT_EQ(
        logged("the number of configured UserMapping reaches the limit <128>; ignoring the rest defined"), 2);
}

}  // namespace
