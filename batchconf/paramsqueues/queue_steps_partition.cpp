// The last keyword steps of a Queue section: the service-partition settings,
// dispatch order and slot pools, the limits on preemption, retries and
// requeues, the fair-share factors, a few switches, exit values, protocol
// instances, the network requirement and the per-job host limit.
#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/str_util.h"
#include "batch/core/network_req.h"
#include "batch/core/value_check.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "batchconf/paramsqueues/queue_limits.h"
#include "batchconf/paramsqueues/queue_steps.h"
#include "batchconf/paramsqueues/resrsv_limit.h"
#include "batchconf/paramsqueues/yes_no_attributes.h"
#include "batchconf/usershosts/value_checkers.h"

namespace {

#define QTEXT(t) "%s: File %s in section Queue ending at line %d: " t
// Adds the queue name as the fourth argument, ahead of the arguments that t itself uses.
#define PTEXT(t) QTEXT("For service partition<%s>, " t)

const float kFloatUnset = 2147483648.0f;
// Largest number of seconds that still fits once turned into milliseconds.
const int kMaxSeconds = INT_MAX / 1000;

// Reads a bit that partitionSteps sets from PARTITION_TYPE, so the answer means something only
// after that point. All the callers come later in the sequence.
bool online(const queueInfoEnt *q) { return (q->attributes & Q_ATTRIB_PARTITION_ONLINE) != 0; }

// A partition number 0 .. INT_MAX - 1 naming the queue and the value when
// refused; the field then takes `fallback`.
void partitionInt(queueStepCtx &c, int key, int32_t *field, int fallback, const char *text) {
    if (!c.has(key)) return;
    // Both limits are excluded, so 0 is accepted and "-1" or text comes back as INT_MAX.
    int v = my_atoi(c.val(key), INT_MAX, -1);
    if (v != INT_MAX) {
        *field = v;
        return;
    }
    *field = fallback;
    vq_syslog(LOG_ERR, CONF_MSG(13, 5296, text), "do_Queues", c.fname, *c.lineNum, c.q->name, c.val(key));
    vqberrno = 98;
}

// A time in seconds, or milliseconds with "ms", as milliseconds within lo ..
// INT_MAX - 1; -1 when refused (also when seconds overflow).
int millis(const char *value, int lo) {
    // stripMsUnit works on the buffer in place, so it gets a private copy; the number is then read
    // from that same buffer without its unit.
    std::string text = value;
    int unit = stripMsUnit(text.data());
    // The range is checked in the unit as written: with lo 1, "0" is refused whether or not it
    // carries "ms".
    int v = my_atoi(text.c_str(), INT_MAX, lo - 1);
    if (v == INT_MAX) return -1;
    // Unit 2 means seconds. "5" becomes 5000 and "250ms" stays 250. 2147483 seconds still fit as
    // 2147483000, but 2147484 would overflow the int, so the test has to come before the
    // multiplication.
    if (unit == 2) {
        if (v > kMaxSeconds) return -1;
        v *= 1000;
    }
    return v;
}

// Changes one bit and leaves the other alone: with flags 0x3, LEND_HOSTS=n gives 0x2. An
// unrecognised value clears the bit like no does and is logged too, while an absent keyword leaves
// the flags as they are.
void lendBorrow(queueStepCtx &c, int key, int bit, int num, const char *text) {
    const char *v = c.val(key);
    if (v == nullptr) return;
    if (queueYesNo_(v) == 1) {
        c.q->lendBorrowFlags |= bit;
        return;
    }
    c.q->lendBorrowFlags &= ~bit;
    if (queueYesNo_(v) < 0) {
        vq_syslog(LOG_ERR, CONF_MSG(13, num, text), "do_Queues", c.fname, *c.lineNum, c.q->name, v);
        vqberrno = 98;
    }
}

// Returns nothing, because no setting in it can drop the queue. PARTITION_TYPE has to be settled
// before the scheduling interval, the grace period and the SWM pair, as those differ between
// ONLINE and BATCH partitions.
void partitionSteps(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    partitionInt(
        c, QK_HOST_REALLOCATION_WAIT_TIME, &q->hostReallocWaitTime, 60,
        PTEXT("HOST_REALLOCATION_WAIT_TIME value <%s> is invalid. Valid values are 0 or a positive integer. "
              "The wait time will be 60 seconds."));
    lendBorrow(
        c, QK_LEND_HOSTS, 0x1, 5299,
        "%s: File %s in section Queue ending at line %d:  For service partition<%s>, LEND_HOSTS<%s> is "
        "invalid. Valid values are y|yes|n|no; Lending will be disabled");
    lendBorrow(
        c, QK_BORROW_HOSTS, 0x2, 5301,
        "%s: File %s in section Queue ending at line %d:  For service partition<%s>, BORROW_HOSTS<%s> is "
        "invalid. Valid values are y|yes|n|no; Borrowing will be disabled");
    if (c.has(QK_MAX_CPU_LEND)) {
        // A refused value leaves INT_MAX in the field, which serves as no lending limit.
        q->maxCpuLend = my_atoi(c.val(QK_MAX_CPU_LEND), INT_MAX, -1);
        if (q->maxCpuLend == INT_MAX) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 5303,
                    PTEXT("MAX_CPU_LEND value <%s> is invalid. Valid values are 0 or a positive integer. "
                          "There will be no lending limit.")),
                "do_Queues", c.fname, *c.lineNum, q->name, c.val(QK_MAX_CPU_LEND));
            vqberrno = 98;
        }
    }
    const char *type = c.val(QK_PARTITION_TYPE);
    if (type != nullptr && strcasecmp(type, "ONLINE") == 0) {
        q->attributes |= Q_ATTRIB_PARTITION_ONLINE;
    } else {
        // BATCH is the result for a missing type, for "BATCH" itself and for an unknown word, so
        // exactly one of the two bits is added here. Only the unknown word is logged.
        q->attributes |= Q_ATTRIB_PARTITION_BATCH;
        if (type != nullptr && strcasecmp(type, "BATCH") != 0)
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 5379,
                    QTEXT("<%s> is not a recognized partition type. ignored. The partition will be BATCH "
                          "type by default.")),
                "do_Queues", c.fname, *c.lineNum, type);
    }
    if (c.has(QK_INTERRUPTIBLE_BACKFILL)) {
        int v = my_atoi(c.val(QK_INTERRUPTIBLE_BACKFILL), INT_MAX, 0);
        if (v == INT_MAX) {
            QWARN(c, 5910, "INTERRUPTIBLE_BACKFILL value <%s> is not an integer between 1 and %d; ignored",
                  c.val(QK_INTERRUPTIBLE_BACKFILL), INT_MAX - 1);
        } else {
            q->interruptibleBackfill = v;
            // Needs results of earlier step groups: the run limit in slot 9 from queueStepsLimits_
            // and the BACKFILL bit from queueStepsSwitches_. If either is missing the number stays
            // stored, but the attribute that turns the policy on is not set.
            if (q->limits[9] == INT_MAX || !(q->attributes & Q_ATTRIB_BACKFILL))
                QWARN(c, 5198,
                      "INTERRUPTIBLE_BACKFILL policy requires both BACKFILL and RUNLIMIT parameters to be "
                      "defined; "
                      "ignored");
            else
                q->attributes |= Q_ATTRIB_INTERRUPTIBLE_BACKFILL;
        }
    }
    if (c.has(QK_JOB_SCHEDULING_INTERVAL)) {
        if (!online(q)) {
            QWARN(c, 5376,
                  "For Non Tarvo service partition<%s>, partition level JOB_SCHEDULING_INTERVAL is not "
                  "supported; "
                  "ignored.",
                  q->name);
        } else {
            // The smallest accepted value is 1, so "0" is refused and the field keeps its earlier
            // content. "2" is stored as 2000 milliseconds.
            int ms = millis(c.val(QK_JOB_SCHEDULING_INTERVAL), 1);
            if (ms < 0)
                QWARN(c, 5375,
                      "For service partition<%s>, JOB_SCHEDULING_INTERVAL value <%s> is not positive; "
                      "ignored. The "
                      "partition will use the cluster level JOB_SCHEDULING_INTERVAL configured in "
                      "vqb.params, or 5 "
                      "seconds by default.",
                      q->name, c.val(QK_JOB_SCHEDULING_INTERVAL));
            else
                q->jobSchedInterval = ms;
        }
    }
    // The default for a BATCH partition is set before the keyword is read, so a valid value can
    // still replace it. An ONLINE partition without the keyword keeps what the field already held.
    if (!online(q)) q->taskStopGracePeriod = INT_MAX;
    if (c.has(QK_QLY_TASK_STOP_GRACE_PERIOD)) {
        // Zero is valid here, so only a negative result counts as refusal. The fallback then
        // depends on the type: 250 milliseconds for ONLINE and INT_MAX, meaning no end, for BATCH.
        int ms = millis(c.val(QK_QLY_TASK_STOP_GRACE_PERIOD), 0);
        if (ms >= 0) {
            q->taskStopGracePeriod = ms;
        } else if (online(q)) {
            q->taskStopGracePeriod = 250;
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 5296,
                    PTEXT("QLY_TASK_STOP_GRACE_PERIOD value <%s> is invalid. Valid values are 0 or a "
                          "positive integer. The grace period of stopping quillary task granularity will "
                          "be 250 ms by default.")),
                "do_Queues", c.fname, *c.lineNum, q->name, c.val(QK_QLY_TASK_STOP_GRACE_PERIOD));
            vqberrno = 98;
        } else {
            q->taskStopGracePeriod = INT_MAX;
            QWARN(c, 5472,
                  "For batch partition<%s>, QLY_TASK_STOP_GRACE_PERIOD value <%s> is invalid. Valid values "
                  "are 0 or a "
                  "positive integer. The grace period of stopping quillary batch job will be INFINIT by "
                  "default.",
                  q->name, c.val(QK_QLY_TASK_STOP_GRACE_PERIOD));
        }
    }
    partitionInt(
        c, QK_MIN_SWM, &q->minSwm, 0,
        PTEXT(
            "MIN_SWM value <%s> is invalid. Valid values are 0 or a positive integer. The number of minimum "
            "SWM will be 0 ms by default."));
    partitionInt(
        c, QK_MAX_SWM, &q->maxSwm, 0,
        PTEXT(
            "MAX_SWM value <%s> is invalid. Valid values are 0 or a positive integer. The number of maximum "
            "SWM will be 0 ms by default."));
    // Starts as true and is cleared only in the last branch, so each failed test leads to the same
    // reset. MIN_SWM 5 with MAX_SWM 10 is kept; 10 with 5, 0 with 5, or one of the two alone sets
    // both to 0.
    bool reset = true;
    // Compares presence and not values: one keyword without the other is refused even if its
    // number is valid, and an empty value counts as given.
    if ((c.val(QK_MIN_SWM) == nullptr) != (c.val(QK_MAX_SWM) == nullptr))
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5296,
                PTEXT("one of the MIN_SWM value and MAX_SWM value is not set. Reset both of them to 0.")),
            "do_Queues", c.fname, *c.lineNum, q->name);
    else if (q->maxSwm < q->minSwm)
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5296,
                PTEXT("MAX_SWM value <%d> should not less than MIN_SWM value <%d>. Reset both of them to "
                      "0.")),
            "do_Queues", c.fname, *c.lineNum, q->name, q->maxSwm, q->minSwm);
    else if (q->maxSwm > 0 && q->minSwm == 0)
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5296,
                PTEXT("MIN_SWM value <%d> should not be 0 if the MAX_SWM value <%d> is great then 0. Reset "
                      "both of them to 0.")),
            "do_Queues", c.fname, *c.lineNum, q->name, q->minSwm, q->maxSwm);
    else
        reset = false;
    if (reset) {
        q->minSwm = q->maxSwm = 0;
        vqberrno = 98;
    }
    // Comes last on purpose: an ONLINE partition gets 1 for both whatever the section says, though
    // the messages for a bad pair have been logged by then.
    if (online(q)) q->minSwm = q->maxSwm = 1;
}

// false when memory ran out.
bool instancePreemption(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    const char *v = c.val(QK_SERVICE_INSTANCE_PREEMPTION);
    // A missing or empty keyword stores RANDOM for BATCH partitions as well, since the partition
    // type is tested only afterwards.
    if (!c.has(QK_SERVICE_INSTANCE_PREEMPTION)) return queueCopy_(&q->serviceInstancePreemption, "RANDOM");
    if (!online(q)) {
        QWARN(c, 5380, "For service partition <%s>, SERVICE_INSTANCE_PREEMPTION parameter not supported.",
              q->name);
        // True because memory did not run out; the keyword is merely ignored and the field stays
        // as it was.
        return true;
    }
    // The comparison is case-sensitive, so "recent" is refused and replaced by RANDOM.
    if (strcmp(v, "RANDOM") == 0 || strcmp(v, "RECENT") == 0)
        return queueCopy_(&q->serviceInstancePreemption, v);
    QWARN(c, 5339,
          "For service partition<%s>, SERVICE_INSTANCE_PREEMPTION value <%s> should %s, or %s, set to "
          "default value "
          "<%s>.",
          q->name, v, "RANDOM", "RECENT", "RANDOM");
    return queueCopy_(&q->serviceInstancePreemption, "RANDOM");
}

// An integer keyword read even when empty, accepted from lo to hi (hi below
// INT_MAX unless whole: any whole int through ext_atoi); a refused value
// stores `fallback` and logs the text with `bound`.
struct limitRow {
    int key;
    int32_t queueInfoEnt::*field;
    int lo;  // smallest accepted
    int hi;  // largest accepted
    // Selects the parser. A row whose hi is INT_MAX must set this, because the other parser uses
    // INT_MAX to signal refusal and takes hi + 1 as its limit, which would overflow.
    bool whole;
    int fallback;
    int num;
    const char *text;
    // Passed for every row; a text without a conversion for it simply ignores the extra argument,
    // so those rows hold 0.
    int bound;
};

// Row order matters: MAX_PREEXEC_RETRY and REMOTE_MAX_PREEXEC_RETRY write the same field, so the
// later row wins. With 3 and 5 the field ends as 5, and a refused remote value overwrites a valid
// 3 with INT_MAX.
const limitRow kLimits[] = {
    {QK_MAX_JOB_PREEMPT, &queueInfoEnt::maxJobPreempt, 1, INT_MAX - 1, false, INT_MAX, 5929,
     QTEXT("MAX_JOB_PREEMPT must be an integer greater than 0 and less than %d"), INT_MAX},
    {QK_MAX_PREEXEC_RETRY, &queueInfoEnt::maxPreExecRetry, 1, INT_MAX - 1, false, INT_MAX, 5930,
     QTEXT("MAX_PREEXEC_RETRY must be an integer greater than 0 and less than %d"), INT_MAX},
    {QK_REMOTE_MAX_PREEXEC_RETRY, &queueInfoEnt::maxPreExecRetry, 1, INT_MAX - 1, false, INT_MAX, 5934,
     QTEXT("REMOTE_MAX_PREEXEC_RETRY must be an integer greater than 0 and less than %d"), INT_MAX},
    {QK_LOCAL_MAX_PREEXEC_RETRY, &queueInfoEnt::localMaxPreExecRetry, 1, INT_MAX - 1, false, INT_MAX, 5935,
     QTEXT("LOCAL_MAX_PREEXEC_RETRY must be an integer greater than 0 and less than %d"), INT_MAX},
    {QK_MAX_JOB_REQUEUE, &queueInfoEnt::maxRequeuePerJob, 1, INT_MAX - 1, false, INT_MAX, 5932,
     QTEXT("MAX_JOB_REQUEUE must be an integer greater than 0 and less than %d"), INT_MAX},
};
const limitRow kPoolLimits[] = {
    {QK_MAX_SLOTS_IN_POOL, &queueInfoEnt::maxSlotsInPool, 0, INT_MAX - 1, false, INT_MAX, 5332,
     QTEXT("MAX_SLOTS_IN_POOL must be a positive integer between 0 and %d. Parameter ignored."), INT_MAX - 1},
};
// INT_MAX is itself a valid value for these, so the rows use ext_atoi, which has its own mark for
// text that is not an integer. A refused value is stored as -1.
const limitRow kPreemptLimits[] = {
    {QK_NO_PREEMPT_INTERVAL, &queueInfoEnt::noPreemptInterval, 0, INT_MAX, true, -1, 6280,
     QTEXT("NO_PREEMPT_INTERVAL must be 0 or a positive integer; setting to the default value (0)."), 0},
    {QK_MAX_TOTAL_TIME_PREEMPT, &queueInfoEnt::maxTotalTimePreempt, 1, INT_MAX, true, -1, 6281,
     QTEXT("MAX_TOTAL_TIME_PREEMPT must be a positive integer; setting to the default value (largest allowed "
           "integer)."),
     0},
    {QK_PREEMPT_DELAY, &queueInfoEnt::preemptDelay, 0, INT_MAX, true, -1, 6285,
     QTEXT("PREEMPT_DELAY must be a non-negative integer. Parameter ignored"), 0},
};

// Shared by three tables that run at different points of the sequence. A refusal stores the row's
// fallback, records 98 and moves on to the next row, so nothing here drops the queue.
template <size_t N>
void limitSteps(queueStepCtx &c, const limitRow (&rows)[N]) {
    for (const limitRow &r : rows) {
        const char *v = c.val(r.key);
        if (v == nullptr) continue;
        bool ok;
        int n;
        if (r.whole) {
            n = ext_atoi(v);
            // The mark for non-integers is tested on its own, so the check does not depend on
            // where that number lies relative to lo and hi.
            ok = n != EXT_ATOI_NOT_INT && n >= r.lo && n <= r.hi;
        } else {
            // my_atoi excludes its limits, so they are widened by one on each side.
            // MAX_JOB_PREEMPT, with lo 1 and hi INT_MAX - 1, passes INT_MAX and 0, and "0" is
            // refused.
            n = my_atoi(v, r.hi + 1, r.lo - 1);
            ok = n != INT_MAX;
        }
        if (ok) {
            c.q->*r.field = n;
            continue;
        }
        c.q->*r.field = r.fallback;
        vq_syslog(LOG_ERR, CONF_MSG(13, r.num, r.text), "do_Queues", c.fname, *c.lineNum, r.bound);
        vqberrno = 98;
    }
}

// A fair-share factor: a number above -0.001 and below 2147483648.0.
struct factorRow {
    int key;
    float queueInfoEnt::*field;
    int num;
    const char *text;
};
// HIST_HOURS shares the table but gets an extra whole-number test in factorStep, tied to its key.
const factorRow kFactors[] = {
    {QK_RUN_TIME_FACTOR, &queueInfoEnt::runTimeFactor, 6277,
     QTEXT("RUN_TIME_FACTOR <%s> is not a positive number; Parameter ignored.")},
    {QK_CPU_TIME_FACTOR, &queueInfoEnt::cpuTimeFactor, 6278,
     QTEXT("CPU_TIME_FACTOR <%s> is not a positive number; Parameter ignored.")},
    {QK_RUN_JOB_FACTOR, &queueInfoEnt::runJobFactor, 6271,
     QTEXT("RUN_JOB_FACTOR <%s> is not a positive number; Parameter ignored.")},
    {QK_COMMITTED_RUN_TIME_FACTOR, &queueInfoEnt::committedRunTimeFactor, 6272,
     QTEXT("COMMITTED_RUN_TIME_FACTOR <%s> is not a positive number; Parameter ignored.")},
    {QK_FAIRSHARE_ADJUSTMENT_FACTOR, &queueInfoEnt::fairshareAdjustmentFactor, 6273,
     QTEXT("FAIRSHARE_ADJUSTMENT_FACTOR <%s> is not a positive number; Parameter ignored.")},
    {QK_HIST_HOURS, &queueInfoEnt::histHours, 6274,
     QTEXT("HIST_HOURS <%s> is not a non-negative integer; Parameter ignored.")},
};

void factorStep(queueStepCtx &c, const factorRow &r) {
    if (!c.has(r.key)) return;
    // The lower limit lies just under zero so that 0 itself is accepted although limits are
    // excluded.
    float f = my_atof(c.val(r.key), kFloatUnset, -0.001f);
    // Only HIST_HOURS must be whole: "5" equals its floor and passes, "5.5" has floor 5 and is
    // refused. For the other factors 5.5 is fine.
    bool ok = f != kFloatUnset && (r.key != QK_HIST_HOURS || f <= 0.0f || std::floor(f) == f);
    // A refused factor becomes -1, which accepted input cannot produce, so later code can tell it
    // from a real setting.
    c.q->*r.field = ok ? f : -1.0f;
    if (!ok) {
        vq_syslog(LOG_ERR, CONF_MSG(13, r.num, r.text), "do_Queues", c.fname, *c.lineNum, c.val(r.key));
        vqberrno = 98;
    }
}

// ENABLE_HIST_RUN_TIME, RUN_TIME_DECAY: 1 or 0, -1 when refused.
void yesNoInt(queueStepCtx &c, int key, int32_t *field, int num, const char *text) {
    const char *v = c.val(key);
    if (v == nullptr) return;
    *field = queueYesNo_(v);
    if (*field < 0) {
        vq_syslog(LOG_ERR, CONF_MSG(13, num, text), "do_Queues", c.fname, *c.lineNum, v);
        vqberrno = 98;
    }
}

// JOB_ORDER_BY_MEM, VC_IGNORE_MACHINE_TTL: Y sets the bit, N changes nothing.
void yesBit2(queueStepCtx &c, int key, int bit, int num, const char *text) {
    const char *v = c.val(key);
    if (v == nullptr) return;
    // Takes the single letters only, in either case, so "yes" is refused here although queueYesNo_
    // keywords allow it. A refused value leaves the bit unchanged.
    if (strcasecmp(v, "Y") == 0)
        c.q->attributes2 |= bit;
    else if (strcasecmp(v, "N") != 0) {
        vq_syslog(LOG_ERR, CONF_MSG(13, num, text), "do_Queues", c.fname, *c.lineNum);
        vqberrno = 98;
    }
}

// Fills the dispatch order and slot share that apsStep could only read as raw text. The queue is
// dropped when SLOT_POOL cannot be copied or RESRSV_LIMIT fails; other refusals let the steps go
// on.
int poolSteps(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    if (const char *v = c.val(QK_DISPATCH_ORDER)) {
        if (strcasecmp(v, "QUEUE") == 0) {
            q->attributes |= Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE;
            vq_syslog(LOG_DEBUG, "%s: queue %s defines Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE 0x%x", "do_Queues",
                      q->name, Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE);
        } else {
            QWARN(c, 5478, "<%s> is not supported for DISPATCH_ORDER; ignored", v);
        }
    }
    if (const char *v = c.val(QK_SLOT_SHARE)) {
        // Accepts 1 to 100, as both limits are excluded. A refused value such as "101" is turned
        // into 0 so that INT_MAX does not stay in the field.
        q->slotShare = my_atoi(v, 101, 0);
        if (q->slotShare == INT_MAX) {
            q->slotShare = 0;
            vq_syslog(LOG_ERR, "%s: invalid value %s for SLOT_SHARE ignored", "do_Queues", v);
            vqberrno = 98;
        }
    }
    if (const char *v = c.val(QK_SLOT_POOL)) {
        // The copy is made before the old text is freed, so slotPool still points at valid memory
        // if strdup fails.
        char *copy = strdup(v);
        if (copy == nullptr) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, "do_Queues", "strdup()");
            vqberrno = 55;
            return QSTEP_DROP;
        }
        free(q->slotPool);
        q->slotPool = copy;
    }
    limitSteps(c, kLimits);
    // Each negative result is taken as a memory failure: it is recorded as 55 and drops the queue,
    // with no lesser refusal as in the other parsers.
    if (c.has(QK_RESRSV_LIMIT) &&
        parseResRsvLimit(c.val(QK_RESRSV_LIMIT), c.fname, c.lineNum, c.info, &q->resRsvLimit) < 0) {
        vqberrno = 55;
        return QSTEP_DROP;
    }
    return QSTEP_NEXT;
}

int lastSteps(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    if (c.has(QK_SUCCESS_EXIT_VALUES)) {
        const char *v = c.val(QK_SUCCESS_EXIT_VALUES);
        // A list of 511 characters is the longest one that gets checked. After that, only
        // exhausted memory (55) drops the queue, and other failures leave it in place.
        if (strlen(v) >= 512) {
            QWARN(c, 53501, "SUCCESS_EXIT_VALUES for the queue <%s> is too long <%s>. Ignoring", q->name, v);
        } else if (successEValuesCheck(&q->successExitValues, v, c.fname, q->name, *c.lineNum, 0) < 0 &&
                   vqberrno == 55) {
            return QSTEP_DROP;
        }
    }
    if (c.has(QK_MAX_PROTOCOL_INSTANCES)) {
        q->maxProtocolInstances = my_atoi(c.val(QK_MAX_PROTOCOL_INSTANCES), INT_MAX, 0);
        if (q->maxProtocolInstances == INT_MAX)
            QWARN(c, 6302,
                  "MAX_PROTOCOL_INSTANCES value <%s> is not a positive integer between 1 and %d; ignored",
                  c.val(QK_MAX_PROTOCOL_INSTANCES), INT_MAX - 1);
    }
    if (c.has(QK_NETWORK_REQ)) {
        const char *v = c.val(QK_NETWORK_REQ);
        bool ok = true;
        // With options at 0 the text is stored without a check. Otherwise it is parsed only to see
        // whether it is valid: the structure is released straight away, also after a failure, and
        // the queue keeps the string. Starting req as all zeros gives the release defined contents
        // in either case.
        if (c.options != 0) {
            networkReq req{};
            ok = getNetworkReqFromString(v, &req) == 0;
            freeNetworkReq(&req);
        }
        if (!ok) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5293,
                         "%s: File %s in sectionQueue ending at line %d: Invalid NETWORK_REQ string <%s>; "
                         "ignored"),
                "do_Queues", c.fname, *c.lineNum, v);
            vqberrno = 98;
        } else {
            char *copy = strdup(v);
            if (copy == nullptr) {
                vq_syslog(LOG_ERR, MSG_FAILED, c.fname, "putstr_/networkReq");
                vqberrno = 55;
                return QSTEP_DROP;
            }
            // Freed only once the copy exists, so a failed strdup leaves the earlier text in
            // place.
            free(q->networkReq);
            q->networkReq = copy;
        }
    }
    // A result of 0 means the value was refused, which is recorded as 98 without dropping the
    // queue.
    if (c.has(QK_HOSTLIMIT_PER_JOB) &&
        parseHostLimitPerJob(c.val(QK_HOSTLIMIT_PER_JOB), q, c.fname, c.lineNum, "do_Queues") == 0)
        vqberrno = 98;
    return QSTEP_NEXT;
}

}  // namespace

// The final group of steps. partitionSteps must come first because instancePreemption depends on
// the partition type, and the whole group relies on fields and bits that the earlier groups set.
// Only instancePreemption, poolSteps and lastSteps can drop the queue.
int queueStepsPartition_(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    partitionSteps(c);
    if (!instancePreemption(c)) return QSTEP_DROP;
    if (poolSteps(c) != QSTEP_NEXT) return QSTEP_DROP;
    for (const factorRow &r : kFactors) factorStep(c, r);
    yesNoInt(c, QK_ENABLE_HIST_RUN_TIME, &q->enableHistRunTime, 6275,
             QTEXT("ENABLE_HIST_RUN_TIME <%s> is not one of the valid values y|Y|n|N; Parameter ignored."));
    yesNoInt(c, QK_RUN_TIME_DECAY, &q->runTimeDecay, 6276,
             QTEXT("RUN_TIME_DECAY <%s> is not one of the valid values y|Y|n|N; Parameter ignored."));
    factorStep(c, {QK_FWD_PEND_JOB_FACTOR, &queueInfoEnt::fwdPendJobFactor, 6289,
                   QTEXT("FWD_PEND_JOB_FACTOR <%s> is not a positive number; Parameter ignored.")});
    // The presence test keeps addBinaryAttributes2 from being called for a section without the
    // keyword, so the bit then stays as it was.
    if (c.val(QK_SLA_GUARANTEES_IGNORE) != nullptr)
        addBinaryAttributes2(c.fname, c.lineNum, q, c.key(QK_SLA_GUARANTEES_IGNORE),
                             Q_ATTRIB2_SLA_GUARANTEES_IGNORE, "SLA_GUARANTEES_IGNORE");
    // Compares the results of two earlier groups, so it can only stand after both. It changes
    // nothing in the queue, but still records 98, so a section that is otherwise fine also leaves
    // that code behind.
    if (q->preemption != nullptr && q->exclusiveCuName != nullptr) {
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(
                13, 6258,
                "%s: File %s in section Queue: Both EXCLUSIVE=CU and PREEMPTION are configured in the queue "
                "<%s>. No change needs to be made, however note that CU-level exclusive jobs cannot preempt "
                "or be preempted."),
            "do_Queues", c.fname, q->name);
        vqberrno = 98;
    }
    limitSteps(c, kPoolLimits);
    // A value other than y or n keeps the field's earlier content; full words such as "yes" count
    // as invalid.
    if (const char *v = c.val(QK_USE_PRIORITY_IN_POOL)) {
        if (strcasecmp(v, "y") == 0)
            q->usePriorityInPool = 1;
        else if (strcasecmp(v, "n") == 0)
            q->usePriorityInPool = 0;
        else
            QWARN(c, 5369,
                  " USE_PRIORITY_IN_POOL value <%s> is not one of valid values y|Y|n|N. Parameter ignored.",
                  v);
    }
    // Separate from the pool limit above because these rows accept INT_MAX and fall back to -1.
    limitSteps(c, kPreemptLimits);
    if (c.val(QK_DISPATCH_BY_QUEUE) != nullptr)
        addBinaryAttributes(c.fname, c.lineNum, q, c.key(QK_DISPATCH_BY_QUEUE), Q_ATTRIB_DISPATCH_BY_QUEUE,
                            "DISPATCH_BY_QUEUE");
    yesBit2(c, QK_JOB_ORDER_BY_MEM, Q_ATTRIB2_JOB_ORDER_BY_MEM, 5941,
            QTEXT("JOB_ORDER_BY_MEM value must be Y|N; setting to the default value"));
    yesBit2(c, QK_VC_IGNORE_MACHINE_TTL, Q_ATTRIB2_VC_IGNORE_MACHINE_TTL, 5942,
            QTEXT("VC_IGNORE_MACHINE_TTL value must be Y|N; setting to the default value"));
    return lastSteps(c);
}
