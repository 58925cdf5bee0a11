// The submission record: what a caller fills to submit, modify or restart a
// job, and what the job record readers fill from a job's submission request
// (the fields that match the request; every other field stays 0 or null).
// Strings are the caller's (in a job record: the library's).
#pragma once

#include <cstdint>
#include <ctime>

#include "batch/core/submit_ext.h"
#include "batch/jobmsg/msg_submit.h"

// A file to copy between the submission and the execution host. options:
// 0x1 ">", 0x2 "<", 0x4 ">>", 0x8 "<<".
struct xferFile {
    char *subFn;
    char *execFn;
    int32_t options;
};

// The submitting application's transaction correlator.
struct armCorrelator;

struct submit {
    uint32_t options;
    uint32_t options2;
    char *jobName;
    char *queue;
    int32_t numAskedHosts;
    char **askedHosts;
    char *resReq;
    int32_t rLimits[VQB_RLIM_NLIMITS];
    char *hostSpec;
    int32_t numProcessors;
    char *dependCond;
    char *timeEvent;
    time_t beginTime;
    time_t termTime;
    int32_t sigValue;
    char *inFile;
    char *outFile;
    char *errFile;
    char *command;
    char *newCommand;
    time_t chkpntPeriod;
    char *chkpntDir;
    int32_t nxf;
    xferFile *xf;
    char *preExecCmd;
    char *mailUser;
    uint32_t delOptions;
    uint32_t delOptions2;
    char *projectName;
    int32_t maxNumProcessors;
    char *loginShell;
    char *userGroup;
    char *exceptList;
    int32_t userPriority;
    char *rsvId;
    char *jobGroup;
    char *sla;
    char *extsched;
    int32_t warningTimePeriod;
    char *warningAction;
    char *licenseProject;
    uint32_t options3;
    uint32_t delOptions3;
    char *app;
    int32_t jsdlFlag;
    char *jsdlFile;
    armCorrelator *correlator;
    char *apsString;
    char *postExecCmd;
    char *cwd;
    int32_t runtimeEstimation;
    char *requeueEValues;
    int32_t initChkpntPeriod;
    int32_t migThreshold;
    char *notifyCmd;
    char *jobDescription;
    submit_ext *submitExt;
    uint32_t options4;
    uint32_t delOptions4;
    int32_t numAskedClusters;
    char **askedClusters;
    char *fid;
    char *outdir;
    char *vcTmpls;
    char *vcVmActions;
    char *network;
};
