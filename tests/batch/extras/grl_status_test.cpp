// The policy daemon's status file and the readiness test.
#include "batch/extras/grl_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"
#include "base/hosts/kio_msg_cluster.h"
#include "tests/support/log_record.h"
#include "tests/support/kio_peer.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Each case runs in a process of its own, so the temporary directory chosen
// on first use is this fixture's.
class GrlStatusFile : public ::testing::Test {
protected:
    void SetUp() override { env_.set("TMPDIR", dir_.path()); }
    std::string path(const std::string &name) const { return dir_.file("." + name + ".nbd.grl.status"); }

    vqtest::TempDir dir_;
    vqtest::EnvGuard env_;
};

bool isRegular(const std::string &p) {
    struct stat sb;
    return lstat(p.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

}  // namespace

TEST_F(GrlStatusFile, ValuesSurviveAsBareDecimalText) {
    char buf[GP_STATUS_PATH_LEN];
    GP_statusFilePath(buf, sizeof buf, "x");
    EXPECT_EQ(std::string(buf), path("x"));
    for (uint16_t v : {uint16_t{65535}, uint16_t{0}, uint16_t{7}}) {
        EXPECT_EQ(GP_persistGrlStatus("x", &v), 1);
        EXPECT_EQ(vqtest::readFile(path("x")), std::to_string(v));
        uint16_t back = 4242;
        EXPECT_EQ(GP_restoreGrlStatus("x", &back), 1);
        EXPECT_EQ(back, v);
    }
    GP_removeGrlStatusFile("x");
    EXPECT_FALSE(vqtest::readFile(path("x")).has_value());
}

TEST_F(GrlStatusFile, LinkAtThePathIsReplacedAndItsTargetUntouched) {
    const std::string target = dir_.write("target", "keep", 0600);
    ASSERT_EQ(symlink(target.c_str(), path("x").c_str()), 0);
    uint16_t status = 12;
    vqtest::SyslogRecorder log;
    // A link is never read through.
    uint16_t back = 99;
    EXPECT_EQ(GP_restoreGrlStatus("x", &back), 0);
    EXPECT_EQ(back, 99);
    EXPECT_TRUE(log.has("GP_restoreGrlStatus: fopen("));
    EXPECT_EQ(GP_persistGrlStatus("x", &status), 1);
    EXPECT_TRUE(isRegular(path("x")));
    EXPECT_EQ(vqtest::readFile(target), "keep");
    EXPECT_EQ(vqtest::readFile(path("x")), "12");
}

TEST_F(GrlStatusFile, TheFileIsAlwaysANewFileUnderTheUmask) {
    const mode_t savedMask = umask(022);
    // Even an old file of this user's hands on nothing.
    dir_.write(".x.nbd.grl.status", "1", 0666);
    uint16_t status = 3;
    EXPECT_EQ(GP_persistGrlStatus("x", &status), 1);
    struct stat sb {};
    ASSERT_EQ(lstat(path("x").c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0644u);

    if (geteuid() != 0) {
        umask(savedMask);
        GTEST_SKIP() << "a file planted by another user needs root";
    }
    // Planted by another user in the shared directory, writable by anyone
    // or with set-id bits: the new file is root's, 0644, and what it says
    // is what was written.
    ASSERT_EQ(chmod(dir_.path().c_str(), 01777), 0);
    for (mode_t planted : {mode_t{0666}, mode_t{06777}}) {
        SCOPED_TRACE(std::to_string(planted));
        const std::string name = "p" + std::to_string(planted);
        const std::string file = dir_.write("." + name + ".nbd.grl.status", "7");
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(file.c_str(), planted), 0);
        status = 9;
        EXPECT_EQ(GP_persistGrlStatus(name.c_str(), &status), 1);
        ASSERT_EQ(lstat(file.c_str(), &sb), 0);
        EXPECT_EQ(sb.st_uid, 0u);
        EXPECT_EQ(sb.st_mode & 07777, 0644u);
        uint16_t back = 0;
        EXPECT_EQ(GP_restoreGrlStatus(name.c_str(), &back), 1);
        EXPECT_EQ(back, 9);
    }
    umask(savedMask);
}

TEST_F(GrlStatusFile, UnusableContentLeavesTheValueAndLogs) {
    vqtest::SyslogRecorder log;
    uint16_t v = 5;
    EXPECT_EQ(GP_restoreGrlStatus("x", &v), 0);  // missing: normal, silent
    GP_removeGrlStatusFile("x");
    EXPECT_FALSE(log.has("GP_"));
    // One name per case: the log folds a line repeated word for word.
    const char *contents[] = {"", "abc", "70000", "-1", "12x"};
    for (size_t i = 0; i < std::size(contents); i++) {
        SCOPED_TRACE(contents[i]);
        const std::string name = "x" + std::to_string(i);
        dir_.write("." + name + ".nbd.grl.status", contents[i]);
        EXPECT_EQ(GP_restoreGrlStatus(name.c_str(), &v), 0);
        EXPECT_EQ(v, 5);
        EXPECT_TRUE(log.has("GP_restoreGrlStatus: fscanf(" + path(name) + ") failed"));
    }
    dir_.write(".x.nbd.grl.status", " 65535\n");
    EXPECT_EQ(GP_restoreGrlStatus("x", &v), 1);
    EXPECT_EQ(v, 65535);
}

TEST_F(GrlStatusFile, NamesThatLeaveTheDirectoryOrDoNotFitAreRefused) {
    uint16_t v = 1;
    for (const std::string &name : {std::string("../y"), std::string("a/b"), std::string(GP_STATUS_PATH_LEN, 'n')}) {
        EXPECT_EQ(GP_persistGrlStatus(name.c_str(), &v), 0);
        EXPECT_EQ(GP_restoreGrlStatus(name.c_str(), &v), 0);
    }
    EXPECT_EQ(GP_persistGrlStatus(nullptr, &v), 0);
    EXPECT_EQ(GP_restoreGrlStatus(nullptr, &v), 0);
    GP_removeGrlStatusFile(nullptr);
    EXPECT_FALSE(vqtest::readFile(dir_.path() + "/../.y.nbd.grl.status").has_value());
}

// ---- Readiness ----

namespace {

std::vector<int> sleeps;
void recordSleep(int ms) { sleeps.push_back(ms); }

}  // namespace

TEST(GrlReadiness, NamesGivenDecideWithoutAnyDaemon) {
    // No information daemon is configured: every case below must be decided
    // before one would be asked.
    vqtest::SyslogRecorder log;
    const int saved = logclass;
    logclass |= LC_TRACE;
    EXPECT_EQ(GP_isHostReady4startGrl(nullptr, "c1", "hA", "hA"), 0);
    EXPECT_EQ(GP_isHostReady4startGrl("c1", nullptr, "hA", "hA"), 0);
    EXPECT_EQ(GP_isHostReady4startGrl("c1", "c1", "hA", "hB"), 0);
    EXPECT_TRUE(log.has("GP_isHostReady4startGrl: My host hA is not the master host hB."));
    EXPECT_EQ(GP_isHostReady4startGrl("c1", "C1", "hA", "ha.example.com"), 0);
    EXPECT_TRUE(log.has("GP_isHostReady4startGrl: My cluster c1 is not the GRL cluster C1"));
    logclass = saved;
}

namespace {

// The information daemon on a reserved port (UDP and TCP), configured as the
// library's only one.
class ReadinessPeer : public vqtest::KioPeerTest {
protected:
    // The master record naming "localhost", this daemon, with reply code `code`.
    std::string masterBlock(const char *code) const {
        return std::string("request udp op 5 repeat\nreply ") + code + " req:2:2 1a 00 00 00 00 00 00 20 00 00 00 00" +
               " 00 00 00 09 6c 6f 63 61 6c 68 6f 73 74 00 00 00" +  // "localhost"
               " 00 00 00 04 7f 00 00 01" +                          // its address
               " 00 00 00 02 " + portHex() + " 00 00\n";             // its port
    }
    // The records of `n` clusters, as the daemon answers the cluster query
    // on TCP.
    static std::string clustersBlock(int n) {
        shortVqInfo tables{};
        std::vector<shortCInfo> c(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) {
            snprintf(c[i].clusterName, sizeof c[i].clusterName, "c%d", i + 1);
            strcpy(c[i].masterName, "localhost");
            c[i].status = 1;
        }
        clusterInfoReply r{};
        r.nClus = n;
        r.tables = &tables;
        r.entries = c.data();
        std::vector<char> buf(65536);
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
        RUKHeader h{};
        h.version = 26;
        EXPECT_TRUE(xdr_clusterInfoReply(&x, &r, &h));
        const unsigned len = xdr_getpos(&x);
        xdr_destroy(&x);
        char head[96];
        snprintf(head, sizeof head, "00 01 req:2:2 1a 00 00 00 00 00 %02x %02x 00 00 00 00", (len >> 8) & 0xff,
                 len & 0xff);
        return std::string("request tcp op 9 repeat\nreply ") + head + " " +
               vqtest::hexText(std::vector<uint8_t>(buf.begin(), buf.begin() + len)) + "\n";
    }
};

}  // namespace

TEST_F(ReadinessPeer, OnlyTheMasterOfTheGrlClusterInAMultiClusterSite) {
    ASSERT_TRUE(start(masterBlock("00 01") + clustersBlock(2)));
    EXPECT_EQ(GP_isHostReady4startGrl("c1", "c1", "hA", "hA"), 1);
}

TEST_F(ReadinessPeer, OneClusterIsNoPlaceForThePolicyDaemon) {
    ASSERT_TRUE(start(masterBlock("00 01") + clustersBlock(1)));
    vqtest::SyslogRecorder log;
    const int saved = logclass;
    logclass |= LC_TRACE;
    EXPECT_EQ(GP_isHostReady4startGrl("c1", "c1", "hA", "hA"), 0);
    logclass = saved;
    EXPECT_TRUE(log.has("GP_isHostReady4startGrl: My cluster c1 is not in multi-cluster environment."));
}

// Every master request is answered "wrong master", naming this very daemon:
// each call gives up with the communication time-out.
TEST_F(ReadinessPeer, MasterAskedThreeTimesWhileTheDaemonTimesOut) {
    ASSERT_TRUE(start(masterBlock("00 02")));
    sleeps.clear();
    vq_setMillisleepHook_(recordSleep);
    vqtest::SyslogRecorder log;
    EXPECT_EQ(GP_isHostReady4startGrl("c1", "c1", "hA", nullptr), 0);
    vq_setMillisleepHook_(nullptr);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 6000), 3);
    EXPECT_TRUE(log.has("GP_isHostReady4startGrl: vq_getmastername() failed."));
    EXPECT_GE(peer_.requests().size(), 3u);
}
