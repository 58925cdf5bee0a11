// Log masks and log classes: turns the configured level name (VQD_LOG_MASK,
// RUK_LOG_MASK, ...) into the bit set of levels the logging module writes,
// and the configured class words (LC_TRACE, LC2_SCHMOD_FCFS, ...) into the
// class bits and flag slots that code tests before writing debug messages.
#pragma once

// Number of flag bytes behind `logclassArray`.
#define LOG_CLASS_SLOTS 1024

// Class bits of `logclass`: bit value of each LC_ word (its LC2_ twin has the
// same effect). Some words share a bit and differ only in their flag slot.
#define LC_SCHED 0x00000001
#define LC_EXEC 0x00000002
#define LC_TRACE 0x00000004
#define LC_COMM 0x00000008
#define LC_XDR 0x00000010
#define LC_CHKPNT 0x00000020
#define LC_FILE 0x00000080
#define LC_AFS 0x00000100
#define LC_AUTH 0x00000200
#define LC_HANG 0x00000400
#define LC_FARLINK 0x00000800
#define LC_SIGNAL 0x00001000
#define LC_DCE 0x00002000
#define LC_WTM 0x00004000
#define LC_MEMORY 0x00004000
#define LC_SYS 0x00008000
#define LC_JLIMIT 0x00010000
#define LC_FAIR 0x00020000
#define LC_PREEMPT 0x00040000
#define LC_PEND 0x00080000
#define LC_XEVENTD 0x00100000
#define LC_LOADINDX 0x00200000
#define LC_RESOURCE 0x00200000
#define LC_JGRP 0x00400000
#define LC_JARRAY 0x00800000
#define LC_MPI 0x01000000
#define LC_EKIO 0x02000000
#define LC_M_LOG 0x04000000
#define LC_RESREQ 0x04000000
#define LC_PERFM 0x08000000
#define LC_EVLOG 0x10000000
#define LC_ADVRSV 0x10000000
#define LC_HPC 0x20000000
#define LC_SEATBRK 0x40000000
#define LC_XDRVERSION ((int)0x80000000u)

// Flag slots of `logclassArray`: the index of each LC2_ word's flag byte (its
// LC_ twin sets the same slot).
#define LC2_SCHED 1
#define LC2_EXEC 2
#define LC2_TRACE 3
#define LC2_COMM 4
#define LC2_XDR 5
#define LC2_CHKPNT 6
#define LC2_FILE 9
#define LC2_AFS 10
#define LC2_AUTH 11
#define LC2_HANG 12
#define LC2_FARLINK 13
#define LC2_SIGNAL 14
#define LC2_DCE 15
#define LC2_WTM 16
#define LC2_MEMORY 17
#define LC2_SYS 18
#define LC2_JLIMIT 19
#define LC2_FAIR 20
#define LC2_PREEMPT 21
#define LC2_PEND 22
#define LC2_XEVENTD 23
#define LC2_LOADINDX 24
#define LC2_RESOURCE 25
#define LC2_JGRP 26
#define LC2_JARRAY 27
#define LC2_MPI 28
#define LC2_EKIO 29
#define LC2_M_LOG 30
#define LC2_PERFM 31
#define LC2_EVLOG 32
#define LC2_HPC 33
#define LC2_SEATBRK 34
#define LC2_XDRVERSION 35
#define LC2_ADVRSV 37
#define LC2_RESREQ 38
#define LC2_USER1 39
#define LC2_USER2 40
#define LC2_SCHMOD_DEFAULT 41
#define LC2_SCHMOD_FCFS 42
#define LC2_SCHMOD_FAIRSHARE 43
#define LC2_SCHMOD_LIMIT 44
#define LC2_SCHMOD_PARALLEL 45
#define LC2_SCHMOD_RESERVE 46
#define LC2_SCHMOD_FL 47
#define LC2_SCHMOD_PREEMPTION 48
#define LC2_SCHMOD_ADVRSV 49
#define LC2_SCHMOD_PS 50
#define LC2_SCHMOD_APS 51
#define LC2_SCHMOD_CPUSET 52
#define LC2_GUARANTEE 53
#define LC2_INTERNAL_TEST 54
#define LC2_LIVECONF 55
#define LC2_PERFTIME 56
#define LC2_FL_RESOURCE 57
#define LC2_KRB 59
#define LC2_VC 60
#define LC2_CGROUP 61
#define LC2_TOPOLOGY 62
#define LC2_AFFINITY 63
#define LC2_VQD_WV 64
#define LC2_G_FAIR 65
#define LC2_HOST_POWER 66
#define LC2_FANOUT 67
#define LC2_QZLAUNCH 68

// The class bits switched on by the last getLogClass_ (0 before).
extern int logclass;
// LOG_CLASS_SLOTS flag bytes, one per class word: '1' when the word was given
// to the last getLogClass_, 0 otherwise. Never null.
extern char *logclassArray;
// The timing level given to the last getLogClass_ (0 when none).
extern int timinglevel;

// The mask of a level name: all levels up to and including it. A null name
// gives 31 (LOG_WARNING). LOG_TRACE gives 255; any other unknown name gives
// 31. For those two, *msg points to a text explaining the choice (in a buffer
// of this module, overwritten by the next call); otherwise *msg is null.
// `msg` may be null when the caller does not want the text.
int getLogMask(char **msg, const char *name);

// Sets the logging module's mask and the system log's priority mask to
// `mask`; returns the system log's previous mask.
int vq_setlogmask(int mask);

// 1 when `name` is one of the eleven level names LOG_EMERG ... LOG_DEBUG3,
// else 0 (also for null and LOG_TRACE).
int isLogMaskValid(const char *name);

// 1 when the current mask, as a signed int, is at least 2^(level+1) - 1.
int checkLogMask(int level);

// The current mask (0 until a log open or vq_setlogmask sets it).
int getCurLogMask(void);

// Sets `timinglevel` from `timing` (when it is an integer text), and
// `logclass` and the flags of `logclassArray` from the blank-separated class
// words of `classes`; unknown words are ignored. Passes the bits on to the
// name service. Returns 0.
int getLogClass_(const char *classes, const char *timing);

// The current class bits.
int getCurLogClass(void);

// Sets the current mask without touching the system log (the log open does
// this; the system log gets the mask when the module switches to it).
void setCurLogMask_(int mask);

// Puts masks and classes back to their start state (for the clean-up and
// for tests).
void resetLogMask_(void);
