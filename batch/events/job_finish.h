// The JOB_FINISH accounting record body: a finished job's identity,
// submission parameters, where and when it ran, how it ended and its
// resource usage. The line layout grew over the record versions from 2.1 on;
// the reader reads each field only when the record carries it, the writer
// always writes the newest layout.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "base/runtime/rusage.h"
#include "base/wire/xdr_usage.h"
#include "batch/core/submit_ext.h"
#include "batch/events/event_parse.h"
#include "batch/extras/affinity_data.h"

#define EVENT_JOB_FINISH 10

struct EventCursor_;
struct EventWriter_;

// Strings are owned and, after a read, present unless said otherwise.
struct jobFinishLog {
    int32_t jobId;
    int32_t userId;
    char userName[EVENT_USER_LEN];  // 1 to 59 characters
    int32_t options;
    int32_t numProcessors;
    int32_t jStatus;
    time_t submitTime;
    time_t beginTime;
    time_t termTime;
    time_t startTime;
    time_t endTime;               // the record's event time
    char queue[EVENT_QUEUE_LEN];  // 1 to 59 characters
    char *resReq;
    char fromHost[EVENT_HOST_LEN];  // 1 to 255 characters
    char *cwd;
    char *inFile;
    char *outFile;
    char *errFile;
    char *inFileSpool;
    char *commandSpool;
    char *jobFile;
    int32_t numAskedHosts;
    char **askedHosts;
    float hostFactor;
    int32_t numExHosts;
    char **execHosts;  // a host may repeat
    float cpuTime;     // user plus system time of vqdRusage, 0 when negative
    char *jobName;
    char *command;
    struct vqdRusage vqdRusage;
    char *dependCond;
    char *timeEvent;
    char *preExecCmd;
    char *mailUser;
    char *projectName;
    int32_t exitStatus;
    int32_t maxNumProcessors;
    char *loginShell;
    int32_t idx;
    int32_t maxRMem;
    int32_t maxRSwap;
    char *rsvId;
    char *sla;
    int32_t exceptMask;
    char *additionalInfo;  // may be absent when writing
    int32_t exitInfo;      // exit-reason code (batch/events/exit_reason.h)
    int32_t warningTimePeriod;
    char *warningAction;  // may be absent when writing
    char *chargedSAAP;    // may be absent when writing
    char *licenseProject;
    char *app;
    char *postExecCmd;
    int32_t runtimeEstimation;
    char *jgroup;
    int32_t options2;
    char *requeueEValues;
    char *notifyCmd;
    time_t lastResizeTime;
    char *jobDescription;
    struct submit_ext *submitExt;  // or absent
    int32_t numhRusage;
    struct hRusage *hostRusage;  // or absent
    int32_t avgMem;
    char *effectiveResReq;  // may be absent when writing
    char *srcCluster;       // released by the record release, not here
    int64_t srcJobId;
    char *dstCluster;  // released by the record release, not here
    int64_t dstJobId;
    time_t forwardTime;
    int32_t runLimit;
    int32_t options3;
    char *flow_id;
    int32_t vxJobWaitTime;
    int32_t totalProvisionTime;
    char *outdir;
    int32_t runTime;
    char *subcwd;
    int32_t num_network;
    struct jobNetwork *networks;       // or absent
    struct AffinityJobData *affinity;  // or absent
};

// Reads a body that starts at `text` into the zero-filled `body`, for a
// record of the process-wide `version`, appending offset texts to
// vqbEventErrMsg. 0; 46 bad field; 55 no memory; 35 negative numExHosts.
// After a failure the body keeps what was read and is released as usual.
int readJobFinish(const char *text, jobFinishLog *body, time_t eventTime);
// The same in a parse context: the text runs to `end`, columns count from
// ctx->lineStart, the version is ctx->version.
int readJobFinishCtx_(const char *text, const char *end, jobFinishLog *body, time_t eventTime,
                      eventParseCtx *ctx);
// The part of the body from jobId through `app`, which a TASK_FINISH record
// carries as well: read at the cursor and moved past, with the TASK_FINISH
// rules (the queue may be empty, an old record leaves exitStatus alone).
// 0 or the batch error, with the JOB_FINISH reader's texts.
int readJobFinishHead_(EventCursor_ *c, jobFinishLog *body, time_t eventTime);
// Writes that part; `taskFinish` writes the TASK_FINISH form (no asked hosts
// without an array, the reservation id in full).
void writeJobFinishHead_(EventWriter_ &w, const jobFinishLog *body, bool taskFinish);
// Writes the body in the newest layout and the line end: 0, or 54.
int writeJobFinish(FILE *fp, const jobFinishLog *body);
// Releases what the body owns but srcCluster and dstCluster; null is
// harmless.
void free_jobFinishLog(jobFinishLog *body);
// The addresses of the strings the body owns but srcCluster and dstCluster,
// for the release and the copy of the body.
std::array<char **, 32> jobFinishStrings_(jobFinishLog *body);
