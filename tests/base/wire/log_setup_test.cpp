// Log and debug set-up: settings turned into texts, the version option,
// command and child logs, the virtual-cluster start (with a stub daemon that
// records its arguments) and the plug-in path search.
#include "base/wire/log_setup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

std::string text(const char *s) { return s != nullptr ? std::string(s) : std::string("<null>"); }

std::string fixture(const std::string &name) { return std::string(VQ_TEST_DATA_DIR) + "/logsetup/" + name; }

std::vector<int> sleeps;
void recordSleep(int ms) { sleeps.push_back(ms); }

// Reaps every child of this process; their exit statuses in no given order.
std::vector<int> reapAll() {
    std::vector<int> codes;
    int status = 0;
    while (waitpid(-1, &status, 0) > 0) codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return codes;
}

bool contains(const std::string &hay, const std::string &needle) { return hay.find(needle) != std::string::npos; }

}  // namespace

// ---- Settings as texts ----

TEST(PutLogClass, NamesInTheirFixedOrder) {
    struct Case {
        int word;
        const char *expect;
    } cases[] = {
        {0x8 | 0x4000, "LC_COMM LC_WTM LC_MEMORY "},
        {0, ""},
        {0x1 | 0x20000000, "LC_SCHED LC_HPC "},
        {0x4000000, "LC_M_LOG LC_RESREQ "},
        {0x10000000 | 0x1000000 | 0x400000 | 0x800000, "LC_MPI LC_JGRP LC_EVLOG LC_JARRAY LC_ADVRSV "},
        // LC_EKIO (and the unnamed 0x40) are not written back.
        {0x2000000 | 0x40, ""},
        {0x7FFFFFFF,
         "LC_SCHED LC_EXEC LC_TRACE LC_COMM LC_XDR LC_CHKPNT LC_FILE LC_AFS LC_AUTH LC_HANG LC_FARLINK "
         "LC_SIGNAL LC_DCE LC_WTM LC_SYS LC_JLIMIT LC_FAIR LC_PREEMPT LC_PEND LC_XEVENTD LC_LOADINDX "
         "LC_M_LOG LC_PERFM LC_MPI LC_JGRP LC_EVLOG LC_HPC LC_JARRAY LC_SEATBRK LC_ADVRSV LC_MEMORY "
         "LC_RESREQ "},
    };
    for (const Case &c : cases) {
        char *t = strdup("old");
        putLogClass(c.word, &t);
        EXPECT_EQ(text(t), c.expect) << std::hex << c.word;
        free(t);
    }
    // A negative word (LC_XDRVERSION set) is no setting: the text stays.
    char *t = strdup("old");
    char *before = t;
    putLogClass(static_cast<int>(0x80000008u), &t);
    EXPECT_EQ(t, before);
    EXPECT_EQ(text(t), "old");
    free(t);
    putLogClass(8, nullptr);  // no text pointer: nothing
}

TEST(PutLevels, MaskAndTimingLevels) {
    struct Case {
        void (*fn)(int, char **);
        int level;
        const char *expect;  // null: left unchanged
    } cases[] = {
        {putMaskLevel, 0, "LOG_DEBUG"},  {putMaskLevel, 1, "LOG_DEBUG1"}, {putMaskLevel, 2, "LOG_DEBUG2"},
        {_putMaskLevel, 3, "LOG_DEBUG3"}, {putMaskLevel, 4, nullptr},     {putMaskLevel, -1, nullptr},
        {putTimeLevel, 1, "1"},          {putTimeLevel, 5, "5"},          {putTimeLevel, 0, nullptr},
        {putTimeLevel, 6, nullptr},
    };
    for (const Case &c : cases) {
        char *t = strdup("prev");
        c.fn(c.level, &t);
        EXPECT_EQ(text(t), c.expect != nullptr ? c.expect : "prev") << c.level;
        free(t);
    }
    char *t = nullptr;  // a null text is replaced
    putMaskLevel(2, &t);
    EXPECT_EQ(text(t), "LOG_DEBUG2");
    free(t);
}

// ---- The version option ----

TEST(CheckOptionV, DashVWritesTheBannerAndExits) {
    vqtest::TempDir dir;
    const std::string errFile = dir.file("err");
    const std::string envFile = dir.file("env");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FILE *err = freopen(errFile.c_str(), "w", stderr);
        if (err == nullptr) _exit(90);
        static std::string envPath;
        envPath = envFile;
        unsetenv("VQD_INVOKE_CMD");
        atexit([] {
            FILE *f = fopen(envPath.c_str(), "w");
            if (f == nullptr) return;
            const char *v = getenv("VQD_INVOKE_CMD");
            fputs(v != nullptr ? v : "<unset>", f);
            fclose(f);
        });
        char a0[] = "/usr/local/bin/qzctl", a1[] = "-V";
        char *argv[] = {a0, a1, nullptr};
        vq_checkOptionV_2(2, argv, "QZ banner 1.0\n");
        _exit(91);  // must not get here
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(vqtest::readFile(errFile).value_or("<none>"), "QZ banner 1.0\n");
    EXPECT_EQ(vqtest::readFile(envFile).value_or("<none>"), "qzctl");
}

TEST(CheckOptionV, OtherArgumentsOnlyRecordTheCommand) {
    vqtest::EnvGuard env;
    env.unset("VQD_INVOKE_CMD");
    vqtest::CaptureFd err(2);
    char a0[] = "qzctl", a1[] = "a", a2[] = "-V";
    char *argv[] = {a0, a1, a2, nullptr};
    vq_checkOptionV_2(3, argv, "banner\n");  // "-V" not in second place: returns
    EXPECT_EQ(text(getenv("VQD_INVOKE_CMD")), "qzctl");
    char b0[] = "/opt/x/bin/qzrun";
    char *argv2[] = {b0, nullptr};
    vq_checkOptionV_2(1, argv2, "banner\n");
    EXPECT_EQ(text(getenv("VQD_INVOKE_CMD")), "qzrun");
    vq_checkOptionV_2(0, nullptr, "banner\n");
    EXPECT_EQ(err.text(), "");
}

// ---- Opening logs ----

TEST(OpenLog, VersionStamp) {
    vq_openlog_version("prog", nullptr, 1, "LOG_INFO", "custom-7");
    EXPECT_EQ(text(LOG_VERSION), "custom-7");
    vq_openlog("prog", nullptr, 1, "LOG_INFO");
    EXPECT_EQ(LOG_VERSION, vqReleaseString_);
    EXPECT_EQ(getLog_dest(), LOG_DEST_STDERR);
    setLogVersion("x");
    vq_openperflog("prog", nullptr, 1, "LOG_INFO");
    EXPECT_EQ(LOG_VERSION, vqReleaseString_);
    setLogVersion("x");
    vq_openquerylog("prog", nullptr, 1, "LOG_INFO");
    EXPECT_EQ(LOG_VERSION, vqReleaseString_);
}

// ---- Command debug logging ----

class InitDebug : public ::testing::Test {
protected:
    void SetUp() override {
        vqSysConfDir_ = sys_.path().c_str();
        for (const confParamEnt *e = genParams_; e->paramName; e++) env_.unset(e->paramName);
        for (const char *k : {"VQD_ENVDIR", "RUK_ENVDIR", "TMPDIR", "VQD_DEBUG_CMD", "VQD_TIME_CMD",
                              "VQD_CMD_LOGDIR", "VQD_CMD_LOG_MASK"})
            env_.unset(k);
        env_.set("VQD_ENVDIR", conf_.path());
        env_.set("VIRTUAL_HOSTNAME", "hostA");
    }
    void mainFile(const std::string &lines) {
        conf_.write("vqd.conf", "VQD_CONFDIR=" + conf_.path() + "\nVQD_SERVERDIR=/srv\nVQD_ENABLE_RUK=N\n" + lines);
    }

    vqtest::TempDir sys_;
    vqtest::TempDir conf_;
    vqtest::EnvGuard env_;
};

TEST_F(InitDebug, StandardErrorAndTheGeneralMask) {
    mainFile("VQD_LOG_MASK=LOG_DEBUG\nVQD_DEBUG_CMD=\"LC_COMM LC_TRACE\"\nVQD_TIME_CMD=3\n");
    setLogVersion("x");
    ASSERT_EQ(vq_initdebug("/usr/bin/qzctl"), 0) << vqerrno;
    EXPECT_EQ(LOG_VERSION, vqReleaseString_);
    EXPECT_EQ(getLog_dest(), LOG_DEST_STDERR);
    EXPECT_EQ(getCurLogMask(), getLogMask(nullptr, "LOG_DEBUG"));
    EXPECT_EQ(logclass, LC_COMM | LC_TRACE);
    EXPECT_EQ(timinglevel, 3);
}

TEST_F(InitDebug, CommandLogDirectoryAndCommandMask) {
    vqtest::TempDir logs;
    mainFile("VQD_LOG_MASK=LOG_DEBUG\nVQD_CMD_LOG_MASK=LOG_INFO\nVQD_CMD_LOGDIR=" + logs.path() + "\n");
    ASSERT_EQ(_vq_initdebug("/usr/bin/qzctl"), 0) << vqerrno;
    EXPECT_EQ(getCurLogMask(), getLogMask(nullptr, "LOG_INFO"));
    EXPECT_EQ(text(getLogFile()), logs.file("qzctl.log.hostA"));
    ASSERT_EQ(_vq_initdebug(nullptr), 0);
    EXPECT_EQ(text(getLogFile()), logs.file("vqcmd.log.hostA"));
}

TEST_F(InitDebug, MissingEnvironmentFileIsReportedOnStandardError) {
    vqtest::CaptureFd err(2);
    EXPECT_EQ(_vq_initdebug("qzctl"), -1);
    EXPECT_EQ(vqerrno, 24);
    std::string out = err.text();
    EXPECT_TRUE(contains(out, std::string("_vq_initdebug: initenv_:fopen(") + confFullPath +
                                  ") failed, No such file or directory.\n"))
        << out;
    EXPECT_EQ(getLog_dest(), LOG_DEST_STDERR);
}

// ---- Child logs ----

class ChildLog : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *k : {"DYN_DBG_LOGCLASS", "DYN_DBG_LOGCLASSARRAY", "DYN_DBG_LOGLEVEL",
                              "DYN_DBG_LOGFILENAME", "DYN_DBG_LOGDIR"})
            env_.unset(k);
        env_.set("VIRTUAL_HOSTNAME", "hostA");
    }
    vqtest::TempDir dir_;
    vqtest::EnvGuard env_;
};

TEST_F(ChildLog, LogNameFromTheParent) {
    struct Case {
        const char *ident;
        const char *fileName;  // null: unset
        const char *expect;
    } cases[] = {
        {"noded", "dbg", "dbgc.log.hostA"},
        {"jex", "dbg", "dbg.log.hostA"},
        {"noded", "", "noded.log.hostA"},
        {"noded", nullptr, "noded.log.hostA"},
    };
    env_.set("DYN_DBG_LOGDIR", dir_.path());
    for (const Case &c : cases) {
        if (c.fileName != nullptr)
            env_.set("DYN_DBG_LOGFILENAME", c.fileName);
        else
            env_.unset("DYN_DBG_LOGFILENAME");
        openChildLog(c.ident, "/elsewhere", 0, nullptr);
        EXPECT_EQ(text(getLogFile()), dir_.file(c.expect)) << c.ident;
    }
    // Without DYN_DBG_LOGDIR the caller's directory is used.
    env_.unset("DYN_DBG_LOGDIR");
    openChildLog("noded", dir_.path().c_str(), 0, nullptr);
    EXPECT_EQ(text(getLogFile()), dir_.file("noded.log.hostA"));
}

TEST_F(ChildLog, ClassesAndLevels) {
    // The numeric word keeps bit 31.
    env_.set("DYN_DBG_LOGCLASS", "2147483656");
    env_.set("DYN_DBG_LOGLEVEL", "2");
    char *mask = strdup("LOG_WARNING");
    openChildLog("noded", dir_.path().c_str(), 0, &mask);
    EXPECT_EQ(logclass, static_cast<int>(0x80000008u));
    EXPECT_EQ(text(mask), "LOG_DEBUG2");
    EXPECT_EQ(getCurLogMask(), getLogMask(nullptr, "LOG_DEBUG2"));

    // The names, read after the number, decide.
    env_.set("DYN_DBG_LOGCLASSARRAY", "LC_EXEC");
    env_.unset("DYN_DBG_LOGLEVEL");
    openChildLog("noded", dir_.path().c_str(), 0, &mask);
    EXPECT_EQ(logclass, LC_EXEC);
    EXPECT_EQ(text(mask), "LOG_DEBUG2");

    // The remote execution server on standard error logs at LOG_DEBUG.
    openChildLog("jex", nullptr, 1, &mask);
    EXPECT_EQ(getCurLogMask(), getLogMask(nullptr, "LOG_DEBUG"));
    EXPECT_EQ(text(mask), "LOG_DEBUG2");
    free(mask);
}

TEST_F(ChildLog, CleanDynDbgEnvEmptiesOnlyThePresent) {
    env_.set("DYN_DBG_LOGCLASS", "8");
    env_.set("DYN_DBG_LOGDIR", "/x");
    cleanDynDbgEnv();
    EXPECT_EQ(text(getenv("DYN_DBG_LOGCLASS")), "");
    EXPECT_EQ(text(getenv("DYN_DBG_LOGDIR")), "");
    EXPECT_EQ(getenv("DYN_DBG_LOGLEVEL"), nullptr);
    EXPECT_EQ(getenv("DYN_DBG_LOGCLASSARRAY"), nullptr);
    EXPECT_EQ(getenv("DYN_DBG_LOGFILENAME"), nullptr);
}

// ---- Virtual cluster ----

TEST(HostmapLookup, Lines) {
    struct Case {
        const char *file;
        int result;
        int count;
    } cases[] = {
        {"hostA 2\n", 1, 2},
        {"# hostA 9\nhostB 1\nhostA 3 extra\nhostA 4\n", 1, 3},
        {"hostA\n", 0, -7},
        {"hostB 2\nhostAA 2\n", -1, -7},
        {"", -1, -7},
        {"hostA \\\n 5\n", 1, 5},
        {"hostA 99999999999\n", 1, INT_MAX},
        {"hostA many\n", 1, 0},
    };
    for (const Case &c : cases) {
        std::string data = c.file;
        FILE *fp = fmemopen(data.data(), data.size() + 1, "r");
        ASSERT_NE(fp, nullptr);
        int count = -7;
        EXPECT_EQ(vcHostmapLookup_(fp, "hostA", &count), c.result) << c.file;
        EXPECT_EQ(count, c.count) << c.file;
        fclose(fp);
    }
}

class VirtualCluster : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("VIRTUAL_HOSTNAME", "hostA");
        env_.set("VQTEST_ARGV_DIR", out_.path());
        rukEnabled = 0;
        setConfParam("VQD_CONFDIR", conf_.path().c_str());
        setConfParam("VQD_SERVERDIR", srv_.path().c_str());
        setConfParam("VQD_LOGDIR", logs_.path().c_str());
        setConfParam("VQD_LOG_MASK", "LOG_DEBUG");
        setConfParam("VQD_KIO_PORT", "7869");
        sleeps.clear();
        vq_setMillisleepHook_(recordSleep);
        // The log the routine reports into before it opens its own.
        vq_openlog("test", logs_.path().c_str(), 0, "LOG_DEBUG");
    }
    void TearDown() override {
        vq_setMillisleepHook_(nullptr);
        resetLogSetup_();
    }
    void installStub() {
        auto script = vqtest::readFile(fixture("record_argv.sh"));
        ASSERT_TRUE(script.has_value());
        srv_.write("noded", *script, 0755);
    }
    // The argument lists the stub recorded, sorted.
    std::vector<std::vector<std::string>> recorded() {
        std::vector<std::vector<std::string>> all;
        for (const auto &e : std::filesystem::directory_iterator(out_.path()))
            all.push_back(vqtest::splitLines(vqtest::readFile(e.path().string()).value_or("")));
        std::sort(all.begin(), all.end());
        return all;
    }
    std::string log(const char *ident) { return vqtest::readFile(logs_.file(std::string(ident) + ".log.hostA")).value_or(""); }

    vqtest::TempDir conf_, srv_, logs_, out_;
    vqtest::EnvGuard env_;
};

TEST_F(VirtualCluster, HostmapStartsTheDaemonsOnTheirPorts) {
    conf_.write("hostmap", "# virtual hosts\nhostB 3\nhostA 2\n");
    installStub();
    char a0[] = "noded", a1[] = "-d", a2[] = "/etc/vq";
    char *argv[] = {a0, a1, a2, nullptr};
    startVirtualClusterDaemons("noded", argv, 3, 0);

    std::vector<int> codes = reapAll();
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    EXPECT_EQ(recorded(), (std::vector<std::vector<std::string>>{{"-d", "/etc/vq", "-m", "hostA:7879"},
                                                                 {"-d", "/etc/vq", "-m", "hostA:7889"}}));
    EXPECT_EQ(sleeps, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(virtualCluster, 1);
    EXPECT_EQ(text(myVirtualHostname), "hostA:7869");
    // The port keys now agree.
    EXPECT_EQ(text(genParams_[GP_RUK_KIO_PORT].paramValue), "7869");
    EXPECT_TRUE(contains(log("noded"), "startVirtualClusterDaemons(): VIRTUAL <noded> on virtualHost=<hostA:7869> "
                                       "running in virtualCluster\n"));

    // Run again as the virtual daemon (here under another name, so that the
    // log does not fold the line into the one before): only the log is set up.
    vqtest::CaptureFd err(2);
    startVirtualClusterDaemons("qzd", argv, 3, 2);
    EXPECT_TRUE(reapAll().empty());
    EXPECT_EQ(sleeps.size(), 2u);
    EXPECT_EQ(getLog_dest(), LOG_DEST_STDERR);
    EXPECT_TRUE(contains(err.text(), "VIRTUAL <qzd> on virtualHost=<hostA:7869> running in virtualCluster"));
}

TEST_F(VirtualCluster, GridKeyWinsAndPortsStopAt65535) {
    rukEnabled = 1;
    vqtest::TempDir rukConf;
    rukConf.write("hostmap", "hostA 5\n");
    setConfParam("RUK_CONFDIR", rukConf.path().c_str());
    setConfParam("RUK_KIO_PORT", "65510");
    // No program in the server directory: each child ends with 255.
    char a0[] = "noded";
    char *argv[] = {a0, nullptr};
    startVirtualClusterDaemons("noded", argv, 1, 0);
    EXPECT_EQ(reapAll(), (std::vector<int>{255, 255}));  // 65520 and 65530 only
    EXPECT_EQ(sleeps.size(), 2u);
    EXPECT_EQ(text(genParams_[GP_VQD_KIO_PORT].paramValue), "65510");
    EXPECT_EQ(text(myVirtualHostname), "hostA:65510");
    EXPECT_TRUE(contains(log("noded"), "startVirtualClusterDaemons(): Failed to exec child, No such file or directory"));
}

TEST_F(VirtualCluster, NothingToStart) {
    struct Case {
        const char *hostmap;  // null: no file
        const char *logLine;  // expected in the test's log, or null
    } cases[] = {
        {nullptr, "startVirtualClusterDaemons() VIRTUAL daemon running in virtualCluster but hostmap file not "
                  "found No such file or directory\n"},
        {"hostA\n", "startVirtualClusterDaemons(): VIRTUAL Found myself in hostmap file but no daemons to start up\n"},
        {"hostB 2\n", nullptr},
        {"hostA 0\n", nullptr},
    };
    installStub();
    for (const Case &c : cases) {
        if (c.hostmap != nullptr) conf_.write("hostmap", c.hostmap);
        char a0[] = "noded";
        char *argv[] = {a0, nullptr};
        startVirtualClusterDaemons("noded", argv, 1, 0);
        EXPECT_TRUE(reapAll().empty());
        EXPECT_TRUE(sleeps.empty());
        if (c.logLine != nullptr) {
            EXPECT_TRUE(contains(log("test"), c.logLine)) << log("test");
            EXPECT_EQ(virtualCluster, 0);
        }
        resetLogSetup_();
    }
}

// ---- Plug-in path ----

TEST(PluginLib, FirstExistingPath) {
    vqtest::TempDir dir;
    const std::string second = dir.write("lib2.so", "");
    const std::string list = " " + dir.file("lib1.so") + " : \t" + second + "  ";
    char buf[4096];
    EXPECT_EQ(getPluginLib(list.c_str(), buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), second);
    char small[5];
    EXPECT_EQ(getPluginLib(list.c_str(), small, sizeof small), 0);
    EXPECT_EQ(std::string(small), second.substr(0, 4));

    strcpy(buf, "junk");
    EXPECT_EQ(getPluginLib((dir.file("none") + "::  :").c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(std::string(buf), "");
    EXPECT_EQ(getPluginLib(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(getPluginLib("x", nullptr, 10), -1);
}
