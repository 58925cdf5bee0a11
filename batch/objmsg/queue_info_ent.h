// The queue record: one batch queue as the queues-file reader fills it and as
// the master batch daemon's answer to the queue query fills it
// (xdr_queueInfoReply, batch/objmsg/msg_queue.h), with its share-accounting
// entries and its absolute-priority factors.
//
// Unset integers hold 2147483647 and unset floats 2147483648.0. Every char *
// field and every array is owned by the record, except for a decoded reply,
// whose records live in the library's storage (see msg_queue.h). The comment
// names the keyword that fills each field.
#pragma once

#include <cstdint>

// Entries of the resource-limit arrays `limits` and `defLimits`: 0 CPULIMIT,
// 1 FILELIMIT, 2 DATALIMIT, 3 STACKLIMIT, 4 CORELIMIT, 5 MEMLIMIT, 6 and 7 no
// keyword, 8 SWAPLIMIT, 9 RUNLIMIT, 10 PROCESSLIMIT, 11 THREADLIMIT.
#define QUEUE_LIMIT_COUNT 12
// Entries of the TERMINATE_WHEN signal map.
#define QUEUE_SIGMAP_COUNT 30
// Bytes of the name and host-name buffers of a decoded queue.
#define QUEUE_NAME_BUF 60

// Bits of `attributes`.
#define Q_ATTRIB_EXCLUSIVE 0x1
#define Q_ATTRIB_FAIRSHARE 0x4
#define Q_ATTRIB_PREEMPTIVE 0x8
#define Q_ATTRIB_NQS 0x10
#define Q_ATTRIB_PREEMPTABLE 0x40
#define Q_ATTRIB_BACKFILL 0x80
#define Q_ATTRIB_NO_INTERACTIVE 0x800
#define Q_ATTRIB_ONLY_INTERACTIVE 0x1000
#define Q_ATTRIB_IGNORE_DEADLINE 0x4000
#define Q_ATTRIB_CHKPNT 0x8000
#define Q_ATTRIB_RERUNNABLE 0x10000
#define Q_ATTRIB_DISPATCH_BY_QUEUE 0x40000
#define Q_ATTRIB_ENQUE_INTERACTIVE_AHEAD 0x80000
#define Q_ATTRIB_RESOURCE_RESERVE 0x1000000
#define Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE 0x2000000
#define Q_ATTRIB_PARTITION_BATCH 0x4000000
#define Q_ATTRIB_PARTITION_ONLINE 0x8000000
#define Q_ATTRIB_INTERRUPTIBLE_BACKFILL 0x10000000
#define Q_ATTRIB_APS 0x20000000

// Bits of `attributes2`.
#define Q_ATTRIB2_SLA_GUARANTEES_IGNORE 0x1
#define Q_ATTRIB2_JOB_ORDER_BY_MEM 0x2
#define Q_ATTRIB2_VC_IGNORE_MACHINE_TTL 0x4

// One share account of a fair-share queue.
struct shareAcctInfoEnt {
    char *path;  // user or group, as an account path
    int32_t shares;
    float priority;  // dynamic priority
    int32_t numStarted;
    float cpuTime;
    int32_t numReserved;
    int32_t runTime;
    int32_t otherCount;  // carried as the master sends it
    float adjust;
    float otherValue;     // carried as the master sends it
    int32_t otherCount2;  // carried as the master sends it
};

// One APS_PRIORITY factor.
struct apsFactorInfo {
    char *name;
    float weight;
    float limit;
    int32_t gracePeriod;
};

// Two texts per factor that the master fills.
struct apsFactorMap {
    char *key;
    char *value;
};
struct apsLongNameMap {
    char *key;
    char *value;
};

struct queueInfoEnt {
    char *name;                          // QUEUE_NAME
    char *description;                   // DESCRIPTION
    int32_t priority;                    // PRIORITY
    int16_t nice;                        // NICE
    char *userList;                      // USERS
    char *hostList;                      // HOSTS
    char *hostsText;                     // HOSTS as written when it holds exclusions
    int32_t numLoadIndices;              // entries of loadSched and loadStop
    float *loadSched;                    // scheduling thresholds
    float *loadStop;                     // suspending thresholds
    int32_t userJobLimit;                // UJOB_LIMIT
    float procJobLimit;                  // PJOB_LIMIT
    char *runWindow;                     // RUN_WINDOW
    int32_t limits[QUEUE_LIMIT_COUNT];   // maximum resource limits
    char *hostSpec;                      // host or model that scales CPULIMIT and RUNLIMIT
    int32_t attributes;                  // Q_ATTRIB_*
    int32_t shareFlags;                  // 0x40: the share list made the implicit default entry
    int32_t queueJobLimit;               // QJOB_LIMIT
    int32_t replyValues[5];              // filled by the master
    int32_t migThreshold;                // MIG
    int32_t schedDelay;                  // NEW_JOB_SCHED_DELAY
    int32_t acceptInterval;              // JOB_ACCEPT_INTERVAL
    char *dispatchWindow;                // DISPATCH_WINDOW
    char *nqsQueues;                     // NQS_QUEUES
    char *userShares;                    // USER_SHARES or FAIRSHARE
    char *defaultHostSpec;               // DEFAULT_HOST_SPEC
    int32_t procLimit;                   // PROCLIMIT maximum
    char *admins;                        // ADMINISTRATORS
    char *preCmd;                        // PRE_EXEC
    char *postCmd;                       // POST_EXEC
    char *requeueEValues;                // REQUEUE_EXIT_VALUES
    int32_t hostJobLimit;                // HJOB_LIMIT
    char *resReq;                        // RES_REQ
    int32_t replyInt1;                   // filled by the master
    int32_t resvHoldTime;                // SLOT_RESERVE or RESOURCE_RESERVE
    char *sndJobsTo;                     // SNDJOBS_TO
    char *rcvJobsFrom;                   // RCVJOBS_FROM
    char *resumeCond;                    // RESUME_COND
    char *stopCond;                      // STOP_COND
    char *jobStarter;                    // JOB_STARTER
    char *suspendActCmd;                 // JOB_CONTROLS
    char *resumeActCmd;                  // JOB_CONTROLS
    char *terminateActCmd;               // JOB_CONTROLS
    int32_t sigMap[QUEUE_SIGMAP_COUNT];  // TERMINATE_WHEN
    char *preemption;                    // PREEMPTION
    int32_t maxRschedTime;               // MAX_RSCHED_TIME, first number
    int32_t numShareAccts;               // filled by the master
    shareAcctInfoEnt *shareAccts;
    char *chkpntDir;                       // CHKPNT
    int32_t chkpntPeriod;                  // CHKPNT, seconds
    int32_t imptJobBklg;                   // IMPT_JOBBKLG
    int32_t defLimits[QUEUE_LIMIT_COUNT];  // default resource limits
    int32_t chunkJobSize;                  // CHUNK_JOB_SIZE
    int32_t minProcLimit;                  // PROCLIMIT minimum
    int32_t defProcLimit;                  // PROCLIMIT default
    char *fairshareQueues;                 // FAIRSHARE_QUEUES
    char *defaultExtSched;                 // DEFAULT_EXTSCHED
    char *mandatoryExtSched;               // MANDATORY_EXTSCHED
    int32_t slotShare;                     // SLOT_SHARE
    char *slotPool;                        // SLOT_POOL
    int32_t underRunLimit;                 // JOB_UNDERRUN
    int32_t overRunLimit;                  // JOB_OVERRUN
    float idleFactor;                      // JOB_IDLE
    int32_t replyInt2;                     // filled by the master
    int32_t replyInt3;
    int32_t replyInt4;
    int32_t warningTimePeriod;    // JOB_ACTION_WARNING_TIME, seconds
    char *warningAction;          // JOB_WARNING_ACTION
    char *replyStr1;              // filled by the master
    char *vxResReq;               // VX_RES_REQ
    int32_t sJobLimit;            // SJOB_LIMIT
    char *cpuReq;                 // CPU_REQ
    int32_t lendBorrowFlags;      // LEND_HOSTS (0x1), BORROW_HOSTS (0x2)
    int32_t maxCpuLend;           // MAX_CPU_LEND
    int32_t hostReallocWaitTime;  // HOST_REALLOCATION_WAIT_TIME
    int32_t replyInt5;            // filled by the master
    int32_t replyInt6;
    int32_t replyInt7;
    int32_t replyInt8;
    int32_t jobSchedInterval;         // JOB_SCHEDULING_INTERVAL
    int32_t taskStopGracePeriod;      // QLY_TASK_STOP_GRACE_PERIOD
    int32_t minSwm;                   // MIN_SWM
    int32_t maxSwm;                   // MAX_SWM
    int32_t replyInt9;                // filled by the master
    char *serviceInstancePreemption;  // SERVICE_INSTANCE_PREEMPTION
    int32_t replyInt10;               // filled by the master
    int32_t interruptibleBackfill;    // INTERRUPTIBLE_BACKFILL
    char *queueGroup;                 // QUEUE_GROUP
    int32_t numApsFactors;            // APS_PRIORITY: entries of the three arrays below
    apsFactorInfo *apsFactors;
    apsFactorMap *apsFactorMaps;      // filled by the master
    apsLongNameMap *apsLongNameMaps;  // filled by the master
    int32_t maxJobPreempt;            // MAX_JOB_PREEMPT
    int32_t maxPreExecRetry;          // MAX_PREEXEC_RETRY, REMOTE_MAX_PREEXEC_RETRY
    int32_t localMaxPreExecRetry;     // LOCAL_MAX_PREEXEC_RETRY
    int32_t maxRequeuePerJob;         // MAX_JOB_REQUEUE
    int32_t usePamCreds;              // USE_PAM_CREDS: 1, 0 or -1
    int32_t exclusiveCuType;          // EXCLUSIVE with a compute-unit type
    char *exclusiveCuName;            // EXCLUSIVE with a compute-unit type
    char *resRsvLimit;                // RESRSV_LIMIT
    float runTimeFactor;              // RUN_TIME_FACTOR
    float cpuTimeFactor;              // CPU_TIME_FACTOR
    float runJobFactor;               // RUN_JOB_FACTOR
    float histHours;                  // HIST_HOURS
    float committedRunTimeFactor;     // COMMITTED_RUN_TIME_FACTOR
    float fairshareAdjustmentFactor;  // FAIRSHARE_ADJUSTMENT_FACTOR
    int32_t enableHistRunTime;        // ENABLE_HIST_RUN_TIME
    int32_t runTimeDecay;             // RUN_TIME_DECAY
    float fwdPendJobFactor;           // FWD_PEND_JOB_FACTOR
    int32_t maxSlotsInPool;           // MAX_SLOTS_IN_POOL
    int32_t usePriorityInPool;        // USE_PRIORITY_IN_POOL
    int32_t noPreemptInterval;        // NO_PREEMPT_INTERVAL
    int32_t maxTotalTimePreempt;      // MAX_TOTAL_TIME_PREEMPT
    int32_t attributes2;              // Q_ATTRIB2_*
    int32_t preemptDelay;             // PREEMPT_DELAY
    int32_t absClusterPreference;     // ABS_CLUSTER_PREFERENCE: 1, 0 or -1
    int32_t maxRschedWaitTime;        // MAX_RSCHED_TIME, second number
    int32_t imptSlotBklg;             // IMPT_SLOTBKLG
    int32_t otherInt1;                // no keyword of the reader
    char *successExitValues;          // SUCCESS_EXIT_VALUES
    int32_t otherInt2;                // no keyword of the reader
    int64_t otherWord;                // no keyword of the reader
    int32_t maxProtocolInstances;     // MAX_PROTOCOL_INSTANCES
    char *networkReq;                 // NETWORK_REQ
    char *otherStr;                   // added by the master to fair-share queues
    int32_t hostLimitPerJob;          // HOSTLIMIT_PER_JOB
};
