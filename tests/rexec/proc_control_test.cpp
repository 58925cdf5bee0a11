// Remote process control against the loopback execution server: working
// directory, directory creation, signals, resource usage, environment; and
// the caller's own limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "base/runtime/signals.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/conn_table.h"
#include "rexec/jex_conn.h"
#include "rexec/proc_control.h"
#include "rexec/task_table.h"
#include "tests/rexec/rexec_env.h"

using rxtest::reply;

namespace {

std::string bodyOf(const vqtest::PeerRequest &r) {
    return vqtest::hexText(std::vector<uint8_t>(r.bytes.begin() + 16, r.bytes.end()));
}

}  // namespace

TEST(RemoteControl, WorkingDirectoryForms) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 8\nreply " + reply(0) +
                           "\nrequest op 8\nreply " + reply(19) + "\nrequest op 8\nreply " + reply(15) +
                           "\nrequest op 8 repeat\nreply " + reply(0) + "\n"));
    EXPECT_EQ(vq_chdir("hosta", "/w"), 0);
    EXPECT_EQ(vq_chdir("hosta", "/x"), -2);
    EXPECT_EQ(vqerrno, 55);
    EXPECT_EQ(vq_chdir("hosta", "/y"), -1);
    EXPECT_EQ(vqerrno, 54);
    EXPECT_EQ(vq_chdir("hosta", "rel"), -1);
    EXPECT_EQ(vqerrno, 3);
    EXPECT_NE(vq_isconnected("hosta"), 0);  // refusals keep the connection
    EXPECT_EQ(vq_chdir("hosta", "C:\\w"), 0);
    EXPECT_EQ(vq_chdir("hosta", "\\\\srv\\w"), 0);
    auto reqs = e.jex.requests();
    ASSERT_EQ(reqs.size(), 6u);
    EXPECT_EQ(bodyOf(reqs[1]), "00 00 00 02 2f 77 00 00");
    // Longer than the request carries: an encoding failure that drops the
    // connection.
    EXPECT_EQ(vq_chdir("hosta", ("/" + std::string(256, 'd')).c_str()), -1);
    EXPECT_EQ(vqerrno, 1);
    EXPECT_EQ(vq_isconnected("hosta"), 0);
}

TEST(RemoteControl, DirectoryCreationLeavesNoConnection) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 106\nreply " + reply(0) +
                           "\nrequest op 106\nreply " + reply(39) + "\n"));
    EXPECT_EQ(vq_createdir("hosta", "/new"), 0);
    EXPECT_EQ(vq_isconnected("hosta"), 0);
    EXPECT_EQ(vq_createdir("hostb", "/new"), -1);
    EXPECT_EQ(vqerrno, 69);
    ASSERT_TRUE(e.jex.waitForRequests(4));
    EXPECT_EQ(bodyOf(e.jex.requests().at(1)), "00 00 00 04 2f 6e 65 77");
}

TEST(RemoteControl, SignalsChecksRefusalsAndAllHosts) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 6\nreply " + reply(0) +
                           "\nrequest op 6\nreply " + reply(16) + "\nrequest op 6\nreply " + reply(16) +
                           "\nrequest op 6 repeat\nreply " + reply(0) + "\n"));
    EXPECT_EQ(sendSig_("hosta", 1, SIGTERM, 1), -1);  // not connected
    EXPECT_EQ(vqerrno, 42);
    ASSERT_GE(vq_connect("hosta"), 0);
    EXPECT_EQ(sendSig_("hosta", 1, 49, 1), -1);
    EXPECT_EQ(vqerrno, 3);
    EXPECT_EQ(sendSig_("hosta", 1, -1, 1), -1);
    EXPECT_EQ(sendSig_("hosta", 1, SIGTERM, 8), -1);
    EXPECT_EQ(vqerrno, 3);
    EXPECT_EQ(sendSig_("hosta", 1, SIGTERM, 2 | 1), 0);
    EXPECT_EQ(sendSig_("hosta", 5, 0, 2 | 4), -1);  // refused, connection kept
    EXPECT_EQ(vqerrno, 43);
    EXPECT_NE(vq_isconnected("hosta"), 0);
    EXPECT_EQ(sendSig_("hosta", 5, 0, 2), -1);  // refused, connection dropped
    EXPECT_EQ(vq_isconnected("hosta"), 0);
    auto reqs = e.jex.requests();
    ASSERT_EQ(reqs.size(), 4u);
    char want[64];
    snprintf(want, sizeof(want), "00 00 00 01 00 00 00 01 00 00 00 %02x", sig_encode(SIGTERM));
    EXPECT_EQ(bodyOf(reqs[1]), want);
    EXPECT_EQ(bodyOf(reqs[2]), "00 00 00 05 00 00 00 02 00 00 00 00");

    ASSERT_GE(vq_connect("hostb"), 0);
    ASSERT_GE(vq_connect("hostc"), 0);
    EXPECT_EQ(vq_rkill(0, SIGTERM), 0);  // every connection, id 0, task kind
    EXPECT_EQ(vq_rkill(-1, SIGTERM), -1);
    EXPECT_EQ(vqerrno, 3);
    reqs = e.jex.requests();
    int zeros = 0;
    for (const auto &r : reqs)
        if (r.bytes[1] == 6 && bodyOf(r).rfind("00 00 00 00 00 00 00 01", 0) == 0) zeros++;
    EXPECT_EQ(zeros, 2);
}

TEST(RemoteControl, TimedSignalOnASilentConnectionKeepsIt) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex("request op 1\nsilence\n"));
    ASSERT_GE(vq_connect("hosta"), 0);
    struct timeval t = {0, 50000};
    EXPECT_EQ(vqSendSigTimeout("hosta", 1, SIGTERM, 1, &t), -1);
    EXPECT_EQ(vqerrno, 12);
    EXPECT_NE(vq_isconnected("hosta"), 0);
    jRusage ru = {};
    EXPECT_EQ(vqGetRProcRusageTimeout("hosta", 77, &ru, 0, &t), -1);
    EXPECT_EQ(vqerrno, 12);
    EXPECT_NE(vq_isconnected("hosta"), 0);
}

TEST(RemoteControl, ResourceUsageOfATaskAndAProcess) {
    rxtest::RexecEnv e;
    std::string usage = " 0000000a 00000014 00000003 00000004 00000000 00000000 00000002";
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 10\nreply " + reply(0, 28) + usage +
                           "\nrequest op 10\nreply " + reply(23) + "\nrequest op 10\nreply " + reply(0, 28) +
                           usage + "\n"));
    ASSERT_GE(vq_connect("hosta"), 0);
    int out[2];
    ASSERT_TRUE(_isconnected_("hosta", out));
    ASSERT_EQ(tid_register(1, out[0], 0, "hosta", 0), 0);
    jRusage ru = {};
    EXPECT_EQ(vqRGetRusage(1, &ru, 0), 0);
    EXPECT_EQ(ru.mem, 10);
    EXPECT_EQ(ru.stime, 4);
    EXPECT_EQ(ru.nthreads, 2);
    EXPECT_EQ(vqRGetRusage(1, &ru, 2), -1);
    EXPECT_EQ(vqerrno, 88);
    jRusage pru = {};
    EXPECT_EQ(vqGetRProcRusage("hosta", 4321, &pru, 3), 0);
    EXPECT_EQ(pru.swap, 20);
    auto reqs = e.jex.requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(bodyOf(reqs[1]), "00 00 00 01 00 00 00 01 00 00 00 00");
    EXPECT_EQ(bodyOf(reqs[2]), "00 00 00 01 00 00 00 02 00 00 00 00");
    EXPECT_EQ(bodyOf(reqs[3]), "00 00 10 e1 00 00 00 02 00 00 00 03");
}

TEST(RemoteControl, EnvironmentSynchronousAndTerminalWithoutOne) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 4\nreply " + reply(0) + "\n"));
    char a[] = "DISPLAYX=:0";
    char *env[] = {a, nullptr};
    EXPECT_EQ(rsetenv_("hosta", env, 1), 0);
    EXPECT_EQ(rsetenv_("hosta", nullptr, 1), 0);
    ASSERT_TRUE(e.jex.waitForRequests(2));
    EXPECT_EQ(bodyOf(e.jex.requests().at(1)), "00 00 00 01 00 00 00 0b 44 49 53 50 4c 41 59 58 3d 3a 30 00");
    if (isatty(0) || isatty(1)) GTEST_SKIP() << "runs with a terminal";
    EXPECT_EQ(rstty_("hostb"), 0);
    EXPECT_EQ(vq_isconnected("hostb"), 0);
}

TEST(Limits, SevenSlotsFromTheProcessTheRestUnlimited) {
    vqdLimit slots[12];
    ASSERT_EQ(getLimits(slots), 0);
    for (int i : {5, 7, 9, 10, 11}) {
        EXPECT_EQ(slots[i].curl, 0xffffffffu) << i;
        EXPECT_EQ(slots[i].curh, 0x7fffffffu) << i;
        EXPECT_EQ(slots[i].maxh, 0x7fffffffu) << i;
    }
    struct {
        int slot, resource;
    } read[] = {{0, RLIMIT_CPU},  {1, RLIMIT_FSIZE},  {2, RLIMIT_DATA}, {3, RLIMIT_STACK},
                {4, RLIMIT_CORE}, {6, RLIMIT_NOFILE}, {8, RLIMIT_AS}};
    for (auto r : read) {
        struct rlimit lim;
        ASSERT_EQ(getrlimit(r.resource, &lim), 0);
        struct rlimit back;
        rlimitDecode_(&slots[r.slot], &back, r.slot);
        EXPECT_EQ(back.rlim_cur, lim.rlim_cur) << r.slot;
    }
}

TEST(RemoteControl, TerminalSettingsForcedInTheBackgroundAndCapturedOnce) {
    // Standard input becomes a terminal that is nobody's controlling
    // terminal, so this process is not in its foreground; standard output is
    // not a terminal, so echo goes off.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    if (isatty(1)) GTEST_SKIP() << "runs with a terminal";
    struct termios raw;
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    raw.c_cc[VEOF] = 1;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    int savedIn = dup(0);
    ASSERT_EQ(dup2(slave, 0), 0);

    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 5 repeat\nreply " + reply(0) + "\n"));
    EXPECT_EQ(rstty_("hosta"), 0);
    raw.c_cc[VINTR] = 9;  // changed after the first request: not sent
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    EXPECT_EQ(rstty_async_("hosta"), 0);
    dup2(savedIn, 0);
    close(savedIn);
    close(slave);
    close(master);

    ASSERT_TRUE(e.jex.waitForRequests(3));
    auto reqs = e.jex.requests();
    ASSERT_EQ(reqs[1].bytes[1], 5);
    ASSERT_EQ(reqs[2].bytes[1], 15);
    EXPECT_EQ(bodyOf(reqs[1]), bodyOf(reqs[2]));
    // Local modes (fourth word): ICANON forced on, ECHO off; the end-of-file
    // character (fifth of the characters, after the five words) is 4.
    const auto &b = reqs[1].bytes;
    uint32_t local = (b[16 + 12] << 24) | (b[16 + 13] << 16) | (b[16 + 14] << 8) | b[16 + 15];
    EXPECT_EQ(local & 0x2u, 0x2u);
    EXPECT_EQ(local & 0x8u, 0u);
    EXPECT_EQ(b[16 + 20 + 4 * 4 + 3], 4);
}
