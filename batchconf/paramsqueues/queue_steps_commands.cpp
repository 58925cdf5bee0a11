// The middle keyword steps of a Queue section: description, migration,
// administrators, commands, exit values, resource requirements,
// reservations, conditions, job controls, preemption, the load-index
// thresholds and the scheduling options down to CPU_REQ.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/str_util.h"
#include "batch/submit/resreq_text.h"
#include "batchconf/paramsqueues/aps_factors.h"
#include "batchconf/paramsqueues/job_controls.h"
#include "batchconf/paramsqueues/nqs_queues.h"
#include "batchconf/paramsqueues/paired_limits.h"
#include "batchconf/paramsqueues/queue_steps.h"
#include "batchconf/paramsqueues/queues_reader.h"
#include "batchconf/paramsqueues/remote_queues.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/load_thresholds.h"

namespace {

// Goes as the location phrase to parseSigActCmd, terminateWhen and parseAbsPriority, for the
// keywords whose values those parsers take apart themselves.
const char *kSection = "in section Queue ending";
const size_t kDescriptionMax = 5120;

// Literal pasting puts the common prefix before t, so t must be a string literal. The first three
// arguments of the log call are the function name, file name and line number, and conversions
// inside t take the arguments after those.
#define QTEXT(t) "%s: File %s in section Queue ending at line %d: " t

// A text keyword copied as written: skipped when empty, refused on an NQS
// queue when it has an NQS text, refused when at least `tooLong` characters.
struct copyRow {
    int key;
    // A pointer to member lets one loop fill a different queue field for each row, reached as
    // c.q->*field.
    char *queueInfoEnt::*field;
    int nqsNum;  // 0: no NQS test
    const char *nqsText;
    size_t tooLong;  // 0: no length test
    int longNum;
    // Receives the queue name and then the refused value after the common prefix, so its two %s
    // must stay in that order.
    const char *longText;
};

// The length bound is the first refused size: a PRE_EXEC of 4094 characters is copied and one of
// 4095 is refused. ADMINISTRATORS has message number 0, so it is copied on an NQS queue as well.
const copyRow kCommands[] = {
    {QK_ADMINISTRATORS, &queueInfoEnt::admins, 0, nullptr, 0, 0, nullptr},
    {QK_PRE_EXEC, &queueInfoEnt::preCmd, 5346,
     QTEXT("PRE_EXEC cannot be specified for an NQS queue; ignored"), 4095, 5344,
     QTEXT("PRE_EXEC of the queue <%s> is too long <%s>; ignoring")},
    {QK_POST_EXEC, &queueInfoEnt::postCmd, 5349,
     QTEXT("POST_EXEC cannot be specified for an NQS queue; ignored"), 4095, 5347,
     QTEXT("POST_EXEC of the queue <%s> is too long <%s>; ignoring")},
};
// With tooLong at 0 the length message is never used, which is why those columns can be 0 and
// null. JOB_STARTER has no NQS test either, so copying is the one thing that can fail for it.
const copyRow kConditions[] = {
    {QK_RESUME_COND, &queueInfoEnt::resumeCond, 5357,
     QTEXT("RESUME_COND cannot be specified for an NQS queue; ignored"), 0, 0, nullptr},
    {QK_STOP_COND, &queueInfoEnt::stopCond, 5360,
     QTEXT("STOP_COND cannot be specified for an NQS queue; ignored"), 0, 0, nullptr},
    {QK_JOB_STARTER, &queueInfoEnt::jobStarter, 0, nullptr, 0, 0, nullptr},
};
const copyRow kExtsched[] = {
    {QK_DEFAULT_EXTSCHED, &queueInfoEnt::defaultExtSched, 0, nullptr, 0, 0, nullptr},
    {QK_MANDATORY_EXTSCHED, &queueInfoEnt::mandatoryExtSched, 0, nullptr, 0, 0, nullptr},
};

// Returns true when the keyword must be skipped. Number 0 ends the test before the queue type is
// looked at, so rows without an NQS text never reach the log call with a null format. The refusal
// is recorded as 98 and the queue itself is kept.
bool nqsRefused(queueStepCtx &c, int num, const char *text) {
    if (num == 0 || !c.nqs()) return false;
    vq_syslog(LOG_ERR, CONF_MSG(13, num, text), "do_Queues", c.fname, *c.lineNum);
    vqberrno = 98;
    return true;
}

// N is deduced from the table, so adding a row needs no count elsewhere. A refused row leaves its
// field as it was and the loop goes on; false comes back only when queueCopy_ fails, and the
// caller then drops the queue.
template <size_t N>
bool copySteps(queueStepCtx &c, const copyRow (&rows)[N]) {
    for (const copyRow &r : rows) {
        // Presence is tested first, so a keyword that is absent or empty logs nothing on an NQS
        // queue.
        if (!c.has(r.key) || nqsRefused(c, r.nqsNum, r.nqsText)) continue;
        const char *v = c.val(r.key);
        if (r.tooLong != 0 && strlen(v) >= r.tooLong) {
            vq_syslog(LOG_ERR, CONF_MSG(13, r.longNum, r.longText), "do_Queues", c.fname, *c.lineNum,
                      c.q->name, v);
            vqberrno = 98;
            continue;
        }
        if (!queueCopy_(&(c.q->*r.field), v)) return false;
    }
    return true;
}

// Tests for null and not for an empty value, so an empty DESCRIPTION is copied too, unlike the
// keywords in the copy tables.
int descriptionStep(queueStepCtx &c) {
    const char *v = c.val(QK_DESCRIPTION);
    if (v == nullptr) return QSTEP_NEXT;
    std::string text = v;
    if (text.size() > kDescriptionMax) {
        // A text of 5120 characters passes whole, while one of 6000 is cut to 5119 characters. The
        // cut is made on a local copy, so the keyword's own text is not shortened.
        text.resize(kDescriptionMax - 1);
        QWARN(c, 5338, "Too many characters in DESCRIPTION of the queue; truncated");
    }
    return queueCopy_(&c.q->description, text.c_str()) ? QSTEP_NEXT : QSTEP_DROP;
}

int requeueStep(queueStepCtx &c) {
    if (!c.has(QK_REQUEUE_EXIT_VALUES)) return QSTEP_NEXT;
    const char *v = c.val(QK_REQUEUE_EXIT_VALUES);
    if (c.nqs()) {
        QWARN(c, 5351, "REQUEUE_EXIT_VALUES cannot be specified for an NQS queue; ignored");
        return QSTEP_NEXT;
    }
    // The longest list handed on to checkRequeEValues is 511 characters.
    if (strlen(v) >= 512) {
        QWARN(c, 5350, "REQUEUE_EXIT_VALUES  of the queue <%s> is too long <%s>; ignoring", c.q->name, v);
        return QSTEP_NEXT;
    }
    // A return of 0 alone does not drop the queue. It has to come with vqberrno 55, the code this
    // program uses for exhausted memory; after other failures the remaining steps still run.
    if (checkRequeEValues(c.q, v, c.fname, c.lineNum) == 0 && vqberrno == 55) return QSTEP_DROP;
    return QSTEP_NEXT;
}

int resReqStep(queueStepCtx &c) {
    if (!c.has(QK_RES_REQ)) return QSTEP_NEXT;
    if (c.nqs()) {
        QWARN(c, 5353, "RES_REQ cannot be specified for an NQS queue; ignored");
        return QSTEP_NEXT;
    }
    // The queue stores a rewritten text here and not the value as written. The result becomes the
    // queue's own heap block, released with free when it is replaced.
    char *text = replaceDashwithTypeEqualAny(c.val(QK_RES_REQ));
    // The number passed on is twice the value's length plus 2, so 22 for a value of 10 characters.
    // The old resReq is still in place at this point, because it is freed only once the new text
    // exists.
    if (text == nullptr) return queueNoMem_(static_cast<int>(2 * strlen(c.val(QK_RES_REQ)) + 2));
    free(c.q->resReq);
    c.q->resReq = text;
    return QSTEP_NEXT;
}

// Both keywords end in getReserve on the same queue, so only one of them may get there:
// RESOURCE_RESERVE wins and SLOT_RESERVE is skipped with a warning. On an NQS queue each is
// refused separately, so giving both logs 5354 and 5355 but not 5356. Neither can drop the queue.
void reserveSteps(queueStepCtx &c) {
    if (c.has(QK_SLOT_RESERVE)) {
        if (c.nqs())
            QWARN(c, 5354, "SLOT_RESERVE cannot be specified for an NQS queue; ignored");
        else if (c.has(QK_RESOURCE_RESERVE))
            QWARN(c, 5356, "RESOURCE_RESERVE has been specified; ignoring SLOT_RESERVE");
        else
            getReserve(c.q, c.fname, *c.lineNum, c.key(QK_SLOT_RESERVE));
    }
    if (c.has(QK_RESOURCE_RESERVE)) {
        if (c.nqs())
            QWARN(c, 5355, "RESOURCE_RESERVE cannot be specified for an NQS queue; ignored");
        else
            getReserve(c.q, c.fname, *c.lineNum, c.key(QK_RESOURCE_RESERVE));
    }
}

// The NQS refusals only warn, but a negative result from either parser drops the whole queue.
// JOB_CONTROLS is handled first, so when it fails TERMINATE_WHEN is not looked at.
int controlSteps(queueStepCtx &c) {
    if (c.has(QK_JOB_CONTROLS)) {
        if (c.nqs())
            QWARN(c, 6202, "JOB_CONTROLS cannot be specified for an NQS queue; ignored");
        else if (parseSigActCmd(c.q, c.val(QK_JOB_CONTROLS), c.fname, c.lineNum, kSection) < 0)
            return QSTEP_DROP;
    }
    if (c.has(QK_TERMINATE_WHEN)) {
        if (c.nqs())
            QWARN(c, 5363, "TERMINATE_WHEN cannot be specified for an NQS queue; ignored");
        else if (terminateWhen(c.q, c.val(QK_TERMINATE_WHEN), c.fname, c.lineNum, kSection) < 0)
            return QSTEP_DROP;
    }
    return QSTEP_NEXT;
}

// First pass of PREEMPTION: the value kept as written.
int preemptionStep(queueStepCtx &c) {
    if (!c.has(QK_PREEMPTION)) return QSTEP_NEXT;
    // Only a case-sensitive search for either word is made, so "PREEMPTIVE[low]" is stored with
    // its brackets unexamined, while "preemptive" in lower case is refused and the field stays
    // unchanged.
    const char *v = c.val(QK_PREEMPTION);
    if (c.nqs()) {
        QWARN(c, 5367, "PREEMPTION cannot be specified for an NQS queue; ignored");
    } else if (strstr(v, "PREEMPTIVE") != nullptr || strstr(v, "PREEMPTABLE") != nullptr) {
        if (!queueCopy_(&c.q->preemption, v)) return QSTEP_DROP;
    } else {
        QWARN(c, 5366, "No valid options specified in <%s> for PREEMPTION; ignored", v);
    }
    return QSTEP_NEXT;
}

// Gives the queue two parallel arrays with one float for each load index and has getThresh fill
// them from the section's keys. numLoadIndices must match the length of both arrays, so the two
// are set together here.
int thresholdStep(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    int n = c.numIndx;
    if (n > 0) {
        free(q->loadSched);
        free(q->loadStop);
        q->loadSched = static_cast<float *>(malloc(static_cast<size_t>(n) * sizeof(float)));
        q->loadStop = static_cast<float *>(malloc(static_cast<size_t>(n) * sizeof(float)));
        // If just one allocation succeeded, its pointer is already stored in the queue, so the
        // block still has an owner when the step gives up.
        if (q->loadSched == nullptr || q->loadStop == nullptr)
            return queueNoMem_(n * static_cast<int>(sizeof(float)));
        getThresh(c.info, c.keys, q->loadSched, q->loadStop, c.fname, c.lineNum, " in section Queue ending");
    }
    q->numLoadIndices = n;
    // An NQS queue goes through the normal reading first, since only the filled arrays show
    // whether the section gave a threshold. If it did, initThresh runs over both arrays again, so
    // what was read has no effect.
    if (c.nqs() && hasLoadThreshold(c.info, q->loadSched, q->loadStop)) {
        initThresh(c.info, q->loadSched, q->loadStop);
        QWARN(c, 5370, "Thresholds cannot be specified for an NQS queue; ignored");
    }
    return QSTEP_NEXT;
}

// The conflicts are tested in a fixed order and the first one found is the only one logged. Each
// leaves the queue in place without the APS attribute.
int apsStep(queueStepCtx &c) {
    char *v = c.val(QK_APS_PRIORITY);
    if (v == nullptr) return QSTEP_NEXT;
    if (c.nqs()) {
        QWARN(c, 5362, "Absolute Priority Scheduling Policy cannot be specified for an NQS queue. Ignored");
        return QSTEP_NEXT;
    }
    // Relies on the hosts reader's global partition count, so host partitions must have been read
    // before the queues for this conflict to be noticed.
    if (hostsReader_.numofhparts > 0) {
        QWARN(
            c, 5403,
            "Absolute Priority Scheduling policy cannot be specified when a host partition is defined in the "
            "system. Ignoring <%s>",
            "APS_PRIORITY");
        return QSTEP_NEXT;
    }
    // Reads the raw keyword because q->slotShare is filled later, in poolSteps. The limits 0 and
    // 101 are themselves excluded: 50 counts as queue-level fairshare and blocks APS, while 0 or
    // 101 gives INT_MAX and does not.
    if (c.val(QK_SLOT_SHARE) != nullptr && my_atoi(c.val(QK_SLOT_SHARE), 101, 0) != INT_MAX) {
        QWARN(
            c, 5404,
            "Absolute Priority Scheduling policy cannot be specified when queue-level fairshare is defined. "
            "Ignoring <%s>",
            "APS_PRIORITY");
        return QSTEP_NEXT;
    }
    // Also reads the raw text, since the matching attribute bit is set only in poolSteps. Values
    // other than "queue", in whatever case, do not block APS.
    if (c.val(QK_DISPATCH_ORDER) != nullptr && strcasecmp(c.val(QK_DISPATCH_ORDER), "queue") == 0) {
        QWARN(c, 5407,
              "Absolute Priority Scheduling policy cannot be specified when DISPATCH_ORDER in queue is "
              "defined. "
              "Ignoring <%s>",
              "APS_PRIORITY");
        return QSTEP_NEXT;
    }
    if (parseAbsPriority(c.q, v, c.fname, c.lineNum, kSection) < 0) {
        if (vqberrno == 55) return QSTEP_DROP;
        vqberrno = 98;
    } else {
        // Set only after a successful parse. queueGroupSteps tests this bit, so apsStep has to run
        // before it.
        c.q->attributes |= Q_ATTRIB_APS;
    }
    return QSTEP_NEXT;
}

int queueGroupSteps(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    if (c.has(QK_QUEUE_GROUP)) {
        if (c.nqs())
            QWARN(c, 5454, "QUEUE_GROUP cannot be specified for an NQS queue. Ignored");
        else if (!queueCopy_(&q->queueGroup, c.val(QK_QUEUE_GROUP)))
            return QSTEP_DROP;
    }
    if (!c.has(QK_FAIRSHARE_QUEUES)) return QSTEP_NEXT;
    if (c.nqs()) {
        QWARN(c, 5466, "FAIRSHARE_QUEUES cannot be specified for an NQS queue; ignored");
    } else if (q->queueGroup != nullptr) {
        // With a group defined, fairshareQueues receives the text of QUEUE_GROUP and not that of
        // FAIRSHARE_QUEUES. For QUEUE_GROUP "a b" and FAIRSHARE_QUEUES "c d" both fields end up as
        // "a b".
        if (!queueCopy_(&q->fairshareQueues, c.val(QK_QUEUE_GROUP))) return QSTEP_DROP;
        QWARN(c, 6203, "Parameter QUEUE_GROUP is defined. FAIRSHARE_QUEUES ignored");
    } else if (q->attributes & Q_ATTRIB_APS) {
        QWARN(c, 6209,
              "Parameter FAIRSHARE_QUEUES cannot be used for an APS queue. Use QUEUE_GROUP instead.  "
              "FAIRSHARE_QUEUES ignored");
    } else if (!queueCopy_(&q->fairshareQueues, c.val(QK_FAIRSHARE_QUEUES))) {
        return QSTEP_DROP;
    }
    return QSTEP_NEXT;
}

}  // namespace

// Runs after queueStepsLimits_ and before the switches. Refused values are mostly logged and
// skipped; QSTEP_DROP is returned when memory runs out, when certain parsers fail, or when CPU_REQ
// meets RES_REQ, and it ends the section's steps at once.
int queueStepsCommands_(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    if (descriptionStep(c) != QSTEP_NEXT) return QSTEP_DROP;
    if (c.has(QK_MIG) && !nqsRefused(c, 5341, QTEXT("MIG cannot be specified for an NQS queue; ignored"))) {
        // Both limits are excluded, so 0 to 35791393 is accepted. INT_MAX is the refusal result,
        // and left in the field it means that there is no threshold.
        q->migThreshold = my_atoi(c.val(QK_MIG), 35791394, -1);
        if (q->migThreshold == INT_MAX)
            QWARN(c, 5340, "Invalid value <%s> for MIG; no MIG threshold is assumed", c.val(QK_MIG));
    }
    if (!copySteps(c, kCommands)) return QSTEP_DROP;
    if (requeueStep(c) != QSTEP_NEXT || resReqStep(c) != QSTEP_NEXT) return QSTEP_DROP;
    reserveSteps(c);
    if (!copySteps(c, kConditions)) return QSTEP_DROP;
    if (controlSteps(c) != QSTEP_NEXT || preemptionStep(c) != QSTEP_NEXT) return QSTEP_DROP;
    if (thresholdStep(c) != QSTEP_NEXT) return QSTEP_DROP;
    if (c.has(QK_CHUNK_JOB_SIZE)) {
        // The lower limit 1 is excluded, so 2 is the smallest accepted size. Both "1" and "abc"
        // come back as INT_MAX and are replaced by -1.
        q->chunkJobSize = my_atoi(c.val(QK_CHUNK_JOB_SIZE), INT_MAX, 1);
        if (q->chunkJobSize == INT_MAX) {
            q->chunkJobSize = -1;
            QWARN(c, 5463, "CHUNK_JOB_SIZE value <%s> should be greater than 1; ignored",
                  c.val(QK_CHUNK_JOB_SIZE));
        }
    }
    if (!copySteps(c, kExtsched)) return QSTEP_DROP;
    // Slot 11 of both arrays belongs to the thread limit. The parser's result is not used, so a
    // bad value cannot drop the queue here.
    if (c.has(QK_THREADLIMIT))
        parseDefMaxLimit(&q->defLimits[11], &q->limits[11], c.fname, c.lineNum, "do_Queues", 0, "THREADLIMIT",
                         c.val(QK_THREADLIMIT));
    if (c.has(QK_VX_RES_REQ) && !queueCopy_(&q->vxResReq, c.val(QK_VX_RES_REQ))) return QSTEP_DROP;
    // The order counts: queueGroupSteps decides on FAIRSHARE_QUEUES by the APS bit that apsStep
    // may have just set.
    if (apsStep(c) != QSTEP_NEXT || queueGroupSteps(c) != QSTEP_NEXT) return QSTEP_DROP;
    if (c.has(QK_SJOB_LIMIT)) {
        q->sJobLimit = my_atoi(c.val(QK_SJOB_LIMIT), INT_MAX, -1);
        if (q->sJobLimit == INT_MAX)
            QWARN(c, 5293, "SJOB_LIMIT value <%s> is not an integer between 0 and %d; ignored",
                  c.val(QK_SJOB_LIMIT), INT_MAX - 1);
    }
    if (const char *cpu = c.val(QK_CPU_REQ)) {
        // Looks at the section and not at q->resReq, so a RES_REQ that was refused on an NQS queue
        // still conflicts. This is a conflict between two settings that costs the whole queue,
        // recorded as 98 and not as a memory failure.
        if (c.has(QK_RES_REQ)) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 5496,
                    "%s: File <%s> in section Queue ending at line %d: CPU_REQ cannot coexist with REQ_REQ "
                    "in the same queue"),
                "do_Queues", c.fname, *c.lineNum);
            vqberrno = 98;
            return QSTEP_DROP;
        }
        if (!queueCopy_(&q->cpuReq, cpu)) return QSTEP_DROP;
    }
    return QSTEP_NEXT;
}
