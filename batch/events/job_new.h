// The job submission record body, shared by JOB_NEW (a job submitted) and
// JOB_MODIFY (a submission modified): the whole submission request as the
// master logged it. The line layout grew from record version 2.1 on; the
// reader reads each field only when the record's version (and, for some,
// an option bit) says it is there and gives the older records' defaults,
// the writer always writes the newest layout.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/core/network_req.h"
#include "batch/core/submit_ext.h"
#include "batch/events/event_parse.h"
#include "batch/jobmsg/msg_submit.h"

#define JOBNEW_NLIMITS 12
#define JOBNEW_LIMIT_THREAD 11

// Strings are owned; after a read every string is present (the empty text
// for a field the record does not carry) but `protocols` of `network`,
// which is absent before version 9.11.
struct jobNewLog {
    int32_t jobId;
    int32_t userId;
    char userName[EVENT_USER_LEN];  // 1 to 59 characters
    int32_t options;
    int32_t options2;
    int32_t numProcessors;
    time_t subTime;
    time_t beginTime;
    time_t termTime;
    int32_t sigValue;
    int32_t chkpntPeriod;
    int32_t restartPid;
    int32_t rLimits[JOBNEW_NLIMITS];
    char hostSpec[EVENT_HOST_LEN];  // 0 to 255 characters
    float hostFactor;
    int32_t umask;
    char queue[EVENT_QUEUE_LEN];  // 1 to 59 characters
    char *resReq;
    char fromHost[EVENT_HOST_LEN];  // 1 to 255 characters
    char *cwd;
    char *chkpntDir;
    char *inFile;
    char *outFile;
    char *errFile;
    char *inFileSpool;
    char *commandSpool;
    char *jobSpoolDir;
    char *subHomeDir;
    char *jobFile;
    int32_t numAskedHosts;
    char **askedHosts;
    char *dependCond;
    char *timeEvent;
    char *jobName;
    char *command;
    int32_t nxf;
    struct xFile *xf;
    char *preExecCmd;
    char *mailUser;
    char *projectName;
    int32_t tiosPort;
    int32_t maxNumProcessors;
    char *schedHostType;
    char *loginShell;
    char *userGroup;
    char *exceptList;
    int32_t idx;
    int32_t userPriority;
    char *rsvId;
    char *jobGroup;
    char *extsched;
    int32_t warningTimePeriod;
    char *warningAction;
    char *sla;
    int32_t SLArunLimit;
    char *licenseProject;
    int32_t options3;
    char *app;
    char *postExecCmd;
    int32_t runtimeEstimation;
    char *requeueEValues;
    int32_t initChkpntPeriod;
    int32_t migThreshold;
    char *notifyCmd;
    char *jobDescription;
    struct submit_ext *submitExt;  // or absent
    char *srcCluster;
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    int32_t options4;
    int32_t numAskedClusters;
    char **askedClusters;
    char *flow_id;
    char *subcwd;
    char *outdir;
    char *vcTmpls;
    char *vcVmActions;
    struct networkReq network;  // options, instance, protocol count, protocols
};

// Reads a body that starts at `text` into the zero-filled `body`, for a
// record of the process-wide `version`, appending offset texts to
// vqbEventErrMsg. 0, 46 malformed, 55 no memory. After a failure the body
// keeps what was read and is released as usual (free_jobNewLog).
int readJobNew(const char *text, jobNewLog *body);
// The same in a parse context: the text runs to `end`, columns count from
// ctx->lineStart, the version is ctx->version.
int readJobNewCtx_(const char *text, const char *end, jobNewLog *body, eventParseCtx *ctx);
// Writes the body in the newest layout and the line end: 0, or 54. Removes
// the newlines of the fields written without them from the body itself.
int writeJobNew(FILE *fp, jobNewLog *body);
// The number a transfer entry's options are: leading blanks, digits, and at
// least one more character. 0 with *value and *length (characters up to
// the one after the digits), or -1.
int stripDigit4JobNew(const char *text, int *value, int *length);
// Releases what the body owns; null is harmless.
void free_jobNewLog(jobNewLog *body);
// The addresses of the strings the body owns (network.protocols last), for
// the release and the copy of the body.
std::array<char **, 41> jobNewStrings_(jobNewLog *body);
