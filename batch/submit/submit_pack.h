// Pack submission: the jobs of several pack-file lines travel to the master
// batch daemon in one request (code 134), with one result per job.
#pragma once

#include <cstdint>

#include "batch/submit/submit_rec.h"

// The caller's pack: numJobs records; a null entry ends it early.
struct packSubmit {
    int32_t numJobs;
    submit **jobs;
};

// Per-job results for a library caller that asks for them.
struct packSubmitReply {
    int32_t numReplies;
    int32_t *errors;         // numJobs entries: 0, or the job's batch error
    submitReply **replies;   // numJobs entries, null for a job refused before sending
};

// Sends the pack and, without a reply record, reports every pack line
// ("Line#N ..."), the front end's refused lines (err4Reqs) included.
// *submitted and *notSubmitted (either may be null) receive the counts;
// both are -1 when the pack was not sent (vqberrno tells why). 1 when
// every job was submitted, -1 when one failed or nothing could be sent, 0
// when memory ran out before sending.
//
// Pack requests are not built by this client yet: nothing is sent and
// every pack ends as not sent with vqberrno 53.
int vqb_submitPack(packSubmit *pack, packSubmitReply *reply, int *submitted, int *notSubmitted);
