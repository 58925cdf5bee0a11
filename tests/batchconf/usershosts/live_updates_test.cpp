// In-memory updates after a live request: user groups added to or made
// visible in the users bundle, look-ups in the hosts bundle, replaced working
// records and queue administrators.
#include "batchconf/usershosts/live_updates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "batchconf/paramsqueues/queue_conf.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

// Each test starts and ends with handleUserMem, so groups put into the process-wide usersReader_
// by one test do not reach the next. A fatal failure in SetUp makes gtest skip the test body.
class LiveUpdates : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(handleUserMem(), 0); }
    void TearDown() override { handleUserMem(); }
};

TEST_F(LiveUpdates, AddedUserGroupEntersBundleAndWorkingTableOnce) {
    // The working table is compared with its starting count, while the bundle is expected to hold
    // exactly one group after the add.
    int working = usersReader_.numofugroups;
    groupInfoEnt *g = LiC_addGroupInfoEnt("g1");
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->group, "g1");
    EXPECT_EQ(usersReader_.uConf->numUgroups, 1);
    EXPECT_EQ(usersReader_.numofugroups, working + 1);
    EXPECT_EQ(getUgrpInfoEnt("g1"), g);
    EXPECT_EQ(LiC_getUgrpData4GroupInfoEntry("g1"), g);

    // A hidden group becomes visible again without a new working record.
    g->flags |= GRP_HIDDEN;
    // The hidden flag only affects the bundle look-up: getUgrpInfoEnt still returns the record.
    // Adding the name again clears the flag and hands back the same pointer, so neither count
    // moves.
    EXPECT_EQ(LiC_getUgrpData4GroupInfoEntry("g1"), nullptr);
    EXPECT_EQ(getUgrpInfoEnt("g1"), g);
    EXPECT_EQ(LiC_addGroupInfoEnt("g1"), g);
    EXPECT_EQ(g->flags & GRP_HIDDEN, 0);
    EXPECT_EQ(usersReader_.uConf->numUgroups, 1);
    EXPECT_EQ(usersReader_.numofugroups, working + 1);
    EXPECT_EQ(getUgrpInfoEnt("none"), nullptr);
    EXPECT_EQ(LiC_addGroupInfoEnt(nullptr), nullptr);
}

TEST_F(LiveUpdates, WorkingUserGroupTakesTheRecord) {
    ASSERT_NE(LiC_addGroupInfoEnt("g2"), nullptr);
    groupInfoEnt *working = findUserGroup("g2");
    ASSERT_NE(working, nullptr);
    // The record borrows the working entry's own name, so the entry's group pointer is the same
    // string before and after the update. The member list is a local array and must be out of the
    // table before this body returns.
    char *name = working->group;
    char members[] = "u1 u2";
    groupInfoEnt rec{};
    rec.group = name;
    rec.memberList = members;
    EXPECT_EQ(LiC_updateUsergroups(&rec), 0);
    EXPECT_STREQ(working->memberList, "u1 u2");
    // Shared with the caller's record, as the bundle shares with the table.
    working->memberList = nullptr;
    // A name that no working group has also gives 0, so the result does not tell whether a record
    // was changed.
    groupInfoEnt other{};
    other.group = const_cast<char *>("nope");
    EXPECT_EQ(LiC_updateUsergroups(&other), 0);
}

// Local records stand in for the process-wide hosts and queue data. Only non-fatal checks are
// used, so the lines that put the saved pointers back are reached even when a check fails.
TEST(LiveUpdatesHosts, LookUpsInTheHostsBundleAndQueueAdministrators) {
    groupInfoEnt groups[2]{};
    groups[0].group = const_cast<char *>("hg1");
    // Both groups carry the same name, which shows that the look-up returns the first match.
    groups[1].group = const_cast<char *>("hg1");
    hostPartInfoEnt parts[1]{};
    strcpy(parts[0].hostPart, "hp1");
    hostConf hc{0, nullptr, 1, parts, 2, groups};
    hostConf *saved = hostsReader_.hConf;
    hostsReader_.hConf = &hc;
    EXPECT_EQ(LiC_getHgrpData4GroupInfoEntry("hg1"), &groups[0]);
    EXPECT_EQ(LiC_getHgrpData4GroupInfoEntry("hg2"), nullptr);
    EXPECT_EQ(LiC_getHPData4HPInfoEntry("hp1"), &parts[0]);
    EXPECT_EQ(LiC_getHPData4HPInfoEntry("hp2"), nullptr);

    // This hp1 is a separate record from parts[0]: the look-ups above read the bundle, the update
    // below writes the working table.
    hostPartInfoEnt working{};
    strcpy(working.hostPart, "hp1");
    hostPartInfoEnt *table[] = {&working};
    hostPartInfoEnt **savedList = hostsReader_.hpartList;
    int savedCount = hostsReader_.numofhparts;
    hostsReader_.hpartList = table;
    hostsReader_.numofhparts = 1;
    char hosts[] = "h1 h2";
    hostPartInfoEnt rec{};
    strcpy(rec.hostPart, "hp1");
    rec.hostList = hosts;
    EXPECT_EQ(LiC_updateHostparts(&rec), 0);
    // On char pointers EXPECT_EQ compares addresses, so the list is shared with rec and not
    // copied.
    EXPECT_EQ(working.hostList, hosts);
    hostsReader_.hpartList = savedList;
    hostsReader_.numofhparts = savedCount;
    hostsReader_.hConf = saved;

    queueInfoEnt queues[2]{};
    queues[0].name = const_cast<char *>("normal");
    // The target is the second queue, so an update that ignored the name would show in queues[0].
    queues[1].name = const_cast<char *>("night");
    queueConf qc{2, queues};
    queueConf *savedQ = qConf;
    qConf = &qc;
    char admins[] = "a1 a2";
    update_qConfAdmins("night", admins);
    EXPECT_EQ(queues[1].admins, admins);
    EXPECT_EQ(queues[0].admins, nullptr);
    update_qConfAdmins("none", admins);
    qConf = savedQ;
    update_qConfAdmins("night", admins);  // no bundle: nothing
}

TEST_F(LiveUpdates, NewHostWithoutNameOrClusterHostChangesNothing) {
    EXPECT_EQ(LiC_updateNewHost(nullptr), 0);
    // The .invalid domain is reserved and never names a real host.
    EXPECT_EQ(LiC_updateNewHost("no-such-host.invalid"), 0);
}

TEST_F(LiveUpdates, BundleHandOver) {
    auto *other = static_cast<userConf *>(calloc(1, sizeof(userConf)));
    // The caller's pointer is redirected to the process-wide bundle, so other is an alias from
    // here on and no longer the block allocated above.
    syncUpUConf(&other);
    EXPECT_EQ(other, usersReader_.uConf);
    freeUserConf1(other);  // the process-wide bundle stays
    EXPECT_NE(usersReader_.uConf, nullptr);
    freeUserConf1(static_cast<userConf *>(calloc(1, sizeof(userConf))));
}

TEST_F(LiveUpdates, UserGroupWords) {
    ASSERT_NE(LiC_addGroupInfoEnt("g3"), nullptr);
    EXPECT_EQ(LiC_isUserGroupWord("g3"), 1);
    // A name that is not a user group, an empty one and a null one all give 0.
    EXPECT_EQ(LiC_isUserGroupWord("root"), 0);
    EXPECT_EQ(LiC_isUserGroupWord(""), 0);
    EXPECT_EQ(LiC_isUserGroupWord(nullptr), 0);
}

}  // namespace
