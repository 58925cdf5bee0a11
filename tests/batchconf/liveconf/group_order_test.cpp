// Ordering of user and host groups: the groups a changed group uses come
// before it, recursively, comments stay on their lines, rings and
// time-based files are refused without touching the model.
#include "batchconf/liveconf/group_order.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchconf/liveconf/item_lookup.h"
#include "tests/batchconf/liveconf/engine_driver.h"

namespace {

using vqtest::EngineDriver;

const char kChain[] =
    "Begin UserGroup\n"
    "GROUP_NAME  GROUP_MEMBER\n"
    "G           (u1)\n"
    "# between\n"
    "N           (u2)\n"
    "M           (N)\n"
    "End UserGroup\n";

TEST(GroupOrder, ChainMovesUsedGroupsFrontAndKeepsComments) {
    EngineDriver d;
    d.start({{"vqb.users", kChain}});
    ASSERT_EQ(LiC_orderGroup("G", "M", LIVECONF_OBJ_USERGROUP, 0), 0);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers),
              "Begin UserGroup\n"
              "GROUP_NAME  GROUP_MEMBER\n"
              "N           (u2)\n"
              "# between\n"
              "M           (N)\n"
              "G           (u1)\n"
              "End UserGroup\n");
    // Each item is found where it now stands.
    itemElement *g = LiC_findItem(LIVECONF_OBJ_USERGROUP, "G");
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(static_cast<char *>(g->lineEntry->data), "G@UserGroup");
}

TEST(GroupOrder, GroupDefinedEarlierMovesNothing) {
    EngineDriver d;
    d.start({{"vqb.users", kChain}});
    std::string before = EngineDriver::model(EngineDriver::kUsers);
    EXPECT_EQ(LiC_orderGroup("M", "G N", LIVECONF_OBJ_USERGROUP, 0), 0);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), before);
}

TEST(GroupOrder, RingIsRefusedAndModelUnchanged) {
    EngineDriver d;
    d.start({{"vqb.users", "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\nG (u1)\nM (G)\nEnd UserGroup\n"}});
    std::string before = EngineDriver::model(EngineDriver::kUsers);
    EXPECT_EQ(LiC_orderGroup("G", "M", LIVECONF_OBJ_USERGROUP, 0), -1);
    EXPECT_EQ(LiC_checkOrderGroup("G", "M", 'U'), -1);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), before);
    EXPECT_EQ(LiC_checkPersistFail(), 0);
}

TEST(GroupOrder, CheckOnlyChangesNothing) {
    EngineDriver d;
    d.start({{"vqb.users", kChain}});
    std::string before = EngineDriver::model(EngineDriver::kUsers);
    EXPECT_EQ(LiC_checkOrderGroup("G", "M", 'U'), 0);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), before);
    EXPECT_EQ(LiC_checkOrderGroup("G", "M", 'X'), -1);
}

TEST(GroupOrder, ExcludedHostGroupMovesToo) {
    EngineDriver d;
    d.start({{"vqb.hosts",
              "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nhg1 (hostA)\nhg2 (hostB)\nEnd HostGroup\n"}});
    ASSERT_EQ(LiC_orderGroup("hg1", "all ~hg2", LIVECONF_OBJ_HOSTGROUP, 0), 0);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kHosts),
              "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nhg2 (hostB)\nhg1 (hostA)\nEnd HostGroup\n");
}

TEST(GroupOrder, TimeBasedFileRefusesANeededMove) {
    EngineDriver d;
    d.start({{"vqb.users",
              "#if night\n#endif\n"
              "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\nG (u1)\nM (u2)\n"
              "#if night\nX (u3)\n#endif\n"
              "End UserGroup\n"}});
    ASSERT_EQ(LiC_getTimebaseFlag(EngineDriver::kUsers), 1);
    std::string before = EngineDriver::model(EngineDriver::kUsers);
    EXPECT_EQ(LiC_checkOrderGroup("M", "G", 'U'), 0);  // no move needed
    EXPECT_EQ(LiC_checkOrderGroup("G", "M", 'U'), -1);
    EXPECT_EQ(LiC_checkPersistFail(), 11);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), before);
}

TEST(GroupOrder, HostGroupMoveInTimeBasedFileIsFailure12) {
    EngineDriver d;
    d.start({{"vqb.hosts",
              "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\nhg1 (hostA)\nhg2 (hostB)\n"
              "#if night\nhg3 (hostC)\n#endif\nEnd HostGroup\n"}});
    EXPECT_EQ(LiC_orderGroup("hg1", "hg2", LIVECONF_OBJ_HOSTGROUP, 0), -1);
    EXPECT_EQ(LiC_checkPersistFail(), 12);
}

TEST(GroupArray, MoveAndIndex) {
    groupInfo g[4] = {{strdup("a"), 0}, {strdup("b"), 0}, {strdup("c"), 0}, {strdup("d"), 0}};
    EXPECT_EQ(LiC_moveBackToFront(g, 4, 1, 3), 0);
    std::string order;
    for (auto &e : g) order += e.itemKey;
    EXPECT_EQ(order, "adbc");
    EXPECT_EQ(LiC_moveBackToFront(g, 4, 2, 2), -1);
    EXPECT_EQ(LiC_moveBackToFront(g, 4, 2, 4), -1);
    EXPECT_EQ(LiC_moveBackToFront(g, 4, -1, 2), -1);
    EXPECT_EQ(LiC_getIndexOfGroup(g, 4, "c"), 3);
    EXPECT_EQ(LiC_getIndexOfGroup(g, 4, g[1].itemKey), 1);
    EXPECT_EQ(LiC_getIndexOfGroup(g, 4, "z"), -1);
    EXPECT_EQ(LiC_getIndexOfGroup(nullptr, 4, "a"), -1);
    for (auto &e : g) free(e.itemKey);
}

TEST(GroupArray, ItemCountMustMatchTheSection) {
    EngineDriver d;
    d.start({{"vqb.users", kChain}});
    itemElement *g = LiC_findItem(LIVECONF_OBJ_USERGROUP, "G");
    ASSERT_NE(g, nullptr);
    groupInfo *arr = nullptr;
    int len = -1;
    ASSERT_EQ(LiC_initGroupInfo(&arr, &len, g->section), 0);
    EXPECT_EQ(len, 3);
    EXPECT_STREQ(arr[1].itemKey, "N@UserGroup");
    LiC_freeGroupInfoArray(arr, len);
    g->section->itemNum = 2;
    EXPECT_EQ(LiC_initGroupInfo(&arr, &len, g->section), -1);
    EXPECT_EQ(arr, nullptr);
    EXPECT_EQ(len, 0);
    g->section->itemNum = 4;
    EXPECT_EQ(LiC_initGroupInfo(&arr, &len, g->section), -1);
    g->section->itemNum = 3;
}

}  // namespace
