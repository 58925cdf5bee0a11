// Environment files: the parameter tables, the line syntax, which file may set
// which keys, the sudoers checks, environment overrides and file location.
#include "base/conf/env_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

// Keys of genParams_ in their fixed order (other code reads the table by
// position), written out from the table's definition.
const char *const kGenKeys[] = {
    "VQD_CONFDIR", "VQD_SERVERDIR", "VQD_KIO_DEBUG", "VQD_JEX_DEBUG", "VQD_STRIP_DOMAIN",
    "VQD_KIO_PORT", "VQD_JEX_PORT", "VQD_LOG_MASK", "VQD_SERVER_HOSTS", "VQD_AFS_CELLNAME",
    "VQD_KRB_SERVICE", "VQD_KRB_SRVTAB_FILE", "VQD_AUTH", "VQD_USE_HOSTEQUIV", "VQD_ID_PORT",
    "VQD_DCE_KEYFILE", "VQD_DCE_PRINCIPAL", "VQD_JEX_TIMEOUT", "VQD_API_CONNTIMEOUT",
    "VQD_API_RECVTIMEOUT", "VQD_AM_OPTIONS", "VQD_TMPDIR", "VQD_LOGDIR", "VQD_CLUSTER_ID",
    "VQD_DB_HOST", "VQD_EVENT_RECEIVER", "VQD_EVENT_PROGRAM", "VQD_SECUREDIR", "VQD_DHCP_ENV",
    "VQD_SYMBOLIC_LINK", "VQD_MASTER_LIST", "VQD_MLS_LOG", "VQD_ULDB_DOMAIN", "VQD_ENABLE_CSA",
    "VQD_INTERACTIVE_STDERR", "VQD_USER_DOMAIN", "VQD_LOG_MASK_WIN", "VQD_USE_QWM",
    "VQD_FL_NON_PRIVILEGED_PORTS", "VQD_GET_CONF", "VQD_GETCONF_MAX", "VQD_SECURE_COMM",
    "VQD_DEBUG_KIO", "VQD_TIME_KIO", "VQD_RSH", "VQD_STRICT_CHECKING",
    "VQD_FL_ALLOW_ADDRESS_MAPPING", "VQD_HOST_NET_FILTER", "VQD_DT_CLUSTER_WINDOW",
    "VQD_DT_CLUSTER_EVALUATE_INTERVAL", "VQD_NON_PRIVILEGED_PORTS", "VQD_USE_PWD_WIN",
    "VQD_LOGDIR_USE_WIN_REG", "VQD_SLURM_TMPDIR", "VQD_HOST_CACHE_DISABLE",
    "VQD_SHIFT_JIS_INPUT", "RUK_CONFDIR", "RUK_SERVERDIR", "RUK_KIO_DEBUG", "RUK_STRIP_DOMAIN",
    "RUK_KIO_PORT", "RUK_LOG_MASK", "RUK_MASTER_LIST", "RUK_KIO_CONNTIMEOUT",
    "RUK_KIO_RECVTIMEOUT", "RUK_TMPDIR", "RUK_LOGDIR", "RUK_CLUSTER_ID", "RUK_GET_CONF",
    "RUK_GETCONF_MAX", "RUK_DEBUG_KIO", "RUK_TIME_KIO", "RUK_PREFERRED_IP_MASK",
    "RUK_VQD_CONFDIR", "RUK_VQD_ENVDIR", "RUK_HOST_CACHE_DISABLE", "RUK_RSH",
    "VQD_DUALSTACK_PREFER_IPV6", "VQD_HOST_CACHE_PTTL", "VQD_HOST_CACHE_NTTL",
    "RUK_DUALSTACK_PREFER_IPV6", "RUK_HOST_CACHE_PTTL", "RUK_HOST_CACHE_NTTL",
    "VQD_LINUX_LEGACY_ACCT", "RUK_DHCP_ENV", "RUK_ENABLE_SUPPORT_IPV6",
    "VQD_ENABLE_SUPPORT_IPV6", "VQD_DT_CLUSTER_DISPATCH_WINDOW_ENH", "VQD_RUK_ENVDIR",
    "VQD_UNIT_FOR_LIMITS", "SIMU_LARGE_MEMINFO_FILE", "SIMU_LARGE_WTMINFO_MULTIPLIED_BY",
    "VQD_GETPASSWD_RETRY_COUNT", "RUK_LOGDIR_USE_WIN_REG", "VQD_LOAD_USER_PROFILE",
    "VQD_IO_TIMEOUT", "VQD_KIO_API_NTRIES", "RUK_SIMPLIFIED_WEM", "VQD_TIOS_PORT_RANGE",
    "RUK_PREDEFINED_RESOURCES", "VQD_ENABLE_RUK", "VQD_STRICT_RESREQ",
    "RUK_EXEC_PASSWORD_CIPHER", "VQD_EXEC_PASSWORD_CIPHER", "RUK_ENABLE_AUTO_DAEMON_SHUTDOWN",
    "DAEMON_SHUTDOWN_DELAY", "VQD_CRAY_PS_CLIENT", "RUK_LOGFILE_OWNER", "VQD_LOGFILE_OWNER",
    "RUK_TMPDIR_USE_WIN_REG", "VQD_TMPDIR_USE_WIN_REG", "VQD_SIMULATION",
    "VQD_JOB_PROC_CHKINTERVAL", "VQD_SIMU_DISABLE_AUTODNS", "VQB_UPPERCASE_DOMAIN_NAME",
    "VQD_SAVE_OLD_FORMAT_PASSWD", "VQD_PASSWD_DIR", "VQD_REMOTE_COPY_CMD",
    "VQD_WTM_LINUX_ENHANCE", "VQD_WINDOWS_HOST_TYPES", "VQD_WTM_REDHAT_LINUX_ENHANCE",
    "VQD_REG_HOSTCACHE", "VQB_SHAREDIR", "VQD_NON_SHARED_SERVERS", "VQD_VC_CONFDIR",
    "VQD_HVMGR_INSTALL_DIR", "VQD_VC_TIMEOUT", "VQD_PROCESS_TRACKING", "VQD_LINUX_CGROUP_ACCT",
    "VQD_WIN_USE_THREAD_TOKEN", "VQD_GETPWNAM_RETRY", "VQB_RESOURCE_ENFORCE",
    "VQB_FANOUT_TIMEOUT_PER_LAYER", "VQB_CGROUP_MEM_INCLUDE_CACHE", "VQB_CGROUP_MEMSWAP_USAGE",
};

// Keys of sudoParams_ by position, VQD_ and RUK_ names in one table. A key added or moved here has
// to follow the SP_ constants: VQD_IDGATE_KEY stands at 5 and RUK_STARTUP_ALTERNATE_PATHS closes
// the list at 14.
const char *const kSudoKeys[] = {
    "VQD_STARTUP_USERS", "VQD_STARTUP_PATH", "VQB_PRE_POST_EXEC_USER", "VQD_EWRAP_USER",
    "VQD_IDGATE_USER", "VQD_IDGATE_KEY", "VQD_LOAD_PLUGINS", "VQB_PRE_POST_EXEC_LABEL",
    "RUK_STARTUP_USERS", "RUK_STARTUP_PATH", "VQD_AUDIT_ENABLE", "VQD_AUDIT_DIR",
    "VQD_RUK_ADMIN_USER", "VQD_RUK_ADMIN_PASSWD", "RUK_STARTUP_ALTERNATE_PATHS",
};

// Gives a null value a text of its own, so that a key that was never set can't be taken for one
// set to nothing, and so that no std::string is built from a null pointer, which is undefined.
std::string val(const char *v) { return v ? std::string(v) : std::string("<unset>"); }

// Every case gets its own system configuration directory and an environment
// without any key of the tables or any of the directory variables.
class EnvFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lookups that fall back to the system directory land in the temporary directory, so that
        // a vqd.conf, ruk.conf or sudoers file of the machine running the tests has no say in the
        // results.
        vqSysConfDir_ = sys_.path().c_str();
        // doEnvParams_ lets a variable override what a file says, so a key left in the shell that
        // starts the tests would change the expected values.
        for (const char *k : kGenKeys) env_.unset(k);
        // These are not in kGenKeys and need their own unset: the two directory variables steer
        // where the files are looked for, the other two belong to the pack key case.
        for (const char *k : {"VQD_ENVDIR", "RUK_ENVDIR", "VQB_INTERNAL_DISABLE_PACK_ENV",
                              "VQB_PACK_MESIFT"})
            env_.unset(k);
    }

    vqtest::TempDir sys_;   // stands for /etc
    vqtest::TempDir conf_;  // an environment directory
    vqtest::EnvGuard env_;
};

TEST_F(EnvFileTest, TablesHoldTheirKeysInTheFixedOrder) {
    // Has to be a fatal check: the loop below indexes kGenKeys up to GP_COUNT, and a table grown
    // past the 135 names listed here would read beyond the array.
    ASSERT_EQ(GP_COUNT, 135);
    for (int i = 0; i < GP_COUNT; i++) {
        ASSERT_NE(genParams_[i].paramName, nullptr) << i;
        EXPECT_STREQ(genParams_[i].paramName, kGenKeys[i]) << i;
        // Values have to start out null, because readconfenv_ refuses a table that already holds
        // one.
        EXPECT_EQ(genParams_[i].paramValue, nullptr) << i;
    }
    // The entry after the last key has a null name. Loops over a table stop there and not at a
    // count, so it must stay last.
    EXPECT_EQ(genParams_[GP_COUNT].paramName, nullptr);
    // A few positions the rest of the library names.
    EXPECT_EQ(GP_VQD_TMPDIR, 21);
    EXPECT_EQ(GP_VQD_MASTER_LIST, 30);
    EXPECT_EQ(GP_RUK_CONFDIR, 56);
    EXPECT_EQ(GP_VQD_ENABLE_RUK, 100);
    EXPECT_EQ(GP_VQB_CGROUP_MEMSWAP_USAGE, 134);

    ASSERT_EQ(SP_COUNT, 15);
    for (int i = 0; i < SP_COUNT; i++) EXPECT_STREQ(sudoParams_[i].paramName, kSudoKeys[i]) << i;
    EXPECT_EQ(sudoParams_[SP_COUNT].paramName, nullptr);
    EXPECT_EQ(SP_VQD_IDGATE_KEY, 5);
    EXPECT_EQ(SP_RUK_STARTUP_ALTERNATE_PATHS, 14);
}

TEST_F(EnvFileTest, ParseLineSplitsKeyAndValue) {
    // key and value are null where parsing fails. A null value beside rc 0 means that the value is
    // not compared, and err is looked at only for the failing rows.
    struct Case {
        std::string line;
        int rc;
        const char *key;
        const char *value;
        int err;
    };
    // A quote counts only as the first character of the value: a"b keeps its quote, while "a   b
    // c" loses both quotes and has its run of three blanks shrunk to one. Blanks are allowed
    // before the key but not on either side of the equals sign. Text after an unquoted blank or
    // after the closing quote, and a quote left open, give error 68. The length limit has its own
    // error, 25: "K=" with 4092 characters makes 4094 and passes, one more fails.
    const Case cases[] = {
        {"KEY=x", 0, "KEY", "x", 0},
        {"   KEY=x", 0, "KEY", "x", 0},
        {"KEY=", 0, "KEY", "", 0},
        {"KEY=\"\"", 0, "KEY", "", 0},
        {"KEY=a=b", 0, "KEY", "a=b", 0},
        {"KEY=\"a   b c\"", 0, "KEY", "a b c", 0},
        {"KEY=a\"b", 0, "KEY", "a\"b", 0},
        {"KEY= value", -1, nullptr, nullptr, 68},
        {"KEY=\tvalue", -1, nullptr, nullptr, 68},
        {"KEY =value", -1, nullptr, nullptr, 68},
        {"KEY", -1, nullptr, nullptr, 68},
        {"", -1, nullptr, nullptr, 68},
        {"KEY=x y", -1, nullptr, nullptr, 68},
        {"KEY=\"a b\" c", -1, nullptr, nullptr, 68},
        {"KEY=\"abc", -1, nullptr, nullptr, 68},
        {"K=" + std::string(4092, 'v'), 0, "K", nullptr, 0},  // 4094 characters
        {"K=" + std::string(4093, 'v'), -1, nullptr, nullptr, 25},
        {"K=" + std::string(6000, 'v'), -1, nullptr, nullptr, 25},
    };
    for (const Case &c : cases) {
        // parseLine takes a writable buffer, so each row is parsed from a copy and the table
        // itself stays as written.
        std::string line = c.line;
        char *key = nullptr;
        char *value = nullptr;
        // Cleared for each row, so that an error number left by the row before can't satisfy the
        // check below.
        vqerrno = 0;
        const int rc = parseLine(line.data(), &key, &value);
        // Cut to 40 characters to keep the rows with thousands of them out of the failure
        // messages. It is taken after the call and so shows the line as parseLine left it.
        const std::string shown = line.substr(0, 40);
        EXPECT_EQ(rc, c.rc) << shown;
        if (c.rc == 0) {
            EXPECT_STREQ(key, c.key) << shown;
            if (c.value) {
                EXPECT_STREQ(value, c.value) << shown;
            }
        } else {
            EXPECT_EQ(vqerrno, c.err) << shown;
        }
    }
}

TEST_F(EnvFileTest, BadLinesAreSkippedAndTheFirstDecides) {
    std::string dir = std::string(VQ_TEST_DATA_DIR) + "/env/bad_lines";
    EXPECT_EQ(readconfenv_(genParams_, nullptr, dir.c_str()), -1);
    EXPECT_EQ(vqerrno, 68);
    EXPECT_EQ(errLineNum_, 2);
    EXPECT_EQ(val(genParams_[GP_VQD_LOGDIR].paramValue), "/c");
    EXPECT_EQ(genParams_[GP_VQD_TMPDIR].paramValue, nullptr);
}

TEST_F(EnvFileTest, EmptyValueAndMissingKeyDiffer) {
    // VQD_ENABLE_RUK=N is needed for the result 0: there is no ruk.conf in this case, and with the
    // grid layer on its absence fails the read with 113.
    conf_.write("vqd.conf", "# comment\nVQD_LOGDIR=\nVQD_ENABLE_RUK=N\n");
    EXPECT_EQ(readconfenv_(genParams_, nullptr, conf_.path().c_str()), 0);
    EXPECT_EQ(val(genParams_[GP_VQD_LOGDIR].paramValue), "");
    EXPECT_EQ(genParams_[GP_VQD_TMPDIR].paramValue, nullptr);
}

TEST_F(EnvFileTest, EnvironmentOverridesTheFile) {
    conf_.write("vqd.conf", "VQD_LOGDIR=/var/x\nVQD_TMPDIR=/t\nVQD_ENABLE_RUK=n\n");
    // The file has to be read before the environment is applied, since readconfenv_ wants tables
    // without values while doEnvParams_ replaces those it finds.
    ASSERT_EQ(readconfenv_(genParams_, nullptr, conf_.path().c_str()), 0);
    env_.set("VQD_LOGDIR", "/tmp/y");
    env_.set("VQD_TMPDIR", "");
    env_.set("RUK_LOGDIR", "/r");  // the grid layer is off: RUK_ keys stay out
    ASSERT_EQ(doEnvParams_(genParams_), 0);
    EXPECT_EQ(val(genParams_[GP_VQD_LOGDIR].paramValue), "/tmp/y");
    EXPECT_EQ(val(genParams_[GP_VQD_TMPDIR].paramValue), "");
    EXPECT_EQ(genParams_[GP_RUK_LOGDIR].paramValue, nullptr);
}

TEST_F(EnvFileTest, PackKeysStayOutWhileTheBatchLibrarySaysSo) {
    // A table of the test's own, because VQB_PACK_MESIFT is not among the keys of genParams_. The
    // second key shows that the switch holds back the pack key alone.
    confParamEnt table[] = {{"VQB_PACK_MESIFT", nullptr}, {"VQD_LOGDIR", nullptr}, {nullptr, nullptr}};
    env_.set("VQB_PACK_MESIFT", "10");
    env_.set("VQD_LOGDIR", "/l");
    env_.set("VQB_INTERNAL_DISABLE_PACK_ENV", "Y");
    ASSERT_EQ(doEnvParams_(table), 0);
    EXPECT_EQ(table[0].paramValue, nullptr);
    EXPECT_EQ(val(table[1].paramValue), "/l");
    env_.set("VQB_INTERNAL_DISABLE_PACK_ENV", "");
    // The same table goes in again with VQD_LOGDIR already filled: unlike readconfenv_,
    // doEnvParams_ accepts a table that holds values.
    ASSERT_EQ(doEnvParams_(table), 0);
    EXPECT_EQ(val(table[0].paramValue), "10");
    // The values are heap strings owned by whoever owns the table, so a local table has to free
    // them itself.
    free(table[0].paramValue);
    free(table[1].paramValue);
}

TEST_F(EnvFileTest, EachFileSetsOnlyItsOwnKeys) {
    // Two RUK_ keys stand in the main file and meet different ends: RUK_MASTER_LIST is dropped,
    // RUK_WORKDIR is accepted. UNKNOWN_KEY is in neither table and is passed over without failing
    // the read.
    conf_.write("vqd.conf",
                "VQD_LOGDIR=/v\nRUK_MASTER_LIST=m\nRUK_WORKDIR=/w\nUNKNOWN_KEY=1\n");
    conf_.write("ruk.conf", "VQD_TMPDIR=/nope\nRUK_LOGDIR=/r\n");
    // RUK_WORKDIR is not a key of genParams_, so only a caller's table can show that it was taken.
    // VQD_LOGDIR is in both tables and has to be filled in both by the one line.
    confParamEnt caller[] = {{"RUK_WORKDIR", nullptr}, {"VQD_LOGDIR", nullptr}, {nullptr, nullptr}};
    ASSERT_EQ(readconfenv_(genParams_, caller, conf_.path().c_str()), 0) << vqerrno;
    EXPECT_EQ(val(genParams_[GP_VQD_LOGDIR].paramValue), "/v");
    EXPECT_EQ(val(caller[1].paramValue), "/v");
    EXPECT_EQ(genParams_[GP_RUK_MASTER_LIST].paramValue, nullptr);  // dropped
    EXPECT_EQ(val(caller[0].paramValue), "/w");                      // may be set there
    EXPECT_EQ(genParams_[GP_VQD_TMPDIR].paramValue, nullptr);        // not from ruk.conf
    EXPECT_EQ(val(genParams_[GP_RUK_LOGDIR].paramValue), "/r");
    EXPECT_EQ(errOfOpenVqdConf, 0);
    free(caller[0].paramValue);
    free(caller[1].paramValue);
}

TEST_F(EnvFileTest, TheGridFileIsRequiredUnlessDisabled) {
    conf_.write("vqd.conf", "VQD_LOGDIR=/v\n");
    EXPECT_EQ(readconfenv_(genParams_, nullptr, conf_.path().c_str()), -1);
    EXPECT_EQ(vqerrno, 113);
    // The directory passed in holds no ruk.conf, so the search ends at the system directory, and
    // that is the path reported for the failed open.
    EXPECT_EQ(std::string(confFullPath), sys_.file("ruk.conf"));
    // Nothing in vqd.conf mentions VQD_ENABLE_RUK: the grid layer counts as on until a file turns
    // it off.
    EXPECT_EQ(rukEnabled, 1);
}

TEST_F(EnvFileTest, DisabledGridLayerMakesAMissingGridFileHarmless) {
    conf_.write("vqd.conf", "VQD_ENABLE_RUK=N\n");
    EXPECT_EQ(readconfenv_(genParams_, nullptr, conf_.path().c_str()), 0);
    EXPECT_EQ(rukEnabled, 0);
}

TEST_F(EnvFileTest, GridFileErrorsAreTranslated) {
    conf_.write("vqd.conf", "VQD_LOGDIR=/v\n");
    // The second line has a blank after the equals sign. In vqd.conf that is error 68; in ruk.conf
    // the same mistake comes out as 115, with the line number counted within ruk.conf. The good
    // line before it keeps its value.
    conf_.write("ruk.conf", "RUK_LOGDIR=/a\nRUK_TMPDIR= /x\n");
    EXPECT_EQ(readconfenv_(genParams_, nullptr, conf_.path().c_str()), -1);
    EXPECT_EQ(vqerrno, 115);
    EXPECT_EQ(errLineNum_, 2);
    EXPECT_EQ(val(genParams_[GP_RUK_LOGDIR].paramValue), "/a");
}

TEST_F(EnvFileTest, MissingMainFileKeepsItsPathAndSystemError) {
    EXPECT_EQ(readconfenv_(genParams_, nullptr, conf_.path().c_str()), -1);
    EXPECT_EQ(vqerrno, 24);
    EXPECT_EQ(std::string(confFullPath), conf_.file("vqd.conf"));
    // vqerrno says only that the main file could not be opened; the system's reason is kept apart
    // in errOfOpenVqdConf, which is 0 after a successful open.
    EXPECT_EQ(errOfOpenVqdConf, ENOENT);
}

TEST_F(EnvFileTest, GridProgramsMayLackTheMainFile) {
    conf_.write("ruk.conf", "RUK_LOGDIR=/r\n");
    // Has to come before the read. In this mode a missing vqd.conf no longer fails with 24, and
    // ruk.conf alone is enough.
    setRukMode();
    EXPECT_EQ(readconfenv_(genParams_, nullptr, conf_.path().c_str()), 0);
    EXPECT_EQ(val(genParams_[GP_RUK_LOGDIR].paramValue), "/r");
}

TEST_F(EnvFileTest, TablesThatHoldValuesAreRefused) {
    confParamEnt table[] = {{"VQD_LOGDIR", const_cast<char *>("x")}, {nullptr, nullptr}};
    EXPECT_EQ(readconfenv_(nullptr, table, conf_.path().c_str()), -1);
    // No vqd.conf exists here either, which would give 24. Getting 3 shows that the tables are
    // checked before a file is opened. The value is a string literal, so it must not be freed.
    EXPECT_EQ(vqerrno, 3);
}

// A directory name long enough that '<dir>/vqd.conf' does not fit the path
// buffers, while a file stands where the shortened path would point.
TEST_F(EnvFileTest, OverLongPathIsAFailedOpenNotAShortenedOne) {
    // 250 characters still fit a single directory name on Linux, whose limit is 255, so the
    // directory can be created and only the joined path is too long.
    std::string dir = conf_.path() + "/" + std::string(250, 'd');
    std::string full = dir + "/vqd.conf";
    ASSERT_GE(full.size(), 256u);
    // The file really exists under its full path, so the failure can come only from the length and
    // not from a missing file.
    conf_.write(std::string(250, 'd') + "/vqd.conf", "VQD_LOGDIR=/long\nVQD_ENABLE_RUK=N\n");
    // The decoy sits where a path cut to 255 characters would end. With a temporary directory of
    // 20 characters the full path has 280, and the cut one ends after 234 of the 250 letters. If
    // /cut were ever read, the path had been shortened silently.
    std::string cut = full.substr(0, 255);
    conf_.write(cut.substr(conf_.path().size() + 1), "VQD_LOGDIR=/cut\nVQD_ENABLE_RUK=N\n");

    EXPECT_EQ(readconfenv_(genParams_, nullptr, dir.c_str()), -1);
    EXPECT_EQ(vqerrno, 24);
    EXPECT_EQ(genParams_[GP_VQD_LOGDIR].paramValue, nullptr);
    const std::string shown = confFullPath;
    // The reported path is 252 characters of the real one and three dots, 255 in all, so a reader
    // can tell that it was shortened.
    EXPECT_EQ(shown.size(), 255u);
    EXPECT_EQ(shown.substr(252), "...");
    EXPECT_EQ(shown.substr(0, 252), full.substr(0, 252));
}

TEST_F(EnvFileTest, OverLongGridPathIsAFailedOpen) {
    std::string name(250, 'r');
    conf_.write(name + "/ruk.conf", "RUK_LOGDIR=/r\n");
    conf_.write("vqd.conf", "VQD_LOGDIR=/v\n");
    // RUK_ENVDIR comes first in the search for ruk.conf. A path from it that is too long ends in
    // 113, the error of a missing ruk.conf, and no value is taken from the file that stands there.
    env_.set("RUK_ENVDIR", conf_.file(name));
    EXPECT_EQ(readconfenv_(genParams_, nullptr, conf_.path().c_str()), -1);
    EXPECT_EQ(vqerrno, 113);
    EXPECT_EQ(std::string(confFullPath).substr(252), "...");
    EXPECT_EQ(genParams_[GP_RUK_LOGDIR].paramValue, nullptr);
}

TEST_F(EnvFileTest, SudoersFileWithGroupBitsIsRefusedWithoutFailing) {
    std::string path = sys_.write("vqd.sudoers", "VQD_STARTUP_USERS=alice\n", 0640);
    // For sudoParams_ the last argument is the path of the file itself, not of a directory. The
    // return value stays 0 when the file is refused, so a caller has to look at vqerrno to notice.
    // Under root the group bit alone causes the 94; for other users the owner rule gives the same
    // number.
    EXPECT_EQ(readconfenv_(sudoParams_, nullptr, path.c_str()), 0);
    EXPECT_EQ(vqerrno, 94);
    EXPECT_EQ(sudoParams_[SP_VQD_STARTUP_USERS].paramValue, nullptr);
}

TEST_F(EnvFileTest, MissingSudoersFileShowsOnlyInTheErrorNumber) {
    std::string path = sys_.file("vqd.sudoers");
    EXPECT_EQ(readconfenv_(sudoParams_, nullptr, path.c_str()), 0);
    // 93 stands for a missing file and 94 for one refused because of its owner or mode; the return
    // value is 0 for both.
    EXPECT_EQ(vqerrno, 93);
}

// The owner check needs a file that root owns (or one that root hands to
// someone else); it runs only where the test can arrange that.
TEST_F(EnvFileTest, SudoersFileMustBelongToRoot) {
    std::string path = sys_.write("vqd.sudoers", "VQD_STARTUP_USERS=alice\n", 0600);
    // Files made by root would pass the owner check, so the file is given to user 1. Run by anyone
    // else, the test already has a file that root doesn't own. Mode 0600 leaves the owner as the
    // only thing wrong.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 1, 1), 0);
    }
    EXPECT_EQ(readconfenv_(sudoParams_, nullptr, path.c_str()), 0);
    EXPECT_EQ(vqerrno, 94);
    EXPECT_EQ(sudoParams_[SP_VQD_STARTUP_USERS].paramValue, nullptr);
}

TEST_F(EnvFileTest, RootOwnedSudoersFilesAreRead) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own the sudoers files";
    sys_.write("vqd.sudoers", "VQD_STARTUP_USERS=alice\nRUK_STARTUP_USERS=nope\n", 0600);
    std::string ruk = sys_.write("ruk.sudoers", "RUK_STARTUP_USERS=bob\nVQD_EWRAP_USER=nope\n", 0600);
    // Only ruk.sudoers is named, yet vqd.sudoers in the system directory is read as well. Each
    // file is held to its own prefix: both lines with the value nope are dropped without an error.
    EXPECT_EQ(readconfenv_(sudoParams_, nullptr, ruk.c_str()), 0);
    EXPECT_EQ(val(sudoParams_[SP_VQD_STARTUP_USERS].paramValue), "alice");
    EXPECT_EQ(val(sudoParams_[SP_RUK_STARTUP_USERS].paramValue), "bob");
    EXPECT_EQ(sudoParams_[SP_VQD_EWRAP_USER].paramValue, nullptr);
}

TEST_F(EnvFileTest, SudoersProblemOfTheGridFileStaysVisible) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own the sudoers files";
    sys_.write("vqd.sudoers", "VQD_STARTUP_USERS=alice\n", 0600);
    std::string ruk = sys_.write("ruk.sudoers", "RUK_STARTUP_USERS=bob\n", 0644);
    EXPECT_EQ(readconfenv_(sudoParams_, nullptr, ruk.c_str()), 0);
    // 94 doesn't mean that nothing was loaded: the values of vqd.sudoers are in the table although
    // ruk.sudoers was refused for its mode 0644.
    EXPECT_EQ(vqerrno, 94);
    EXPECT_EQ(val(sudoParams_[SP_VQD_STARTUP_USERS].paramValue), "alice");
}

TEST_F(EnvFileTest, ConfigurationFilesAreFoundOnceAndCached) {
    vqtest::TempDir envDir;
    envDir.write("vqd.conf", "");
    conf_.write("vqd.conf", "");
    char *path = nullptr;

    env_.set("VQD_ENVDIR", envDir.path());
    // Both directories hold a vqd.conf, so the result shows that VQD_ENVDIR goes before the
    // directory passed in.
    ASSERT_EQ(getVqdConfPath_(conf_.path().c_str(), &path), 0);
    EXPECT_EQ(std::string(path), envDir.file("vqd.conf"));
    ASSERT_EQ(getVqdConfPath_(nullptr, &path), 0);  // cached whatever is passed
    EXPECT_EQ(std::string(path), envDir.file("vqd.conf"));

    // Drops the remembered path. Without it the next call would return the first answer again,
    // whatever the environment says by then.
    free4initVar();
    env_.set("VQD_ENVDIR", sys_.file("nowhere"));
    ASSERT_EQ(getVqdConfPath_(conf_.path().c_str(), &path), 0);
    EXPECT_EQ(std::string(path), conf_.file("vqd.conf"));

    free4initVar();
    // Neither directory exists now, and the system directory has no vqd.conf. Its path is returned
    // with 0 all the same, so success here doesn't promise that the file is there.
    ASSERT_EQ(getVqdConfPath_(sys_.file("nowhere").c_str(), &path), 0);
    EXPECT_EQ(std::string(path), sys_.file("vqd.conf"));

    // ruk.conf: RUK_ENVDIR, RUK_CONFDIR, VQD_RUK_ENVDIR, the directory, else
    // the system directory.
    conf_.write("ruk.conf", "");
    envDir.write("ruk.conf", "");
    env_.set("RUK_CONFDIR", envDir.path());
    // Needs no free4initVar() first: the two files are remembered separately, and so far only the
    // path of vqd.conf has been looked up.
    ASSERT_EQ(getRukConfPath_(conf_.path().c_str(), &path), 0);
    EXPECT_EQ(std::string(path), envDir.file("ruk.conf"));
    free4initVar();
    env_.unset("RUK_CONFDIR");
    ASSERT_EQ(getRukConfPath_(conf_.path().c_str(), &path), 0);
    EXPECT_EQ(std::string(path), conf_.file("ruk.conf"));
    free4initVar();
    ASSERT_EQ(getRukConfPath_(nullptr, &path), 0);
    EXPECT_EQ(std::string(path), sys_.file("ruk.conf"));
}

TEST_F(EnvFileTest, CallerTableAloneIsFilledByVqReadconfenv) {
    conf_.write("vqd.conf", "VQD_LOGDIR=/v\nVQD_ENABLE_RUK=n\n");
    confParamEnt table[] = {{"VQD_LOGDIR", nullptr}, {nullptr, nullptr}};
    // VQD_ENABLE_RUK=n takes effect although the caller's table has no such key and genParams_
    // stays empty; otherwise the missing ruk.conf would fail the call.
    EXPECT_EQ(vq_readconfenv(table, conf_.path().c_str()), 0);
    EXPECT_EQ(val(table[0].paramValue), "/v");
    EXPECT_EQ(genParams_[GP_VQD_LOGDIR].paramValue, nullptr);
    EXPECT_EQ(genParams_[GP_VQD_ENABLE_RUK].paramValue, nullptr);
    EXPECT_EQ(isCalledByvq_readconfenv(), 0);
    free(table[0].paramValue);
}

TEST_F(EnvFileTest, TableSettersAndGetters) {
    // The name A appears twice on purpose: a setter has to reach both entries and not stop at the
    // first match.
    confParamEnt table[] = {{"A", nullptr}, {"B", nullptr}, {"A", nullptr}, {nullptr, nullptr}};
    EXPECT_EQ(matchEnv("B", table), 1);
    EXPECT_EQ(matchEnv("C", table), 0);
    EXPECT_EQ(matchEnv(nullptr, table), 0);

    // A null value still leaves the entries set to something other than null, whereas setConfParam
    // below turns a null into a null paramValue.
    EXPECT_EQ(setConfEnv("A", nullptr, table), 1);  // every entry of the name
    EXPECT_EQ(val(table[0].paramValue), "");
    EXPECT_EQ(val(table[2].paramValue), "");
    // The 1 says that the name was found, not that the value was stored: with override 0 the old
    // value stays.
    EXPECT_EQ(setConfEnvOv("A", "new", table, 0), 1);  // kept without override
    EXPECT_EQ(val(table[0].paramValue), "");
    EXPECT_EQ(setConfEnv("A", "new", table), 1);
    EXPECT_EQ(val(table[2].paramValue), "new");
    EXPECT_EQ(setConfEnv(nullptr, "x", table), 1);
    for (confParamEnt *e = table; e->paramName; e++) free(e->paramValue);

    EXPECT_EQ(setConfEnv2("VQD_AUTH", "ident", nullptr), 1);
    // Four bytes hold three characters and the terminator, so "ident" arrives as "ide". The result
    // is 1 even then, and a caller isn't told of the cut.
    char buf[4] = "zz";
    EXPECT_EQ(getConfParam("VQD_AUTH", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "ide");
    // A known key without a value gives 1 and overwrites the buffer; an unknown one gives 0 and
    // leaves the buffer alone. That is why it is refilled before the next call.
    EXPECT_EQ(getConfParam("VQD_LOGDIR", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    strcpy(buf, "zz");
    EXPECT_EQ(getConfParam("NO_SUCH_KEY", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "zz");

    // The results run the other way from setConfEnv: 0 is success and -1 an unknown or null name,
    // where setConfEnv returns 1 even for a null name.
    EXPECT_EQ(setConfParam("VQD_LOGDIR", "/x"), 0);
    EXPECT_EQ(val(genParams_[GP_VQD_LOGDIR].paramValue), "/x");
    EXPECT_EQ(setConfParam("VQD_LOGDIR", nullptr), 0);
    EXPECT_EQ(genParams_[GP_VQD_LOGDIR].paramValue, nullptr);
    EXPECT_EQ(setConfParam("NO_SUCH_KEY", "x"), -1);
    EXPECT_EQ(setConfParam(nullptr, "x"), -1);

    EXPECT_EQ(cleanupConfParams4Base(), 0);
    EXPECT_EQ(genParams_[GP_VQD_AUTH].paramValue, nullptr);
}

}  // namespace
