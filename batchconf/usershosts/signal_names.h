// Batch pseudo-signals: negative numbers that stand for job-control actions
// (suspend, resume or terminate a job for a reason, checkpoint, delete,
// requeue). Configuration files name them, the event log and the daemons
// carry their values; this module holds their names, the operating-system
// signal each action sends by default, and the tests built on them.
#pragma once

#include "batch/jobmsg/pseudo_signals.h"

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
