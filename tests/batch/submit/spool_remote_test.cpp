// Spool copies to another host and their removal there: through the other
// host's file service (the loopback execution server and file server
// stand-ins), and through the remote shell's stand-in when the service
// cannot. "hosta" is another host of the tests' hosts file, on loopback.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/conf/env_startup.h"
#include "batch/core/batch_errno.h"
#include "batch/submit/spool_file.h"
#include "rexec/rfile_service.h"
#include "tests/rexec/rexec_env.h"

namespace {

void onSignal(int) {}

// The remote shell's stand-in first on PATH, recording into calls.log.
struct RemoteShell {
    explicit RemoteShell(rxtest::RexecEnv &e) : env(e) {
        const std::string bin = e.dir.path() + "/bin";
        std::filesystem::create_directories(bin);
        std::filesystem::create_symlink(std::string(VQ_TEST_PEERS_DIR) + "/standin_rsh", bin + "/rsh");
        const char *path = getenv("PATH");
        e.env.set("PATH", bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        e.env.set("STANDIN_LOG", e.dir.file("calls.log"));
    }
    std::vector<std::string> calls() const {
        return vqtest::splitLines(vqtest::readFile(env.dir.file("calls.log")).value_or(""));
    }
    rxtest::RexecEnv &env;
};

// An execution server nobody answers at: the file service cannot be reached.
void noExecutionServer(rxtest::RexecEnv &e) { e.env.set("VQD_JEX_PORT", "1"); }

struct SpoolRemote : ::testing::Test {
    rxtest::RexecEnv e;
    std::string src, dir;
    void SetUp() override {
        src = e.dir.write("job.in", std::string(3 * 1024 * 1024 + 5, 'x') + "end\n", 0640);
        dir = e.dir.path() + "/spool/vqd_indir/me.hosta.1.2";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { resetRfileService_(); }
    std::string target() const { return dir + "/job.in"; }
};

TEST_F(SpoolRemote, CopyLandsThroughTheFileService) {
    ASSERT_TRUE(e.startJexWithFileServer());
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    ASSERT_STRNE(getLocalHostOfficialName(), "hosta");
    EXPECT_EQ(copyFileToHost(src.c_str(), "hosta", dir.c_str(), "job.in"), 0) << vqberrno;
    EXPECT_EQ(vqtest::readFile(target()).value_or("") == vqtest::readFile(src).value_or("-"), true);
    // Asked for first, then created exclusively with the source's mode.
    const std::string log = e.rfLog();
    EXPECT_NE(log.find("req 1 4 " + target()), std::string::npos) << log;
    EXPECT_NE(log.find(target() + " flags=0x9a2 mode=0640"), std::string::npos) << log;
}

TEST_F(SpoolRemote, TargetThatExistsIsLeftAlone) {
    ASSERT_TRUE(e.startJexWithFileServer());
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    e.dir.write("spool/vqd_indir/me.hosta.1.2/job.in", "theirs");
    EXPECT_EQ(copyFileToHost(src.c_str(), "hosta", dir.c_str(), "job.in"), 1);
    EXPECT_EQ(vqtest::readFile(target()).value_or(""), "theirs");
    EXPECT_EQ(cpRemoteFiles(src.c_str(), "hosta", dir.c_str(), target().c_str()), 1);
}

// The file service cannot be reached: the remote shell copies, with the four
// signals ignored while it runs; the caller's handlers are back afterwards.
TEST_F(SpoolRemote, FallBackToTheRemoteShellWithSignalsIgnored) {
    RemoteShell rsh(e);
    noExecutionServer(e);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    struct sigaction mine = {};
    mine.sa_handler = onSignal;
    sigemptyset(&mine.sa_mask);
    struct sigaction saved[2];
    sigaction(SIGINT, &mine, &saved[0]);
    sigaction(SIGUSR1, &mine, &saved[1]);
    EXPECT_EQ(copyFileToHost(src.c_str(), "hosta", dir.c_str(), "job.in"), 0);
    struct sigaction now;
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, onSignal);
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, onSignal);
    sigaction(SIGTTIN, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGINT, &saved[0], nullptr);
    sigaction(SIGUSR1, &saved[1], nullptr);

    EXPECT_EQ(vqtest::readFile(target()).value_or("") == vqtest::readFile(src).value_or("-"), true);
    const std::vector<std::string> calls = rsh.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "arg hosta");
    EXPECT_EQ(calls[1], "arg cat > '" + target() + "'");
    const unsigned long long ignored = std::stoull(calls[2].substr(7), nullptr, 16);
    for (int sig : {SIGINT, SIGUSR1, SIGTTIN, SIGTTOU}) EXPECT_TRUE(ignored & (1ull << (sig - 1))) << sig;
}

TEST_F(SpoolRemote, BothWaysFailing) {
    RemoteShell rsh(e);
    noExecutionServer(e);
    e.env.set("STANDIN_FAIL", "1");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    vqberrno = 0;
    EXPECT_EQ(copyFileToHost(src.c_str(), "hosta", dir.c_str(), "job.in"), -1);
    EXPECT_EQ(vqberrno, 152);
    EXPECT_FALSE(vqtest::readFile(target()).has_value());
    EXPECT_EQ(rsh.calls().size(), 3u);
}

TEST_F(SpoolRemote, ArgumentChecks) {
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    vqberrno = 0;
    EXPECT_EQ(copyFileToHost(nullptr, "hosta", dir.c_str(), "f"), -1);
    EXPECT_EQ(vqberrno, VQBE_BAD_ARG);
    // The target must lie in the directory it names.
    EXPECT_EQ(cpRemoteFiles(src.c_str(), "hosta", dir.c_str(), "/elsewhere/job.in"), -1);
    EXPECT_EQ(cpRemoteFiles(src.c_str(), nullptr, dir.c_str(), target().c_str()), -1);
}

TEST_F(SpoolRemote, RemovalThroughTheFileService) {
    ASSERT_TRUE(e.startJexWithFileServer());
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    const std::string f = e.dir.write("spool/vqd_indir/me.hosta.1.2/job.in", "x");
    EXPECT_EQ(removeSpoolFile("hosta", f.c_str()), 0);
    struct stat sb;
    EXPECT_NE(stat(f.c_str(), &sb), 0);
    EXPECT_NE(e.rfLog().find("req 1 8 " + f), std::string::npos) << e.rfLog();
}

// The file service cannot remove it: the remote shell removes the path and
// what lies below it, the path reaching it as one literal word.
TEST_F(SpoolRemote, RemovalThroughTheRemoteShell) {
    RemoteShell rsh(e);
    noExecutionServer(e);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    const std::string odd = e.dir.path() + "/spool/vqd_indir/a b'c;$HOME";
    e.dir.write("spool/vqd_indir/a b'c;$HOME/job.in", "x");
    vqberrno = 0;
    EXPECT_EQ(removeSpoolFile("hosta", odd.c_str()), 0);
    EXPECT_EQ(vqberrno, 158);
    struct stat sb;
    EXPECT_NE(stat(odd.c_str(), &sb), 0);
    EXPECT_EQ(stat(dir.c_str(), &sb), 0);  // nothing beside it goes
    const std::vector<std::string> calls = rsh.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "arg hosta");
    EXPECT_EQ(calls[1], "arg /bin/rm -rf '" + e.dir.path() + "/spool/vqd_indir/a b'\\''c;$HOME'");
    // A host that the remote shell would take as an option is not handed to it.
    EXPECT_EQ(removeSpoolFile("-oProxyCommand=touch x", dir.c_str()), -1);
    EXPECT_EQ(vqberrno, 158);
    EXPECT_EQ(rsh.calls().size(), calls.size());
    EXPECT_EQ(stat(dir.c_str(), &sb), 0);
}

}  // namespace
