/*
 * Translates between pseudo-signal names, their values and the operating-system signals they send
 * by default, using one constant table. A look-up by value goes straight to the row at the negated
 * value, while a look-up by name scans the rows in order. The functions that return text fill
 * static buffers, one shared by the symbol look-ups and one for the exit reason.
 */
#include "batchconf/usershosts/signal_names.h"

#include <climits>
#include <csignal>
#include <cstring>

#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"

namespace {

struct SigRow {
    const char *name;
    int value;
    int defSig;  // the action's default signal
    int term;
    int susp;
};

// Row position must equal the negated value, since rowOf and getVqbSigSymbol index by it. The two
// free rows hold places 26 and 27, so that the thread limit stays at 28.
const SigRow kSigTable[VQB_SIG_NUM] = {
    {"SIG_NULL", SIG_NULL, SIG_NULL, 0, 0},
    {"SIG_CHKPNT", SIG_CHKPNT, SIG_CHKPNT, 0, 0},
    {"SIG_CHKPNT_COPY", SIG_CHKPNT_COPY, SIG_CHKPNT_COPY, 0, 0},
    {"SIG_DELETE_JOB", SIG_DELETE_JOB, SIG_DELETE_JOB, 1, 0},
    {"SIG_SUSP_USER", SIG_SUSP_USER, SIGSTOP, 0, 1},
    {"SIG_SUSP_LOAD", SIG_SUSP_LOAD, SIGSTOP, 0, 1},
    {"SIG_SUSP_PREEMPT", SIG_SUSP_PREEMPT, SIGSTOP, 0, 1},
    {"SIG_SUSP_WINDOW", SIG_SUSP_WINDOW, SIGSTOP, 0, 1},
    {"SIG_SUSP_OTHER", SIG_SUSP_OTHER, SIGSTOP, 0, 1},
    {"SIG_RESUME_USER", SIG_RESUME_USER, SIGCONT, 0, 0},
    {"SIG_RESUME_LOAD", SIG_RESUME_LOAD, SIGCONT, 0, 0},
    {"SIG_RESUME_PREEMPT", SIG_RESUME_PREEMPT, SIGCONT, 0, 0},
    {"SIG_RESUME_WINDOW", SIG_RESUME_WINDOW, SIGCONT, 0, 0},
    {"SIG_RESUME_OTHER", SIG_RESUME_OTHER, SIGCONT, 0, 0},
    {"SIG_TERM_USER", SIG_TERM_USER, SIGKILL, 1, 0},
    {"SIG_TERM_LOAD", SIG_TERM_LOAD, SIGKILL, 1, 0},
    {"SIG_TERM_PREEMPT", SIG_TERM_PREEMPT, SIGKILL, 1, 0},
    {"SIG_TERM_WINDOW", SIG_TERM_WINDOW, SIGKILL, 1, 0},
    {"SIG_TERM_OTHER", SIG_TERM_OTHER, SIGKILL, 1, 0},
    {"SIG_TERM_RUNLIMIT", SIG_TERM_RUNLIMIT, SIGKILL, 1, 0},
    {"SIG_TERM_DEADLINE", SIG_TERM_DEADLINE, SIGKILL, 1, 0},
    {"SIG_TERM_PROCESSLIMIT", SIG_TERM_PROCESSLIMIT, SIGKILL, 1, 0},
    {"SIG_TERM_FORCE", SIG_TERM_FORCE, SIGKILL, 1, 0},
    {"SIG_KILL_REQUEUE", SIG_KILL_REQUEUE, SIG_KILL_REQUEUE, 1, 0},
    {"SIG_TERM_CPULIMIT", SIG_TERM_CPULIMIT, SIGKILL, 1, 0},
    {"SIG_TERM_MEMLIMIT", SIG_TERM_MEMLIMIT, SIGKILL, 1, 0},
    {"SIG_NULL", SIG_NULL, SIG_NULL, 0, 0},  // free row
    {"SIG_NULL", SIG_NULL, -27, 0, 0},       // free row
    {"SIG_TERM_THREADLIMIT", SIG_TERM_THREADLIMIT, SIGKILL, 1, 0},
    {"SIG_TERM_SWAPLIMIT", SIG_TERM_SWAPLIMIT, SIGKILL, 1, 0},
    {"SIG_TERM_CTRL_PID", SIG_TERM_CTRL_PID, SIGKILL, 1, 0},
};

// Rows the name and symbol look-ups search.
const int kNamedRows = 30;

// Exit reason of the event log for a job killed at its run limit.
const int kExitRunLimit = 5;

char symbolBuf[40];
char internalSigBuf[16];

// The row of a pseudo-signal value that has an action (-30 .. -1), or null.
const SigRow *rowOf(int value) {
    // Keeps the negated index between 1 and 30; -31 gives null.
    if (value >= 0 || value < SIG_TERM_CTRL_PID) return nullptr;
    return &kSigTable[-value];
}

}  // namespace

int sigNameToValue_(const char *name) {
    if (name == nullptr || name[0] == '\0') return INT_MAX;
    // Operating-system names win; the table is tried only when getSigVal finds nothing positive.
    int sig = getSigVal(name);
    if (sig > 0) return sig;
    // The scan ends before row 30, so SIG_TERM_CTRL_PID is not found here.
    for (int i = 0; i < kNamedRows; i++) {
        if (strcmp(kSigTable[i].name, name) == 0) return kSigTable[i].value;
    }
    return INT_MAX;
}

char *getVqbSigSymbol(int value) {
    if (value >= 0) {
        sstrncpy(symbolBuf, getSigSymbol(value), sizeof(symbolBuf));
    } else if (value >= -(kNamedRows - 1)) {
        sstrncpy(symbolBuf, kSigTable[-value].name, sizeof(symbolBuf));
    } else {
        sstrncpy(symbolBuf, "UNKNOWN", sizeof(symbolBuf));
    }
    return symbolBuf;
}

int getDefSigValue_(int value, const char *action) {
    // Values -1 to -3, -23 and -27 are left out; their rows give the value itself as default, so
    // returning it unchanged agrees with the table.
    bool hasDefault = (value >= -30 && value <= -28) || (value >= -26 && value <= -24) ||
                      (value >= -22 && value <= -4);
    if (!hasDefault) return value;
    // The ranges above lie within -30 to -4, so rowOf finds a row. For example, -4 without an
    // action gives SIGSTOP.
    if (action == nullptr || action[0] == '\0') return rowOf(value)->defSig;
    int sig = sigNameToValue_(action);
    if (sig == INT_MAX || sig == SIG_CHKPNT || sig == SIG_CHKPNT_COPY) return value;
    return sig;
}

int isSigTerm(int value) {
    // Comparing the row's value with the argument rejects the free rows: -26 reaches row 26, whose
    // value is SIG_NULL, and gives 0.
    const SigRow *row = rowOf(value);
    return row != nullptr && row->value == value ? row->term : 0;
}

int isSigSusp(int value) {
    const SigRow *row = rowOf(value);
    return row != nullptr && row->value == value ? row->susp : 0;
}

char *isVQDInternalSig(int exitReason) {
    if (exitReason != kExitRunLimit) return nullptr;
    sstrncpy(internalSigBuf, "TERM_RUNLIMIT", sizeof(internalSigBuf));
    return internalSigBuf;
}

int terminateWhen_(const int *actions, const char *word) {
    if (actions == nullptr || word == nullptr) return 0;
    int sig;
    if (strcmp(word, "WINDOW") == 0) {
        sig = SIG_SUSP_WINDOW;
    } else if (strcmp(word, "USER") == 0) {
        sig = SIG_SUSP_USER;
    } else if (strcmp(word, "LOAD") == 0) {
        sig = SIG_SUSP_LOAD;
    } else if (strcmp(word, "PREEMPT") == 0) {
        sig = SIG_SUSP_PREEMPT;
    } else {
        return 0;
    }
    // The highest index used is 7, for WINDOW, so the array needs at least eight entries.
    return actions[-sig] != 0 ? 1 : 0;
}
