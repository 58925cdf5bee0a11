// Creating and deleting items: where a new row or section goes, the
// defaults and values it gets, and what a delete takes with it.
#include "batchconf/liveconf/item_create.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/hosts/name_service.h"
#include "batchconf/liveconf/model_parts.h"
#include "tests/batchconf/liveconf/model_fixture.h"

namespace {

using vqtest::kHostsFile;
using vqtest::kQueuesFile;
using vqtest::kUsersFile;

class ItemCreate : public vqtest::LiveModel {
protected:
    static int create(int kind, const char *name, std::vector<std::pair<const char *, const char *>> pairs,
                      char format = 0) {
        std::vector<confKeyEnt> keys;
        for (auto &[k, v] : pairs) keys.push_back({k, const_cast<char *>(v), -1});
        keys.push_back({nullptr, nullptr, -1});
        liveConfRequest r = request(3, kind, name);
        return LiC_create(keys.data(), &r, format);
    }
    static int remove(int kind, const char *name) {
        liveConfRequest r = request(4, kind, name);
        return LiC_delete(nullptr, &r);
    }
};

const char kTwoUserSections[] =
    "Begin User\n"
    "USER_NAME   MAX_JOBS\n"
    "u0          5\n"
    "\n"
    "End User\n"
    "\n"
    "Begin User\n"
    "USER_NAME   MAX_JOBS   JL/P\n"
    "u2          1          -\n"
    "End User\n";

TEST_F(ItemCreate, NewUserJoinsTheSectionWithFewerColumns) {
    feed(kUsersFile, kTwoUserSections);
    ASSERT_EQ(create(0, "u1", {{"USER_NAME", "u1"}, {"MAX_JOBS", "10"}}), 0);
    std::string want = kTwoUserSections;
    want.replace(want.find("u0          5\n") + 14, 0, "u1\t10\n");
    EXPECT_EQ(written(kUsersFile), want);
    EXPECT_EQ(query(0, "u1", "MAX_JOBS"), "10");
    // A key the section has no column for becomes a column.
    ASSERT_EQ(create(0, "u3", {{"USER_NAME", "u3"}, {"MAX_PEND_JOBS", "4"}}), 0);
    EXPECT_EQ(written(kUsersFile),
              "Begin User\n"
              "USER_NAME   MAX_JOBS\tMAX_PEND_JOBS\n"
              "u0          5\t-\n"
              "u1\t10\t-\n"
              "u3\t-\t4\n"
              "\n"
              "End User\n"
              "\n"
              "Begin User\n"
              "USER_NAME   MAX_JOBS   JL/P\n"
              "u2          1          -\n"
              "End User\n");
}

TEST_F(ItemCreate, SameColumnsTheLaterSectionAndAfterATrailingComment) {
    feed(kUsersFile,
         "Begin User\nUSER_NAME MAX_JOBS\nu0 5\nEnd User\n"
         "Begin User\nUSER_NAME MAX_JOBS\nu2 1\n# last\n\nEnd User\n");
    ASSERT_EQ(create(0, "u1", {{"USER_NAME", "u1"}, {"MAX_JOBS", "x y"}}), 0);
    EXPECT_EQ(written(kUsersFile),
              "Begin User\nUSER_NAME MAX_JOBS\nu0 5\nEnd User\n"
              "Begin User\nUSER_NAME MAX_JOBS\nu2 1\n# last\nu1\t(x y)\n\nEnd User\n");
}

TEST_F(ItemCreate, UserGroupPlacement) {
    // A user named like the group: a new section right before that user's.
    feed(kUsersFile, "# users\nBegin User\nUSER_NAME MAX_JOBS\ng1 1\nEnd User\n");
    ASSERT_EQ(create(1, "g1", {{"GROUP_NAME", "g1"}, {"GROUP_MEMBER", "u1 u2"}}), 0);
    EXPECT_EQ(written(kUsersFile),
              "# users\n"
              "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\ng1\t(u1 u2)\t\nEnd UserGroup\n"
              "\n"
              "Begin User\nUSER_NAME MAX_JOBS\ng1 1\nEnd User\n");
    EXPECT_EQ(query(1, "g1", "GROUP_MEMBER"), "u1 u2");
    // The next group joins the last UserGroup section before that user.
    ASSERT_EQ(create(1, "g2", {{"GROUP_NAME", "g2"}, {"GROUP_MEMBER", "u3"}}), 0);
    EXPECT_EQ(query(1, "g2", "GROUP_MEMBER"), "u3");
    EXPECT_NE(written(kUsersFile).find("g1\t(u1 u2)\t\ng2\tu3\nEnd UserGroup\n"), std::string::npos);
}

TEST_F(ItemCreate, FirstUserGroupGoesBeforeTheFirstSection) {
    feed(kUsersFile, "# users\nBegin User\nUSER_NAME\nu1\nEnd User\n");
    ASSERT_EQ(create(1, "g1", {{"GROUP_NAME", "g1"}, {"GROUP_MEMBER", "u1"}, {"USER_SHARES", ""}}), 0);
    EXPECT_EQ(written(kUsersFile),
              "# users\n"
              "Begin UserGroup\nGROUP_NAME\tGROUP_MEMBER\ng1\tu1\t\nEnd UserGroup\n"
              "\n"
              "Begin User\nUSER_NAME\nu1\nEnd User\n");
}

TEST_F(ItemCreate, NewQueueSectionAtTheEnd) {
    const char queues[] = "Begin Queue\nQUEUE_NAME = normal\nEnd Queue\n";
    feed(kQueuesFile, queues);
    ASSERT_EQ(create(5, "q2", {{"QUEUE_NAME", "q2"}, {"PRIORITY", "30"}, {"USERS", ""}, {"HOSTS", "a b"}}),
              0);
    EXPECT_EQ(written(kQueuesFile),
              std::string(queues) + "\nBegin Queue\nQUEUE_NAME=q2\nPRIORITY=30\nHOSTS=a b\nEnd Queue\n");
    EXPECT_EQ(query(5, "q2", "HOSTS"), "a b");
    // A horizontal object that exists already.
    EXPECT_EQ(create(5, "q2", {{"QUEUE_NAME", "q2"}}), -1);
    // Deleting the only queue of a section removes the section; the empty
    // line before it stays.
    ASSERT_EQ(remove(5, "q2"), 0);
    EXPECT_EQ(written(kQueuesFile), std::string(queues) + "\n");
    EXPECT_EQ(LiC_findItem(5, "q2"), nullptr);
    ASSERT_EQ(remove(5, "nothere"), 0);
    EXPECT_EQ(written(kQueuesFile), std::string(queues) + "\n");
}

TEST_F(ItemCreate, ExistingRowIsRebuiltInPlace) {
    feed(kUsersFile, kTwoUserSections);
    ASSERT_EQ(create(0, "u0", {{"USER_NAME", "u0"}, {"MAX_JOBS", "7"}}), 0);
    std::string want = kTwoUserSections;
    want.replace(want.find("u0          5\n"), 14, "u0\t7\n");
    EXPECT_EQ(written(kUsersFile), want);
}

// A row that carries its own name is an object of its own, however its
// name is numbered: a delete takes the named object alone.
TEST_F(ItemCreate, DeleteLeavesNumberedNamesakes) {
    ns_setIgnoreHostNameCheck();
    struct Case {
        int kind, fileId;
        const char *name, *text, *left;
    } cases[] = {
        {2, kHostsFile, "hostA",
         "Begin Host\nHOSTNAME MXJ\nhostA 1\nhostA001 1\n# between\nhostA002 1\nhostB 1\nEnd Host\n",
         "Begin Host\nHOSTNAME MXJ\nhostA001 1\n# between\nhostA002 1\nhostB 1\nEnd Host\n"},
        {1, kUsersFile, "team",
         "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\nteam (u1)\nteam001 (u2)\nteam002 (u3)\nEnd UserGroup\n",
         "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\nteam001 (u2)\nteam002 (u3)\nEnd UserGroup\n"},
        {6, kQueuesFile, "gpu", "Begin Limit\nNAME USERS SLOTS\ngpu u1 4\ngpu001 u2 2\nEnd Limit\n",
         "Begin Limit\nNAME USERS SLOTS\ngpu001 u2 2\nEnd Limit\n"},
        {6, kQueuesFile, "gpu",
         "Begin Limit\nNAME = gpu\nSLOTS = 4\nEnd Limit\nBegin Limit\nNAME = gpu001\nSLOTS = 2\nEnd Limit\n",
         "Begin Limit\nNAME = gpu001\nSLOTS = 2\nEnd Limit\n"},
    };
    for (const Case &c : cases) {
        LiC_confMappingFree();
        SetUp();
        feed(c.fileId, c.text);
        ASSERT_EQ(remove(c.kind, c.name), 0) << c.text;
        EXPECT_EQ(written(c.fileId), c.left) << c.text;
        EXPECT_EQ(LiC_findItem(c.kind, c.name), nullptr) << c.text;
        EXPECT_NE(LiC_findItem(c.kind, (std::string(c.name) + "001").c_str()), nullptr) << c.text;
    }
}

// Rows without a name of their own are named by the daemon's hook; those it
// names after the object go with it, up to the first number missing.
TEST_F(ItemCreate, DeleteSweepsHookNamedRowsUpToTheFirstGap) {
    ns_setIgnoreHostNameCheck();
    LiC_Psis_getName4LimitV = [](const char *, int, char *buf) {
        static const char *const names[] = {"hostA001", "hostA002", "hostA004"};
        static int n = 0;
        strcpy(buf, names[n++ % 3]);
    };
    const char hosts[] =
        "Begin Host\n"
        "HOSTNAME    MXJ\n"
        "hostA       1\n"
        "-           1\n"
        "# between\n"
        "-           1\n"
        "-           1\n"
        "hostB       1\n"
        "End Host\n";
    feed(kHostsFile, hosts);
    ASSERT_EQ(remove(2, "hostA"), 0);
    EXPECT_EQ(written(kHostsFile),
              "Begin Host\nHOSTNAME    MXJ\n# between\n-           1\nhostB       1\nEnd Host\n");
    EXPECT_NE(LiC_findItem(2, "hostA004"), nullptr);
    ASSERT_EQ(remove(2, "hostA004"), 0);
    ASSERT_EQ(remove(2, "hostB"), 0);
    EXPECT_EQ(written(kHostsFile), "");
    // A new host after the last section went: a new vertical section.
    ASSERT_EQ(create(2, "hostC", {{"HOSTNAME", "hostC"}, {"MXJ", "2"}}), 0);
    EXPECT_EQ(written(kHostsFile), "\nBegin Host\nHOSTNAME\tMXJ\nhostC\t2\t\nEnd Host\n");
}

TEST_F(ItemCreate, RequestsThatFail) {
    feed(kUsersFile, kTwoUserSections);
    // Names and keys that would change the file's layout.
    for (const char *bad : {"a b", "g(1)", "x=y", "a#b", "h[1]", "a;b"}) {
        EXPECT_EQ(create(0, bad, {{"USER_NAME", "x"}}), -1) << bad;
        EXPECT_EQ(create(0, "u7", {{bad, "1"}}), -1) << bad;
        EXPECT_EQ(create(5, "q7", {{bad, "1"}}), -1) << bad;
    }
    EXPECT_EQ(written(kUsersFile), kTwoUserSections);
    EXPECT_EQ(LiC_findItem(5, "q7"), nullptr);
    EXPECT_EQ(create(9, "x", {{"NAME", "x"}}), -1);  // no section registered
    EXPECT_EQ(LiC_create(nullptr, nullptr, 0), -1);
    EXPECT_EQ(LiC_delete(nullptr, nullptr), -1);
    EXPECT_EQ(remove(9, "x"), -1);
    // A new section needs at least one value.
    EXPECT_EQ(create(0, "u5", {{"USER_NAME", ""}}, 'H'), 0);
    EXPECT_EQ(create(1, "g5", {{"GROUP_NAME", ""}}), -1);
    EXPECT_EQ(LiC_findItem(1, "g5"), nullptr);
    EXPECT_EQ(LiC_createEmptyItemInSection(nullptr, "k"), nullptr);
    std::string longName(4400, 'n');
    EXPECT_EQ(create(0, longName.c_str(), {{"USER_NAME", "x"}}), -1);
}

TEST_F(ItemCreate, SectionLines) {
    lineEntry *item = nullptr;
    namedList *lines = LiC_createEntireSectionLineList("Queue", "q@Queue", nullptr, &item);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->numEnts, 3);
    EXPECT_EQ(static_cast<lineEntry *>(lines->forw)->name, LINE_BEGIN);
    EXPECT_STREQ(static_cast<char *>(static_cast<lineEntry *>(lines->forw)->data), "Begin Queue\n");
    EXPECT_EQ(item, lines->forw->forw);
    EXPECT_STREQ(static_cast<char *>(item->data), "q@Queue");
    EXPECT_STREQ(static_cast<char *>(static_cast<lineEntry *>(lines->back)->data), "End Queue\n");
    listDestroy(lines, LiC_freeSectionLineEntry);
}

}  // namespace
