// Job controls of a queue: JOB_CONTROLS (the commands that replace the
// default suspend, resume and terminate actions), TERMINATE_WHEN (the
// suspend reasons that terminate instead) and the warning action and time
// taken before a job reaches its run limit.
//
// The routines taking (queue, value, file, line, section) log with catalogue
// set 13 at LOG_ERR; `section` is the text the messages name the place with
// (the queues reader gives "in section Queue ending").
#pragma once

#include "batch/objmsg/queue_info_ent.h"
#include "batch/submit/warning_values.h"

// Longest action text JOB_CONTROLS stores.
#define JOB_CONTROL_TEXT_MAX 4094
// The sigMap value of a suspend reason that terminates the job.
#define SIGMAP_TERMINATE (-10)

// Reads SUSPEND[...] RESUME[...] TERMINATE[...] into suspendActCmd,
// resumeActCmd and terminateActCmd (CHKPNT stored as "SIG_CHKPNT"); the
// value is changed in place. 0, or -1 no keyword, -2 unknown keyword, -3 no
// '[', -5 no ']', -7 CHKPNT for RESUME. Every error but -7 sets batch error
// 98; syntax messages are logged only with a file name. Actions stored
// before an error stay. An action text over 4094 characters is logged,
// skipped (batch error 98) and reading goes on.
int parseSigActCmd(queueInfoEnt *queue, char *value, const char *fileName, int *lineNum, const char *section);

// Reads the words USER, LOAD, PREEMPT and WINDOW, setting their sigMap
// entries (4 to 7) to -10. 0, or -1 with batch error 98 at the first other
// word (logged only with a file name); earlier words stay set.
int terminateWhen(queueInfoEnt *queue, char *value, const char *fileName, int *lineNum, const char *section);

// Sets warningAction when the value (leading blanks skipped) is CHKPNT or a
// signal getSigVal knows: 0; else logs 5406 and gives -1 with batch error 98.
int parseWarnActCmd(queueInfoEnt *queue, char *value, const char *fileName, int *lineNum,
                    const char *section);

// Sets warningTimePeriod from parseWarningPeriod: 0, or -1 after logging
// 5405 (batch error 98; the field holds -1).
int parseWarnPeriod(queueInfoEnt *queue, char *value, const char *fileName, int *lineNum,
                    const char *section);
