// Look-ups in the line model: items by kind and name (host items by their
// official name), the section a new object joins, the tokens of one key's
// value, member comparison and values read back as text.
#include "batchconf/liveconf/item_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "base/hosts/name_service.h"
#include "tests/batchconf/liveconf/model_fixture.h"
#include "tests/support/test_support.h"

namespace {

using vqtest::kHostsFile;
using vqtest::kQueuesFile;
using vqtest::kUsersFile;

// The inherited feed() puts text into the model under a file id, and the LiC_ look-ups then find
// it by that id or by item kind and name. A test therefore has to feed before it looks anything
// up.
class ItemLookup : public vqtest::LiveModel {};

// Two User sections, a UserGroup section between them and after them.
const char kUsers[] =
    "Begin UserGroup\n"
    "GROUP_NAME   GROUP_MEMBER   USER_SHARES\n"
    "g1           (u1 u2)        ()\n"
    "End UserGroup\n"
    "\n"
    "Begin User\n"
    "USER_NAME   MAX_JOBS\n"
    "u1          10\n"
    "End User\n"
    "\n"
    "Begin User\n"
    "USER_NAME   MAX_JOBS   JL/P\n"
    "u2          ()         -\n"
    "End User\n"
    "\n"
    "Begin UserGroup\n"
    "GROUP_NAME   GROUP_MEMBER\n"
    "g2           (u1)\n"
    "End UserGroup\n";

// Walks the circular line list from the entry after the header until it is back at the header.
// Only LINE_SECTION entries advance the count, because i++ sits behind the name check, so the
// empty lines between sections do not shift the index. In kUsers index 1 is the first User
// section. An index past the last section gives nullptr.
section *sectionAt(int fileId, int index) {
    namedList *l = LiC_getFileLineList(fileId);
    int i = 0;
    for (listEntry *p = l->forw; p != l; p = p->forw) {
        auto *e = static_cast<lineEntry *>(p);
        if (e->name == LINE_SECTION && i++ == index) return static_cast<section *>(e->data);
    }
    return nullptr;
}

TEST_F(ItemLookup, SectionForANewObject) {
    feed(kUsersFile, kUsers);
    namedList *l = LiC_getFileLineList(kUsersFile);
    section *ug1 = sectionAt(kUsersFile, 0), *user1 = sectionAt(kUsersFile, 1),
            *user2 = sectionAt(kUsersFile, 2), *ug2 = sectionAt(kUsersFile, 3);
    // A key list ends with an entry whose key is null. Both User sections have USER_NAME and
    // MAX_JOBS, so they tie on this list, and the first wins with two columns against three.
    confKeyEnt plain[] = {{"USER_NAME", const_cast<char *>("u9"), -1},
                          {"MAX_JOBS", const_cast<char *>("5"), -1},
                          {nullptr, nullptr, -1}};
    // The first User section has no JL/P column and matches one key here, while the second matches
    // both and wins in spite of its extra column.
    confKeyEnt wide[] = {{"USER_NAME", const_cast<char *>("u9"), -1},
                         {"JL/P", const_cast<char *>("1"), -1},
                         {nullptr, nullptr, -1}};
    // JL/P exists in the second section, but its empty value must not count. Both sections then
    // match on USER_NAME alone and the narrower first one wins again.
    confKeyEnt empty[] = {{"USER_NAME", const_cast<char *>("u9"), -1},
                          {"JL/P", const_cast<char *>(""), -1},
                          {nullptr, nullptr, -1}};
    // Equal score: fewer columns win; more matching columns win wherever
    // they are; an empty value scores nothing.
    EXPECT_EQ(LiC_findMatchSection("u9@User", l->forw, l, "User", plain), user1);
    EXPECT_EQ(LiC_findMatchSection("u9@User", l->forw, l, "User", wide), user2);
    EXPECT_EQ(LiC_findMatchSection("u9@User", l->forw, l, "User", empty), user1);
    // An existing object's own section, whatever the key list says.
    EXPECT_EQ(LiC_findMatchSection("u2@User", l->forw, l, "User", plain), user2);
    // UserGroup: the last one of the stretch.
    confKeyEnt shares[] = {{"USER_SHARES", const_cast<char *>("[u1, 1]"), -1}, {nullptr, nullptr, -1}};
    // The first UserGroup section has the USER_SHARES column and the last one does not, yet the
    // last one is expected. Column matching as done for User sections must not decide here.
    EXPECT_EQ(LiC_findMatchSection("g9@UserGroup", l->forw, l, "UserGroup", shares), ug2);
    // The end bound is exclusive. Stopping at the entry of the first User section leaves the first
    // UserGroup section as the one candidate.
    EXPECT_EQ(LiC_findMatchSection("g9@UserGroup", l->forw, user1->sectionEntry, "UserGroup", shares), ug1);
    // This stretch starts at the first User section and stops before the last UserGroup section,
    // so it holds two User sections and no candidate.
    EXPECT_EQ(
        LiC_findMatchSection("g9@UserGroup", user1->sectionEntry, ug2->sectionEntry, "UserGroup", shares),
        nullptr);
    // A section type that does not occur in the stretch and a null end bound both give nullptr
    // instead of some other section.
    EXPECT_EQ(LiC_findMatchSection("g9@UserGroup", l->forw, l, "Queue", shares), nullptr);
    EXPECT_EQ(LiC_findMatchSection("g9@UserGroup", l->forw, nullptr, "UserGroup", shares), nullptr);
    // The result is the section's entry in the line list, not the section itself, which is why it
    // is compared with sectionEntry.
    EXPECT_EQ(LiC_findFirstSection(l), ug1->sectionEntry);
}

TEST_F(ItemLookup, SameColumnsTheLaterSectionWins) {
    feed(kUsersFile,
         "Begin User\nUSER_NAME MAX_JOBS\nu1 1\nEnd User\n"
         "Begin User\nUSER_NAME MAX_JOBS\nu2 2\nEnd User\n");
    namedList *l = LiC_getFileLineList(kUsersFile);
    // Both sections match this one key and both have two columns, so neither score nor width
    // separates them and position decides. The object u9 is in neither section, which keeps the
    // rule for existing objects out of play.
    confKeyEnt keys[] = {{"MAX_JOBS", const_cast<char *>("5"), -1}, {nullptr, nullptr, -1}};
    EXPECT_EQ(LiC_findMatchSection("u9@User", l->forw, l, "User", keys), sectionAt(kUsersFile, 1));
}

TEST_F(ItemLookup, KeyRangesInHorizontalItems) {
    feed(kQueuesFile,
         "Begin Queue\n"
         "QUEUE_NAME = normal\n"
         "USERS = u1 u2 \\\n"
         "        u3   # all\n"
         "PRIORITY = 30\n"
         "USERS =\n"
         "FAIRSHARE = USER_SHARES[[u1, 10] [u2, 20]]\n"
         "End Queue\n"
         "Begin Queue\n"
         "QUEUE_NAME = night\n"
         "users = a\n"
         "USERS = b c\n"
         "End Queue\n");
    // Both pointers are set by the look-up and mark the first and the last token of the value.
    itemInfoEntry *first = nullptr, *last = nullptr;
    itemElement *normal = LiC_findItem(5, "normal");
    ASSERT_NE(normal, nullptr);
    // The second USERS has no value: the first one's range.
    ASSERT_EQ(LiC_findEntryFromItem(normal, "USERS", &first, &last), 0);
    // The range runs across the continued line and keeps its backslash, newline and indent, but it
    // ends at u3 and leaves out the blanks and the comment behind it.
    EXPECT_EQ(range(first, last), "u1 u2 \\\n        u3");
    ASSERT_EQ(LiC_findEntryFromItem(normal, "FAIRSHARE", &first, &last), 0);
    // For FAIRSHARE the range starts at the bracket, behind the word USER_SHARES. The query below
    // returns the value with that word, so the two results are not interchangeable.
    EXPECT_EQ(range(first, last), "[[u1, 10] [u2, 20]]");
    EXPECT_EQ(query(5, "normal", "FAIRSHARE"), "USER_SHARES[[u1, 10] [u2, 20]]");
    EXPECT_EQ(query(5, "normal", "priority"), "30");
    // The pointers still hold the FAIRSHARE range at this point. A failed look-up has to clear
    // first, or a caller that ignores the return code would work on the tokens of another key.
    EXPECT_EQ(LiC_findEntryFromItem(normal, "HOSTS", &first, &last), -1);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(LiC_findEntryFromItem(nullptr, "HOSTS", &first, &last), -1);
    // Both occurrences with values: the later one (keys compare without case).
    ASSERT_EQ(LiC_findEntryFromItem(LiC_findItem(5, "night"), "USERS", &first, &last), 0);
    EXPECT_EQ(range(first, last), "b c");
}

TEST_F(ItemLookup, VerticalValuesAndEmptyGroups) {
    feed(kUsersFile,
         "Begin User\n"
         "USER_NAME   MAX_JOBS   JL/P\n"
         "u1          ()         ( )\n"
         "u2          (4 5)      host[1-2]\n"
         "End User\n");
    // An empty group, with or without a blank inside, reads back like a missing value.
    // LiC_OnlyParenthesesValue is what tells the two apart: 1 after "()" or "( )", 0 after a key
    // that does not exist.
    EXPECT_EQ(query(0, "u1", "MAX_JOBS"), "<null>");
    EXPECT_EQ(LiC_OnlyParenthesesValue, 1);
    EXPECT_EQ(query(0, "u1", "JL/P"), "<null>");
    EXPECT_EQ(LiC_OnlyParenthesesValue, 1);
    EXPECT_EQ(query(0, "u1", "NOSUCH"), "<null>");
    // The flag was 1 from the JL/P query and must drop to 0 again. It describes the latest
    // look-up, so it has to be read before the next one.
    EXPECT_EQ(LiC_OnlyParenthesesValue, 0);
    EXPECT_EQ(query(0, "nobody", "MAX_JOBS"), "<null>");
    // The parentheses around a group are taken off, so "(4 5)" reads as "4 5". Brackets joined to
    // a word belong to the value and stay, as in host[1-2].
    EXPECT_EQ(query(0, "u2", "max_jobs"), "4 5");
    EXPECT_EQ(query(0, "u2", "JL/P"), "host[1-2]");
    EXPECT_EQ(LiC_getItemFormat("u2", 0), 'V');
    // An unknown item has no format and gives 0 instead of a letter.
    EXPECT_EQ(LiC_getItemFormat("u3", 0), 0);
    liveConfRequest r = request(2, 0, "u2");
    // The presence tests return 0 for found and -1 for not found, so their result must not be used
    // directly as a truth value.
    EXPECT_EQ(LiC_itemExist(&r), 0);
    // Presence tests compare the column exactly, the key range does not.
    EXPECT_EQ(LiC_keyExistInItem(&r, "MAX_JOBS"), 0);
    EXPECT_EQ(LiC_keyExistInItem(&r, "max_jobs"), -1);
    liveConfRequest missing = request(2, 0, "u3");
    EXPECT_EQ(LiC_itemExist(&missing), -1);
    EXPECT_EQ(LiC_itemExist(nullptr), -1);
    EXPECT_EQ(LiC_keyExistInItem(&missing, "MAX_JOBS"), -1);
}

// One value entry parsed from text, held with its list.
struct Parsed {
    section sec{};
    namedList *list = nullptr;
    // The format is set before the section is passed on, since the parser works by it. The list
    // may come back null, which the destructor allows for.
    explicit Parsed(const char *text) {
        sec.format = 'H';
        list = LiC_createBracketValue(&sec, text);
    }
    ~Parsed() {
        if (list) listDestroy(list, LiC_freeItemInfoEntry);
    }
    // Entry 0 is the opening parenthesis that LiC_createBracketValue puts around the text, so the
    // first value is at(1). The index is not checked against the end of the list and has to stay
    // inside it.
    itemInfoEntry *at(int i) const {
        listEntry *p = list->forw;
        for (int n = 0; n < i; n++) p = p->forw;
        return static_cast<itemInfoEntry *>(p);
    }
};

TEST_F(ItemLookup, MembersCompare) {
    // The value in same is the expected return code, 0 for equal and -1 for different. A bracketed
    // pair is compared by its name alone, so [u1, 1] equals [u1,2] but not [u12, 1]. A plain group
    // is compared member by member, with blanks ignored. A bare u1 and a pair [u1, 1] stay
    // different.
    struct Case {
        const char *a, *b;
        int same;
    } cases[] = {
        {"[u1, 1]", "[u1,2]", 0}, {"[ u1 ,1]", "[u1, 10]", 0}, {"[u1, 1]", "[u12, 1]", -1},
        {"(x y)", "(x y z)", -1}, {"(x y)", "( x  y )", 0},    {"u1", "u1", 0},
        {"u1", "U1", -1},         {"u1", "[u1, 1]", -1},
    };
    for (const Case &c : cases) {
        Parsed a(c.a), b(c.b);
        ASSERT_NE(a.list, nullptr) << c.a;
        EXPECT_EQ(LiC_itemInfoEntryCmp("GROUP_MEMBER@UserGroup", a.at(1), b.at(1)), c.same)
            << c.a << " / " << c.b;
    }
}

// A registered comparison reports a match with 1, the reverse of strcasecmp and of
// LiC_itemInfoEntryCmp, so the result has to be turned round.
int sameIgnoringCase(const char *a, const char *b) { return strcasecmp(a, b) == 0 ? 1 : 0; }

TEST_F(ItemLookup, MemberSearchInAHostGroupList) {
    feed(kHostsFile,
         "Begin HostGroup\n"
         "GROUP_NAME   GROUP_MEMBER\n"
         "hg1          (host[1-4] hostA)\n"
         "End HostGroup\n");
    itemInfoEntry *first = nullptr, *last = nullptr;
    ASSERT_EQ(LiC_findEntryFromItem(LiC_findItem(3, "hg1"), "GROUP_MEMBER", &first, &last), 0);
    // The value is one group, so the range starts at an entry whose data is a list of its own. The
    // searches below run from the first member up to that list's header, which serves as the
    // exclusive end.
    auto *members = static_cast<namedList *>(first->data);
    const char *kw = LiC_getKeyWord(3, "GROUP_MEMBER");
    ASSERT_STREQ(kw, "GROUP_MEMBER@HostGroup");
    // The copy keeps the key word usable whatever later calls do with the returned pointer.
    std::string keyWord = kw;
    Parsed host("host"), hostA("hostA"), hosta("hosta");
    // The member host[1-4] starts with the word host but is not a match for it: a name is compared
    // together with the brackets joined to it.
    EXPECT_EQ(LiC_itemInfoEntryExist(keyWord.c_str(), members->forw, members, host.at(1)), nullptr);
    itemInfoEntry *found = LiC_itemInfoEntryExist(keyWord.c_str(), members->forw, members, hostA.at(1));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(static_cast<char *>(found->data), "hostA");
    // Without a registered comparison case matters. This check has to come before the registration
    // below, which turns the same search into a match.
    EXPECT_EQ(LiC_itemInfoEntryExist(keyWord.c_str(), members->forw, members, hosta.at(1)), nullptr);
    // A comparison registered for the key word decides from then on.
    LiC_registerAttrCmpFunc(3, "GROUP_MEMBER", sameIgnoringCase);
    EXPECT_EQ(LiC_itemInfoEntryExist(keyWord.c_str(), members->forw, members, hosta.at(1)), found);
    // Not a value entry, or a missing bound.
    EXPECT_EQ(LiC_itemInfoEntryExist(keyWord.c_str(), members->forw, members, hostA.at(0)), nullptr);
    EXPECT_EQ(LiC_itemInfoEntryExist(keyWord.c_str(), nullptr, members, hostA.at(1)), nullptr);
}

TEST_F(ItemLookup, HostItemsAreKeyedByOfficialName) {
    vqtest::TempDir dir;
    dir.write("hosts", "10.1.2.3 hosta.example.com hostA alias1\n");
    nsInitParams params{};
    params.configDir = dir.path().c_str();
    // The name service has to know the host before the Host section is fed and looked up, because
    // both hostA and alias1 are resolved through it.
    ns_init_(&params);
    char buf[LIC_NAME_BUF_SIZE];
    // Names are turned into official ones for Host sections. The same alias under HostGroup comes
    // back unchanged, since a group name is not a host name.
    ASSERT_EQ(LiC_getKeyID4Section("alias1", "Host", buf), 0);
    std::string official = buf;
    EXPECT_NE(official, "alias1");
    ASSERT_EQ(LiC_getKeyID4Section("alias1", "HostGroup", buf), 0);
    EXPECT_STREQ(buf, "alias1");
    feed(kHostsFile,
         "Begin Host\n"
         "HOSTNAME   MXJ\n"
         "hostA      4\n"
         "nowhere9   2\n"
         "End Host\n");
    EXPECT_NE(LiC_findItem(2, "alias1"), nullptr);
    // The row is written as hostA, but both names resolve to the same official name and so lead to
    // the same item.
    EXPECT_EQ(LiC_findItem(2, "alias1"), LiC_findItem(2, "hostA"));
    // A name that does not resolve finds its item only as written.
    EXPECT_NE(LiC_findItem(2, "nowhere9"), nullptr);
    EXPECT_EQ(LiC_getKeyID4Section(nullptr, "Host", buf), -1);
}

}  // namespace
