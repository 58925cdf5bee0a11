// The daemon debugging sub-commands of qzctl: debug and timing settings of the
// master batch daemon (hbddebug, hbdtime), the hosts' batch daemons
// (nbddebug, nbdtime), the scheduler (schddebug, schdtime) and the global
// policy daemon (grldebug, grltime).
//
// Handlers as admin_shell.h describes them. "Command denied." refusals of a
// value return -1; option errors -2.
#pragma once

#include "base/wire/xdr_prim.h"

// Room of the class-name list; names that would not fit are not added.
#define DEBUG_CLASS_LIST_SIZE 10752

// The eight debug and timing sub-commands; `kind` is the debug request's
// operation (1, 2, 3, 4, 9, 10, 13, 14; any other gives -2).
int daemonDebugCmd(int argc, char **argv, int kind);

// Stores the -f value of a debug or performance-log request in its log file
// field (cut at 1023 characters). false after printing "Command denied."
// for a name mixing "/" and "\" or one ending in either.
bool setDebugLogFile(debugReq *req, const char *name);

// diagnose: job diagnostics for pending jobs named by job identifiers (the
// index ranges of an array written out in full), or, with -c query, the
// master's logging of query requests started (-f file, -d minutes) or
// stopped (-o).
int diagnoseCmd(int argc, char **argv, int opCode);
