// Batch pseudo-signals: negative numbers that stand for job-control actions
// (suspend, resume or terminate a job for a reason, checkpoint, delete,
// requeue). Configuration files name them, the event log and the daemons
// carry their values; this module holds their names, the operating-system
// signal each action sends by default, and the tests built on them.
#pragma once

#define SIG_NULL -65535
#define SIG_CHKPNT -1
#define SIG_CHKPNT_COPY -2
#define SIG_DELETE_JOB -3
#define SIG_SUSP_USER -4
#define SIG_SUSP_LOAD -5
#define SIG_SUSP_PREEMPT -6
#define SIG_SUSP_WINDOW -7
#define SIG_SUSP_OTHER -8
#define SIG_RESUME_USER -9
#define SIG_RESUME_LOAD -10
#define SIG_RESUME_PREEMPT -11
#define SIG_RESUME_WINDOW -12
#define SIG_RESUME_OTHER -13
#define SIG_TERM_USER -14
#define SIG_TERM_LOAD -15
#define SIG_TERM_PREEMPT -16
#define SIG_TERM_WINDOW -17
#define SIG_TERM_OTHER -18
#define SIG_TERM_RUNLIMIT -19
#define SIG_TERM_DEADLINE -20
#define SIG_TERM_PROCESSLIMIT -21
#define SIG_TERM_FORCE -22
#define SIG_KILL_REQUEUE -23
#define SIG_TERM_CPULIMIT -24
#define SIG_TERM_MEMLIMIT -25
#define SIG_TERM_THREADLIMIT -28
#define SIG_TERM_SWAPLIMIT -29
#define SIG_TERM_CTRL_PID -30

// Rows of the pseudo-signal table (rows 26 and 27 are free and repeat
// SIG_NULL; the name look-ups search rows 0 to 29 only).
#define VQB_SIG_NUM 31

// The signal number of an operating-system signal name or number when that is
// positive; else the value of the pseudo-signal of that exact name; 2147483647
// for a null or empty name and for anything else.
int sigNameToValue_(const char *name);

// The name of a signal value in a buffer the next call overwrites: the
// operating-system name for 0 and above, the pseudo-signal's name for -1 to
// -29, "UNKNOWN" otherwise.
char *getVqbSigSymbol(int value);

// The signal to send for a pseudo-signal: without an action text the
// action's default, with one the signal it names (an action that is no
// signal, SIG_CHKPNT or SIG_CHKPNT_COPY keeps the value). Values outside the
// actions that have a default come back unchanged.
int getDefSigValue_(int value, const char *action);

// 1 for the terminating pseudo-signals (-30 to -28, -25 to -14, -3).
int isSigTerm(int value);
// 1 for the suspending pseudo-signals (-8 to -4).
int isSigSusp(int value);

// "TERM_RUNLIMIT" (in a buffer the next call overwrites) for the event log's
// exit reason 5, the run limit; null for any other reason.
char *isVQDInternalSig(int exitReason);

// 1 when the queue's job-control action array (indexed by the negated
// pseudo-signal) has an action for the suspend reason named by `word`:
// "WINDOW", "USER", "LOAD" or "PREEMPT" (case-sensitive); 0 otherwise.
int terminateWhen_(const int *actions, const char *word);
