// The sudoers check of the start-up, run in a child whose real user id is
// an ordinary user's and whose effective id is root's, as a set-user-id
// install runs: who is authorised for a root start, and that a debug switch
// skips the file without authorising the administrator password's use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <string>

#include "base/runtime/sysconf_dir.h"
#include "cmd/qzctl/startup_state.h"
#include "tests/support/memory_scan.h"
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
        if (debug) g_su.startupParams[SU_VQB_DEBUG].paramValue = strdup("1");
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

// Once the sudoers values are wiped, the administrator's password is nowhere
// in the process, not even in part: not in the stream's buffer, not in the
// parser's or the line reader's buffers. The file is written straight from
// the test's text, and nothing of it goes into a message before the scan, so
// that the test itself leaves no copy behind.
#define VQ_SECRET_TAIL "secret-for-the-memory-scan-41x"
TEST(StartupUsers, AdministratorPasswordLeavesNoCopyAfterItsWipe) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run with an effective id of 0";
    // The tail of the password: a later line or an allocator may overwrite
    // the head of a copy, and what is left still gives most of it away.
    static const char kTail[] = "-" VQ_SECRET_TAIL;
    struct Case {
        const char *file;
        const char *password;
    } cases[] = {
        // A plain word followed by a shorter line, and a quoted value.
        {"VQD_STARTUP_USERS=\"bob\"\nVQD_RUK_ADMIN_USER=gridadm\nVQD_RUK_ADMIN_PASSWD=Qz9-admin-" VQ_SECRET_TAIL
         "\nVQD_STARTUP_PATH=/srv\n",
         "Qz9-admin-" VQ_SECRET_TAIL},
        {"VQD_STARTUP_USERS=\"bob\"\nVQD_STARTUP_PATH=/srv\nVQD_RUK_ADMIN_PASSWD=\"Qz9 admin-" VQ_SECRET_TAIL
         "\"\n",
         "Qz9 admin-" VQ_SECRET_TAIL},
    };
    vqtest::TempDir sys;
    vqSysConfDir_ = sys.path().c_str();
    const std::string path = sys.file("vqd.sudoers");
    for (const Case &c : cases) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const ssize_t len = static_cast<ssize_t>(strlen(c.file));
        ASSERT_EQ(write(fd, c.file, static_cast<size_t>(len)), len);
        close(fd);
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            if (setresuid(65534, 0, 0) != 0) _exit(99);
            resetStartup_();
            g_su.user = "bob";
            if (checkStartupUsers(STARTUP_NODED) < 0 || !g_su.sudoersPassed) _exit(10);
            const char *v = sudoParams_[SP_VQD_RUK_ADMIN_PASSWD].paramValue;
            if (v == nullptr || strcmp(v, c.password) != 0) _exit(11);
            for (int i = 0; i < SP_COUNT; i++) {
                if (sudoParams_[i].paramValue == nullptr) continue;
                explicit_bzero(sudoParams_[i].paramValue, strlen(sudoParams_[i].paramValue));
                free(sudoParams_[i].paramValue);
                sudoParams_[i].paramValue = nullptr;
            }
            const int copies = vqtest::memoryCopies(kTail, strlen(kTail));
            _exit(copies < 0 ? 12 : copies > 50 ? 50 : 20 + copies);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 20) << "20 + the copies left, case " << (&c - cases);
    }
    vqSysConfDir_ = nullptr;
}
#undef VQ_SECRET_TAIL

// The key table: every position holds its key (the roads read values by
// position), the table ends with an empty entry, and the controller road
// follows VQD_RUK_DAEMON_CONTROL unless VQD_ENABLE_RUK switches the grid
// layer off.
TEST(StartupParams, KeysAtTheirPositionsDecideTheControllerRoad) {
    resetStartup_();
    const char *keys[] = {"VQD_CONFDIR",    "VQD_SERVERDIR", "VQD_BINDIR",     "VQD_KIO_DEBUG",
                          "VQD_JEX_DEBUG",  "VQB_DEBUG",     "VQD_CLUSTER_ID", "VQD_LINK_PATH",
                          "VQD_RSH",        "VQD_RSH_ONLY",  "RUK_CONFDIR",    "RUK_SERVERDIR",
                          "VQD_RUK_ENVDIR", "VQD_RUK_DAEMON_CONTROL",          "RUK_BINDIR",
                          "VQD_ENABLE_RUK", "VQD_LIVE_CONFDIR"};
    ASSERT_EQ(std::size(keys), static_cast<size_t>(SU_COUNT));
    for (int i = 0; i < SU_COUNT; i++) EXPECT_STREQ(g_su.startupParams[i].paramName, keys[i]) << i;
    EXPECT_EQ(g_su.startupParams[SU_COUNT].paramName, nullptr);

    struct {
        const char *control, *enable;
        int want;
    } cases[] = {{"y", nullptr, 1}, {"Y", "Y", 1}, {"Y", "n", 0}, {"N", nullptr, 0}, {nullptr, nullptr, 0}};
    for (auto &c : cases) {
        resetStartup_();
        if (c.control) g_su.startupParams[SU_VQD_RUK_DAEMON_CONTROL].paramValue = strdup(c.control);
        if (c.enable) g_su.startupParams[SU_VQD_ENABLE_RUK].paramValue = strdup(c.enable);
        EXPECT_EQ(isRukDaemonControl(), c.want) << (c.control ? c.control : "-") << (c.enable ? c.enable : "-");
    }
    resetStartup_();
}
