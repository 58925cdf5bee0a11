// The policy daemon's status file and the readiness test.
#include "batch/extras/grl_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/log_record.h"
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

TEST(GrlReadiness, MasterAskedThreeTimesWhileTheDaemonTimesOut) {
    vqtest::TempDir conf;
    vqtest::EnvGuard env;
    for (const char *k : {"VQD_SERVER_HOSTS", "VQD_MASTER_LIST", "RUK_MASTER_LIST", "VQD_STRICT_CHECKING",
                          "VQD_KIO_API_NTRIES"})
        env.unset(k);
    conf.write("vqd.conf", "VQD_CONFDIR=" + conf.path() + "\nVQD_SERVERDIR=/srv\nVQD_ENABLE_RUK=N\n");
    env.set("VQD_ENVDIR", conf.path());
    env.set("VQD_API_RECVTIMEOUT", "1");
    env.set("VQD_API_CONNTIMEOUT", "1");
    env.set("VQD_KIO_API_NTRIES", "1");
    env.set("VIRTUAL_HOSTNAME", "hA");
    const int port = vqtest::reservedPort();
    ASSERT_GT(port, 0);
    env.set("VQD_KIO_PORT", std::to_string(port));
    vqtest::TestPeer peer;
    vqtest::PeerOptions o;
    o.tcp = true;
    o.udp = true;
    o.port = port;
    // Every master request is answered "wrong master", naming this very
    // daemon: the call gives up with the communication time-out.
    char portHex[8];
    snprintf(portHex, sizeof portHex, "%02x %02x", (port >> 8) & 0xff, port & 0xff);
    const std::string wrongMaster = std::string("request udp op 5 repeat\nreply 00 02 req:2:2 1a 00 00 00 00 00 00 20 00 00 00 00") +
                                    " 00 00 00 09 6c 6f 63 61 6c 68 6f 73 74 00 00 00" +  // "localhost"
                                    " 00 00 00 04 7f 00 00 01" +                          // its address
                                    " 00 00 00 02 " + portHex + " 00 00\n";              // its port
    ASSERT_TRUE(peer.start(wrongMaster, o));

    sleeps.clear();
    vq_setMillisleepHook_(recordSleep);
    vqtest::SyslogRecorder log;
    EXPECT_EQ(GP_isHostReady4startGrl("c1", "c1", "hA", nullptr), 0);
    vq_setMillisleepHook_(nullptr);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 6000), 3);
    EXPECT_TRUE(log.has("GP_isHostReady4startGrl: vq_getmastername() failed."));
    EXPECT_GE(peer.requests().size(), 3u);
}
