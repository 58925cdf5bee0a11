// Mount hosts of local paths from a fixture mount table, and the nice value.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/conf/env_startup.h"
#include "base/hosts/name_service.h"
#include "rexec/mount_host.h"
#include "rexec/nice_value.h"
#include "tests/rexec/rexec_env.h"

TEST(MountHost, NetworkLocalSwapAndDevices) {
    rxtest::RexecEnv e;
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    std::string dir = e.dir.path();
    std::string file = e.dir.write("f", "x");
    // The swap entry comes first and is never matched.
    e.dir.write("mounts", "hostb:/swapped " + dir + " swap sw 0 0\nhosta:/export " + dir + " nfs rw 0 0\n");
    setMountTablePath_(e.dir.file("mounts").c_str());
    char *mntpt = nullptr;
    EXPECT_STREQ(getmntpt_(file.c_str(), &mntpt), "hosta:/export");
    EXPECT_EQ(std::string(mntpt), dir);
    EXPECT_STREQ(vq_getmnthost(file.c_str()), "hosta");
    EXPECT_STREQ(vq_getmnthost(dir.c_str()), "hosta");
    EXPECT_EQ(vq_getmnthost("/dev/null"), nullptr);  // a character device

    e.dir.write("mounts", "/dev/sdz1 " + dir + " ext4 rw 0 0\n");
    EXPECT_STREQ(vq_getmnthost(file.c_str()), vq_getmyhostname2());
    e.dir.write("mounts", "nowhere.invalid:/x " + dir + " nfs rw 0 0\n");
    EXPECT_EQ(vq_getmnthost(file.c_str()), nullptr);

    setMountTablePath_(e.dir.file("absent").c_str());
    vqtest::CaptureFd err(2);
    EXPECT_EQ(getmntpt_(file.c_str(), &mntpt), nullptr);
    EXPECT_EQ(err.text(), "MOUNTED: No such file or directory\n");
    setMountTablePath_(nullptr);
}

TEST(NiceValue, ReadAndLimitedSet) {
    int prio = 99;
    ASSERT_EQ(vq_getpriority(&prio), 1);
    EXPECT_GE(prio, -20);
    EXPECT_LE(prio, 19);
    EXPECT_EQ(vq_setpriority(35), 1);  // limited to 20: the system's highest
    ASSERT_EQ(vq_getpriority(&prio), 1);
    EXPECT_EQ(prio, 19);
}
