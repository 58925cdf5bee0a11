// Pack files of the submit command: each line holds the options and the
// command of one job; the lines go to the master in packs of
// maxJobsPerPack jobs (VQB_MAX_PACK_JOBS). And the task line of the
// high-throughput add-on.
#pragma once

struct submit;
struct packSubmit;
struct packSubmitReply;

// Longest pack-file line, line end not counted.
#define PACK_MAX_LINE 65536

// Submits every line of the pack file pFile; `req` is the record of the
// command line, which must hold nothing but -pack (else the usage, exit
// 255). Lines that cannot become a job are kept with their refusal text
// and reported by the pack sender with their line number; with
// skipErrorLine 0 reading stops after the first. Ends with the summary
// line on standard output (standard error with QZPOST_STDERR). 0 when every
// line was accepted; -2 when some failed (-3 with skipErrorLine); -1 after
// its message when the file cannot be read, pack submission is disabled or
// a pack could not be sent.
int do_pack_sub(submit *req, int mode);

// The call that sends each pack: vqb_submitPack, unless a test or a tool
// puts another in (null puts vqb_submitPack back). The line tables
// req2line and err4Reqs are set up during the call.
typedef int (*packSenderFunc)(packSubmit *pack, packSubmitReply *reply, int *submitted, int *notSubmitted);
void setPackSender_(packSenderFunc sender);

// Appends one task line for the high-throughput add-on to the file named
// by VQB_TASKLIST (standard output when unset): the options it takes (E,
// Ep, e, i, J, o, M, Q, W), each argument in double quotes, then the
// command words (in single quotes when they hold "$"); every other option
// becomes a "#...ignored" comment line. 0, or -1 when the task list cannot
// be opened or an option is malformed.
int do_swrun_sub(int argc, char **argv);
