// The keyword steps of a Queue section, shared by the queues reader's frame
// (queues_reader.cpp) and the step files that fill one queue record in the
// fixed keyword order. Every step logs with catalogue set 13 at LOG_ERR,
// naming do_Queues, the file and the line of the section's End line.
#pragma once

#include "base/conf/section_reader.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/queue_info_ent.h"
#include "batchconf/usershosts/conf_msg.h"

struct vqInfo;

// Rows of the queue keywords in the key list, after the load-index rows.
enum queueKey {
    QK_QUEUE_NAME,
    QK_PRIORITY,
    QK_NICE,
    QK_UJOB_LIMIT,
    QK_PJOB_LIMIT,
    QK_RUN_WINDOW,
    QK_CPULIMIT,
    QK_FILELIMIT,
    QK_DATALIMIT,
    QK_STACKLIMIT,
    QK_CORELIMIT,
    QK_MEMLIMIT,
    QK_RUNLIMIT,
    QK_USERS,
    QK_HOSTS,
    QK_EXCLUSIVE,
    QK_DESCRIPTION,
    QK_MIG,
    QK_QJOB_LIMIT,
    QK_POLICIES,
    QK_NQS_QUEUES,
    QK_DISPATCH_WINDOW,
    QK_USER_SHARES,
    QK_DEFAULT_HOST_SPEC,
    QK_SNDJOBS_TO,
    QK_RCVJOBS_FROM,
    QK_PROCLIMIT,
    QK_ADMINISTRATORS,
    QK_PRE_EXEC,
    QK_POST_EXEC,
    QK_REQUEUE_EXIT_VALUES,
    QK_HJOB_LIMIT,
    QK_RES_REQ,
    QK_SLOT_RESERVE,
    QK_RESUME_COND,
    QK_STOP_COND,
    QK_JOB_STARTER,
    QK_SWAPLIMIT,
    QK_PROCESSLIMIT,
    QK_JOB_CONTROLS,
    QK_TERMINATE_WHEN,
    QK_PREEMPTION,
    QK_NEW_JOB_SCHED_DELAY,
    QK_MAX_RSCHED_TIME,
    QK_INTERACTIVE,
    QK_JOB_ACCEPT_INTERVAL,
    QK_BACKFILL,
    QK_IGNORE_DEADLINE,
    QK_CHKPNT,
    QK_RERUNNABLE,
    QK_EXCL_RMTJOB,
    QK_ENQUE_INTERACTIVE_AHEAD,
    QK_FL_FAST_SCHEDULE,
    QK_IMPT_JOBBKLG,
    QK_CHUNK_JOB_SIZE,
    QK_RESOURCE_RESERVE,
    QK_DEFAULT_EXTSCHED,
    QK_MANDATORY_EXTSCHED,
    QK_THREADLIMIT,
    QK_VX_RES_REQ,
    QK_JOB_WARNING_ACTION,
    QK_JOB_ACTION_WARNING_TIME,
    QK_FAIRSHARE_QUEUES,
    QK_DISPATCH_ORDER,
    QK_SLOT_SHARE,
    QK_SLOT_POOL,
    QK_JOB_OVERRUN,
    QK_JOB_UNDERRUN,
    QK_JOB_IDLE,
    QK_FAIRSHARE,
    QK_CPU_REQ,
    QK_LEND_HOSTS,
    QK_BORROW_HOSTS,
    QK_MAX_CPU_LEND,
    QK_HOST_REALLOCATION_WAIT_TIME,
    QK_JOB_SCHEDULING_INTERVAL,
    QK_QLY_TASK_STOP_GRACE_PERIOD,
    QK_MIN_SWM,
    QK_MAX_SWM,
    QK_SJOB_LIMIT,
    QK_PARTITION_TYPE,
    QK_INTERRUPTIBLE_BACKFILL,
    QK_SERVICE_INSTANCE_PREEMPTION,
    QK_APS_PRIORITY,
    QK_QUEUE_GROUP,
    QK_MAX_JOB_PREEMPT,
    QK_MAX_PREEXEC_RETRY,
    QK_MAX_JOB_REQUEUE,
    QK_SLOT_RESERVE_JLU_QLIMIT,
    QK_THRESHOLD_JOBS_DISPATCHED_PER_SESSION,
    QK_USE_PAM_CREDS,
    QK_REMOTE_MAX_PREEXEC_RETRY,
    QK_LOCAL_MAX_PREEXEC_RETRY,
    QK_RESRSV_LIMIT,
    QK_RUN_TIME_FACTOR,
    QK_CPU_TIME_FACTOR,
    QK_RUN_JOB_FACTOR,
    QK_COMMITTED_RUN_TIME_FACTOR,
    QK_FAIRSHARE_ADJUSTMENT_FACTOR,
    QK_HIST_HOURS,
    QK_ENABLE_HIST_RUN_TIME,
    QK_RUN_TIME_DECAY,
    QK_MAX_SLOTS_IN_POOL,
    QK_USE_PRIORITY_IN_POOL,
    QK_NO_PREEMPT_INTERVAL,
    QK_MAX_TOTAL_TIME_PREEMPT,
    QK_SLA_GUARANTEES_IGNORE,
    QK_MOCK_PARAM_A,
    QK_MOCK_PARAM_B,
    QK_MOCK_PARAM_C,
    QK_PREEMPT_DELAY,
    QK_DISPATCH_BY_QUEUE,
    QK_ABS_CLUSTER_PREFERENCE,
    QK_FWD_PEND_JOB_FACTOR,
    QK_IMPT_SLOTBKLG,
    QK_JOB_ORDER_BY_MEM,
    QK_VC_IGNORE_MACHINE_TTL,
    QK_SUCCESS_EXIT_VALUES,
    QK_MAX_PROTOCOL_INSTANCES,
    QK_NETWORK_REQ,
    QK_HOSTLIMIT_PER_JOB,
    QK_COUNT
};

// The keyword names in row order.
extern const char *const queueKeyNames_[QK_COUNT];

// What every step works on.
struct queueStepCtx {
    confKeyEnt *keys;  // the whole key list, load-index rows first
    int numIndx;       // load-index rows
    queueInfoEnt *q;
    const char *fname;
    int *lineNum;
    vqInfo *info;
    int options;

    confKeyEnt &key(int k) const { return keys[numIndx + k]; }
    char *val(int k) const { return keys[numIndx + k].val; }
    // Given with a non-empty value.
    bool has(int k) const { return val(k) != nullptr && val(k)[0] != '\0'; }
    bool nqs() const { return (q->attributes & Q_ATTRIB_NQS) != 0; }
};

// Results of a group of steps: go on, or drop the section (batch error 55
// tells that memory ran out; the caller frees the values and the record).
#define QSTEP_NEXT 0
#define QSTEP_DROP (-1)

// Logs a set-13 text that begins "%s: File %s in section Queue ending at
// line %d: " and sets batch error 98.
#define QWARN(c, num, tail, ...)                                                                       \
    do {                                                                                               \
        vq_syslog(LOG_ERR, CONF_MSG(13, num, "%s: File %s in section Queue ending at line %d: " tail), \
                  "do_Queues", (c).fname, *(c).lineNum __VA_OPT__(, ) __VA_ARGS__);                    \
        vqberrno = 98;                                                                                 \
    } while (0)

// Logs the allocation failure of `size` bytes; batch error 55. QSTEP_DROP.
int queueNoMem_(int size);

// A new copy of text into *field (an earlier text freed); false (logged,
// batch error 55) when memory ran out.
bool queueCopy_(char **field, const char *text);

// 1 for y or yes, 0 for n or no (any case), -1 otherwise.
int queueYesNo_(const char *value);

// The step groups in keyword order. Each returns QSTEP_NEXT or QSTEP_DROP.
int queueStepsLimits_(queueStepCtx &c);      // PRIORITY .. PROCLIMIT
int queueStepsUsersHosts_(queueStepCtx &c);  // USERS, HOSTS
int queueStepsSwitches_(queueStepCtx &c);    // CHKPNT .. NEW_JOB_SCHED_DELAY
int queueStepsForwarding_(queueStepCtx &c);  // POLICIES .. ABS_CLUSTER_PREFERENCE
int queueStepsCommands_(queueStepCtx &c);    // DESCRIPTION .. CPU_REQ
int queueStepsPartition_(queueStepCtx &c);   // HOST_REALLOCATION_WAIT_TIME .. HOSTLIMIT_PER_JOB
