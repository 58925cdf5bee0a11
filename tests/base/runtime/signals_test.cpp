// Portable signal table, name look-ups, handler installation, mask words and
// the SIGPIPE and SIGCHLD guards.
#include "base/runtime/signals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct SigRow {
    int portable;
    const char *name;
    int local;
};

// The portable table as the system defines it; this host has no SIGEMT (7
// maps to nothing) and knows IOT as the abort signal.
const SigRow kTable[] = {
    {0, "", 0},            {1, "HUP", SIGHUP},     {2, "INT", SIGINT},       {3, "QUIT", SIGQUIT},
    {4, "ILL", SIGILL},    {5, "TRAP", SIGTRAP},   {6, "IOT", SIGABRT},      {7, "EMT", 0},
    {8, "FPE", SIGFPE},    {9, "KILL", SIGKILL},   {10, "BUS", SIGBUS},      {11, "SEGV", SIGSEGV},
    {12, "SYS", SIGSYS},   {13, "PIPE", SIGPIPE},  {14, "ALRM", SIGALRM},    {15, "TERM", SIGTERM},
    {16, "STOP", SIGSTOP}, {17, "TSTP", SIGTSTP},  {18, "CONT", SIGCONT},    {19, "CHLD", SIGCHLD},
    {20, "TTIN", SIGTTIN}, {21, "TTOU", SIGTTOU},  {22, "IO", SIGIO},        {23, "XCPU", SIGXCPU},
    {24, "XFSZ", SIGXFSZ}, {25, "VTALRM", SIGVTALRM}, {26, "PROF", SIGPROF}, {27, "WINCH", SIGWINCH},
    {28, "PWR", SIGPWR},   {29, "URG", SIGURG},    {30, "USR1", SIGUSR1},    {31, "USR2", SIGUSR2},
};

TEST(SignalsTable, EveryPortableNumberTranslatesBothWays) {
    for (const auto &row : kTable) {
        SCOPED_TRACE(row.portable);
        EXPECT_EQ(sig_map[row.portable], row.local);
        EXPECT_STREQ(sigSymbol[row.portable], row.name);
        EXPECT_EQ(sig_decode(row.portable), row.local);
        EXPECT_STREQ(getSigSymbol(row.portable), row.name);
        if (row.local != 0) {
            EXPECT_EQ(sig_encode(row.local), row.portable);
            EXPECT_EQ(getSigVal(row.name), row.local);
            EXPECT_EQ(getSigVal(("SIG" + std::string(row.name)).c_str()), row.local);
        }
    }
}

TEST(SignalsTable, NumbersOutsideTheTable) {
    struct {
        int in, encoded, decoded;
    } cases[] = {
        {-3, -3, -3}, {-1, -1, -1}, {0, 0, 0},   {32, 32, 32}, {40, 40, 40},
        {48, 48, 48}, {49, 49, 0},  {100, 100, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(sig_encode(c.in), c.encoded);
        EXPECT_EQ(sig_decode(c.in), c.decoded);
    }
    EXPECT_EQ(sig_encode(SIGUSR1), 30);
    EXPECT_EQ(sig_decode(16), SIGSTOP);
    // Local 31 (SIGSYS) is in the table, local 32 … are real-time signals.
    EXPECT_EQ(sig_encode(SIGSYS), 12);
}

TEST(SignalsNames, GetSigValOfTexts) {
    struct {
        const char *text;
        int value;
    } cases[] = {
        {nullptr, -1}, {"", -1},          {"SIGUSR2", SIGUSR2}, {"USR2", SIGUSR2}, {"usr2", -1},
        {"sigterm", -1}, {"9", 9},        {"49", 49},           {"50", -1},        {"-5", -5},
        {"0", 0},      {"SIG", 0},        {"EMT", 0},           {"SIGEMT", 0},     {"IOT", SIGABRT},
        {"TERM ", -1}, {"SIGSIGTERM", -1}, {"BOGUS", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(getSigVal(c.text), c.value);
    }
}

TEST(SignalsNames, SymbolsAndList) {
    EXPECT_STREQ(getSigSymbol(-1), "UNKNOWN");
    EXPECT_STREQ(getSigSymbol(32), "UNKNOWN");
    EXPECT_STREQ(getSigSymbol(15), "TERM");
    EXPECT_STREQ(getSigSymbolList(),
                 "HUP INT QUIT ILL TRAP IOT EMT FPE KILL BUS SEGV SYS PIPE ALRM TERM STOP TSTP CONT "
                 "CHLD TTIN TTOU IO XCPU XFSZ VTALRM PROF WINCH PWR URG USR1 USR2 ");
}

void handlerA(int) {}
void handlerB(int) {}

TEST(SignalsHandlers, SignalInstallsWithoutFlagsAndBlocksItself) {
    ASSERT_EQ(Signal_(SIGUSR1, handlerA), SIG_DFL);
    struct sigaction cur {};
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &cur), 0);
    EXPECT_EQ(cur.sa_handler, handlerA);
    EXPECT_EQ(cur.sa_flags & (SA_RESTART | SA_RESETHAND | SA_NODEFER | SA_SIGINFO), 0);
    EXPECT_EQ(sigismember(&cur.sa_mask, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&cur.sa_mask, SIGUSR2), 0);

    EXPECT_EQ(Signal_mask(SIGUSR1, handlerB, SIGUSR2), handlerA);
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &cur), 0);
    EXPECT_EQ(cur.sa_handler, handlerB);
    EXPECT_EQ(sigismember(&cur.sa_mask, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&cur.sa_mask, SIGUSR2), 1);

    EXPECT_EQ(vq_signal(SIGUSR1, SIG_IGN), handlerB);
    EXPECT_EQ(vq_signal(SIGUSR1, SIG_DFL), SIG_IGN);
    EXPECT_EQ(Signal_(SIGKILL, handlerA), SIG_ERR);
    EXPECT_EQ(Signal_(-1, handlerA), SIG_ERR);
}

TEST(SignalsMasks, BlockAllLeavesOnlyTrap) {
    sigset_t none;
    sigemptyset(&none);
    ASSERT_EQ(sigprocmask(SIG_SETMASK, &none, nullptr), 0);
    sigset_t added, old, now;
    ASSERT_EQ(blockALL_SIGS_(&added, &old), 0);
    EXPECT_EQ(sigismember(&old, SIGINT), 0);
    EXPECT_EQ(sigismember(&added, SIGTRAP), 0);
    EXPECT_EQ(sigismember(&added, SIGINT), 1);
    ASSERT_EQ(sigprocmask(SIG_BLOCK, nullptr, &now), 0);
    EXPECT_EQ(sigismember(&now, SIGTRAP), 0);
    for (int s : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGCHLD, SIGALRM, SIGRTMIN + 1}) {
        EXPECT_EQ(sigismember(&now, s), 1) << s;
    }
}

TEST(SignalsMasks, BsdMaskWords) {
    EXPECT_EQ(vq_sigmask(SIGINT), 2u);
    EXPECT_EQ(vq_sigmask(1), 1u);
    EXPECT_EQ(vq_sigmask(32), 0x80000000u);
    EXPECT_EQ(vq_sigmask(0), 0u);
    EXPECT_EQ(vq_sigmask(33), 0u);

    sigset_t start;
    sigemptyset(&start);
    sigaddset(&start, SIGHUP);
    sigaddset(&start, SIGRTMIN + 2);  // beyond the words
    ASSERT_EQ(sigprocmask(SIG_SETMASK, &start, nullptr), 0);

    EXPECT_EQ(vq_sigblock(0), 1u);  // SIGHUP alone in the first word
    EXPECT_EQ(vq_sigblock(vq_sigmask(SIGUSR1)), 1u);
    EXPECT_EQ(vq_sigsetmask(vq_sigmask(SIGTERM)), 1u | vq_sigmask(SIGUSR1));

    sigset_t now;
    ASSERT_EQ(sigprocmask(SIG_BLOCK, nullptr, &now), 0);
    EXPECT_EQ(sigismember(&now, SIGTERM), 1);
    EXPECT_EQ(sigismember(&now, SIGHUP), 0);
    EXPECT_EQ(sigismember(&now, SIGRTMIN + 2), 0);  // signals above 32 end up unblocked
}

volatile sig_atomic_t gotUsr1 = 0;
void countUsr1(int) { gotUsr1 = 1; }

TEST(SignalsMasks, PauseReturnsOnAPendingSignal) {
    ASSERT_NE(Signal_(SIGUSR1, countUsr1), SIG_ERR);
    vq_sigsetmask(vq_sigmask(SIGUSR1));
    ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
    EXPECT_EQ(gotUsr1, 0);
    // The pending signal is delivered as soon as the pause unblocks it.
    EXPECT_EQ(BSDsigpause(0), -1);
    EXPECT_EQ(gotUsr1, 1);
    // The mask in force before the pause comes back.
    EXPECT_EQ(vq_sigblock(0), vq_sigmask(SIGUSR1));
}

}  // namespace

namespace {

void onChld(int) {}

// In a forked child: an ignored SIGCHLD (as inherited across exec) turns
// into the default while the guard lives, so the status of a child started
// under it is read; the guard's end puts "ignore" back. A handler of the
// caller's is left alone.
int sigchldRun(SIGFUNCTYPE action) {
    signal(SIGCHLD, action);
    int st = -1;
    pid_t got;
    {
        SigchldDefault chld;
        pid_t kid = fork();
        if (kid == 0) _exit(7);
        while ((got = waitpid(kid, &st, 0)) < 0 && errno == EINTR) {
        }
        if (got != kid || !WIFEXITED(st) || WEXITSTATUS(st) != 7) return 1;
    }
    struct sigaction now;
    sigaction(SIGCHLD, nullptr, &now);
    return now.sa_handler == action ? 0 : 2;
}

}  // namespace

TEST(SignalsGuards, SigchldAtItsDefaultWhileAChildIsWaitedFor) {
    for (SIGFUNCTYPE action : {SIG_IGN, SIG_DFL, onChld}) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) _exit(sigchldRun(action));
        int st = -1;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 0);
    }
}

// A write into a pipe nobody reads fails with EPIPE while SIGPIPE is held
// back, and the signal it raised is taken back; one that was pending before
// stays pending. SIGPIPE has its default action: a leak would end the child.
TEST(SignalsGuards, SigpipeHoldTurnsTheSignalIntoEpipe) {
    for (bool pendingBefore : {false, true}) {
        SCOPED_TRACE(pendingBefore ? "pending before" : "none pending");
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL);
            sigset_t pipeSet;
            sigemptyset(&pipeSet);
            sigaddset(&pipeSet, SIGPIPE);
            if (pendingBefore) {
                sigprocmask(SIG_BLOCK, &pipeSet, nullptr);
                raise(SIGPIPE);
            }
            int fds[2];
            if (pipe(fds) != 0) _exit(10);
            close(fds[0]);
            ssize_t n;
            int err;
            {
                SigpipeHold hold;
                n = hold.wrote(fds[1], write(fds[1], "x", 1), 1);
                err = errno;
            }
            if (n != -1 || err != EPIPE) _exit(1);
            sigset_t pending;
            sigpending(&pending);
            if ((sigismember(&pending, SIGPIPE) == 1) != pendingBefore) _exit(2);
            _exit(0);
        }
        int st = -1;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st);
        EXPECT_EQ(WEXITSTATUS(st), 0);
    }
}

namespace {

// How a forked child that runs body and exits with its result ended: "exit
// N" or "signal N".
std::string endOfChild(int (*body)()) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int st = -1;
    if (waitpid(pid, &st, 0) != pid) return "not waited for";
    return WIFEXITED(st) ? "exit " + std::to_string(WEXITSTATUS(st)) : "signal " + std::to_string(WTERMSIG(st));
}

volatile sig_atomic_t g_pipeSignals = 0;
void onPipe(int) { g_pipeSignals = g_pipeSignals + 1; }

// In a forked child, with a handler counting SIGPIPE: a guarded write that
// fills a pipe waits for room while another process sends SIGPIPE, then
// reads all of it; the write goes in whole and the signal, not the write's,
// reaches the handler once the guard ends. A write to the pipe once its
// reader is gone fails with EPIPE and its own signal is taken back. 0 when
// all went so, else the step that did not.
int sigpipeSentDuringAWrite() {
    signal(SIGPIPE, onPipe);
    int p[2];
    if (pipe(p) != 0) return 10;
    const int room = fcntl(p[1], F_GETPIPE_SZ);
    if (room <= 0) return 11;
    const std::string block(static_cast<size_t>(room) * 4, 'x');
    const pid_t parent = getpid();
    pid_t reader = fork();
    if (reader == 0) {
        close(p[1]);
        // The pipe full: the write waits for room.
        for (int queued = 0; queued < room;) {
            if (ioctl(p[0], FIONREAD, &queued) != 0) _exit(1);
            usleep(1000);
        }
        kill(parent, SIGPIPE);
        char buf[4096];
        size_t got = 0;
        // All of the block (the writer keeps its end for one more write).
        for (ssize_t n; got < block.size() && (n = read(p[0], buf, sizeof buf)) > 0;)
            got += static_cast<size_t>(n);
        _exit(got == block.size() ? 0 : 2);
    }
    close(p[0]);
    ssize_t n;
    {
        SigpipeHold hold;
        n = hold.wrote(p[1], write(p[1], block.data(), block.size()), block.size());
        if (g_pipeSignals != 0) return 12;
    }
    if (n != static_cast<ssize_t>(block.size())) return 13;
    if (g_pipeSignals != 1) return 14;
    int st = -1;
    if (waitpid(reader, &st, 0) != reader || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return 15;
    int err = 0;
    {
        SigpipeHold hold;
        n = hold.wrote(p[1], write(p[1], "x", 1), 1);
        err = errno;
    }
    if (n != -1 || err != EPIPE) return 16;
    return g_pipeSignals == 1 ? 0 : 17;
}

}  // namespace

TEST(SignalsGuards, SigpipeHoldKeepsASignalItsWriteDidNotRaise) {
    EXPECT_EQ(endOfChild(sigpipeSentDuringAWrite), "exit 0");
}

namespace {

// In a forked child with SIGCHLD ignored: another child of the caller ends
// while the guard stands and the guard's own child is waited for; once the
// guard ends, that other child is no zombie. 0 when so, else the step that
// went wrong.
int sigchldOtherChildEndsUnderTheGuard() {
    signal(SIGCHLD, SIG_IGN);
    int go[2];
    if (pipe(go) != 0) return 10;
    pid_t other = fork();
    if (other == 0) {
        char c;
        close(go[1]);
        while (read(go[0], &c, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(go[0]);
    {
        SigchldDefault chld;
        pid_t kid = fork();
        if (kid == 0) _exit(7);
        close(go[1]);
        // The other child has ended; WNOWAIT leaves it unreaped.
        siginfo_t info;
        if (waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT) != 0) return 11;
        int st = -1;
        if (waitpid(kid, &st, 0) != kid || !WIFEXITED(st) || WEXITSTATUS(st) != 7) return 12;
    }
    // A zombie still takes a signal; a reaped child is gone.
    if (kill(other, 0) == 0) return 13;
    return errno == ESRCH ? 0 : 14;
}

}  // namespace

TEST(SignalsGuards, SigchldGuardLeavesNoZombieOfTheCallersOtherChildren) {
    EXPECT_EQ(endOfChild(sigchldOtherChildEndsUnderTheGuard), "exit 0");
}

namespace {

// In a forked child: a child of the caller ends (a zombie under the default
// action), then the caller sets "ignore" and one guarded child is waited
// for; the earlier child's status is still the caller's to take. 0 when so,
// else the step that went wrong.
int sigchldEarlierZombieStaysTheCallers() {
    signal(SIGCHLD, SIG_DFL);
    pid_t earlier = fork();
    if (earlier == 0) _exit(7);
    siginfo_t info;
    if (waitid(P_PID, static_cast<id_t>(earlier), &info, WEXITED | WNOWAIT) != 0) return 10;
    signal(SIGCHLD, SIG_IGN);
    {
        SigchldDefault chld;
        pid_t kid = fork();
        if (kid == 0) _exit(3);
        int st = -1;
        if (waitpid(kid, &st, 0) != kid || !WIFEXITED(st) || WEXITSTATUS(st) != 3) return 11;
    }
    int st = -1;
    if (waitpid(earlier, &st, 0) != earlier) return 12;
    return WIFEXITED(st) && WEXITSTATUS(st) == 7 ? 0 : 13;
}

}  // namespace

TEST(SignalsGuards, SigchldGuardLeavesAnEarlierZombieToItsParent) {
    EXPECT_EQ(endOfChild(sigchldEarlierZombieStaysTheCallers), "exit 0");
}
