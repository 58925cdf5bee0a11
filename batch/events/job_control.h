// Control steps taken on a job: MIG (a migration request with the hosts
// asked for), JOB_REQUEUE, JOB_CLEAN, JOB_EXCEPTION (an exception raised,
// with the actions taken) and CHKPNT (a checkpoint with its outcome). The
// readers read each field only when the record's version carries it; the
// writers always write the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"

#define EVENT_CHKPNT 12
#define EVENT_MIG 13
#define EVENT_JOB_REQUEUE 28
#define EVENT_JOB_CLEAN 37
#define EVENT_JOB_EXCEPTION 38

// Strings are owned and present after a read.
struct migLog {
    int32_t jobId;
    int32_t numAskedHosts;  // equals the names askedHosts holds
    char **askedHosts;      // plain names, never compressed
    int32_t userId;         // from version 2.2, else -1
    int32_t idx;            // after version 3.0, else 0
    char userName[EVENT_USER_LEN];  // on the line after 4.0, else looked up
    char *srcCluster;               // from version 9.1, else ""
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    int32_t sig1Flags;  // from version 8.0, else 0
    int32_t acAction;   // from version 8.0, else -1
};

struct jobRequeueLog {
    int32_t jobId;
    int32_t idx;  // after version 3.0, else 0
};

struct jobCleanLog {
    int32_t jobId;
    int32_t idx;
};

struct jobExceptionLog {
    int32_t jobId;
    int32_t exceptMask;
    int32_t actMask;
    time_t timeEvent;  // 32 bits on the line
    int32_t exceptInfo;
    int32_t idx;
};

struct chkpntLog {
    int32_t jobId;
    time_t period;  // 32 bits on the line
    int32_t pid;
    int32_t ok;
    int32_t flags;
    int32_t idx;       // after version 3.0, else 0
    char *srcCluster;  // from version 9.1, else ""
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
};

// The readers (body text to `end`, columns from ctx->lineStart, version
// ctx->version): 0, 46 (offset text appended), 53 (MIG: the user name of an
// older record is not known; logged) or 55. What was read stays in the body.
int readmigCtx_(const char *text, const char *end, migLog *body, eventParseCtx *ctx);
int readJobRequeueCtx_(const char *text, const char *end, jobRequeueLog *body, eventParseCtx *ctx);
int readJobCleanCtx_(const char *text, const char *end, jobCleanLog *body, eventParseCtx *ctx);
int readJobExceptionCtx_(const char *text, const char *end, jobExceptionLog *body, eventParseCtx *ctx);
int readChkpntCtx_(const char *text, const char *end, chkpntLog *body, eventParseCtx *ctx);
// The same for the process-wide version and vqbEventErrMsg.
int readmig(const char *text, migLog *body);
int readJobRequeue(const char *text, jobRequeueLog *body);
int readJobClean(const char *text, jobCleanLog *body);
int readJobException(const char *text, jobExceptionLog *body);
int readChkpnt(const char *text, chkpntLog *body);

// The writers: the body and the line end; 0, or 54.
int writeMig(FILE *fp, const migLog *body);
int writeJobRequeue(FILE *fp, const jobRequeueLog *body);
int writeJobClean(FILE *fp, const jobCleanLog *body);
int writeJobException(FILE *fp, const jobExceptionLog *body);
int writeChkpnt(FILE *fp, const chkpntLog *body);

// Release (null harmless) and in-place deep copy (false for no memory).
void free_migLog(migLog *body);
void free_chkpntLog(chkpntLog *body);
bool dup_migLog_(migLog *body);
bool dup_chkpntLog_(chkpntLog *body);
