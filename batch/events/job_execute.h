// The records that follow a job's start: JOB_START_ACCEPT (the start was
// accepted; the job's process and process group) and JOB_EXECUTE (the
// execution environment: user, directories, scaled run limit, usage text).
// The readers read each field only when the record's version carries it;
// the writers always write the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"

#define EVENT_JOB_EXECUTE 25
#define EVENT_JOB_START_ACCEPT 35

// Strings are owned and present after a read.
struct jobStartAcceptLog {
    int32_t jobId;
    int32_t jobPid;
    int32_t jobPGid;
    int32_t idx;  // after version 3.0, else 0
    char *srcCluster;  // from version 9.1, else ""
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    int32_t nextStatusNo;  // from version 9.11, else -1
};

struct jobExecuteLog {
    int32_t jobId;
    int32_t execUid;
    char *execHome;
    char *execCwd;
    int32_t jobPGid;
    char *execUsername;
    int32_t jobPid;  // from version 3.0, else 0
    int32_t idx;     // after version 3.0, else 0
    char *additionalInfo;       // from version 6.0, else ""
    int32_t SLAscaledRunLimit;  // from version 6.0, else -1
    int32_t position;           // after version 6.0, else 0
    char *execRusage;           // after version 6.0, else ""
    int32_t duration4PreemptBackfill;  // after version 6.1, else 2147483647
    char *srcCluster;                  // from version 9.1, else ""
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    char *outdir;
    int32_t nextStatusNo;  // from version 9.11, else -1
};

// The readers (body text to `end`, columns from ctx->lineStart, version
// ctx->version): 0, 46 (offset text appended) or 55; what was read stays
// in the body after a failure.
int readJobStartAcceptCtx_(const char *text, const char *end, jobStartAcceptLog *body, eventParseCtx *ctx);
int readJobExecuteCtx_(const char *text, const char *end, jobExecuteLog *body, eventParseCtx *ctx);
// The same for the process-wide version and vqbEventErrMsg.
int readJobStartAccept(const char *text, jobStartAcceptLog *body);
int readJobExecute(const char *text, jobExecuteLog *body);
// The writers: the body and the line end; 0, or 54.
int writeJobStartAccept(FILE *fp, const jobStartAcceptLog *body);
int writeJobExecute(FILE *fp, const jobExecuteLog *body);
// Release (null harmless) and in-place deep copy (false for no memory).
void free_jobStartAcceptLog(jobStartAcceptLog *body);
void free_jobExecuteLog(jobExecuteLog *body);
bool dup_jobStartAcceptLog_(jobStartAcceptLog *body);
bool dup_jobExecuteLog_(jobExecuteLog *body);
