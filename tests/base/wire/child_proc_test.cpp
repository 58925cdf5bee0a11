/*
 * Exercises the steps between deciding to run a program and running it: logging the command,
 * changing user ids and process group, forking, executing, and limiting which descriptors are
 * inherited. Changes that can't be undone happen in a forked child, and inChild turns their
 * outcome into an exit code the parent can compare. The descriptor tests start a real listing
 * program and compare what it saw with what the parent held open. The log recorder, the fork hook
 * and the parameters are process-wide, so the fixture resets them around its tests.
 */
#include "base/wire/child_proc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/syslog_seam.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/channel.h"
#include "base/wire/socket_io.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace {

// What the library sent to the system log.
std::vector<std::string> &g_sent = vqtest::syslogSent();

// Runs fn in a child process and returns its exit code (-1 when it did not
// exit normally), so that identity and group changes stay out of the test.
int inChild(const std::function<int()> &fn) {
    pid_t pid = fork();
    // _exit skips exit handlers and stdio flushing, so the child neither ends the test run a
    // second time nor repeats buffered output. An exit status keeps only 8 bits, so fn should
    // return small non-negative codes.
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ChildProc : public ::testing::Test {
protected:
    void SetUp() override {
        vqtest::recordSyslog();
        g_sent.clear();
    }
    void TearDown() override {
        // paramValue is owned heap memory. Setting it to null after the free keeps a later setMls
        // or TearDown from freeing it twice.
        free(genParams_[GP_VQD_MLS_LOG].paramValue);
        genParams_[GP_VQD_MLS_LOG].paramValue = nullptr;
        vq_setSyslogSeam_(nullptr);
        vq_setFork1Hook_(nullptr);
    }
    // Replaces the parameter with a private copy of v. A null v leaves it unset, which is a
    // different case from an empty string.
    static void setMls(const char *v) {
        free(genParams_[GP_VQD_MLS_LOG].paramValue);
        genParams_[GP_VQD_MLS_LOG].paramValue = v ? putstr_(v) : nullptr;
    }
};

TEST_F(ChildProc, ExecLogOnlyWhenAsked) {
    const char *login = getpwuid(getuid())->pw_name;
    struct Case {
        const char *mls;
        bool logged;
    } cases[] = {{nullptr, false}, {"no", false}, {"N", false}, {"", false}, {"yes", true}, {"Y", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mls ? c.mls : "unset");
        setMls(c.mls);
        g_sent.clear();
        vqdExecLog("ls -l /tmp");
        if (c.logged) {
            ASSERT_EQ(g_sent.size(), 1u);
            // The name logged is that of the real user id, which is how login was looked up above.
            EXPECT_EQ(g_sent[0], std::string("6 vqdExecLog: user - ") + login + " cmd - 'ls -l /tmp'");
        } else {
            EXPECT_TRUE(g_sent.empty());
        }
    }
}

TEST_F(ChildProc, SetXUidMakesTheChosenCall) {
    errno = 0;
    // 9 is none of the known calls, so it fails with EINVAL without changing an id. That needs no
    // privilege, so it is checked before the skip.
    EXPECT_EQ(vqdSetXUid(0, 0, 0, 0, static_cast<vqIdCall>(9)), -1);
    EXPECT_EQ(errno, EINVAL);
    if (geteuid() != 0)
        GTEST_SKIP() << "changing to another user needs root";
    // seteuid: only the effective id moves, and back again.
    EXPECT_EQ(inChild([] {
                  // The 123 in the real-id position must be ignored: only 65534, the effective id,
                  // is used. The real id stays 0, which is what permits the way back.
                  if (vqdSetXUid(0, 123, 65534, 0, VQ_SETEUID) != 0)
                      return 1;
                  if (getuid() != 0 || geteuid() != 65534)
                      return 2;
                  return vqdSetXUid(0, 0, 0, 0, VQ_SETEUID) == 0 && geteuid() == 0 ? 0 : 3;
              }),
              0);
    // setuid as root: all ids, for good.
    EXPECT_EQ(inChild([] {
                  if (vqdSetXUid(0, 65534, 0, 0, VQ_SETUID) != 0)
                      return 1;
                  if (getuid() != 65534 || geteuid() != 65534)
                      return 2;
                  // For root, setuid replaces the saved id as well, so regaining 0 must fail. Here
                  // -1 is the passing result.
                  return seteuid(0) == -1 ? 0 : 3;
              }),
              0);
    EXPECT_EQ(inChild([] {
                  // The two ids differ so that swapped arguments would be noticed.
                  return vqdSetXUid(0, 65534, 65533, 0, VQ_SETREUID) == 0 && getuid() == 65534 &&
                                 geteuid() == 65533
                             ? 0
                             : 1;
              }),
              0);
}

TEST_F(ChildProc, SetPgidAndExec) {
    // A process whose group id equals its own process id leads a new group.
    EXPECT_EQ(inChild([] { return vqdSetPgid() == 0 && getpgrp() == getpid() ? 0 : 1; }), 0);

    char path[] = "/nonexistent/prog";
    char *argv[] = {path, nullptr};
    errno = 0;
    // A failed exec returns, so this can run in the test process itself. errno must still be the
    // one execv set.
    EXPECT_EQ(vqdExecX(path, argv, execv), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(vqdExecX(path, argv, nullptr), -1);

    // A real exec through execvp: the child's exit code is the program's.
    EXPECT_EQ(inChild([] {
                  // The argument vector takes pointers to writable characters, hence arrays and
                  // not string literals.
                  char prog[] = "sh", c[] = "-c", cmd[] = "exit 7";
                  char *av[] = {prog, c, cmd, nullptr};
                  // On success this doesn't return, so the 99 below can only mean that the exec
                  // failed.
                  vqdExecX(prog, av, execvp);
                  return 99;
              }),
              7);
}

TEST_F(ChildProc, Fork1HookAndLabels) {
    // The hook runs in place of the real fork, which lets a failed fork be simulated. Setting it
    // back to null restores forking.
    vq_setFork1Hook_([]() -> pid_t { return -1; });
    EXPECT_EQ(vq_fork1(), -1);
    vq_setFork1Hook_(nullptr);
    pid_t pid = vq_fork1();
    if (pid == 0)
        _exit(5);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 5);

    int x = 0;
    // The label calls are expected to succeed whatever the pointers refer to, so the address of a
    // plain int is enough.
    EXPECT_EQ(vqdNewLabel(&x), 0);
    EXPECT_EQ(vqdVerifyMac(1, &x, &x, &x), 0);
    vqdChcap();
}

}  // namespace

namespace {

// Starts fdlist the way the library starts its programs (fork, vqdExecX) and
// returns its listing.
std::string listingOfChild() {
    vqtest::TempDir dir;
    const std::string out = dir.file("fds");
    // Output still buffered at the fork would exist in both processes and could be written twice.
    fflush(nullptr);
    pid_t pid = vq_fork1();
    if (pid == 0) {
        std::string prog = vqtest::kFdList, arg = out;
        char *argv[] = {prog.data(), arg.data(), nullptr};
        vqdExecX(argv[0], argv, execv);
        // Reached only if the exec failed. 127 makes the status check in the parent fail, so an
        // unstarted program isn't taken for one with no descriptors.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return vqtest::readFile(out).value_or("");
}

}  // namespace

// A descriptor handed to a program is inherited under the number asked for,
// also when it already has that number; the original stays open.
TEST(InheritAs, ClearsCloseOnExecOnTheTarget) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // Asks for the lowest free number from 40 upwards, well clear of the descriptors already in
    // use, with close-on-exec set.
    const int high = fcntl(fds[0], F_DUPFD_CLOEXEC, 40);
    ASSERT_GE(high, 40);
    EXPECT_EQ(vqdInheritAs(fds[0], high + 1), 0);
    EXPECT_EQ(fcntl(high + 1, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(fds[0], F_GETFD) & FD_CLOEXEC, 0);
    // Duplicating a descriptor onto its own number changes nothing, so this case has to clear the
    // flag by a separate step.
    EXPECT_EQ(vqdInheritAs(high, high), 0);
    EXPECT_EQ(fcntl(high, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(vqdInheritAs(-1, 3), -1);
    EXPECT_EQ(vqdInheritAs(fds[0], -1), -1);
    // The flags are confirmed by a real exec: the two prepared numbers arrive in the program and
    // the untouched original doesn't.
    const std::string listing = listingOfChild();
    EXPECT_EQ(vqtest::fdsListed(listing).count(high), 1u) << listing;
    EXPECT_EQ(vqtest::fdsListed(listing).count(high + 1), 1u) << listing;
    EXPECT_EQ(vqtest::fdsListed(listing).count(fds[0]), 0u) << listing;
    for (int fd : {fds[0], fds[1], high, high + 1}) close(fd);
}

// Sockets, accepted connections, duplicates, channels and configuration
// files the library holds never reach a program a process starts.
TEST(LibraryDescriptors, NoneReachesAProgramStarted) {
    ASSERT_EQ(osInit_(), 0);
    // Taken before the library opens anything, so descriptors the test process itself was given
    // aren't counted as leaks.
    std::set<int> allowed = vqtest::inheritableFds();
    allowed.insert({0, 1, 2});
    vqtest::TempDir dir;
    std::vector<int> held = {Socket_(AF_INET, SOCK_STREAM, 0), CreateSock_(AF_INET, SOCK_DGRAM),
                             TcpCreate_(AF_INET, 0, 0)};
    svrsock *ss = svrsockCreate_(0, 4, nullptr, 0);
    ASSERT_NE(ss, nullptr);
    struct timeval tv = {5, 0};
    const int client = TcpConnect_("localhost", ss->port, &tv);
    ASSERT_GE(client, 0) << vqerrno;
    held.push_back(client);
    held.push_back(svrsockAccept_(ss, 0));
    held.push_back(get_nonstd_desc_(client));
    const int chan = chanClientSocket_(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(chan, 0);
    FILE *conf = osFopenRegular_(dir.write("vqd.conf", "VQD_CONFDIR=/x\n").c_str());
    ASSERT_NE(conf, nullptr);
    // A descriptor of 0, 1 or 2 would be covered by the allowed set and a leak would go unnoticed.
    // This also catches any call that failed with -1.
    for (int fd : held) ASSERT_GE(fd, 3);

    const std::string listing = listingOfChild();
    // An empty listing would make the next check pass without proving anything.
    EXPECT_NE(listing, "");
    EXPECT_EQ(vqtest::fdsBeyond(listing, allowed), "");

    fclose(conf);
    chanClose_(chan);
    for (int fd : held) close(fd);
    svrsockDestroy_(ss);
}
