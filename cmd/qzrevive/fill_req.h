// The command line of the submit, restart and modify commands turned into a
// submission record: the record's start values, the defaults from the
// environment and vqd.conf, the options, the positional arguments (the job
// command, or the checkpoint directory and job of a restart, or the job to
// modify), the default external-scheduler options, the job security label
// and the processor rounding for CPU-set nodes.
#pragma once

struct submit;

// The job command under construction (heap text): replaced by an empty text
// at each fillReq, filled by CopyCommand or the job script reader.
extern char *commandBuf;
// 1 until a command is known; cleared when the command line or a job
// script supplies one.
extern int noCommand;

// Fills `req` from the command line for `mode` (1 submit, 2 restart, 3
// modify). 1 when the record is complete (also when a pack file supplies the
// commands); -1 after printing why, without a line end. A usage error ends
// the process with status 255. In restart mode the record's command and
// chkpntDir (with SUB_CHKPNT_DIR) are both the job's checkpoint path: the
// directory alone, or "<dir>/<id>" where id is the decimal 64-bit job id
// (array index times 2^32 plus the job number); the path is heap text.
int fillReq(int argc, char **argv, int mode, submit *req);

// Adds VQD_JOB_SECURITY_LABEL (leading white space skipped) to the record's
// resource requirement (a new heap text; RES_REQ set). Nothing without a
// label. 0, or -1 when memory runs out or a select section has no closing
// "]" (the label cannot be placed).
int addSecurityLabel(submit *req);

// Rounds the record's processor counts to whole CPU-set nodes when
// VQB_IRIX_NODESIZE is set and the job asks for mandatory CPU-set memory, and
// says so on standard error. Submit and modify modes only; `jobIdText` is the
// modified job (modify mode), else null.
void adjustCpusetProcs(submit *req, const char *extsched, int mode, const char *jobIdText);

// n rounded up to a whole number of `size`; n itself for a size of 0 or
// less; the size for an n not above it (0 included).
int roundToNodeSize(int n, int size);
