// The job modification record JOB_MODIFY2: one modification request of a
// submitted job. Four option words say which parameters the request sets
// (and which fields stand on the line), four reset words which it resets;
// the layout grew over many versions. The reader reads each field only when
// its option bit and the record's version call for it; the writer always
// writes the newest layout.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "batch/core/network_req.h"
#include "batch/core/submit_ext.h"
#include "batch/events/event_parse.h"
#include "batch/events/rmt_ctrl_result.h"
#include "batch/jobmsg/msg_submit.h"

#define EVENT_JOB_MODIFY2 44
#define JOBMODIFY2_NLIMITS 12
#define VQD_RLIMIT_THREAD 11

// Strings are owned; a string whose field is not on the line stays absent
// or becomes "" as the layout says.
struct jobModify2Log {
    char *jobIdStr;  // the job number, optionally "[index]" after it
    int32_t options;
    int32_t options2;
    int32_t delOptions;
    int32_t delOptions2;  // from version 4.0, else 0
    int32_t userId;
    char *userName;
    int32_t submitTime;
    int32_t umask;
    int32_t numProcessors;
    int32_t beginTime;
    int32_t termTime;
    int32_t sigValue;
    int32_t restartPid;
    char *jobName;
    char *queue;
    int32_t numAskedHosts;
    char **askedHosts;
    char *resReq;
    int32_t rLimits[JOBMODIFY2_NLIMITS];  // the thread limit from 7.02, else -1
    char *hostSpec;
    char *dependCond;
    char *timeEvent;
    char *subHomeDir;
    char *inFile;
    char *outFile;
    char *errFile;
    char *command;
    char *inFileSpool;
    char *commandSpool;
    int32_t chkpntPeriod;
    char *chkpntDir;
    int32_t nxf;  // a count of 0 or less has no entries and is kept
    struct xFile *xf;
    char *jobFile;
    char *fromHost;
    char *cwd;
    char *preExecCmd;
    char *mailUser;
    char *projectName;
    int32_t tiosPort;
    int32_t maxNumProcessors;
    char *loginShell;
    char *schedHostType;
    char *userGroup;
    char *exceptList;
    int32_t userPriority;
    char *rsvId;
    char *extsched;
    int32_t warningTimePeriod;
    char *warningAction;
    char *jobGroup;
    char *sla;
    char *licenseProject;
    int32_t options3;
    int32_t delOptions3;
    char *app;
    char *spsString;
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
    int32_t delOptions4;
    int32_t numAskedClusters;
    char **askedClusters;
    int32_t rmtJobCtrlStage;  // from version 9.1, else -1
    int32_t numRmtCtrl;
    struct rmtCtrlResult *rmtCtrlResult;
    char *outdir;
    char *vcTmpls;
    char *vcVmActions;
    struct networkReq network;  // from version 9.11; protocols absent before
};

// The reader (body text to `end`, columns from ctx->lineStart, version
// ctx->version): 0, 46 (offset text appended) or 55. What was read stays
// in the body and is released with the record.
int readJobModify2Ctx_(const char *text, const char *end, jobModify2Log *body, eventParseCtx *ctx);
// The same for the process-wide version and vqbEventErrMsg.
int readJobModify2(const char *text, jobModify2Log *body);
// The writer: the body and the line end; 0, or 54. Newlines are removed in
// place from dependCond, preExecCmd, postExecCmd and requeueEValues, so
// that the record stays one line.
int writeJobModify2(FILE *fp, jobModify2Log *body);
// Release (null harmless) and in-place deep copy (false for no memory).
void free_jobModify2Log(jobModify2Log *body);
bool dup_jobModify2Log_(jobModify2Log *body);
// The addresses of the plain strings the body owns.
std::array<char **, 44> jobModify2Strings_(jobModify2Log *body);
