// Job status records: JOB_STATUS (a job's new status with its CPU time,
// exit, usage and per-host usage), NBD_JOB_STATUS (a status report of the
// per-host batch daemon with the action it carries out) and
// NBD_UNREPORTED_STATUS (a status the per-host daemon holds but has not yet
// reported). Per-host usage travels only with a finished status (EXIT 0x20
// or DONE 0x40). The readers read each field only when the record's
// version carries it; the writers always write the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "base/runtime/rusage.h"
#include "base/wire/xdr_usage.h"
#include "batch/events/event_parse.h"

#define EVENT_JOB_STATUS 3
#define EVENT_NBD_JOB_STATUS 34
#define EVENT_NBD_UNREPORTED_STATUS 50

// A job status word with EXIT or DONE set.
inline bool eventStatusFinished_(int32_t status) { return (status & 0x60) != 0; }

// Strings are owned and present after a read.
struct jobStatusLog {
    int32_t jobId;
    int32_t jStatus;
    int32_t reason;
    int32_t subreasons;
    float cpuTime;
    time_t endTime;  // 32 bits on the line
    int32_t ru;      // nonzero when vqdRusage follows
    struct vqdRusage vqdRusage;
    int32_t exitStatus;  // from version 2.2, else 0
    int32_t idx;         // after version 3.0, else 0
    int32_t exitInfo;    // from version 6.0, else 0
    int32_t numhRusage;  // from 8.0, for a finished status
    struct hRusage *hRusage;  // or absent
    int32_t maxMem;           // from 9.1, for a finished status
    int32_t avgMem;
    char *srcCluster;  // from version 9.1, else ""
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    int32_t maskedJStatus;
    int32_t nextStatusNo;  // from version 9.11, else -1
};

struct nbdJobStatusLog {
    int32_t jobId;
    int32_t jStatus;
    int32_t reasons;
    int32_t subreasons;
    int32_t actPid;
    int32_t actValue;
    time_t actPeriod;  // 32 bits on the line
    int32_t actFlags;
    int32_t actStatus;
    int32_t actReasons;
    int32_t actSubReasons;
    int32_t idx;
    int32_t sigValue;  // after version 5.0, else -65535
    int32_t exitInfo;  // after version 6.0, else 0
    int32_t numhRusage;
    struct hRusage *hRusage;  // or absent; no extension lists
    int32_t extInt;           // from version 9.11, else 0
};

struct nbdUnreportedStatusLog {
    int32_t jobId;
    int32_t actPid;
    int32_t jobPid;
    int32_t jobPGid;
    int32_t newStatus;
    int32_t reason;
    int32_t subreasons;
    struct vqdRusage vqdRusage;
    int32_t execUid;
    int32_t exitStatus;
    char *execCwd;
    char *execHome;
    char *execUsername;
    int32_t msgId;
    struct jRusage runRusage;  // its process and group arrays owned
    int32_t sigValue;
    int32_t actStatus;
    int32_t seq;
    int32_t idx;
    int32_t exitInfo;  // after version 6.0, else 0
    int32_t numhRusage;
    struct hRusage *hRusage;  // or absent; no extension lists
    int32_t maxMem;           // from version 9.1, else 0
    int32_t avgMem;
    char *outdir;  // from version 9.1, else ""
};

// The readers (body text to `end`, columns from ctx->lineStart, version
// ctx->version): 0, 46 (offset text appended) or 55. Counts always match
// their arrays, also after a failure; what was read stays in the body.
int readJobStatusCtx_(const char *text, const char *end, jobStatusLog *body, eventParseCtx *ctx);
int readNbdJobStatusCtx_(const char *text, const char *end, nbdJobStatusLog *body, eventParseCtx *ctx);
int readNbdUnreportedStatusCtx_(const char *text, const char *end, nbdUnreportedStatusLog *body,
                                eventParseCtx *ctx);
// The same for the process-wide version and vqbEventErrMsg.
int readJobStatus(const char *text, jobStatusLog *body);
int readNbdJobStatus(const char *text, nbdJobStatusLog *body);
int readNbdUnreportedStatus(const char *text, nbdUnreportedStatusLog *body);

// The writers: the body and the line end; 0, or 54. A per-host entry
// without a host name cannot be read back and is left out; the count
// written is that of the entries written.
int writeJobStatus(FILE *fp, const jobStatusLog *body);
int writeNbdJobStatus(FILE *fp, const nbdJobStatusLog *body);
int writeNbdUnreportedStatus(FILE *fp, const nbdUnreportedStatusLog *body);

// Release (null harmless) and in-place deep copy (false for no memory;
// NBD_UNREPORTED_STATUS records are not copied).
void free_jobStatusLog(jobStatusLog *body);
void free_nbdJobStatusLog(nbdJobStatusLog *body);
void free_nbdUnreportedStatusLog(nbdUnreportedStatusLog *body);
bool dup_jobStatusLog_(jobStatusLog *body);
bool dup_nbdJobStatusLog_(nbdJobStatusLog *body);
