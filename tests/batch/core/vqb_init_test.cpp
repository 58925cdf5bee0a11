// Start-up of the batch library: the settings derived from the parameter
// table, the failures and their texts, the command log, the clean-up
// registration, the parameter-only start-up and the grid-broker checks.
#include "batch/core/vqb_init.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/conf/env_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/extras/exception_table.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

int noHandler(void *) { return 0; }

std::string val(const char *v) { return v ? std::string(v) : std::string("<unset>"); }

class VqbInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        vqSysConfDir_ = sys_.path().c_str();
        for (const confParamEnt *e = genParams_; e->paramName; e++) env_.unset(e->paramName);
        for (const confParamEnt *e = vqbParams; e->paramName; e++) env_.unset(e->paramName);
        for (const char *k : {"RUK_ENVDIR", "TMPDIR", "VQD_ZQ_CLUSTER", "VQB_INTERNAL_DISABLE_PACK_ENV"})
            env_.unset(k);
        env_.set("VQD_ENVDIR", conf_.path());
    }

    // Writes vqd.conf: the mandatory directories, the grid layer off, and
    // the given lines.
    void mainFile(const std::string &lines) {
        conf_.write("vqd.conf", "VQD_CONFDIR=" + conf_.path() +
                                    "\nVQD_SERVERDIR=/srv\nVQD_ENABLE_RUK=N\n" + lines);
    }

    // Names of the files in a directory that begin with `prefix`.
    static std::vector<std::string> filesWith(const std::string &dir, const std::string &prefix) {
        std::vector<std::string> out;
        for (const auto &f : std::filesystem::directory_iterator(dir)) {
            std::string name = f.path().filename().string();
            if (name.rfind(prefix, 0) == 0) out.push_back(name);
        }
        return out;
    }

    vqtest::TempDir sys_;
    vqtest::TempDir conf_;
    vqtest::EnvGuard env_;
};

// ---- Settings derived from the table ----

TEST_F(VqbInitTest, SettingsDerivedFromFileAndEnvironment) {
    struct Case {
        const char *what;
        std::string conf;                                     // vqd.conf lines
        std::vector<std::pair<const char *, const char *>> env;  // environment
        const char *prog;
        int *setting;
        int want;
    } cases[] = {
        {"conn -5", "", {{"VQB_API_CONNTIMEOUT", "-5"}}, "qzctl", &_vqb_conntimeout, 10},
        {"conn abc", "", {{"VQB_API_CONNTIMEOUT", "abc"}}, "qzctl", &_vqb_conntimeout, 0},
        {"conn unset", "", {}, "qzctl", &_vqb_conntimeout, 10},
        {"conn 25 in file", "VQB_API_CONNTIMEOUT=25\n", {}, "qzctl", &_vqb_conntimeout, 25},
        {"recv -1", "", {{"VQB_API_RECVTIMEOUT", "-1"}}, "qzctl", &_vqb_recvtimeout, 0},
        {"recv 30", "", {{"VQB_API_RECVTIMEOUT", "30"}}, "qzctl", &_vqb_recvtimeout, 30},
        {"recv huge", "", {{"VQB_API_RECVTIMEOUT", "99999999999999999999"}}, "qzctl",
         &_vqb_recvtimeout, 2147483647},
        {"asked 0", "", {{"VQB_MAX_ASKED_HOSTS_NUMBER", "0"}}, "qzctl", &_vqb_maxAskedHosts, 512},
        {"asked abc", "", {{"VQB_MAX_ASKED_HOSTS_NUMBER", "abc"}}, "qzctl", &_vqb_maxAskedHosts, 512},
        {"asked 40", "", {{"VQB_MAX_ASKED_HOSTS_NUMBER", "40"}}, "qzctl", &_vqb_maxAskedHosts, 40},
        {"mode JS", "", {{"VQB_MODE", "JS"}}, "qzctl", &vqbMode_, 2},
        {"mode batch", "", {{"VQB_MODE", "batch"}}, "qzctl", &vqbMode_, 1},
        {"mode Batch_JS", "", {{"VQB_MODE", "Batch_JS"}}, "qzctl", &vqbMode_, 3},
        // The pack keys come from vqd.conf alone.
        {"mesift N env only", "", {{"VQB_PACK_MESIFT", "N"}}, "qzctl", &enableMesift, 1},
        {"mesift n in file", "VQB_PACK_MESIFT=n\n", {}, "qzctl", &enableMesift, 0},
        {"pack jobs -3", "VQB_MAX_PACK_JOBS=-3\n", {}, "qzctl", &maxJobsPerPack, 0},
        {"pack jobs abc", "VQB_MAX_PACK_JOBS=abc\n", {}, "qzctl", &maxJobsPerPack, 0},
        {"pack jobs 7", "VQB_MAX_PACK_JOBS=7\n", {}, "qzctl", &maxJobsPerPack, 7},
        {"pack jobs env only", "", {{"VQB_MAX_PACK_JOBS", "7"}}, "qzctl", &maxJobsPerPack, 0},
        {"skip error y", "VQB_PACK_SKIP_ERROR=y\n", {}, "qzctl", &skipErrorLine, 1},
        {"skip error env only", "", {{"VQB_PACK_SKIP_ERROR", "Y"}}, "qzctl", &skipErrorLine, 0},
        {"integrity YES", "", {{"VQB_COMM_INTEGRITY_CHECK", "YES"}}, "qzctl", &vqbCommIntegrityCheck, 1},
        {"integrity y", "", {{"VQB_COMM_INTEGRITY_CHECK", "y"}}, "qzctl", &vqbCommIntegrityCheck, 1},
        {"integrity yess", "", {{"VQB_COMM_INTEGRITY_CHECK", "yess"}}, "qzctl", &vqbCommIntegrityCheck, 0},
        {"year Y", "", {{"VQB_DISPLAY_YEAR", "Y"}}, "qzctl", &vqbDisplayYear, 1},
        {"year yes", "", {{"VQB_DISPLAY_YEAR", "yes"}}, "qzctl", &vqbDisplayYear, 0},
        {"provision y", "", {{"VQB_VC_DISP_PROVISION_TIME", "y"}}, "qzctl", &vqbVcDispProvisionTime, 1},
        {"provision empty", "", {{"VQB_VC_DISP_PROVISION_TIME", ""}}, "qzctl", &vqbVcDispProvisionTime, 0},
        {"quillary prefix", "", {}, "QUILLARY_x", &_vqb_nonPriviledgePort, 1},
        {"quillary in a path", "", {}, "/bin/QUILLARY_x", &_vqb_nonPriviledgePort, 0},
        {"plain program", "", {}, "qzctl", &_vqb_nonPriviledgePort, 0},
    };
    for (const auto &c : cases) {
        resetVqbInit_();
        freeConfParams();
        mainFile("VQB_SHAREDIR=/share\n" + c.conf);
        vqtest::EnvGuard caseEnv;
        for (const auto &[k, v] : c.env) caseEnv.set(k, v);
        ASSERT_EQ(vqb_init(c.prog), 0) << c.what << ": " << vqberrno;
        EXPECT_EQ(*c.setting, c.want) << c.what;
    }
}

TEST_F(VqbInitTest, SuccessClearsErrorsAndReleasesThePackSwitch) {
    mainFile("VQB_SHAREDIR=/share\n");
    vqberrno = 35;
    ASSERT_EQ(vqb_init("qzctl"), 0);
    EXPECT_EQ(vqberrno, 0);
    EXPECT_EQ(vqerrno, 0);
    EXPECT_EQ(val(getenv("VQB_INTERNAL_DISABLE_PACK_ENV")), "");
    EXPECT_EQ(val(vqbParams[BP_VQB_SHAREDIR].paramValue), "/share");
    EXPECT_EQ(vqbParams[BP_COUNT].paramName, nullptr);
    // The usage handler went into a fresh exception table.
    EXPECT_EQ(vqb_catch("VQB_BAD_QZPOSTARGS", noHandler), 0);
}

TEST_F(VqbInitTest, SecondCallChangesNothing) {
    mainFile("VQB_SHAREDIR=/share\nVQB_API_CONNTIMEOUT=5\n");
    ASSERT_EQ(vqb_init("qzctl"), 0);
    env_.set("VQB_API_CONNTIMEOUT", "7");
    vqberrno = 35;
    EXPECT_EQ(vqb_init("qzctl"), 0);
    EXPECT_EQ(_vqb_conntimeout, 5);
    EXPECT_EQ(vqberrno, 35);  // returned at once
}

// ---- Failures ----

TEST_F(VqbInitTest, MissingShareDirFailsAfterTheTimeouts) {
    mainFile("VQB_API_CONNTIMEOUT=3\nVQB_DISPLAY_YEAR=y\n");
    EXPECT_EQ(vqb_init("qzctl"), -1);
    EXPECT_EQ(vqberrno, 57);
    EXPECT_EQ(_vqb_conntimeout, 3);  // derived before the check
    EXPECT_EQ(vqbDisplayYear, 0);    // derived after it
    {
        vqtest::CaptureFd err(2);
        vqb_perror("qzctl");
        EXPECT_EQ(err.text(), "qzctl: VQB_SHAREDIR not defined\n");
    }
    // The start-up did not complete, so a second call runs again, and the
    // environment reader refuses the table it already filled.
    EXPECT_EQ(vqb_init("qzctl"), -1);
    EXPECT_EQ(vqberrno, 53);
    EXPECT_EQ(vqerrno, 3);
}

TEST_F(VqbInitTest, MissingConfigFileIsLoggedAndFails) {
    // No vqd.conf in VQD_ENVDIR nor in the system directory.
    std::string text;
    {
        vqtest::CaptureFd err(2);
        EXPECT_EQ(vqb_init("qzctl"), -1);
        text = err.text();
    }
    EXPECT_EQ(vqberrno, 53);
    EXPECT_EQ(vqerrno, 24);
    EXPECT_NE(text.find("vqb_init: initenv_:fopen(" + std::string(confFullPath) +
                        ") failed, No such file or directory."),
              std::string::npos)
        << text;
    EXPECT_EQ(val(getenv("VQB_INTERNAL_DISABLE_PACK_ENV")), "Y");
    {
        vqtest::CaptureFd err(2);
        vqb_perror("qzctl");
        EXPECT_EQ(err.text().rfind("qzctl: Failed in an VQD library call", 0), 0u);
    }
}

TEST_F(VqbInitTest, EmbeddedCommandCheckNeedsTheBrokerCluster) {
    // Without VQD_ZQ no cluster is asked for and the command starts.
    mainFile("VQB_SHAREDIR=/share\n");
    env_.set("VQD_ZQ_CLUSTER", "broker");
    EXPECT_EQ(vqb_init("/usr/bin/qzctl"), 0);
    EXPECT_EQ(isServerMeshgateExecutionCluster(), 0);
    EXPECT_EQ(isServerMeshgate(), 0);
    EXPECT_EQ(isCmdFromMGJob(), nullptr);
    EXPECT_EQ(isEmbCmdFromMGJob(), 1);
    env_.unset("VQD_ZQ_CLUSTER");
    EXPECT_EQ(isEmbCmdFromMGJob(), 0);
}

// The local information daemon, played by the loopback peer, names the
// cluster "clA": request 4 answered with the XDR string "clA".
class VqbInitClusterTest : public VqbInitTest {
protected:
    void SetUp() override {
        VqbInitTest::SetUp();
        vqtest::PeerOptions o;
        o.tcp = false;
        o.udp = true;
        ASSERT_TRUE(peer_.start("request udp\n"
                                "reply 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 63 6c 41 00\n",
                                o));
        for (const char *k : {"VQD_SERVER_HOSTS", "VQD_MASTER_LIST", "RUK_MASTER_LIST"}) env_.unset(k);
        env_.set("VQD_KIO_PORT", std::to_string(peer_.udpPort()));
        env_.set("VIRTUAL_HOSTNAME", "kiolocal");
        env_.set("VQD_API_RECVTIMEOUT", "1");
        conf_.write("hosts", "127.0.0.1 kiolocal\n");
    }
    vqtest::TestPeer peer_;
};

TEST_F(VqbInitClusterTest, EmbeddedCommandsRefusedInAnExecutionCluster) {
    struct Case {
        const char *prog;
        const char *zqCluster;  // VQD_ZQ_CLUSTER, or null for unset
        int rc;
    } cases[] = {
        {"/usr/bin/qzusage", "anything", -1},
        {"qzctl", "", -1},
        {"qzctl", nullptr, 0},
        {"qzpost", "broker", 0},
        {"/usr/bin/qzctl/", "broker", 0},
    };
    for (const auto &c : cases) {
        resetVqbInit_();
        freeConfParams();
        mainFile("VQB_SHAREDIR=/share\nVQD_ZQ=broker\n");
        vqtest::EnvGuard caseEnv;
        if (c.zqCluster) caseEnv.set("VQD_ZQ_CLUSTER", c.zqCluster);
        else caseEnv.unset("VQD_ZQ_CLUSTER");
        vqberrno = 0;
        EXPECT_EQ(vqb_init(c.prog), c.rc) << c.prog;
        EXPECT_EQ(vqberrno, c.rc < 0 ? 473 : 0) << c.prog;
        EXPECT_EQ(isServerMeshgateExecutionCluster(), 1);
    }
    // A refused start-up still counts as run: the next call returns at once.
    resetVqbInit_();
    freeConfParams();
    env_.set("VQD_ZQ_CLUSTER", "broker");
    EXPECT_EQ(vqb_init("qzcaps"), -1);
    EXPECT_EQ(vqb_init("qzcaps"), 0);
    // The command comes from a job the broker cluster forwarded.
    EXPECT_STREQ(isCmdFromMGJob(), "broker");
    EXPECT_EQ(isServerMeshgate(), 1);
    env_.set("VQD_ZQ_CLUSTER", "other");
    EXPECT_EQ(isCmdFromMGJob(), nullptr);
    EXPECT_EQ(isServerMeshgate(), 0);
}

TEST_F(VqbInitClusterTest, BrokerClusterItself) {
    mainFile("VQB_SHAREDIR=/share\nVQD_ZQ=clA\n");
    env_.set("VQD_ZQ_CLUSTER", "clA");
    ASSERT_EQ(vqb_init("qzctl"), 0);
    EXPECT_EQ(isServerMeshgateExecutionCluster(), 0);
    EXPECT_EQ(isCmdFromMGJob(), nullptr);
    EXPECT_EQ(isServerMeshgate(), 1);
}

// ---- Command log and log classes ----

TEST_F(VqbInitTest, CommandLogAndTraceLine) {
    vqtest::TempDir logs;
    for (const char *maskKey : {"VQB_CMD_LOG_MASK", "VQD_LOG_MASK"}) {
        resetVqbInit_();
        freeConfParams();
        mainFile("VQB_SHAREDIR=/share\nVQB_CMD_LOGDIR=" + logs.path() + "\n" + maskKey +
                 "=LOG_DEBUG\nVQB_DEBUG_CMD=\"LC_TRACE LC_COMM\"\nVQB_TIME_CMD=3\n");
        ASSERT_EQ(vqb_init("/opt/bin/qzctl"), 0) << maskKey << " " << vqerrno;
        EXPECT_EQ(logclass & (LC_TRACE | LC_COMM), LC_TRACE | LC_COMM);
        EXPECT_EQ(timinglevel, 3);
        auto files = filesWith(logs.path(), "qzctl.log.");
        ASSERT_EQ(files.size(), 1u) << maskKey;
        auto text = vqtest::readFile(logs.file(files[0]));
        ASSERT_TRUE(text.has_value());
        EXPECT_NE(text->find("vqb_init(): VQD_UNIT_FOR_LIMITS=<"), std::string::npos) << *text;
        std::filesystem::remove(logs.file(files[0]));
    }
}

TEST_F(VqbInitTest, ProgramsWithoutCommandLogCompareTheWholeName) {
    vqtest::TempDir logs;
    struct Case {
        const char *prog;
        const char *name;  // log file name expected, or "" for no command log
    } cases[] = {
        {"pjm", ""},
        {"Plumrun", ""},
        {"/usr/bin/pjm", "pjm.log."},
        {nullptr, "qzcmd.log."},
    };
    for (const auto &c : cases) {
        resetVqbInit_();
        freeConfParams();
        resetLog_();
        mainFile("VQB_SHAREDIR=/share\nVQB_CMD_LOGDIR=" + logs.path() + "\n");
        ASSERT_EQ(vqb_init(c.prog), 0);
        std::string file = getLogFile();
        if (c.name[0] == '\0') {
            EXPECT_EQ(file, "") << c.prog;
        } else {
            EXPECT_EQ(file.rfind(logs.path() + "/" + c.name, 0), 0u) << val(c.prog) << ": " << file;
        }
    }
}

// ---- Clean-up ----

TEST_F(VqbInitTest, MemoryCleanupReleasesTableAndExceptionTable) {
    mainFile("VQB_SHAREDIR=/share\n");
    ASSERT_EQ(vqb_init("qzctl"), 0);
    ASSERT_NE(genParams_[GP_VQD_CONFDIR].paramValue, nullptr);
    EXPECT_EQ(vqb_memcleanup(), 0);
    for (const confParamEnt *e = vqbParams; e->paramName; e++) EXPECT_EQ(e->paramValue, nullptr) << e->paramName;
    EXPECT_EQ(genParams_[GP_VQD_CONFDIR].paramValue, nullptr);
    EXPECT_EQ(vqb_catch("VQB_BAD_QZPOSTARGS", noHandler), -1);
    EXPECT_EQ(vqberrno, 53);
}

// ---- Parameter-only start-up ----

TEST_F(VqbInitTest, ParameterOnlyStartupSetsNothingElse) {
    mainFile("VQB_SHAREDIR=/share\nVQB_API_CONNTIMEOUT=-5\nVQB_MODE=js\n");
    EXPECT_EQ(sch_vqb_init(), 0);
    EXPECT_EQ(val(vqbParams[BP_VQB_API_CONNTIMEOUT].paramValue), "-5");
    EXPECT_EQ(_vqb_conntimeout, 10);
    EXPECT_EQ(vqbMode_, 1);
    EXPECT_EQ(sch_vqb_init(), 0);  // table already filled: nothing read
    // vqb_init still runs its whole sequence afterwards, and its reader then
    // refuses the filled table.
    EXPECT_EQ(vqb_init("qzctl"), -1);
    EXPECT_EQ(vqberrno, 53);
}

TEST_F(VqbInitTest, ParameterOnlyStartupWithoutShareDirReadsAgain) {
    mainFile("");
    EXPECT_EQ(sch_vqb_init(), 0);
    EXPECT_EQ(sch_vqb_init(), -1);
    EXPECT_EQ(vqerrno, 3);
}

// ---- Mode flags ----

TEST(VqbInitFlags, SettersStoreAndReturn) {
    EXPECT_EQ(getMeshgateFlag4Lib(), 0);
    EXPECT_EQ(getMeshgateExecutionFlag4Lib(), 0);
    EXPECT_EQ(getConfigInfoFlag4Lib(), 0);
    EXPECT_EQ(setMeshgateFlag4Lib(3), 3);
    EXPECT_EQ(setMeshgateExecutionFlag4Lib(1), 1);
    EXPECT_EQ(setConfigInfoFlag4Lib(-2), -2);
    EXPECT_EQ(getMeshgateFlag4Lib(), 3);
    EXPECT_EQ(getMeshgateExecutionFlag4Lib(), 1);
    EXPECT_EQ(getConfigInfoFlag4Lib(), -2);
}

TEST(VqbInitTable, KeysInTheirFixedPositions) {
    // Spot checks written from the key table; positions are the interface.
    struct {
        int pos;
        const char *key;
    } keys[] = {
        {0, "VQB_DEBUG"},
        {1, "VQB_SHAREDIR"},
        {8, "VQD_LOG_MASK"},
        {21, "VQB_HBD_BUSY_MSG"},
        {33, "VQB_JOBRELAY_PORT"},
        {35, "VQB_MAX_ASKED_HOSTS_NUMBER"},
        {43, "VQB_PACK_MESIFT"},
        {47, "VQD_ZQ"},
        {56, "VQB_GRL_PORT"},
        {62, "VQB_QUERY_RETRY_INTERVAL_STEP"},
        {63, "VQB_HBD_QUERY_RETRY_MSG"},
        {65, "VQB_ESIFT_SINGLE_QUOTE"},
    };
    for (const auto &k : keys) EXPECT_STREQ(vqbParams[k.pos].paramName, k.key) << k.pos;
    EXPECT_EQ(vqbParams[66].paramName, nullptr);
    EXPECT_EQ(vqbParams[66].paramValue, nullptr);
}

}  // namespace
