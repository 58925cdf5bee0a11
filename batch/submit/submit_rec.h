// The submission record: what a caller fills to submit a new job, modify a
// submitted job (SUB_MODIFY) or restart a checkpointed job (SUB_RESTART),
// with its four option words and four reset words. A field is read only
// while its option bit is set, except those marked "always read". The
// master's answer comes back in submitReply (batch/jobmsg/msg_submit_reply.h;
// its rejectIndex is the index of the refused item, or the seconds to wait
// after error 229).
//
// Reset of a value in a modification: the item's reset bit; -2 in an
// rLimits entry (-1: not given); -2 in beginTime or termTime (0: not given);
// 2147483647 in both processor counts (2147483646: the default number).
#pragma once

#include <cstdint>
#include <ctime>

#include "batch/core/submit_ext.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/jobmsg/msg_submit_reply.h"

// Option word 1 (options, reset word delOptions).
#define SUB_JOB_NAME 0x1
#define SUB_QUEUE 0x2
#define SUB_HOSTS 0x4
#define SUB_IN_FILE 0x8
#define SUB_OUT_FILE 0x10
#define SUB_ERR_FILE 0x20
#define SUB_EXCLUSIVE 0x40
#define SUB_NOTIFY_END 0x80
#define SUB_NOTIFY_BEGIN 0x100
#define SUB_USER_GROUP 0x200
#define SUB_CHKPNT_PERIOD 0x400
#define SUB_CHKPNT_DIR 0x800
#define SUB_RESTART_FORCE 0x1000
#define SUB_RESTART 0x2000
#define SUB_RERUNNABLE 0x4000
#define SUB_WINDOW_SIG 0x8000
#define SUB_HOST_SPEC 0x10000
#define SUB_DEPEND_COND 0x20000
#define SUB_RES_REQ 0x40000
#define SUB_OTHER_FILES 0x80000
#define SUB_PRE_EXEC 0x100000
#define SUB_LOGIN_SHELL 0x200000
#define SUB_MAIL_USER 0x400000
#define SUB_MODIFY 0x800000
#define SUB_MODIFY_ONCE 0x1000000
#define SUB_PROJECT_NAME 0x2000000
#define SUB_INTERACTIVE 0x4000000
#define SUB_PTY 0x8000000
#define SUB_PTY_SHELL 0x10000000
#define SUB_EXCEPTION 0x20000000
#define SUB_TIME_EVENT 0x40000000
#define SUB_RLIMIT_UNIT_SET 0x80000000u  // request only: limits already in the configured unit

// Option word 2 (options2, reset word delOptions2).
#define SUB_HOLD 0x1
#define SUB2_NEW_COMMAND 0x2
#define SUB2_QZPOST_BLOCK 0x4
#define SUB2_IN_FILE_SPOOL 0x80
#define SUB2_JOB_CMD_SPOOL 0x100
#define SUB2_JOB_PRIORITY 0x200
#define SUB2_DEFAULT_PROCESSORS 0x400
#define SUB2_RUNNING_JOB_CHANGE 0x800
#define SUB2_PENDING_JOB_CHANGE 0x1000
#define SUB_JOB_ACTION_WARNING_TIME 0x2000
#define SUB_JOB_WARNING_ACTION 0x4000
#define SUB2_USE_RSV 0x8000
#define SUB2_JOB_GROUP 0x40000
#define SUB2_SLA 0x80000
#define SUB_EXTSCHED_PARAM 0x100000
#define SUB2_LICENSE_PROJECT 0x200000
#define SUB2_OUT_FILE_OVERWRITE 0x400000
#define SUB2_ERR_FILE_OVERWRITE 0x800000
#define SUB2_NO_USER_SETUP 0x1000000
#define SUB2_NO_JOB_FILE_1 0x2000000
#define SUB2_NO_JOB_FILE_2 0x4000000
#define SUB2_NO_JOB_FILE_3 0x8000000
// Any of the three: no job file is written.
#define SUB2_NO_JOB_FILE (SUB2_NO_JOB_FILE_1 | SUB2_NO_JOB_FILE_2 | SUB2_NO_JOB_FILE_3)

// Option word 3 (options3, reset word delOptions3).
#define SUB3_APP 0x1
#define SUB3_ABSOLUTE_PRIORITY 0x4
#define SUB3_DEFAULT_JOB_GROUP 0x8
#define SUB3_POST_EXEC 0x10
#define SUB3_USER_SHELL_LIMITS 0x20
#define SUB3_CWD 0x40
#define SUB3_RUNTIME_ESTIMATION 0x80
#define SUB3_NOT_RERUNNABLE 0x100
#define SUB3_JOB_REQUEUE 0x200
#define SUB3_INIT_CHKPNT_PERIOD 0x400
#define SUB3_MIG 0x800
#define SUB3_QZPOST_CHK_RESREQ 0x2000
#define SUB3_RUNTIME_ESTIMATION_ACC 0x4000
#define SUB3_RUNTIME_ESTIMATION_PERC 0x8000
#define SUB3_INTERACTIVE_SSH 0x10000
#define SUB3_XJOB_SSH 0x20000
#define SUB3_AUTO_RESIZABLE 0x40000
#define SUB3_RESIZE_NOTIFY_CMD SUB3_RESIZE_NOTIFY
#define SUB3_INTERACTIVE_TTY 0x200000
#define SUB3_XFJOB 0x800000
#define SUB3_XFJOB_EXCLUSIVE 0x1000000
#define SUB_JOB_DESCRIPTION SUB3_JOB_DESCRIPTION

// Option word 4 (options4, reset word delOptions4).
#define SUB4_VC_TEMPLATE_NONE 0x1
#define SUB4_VC_TEMPLATE 0x2
#define SUB4_VC_MTYPE_VM 0x4
#define SUB4_VC_MTYPE_PM 0x8
#define SUB4_VC_PREEMPTACTION_VM 0x10
#define SUB4_VC_MTYPE_ANY 0x20
#define SUB4_OUTDIR 0x40
#define FL_SUB_CLUSTERS 0x80
#define SUB4_VC_CHKPNTVM 0x400

// Indexes of rLimits.
enum {
    VQ_RLIMIT_CPU = 0,
    VQ_RLIMIT_FSIZE = 1,
    VQ_RLIMIT_DATA = 2,
    VQ_RLIMIT_STACK = 3,
    VQ_RLIMIT_CORE = 4,
    VQ_RLIMIT_RSS = 5,
    VQ_RLIMIT_NOFILE = 6,
    VQ_RLIMIT_OPEN_MAX = 7,
    VQ_RLIMIT_SWAP = 8,
    VQ_RLIMIT_RUN = 9,
    VQ_RLIMIT_PROCESS = 10,
    VQ_RLIMIT_THREAD = 11,
};

// Processor counts with a meaning of their own.
#define SUB_PROCS_DEFAULT 2147483646
#define SUB_PROCS_RESET 2147483647

// Key of the extension pair that carries a pack job's additional filter text.
#define SUBEXT_ESIFT_ADDITIONAL 1004

// A file to copy between the submission and the execution host. options:
// 0x1 ">", 0x2 "<", 0x4 ">>", 0x8 "<<".
struct xferFile {
    char *subFn;
    char *execFn;
    int32_t options;
};

// An ARM 4.0 transaction correlator: the first two bytes give its whole
// length in network order.
struct armCorrelator {
    unsigned char bytes[512];
};

struct submit {
    uint32_t options;
    uint32_t options2;
    char *jobName;
    char *queue;
    int32_t numAskedHosts;
    char **askedHosts;
    char *resReq;
    int32_t rLimits[VQB_RLIM_NLIMITS];  // always read
    char *hostSpec;
    int32_t numProcessors;  // always read
    char *dependCond;
    char *timeEvent;
    time_t beginTime;  // always read
    time_t termTime;   // always read
    int32_t sigValue;
    char *inFile;
    char *outFile;
    char *errFile;
    char *command;  // always read; from the heap (a spooled command may reallocate it)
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
    int32_t maxNumProcessors;  // always read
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
    armCorrelator *correlator;  // always read
    char *apsString;
    char *postExecCmd;
    char *cwd;
    int32_t runtimeEstimation;
    char *requeueEValues;
    int32_t initChkpntPeriod;
    int32_t migThreshold;
    char *notifyCmd;
    char *jobDescription;
    submit_ext *submitExt;  // always read
    uint32_t options4;
    uint32_t delOptions4;
    int32_t numAskedClusters;
    char **askedClusters;
    char *fid;          // always read
    char *outdir;       // always read
    char *vcTmpls;      // always read
    char *vcVmActions;  // always read
    char *network;
};

// Fills a record with the unset values of every field (limits -1, priority
// and warning time -1, JSDL flag -1, the rest 0 or null).
void initSubmit(submit *req);

// The additional filter text of the following single submissions (a private
// copy; null forgets it). Pack submissions use extension key 1004 instead.
void setEsiftAdditonal(const char *text);
extern char *esiftAdditional;

// 1 while a pack submission runs.
extern int packMode;
