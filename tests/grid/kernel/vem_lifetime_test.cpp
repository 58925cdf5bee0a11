// The library's lifetime calls: the interface level, log-off of an anonymous
// handle, and the end of the per-thread error numbers.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_lifetime.h"
#include "grid/kernel/vem_logon.h"
#include "grid/kernel/vem_xdr.h"
#include "tests/grid/kernel/corekd_fixture.h"

TEST(VemLifetimeTest, LevelAndAnonymousLogoff) {
    EXPECT_EQ(vem_header_version, 0x10000u);
    EXPECT_EQ(vem_initialize_int(0x10206), 0);
    EXPECT_EQ(vem_header_version, 0x10206u);
    vem_initialize_int(0x10000);

    vqtest::TestPeer peer;
    ASSERT_TRUE(corekdtest::startCorekd(peer, ""));
    vem_handle *h = corekdtest::openWith(corekdtest::writeConf("lifetime.conf", "corehost", peer.port()));
    ASSERT_NE(h, nullptr);
    vemerrno = 31;
    EXPECT_EQ(vem_resources(h), 0);
    EXPECT_EQ(vemerrno, 31);      // unchanged
    EXPECT_EQ(vem_logoff(h), 0);  // not logged on: nothing is sent
    vem_close(h);
    peer.stop();
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_EQ(vem_logoff(nullptr), -1);
    EXPECT_EQ(vemerrno, 1);
    EXPECT_EQ(vem_finalize(), 0);
    EXPECT_EQ(vem_finalize(), 0);
    void *p = vem_malloc(16);
    EXPECT_NE(p, nullptr);
    free(p);
}

TEST(VemLifetimeTest, DeletingTheThreadKeyFallsBackToOneNumber) {
    vemerrno = 5;
    EXPECT_EQ(use_tsd_key, 1);
    vem_delete_thread_key();
    EXPECT_EQ(use_tsd_key, 0);
    vemerrno = 9;
    int seen = -1;
    pthread_t t;
    auto body = [](void *arg) -> void * {
        *static_cast<int *>(arg) = vemerrno;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, nullptr, body, &seen), 0);
    pthread_join(t, nullptr);
    EXPECT_EQ(seen, 9);       // the process-wide number
    vem_delete_thread_key();  // a second call is harmless
}
