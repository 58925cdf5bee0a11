// The records of a job that travels between clusters: JOB_FORWARD (the job
// forwarded to another cluster), JOB_ACCEPT (a job that came from another
// cluster accepted here), JOB_ACCEPTACK (an acceptance acknowledged) and
// JOB_STAT_ACK (a status update acknowledged). Job ids of the other side are
// 64-bit (the array element index in the upper half). The readers read each
// field only when the record's version carries it; the writers always write
// the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"

#define EVENT_JOB_FORWARD 22
#define EVENT_JOB_STAT_ACK 24
#define EVENT_JOB_ACCEPTACK 73

struct jobForwardLog {
    int32_t jobId;
    char *cluster;          // owned; the cluster the job is forwarded to
    int32_t numReserHosts;  // never more than the names held
    char **reserHosts;      // owned names; absent for a count of 0
    int32_t idx;            // after version 3.0, else 0
    int32_t jobRmtAttr;     // from version 5.0, else 0
    char *srcCluster;       // owned; from version 9.1, else ""
    int64_t srcJobId;       // from version 9.1, else 0
    int64_t dstJobId;       // from version 9.1, else 0
    char *effectiveResReq;  // owned; from version 9.1, else ""
};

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

// Every field is on the line whatever the record's version.
struct jobAcceptAckLog {
    int32_t jobId;
    int32_t idx;
    int32_t jobRmtAttr;
    char *srcCluster;  // owned
    int64_t srcJobId;
    char *dstCluster;  // owned
    int64_t dstJobId;
};

struct jobStatAckLog {
    int32_t jobId;
    int32_t statusNum;  // the status update acknowledged
    int32_t idx;        // after version 3.0, else 0
    char *srcCluster;   // owned; from version 9.1, else ""
    int64_t srcJobId;
    char *dstCluster;  // owned; from version 9.1, else ""
    int64_t dstJobId;
};

// The readers below work like readJobAccept: 0, 46 malformed, 55 no memory;
// readJobForward also passes on the host-list expansion's 35. What was read
// before a failure stays in the body (a count never above the names held)
// and is released with the record.
int readJobForward(const char *text, jobForwardLog *body);
int readJobForwardCtx_(const char *text, const char *end, jobForwardLog *body, eventParseCtx *ctx);
int readJobAcceptAck(const char *text, jobAcceptAckLog *body);
int readJobAcceptAckCtx_(const char *text, const char *end, jobAcceptAckLog *body, eventParseCtx *ctx);
int readJobStatAck(const char *text, jobStatAckLog *body);
int readJobStatAckCtx_(const char *text, const char *end, jobStatAckLog *body, eventParseCtx *ctx);
// Write the body and the line end: 0, or 54. JOB_FORWARD's host count
// stands next to the job number and its names after the cluster; with
// host-list compression on, a name met n times is one entry "n*name".
int writeJobForward(FILE *fp, const jobForwardLog *body);
int writeJobAcceptAck(FILE *fp, const jobAcceptAckLog *body);
int writeJobStatAck(FILE *fp, const jobStatAckLog *body);
// Free what the bodies own and leave it absent; null is harmless.
void free_jobForwardLog(jobForwardLog *body);
void free_jobAcceptAckLog(jobAcceptAckLog *body);
void free_jobStatAckLog(jobStatAckLog *body);
// Replace every owned part by a copy of its own: false when memory runs
// out (the parts not copied are then absent).
bool dup_jobForwardLog_(jobForwardLog *body);
bool dup_jobAcceptAckLog_(jobAcceptAckLog *body);
bool dup_jobStatAckLog_(jobStatAckLog *body);
