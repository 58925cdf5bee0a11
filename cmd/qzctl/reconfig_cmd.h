// Reconfiguration, master restart and configuration check: the sub-commands
// reconfig, ckconfig and hbdrestart of qzctl (one handler in three modes),
// and the check they run first.
//
// The check does not read the configuration itself: it runs the daemon's own
// program, "$RUK_SERVERDIR/<daemon>", in check mode (the single argument
// "-C", RECONFIG_CHECK=TRUE in its environment) as the invoking user, and
// turns the program's exit code into a verdict: 0 no errors, 254 warnings
// only, 255 fatal errors, 248 the program did not start.
#pragma once

// Modes of qzreload, as the dispatcher passes them.
#define RECONF_MODE_RESTART 0   // hbdrestart
#define RECONF_MODE_RECONFIG 1  // reconfig
#define RECONF_MODE_CHECK 2     // ckconfig

// Daemon kinds of the check: the program run and the keys it needs.
#define CKCONF_KIO 1     // "/kio": all five keys
#define CKCONF_HBD 2     // "/hubd": the first four keys
#define CKCONF_SEATBD 3  // "/seatbd": VQD_SERVERDIR only
#define CKCONF_GRL 4     // "/gruled": the first four keys

// Kinds of the reconfiguration request.
#define RECONF_KIND_RESTART 0
#define RECONF_KIND_RECONFIG 1
#define RECONF_KIND_PARALLEL_RESTART 3

// The handler of the three sub-commands. Scans "-f -v -F" (and "-C comment
// -p" in mode 0), runs the check unless -F (ckconfig always checks and then
// returns 0), asks before going on after warnings unless -f, and sends the
// request (kind 0, 1 or 3, name "hbd", the comment or "") to the master.
// 0, -1 (failure, messages printed), -2 (usage error).
int qzreload(int argc, char **argv, int mode);

// The check with its output captured (interactive and not verbose): prints a
// summary and offers the captured lines. Otherwise checkConf straight. 0 no
// errors, -2 warnings only, -1 errors or no check.
int checkConfFiles(int kind, int verbose, int interactive);

// Runs the checking program of `kind`; its output shows when verbose is set
// and is thrown away otherwise. 0, -2 or -1 as checkConfFiles.
int checkConf(int verbose, int kind);

// Makes the calling process the invoking user for good: real, effective and
// saved group and user ids become the real ones. Nothing when the real user
// id is 0. 0, or -1 after logging the failure.
int changeUserEUId(void);

// Forgets the key table of the check (it is filled again on the next check).
// For tests.
void resetReconfigCmd_(void);
