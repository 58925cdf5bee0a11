// The batch parameter record: one field per keyword of the batch
// parameters file, filled by the parameters reader and by the master batch
// daemon's answer to the parameter query (xdr_parameterInfo,
// batch/objmsg/msg_parameter.h).
//
// Conventions: an integer the file did not set holds 2147483647 and a float
// 2147483648.0, unless the field uses -1 or 0 for "not set"; yes/no fields
// hold 1 or 0. Every char * field is a text the record owns (null: not
// set). The comment names the keyword that fills each field.
#pragma once

#include <cstdint>

// "Not configured" values of integer and float fields.
#define PARAM_INT_UNSET 2147483647
#define PARAM_FLOAT_UNSET 2147483648.0f

struct parameterInfo {
    char *defaultQueue;                         // DEFAULT_QUEUE
    char *defaultHostSpec;                      // DEFAULT_HOST_SPEC
    int32_t hbdSleepTime;                       // HBD_SLEEP_TIME
    int32_t nbdSleepTime;                       // NBD_SLEEP_TIME
    int32_t jobAcceptInterval;                  // JOB_ACCEPT_INTERVAL
    int32_t maxRetry;                           // MAX_RETRY
    int32_t maxNbdFail;                         // MAX_NBD_FAIL
    int32_t preemPeriod;                        // PREEM_PERIOD
    int32_t cleanPeriod;                        // CLEAN_PERIOD
    int32_t maxJobNum;                          // MAX_JOB_NUM
    float histHours;                            // HIST_HOURS
    int32_t pgSuspIt;                           // PG_SUSP_IT
    char *defaultProject;                       // DEFAULT_PROJECT
    int32_t retryInterval;                      // RETRY_INTERVAL
    int32_t nqsQueuesFlags;                     // NQS_QUEUES_FLAGS
    int32_t nqsRequestsFlags;                   // NQS_REQUESTS_FLAGS
    int32_t maxPreexecRetry;                    // MAX_PREEXEC_RETRY, REMOTE_MAX_PREEXEC_RETRY
    int32_t localMaxPreexecRetry;               // LOCAL_MAX_PREEXEC_RETRY
    int32_t eventWatchTime;                     // EVENT_WATCH_TIME
    float runTimeFactor;                        // RUN_TIME_FACTOR
    float waitTimeFactor;                       // WAIT_TIME_FACTOR
    float runJobFactor;                         // RUN_JOB_FACTOR
    int32_t eeventChkIntvl;                     // EEVENT_CHK_INTVL
    int32_t rusageUpdateRate;                   // RUSAGE_UPDATE_RATE
    int32_t rusageUpdatePercent;                // RUSAGE_UPDATE_PERCENT
    int32_t condCheckTime;                      // COND_CHECK_TIME
    int32_t maxNbdConns;                        // MAX_NBD_CONNS
    int32_t rschedInterval;                     // RSCHED_INTERVAL
    int32_t maxSchedStay;                       // MAX_SCHED_STAY
    int32_t freshPeriod;                        // FRESH_PERIOD
    int32_t preemptFor;                         // PREEMPT_FOR
    int32_t enableUserResume;                   // ENABLE_USER_RESUME
    int32_t userAdvanceReservation;             // USER_ADVANCE_RESERVATION
    float cpuTimeFactor;                        // CPU_TIME_FACTOR
    int32_t fyStart;                            // FY_START
    int32_t maxJobArraySize;                    // MAX_JOB_ARRAY_SIZE
    int64_t exceptReplayPeriod;                 // EXCEPT_REPLAY_PERIOD
    int32_t jobTerminateInterval;               // JOB_TERMINATE_INTERVAL
    int32_t disableUacctMap;                    // DISABLE_UACCT_MAP
    int32_t enforceFairshareProj;               // ENFORCE_FAIRSHARE_PROJ
    int32_t checkProjectUgrpMembership;         // CHECK_PROJECT_UGRPMEMBERSHIP
    int32_t runTimesPerJob;                     // JOB_RUN_TIMES
    int32_t dbDefaultIntval;                    // DB_DEFAULT_INTVAL
    int32_t dbHjobCountIntval;                  // DB_HJOB_COUNT_INTVAL
    int32_t dbQjobCountIntval;                  // DB_QJOB_COUNT_INTVAL
    int32_t dbUjobCountIntval;                  // DB_UJOB_COUNT_INTVAL
    int32_t dbJobRusageIntval;                  // DB_JOB_RES_USAGE_INTVAL
    int32_t dbLoadIntval;                       // DB_LOAD_INTVAL
    int32_t dbJobInfoIntval;                    // DB_JOB_INFO_INTVAL
    int32_t jobDepLastSub;                      // JOB_DEP_LAST_SUB
    int32_t maxJobNameDep;                      // MAX_JOB_NAME_DEP
    char *dbSelectLoad;                         // DB_SELECT_LOAD
    int32_t jobSynJgrp;                         // JOB_SYN_JGRP
    char *jobSpoolDir;                          // JOB_SPOOL_DIR
    int32_t maxUserPriority;                    // MAX_USER_PRIORITY
    int32_t jobPriorityOverTimeValue;           // JOB_PRIORITY_OVER_TIME
    int32_t jobPriorityOverTimeInterval;        // JOB_PRIORITY_OVER_TIME
    int32_t enableAutoadjust;                   // ENABLE_AUTOADJUST
    int32_t autoadjustAtNumPend;                // AUTOADJUST_AT_NUM_PEND
    float autoadjustAtPercent;                  // AUTOADJUST_AT_PERCENT
    int32_t sharedResourceUpdateFactor;         // SHARED_RESOURCE_UPDATE_FACTOR
    int32_t scheRawLoad;                        // SCHE_RAW_LOAD
    char *jobAttaDir;                           // JOB_ATTA_DIR
    int32_t maxJobMsgNum;                       // MAX_JOB_MSG_NUM
    int32_t maxJobAttaSize;                     // MAX_JOB_ATTA_SIZE
    int32_t hbdRefreshTime;                     // HBD_REFRESH_TIME
    int32_t flRusageUpdateInterval;             // FL_RUSAGE_UPDATE_INTERVAL
    char *systemMappingAccount;                 // SYSTEM_MAPPING_ACCOUNT
    int32_t preExecDelay;                       // PRE_EXEC_DELAY
    int32_t eventUpdateInterval;                // EVENT_UPDATE_INTERVAL
    int32_t resourceReservePerSlot;             // SLOT_RESOURCE_RESERVE, RESOURCE_RESERVE_PER_SLOT
    int32_t maxJobId;                           // MAX_JOBID
    char *preemptableResources;                 // PREEMPTABLE_RESOURCES
    int32_t preemptionWaitTime;                 // PREEMPTION_WAIT_TIME
    int32_t maxAcctArchiveFile;                 // MAX_ACCT_ARCHIVE_FILE
    int32_t acctArchiveAge;                     // ACCT_ARCHIVE_AGE
    int32_t acctArchiveSize;                    // ACCT_ARCHIVE_SIZE
    float committedRunTimeFactor;               // COMMITTED_RUN_TIME_FACTOR
    int32_t enableHistRunTime;                  // ENABLE_HIST_RUN_TIME
    int32_t flReclaimDelay;                     // FL_RECLAIM_DELAY
    int32_t chunkJobDuration;                   // CHUNK_JOB_DURATION
    int32_t jobSchedulingInterval;              // JOB_SCHEDULING_INTERVAL
    int32_t pendReasonMaxJobs;                  // PEND_REASON_MAX_JOBS
    int32_t pendReasonUpdateInterval;           // PEND_REASON_UPDATE_INTERVAL
    int32_t pendReasonUpdateallInterval;        // PEND_REASON_UPDATEALL_INTERVAL
    int32_t flPendingReasonUpdateInterval;      // FL_PENDING_REASON_UPDATE_INTERVAL
    int32_t flPendingReasonPkgSize;             // FL_PENDING_REASON_PKG_SIZE
    int32_t noPreemptRunTime;                   // NO_PREEMPT_RUN_TIME
    int32_t noPreemptFinishTime;                // NO_PREEMPT_FINISH_TIME
    char *acctArchiveTime;                      // ACCT_ARCHIVE_TIME
    int32_t absRunlimit;                        // ABS_RUNLIMIT
    int32_t jobExitRateDuration;                // JOB_EXIT_RATE_DURATION
    int32_t alerterTriggerDuration;             // ALERTER_TRIGGER_DURATION
    int32_t maxJobinfoQueryPeriod;              // MAX_JOBINFO_QUERY_PERIOD
    int32_t subTryInterval;                     // SUB_TRY_INTERVAL
    int32_t maxPendJobs;                        // MAX_PEND_JOBS
    int32_t maxConcurrentJobQuery;              // MAX_CONCURRENT_JOB_QUERY
    int32_t minSwitchPeriod;                    // MIN_SWITCH_PERIOD
    int32_t condensePendingReasons;             // CONDENSE_PENDING_REASONS
    int32_t parallelSchedBySlot;                // PARALLEL_SCHED_BY_SLOT
    int32_t jobPositionControlByAdmin;          // JOB_POSITION_CONTROL_BY_ADMIN
    int32_t detectIdleJobAfter;                 // DETECT_IDLE_JOB_AFTER
    int32_t useSymbolicJobPriority;             // USE_SYMBOLIC_JOB_PRIORITY
    int32_t jobPriorityMappingRounding;         // JOB_PRIORITY_MAPPING_ROUNDING
    char *jobPriorityMapping;                   // JOB_PRIORITY_MAPPING
    int32_t maxInfoDirs;                        // MAX_INFO_DIRS
    int32_t minHbdRefreshTime;                  // HBD_REFRESH_TIME
    int32_t stopAskingLicensesToVq;             // VQB_STOP_ASKING_LICENSES_TO_VQ
    int32_t expiredTime;                        // EXPIRED_TIME
    char *hbdQueryCpus;                         // HBD_QUERY_CPUS
    char *defaultApplication;                   // DEFAULT_APPLICATION
    int32_t enableEventStream;                  // ENABLE_EVENT_STREAM
    char *eventStreamFile;                      // EVENT_STREAM_FILE
    int32_t maxEventStreamSize;                 // MAX_EVENT_STREAM_SIZE
    int32_t syncHostStatKio;                    // VQB_SYNC_HOST_STAT_KIO
    char *enableDefaultRukSla;                  // ENABLE_DEFAULT_RUK_SLA
    int32_t slaTimer;                           // SLA_TIMER
    int32_t hbdRukTime2live;                    // HBD_RUK_TIME2LIVE
    int32_t hbdRukConnectTimeout;               // HBD_RUK_CONNECT_TIMEOUT
    int32_t hbdRukReadTimeout;                  // HBD_RUK_READ_TIMEOUT
    int32_t hbdUseRukMxj;                       // HBD_USE_RUK_MXJ
    int32_t hbdRukReclaimByQueue;               // HBD_RUK_RECLAIM_BY_QUEUE
    int32_t defaultSlaVelocity;                 // DEFAULT_SLA_VELOCITY
    char *exitRateType;                         // EXIT_RATE_TYPE
    float globalExitRate;                       // GLOBAL_EXIT_RATE
    int32_t enableExitRatePerSlot;              // ENABLE_EXIT_RATE_PER_SLOT
    int32_t schedMetricEnable;                  // SCHED_METRIC_ENABLE
    int32_t schedMetricSamplePeriod;            // SCHED_METRIC_SAMPLE_PERIOD
    float spareFactor;                          // none
    int32_t newjobRefresh;                      // NEWJOB_REFRESH
    int32_t preemptJobtype;                     // PREEMPT_JOBTYPE
    char *defaultJobgroup;                      // DEFAULT_JOBGROUP
    int32_t runlimitRatio;                      // JOB_RUNLIMIT_RATIO
    int32_t jobIncludePostproc;                 // JOB_INCLUDE_POSTPROC
    int32_t jobPostprocTimeout;                 // JOB_POSTPROC_TIMEOUT
    int32_t swrunUpdateSummaryInterval;         // SWRUN_UPDATE_SUMMARY_INTERVAL
    int32_t swrunUpdateSummaryByTask;           // SWRUN_UPDATE_SUMMARY_BY_TASK
    int32_t swrunMaxRequeue;                    // SWRUN_REQUEUE_LIMIT
    int32_t swrunRetryLimit;                    // SWRUN_RETRY_LIMIT
    int32_t swrunMaxTasks;                      // SWRUN_MAX_TASKS
    int32_t swrunMaxRuntime;                    // SWRUN_MAX_RUNTIME, SWRUN_MAX_RUNLIMIT
    char *swrunAcctDir;                         // SWRUN_ACCT_DIR
    int32_t jobGroupClean;                      // JOB_GROUP_CLEAN
    int32_t maxJobPreempt;                      // MAX_JOB_PREEMPT
    int32_t maxRequeuePerJob;                   // MAX_JOB_REQUEUE
    int32_t noPreemptRunTimePercent;            // NO_PREEMPT_RUN_TIME
    int32_t noPreemptFinishTimePercent;         // NO_PREEMPT_FINISH_TIME
    int32_t slotReserveJluQlimit;               // SLOT_RESERVE_JLU_QLIMIT
    int32_t thresholdJobsDispatchedPerSession;  // THRESHOLD_JOBS_DISPATCHED_PER_SESSION
    int32_t useSuspSlots;                       // USE_SUSP_SLOTS
    int32_t maxEventStreamFileNumber;           // MAX_EVENT_STREAM_FILE_NUMBER
    int32_t privilegedUserForceQzcancel;        // PRIVILEGED_USER_FORCE_QZCANCEL
    int32_t flPluginScheduleEnhance;            // FL_PLUGIN_SCHEDULE_ENHANCE
    int32_t flPluginUpdateInterval;             // FL_PLUGIN_UPDATE_INTERVAL
    int32_t enableHostIntersection;             // ENABLE_HOST_INTERSECTION
    int32_t enforceOneUgLimits;                 // ENFORCE_ONE_UG_LIMITS
    int32_t logRuntimeEstExceeded;              // LOG_RUNTIME_EST_EXCEEDED
    char *computeUnitTypes;                     // COMPUTE_UNIT_TYPES
    float fairshareAdjustmentFactor;            // FAIRSHARE_ADJUSTMENT_FACTOR
    int32_t simCpuFactor;                       // SIM_CPU_FACTOR
    int32_t extendJobExceptionNotify;           // EXTEND_JOB_EXCEPTION_NOTIFY
    char *preexecExcludeHostExitValues;  // PREEXEC_EXCLUDE_EXIT_VALUES, PREEXEC_EXCLUDE_HOST_EXIT_VALUES
    int32_t runTimeDecay;                // RUN_TIME_DECAY
    int32_t advrsvUserLimit;             // ADVRSV_USER_LIMIT
    int32_t noPreemptInterval;           // NO_PREEMPT_INTERVAL
    int32_t maxTotalTimePreempt;         // MAX_TOTAL_TIME_PREEMPT
    int32_t strictUgControl;             // STRICT_UG_CONTROL
    char *defaultUserGroup;              // DEFAULT_USER_GROUP
    int32_t enforceUgTree;               // ENFORCE_UG_TREE
    int32_t preemptDelay;                // PREEMPT_DELAY
    int32_t jobPreprocTimeout;           // JOB_PREPROC_TIMEOUT
    char *allowEventType;                // ALLOW_EVENT_TYPE
    int32_t runtimeLogInterval;          // RUNTIME_LOG_INTERVAL
    char *groupPendJobsBy;               // GROUP_PEND_JOBS_BY
    char *pendingReasonsExclude;         // PENDING_REASONS_EXCLUDE
    char *pendingTimeRanking;            // PENDING_TIME_RANKING
    int32_t includeDetailReasons;        // INCLUDE_DETAIL_REASONS
    char *pendingReasonsTmpDir;          // PENDING_REASONS_TMP_DIR
    int32_t removeHungJobsFor;           // none
    char *zqResRatio;                    // ZQ_RES_RATIO
    int32_t zqResUpdateInterval;         // ZQ_RES_UPDATE_INTERVAL
    int32_t depJobsEval;                 // DEP_JOBS_EVAL, EVALUATE_JOB_DEPENDENCY
    float fwdPendJobFactor;              // FWD_PEND_JOB_FACTOR
    int32_t schedulerThreads;            // SCHEDULER_THREADS
    char *qzlistResReqDisplay;           // QZLIST_RES_REQ_DISPLAY
    int32_t switch2Event;                // JOB_SWITCH2_EVENT
    char *enableDiagnose;                // ENABLE_DIAGNOSE
    char *diagnoseLogdir;                // DIAGNOSE_LOGDIR
    char *flResourceMatchingCriteria;    // FL_RESOURCE_MATCHING_CRITERIA
    int32_t egatherUpdateInterval;       // EGATHER_UPDATE_INTERVAL
    int32_t schedPerJobSort;             // SCHED_PER_JOB_SORT
    char *defaultJobCwd;                 // DEFAULT_JOB_CWD
    int32_t jobCwdTtl;                   // JOB_CWD_TTL
    int32_t vcVmjobMemReq;               // VC_VMJOB_MEM_REQ
    int32_t vcVmMemsizeStep;             // VC_VM_MEMSIZE_STEP
    int32_t vcJobDispatchRetryNum;       // VC_JOB_DISPATCH_RETRY_NUM
    int32_t vcJobvmRestoreDelayTime;     // VC_JOBVM_RESTORE_DELAY_TIME
    int32_t vcPermitAlternativeResreq;   // VC_PERMIT_ALTERNATIVE_RESREQ
    char *defaultJobOutdir;              // DEFAULT_JOB_OUTDIR
    int32_t qzshiftModifyRusage;         // QZSHIFT_MODIFY_RUSAGE
    int32_t resizableJobs;               // RESIZABLE_JOBS
    int32_t rukSlotbasedVelocitySla;     // RUK_SLOTBASED_VELOCITY_SLA
    int32_t releaseMemForSuspJobs;       // RELEASE_MEM_FOR_SUSP_JOBS
    int32_t stripingWithMinimumNetwork;  // STRIPING_WITH_MINIMUM_NETWORK
    int32_t maxProtocolInstances;        // MAX_PROTOCOL_INSTANCES
    int32_t jobDistributeOnHost;         // JOB_DISTRIBUTE_ON_HOST
    char *defaultResreqOrder;            // none
    int32_t vcTimeoutWaitingNbdStart;    // VC_TIMEOUT_WAITING_NBD_START
    int32_t maxConcurrentQuery;          // MAX_CONCURRENT_QUERY
    int32_t cleanPeriodDone;             // CLEAN_PERIOD_DONE
    char *removeHungJobsForStr;          // REMOVE_HUNG_JOBS_FOR
    int32_t ignoreHostnameCheck;         // IGNORE_HOSTNAME_CHECK
};
