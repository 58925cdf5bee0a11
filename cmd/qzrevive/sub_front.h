// The submit, restart and modify front end of the batch commands: one run of
// a command line through the submission library. The mode selects the
// command: 1 submit, 2 restart (the only one qzrevive runs), 3 modify.
// Every message goes to standard error; a refusal is one line that the
// failing step begins without a line end and do_sub closes with
// ". Job not submitted.".
#pragma once

#include "base/conf/env_file.h"

struct submit;
struct submitReply;

// Front-end modes.
#define SUB_MODE_SUBMIT 1
#define SUB_MODE_RESTART 2
#define SUB_MODE_MODIFY 3

// Positions of the vqd.conf keys the front end reads once per run.
enum subEnvPos {
    SE_VQB_IRIX_NODESIZE = 0,
    SE_VQD_DEFAULT_EXTSCHED = 1,
    SE_VQB_ESNAP_METHOD = 2,
    SE_VQB_ESNAP_METHOD_DIR = 3,
    SE_VQB_ESNAP_KEEP_OUTPUT = 4,
    SE_VQD_RSH = 5,
    SE_VQD_DISABLE_SPOOL_DIR = 6,
    SE_VQD_VPLUGIN = 7,  // read, used by nothing
    SE_JOB_STARTER_EXTEND = 8,
    SE_VQB_MUTE_ESIFT = 9,
    SE_COUNT = 10
};

// The key table (SE_COUNT keys, then the end entry); a value stays null
// while its key is absent. Filled by do_sub.
extern confParamEnt subEnvParams[];

// 1 when the site silences submission-filter aborts (VQB_MUTE_ESIFT, read in
// submit mode only).
extern int muteEsift;

// Option errors of a pack line go into this buffer (MY_GETOPT_MSG_SIZE
// bytes) while a pack file is processed; null otherwise.
extern char *errMsg;

// Runs one command line in `mode`: 0 on success (the library has printed the
// acceptance line), -1 after the refusal line, and in submit mode with a
// pack file the result of do_pack_sub. A usage error ends the process with
// status 255.
int do_sub(int argc, char **argv, int mode);

// Prints why a submission failed: a prefix naming the offending value and
// the batch error text of vqberrno, without a line end. A null record or
// reply counts as one with nothing in it. May change vqberrno from 29 to 457
// when the master is a grid-broker server.
void prtErrMsg(submit *req, submitReply *reply);

// Prints the begin and termination times of the record, when set.
void prtBETime(submit req);

// Rewrites the record's resource requirement so that a TS job asks for the
// boolean resource "msts" and sets RES_REQ. 0, or -1 after the refusal of a
// compound or alternative requirement (the whole line, "Job not submitted"
// included).
int tsJobResReq(submit *req);

// Frees the key table's values and clears the front-end state (for a second
// run in one process).
void resetSubFront_(void);
