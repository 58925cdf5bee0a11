// Pack submission: many new jobs in one request to the master (request code
// 134), one result per job back. Every record is prepared as a single
// submission would be (environment defaults, user information and site
// filter, request building, authentication, job file); the prepared jobs
// travel together, and the results are printed one line per pack-file line
// ("Line#<n> ...") in file order or handed back in a reply record.
#pragma once

#include <cstdint>

#include "base/wire/auth_block.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/jobmsg/msg_submit_reply.h"

struct submit;

// A caller's pack: numJobs records; a null entry ends the pack early.
struct packSubmit {
    int32_t numJobs;
    submit **jobs;
};

// Per-job results, filled by the library; the caller releases the arrays
// and, with freePackSubmitReply, what they hold.
struct packSubmitReply {
    int32_t numReplies;     // jobs with a result
    int32_t *errors;        // numJobs entries by job: 0 submitted, else the batch error number
    submitReply **replies;  // numJobs entries by job: owned records with owned texts, or null
};

// The pack front end's line tables, indexed by pack position (lines that
// became jobs and lines it refused, in file order): the pack-file line
// number (0 ends the list) and, for a refused line, its error text (null
// for a job). Null tables: no line numbers, no refused lines.
extern int32_t *req2line;
extern char **err4Reqs;

// 1 when every job was submitted; -1 when a job failed, the request failed
// or VQB_SUCCESS_EXIT_VALUES is bad; 0 when memory ran out before anything
// was sent (vqberrno 55). `reply` null: results are printed. The counts of
// submitted and not submitted jobs go to the two places when given (-1 both
// when the pack was not sent). packMode is 1 for the call, and a SIGCHLD
// action of "ignore" is replaced by the default.
int vqb_submitPack(packSubmit *pack, packSubmitReply *reply, int *submitted, int *notSubmitted);

// The worker behind vqb_submitPack; same arguments and result.
int vqb_submit_pack(packSubmit *pack, packSubmitReply *reply, int *submitted, int *notSubmitted);

// Sends the n prepared jobs (those whose preparation failed are only
// reported), walks the pack positions and reports or records each result,
// setting submittedFlags[j] for a job the master accepted. Result as
// vqb_submitPack.
int send_pack_batch(submit **jobs, submitReq **reqs, int n, packSubmitReply *reply, vqdAuth *auth,
                    int *submittedFlags, int *submitted, int *notSubmitted);

// Prints, on standard error, what names the culprit of the job's refusal
// and the batch error message of vqberrno (no line end).
void packSubPerror(const submit *req, const submitHbdReply *entry);

// "Job <id> is submitted to [default ]queue <q>." and the job's begin and
// termination times.
void packSubNotice(const submit *req, int64_t jobId, const submitHbdReply *entry);

// Gives one pack job its own filter-method text (extension key 1004).
void setEsiftAdditonal4PackJob(submit *req, const char *text);

// Releases what a reply record holds (not the record itself).
void freePackSubmitReply(packSubmitReply *reply, int numJobs);
