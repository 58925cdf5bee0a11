/*
 * Gives a queue record its starting state and later releases the memory it has gathered.
 * Initialising overwrites pointers without freeing them, so it belongs on a fresh record or on one
 * already released. Releasing hands every listed pointer to free, so the record must have been
 * initialised first, or stray values would be freed. Both routines name the fields by hand, so a
 * new owned text needs a line in each.
 */
#include "batchconf/paramsqueues/queue_record.h"

#include <climits>
#include <cstdlib>

namespace {

// A float has 24 significant bits and cannot hold 2147483647, which rounds to 2147483648. Naming
// the rounded value keeps comparisons with unset float fields exact.
constexpr float kFloatUnset = 2147483648.0f;

// Takes the pointer by reference, so the caller's own field becomes null and a repeated release
// only reaches free(nullptr), which does nothing.
void release(char *&text) {
    free(text);
    text = nullptr;
}

}  // namespace

void initQueueRecord(queueInfoEnt *q) {
    if (!q) return;
    q->name = q->description = nullptr;
    q->priority = INT_MAX;
    q->nice = 32767;
    q->userList = q->hostList = q->hostsText = nullptr;
    // The zero count agrees with the null arrays set next, so a loop bounded by it touches
    // neither.
    q->numLoadIndices = 0;
    q->loadSched = q->loadStop = nullptr;
    q->userJobLimit = INT_MAX;
    q->procJobLimit = kFloatUnset;
    q->runWindow = nullptr;
    // Both arrays are filled in one pass. Entries 0 and 9, the CPU and run limits, thus read as
    // unset until a value is parsed.
    for (int i = 0; i < QUEUE_LIMIT_COUNT; i++) q->limits[i] = q->defLimits[i] = INT_MAX;
    q->hostSpec = nullptr;
    q->attributes = q->shareFlags = 0;
    q->queueJobLimit = INT_MAX;
    for (int &v : q->replyValues) v = INT_MAX;
    q->migThreshold = q->schedDelay = q->acceptInterval = INT_MAX;
    q->dispatchWindow = q->nqsQueues = q->userShares = q->defaultHostSpec = nullptr;
    q->procLimit = INT_MAX;
    q->admins = q->preCmd = q->postCmd = q->requeueEValues = nullptr;
    q->hostJobLimit = INT_MAX;
    q->resReq = nullptr;
    q->replyInt1 = q->resvHoldTime = INT_MAX;
    q->sndJobsTo = q->rcvJobsFrom = q->resumeCond = q->stopCond = q->jobStarter = nullptr;
    q->suspendActCmd = q->resumeActCmd = q->terminateActCmd = nullptr;
    for (int &v : q->sigMap) v = 0;
    q->preemption = nullptr;
    q->maxRschedTime = 0;
    q->chkpntDir = nullptr;
    q->chkpntPeriod = q->imptJobBklg = -1;
    q->chunkJobSize = 0;
    q->minProcLimit = q->defProcLimit = INT_MAX;
    q->fairshareQueues = q->defaultExtSched = q->mandatoryExtSched = nullptr;
    q->slotShare = 0;
    q->slotPool = nullptr;
    q->underRunLimit = q->overRunLimit = INT_MAX;
    q->idleFactor = kFloatUnset;
    q->warningTimePeriod = -1;
    q->warningAction = q->vxResReq = nullptr;
    q->sJobLimit = INT_MAX;
    q->cpuReq = nullptr;
    q->lendBorrowFlags = 0;
    q->maxCpuLend = INT_MAX;
    q->hostReallocWaitTime = 60;
    q->jobSchedInterval = INT_MAX;
    q->taskStopGracePeriod = 250;
    q->minSwm = q->maxSwm = 0;
    q->serviceInstancePreemption = nullptr;
    q->interruptibleBackfill = 0;
    q->queueGroup = nullptr;
    q->numApsFactors = 0;
    q->apsFactors = nullptr;
    q->maxJobPreempt = q->maxPreExecRetry = q->localMaxPreExecRetry = q->maxRequeuePerJob = INT_MAX;
    q->usePamCreds = -1;
    q->exclusiveCuType = 0;
    q->exclusiveCuName = q->resRsvLimit = nullptr;
    // These factors use a negative marker instead of kFloatUnset, so a test for unset must match
    // the field's own group.
    q->runTimeFactor = q->cpuTimeFactor = q->runJobFactor = q->histHours = -1.0f;
    q->committedRunTimeFactor = q->fairshareAdjustmentFactor = -1.0f;
    q->enableHistRunTime = q->runTimeDecay = -1;
    q->fwdPendJobFactor = -1.0f;
    q->maxSlotsInPool = INT_MAX;
    q->usePriorityInPool = q->noPreemptInterval = q->maxTotalTimePreempt = -1;
    q->attributes2 = 0;
    q->preemptDelay = q->absClusterPreference = q->maxRschedWaitTime = q->imptSlotBklg = -1;
    q->otherInt1 = q->otherInt2 = -1;
    q->successExitValues = nullptr;
    q->otherWord = 0;
    q->maxProtocolInstances = -1;
    q->networkReq = q->otherStr = nullptr;
    q->hostLimitPerJob = INT_MAX;
}

void freeQueueRecord(queueInfoEnt *q) {
    if (!q) return;
    // Holds the addresses of the fields, not their values, so that release can null the record
    // itself. A text missing here would leak.
    char **texts[] = {&q->name,
                      &q->description,
                      &q->userList,
                      &q->hostList,
                      &q->hostsText,
                      &q->runWindow,
                      &q->hostSpec,
                      &q->dispatchWindow,
                      &q->nqsQueues,
                      &q->userShares,
                      &q->defaultHostSpec,
                      &q->admins,
                      &q->preCmd,
                      &q->postCmd,
                      &q->requeueEValues,
                      &q->resReq,
                      &q->sndJobsTo,
                      &q->rcvJobsFrom,
                      &q->resumeCond,
                      &q->stopCond,
                      &q->jobStarter,
                      &q->suspendActCmd,
                      &q->resumeActCmd,
                      &q->terminateActCmd,
                      &q->preemption,
                      &q->chkpntDir,
                      &q->fairshareQueues,
                      &q->defaultExtSched,
                      &q->mandatoryExtSched,
                      &q->slotPool,
                      &q->warningAction,
                      &q->vxResReq,
                      &q->cpuReq,
                      &q->serviceInstancePreemption,
                      &q->queueGroup,
                      &q->exclusiveCuName,
                      &q->resRsvLimit,
                      &q->successExitValues,
                      &q->networkReq,
                      &q->otherStr};
    for (char **t : texts) release(*t);
    free(q->loadSched);
    free(q->loadStop);
    q->loadSched = q->loadStop = nullptr;
    // The null test also guards repeated calls: numApsFactors keeps its old value after the array
    // is gone, so the loop must not run on the count alone.
    if (q->apsFactors) {
        // The names are separate allocations reachable only through the array, so they go before
        // it. With a count of 3, entries 0 to 2 are freed, then the array.
        for (int i = 0; i < q->numApsFactors; i++) free(q->apsFactors[i].name);
        free(q->apsFactors);
        q->apsFactors = nullptr;
    }
}
