#include "base/runtime/signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/runtime/str_util.h"

// Portable numbers 1 … 15 are the classic local numbers; from 16 on each
// entry is this host's signal of the same name. Linux has no SIGEMT, so
// portable 7 maps to no local signal (0) and getSigVal("EMT") gives 0; IOT
// is not a signal of its own here but the abort signal, SIGABRT.
const int sig_map[NSIG_MAP] = {
    0,         SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, 0,
    SIGFPE,    SIGKILL, SIGBUS,  SIGSEGV, SIGSYS,    SIGPIPE, SIGALRM, SIGTERM,
    SIGSTOP,   SIGTSTP, SIGCONT, SIGCHLD, SIGTTIN,   SIGTTOU, SIGIO,   SIGXCPU,
    SIGXFSZ,   SIGVTALRM, SIGPROF, SIGWINCH, SIGPWR, SIGURG, SIGUSR1, SIGUSR2,
};

const char *const sigSymbol[NSIG_MAP] = {
    "",     "HUP",  "INT",    "QUIT", "ILL",   "TRAP", "IOT",  "EMT",
    "FPE",  "KILL", "BUS",    "SEGV", "SYS",   "PIPE", "ALRM", "TERM",
    "STOP", "TSTP", "CONT",   "CHLD", "TTIN",  "TTOU", "IO",   "XCPU",
    "XFSZ", "VTALRM", "PROF", "WINCH", "PWR", "URG",  "USR1", "USR2",
};

namespace {

// Result buffers of the name look-ups; each call overwrites its own.
struct SignalsState {
    char symbol[30];
    char symbolList[512];
};
SignalsState state;

// Local signals the BSD mask words can speak of.
constexpr int kMaskSignals = 32;

unsigned int firstWord(const sigset_t &set) {
    unsigned int word = 0;
    for (int s = 1; s <= kMaskSignals; s++) {
        if (sigismember(&set, s) == 1) word |= 1u << (s - 1);
    }
    return word;
}

sigset_t setOfWord(unsigned int word) {
    sigset_t set;
    sigemptyset(&set);
    for (int s = 1; s <= kMaskSignals; s++) {
        // Signals the C library keeps for itself are refused; that is fine.
        if (word & (1u << (s - 1))) sigaddset(&set, s);
    }
    return set;
}

SIGFUNCTYPE install(int sig, SIGFUNCTYPE handler, const sigset_t &mask) {
    struct sigaction act {};
    struct sigaction old {};
    act.sa_handler = handler;
    act.sa_mask = mask;
    act.sa_flags = 0;
    if (sigaction(sig, &act, &old) < 0) return SIG_ERR;
    return old.sa_handler;
}

}  // namespace

int sig_encode(int sig) {
    if (sig < 0) return sig;
    for (int i = 0; i < NSIG_MAP; i++) {
        if (sig_map[i] == sig) return i;
    }
    return sig >= NSIG_MAP ? sig : 0;
}

int sig_decode(int sig) {
    if (sig < 0) return sig;
    if (sig < NSIG_MAP) return sig_map[sig];
    if (sig <= 48) return sig;
    return 0;
}

int getSigVal(const char *text) {
    if (text == nullptr || text[0] == '\0') return -1;
    if (isint_(text)) {
        int value = 0;
        std::sscanf(text, "%d", &value);
        return value > 49 ? -1 : value;
    }
    for (int i = 0; i < NSIG_MAP; i++) {
        if (std::strcmp(text, sigSymbol[i]) == 0) return sig_map[i];
        if (std::strncmp(text, "SIG", 3) == 0 && std::strcmp(text + 3, sigSymbol[i]) == 0) {
            return sig_map[i];
        }
    }
    return -1;
}

char *getSigSymbol(int sig) {
    const char *name = (sig < 0 || sig >= NSIG_MAP) ? "UNKNOWN" : sigSymbol[sig];
    std::snprintf(state.symbol, sizeof state.symbol, "%s", name);
    return state.symbol;
}

char *getSigSymbolList(void) {
    size_t used = 0;
    state.symbolList[0] = '\0';
    for (int i = 1; i < NSIG_MAP; i++) {
        int n = std::snprintf(state.symbolList + used, sizeof state.symbolList - used, "%s ", sigSymbol[i]);
        if (n < 0 || static_cast<size_t>(n) >= sizeof state.symbolList - used) break;
        used += static_cast<size_t>(n);
    }
    return state.symbolList;
}

SIGFUNCTYPE Signal_(int sig, SIGFUNCTYPE handler) {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, sig);
    return install(sig, handler, mask);
}

SIGFUNCTYPE Signal_mask(int sig, SIGFUNCTYPE handler, int sig2) {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, sig);
    sigaddset(&mask, sig2);
    return install(sig, handler, mask);
}

SIGFUNCTYPE vq_signal(int sig, SIGFUNCTYPE handler) { return Signal_(sig, handler); }

int blockALL_SIGS_(sigset_t *newMask, sigset_t *oldMask) {
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGTRAP);
    if (newMask != nullptr) *newMask = all;
    return sigprocmask(SIG_BLOCK, &all, oldMask);
}

unsigned int vq_sigmask(int sig) {
    if (sig < 1 || sig > kMaskSignals) return 0;
    return 1u << (sig - 1);
}

unsigned int vq_sigblock(unsigned int mask) {
    sigset_t add = setOfWord(mask);
    sigset_t old;
    sigemptyset(&old);
    sigprocmask(SIG_BLOCK, &add, &old);
    return firstWord(old);
}

unsigned int vq_sigsetmask(unsigned int mask) {
    sigset_t set = setOfWord(mask);
    sigset_t old;
    sigemptyset(&old);
    sigprocmask(SIG_SETMASK, &set, &old);
    return firstWord(old);
}

int BSDsigpause(unsigned int mask) {
    sigset_t set = setOfWord(mask);
    return sigsuspend(&set);
}

SigpipeHold::SigpipeHold() {
    sigset_t pipeSet, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old_);
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
}

ssize_t SigpipeHold::wrote(int fd, ssize_t n, size_t asked) {
    const int saved = errno;
    if (n < 0) {
        if (saved == EPIPE) raised_ = true;
    } else if (static_cast<size_t>(n) < asked) {
        // A short count is also what a signal gives a write that waits for
        // room: the reader being gone (an error on the descriptor) tells
        // the two apart.
        struct pollfd p = {fd, 0, 0};
        if (poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0) raised_ = true;
    }
    errno = saved;
    return n;
}

SigpipeHold::~SigpipeHold() {
    const int saved = errno;
    if (raised_ && !wasPending_) {
        sigset_t pipeSet;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        const struct timespec zero = {0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    errno = saved;
}

SigchldDefault::SigchldDefault() {
    swapped_ = sigaction(SIGCHLD, nullptr, &old_) == 0 && old_.sa_handler == SIG_IGN &&
               (old_.sa_flags & SA_SIGINFO) == 0;
    if (swapped_) {
        // Under "ignore" no child becomes a zombie; one that is there already
        // ended before the caller set it and is still the caller's to wait
        // for, and a reap at the end could not tell it from the others.
        siginfo_t info{};
        earlierZombie_ = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        swapped_ = sigaction(SIGCHLD, &dfl, nullptr) == 0;
    }
}

SigchldDefault::~SigchldDefault() {
    const int saved = errno;
    if (swapped_ && sigaction(SIGCHLD, &old_, nullptr) == 0 && !earlierZombie_) {
        // The caller's other children that ended while the default stood
        // are zombies that "ignore" no longer reaps, and that the caller,
        // under "ignore", never waits for: nobody can have their status.
        // With an earlier zombie standing they stay: a reap of "any child"
        // could take the one the caller still waits for.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    errno = saved;
}
