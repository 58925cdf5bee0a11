// The option parser of the submit, modify and restart commands: turns one
// argument list (a command line, the directives of an option file, or a JSDL
// description converted to options) into the fields, option bits and reset
// bits of a submission record. The record's SUB_MODIFY or SUB_RESTART bit
// chooses the mode; the template names the options the caller accepts.
#pragma once

#include <cstdint>

struct submit;
struct xferFile;

// Templates of the command front end.
extern const char *const SUB_TMPL_SUBMIT;
extern const char *const SUB_TMPL_MODIFY;
extern const char *const SUB_TMPL_RESTART;

// -O: set to 1 when a new job names an option file (optionFileName).
extern int optionFlag;
extern char optionFileName[40];
// -pack: the pack file named (points into the argument vector).
extern char *pFile;

// 1 when the front end found the spool directory disabled (-is, -Zs refused).
extern int disableSpoolDir;

// Adds one transfer record for "local_file operator [remote_file]" to the
// record's xf (a process-wide array; fresh for each pack job). 0, or -1
// after its message (message sink as setOption_).
int parseXF(submit *req, const char *arg, char **errMsg);

// The pack front end takes over a pack job's transfer array, which it
// frees with the job: when it is the array parseXF fills, the next parseXF
// starts a new one instead.
void forgetXferArray_(const xferFile *recs);

// Scans argv from optind. Options whose bit is clear in the mask of their
// word are skipped. Messages go into the buffer *errMsg points to
// (MY_GETOPT_MSG_SIZE bytes) when errMsg is given, else to standard error;
// a bad argument raises "VQB_BAD_QZPOSTARGS" (usage and exit 255 without a
// sink). 0, -1 after the message, or the non-zero result of a failed
// resource requirement split or fold. -V and -help end the process.
int setOption_(int argc, char **argv, const char *tmpl, submit *req, uint32_t allowMask, uint32_t allowMask2,
               uint32_t allowMask3, uint32_t allowMask4, char **errMsg);
