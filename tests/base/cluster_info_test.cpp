#include "base/cluster_info.h"

#include <gtest/gtest.h>

#include "base/vq_errno.h"
#include "tests/support/test_support.h"

TEST(ClusterInfo, CleanupsReturnZero) {
    EXPECT_EQ(cleanupHostCache(), 0);
    EXPECT_EQ(free4hostinfo(), 0);
    EXPECT_EQ(cleanupTaskTabs(), 0);
    EXPECT_EQ(cleanupPlacement(), 0);
    EXPECT_EQ(cleanupMasterList(), 0);
    EXPECT_EQ(cleanupInit(), 0);
    EXPECT_EQ(destroyDnsCache(), 0);
    xtree_destroy(nullptr);
}

TEST(ClusterInfo, CallsWithoutADaemonFailWithKioDown) {
    masterKioDown = 1;
    vqerrno = 0;
    EXPECT_EQ(callKio_(19, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(vqerrno, 5);
    EXPECT_EQ(masterKioDown, 0);

    vqerrno = 0;
    EXPECT_EQ(vq_getmastername(), nullptr);
    EXPECT_EQ(vqerrno, 5);
    vqerrno = 0;
    EXPECT_EQ(vq_isclustername("c1"), -1);
    EXPECT_EQ(vqerrno, 5);
    vqerrno = 0;
    EXPECT_EQ(vq_clusterinfo(nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(vqerrno, 5);
    vqtest::EnvGuard env;
    env.set("VIRTUAL_HOSTNAME", "h1");
    vqerrno = 0;
    EXPECT_EQ(vq_gethosttype(nullptr), nullptr);
    EXPECT_EQ(vqerrno, 5);
}

TEST(ClusterInfo, ArgumentChecksComeFirst) {
    EXPECT_EQ(vq_isclustername(nullptr), 0);
    vqerrno = 0;
    EXPECT_EQ(vq_clusterinfo(nullptr, nullptr, nullptr, 2, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);
    // A listed name must be a known cluster; the list cannot be had.
    char name[] = "c1";
    char *list[] = {name};
    vqerrno = 0;
    EXPECT_EQ(vq_clusterinfo(nullptr, nullptr, list, 1, 0), nullptr);
    EXPECT_EQ(vqerrno, 5);
}
