// The stop handler that a remote task's start installs for SIGTSTP, SIGTTIN
// and SIGTTOU, under a storm of stop signals while the program allocates and
// talks to its I/O server (the stand-in tiospeer). A program of its own: it
// replaces the global operator new to see allocations made inside the
// handler.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/runtime/signals.h"
#include "rexec/remote_task.h"
#include "rexec/tios_control.h"
#include "tests/rexec/rexec_env.h"

namespace {

volatile sig_atomic_t gInHandler = 0;
volatile sig_atomic_t gAllocInHandler = 0;
volatile sig_atomic_t gErrnoChanged = 0;
volatile sig_atomic_t gHandled = 0;
SIGFUNCTYPE gLibHandler = nullptr;

// Runs the library's handler, noting what it allocates and whether errno
// comes back as it was.
void watchHandler(int sig) {
    const int entry = errno;
    errno = EDOM;
    gInHandler = 1;
    gLibHandler(sig);
    gInHandler = 0;
    if (errno != EDOM) gErrnoChanged = 1;
    gHandled = gHandled + 1;
    errno = entry;
}

int countOf(const std::string &text, const std::string &line) {
    int n = 0;
    for (const std::string &l : vqtest::splitLines(text)) n += l == line ? 1 : 0;
    return n;
}

// Continues the child when it stopped itself; true once it has ended, with
// its status in *st.
bool tend(pid_t pid, int *st) {
    pid_t r = waitpid(pid, st, WUNTRACED | WNOHANG);
    if (r == pid && WIFSTOPPED(*st)) kill(pid, SIGCONT);
    return r == pid && !WIFSTOPPED(*st);
}

}  // namespace

void *operator new(size_t n) {
    if (gInHandler) gAllocInHandler = 1;
    void *p = malloc(n != 0 ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void operator delete(void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }

// Every stop signal asks the I/O server to stop (one request each, all
// answered) and stops the process, which the test continues; the handler
// allocates nothing and keeps errno, and the program's own exchanges with
// the I/O server go on undisturbed.
TEST(RemoteTaskStop, StopSignalStormSendsEachRequestAndAllocatesNothing) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
    int ctl[2], res[2];
    ASSERT_EQ(pipe(ctl), 0);
    ASSERT_EQ(pipe(res), 0);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ctl[1]);
        close(res[0]);
        char word[] = "ls";
        char *argv[] = {word, nullptr};
        int rc = 0;
        if (vq_rtaske("hosta", argv, 0, nullptr) != 1) rc = 1;
        struct sigaction sa;
        sigaction(SIGTSTP, nullptr, &sa);
        gLibHandler = sa.sa_handler;
        if (rc == 0 && (gLibHandler == SIG_DFL || gLibHandler == SIG_IGN)) rc = 2;
        if (rc == 0)
            for (int sig : {SIGTSTP, SIGTTIN}) Signal_(sig, watchHandler);
        // Signal to the parent that the storm may start.
        if (write(res[1], "R", 1) != 1) rc = 3;
        int failedSyncs = 0;
        for (int round = 0; rc == 0; round++) {
            std::vector<std::string> churn;
            for (int i = 0; i < 64; i++) churn.emplace_back(static_cast<size_t>(32 + i), 'x');
            if (round % 16 == 0 && vq_tiossync(1) != 0) failedSyncs++;
            struct pollfd p = {ctl[0], POLLIN, 0};
            if (poll(&p, 1, 0) > 0) break;
        }
        std::string out = std::to_string(rc) + " " + std::to_string(gHandled) + " " +
                          std::to_string(gAllocInHandler) + " " + std::to_string(gErrnoChanged) + " " +
                          std::to_string(failedSyncs);
        ssize_t n = write(res[1], out.data(), out.size());
        _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 4);
    }
    close(ctl[0]);
    close(res[1]);
    char ready = 0;
    struct pollfd p = {res[0], POLLIN, 0};
    bool started = poll(&p, 1, 30000) > 0 && read(res[0], &ready, 1) == 1;
    int st = 0;
    bool ended = false;
    for (int i = 0; started && i < 400 && !ended; i++) {
        kill(pid, i % 2 == 0 ? SIGTSTP : SIGTTIN);
        struct timespec nap = {0, 2 * 1000 * 1000};
        nanosleep(&nap, nullptr);
        ended = tend(pid, &st);
    }
    close(ctl[1]);
    for (int i = 0; i < 6000 && !ended; i++) {  // 60 seconds at most
        struct timespec nap = {0, 10 * 1000 * 1000};
        nanosleep(&nap, nullptr);
        ended = tend(pid, &st);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    std::string out;
    char buf[128];
    for (ssize_t n; (n = read(res[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(res[0]);
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended) << "the child did not end";
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    int rc = -1, handled = -1, alloc = -1, errnoChanged = -1, failedSyncs = -1;
    ASSERT_EQ(sscanf(out.c_str(), "%d %d %d %d %d", &rc, &handled, &alloc, &errnoChanged, &failedSyncs), 5) << out;
    EXPECT_EQ(rc, 0);
    EXPECT_GT(handled, 0);
    EXPECT_EQ(alloc, 0) << "the stop handler allocated";
    EXPECT_EQ(errnoChanged, 0) << "the stop handler changed errno";
    EXPECT_EQ(failedSyncs, 0);
    EXPECT_EQ(countOf(e.tiosLog(), "req 7 0"), handled) << e.tiosLog();
}
