// The records of a job that travels between clusters: JOB_ACCEPT, logged
// when a job that came from another cluster is accepted here. Job ids of the
// other side are 64-bit (the array element index in the upper half).
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"

struct jobAcceptLog {
    int32_t jobId;
    int64_t remoteJid;   // the job's id at the other cluster
    char *cluster;       // owned; the other cluster
    int32_t idx;         // after version 3.0, else 0
    int32_t jobRmtAttr;  // from version 5.0, else 0
    char *dstCluster;    // owned; from version 9.1, else ""
    int64_t dstJobId;    // from version 9.1, else 0
};

// Reads the JOB_ACCEPT body that starts at `text`, for a record of the
// process-wide `version`, appending offset texts to vqbEventErrMsg. 0, 46
// malformed, 55 no memory. What was read before a failure stays in the body
// and is released with the record.
int readJobAccept(const char *text, jobAcceptLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version).
int readJobAcceptCtx_(const char *text, const char *end, jobAcceptLog *body, eventParseCtx *ctx);
// Writes the body and the line end: 0, or 54.
int writeJobAccept(FILE *fp, const jobAcceptLog *body);
// Frees the two cluster names and leaves them absent.
void free_jobAcceptLog(jobAcceptLog *body);
