// The local cluster search over the cluster files of a list of clusters.
// Host names resolve through a table of the test's own (no DNS).
#include "base/conf/local_cluster.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

// The start-up reads the environment once per process, so the files are
// written once for all the cases.
class LocalCluster : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sys = new vqtest::TempDir;
        conf = new vqtest::TempDir;
        env = new vqtest::EnvGuard;
        vqSysConfDir_ = sys->path().c_str();
        for (const char *k : {"VQD_ENVDIR", "RUK_ENVDIR", "RUK_CONFDIR", "VQD_CONFDIR"}) env->unset(k);
        env->set("VQD_ENVDIR", conf->path());
        env->set("VIRTUAL_HOSTNAME", "HOSTB");
        conf->write("vqd.conf", "VQD_CONFDIR=" + conf->path() + "\nVQD_SERVERDIR=/srv\nVQD_ENABLE_RUK=N\n");
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << vqerrno;
        nsfake::install();
        for (const char *h : {"hosta", "hostb", "hostc"}) nsfake::resolver().byName[h] = {h, {"192.0.2.1"}};
        const std::string host = "Begin Host\nHOSTNAME model type RESOURCES\n";
        conf->write("vqd.cluster.c1", "Begin Other\nx\nEnd Other\n" + host + "hosta PC LINUX ()\nEnd Host\n");
        conf->write("vqd.cluster.c2", "Begin\n" + host + "nosuch PC LINUX ()\nhostb PC LINUX ()\nEnd Host\n" +
                                          host + "hostb PC LINUX ()\nEnd Host\n");
    }
    static void TearDownTestSuite() {
        delete env;
        delete conf;
        delete sys;
    }

    static vqtest::TempDir *sys;
    static vqtest::TempDir *conf;
    static vqtest::EnvGuard *env;
};

vqtest::TempDir *LocalCluster::sys = nullptr;
vqtest::TempDir *LocalCluster::conf = nullptr;
vqtest::EnvGuard *LocalCluster::env = nullptr;

TEST_F(LocalCluster, FirstFileListingTheLocalHostAndNoFurther) {
    char c1[] = "c1", c2[] = "c2", c3[] = "c3";
    char *names[] = {c1, c2, c3};
    conftest::LogCapture log;
    char *found = getmyclustername(names, 3, sharedInfo_());
    EXPECT_EQ(found, names[1]);
    const std::string f = conf->file("vqd.cluster.c2");
    EXPECT_TRUE(
        log.has("getmyclustername: " + f + "(1): Section name expected after Begin; section ignored."));
    EXPECT_TRUE(
        log.has("getmyclustername: " + f + "(4): Invalid hostname nosuch in section host, host ignored"));
    EXPECT_TRUE(log.has("getmyclustername: " + f +
                        "(9): local host HOSTB defined in more than one cluster file. "
                        "Previous definition was in vqd.cluster.c2, ignoring current definition"));
    EXPECT_FALSE(log.has("Can't open file")) << log.text();
}

TEST_F(LocalCluster, NoFileListsTheLocalHost) {
    char c1[] = "c1", c3[] = "c3";
    char *names[] = {c1, c3};
    conftest::LogCapture log;
    EXPECT_EQ(getmyclustername(names, 2, sharedInfo_()), nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_TRUE(
        log.has("getmyclustername: Can't open file <" + conf->file("vqd.cluster.c3") + ">, ignored."));
    EXPECT_TRUE(log.has("getmyclustername: unable to find the cluster file containing local host HOSTB"));
}

// A cluster file whose reads fail is passed over as one that cannot be
// opened, never searched as if it were empty; a directory in its place is
// refused when it is opened.
TEST_F(LocalCluster, UnreadableFileIsPassedOver) {
    char c1[] = "c1", c2[] = "c2";
    char *names[] = {c1, c2};
    {
        conftest::LogCapture log;
        vqtest::ReadFault fault(3);  // the first two read the environment file
        EXPECT_EQ(getmyclustername(names, 1, sharedInfo_()), nullptr);
        EXPECT_EQ(vqerrno, 80);
        EXPECT_TRUE(log.has("getmyclustername: Can't read file <" + conf->file("vqd.cluster.c1") + ">, ignored."));
    }
    const std::string dirFile = conf->file("vqd.cluster.c4");
    ASSERT_EQ(mkdir(dirFile.c_str(), 0755), 0);
    char c4[] = "c4";
    char *withDir[] = {c4, c2};
    conftest::LogCapture log;
    EXPECT_EQ(getmyclustername(withDir, 1, sharedInfo_()), nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_TRUE(log.has("getmyclustername: Can't open file <" + dirFile + ">, ignored."));
    EXPECT_EQ(getmyclustername(withDir, 2, sharedInfo_()), withDir[1]);
    rmdir(dirFile.c_str());
}

}  // namespace
