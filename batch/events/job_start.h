// The job start record body, shared by JOB_START (a job started),
// PRE_EXEC_START (its pre-execution command started) and JOB_ROUTE: where
// and how the job was started. The line layout grew from record version 2.1
// on; the reader reads each field only when the record's version carries
// it, the writers always write the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"
#include "batch/events/job_finish.h"
#include "batch/extras/affinity_data.h"

// Strings are owned and, after a read, present.
struct jobStartLog {
    int32_t jobId;
    int32_t jStatus;
    int32_t jobPid;
    int32_t jobPGid;
    float hostFactor;
    int32_t numExHosts;
    char **execHosts;  // a host may repeat
    char *queuePreCmd;
    char *queuePostCmd;
    int32_t jFlags;
    char *userGroup;
    int32_t idx;
    char *additionalInfo;  // may be absent when writing
    int32_t duration4PreemptBackfill;
    int32_t jFlags2;
    char *effectiveResReq;  // may be absent when writing
    char *srcCluster;
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    int32_t num_network;
    struct jobNetwork *networks;       // or absent
    struct AffinityJobData *affinity;  // or absent
    int32_t nextStatusNo;
};

// Reads a body that starts at `text` into the zero-filled `body`, for a
// record of the process-wide `version`, appending offset texts to
// vqbEventErrMsg. 0; 46 malformed (a body without execution hosts
// included); 55 no memory; or the host-list expansion's 35. After a failure
// the body keeps what was read and is released as usual.
int readJobStart(const char *text, jobStartLog *body);
// The same in a parse context: the text runs to `end`, columns count from
// ctx->lineStart, the version is ctx->version.
int readJobStartCtx_(const char *text, const char *end, jobStartLog *body, eventParseCtx *ctx);
// readJobStartCtx_ for start data embedded in another body: the body is
// always kept, and *took receives the characters read (up to and with the
// blank after the last field read).
int readJobStartAt_(const char *text, const char *end, jobStartLog *body, eventParseCtx *ctx, size_t *took);
// Writes the body in the newest layout, and the line end when `lineEnd` is
// set: 0, or 54 (also for an affinity tree that does not print).
int writeJobStartBody(FILE *fp, const jobStartLog *body, int lineEnd);
// writeJobStartBody with the line end.
int writeJobStart(FILE *fp, const jobStartLog *body);
// Releases what the body owns; null is harmless.
void free_jobStartLog(jobStartLog *body);
