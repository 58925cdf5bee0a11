// The recovery backups of a registered client, worked on directly: filling
// from a registration, following grants, own releases and state changes, and
// the host comparison that reconciliation rests on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/kernel/vem_backup.h"
#include "grid/transport/grid_hash.h"
#include "grid/transport/grid_vector.h"
#include "grid/transport/thread_prims.h"
#include "tests/grid/kernel/backup_handle.h"

namespace {

using backuptest::BackupHandle;
using backuptest::hostList;

// A registration's allocation list of one allocation.
struct OneAllocation {
    vem_allocreq req = {};
    std::vector<vem_host> hosts;
    vem_allocation a = {};
    vem_allocation_info_reply reply = {};
    OneAllocation(const char *id, std::vector<vem_host> h) : hosts(std::move(h)) {
        req.consumer = const_cast<char *>("cons");
        a.allocId = const_cast<char *>(id);
        a.request = &req;
        a.numHosts = static_cast<int32_t>(hosts.size());
        a.hosts = hosts.data();
        reply = {1, &a};
    }
};

}  // namespace

TEST(VemBackupTest, FollowsGrantsAndOwnReleases) {
    BackupHandle b;
    OneAllocation reg("a1", {{const_cast<char *>("h1"), 4}, {const_cast<char *>("h2"), 2}});
    ASSERT_EQ(initRecoverData(&b.h, &reg.reply, nullptr), 0);
    EXPECT_EQ(b.hosts("a1"), "h1/4 h2/2");
    EXPECT_STREQ(b.alloc("a1")->consumer, "cons");

    // A grant adds to an equal host and appends a new one.
    vem_host granted[] = {{const_cast<char *>("H1.site"), 1}, {const_cast<char *>("h3"), 2}};
    vem_allocreply grant = {};
    grant.allocId = const_cast<char *>("a1");
    grant.numHosts = 2;
    grant.hosts = granted;
    ASSERT_EQ(addAllocBackup(&b.h, &grant), 0);
    EXPECT_EQ(b.hosts("a1"), "h1/5 h2/2 h3/2");
    ASSERT_NE(b.host("h3"), nullptr);

    // A host state change marks the first equal host.
    vem_hoststatechange hs = {};
    hs.host = const_cast<char *>("h2.site");
    hs.allocId = const_cast<char *>("a1");
    hs.state = 3;
    ASSERT_EQ(hostStateChgBackup(&b.h, &hs), 0);
    EXPECT_EQ(b.alloc("a1")->states[1], 3);
    hs.allocId = const_cast<char *>("zz");
    EXPECT_EQ(hostStateChgBackup(&b.h, &hs), -1);

    // The client's own release, spelled otherwise than the backup: fewer
    // slots are subtracted; all slots take the host out, with its reference.
    vem_host given[] = {{const_cast<char *>("H2"), 2}, {const_cast<char *>("h1"), 1}};
    vem_reclaim entry = {const_cast<char *>("a1"), nullptr, 2, given, 0};
    vem_allocreclaim note = {1, &entry, nullptr, 0};
    ASSERT_EQ(reclaimAllocBackup(&b.h, &note), 0);
    EXPECT_EQ(b.hosts("a1"), "h1/4 h3/2");
    EXPECT_EQ(b.host("h2"), nullptr);
    EXPECT_EQ(b.alloc("a1")->states[0], 0);
    EXPECT_EQ(b.alloc("a1")->states[1], 0);

    // A free of the whole allocation drops it and every host reference.
    vem_reclaim whole = {const_cast<char *>("a1"), nullptr, 0, nullptr, 1};
    note.reclaims = &whole;
    ASSERT_EQ(reclaimAllocBackup(&b.h, &note), 0);
    EXPECT_EQ(b.alloc("a1"), nullptr);
    EXPECT_EQ(b.host("h1"), nullptr);
    EXPECT_EQ(b.host("h3"), nullptr);
}

TEST(VemBackupTest, HostsSharedByAllocations) {
    BackupHandle b;
    OneAllocation r1("a1", {{const_cast<char *>("h1"), 1}});
    OneAllocation r2("a2", {{const_cast<char *>("h1"), 2}});
    ASSERT_EQ(initRecoverData(&b.h, &r1.reply, nullptr), 0);
    ASSERT_EQ(initRecoverData(&b.h, &r2.reply, nullptr), 0);
    ASSERT_EQ(Vector_size(b.host("h1")->allocs), 2);
    vem_host given[] = {{const_cast<char *>("h1"), 1}};
    vem_reclaim entry = {const_cast<char *>("a1"), nullptr, 1, given, 0};
    vem_allocreclaim note = {1, &entry, nullptr, 0};
    ASSERT_EQ(reclaimAllocBackup(&b.h, &note), 0);
    // a1 lost its last host and is gone; h1 is still held by a2.
    EXPECT_EQ(b.alloc("a1"), nullptr);
    ASSERT_NE(b.host("h1"), nullptr);
    ASSERT_EQ(Vector_size(b.host("h1")->allocs), 1);
    EXPECT_EQ(b.host("h1")->allocs[0], b.alloc("a2"));
}

// One record per identifier: a reply that lists an allocation (or a
// container) twice keeps the first listing, so the whole free of it leaves
// nothing behind; clearing drops what an earlier registration left.
TEST(VemBackupTest, OneRecordPerIdentifier) {
    BackupHandle b;
    OneAllocation first("a1", {{const_cast<char *>("h1"), 4}});
    vem_allocation twice[] = {first.a, first.a};
    twice[1].numHosts = 1;
    vem_allocation_info_reply reply = {2, twice};
    vem_container cs[2] = {};
    cs[0].containerId = cs[1].containerId = const_cast<char *>("c1");
    cs[0].state = 2;
    cs[1].state = 5;
    vem_container_info_reply containers = {};
    containers.numContainers = 2;
    containers.containers = cs;
    ASSERT_EQ(initRecoverData(&b.h, &reply, &containers), 0);
    EXPECT_EQ(b.h.recover->allocBackup->nent, 1);
    EXPECT_EQ(b.hosts("a1"), "h1/4");
    ASSERT_EQ(Vector_size(b.host("h1")->allocs), 1);
    EXPECT_EQ(b.h.recover->containerBackup->nent, 1);
    EXPECT_EQ(static_cast<vem_containerbackup *>(hashlookup(b.h.recover->containerBackup, "c1"))->state, 2);
    vem_reclaim whole = {const_cast<char *>("a1"), nullptr, 0, nullptr, 1};
    vem_allocreclaim note = {1, &whole, nullptr, 0};
    ASSERT_EQ(reclaimAllocBackup(&b.h, &note), 0);
    EXPECT_EQ(b.alloc("a1"), nullptr);
    EXPECT_EQ(b.host("h1"), nullptr);
    vem_hoststatechange hs = {};
    hs.host = const_cast<char *>("h1");
    hs.allocId = const_cast<char *>("a1");
    EXPECT_EQ(hostStateChgBackup(&b.h, &hs), -1);  // unknown now: logged, nothing touched

    ASSERT_EQ(initRecoverData(&b.h, &first.reply, &containers), 0);
    clearRecoverData(&b.h);
    EXPECT_EQ(b.h.recover->allocBackup->nent, 0);
    EXPECT_EQ(b.h.recover->hostBackup->nent, 0);
    EXPECT_EQ(b.h.recover->containerBackup->nent, 0);
}

TEST(VemBackupTest, Containers) {
    BackupHandle b;
    vem_containerstatechg chg = {const_cast<char *>("c1"), 2, const_cast<char *>("txt"), nullptr, 0, 0};
    ASSERT_EQ(containerStateChgBackup(&b.h, &chg), 0);
    auto *cb = static_cast<vem_containerbackup *>(hashlookup(b.h.recover->containerBackup, "c1"));
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->state, 2);
    EXPECT_STREQ(cb->containerText, "txt");
    chg.state = 4;
    containerStateChgBackup(&b.h, &chg);
    EXPECT_EQ(cb->state, 4);
    chg.state = 0;
    containerStateChgBackup(&b.h, &chg);
    EXPECT_EQ(hashlookup(b.h.recover->containerBackup, "c1"), nullptr);
}

TEST(VemBackupTest, DifferenceHosts) {
    vem_host old[] = {{const_cast<char *>("h1"), 4}, {const_cast<char *>("h2"), 2}};
    struct Case {
        std::vector<vem_host> now;
        const char *same, *gained, *lost;
    } cases[] = {
        {{{const_cast<char *>("h1"), 4}, {const_cast<char *>("H2.site"), 5}, {const_cast<char *>("h3"), 1}},
         "h1/4",
         "H2.site/3 h3/1",
         ""},
        {{{const_cast<char *>("h1"), 1}}, "", "", "h1/3 h2/2"},
        {{}, "", "", "h1/4 h2/2"},
    };
    for (Case &c : cases) {
        vem_host *same, *gained, *lost;
        ASSERT_EQ(
            differenceHosts(2, old, static_cast<int>(c.now.size()), c.now.data(), &same, &gained, &lost), 0);
        EXPECT_EQ(hostList(same), c.same);
        EXPECT_EQ(hostList(gained), c.gained);
        EXPECT_EQ(hostList(lost), c.lost);
        Vector_free(same);
        Vector_free(gained);
        Vector_free(lost);
    }
}
