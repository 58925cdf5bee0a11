// The sudoers check of the start-up, run in a child whose real user id is
// an ordinary user's and whose effective id is root's, as a set-user-id
// install runs: who is authorised for a root start, and that a debug switch
// skips the file without authorising the administrator password's use.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/runtime/sysconf_dir.h"
#include "cmd/qzctl/startup_state.h"
#include "tests/support/test_support.h"

namespace {

// Exit codes of the child: 10 authorised as root (20 when the password may
// be used too), 11 no check (invoker's own id), 12 refused.
int check(const std::string &user, bool debug) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (setresuid(65534, 0, 0) != 0) _exit(99);
        resetStartup_();
        g_su.user = user;
        if (debug) g_su.params[SU_VQB_DEBUG].paramValue = strdup("1");
        if (checkStartupUsers(STARTUP_NODED) < 0) _exit(12);
        if (g_su.targetUid != 0) _exit(g_su.sudoersPassed ? 98 : 11);
        _exit(g_su.sudoersPassed ? 20 : 10);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

TEST(StartupUsers, SudoersDecidesTheRootStart) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run with an effective id of 0";
    vqtest::TempDir sys;
    vqSysConfDir_ = sys.path().c_str();
    struct {
        const char *file;
        const char *user;
        bool debug;
        int code;
        const char *err;
    } cases[] = {
        {"VQD_STARTUP_USERS=\"alice bob\"\nVQD_STARTUP_PATH=/opt/srv\n", "bob", false, 20, ""},
        {"VQD_STARTUP_USERS=\"alice bob\"\nVQD_STARTUP_PATH=/opt/srv\n", "Bob", false, 12,
         "Invoker not found in /etc/vqd.sudoers\n"},
        {"VQD_STARTUP_USERS=\"bob\"\n", "bob", false, 12,
         "VQD_STARTUP_PATH not defined in /etc/vqd.sudoers\n"},
        {"VQD_STARTUP_PATH=/opt/srv\n", "bob", false, 12,
         "VQD_STARTUP_USERS not defined in /etc/vqd.sudoers\n"},
        {"VQD_STARTUP_USERS=\"bob\"\nVQD_STARTUP_PATH=/opt/srv\n", "bob", true, 11, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.debug ? " debug" : ""));
        std::string path = sys.write("vqd.sudoers", c.file, 0600);
        chmod(path.c_str(), 0600);
        vqtest::CaptureFd err(2);
        EXPECT_EQ(check(c.user, c.debug), c.code);
        EXPECT_EQ(err.text(), c.err);
    }
    vqSysConfDir_ = nullptr;
}
