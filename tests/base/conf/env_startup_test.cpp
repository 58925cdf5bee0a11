// Environment start-up: the first full call, the later calls, the pairing of
// VQD_/RUK_ keys, mandatory directories, defaults, the temporary directory,
// and the configuration fetch from the information daemon (which reports the
// daemon as down until its client exists).
#include "base/conf/env_startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/conf/conf_from_kio.h"
#include "base/conf/env_file.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

std::string val(const char *v) { return v ? std::string(v) : std::string("<unset>"); }
std::string gp(int pos) { return val(genParams_[pos].paramValue); }

std::vector<int> sleeps;
void recordSleep(int ms) { sleeps.push_back(ms); }

class EnvStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        vqSysConfDir_ = sys_.path().c_str();
        for (const confParamEnt *e = genParams_; e->paramName; e++) env_.unset(e->paramName);
        for (const char *k : {"VQD_ENVDIR", "RUK_ENVDIR", "TMPDIR"}) env_.unset(k);
        env_.set("VQD_ENVDIR", conf_.path());
        env_.set("RUK_ENVDIR", conf_.path());
        vq_setMillisleepHook_(recordSleep);
    }

    // Writes vqd.conf with the mandatory directories and the given lines.
    void mainFile(const std::string &lines) {
        conf_.write("vqd.conf", "VQD_CONFDIR=" + conf_.path() + "\nVQD_SERVERDIR=/srv\n" + lines);
    }

    vqtest::TempDir sys_;
    vqtest::TempDir conf_;
    vqtest::EnvGuard env_;
};

// Runs initenv_ in a child, with the real user id 65534 (effective and saved
// ids kept) when `privileged`, and gives back "<log dir>|<temporary
// dir>|<server dir>", or "failed".
std::string startUpInChild(bool privileged) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (privileged && setresuid(65534, 0, 0) != 0) _exit(2);
        std::string out = initenv_(nullptr, nullptr) < 0
                              ? "failed " + std::to_string(vqerrno)
                              : gp(GP_VQD_LOGDIR) + "|" + val(getTempDir_()) + "|" + gp(GP_VQD_SERVERDIR);
        ssize_t n = write(fds[1], out.data(), out.size());
        _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 3);
    }
    close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got;
}

// A run with raised rights (real and effective ids differ) takes its
// configuration from the system directory, and neither the invoker's
// directory nor any other setting from its environment.
TEST_F(EnvStartupTest, PrivilegedRunIgnoresTheInvokersEnvironment) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run with differing ids";
    sys_.write("vqd.conf", "VQD_CONFDIR=/adm\nVQD_SERVERDIR=/adm/srv\nVQD_LOGDIR=/adm/log\nVQD_ENABLE_RUK=N\n");
    mainFile("VQD_LOGDIR=/user/log\nVQD_ENABLE_RUK=N\n");
    env_.set("VQD_LOGDIR", "/env/log");
    vqtest::TempDir tmp;
    env_.set("TMPDIR", tmp.path());
    EXPECT_EQ(startUpInChild(false), "/env/log|" + tmp.path() + "|/srv");
    EXPECT_EQ(startUpInChild(true), "/adm/log|/tmp|/adm/srv");
}

TEST_F(EnvStartupTest, GridLayerValuesWinWhileItIsEnabled) {
    mainFile("VQD_MASTER_LIST=\"hostC\"\nVQD_LOGDIR=/var/log/x\nVQD_TMPDIR=/q\n");
    conf_.write("ruk.conf", "RUK_MASTER_LIST=\"hostA hostB\"\nRUK_LOGDIR=\nRUK_TMPDIR=/p\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << vqerrno;
    EXPECT_EQ(gp(GP_VQD_MASTER_LIST), "hostA hostB");
    EXPECT_EQ(gp(GP_RUK_MASTER_LIST), "hostA hostB");
    // Log directory, mask and temporary directory: the VQD_ value fills an
    // unset or empty RUK_ key only.
    EXPECT_EQ(gp(GP_RUK_LOGDIR), "/var/log/x");
    EXPECT_EQ(gp(GP_VQD_LOGDIR), "/var/log/x");
    EXPECT_EQ(gp(GP_RUK_TMPDIR), "/p");
    EXPECT_EQ(gp(GP_VQD_TMPDIR), "/q");
    EXPECT_EQ(vqerrno, 0);
}

TEST_F(EnvStartupTest, BatchValuesWinWithTheGridLayerDisabled) {
    mainFile("VQD_MASTER_LIST=\"hostC\"\nVQD_ENABLE_RUK=N\nVQD_LOGDIR=/l\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << vqerrno;  // no ruk.conf needed
    EXPECT_EQ(gp(GP_VQD_MASTER_LIST), "hostC");
    EXPECT_EQ(gp(GP_RUK_MASTER_LIST), "hostC");
    EXPECT_EQ(gp(GP_RUK_LOGDIR), "/l");
    EXPECT_EQ(gp(GP_VQD_RUK_ENVDIR), "<unset>");
    EXPECT_EQ(gp(GP_RUK_VQD_CONFDIR), conf_.path());
}

TEST_F(EnvStartupTest, MissingGridFileFails) {
    mainFile("");
    EXPECT_EQ(initenv_(nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 113);
    EXPECT_EQ(std::string(confFullPath), sys_.file("ruk.conf"));
}

TEST_F(EnvStartupTest, MandatoryDirectoriesAndTheSecondCall) {
    conf_.write("vqd.conf", "VQD_SERVERDIR=/srv\nVQD_ENABLE_RUK=N\n");
    EXPECT_EQ(initenv_(nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 25);
    EXPECT_EQ(initenv_(nullptr, nullptr), 0);  // the environment was read
}

TEST_F(EnvStartupTest, GridProgramsNeedTheGridDirectories) {
    conf_.write("ruk.conf", "RUK_SERVERDIR=/s\n");
    setRukMode();
    EXPECT_EQ(initenv_(nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 114);
}

TEST_F(EnvStartupTest, LaterCallsFillOnlyTheCallersTable) {
    mainFile("VQD_ENABLE_RUK=N\nVQD_LOGDIR=/l\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    conf_.write("vqd.conf", "VQD_LOGDIR=/changed\nVQB_X=1\nVQD_ENABLE_RUK=N\n");
    confParamEnt caller[] = {{"VQB_X", nullptr}, {"VQB_Y", nullptr}, {nullptr, nullptr}};
    env_.set("VQB_Y", "from-env");
    ASSERT_EQ(initenv_(caller, nullptr), 0);
    EXPECT_EQ(val(caller[0].paramValue), "1");
    EXPECT_EQ(val(caller[1].paramValue), "from-env");
    EXPECT_EQ(gp(GP_VQD_LOGDIR), "/l");
    free(caller[0].paramValue);
    free(caller[1].paramValue);
}

TEST_F(EnvStartupTest, DefaultsAndQuotesInHostLists) {
    mainFile("VQD_ENABLE_RUK=N\nVQD_SERVER_HOSTS=a\"b\"c\nVQD_KRB_SERVICE=own\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    EXPECT_EQ(gp(GP_VQD_KRB_SERVICE), "own");
    EXPECT_EQ(gp(GP_VQD_KRB_SRVTAB_FILE), "/etc/krb-srvtab");
    EXPECT_EQ(gp(GP_VQD_SERVER_HOSTS), "a b c");
}

TEST_F(EnvStartupTest, DefaultKerberosService) {
    mainFile("VQD_ENABLE_RUK=N\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    EXPECT_EQ(gp(GP_VQD_KRB_SERVICE), "vqdd");
}

TEST_F(EnvStartupTest, TemporaryDirectoryMustBeADirectory) {
    const std::string file = conf_.write("plain", "");
    mainFile("VQD_ENABLE_RUK=N\nVQD_TMPDIR=" + file + "\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    EXPECT_STREQ(vqTmpDir_, "/tmp");
}

TEST_F(EnvStartupTest, TemporaryDirectoryFromTheEnvironment) {
    vqtest::TempDir tmp;
    env_.set("TMPDIR", tmp.path());
    mainFile("VQD_ENABLE_RUK=N\nVQD_TMPDIR=/no/such/dir\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    EXPECT_EQ(std::string(vqTmpDir_), tmp.path());
    EXPECT_EQ(getTempDir_(), vqTmpDir_);  // chosen once
}

TEST_F(EnvStartupTest, TemporaryDirectoryFromTheConfiguration) {
    vqtest::TempDir tmp;
    mainFile("VQD_ENABLE_RUK=N\nVQD_TMPDIR=" + tmp.path() + "\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    EXPECT_EQ(std::string(vqTmpDir_), tmp.path());
}

TEST_F(EnvStartupTest, IPv6SwitchTakesAnyWordBeginningWithY) {
    const struct {
        const char *value;
        int on;
    } cases[] = {{"yes", 1}, {"Y", 1}, {"1", 0}, {"", 0}, {nullptr, 0}};
    for (const auto &c : cases) {
        setEnableSupport4IPv6(c.value);
        EXPECT_EQ(isEnableSupport4IPv6(), c.on) << val(c.value);
    }
}

TEST_F(EnvStartupTest, IPv6SwitchFromTheGridFile) {
    mainFile("");
    conf_.write("ruk.conf", "RUK_ENABLE_SUPPORT_IPV6=yes\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    EXPECT_EQ(isEnableSupport4IPv6(), 1);
}

TEST_F(EnvStartupTest, ReplaceVqdByRukLetsTheSecondSlotWin) {
    char *a = putstr_("a");
    char *b = putstr_("b");
    char *none = nullptr;
    EXPECT_EQ(replaceVqdByRuk(&a, &b), 0);
    EXPECT_STREQ(a, "b");
    EXPECT_EQ(replaceVqdByRuk(&none, &a), 0);  // second set: copied into the first
    EXPECT_STREQ(none, "b");
    char *empty1 = nullptr;
    char *empty2 = nullptr;
    EXPECT_EQ(replaceVqdByRuk(&empty1, &empty2), 0);
    EXPECT_EQ(empty1, nullptr);
    EXPECT_EQ(empty2, nullptr);
    char *c = putstr_("c");
    EXPECT_EQ(replaceVqdByRuk(&c, &empty2), 0);  // only the first set
    EXPECT_STREQ(empty2, "c");
    EXPECT_EQ(replaceVqdByRuk(nullptr, &c), -1);
    for (char *p : {a, b, none, c, empty2}) free(p);
}

TEST_F(EnvStartupTest, GridStartupUsersAdmitTheBatchOnes) {
    sudoParams_[SP_VQD_STARTUP_USERS].paramValue = putstr_("alice");
    sudoParams_[SP_RUK_STARTUP_USERS].paramValue = putstr_("bob");
    convertToRukParams();
    EXPECT_EQ(val(sudoParams_[SP_RUK_STARTUP_USERS].paramValue), "bob alice");
    free(sudoParams_[SP_RUK_STARTUP_USERS].paramValue);
    sudoParams_[SP_RUK_STARTUP_USERS].paramValue = nullptr;
    convertToRukParams();
    EXPECT_EQ(val(sudoParams_[SP_RUK_STARTUP_USERS].paramValue), "alice");
}

TEST_F(EnvStartupTest, RukOperationMode) {
    EXPECT_EQ(setRukOperationMode(7), 7);
    EXPECT_EQ(getRukOperationMode(), 7);
}

// The configuration fetch: the information daemon's client is not built yet,
// so every request fails and the fetch gives up after its retries.
TEST_F(EnvStartupTest, FetchIsAskedForByAnySpellingOfKio) {
    genParams_[GP_VQD_GET_CONF].paramValue = putstr_("kio");
    rukEnabled = 0;
    EXPECT_EQ(getConfFromKio(), 1);
    EXPECT_EQ(gp(GP_RUK_GET_CONF), "kio");
    EXPECT_EQ(setCallkio(0), 0);
    EXPECT_EQ(getConfFromKio(), 0);
}

TEST_F(EnvStartupTest, FetchNeedsAMasterList) {
    EXPECT_EQ(readkioconfenv(genParams_, nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 109);
    setRukMode();
    EXPECT_EQ(readkioconfenv(genParams_, nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 116);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(EnvStartupTest, FetchRetriesAsConfiguredThenGivesUp) {
    mainFile("VQD_ENABLE_RUK=N\nVQD_GET_CONF=KIO\nVQD_SERVER_HOSTS=m1\nVQD_GETCONF_MAX=2\n");
    vqtest::CaptureFd err(2);  // the "kio" log goes to standard error
    EXPECT_EQ(initenv_(nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 109);
    EXPECT_EQ(sleeps, (std::vector<int>{10000, 10000}));
    EXPECT_EQ(getkioconfTries, 2);
}

TEST_F(EnvStartupTest, FetchKeepsItsRetryCountForBadMaxima) {
    for (const char *max : {"0", "abc"}) {
        sleeps.clear();
        genParams_[GP_VQD_SERVER_HOSTS].paramValue = putstr_("m1");
        genParams_[GP_VQD_GETCONF_MAX].paramValue = putstr_(max);
        rukEnabled = 0;
        EXPECT_EQ(readkioconfenv(genParams_, nullptr, nullptr), -1);
        EXPECT_EQ(vqerrno, 109);
        EXPECT_EQ(sleeps.size(), 90u) << max;
        cleanupConfParams4Base();
    }
}

}  // namespace
