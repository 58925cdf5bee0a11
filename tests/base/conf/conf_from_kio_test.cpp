// Configuration from the information daemon: the reading of the master's
// text into the parameter tables, and the whole fetch (request code 19)
// against the loopback information daemon, with retries through the sleep
// seam.
#include "base/conf/conf_from_kio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/hosts/kio_call.h"
#include "base/runtime/log.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

std::string val(const char *v) { return v ? std::string(v) : std::string("<unset>"); }

std::vector<int> sleeps;
void recordSleep(int ms) { sleeps.push_back(ms); }

class ConfFromKioTest : public ::testing::Test {
protected:
    void SetUp() override {
        sleeps.clear();
        vq_setMillisleepHook_(recordSleep);
    }
    void TearDown() override {
        for (confParamEnt *t : {first_, second_})
            for (confParamEnt *e = t; e->paramName != nullptr; e++) {
                free(e->paramValue);
                e->paramValue = nullptr;
            }
        cleanupConfParams4Base();
        resetConfFromKio_();
    }

    confParamEnt first_[4] = {{"VQD_LOGDIR", nullptr}, {"VQD_RSH", nullptr},
                              {"VQD_TMPDIR", nullptr}, {nullptr, nullptr}};
    confParamEnt second_[3] = {{"RUK_LOGDIR", nullptr}, {"VQD_RSH", nullptr}, {nullptr, nullptr}};
};

TEST_F(ConfFromKioTest, MasterTextFillsOnlyWhatIsUnset) {
    first_[0].paramValue = putstr_("/local/log");
    std::string text =
        "# the master's vqd.conf\n"
        "VQD_LOGDIR=/master/log\n"
        "VQD_RSH=\"ssh  -x\"\n"
        "NOT_A_KEY=1\n"
        "RUK_LOGDIR=/rlog\n"
        "VQD_TMPDIR=  # comment\n";
    ASSERT_EQ(applyKioConfText_(text.data(), first_, second_), 0) << vqerrno;
    EXPECT_EQ(val(first_[0].paramValue), "/local/log");
    EXPECT_EQ(val(first_[1].paramValue), "ssh -x");
    EXPECT_EQ(val(second_[1].paramValue), "ssh -x");
    EXPECT_EQ(val(second_[0].paramValue), "/rlog");
    EXPECT_EQ(val(first_[2].paramValue), "");
    EXPECT_EQ(errLineNum_, 0);
    EXPECT_EQ(masterRukEnabled, 1);
}

TEST_F(ConfFromKioTest, FirstBadLineDecidesAndTheRestIsRead) {
    std::string text =
        "VQD_LOGDIR=/a\n"
        "\n"
        "KEY =v\n"
        "VQD_RSH= x\n"
        "VQD_TMPDIR=/t\n"
        "VQD_ENABLE_RUK=n\n";
    EXPECT_EQ(applyKioConfText_(text.data(), first_, nullptr), -1);
    EXPECT_EQ(vqerrno, 68);
    EXPECT_EQ(errLineNum_, 3);
    EXPECT_EQ(val(first_[0].paramValue), "/a");
    EXPECT_EQ(val(first_[1].paramValue), "<unset>");
    EXPECT_EQ(val(first_[2].paramValue), "/t");
    EXPECT_EQ(masterRukEnabled, 0);

    std::string longLine = "VQD_RSH=" + std::string(5000, 'x') + "\nVQD_TMPDIR=/u\n";
    EXPECT_EQ(applyKioConfText_(longLine.data(), second_, nullptr), -1);
    EXPECT_EQ(vqerrno, 25);
    EXPECT_EQ(errLineNum_, 1);
    EXPECT_EQ(val(second_[1].paramValue), "<unset>");
}

// ---------------------------------------------------------------------------
// The fetch against the loopback information daemon. The host "hostl" is
// this host, where the daemon answers; the server host "hostm" has no daemon,
// so that every request is answered once.
// Datagrams: header (16 bytes) opCode, refCode, version 26, length, flags;
// body: file name (string), text length (int), text (string, when the length
// is 1 or more), line count (int), lines (strings).

// Request: code 19 for "vqd.conf" (or "ruk.conf"), no text, no lines.
const char *const kVqdConfRequestBody = "00 00 00 08 76 71 64 2e 63 6f 6e 66 00 00 00 00 00 00 00 00";
const char *const kRukConfRequestBody = "00 00 00 08 72 75 6b 2e 63 6f 6e 66 00 00 00 00 00 00 00 00";

// Reply code 1, the request's reference number, 76 bytes of body: "vqd.conf",
// the 43-byte text "VQD_ENABLE_RUK=N\nVQD_LOGDIR=/m\nVQD_RSH=ssh\n", one
// line "x".
const char *const kTextReply =
    "reply 00 01 req:2:2 1a 00 00 00 00 00 00 4c 00 00 00 00"
    " 00 00 00 08 76 71 64 2e 63 6f 6e 66"
    " 00 00 00 2b"
    " 00 00 00 2b 56 51 44 5f 45 4e 41 42 4c 45 5f 52 55 4b 3d 4e 0a"
    " 56 51 44 5f 4c 4f 47 44 49 52 3d 2f 6d 0a 56 51 44 5f 52 53 48 3d 73 73 68 0a 00"
    " 00 00 00 01 00 00 00 01 78 00 00 00\n";

// Reply code 1 with an empty text: "vqd.conf", length 0, no lines.
const char *const kEmptyReply =
    "reply 00 01 req:2:2 1a 00 00 00 00 00 00 14 00 00 00 00"
    " 00 00 00 08 76 71 64 2e 63 6f 6e 66 00 00 00 00 00 00 00 00\n";

// Reply code 6 (the daemon refuses the request), no body.
const char *const kRefusal = "reply 00 06 req:2:2 1a 00 00 00 00 00 00 00 00 00 00 00\n";

class ConfFetchTest : public ConfFromKioTest {
protected:
    void SetUp() override {
        ConfFromKioTest::SetUp();
        vqSysConfDir_ = sys_.path().c_str();
        for (const confParamEnt *e = genParams_; e->paramName; e++) env_.unset(e->paramName);
        for (const char *k : {"VQD_ENVDIR", "RUK_ENVDIR", "TMPDIR", "VQD_LOGDIR", "RUK_LOGDIR"})
            env_.unset(k);
        env_.set("VQD_ENVDIR", conf_.path());
        env_.set("RUK_ENVDIR", conf_.path());
        env_.set("VIRTUAL_HOSTNAME", "hostl");
        ASSERT_EQ(osInit_(), 0);
        nsfake::install();
        nsfake::resolver().byName["hostl"] = {"hostl", {"127.0.0.1"}};
        nsfake::resolver().byName["hostm"] = {"hostm", {"127.0.0.3"}};
    }
    void TearDown() override {
        resetKioCall_();
        ConfFromKioTest::TearDown();
    }

    // Starts the daemon on UDP with the script's blocks.
    void startPeer(const std::string &script) {
        vqtest::PeerOptions o;
        o.tcp = false;
        o.udp = true;
        ASSERT_TRUE(peer_.start(script, o));
    }

    // vqd.conf asking for the fetch from the daemon, plus the given lines.
    void mainFile(const std::string &lines) {
        conf_.write("vqd.conf", "VQD_CONFDIR=" + conf_.path() + "\nVQD_SERVERDIR=/srv\n" +
                                    "VQD_GET_CONF=KIO\nVQD_SERVER_HOSTS=hostm\nVQD_API_RECVTIMEOUT=1\n" +
                                    "VQD_KIO_PORT=" + std::to_string(peer_.udpPort()) + "\n" + lines);
    }

    // The settings of the fetch without reading any file.
    void settings(const char *max) {
        setConfParam("VQD_SERVER_HOSTS", "hostm");
        setConfParam("VQD_API_RECVTIMEOUT", "1");
        setConfParam("VQD_KIO_PORT", std::to_string(peer_.udpPort()).c_str());
        setConfParam("VQD_GETCONF_MAX", max);
        rukEnabled = 0;
    }

    // The code-19 requests the daemon received (bodies after the header).
    std::vector<std::string> requestBodies() {
        std::vector<std::string> out;
        for (const vqtest::PeerRequest &r : peer_.requests()) {
            if (r.bytes.size() < 16) continue;
            EXPECT_EQ(vqtest::hexText({r.bytes.begin(), r.bytes.begin() + 4}).substr(0, 5), "00 13");
            EXPECT_EQ(r.bytes[4], 0x1a);
            out.push_back(vqtest::hexText({r.bytes.begin() + 16, r.bytes.end()}));
        }
        return out;
    }

    vqtest::TempDir sys_;
    vqtest::TempDir conf_;
    vqtest::EnvGuard env_;
    vqtest::TestPeer peer_;
};

TEST_F(ConfFetchTest, StartUpTakesTheMasterTextForUnsetKeys) {
    startPeer(std::string("request udp op 19\n") + kTextReply);
    mainFile("VQD_ENABLE_RUK=N\nVQD_LOGDIR=/local\n");
    vqtest::CaptureFd err(2);  // the "kio" log goes to standard error
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << vqerrno;
    EXPECT_EQ(val(genParams_[GP_VQD_LOGDIR].paramValue), "/local");

    EXPECT_EQ(val(genParams_[GP_VQD_RSH].paramValue), "ssh");
    EXPECT_TRUE(sleeps.empty());
    const std::vector<std::string> bodies = requestBodies();
    ASSERT_FALSE(bodies.empty());
    for (const std::string &b : bodies) EXPECT_EQ(b, kVqdConfRequestBody);
}

TEST_F(ConfFetchTest, RefusedRequestsAreRetriedThroughTheSleep) {
    startPeer(std::string("request udp op 19\n") + kRefusal + "request udp op 19\n" + kTextReply);
    settings("3");
    ASSERT_EQ(readkioconfenv(genParams_, nullptr, nullptr), 0) << vqerrno;
    EXPECT_EQ(sleeps, std::vector<int>{10000});
    EXPECT_EQ(getkioconfTries, 3);
    EXPECT_EQ(val(genParams_[GP_VQD_RSH].paramValue), "ssh");
    EXPECT_EQ(val(genParams_[GP_VQD_LOGDIR].paramValue), "/m");
    for (const std::string &b : requestBodies()) EXPECT_EQ(b, kVqdConfRequestBody);
}

TEST_F(ConfFetchTest, NoAnswerAfterTheRetriesIsError109) {
    startPeer(std::string("request udp op 19 repeat\n") + kRefusal);
    settings("2");
    EXPECT_EQ(readkioconfenv(genParams_, nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 109);
    EXPECT_EQ(sleeps, (std::vector<int>{10000, 10000}));
    EXPECT_EQ(val(genParams_[GP_VQD_RSH].paramValue), "<unset>");
}

TEST_F(ConfFetchTest, GridLayerAsksForRukConfAndFailsWith116) {
    startPeer(std::string("request udp op 19 repeat\n") + kRefusal);
    settings("1");
    rukEnabled = 1;
    setRukMode();
    EXPECT_EQ(readkioconfenv(genParams_, nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 116);
    EXPECT_EQ(sleeps, std::vector<int>{10000});
    const std::vector<std::string> bodies = requestBodies();
    ASSERT_FALSE(bodies.empty());
    for (const std::string &b : bodies) EXPECT_EQ(b, kRukConfRequestBody);
}

TEST_F(ConfFetchTest, ReplyWithoutTextIsError83) {
    startPeer(std::string("request udp op 19\n") + kEmptyReply);
    settings("1");
    EXPECT_EQ(readkioconfenv(genParams_, nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 83);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(ConfFetchTest, GridLayerOnOneSideOnlyIsRefused) {
    // 20-byte text "VQD_ENABLE_RUK=N\n" (17 bytes and fill), no lines.
    startPeer(
        "request udp op 19\n"
        "reply 00 01 req:2:2 1a 00 00 00 00 00 00 2c 00 00 00 00"
        " 00 00 00 08 72 75 6b 2e 63 6f 6e 66 00 00 00 11"
        " 00 00 00 11 56 51 44 5f 45 4e 41 42 4c 45 5f 52 55 4b 3d 4e 0a 00 00 00"
        " 00 00 00 00\n");
    settings("1");
    rukEnabled = 1;
    setRukMode();
    _vq_openlog("kiotest", nullptr, 1, "LOG_DEBUG");
    vqtest::CaptureFd err(2);
    EXPECT_EQ(readkioconfenv(genParams_, nullptr, nullptr), -1);
    EXPECT_EQ(masterRukEnabled, 0);
    EXPECT_NE(err.text().find(
                  "readkioconfenv(): The administrator has disabled RUK for this cluster. You cannot "
                  "enable RUK on a compute host only. Modify VQD_ENABLE_RUK in vqd.conf on this host "
                  "to match what is set on the master host for this cluster (VQD_ENABLE_RUK=N)."),
              std::string::npos)
        << err.text();
}

TEST_F(ConfFetchTest, TextFromAnotherAddressIsNotTaken) {
    // A forged answer (text "VQD_RSH=evil\n", 13 bytes and fill) from
    // 127.0.0.2 comes first; only the daemon's own answer counts.
    startPeer(std::string("request udp op 19\n") +
              "reply-from 127.0.0.2 00 01 req:2:2 1a 00 00 00 00 00 00 28 00 00 00 00"
              " 00 00 00 08 76 71 64 2e 63 6f 6e 66 00 00 00 0d"
              " 00 00 00 0d 56 51 44 5f 52 53 48 3d 65 76 69 6c 0a 00 00 00 00 00 00 00\n"
              "delay 50\n" +
              kTextReply);
    settings("1");
    ASSERT_EQ(readkioconfenv(genParams_, nullptr, nullptr), 0) << vqerrno;
    EXPECT_EQ(val(genParams_[GP_VQD_RSH].paramValue), "ssh");
}

}  // namespace
