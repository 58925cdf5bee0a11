// The batch pseudo-signals: negative signal values that stand for
// job-control actions. Job messages carry them and the configuration files
// name them; their names, default signals and tests are with the batch
// configuration library's signal names.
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
