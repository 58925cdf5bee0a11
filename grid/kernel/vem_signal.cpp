#include "grid/kernel/vem_signal.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Stands for a signal the system does not define; equals no real signal.
const int kNoSignal = INT_MIN;

#ifdef SIGEMT
const int kSigEmt = SIGEMT;
#else
const int kSigEmt = kNoSignal;
#endif
#ifdef SIGLOST
const int kSigLost = SIGLOST;
#else
const int kSigLost = kNoSignal;
#endif
#ifdef SIGPWR
const int kSigPwr = SIGPWR;
#else
const int kSigPwr = kNoSignal;
#endif
#ifdef SIGIO
const int kSigIo = SIGIO;
#else
const int kSigIo = kNoSignal;
#endif

struct SigEntry {
    int local;
    const char *name;
    const char *shortName;
};

const int kSigTableSize = 33;

const SigEntry kSigTable[kSigTableSize] = {
    {0, "", ""},
    {SIGHUP, "SIGHUP", "HUP"},
    {SIGINT, "SIGINT", "INT"},
    {SIGQUIT, "SIGQUIT", "QUIT"},
    {SIGILL, "SIGILL", "ILL"},
    {SIGTRAP, "SIGTRAP", "TRAP"},
    {SIGIOT, "SIGIOT", "IOT"},
    {kSigEmt, "SIGEMT", "EMT"},
    {SIGFPE, "SIGFPE", "FPE"},
    {SIGKILL, "SIGKILL", "KILL"},
    {SIGBUS, "SIGBUS", "BUS"},
    {SIGSEGV, "SIGSEGV", "SEGV"},
    {SIGSYS, "SIGSYS", "SYS"},
    {SIGPIPE, "SIGPIPE", "PIPE"},
    {SIGALRM, "SIGALRM", "ALRM"},
    {SIGTERM, "SIGTERM", "TERM"},
    {SIGSTOP, "SIGSTOP", "STOP"},
    {SIGTSTP, "SIGTSTP", "TSTP"},
    {SIGCONT, "SIGCONT", "CONT"},
    {SIGCHLD, "SIGCHLD", "CHLD"},
    {SIGTTIN, "SIGTTIN", "TTIN"},
    {SIGTTOU, "SIGTTOU", "TTOU"},
    {kSigIo, "SIGIO", "IO"},
    {SIGXCPU, "SIGXCPU", "XCPU"},
    {SIGXFSZ, "SIGXFSZ", "XFSZ"},
    {SIGVTALRM, "SIGVTALRM", "VTALRM"},
    {SIGPROF, "SIGPROF", "PROF"},
    {SIGWINCH, "SIGWINCH", "WINCH"},
    {kSigPwr, "SIGPWR", "PWR"},
    {kSigLost, "SIGLOST", "LOST"},
    {SIGURG, "SIGURG", "URG"},
    {SIGUSR1, "SIGUSR1", "USR1"},
    {SIGUSR2, "SIGUSR2", "USR2"},
};

}  // namespace

int vem_encodesig(int sig) {
    if (sig < 0) return sig;
    for (int i = 0; i < kSigTableSize; i++)
        if (kSigTable[i].local == sig) return i;
    return sig < kSigTableSize ? 0 : sig;
}

int vem_decodesig(int sig) {
    if (sig < 0) return sig;
    if (sig < kSigTableSize) return kSigTable[sig].local == kNoSignal ? 0 : kSigTable[sig].local;
    return sig < 49 ? sig : 0;
}

int vem_getsignal(const char *text) {
    if (text == nullptr || *text == '\0') return -1;
    char *end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (end != text && *end == '\0') {
        if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return -1;
        return static_cast<int>(value);
    }
    for (const SigEntry &e : kSigTable) {
        if (e.local == kNoSignal) continue;
        if (strcmp(e.shortName, text) == 0 || strcmp(e.name, text) == 0) return e.local;
    }
    return -1;
}

const char *vem_getsigname(int sig) {
    if (sig < 0 || sig >= kSigTableSize) return "UNKNOWN";
    return kSigTable[sig].name;
}
