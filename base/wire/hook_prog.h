// The site's hook programs: the submission filters "esift" and "mesift", the
// execution wrapper "ewrap" and the group membership program "egather", all
// found in VQD_SERVERDIR (or a given directory). A common runner starts a
// program as a given product user and collects everything it writes on its
// standard output; the entry points below locate, start and feed the single
// programs.
//
// Programs are started with exec and an argument vector, never through a
// shell. Every program inherits the caller's environment. No handler for
// child-exit signals is installed: each entry point reaps its own child with a
// blocking wait, and there is no time-out.
#pragma once

#include "base/wire/xdr_prim.h"

// Runs argv[0] (searched on the command path) with the vector `argv` as the
// product user `user`, and returns 0 with the whole standard output in *out
// (len bytes followed by a NUL; data null when there was none; the caller
// frees data), or -1 with *out empty. vqerrno: that of getOSUid_ when the user
// is unknown; 76 no pipe; 75 no fork; 23 no memory (the child is killed and
// reaped). When VQB_SUB_ABORT_VALUE is set, a program that exits with that
// code or dies by a signal fails the run (-1, output dropped, vqerrno
// unchanged); every other exit counts as success. A program that cannot be
// started (identity switch or exec failed) fails the run: -1 with vqerrno 53,
// errno telling why, and an error line.
int getEData(lenData *out, char **argv, const char *user);

// getEData as the calling user (getVQDUser_); -1 when that user has no
// product name.
int runEClient_(lenData *out, char **argv);

// Runs "esift" ("mesift") as the calling user and returns its output in *out.
// Directory null: VQD_SERVERDIR/esift without arguments; empty: ./esift, the
// file checked in the current directory and never one found on the command
// path, with "-r"; otherwise <dir>/esift with "-r". 0 after a run; -1 with vqerrno 77
// when the program file is missing; -2 when the run failed.
int runEsift_(lenData *out, const char *dir);
int runMEsift_(lenData *out, const char *dir);

// Runs "ewrap" with the data block on its standard input. Option "-r" is
// remote mode: <dir>/ewrap (./ewrap for an empty directory) with "-r";
// any other option: VQD_SERVERDIR/ewrap without arguments. The wrapper runs as
// VQD_EWRAP_USER of the sudoers file, else the user named by VQDUSER, else the
// user named by USER (in a privileged run, where the invoker's environment
// chooses nothing, the real user), in a process group of its own, with default signal
// handlers, no descriptors beyond 0-2 and, when started by root, without the
// dynamic loader's variables. `id` names the job or task in log lines. 0 once
// the wrapper has ended (a short write of the block is logged unless the
// option is "-p", and the caller survives a wrapper that stops reading); -1
// with vqerrno 77 (program missing), 76 (no pipe) or 75 (no fork).
int runEwrap_(const char *option, int id, lenData *data, const char *dir);

// Runs "VQD_SERVERDIR/egather <option> <group>" and returns its output as a
// new text that the caller frees, or null (also for an empty output). Runs as
// the product user of the numeric id VQB_MANAGERID when the real user is root
// and that variable is set, else as the calling user. When the program is
// missing and `errText` is given, *errText receives a new text "Checking file
// <path>, <reason>" that the caller frees.
char *runEGather_(const char *option, const char *group, char **errText);

