// Portable signals: jobs are signalled across hosts of different kinds, so
// signals travel as portable numbers (the index of each signal in one fixed
// table) and are translated to local numbers at each end. Also the reliable
// installation of handlers, blocking of all signals around critical sections
// and BSD-style mask calls for older code.
#pragma once

#include <csignal>
#include <cstddef>

#include <sys/types.h>

// Number of portable signals.
#define NSIG_MAP 32

typedef void (*SIGFUNCTYPE)(int);

// Local signal number of each portable number (0 where this host has none).
extern const int sig_map[NSIG_MAP];
// Name of each portable signal without the "SIG" prefix; entry 0 is empty.
extern const char *const sigSymbol[NSIG_MAP];

// Portable number of a local signal. Negative numbers come back unchanged; a
// number not in the table comes back unchanged when it is 32 or more and as 0
// below 32.
int sig_encode(int sig);
// Local signal of a portable number. Negative numbers and 32 … 48 come back
// unchanged; 49 and above give 0.
int sig_decode(int sig);
// Local signal named by a text: a decimal number up to 49 (taken as a local
// number, not translated), or a table name with or without "SIG", compared
// case-sensitively. -1 for a null or empty text and for anything else.
int getSigVal(const char *text);
// Name of a portable number in a buffer of this module that the next call
// overwrites: "" for 0, "UNKNOWN" for a negative number or 32 and above.
char *getSigSymbol(int sig);
// The names of portable numbers 1 … 31 in table order, each followed by one
// blank, in a buffer of this module that the next call overwrites.
char *getSigSymbolList(void);

// Installs a handler with sigaction: no flags (interrupted calls are not
// restarted, the handler stays installed) and the signal itself blocked while
// the handler runs. Returns the previous handler, or SIG_ERR.
SIGFUNCTYPE Signal_(int sig, SIGFUNCTYPE handler);
// As Signal_, with `sig2` blocked as well while the handler runs.
SIGFUNCTYPE Signal_mask(int sig, SIGFUNCTYPE handler, int sig2);
// The library's replacement of the standard `signal` entry point, with the
// semantics of Signal_. It does not take the C library's name: callers that
// want this behaviour call it by its own name.
SIGFUNCTYPE vq_signal(int sig, SIGFUNCTYPE handler);

// Blocks every signal except SIGTRAP (this host has no SIGEMT to leave out):
// `newMask` receives the set that was added, `oldMask` the previous mask,
// which the caller restores afterwards. Returns the sigprocmask result.
int blockALL_SIGS_(sigset_t *newMask, sigset_t *oldMask);

// BSD mask words: bit s-1 stands for signal s, for signals 1 … 32 only. They
// carry the library's own names because the C library already declares
// sigmask, sigblock and sigsetmask.
//
// The mask word of one signal (0 outside 1 … 32).
unsigned int vq_sigmask(int sig);
// Adds the signals of the word to the blocked signals; returns the first word
// of the previous mask.
unsigned int vq_sigblock(unsigned int mask);
// Replaces the blocked signals by those of the word (signals above 32 end up
// unblocked); returns the first word of the previous mask.
unsigned int vq_sigsetmask(unsigned int mask);
// Waits for a signal with the mask set to the signals of the word; returns -1.
int BSDsigpause(unsigned int mask);

// Holds SIGPIPE back from the calling thread for the life of the guard, so
// that a write to a pipe or socket whose reader went away fails with EPIPE
// instead of ending the process. The guarded write tells the guard how it
// ended (wrote): only a write that raised the signal itself, one that failed
// with EPIPE or came back short as its reader went, has a SIGPIPE taken back
// before the thread's mask is restored, and not even then when one was
// pending already (that one stays the caller's). A SIGPIPE sent to the
// process or the thread while the write waited stays pending and is
// delivered when the mask is restored. errno is kept across the restore.
class SigpipeHold {
public:
    SigpipeHold();
    ~SigpipeHold();
    SigpipeHold(const SigpipeHold &) = delete;
    SigpipeHold &operator=(const SigpipeHold &) = delete;

    // The guarded write's result n for `asked` bytes on fd: a failure with
    // EPIPE, or a short count with fd's reader gone, raised SIGPIPE. May be
    // called after each write of a loop. Returns n; errno is kept.
    ssize_t wrote(int fd, ssize_t n, size_t asked);

private:
    sigset_t old_;
    bool wasPending_;
    bool raised_ = false;
};

// While a child's exit status is waited for, SIGCHLD must have its default
// action: an "ignore" inherited across exec has the system reap the children
// itself, and the wait then fails with ECHILD. For the life of the guard the
// default action (empty mask, no flags) replaces an "ignore" installed
// without SA_SIGINFO; the caller's action comes back at its end, and the
// children that ended meanwhile (the caller's others, which under "ignore"
// nobody waits for) are reaped then. A child that was a zombie already when
// the guard was made (it ended before the caller set "ignore") stays its
// parent's to wait for: with one standing, nothing is reaped, and the
// caller's others that ended meanwhile stay zombies until the caller's next
// wait for any child. Any other action is left alone. Made before the child
// starts, ended after the wait.
class SigchldDefault {
public:
    SigchldDefault();
    ~SigchldDefault();
    SigchldDefault(const SigchldDefault &) = delete;
    SigchldDefault &operator=(const SigchldDefault &) = delete;

private:
    struct sigaction old_;
    bool swapped_;
    bool earlierZombie_ = false;  // a child had ended unwaited for before the swap
};
