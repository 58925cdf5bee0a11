// Where a group is referred to: every value naming it, in every loaded
// file, with the referring object, the key and the key's whole value.
#include "batchconf/liveconf/ref_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "tests/batchconf/liveconf/engine_driver.h"

namespace {

using vqtest::EngineDriver;

// Checks the search for places that refer to a group, run over users, hosts and queues files
// loaded through the engine driver. Each reference found is copied into a plain value type, and
// the copies are sorted so that a test can compare them with a fixed list. The last tests handle
// single entries and the spellings of a group name directly, without loading any file.
struct Ref {
    int type;
    std::string object, key, ref, value;
    // Only object, key and reference decide the order, so expected lists must be written sorted by
    // these three. Equality below compares all five fields.
    bool operator<(const Ref &o) const {
        return std::tie(object, key, ref) < std::tie(o.object, o.key, o.ref);
    }
    bool operator==(const Ref &o) const {
        return type == o.type && object == o.object && key == o.key && ref == o.ref && value == o.value;
    }
};

std::vector<Ref> refs(const char *group) {
    std::vector<Ref> out;
    namedList *list = LiC_getRefInfo(group);
    EXPECT_NE(list, nullptr);
    if (!list) return out;
    // The list is circular and its head carries no data, so the walk ends on coming back to the
    // head.
    for (listEntry *p = list->forw; p != list; p = p->forw) {
        auto *r = static_cast<refInfoEntry *>(p);
        // A missing value becomes "<null>", which keeps it apart from an empty one. The other
        // missing texts become empty strings.
        out.push_back({r->objectType, r->objectName ? r->objectName : "", r->keyName ? r->keyName : "",
                       r->refValue ? r->refValue : "", r->keyValue ? r->keyValue : "<null>"});
    }
    // Everything needed has been copied by now; the entries and their strings go with the list.
    listDestroy(list, LiC_freeRefInfoEntry);
    std::sort(out.begin(), out.end());
    return out;
}

class RefInfo : public ::testing::Test {
protected:
    EngineDriver d;
    // The group g10 is there to show that g1 isn't matched as a mere prefix. The host groups add a
    // negated member, "~hg1", and a member with a suffix, "hg1+2".
    void SetUp() override {
        d.start({{"vqb.users",
                  "Begin UserGroup\n"
                  "GROUP_NAME GROUP_MEMBER USER_SHARES\n"
                  "g1 (u1 u2) ([u1, 1])\n"
                  "g2 (g1 g10 u3) ([g1, 10] [u3, 2])\n"
                  "End UserGroup\n"},
                 {"vqb.hosts",
                  "Begin HostGroup\n"
                  "GROUP_NAME GROUP_MEMBER\n"
                  "hg1 (hostA)\n"
                  "hg2 (all ~hg1)\n"
                  "hg3 (hg1+2 hostB)\n"
                  "End HostGroup\n"},
                 {"vqb.queues", "Begin Queue\nQUEUE_NAME = normal\nUSERS = g1 u9 g1\nEnd Queue\n"}});
    }
};

TEST_F(RefInfo, UserGroupReferences) {
    // A group's own row names it in its name column.
    std::vector<Ref> want = {
        {LIVECONF_OBJ_USERGROUP, "g1", "GROUP_NAME", "g1", "g1"},
        {LIVECONF_OBJ_USERGROUP, "g2", "GROUP_MEMBER", "g1", "g1 g10 u3"},
        {LIVECONF_OBJ_USERGROUP, "g2", "USER_SHARES", "[g1, 10]", "[g1, 10] [u3, 2]"},
        {LIVECONF_OBJ_QUEUE, "normal", "USERS", "g1", "g1 u9 g1"},  // twice in one value: once
    };
    // Blanks around the name and the trailing "@" are ignored, so this asks for g1.
    EXPECT_EQ(refs("  g1@ "), want);
}

TEST_F(RefInfo, HostGroupFormsKeepTheirMarks) {
    std::vector<Ref> want = {
        {LIVECONF_OBJ_HOSTGROUP, "hg1", "GROUP_NAME", "hg1", "hg1"},
        {LIVECONF_OBJ_HOSTGROUP, "hg2", "GROUP_MEMBER", "~hg1", "all ~hg1"},
        {LIVECONF_OBJ_HOSTGROUP, "hg3", "GROUP_MEMBER", "hg1+2", "hg1+2 hostB"},
    };
    // The search takes the bare name, but each reference is reported as the file spells it.
    EXPECT_EQ(refs("hg1"), want);
}

TEST_F(RefInfo, NoReferenceGivesAnEmptyList) {
    // A name without references gives a list with no entries, which the caller still has to
    // destroy; only a null name gives null.
    EXPECT_TRUE(refs("nobody").empty());
    EXPECT_EQ(LiC_getRefInfo(nullptr), nullptr);
}

TEST(RefInfoEntries, CopiesAndComparison) {
    // The key name is stored in upper case, which is why this entry equals the next one.
    refInfoEntry *a = LiC_createTempRefInfoEntry(5, "q", "users", "g", nullptr);
    refInfoEntry *b = LiC_createTempRefInfoEntry(5, "q", "USERS", "g", nullptr);
    refInfoEntry *c = LiC_createTempRefInfoEntry(5, "q", "USERS", "g", "g u");
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(a->keyName, "USERS");
    EXPECT_EQ(a->keyValue, nullptr);
    // Equality is reported as 1, not as 0 in the manner of strcmp. Two null values count as equal,
    // while null against "g u" does not.
    EXPECT_EQ(LiC_refInfoCmp(a, b), 1);
    EXPECT_EQ(LiC_refInfoCmp(a, c), 0);
    EXPECT_EQ(LiC_refInfoCmp(a, a), 1);
    LiC_freeRefInfoEntry(a);
    LiC_freeRefInfoEntry(b);
    LiC_freeRefInfoEntry(c);
}

TEST(RefInfoEntries, NameForms) {
    char **names = nullptr;
    int n = 0;
    // The name is first stripped of blanks, the newline, the leading "~" and the trailing "@",
    // giving "grp"; the four forms are then built from that.
    ASSERT_EQ(LiC_initGroupNameArray(" ~grp@\n", &names, &n), 0);
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(names[0], "grp");
    EXPECT_STREQ(names[1], "grp@");
    EXPECT_STREQ(names[2], "grp!");
    EXPECT_STREQ(names[3], "~grp");
    LiC_freeGroupNameArray(names, n);
    // Nothing is left after stripping, which is an error and not an empty array.
    EXPECT_EQ(LiC_initGroupNameArray("  ", &names, &n), -1);
}

}  // namespace
