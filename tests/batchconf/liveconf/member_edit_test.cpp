// Adding and removing members on the line model: vertical lists, plain
// values made lists, shares replaced in place, horizontal values wrapped
// like the lines around them, and lines tidied after a removal.
#include "batchconf/liveconf/member_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/model_parts.h"
#include "tests/batchconf/liveconf/engine_driver.h"

namespace {

using vqtest::EngineDriver;

// g1 has a full list in every column, with a right in brackets after admin1. g2 has the other
// forms: a plain value, an empty list and the "-" placeholder.
const char kUsers[] =
    "Begin UserGroup\n"
    "GROUP_NAME   GROUP_MEMBER      USER_SHARES           GROUP_ADMIN\n"
    "g1           (u1 u2)           ([u1, 10] [u2, 5])    (admin1[full] admin2)\n"
    "g2           u3                ()                    -\n"
    "End UserGroup\n";

// Each row holds the member value in a different form, so one added or removed host takes a
// different path in each group.
const char kHosts[] =
    "Begin HostGroup\n"
    "GROUP_NAME    GROUP_MEMBER\n"
    "hg1           (hostA hostB)\n"
    "hg2           hostA\n"
    "hg3           (-)\n"
    "hg4           -\n"
    "hg5           (hostA hostB hostC)\n"
    "hg6           (hostA)\n"
    "End HostGroup\n";

// Three members to a line, with the continued lines set in by eight blanks; the wrapping tests
// expect new text to follow this pattern.
const char kQueues[] =
    "Begin Queue\n"
    "QUEUE_NAME = normal\n"
    "USERS = u1 u2 u3 \\\n"
    "        u4 u5 u6 \\\n"
    "        u7 u8 u9\n"
    "FAIRSHARE = USER_SHARES[[u1, 10] [u2, 5]]\n"
    "PRIORITY = 30\n"
    "End Queue\n";

// A key list of one key (the key text is not owned by the list).
struct OneKey {
    // The list points into key and val of the same object. A copied OneKey would still point into
    // the first one, so it is built in place and kept alive during the call.
    std::string key, val;
    confKeyEnt list[2];
    OneKey(const char *k, const char *v) : key(k), val(v) {
        list[0] = {key.c_str(), val.data(), 0};
        // The null key ends the list.
        list[1] = {nullptr, nullptr, 0};
    }
};

// The members travel in the key list only; the request gives the action and the object and leaves
// its key-value text null. This edits the model directly, without the file writing of a full
// request.
int add(int kind, const char *id, const char *key, const char *val) {
    OneKey k(key, val);
    liveConfRequest req{LIVECONF_ACT_ADDMEMBER, kind, const_cast<char *>(id), nullptr, nullptr, 0};
    return LiC_addMember(k.list, &req);
}

int rm(int kind, const char *id, const char *key, const char *val) {
    OneKey k(key, val);
    liveConfRequest req{LIVECONF_ACT_RMMEMBER, kind, const_cast<char *>(id), nullptr, nullptr, 0};
    return LiC_rmMember(k.list, &req);
}

// The model line that starts with the prefix.
std::string line(int fileId, const std::string &prefix) {
    std::string text = EngineDriver::model(fileId);
    // The newline in front ties the prefix to the start of a line, so "g1" is not found inside
    // "hg1". It also means that the first line of the model cannot match.
    size_t at = text.find("\n" + prefix);
    if (at == std::string::npos) return "<none>";
    size_t end = text.find('\n', at + 1);
    // Cuts out the text between the two newlines, with neither of them: for newlines at 10 and 20
    // it takes the 9 characters from 11 to 19.
    return text.substr(at + 1, end - at - 1);
}

// All three files are loaded afresh for each test, but edits add up within a test. Cases that
// share one engine therefore work on separate rows.
class Members : public ::testing::Test {
protected:
    EngineDriver d;
    void SetUp() override {
        d.start({{"vqb.users", kUsers}, {"vqb.hosts", kHosts}, {"vqb.queues", kQueues}});
    }
};

// A plain value gets brackets before the new member is added, and a placeholder is dropped. For
// hg4 the "-" goes but the blank set before hostC stays, which gives "( hostC)"; in hg3 the
// brackets were there already and no blank is left.
TEST_F(Members, AddToVerticalHostLists) {
    struct Case {
        const char *group, *want;
    } cases[] = {
        {"hg1", "hg1           (hostA hostB hostC)"},
        {"hg2", "hg2           (hostA hostC)"},
        {"hg3", "hg3           (hostC)"},
        {"hg4", "hg4           ( hostC)"},
        {"hg5", "hg5           (hostA hostB hostC)"},  // already there: in place, once
    };
    for (const Case &c : cases) {
        EXPECT_EQ(add(LIVECONF_OBJ_HOSTGROUP, c.group, "GROUP_MEMBER", "hostC"), 0) << c.group;
        EXPECT_EQ(line(EngineDriver::kHosts, c.group), c.want);
    }
}

// Rows in the file differ in form, so removal also settles the form: a plain value becomes a list
// even if the member was not in it.
TEST_F(Members, RemoveFromVerticalHostLists) {
    struct Case {
        const char *group, *member, *want;
    } cases[] = {
        {"hg5", "hostB", "hg5           (hostA hostC)"},
        {"hg6", "hostA", "hg6           -"},        // the last member leaves the placeholder
        {"hg2", "hostZ", "hg2           (hostA)"},  // absent: the plain value is still made a list
        {"hg4", "hostA", "hg4           ()"},       // the placeholder is dropped from the new list
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rm(LIVECONF_OBJ_HOSTGROUP, c.group, "GROUP_MEMBER", c.member), 0) << c.group;
        EXPECT_EQ(line(EngineDriver::kHosts, c.group), c.want);
    }
}

// A share is matched by its name and not by its number: [u1, 20] takes the place of [u1, 10],
// while u3 is new and goes to the end. The blanks after the column are kept as they were, so the
// next column moves to the right.
TEST_F(Members, SharesAreReplacedOrAppended) {
    ASSERT_EQ(add(LIVECONF_OBJ_USERGROUP, "g1", "USER_SHARES", "[u1, 20]"), 0);
    EXPECT_EQ(line(EngineDriver::kUsers, "g1"),
              "g1           (u1 u2)           ([u1, 20] [u2, 5])    (admin1[full] admin2)");
    ASSERT_EQ(add(LIVECONF_OBJ_USERGROUP, "g1", "USER_SHARES", "[u3, 1]"), 0);
    EXPECT_EQ(line(EngineDriver::kUsers, "g1"),
              "g1           (u1 u2)           ([u1, 20] [u2, 5] [u3, 1])    (admin1[full] admin2)");
    ASSERT_EQ(add(LIVECONF_OBJ_USERGROUP, "g2", "USER_SHARES", "[u3, 1]"), 0);
    EXPECT_EQ(line(EngineDriver::kUsers, "g2"),
              "g2           u3                ([u3, 1])                    -");
}

// The request names admin1 without rights, yet it must match "admin1[full]" as a whole. Left
// behind, "[full]" would stand in the list without a name.
TEST_F(Members, RemovingAnAdministratorTakesItsRights) {
    ASSERT_EQ(rm(LIVECONF_OBJ_USERGROUP, "g1", "GROUP_ADMIN", "admin1"), 0);
    EXPECT_EQ(line(EngineDriver::kUsers, "g1"),
              "g1           (u1 u2)           ([u1, 10] [u2, 5])    (admin2)");
}

TEST_F(Members, HorizontalValueWrapsLikeItsLines) {
    // The last line already holds three members, like the others, so u10 starts a fourth line. The
    // line before it gains a backslash, without which u10 would not belong to USERS.
    ASSERT_EQ(add(LIVECONF_OBJ_QUEUE, "normal", "USERS", "u10"), 0);
    EXPECT_NE(EngineDriver::model(EngineDriver::kQueues)
                  .find("USERS = u1 u2 u3 \\\n        u4 u5 u6 \\\n        u7 u8 u9 \\\n        u10\n"
                        "FAIRSHARE"),
              std::string::npos)
        << EngineDriver::model(EngineDriver::kQueues);
}

// Members are not moved up to fill a gap: without u5 the middle line simply has two. An emptied
// line goes away, and the backslash of the line before goes too if it was the last. When the first
// line is emptied, the next one moves up behind "USERS = ".
TEST(MembersH, HorizontalRemovalsTidyTheLines) {
    struct Case {
        const char *members, *want;
    } cases[] = {
        {"u5", "USERS = u1 u2 u3 \\\n        u4 u6 \\\n        u7 u8 u9\n"},
        {"u4 u5 u6", "USERS = u1 u2 u3 \\\n        u7 u8 u9\n"},
        {"u7 u8 u9", "USERS = u1 u2 u3 \\\n        u4 u5 u6\n"},
        {"u1 u2 u3", "USERS = u4 u5 u6 \\\n        u7 u8 u9\n"},
        {"u9", "USERS = u1 u2 u3 \\\n        u4 u5 u6 \\\n        u7 u8\n"},
        {"u3", "USERS = u1 u2 \\\n        u4 u5 u6 \\\n        u7 u8 u9\n"},
    };
    for (const Case &c : cases) {
        // The cases all edit the same key, so each needs an unedited model.
        EngineDriver fresh;
        fresh.start({{"vqb.queues", kQueues}});
        ASSERT_EQ(rm(LIVECONF_OBJ_QUEUE, "normal", "USERS", c.members), 0) << c.members;
        std::string model = EngineDriver::model(EngineDriver::kQueues);
        // The search text runs from the key before to the key after, so a stray blank line or
        // backslash would make it fail.
        EXPECT_NE(model.find(std::string("QUEUE_NAME = normal\n") + c.want + "FAIRSHARE"), std::string::npos)
            << c.members << "\n"
            << model;
    }
}

// Without members the USERS line disappears with its continued lines. FAIRSHARE keeps its line,
// because USER_SHARES[] is more than a list of members.
TEST_F(Members, LastHorizontalMemberRemovesTheKeyButSharesKeepTheirWord) {
    ASSERT_EQ(rm(LIVECONF_OBJ_QUEUE, "normal", "USERS", "u1 u2 u3 u4 u5 u6 u7 u8 u9"), 0);
    ASSERT_EQ(rm(LIVECONF_OBJ_QUEUE, "normal", "FAIRSHARE", "[u1, 10] [u2, 5]"), 0);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kQueues),
              "Begin Queue\nQUEUE_NAME = normal\nFAIRSHARE = USER_SHARES[]\nPRIORITY = 30\nEnd Queue\n");
}

// The new share has to land inside the outer bracket, after [u2, 5], and not behind the whole
// value.
TEST_F(Members, ShareListGrowsInPlace) {
    ASSERT_EQ(add(LIVECONF_OBJ_QUEUE, "normal", "FAIRSHARE", "[u3, 2]"), 0);
    EXPECT_EQ(line(EngineDriver::kQueues, "FAIRSHARE"), "FAIRSHARE = USER_SHARES[[u1, 10] [u2, 5] [u3, 2]]");
}

// Adding to a key that is not there creates its line, but an object that is not there is an error
// for both calls. Removing from a missing key returns 0, as the member is already absent.
TEST_F(Members, MissingKeyIsAddedAndMissingObjectFails) {
    ASSERT_EQ(add(LIVECONF_OBJ_QUEUE, "normal", "ADMINISTRATORS", "adm"), 0);
    EXPECT_NE(EngineDriver::model(EngineDriver::kQueues).find("ADMINISTRATORS=adm\n"), std::string::npos);
    EXPECT_EQ(add(LIVECONF_OBJ_QUEUE, "nosuch", "USERS", "u1"), -1);
    EXPECT_EQ(rm(LIVECONF_OBJ_QUEUE, "nosuch", "USERS", "u1"), -1);
    EXPECT_EQ(rm(LIVECONF_OBJ_QUEUE, "normal", "HOSTS", "h1"), 0);  // key not there: nothing to do
    EXPECT_EQ(LiC_addMember(nullptr, nullptr), -1);
    EXPECT_EQ(LiC_rmMember(nullptr, nullptr), -1);
}

TEST(MemberLayout, ValidEntriesAndPlaceholders) {
    namedList *l = listCreate("l");
    // Builds the value "(- a)" entry by entry, in the order in which the text is to be read.
    LiC_putTempItemEntry(INFO_GROUP, "(", l);
    LiC_putTempItemEntry(INFO_WORD, "-", l);
    LiC_putTempItemEntry(INFO_BLANK, " ", l);
    LiC_putTempItemEntry(INFO_WORD, "a", l);
    LiC_putTempItemEntry(INFO_GROUP, ")", l);
    // Brackets and blanks do not count, but the placeholder does: "-" and "a" make 2. The list
    // head is passed as the end because the list is circular.
    EXPECT_EQ(LiC_calcValidEntryNum(l->forw, l), 2);
    // Only the "-" entry is taken out. The blank after it stays, hence "( a)" below, the same form
    // that hg4 shows.
    LiC_rmDftElem4AddMember(l);
    EXPECT_EQ(LiC_calcValidEntryNum(l->forw, l), 1);
    char *text = LiC_getStringFromItemInfoList(l);
    EXPECT_STREQ(text, "( a)");
    free(text);
    listDestroy(l, LiC_freeItemInfoEntry);
}

}  // namespace

namespace {

// One removal takes out both copies of hostA. In hg2 nothing is left after that, so the value
// becomes "-" and not an empty pair of brackets.
TEST(MembersMore, RepeatedMemberGoesEveryTimeButTheLastStays) {
    EngineDriver d;
    d.start({{"vqb.hosts",
              "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nhg1 (hostA hostB hostA)\nhg2 (hostA hostA)\n"
              "End HostGroup\n"}});
    ASSERT_EQ(rm(LIVECONF_OBJ_HOSTGROUP, "hg1", "GROUP_MEMBER", "hostA"), 0);
    ASSERT_EQ(rm(LIVECONF_OBJ_HOSTGROUP, "hg2", "GROUP_MEMBER", "hostA"), 0);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kHosts),
              "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nhg1 (hostB)\nhg2 -\nEnd HostGroup\n");
}

TEST(MembersMore, QueueWithoutSharesGetsABracketedShareList) {
    EngineDriver d;
    d.start({{"vqb.queues", "Begin Queue\nQUEUE_NAME = q\nEnd Queue\n"}});
    // The request gives bare shares. As the key is new, there is no USER_SHARES[...] in the file
    // to put them into, so the engine has to add the word and the outer bracket itself.
    ASSERT_EQ(add(LIVECONF_OBJ_QUEUE, "q", "FAIRSHARE", "[u1, 10] [u2, 5]"), 0);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kQueues),
              "Begin Queue\nQUEUE_NAME = q\nFAIRSHARE=USER_SHARES[[u1, 10] [u2, 5]]\nEnd Queue\n");
}

}  // namespace
