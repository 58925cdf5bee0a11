// Record release; see batch/events/event_release.h.
#include "batch/events/event_release.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/events/event_record.h"
#include "batch/events/event_types.h"
#include "batch/extras/affinity_copy.h"

// Releases and deep-copies event records, both by a switch on the record code that picks the union
// member in use. A copy begins in cpEventRecord as a byte copy whose pointers are still the
// source's; the helpers below then put allocations of the copy's own in place of the owned ones,
// so that source and copy can each be passed to freeLogRec. freeLogRec accepts null, and frees
// neither the record itself nor changes its type. That type must still be the one the body was
// filled under, since it alone decides which pointers are freed.
void freeLogRec(eventRec *rec) {
    if (rec == nullptr) return;
    eventLog &b = rec->eventLog;
    switch (rec->type) {
        case EVENT_JOB_NEW:
        case EVENT_JOB_MODIFY:
            free_jobNewLog(&b.jobNewLog);
            break;
        case EVENT_JOB_START:
        case EVENT_PRE_EXEC_START:
        case EVENT_JOB_ROUTE:
            free_jobStartLog(&b.jobStartLog);
            break;
        case EVENT_JOB_FINISH:
            // These two names are released here, ahead of the body's own release function, and set
            // to null so that neither that call nor a second freeLogRec on the same record can
            // free them again.
            free(b.jobFinishLog.srcCluster);
            free(b.jobFinishLog.dstCluster);
            b.jobFinishLog.srcCluster = b.jobFinishLog.dstCluster = nullptr;
            free_jobFinishLog(&b.jobFinishLog);
            break;
        case EVENT_JOB_ACCEPT:
            free_jobAcceptLog(&b.jobAcceptLog);
            break;
        case EVENT_JOB_EXT_MSG:
        case EVENT_JOB_ATTA_DATA:
            // Each type's reader fills one of the two; both are released.
            free(b.jobExternalMsgLog.desc);
            free(b.jobExternalMsgLog.fileName);
            // With both pointers null, a repeated release reaches free(nullptr), which does
            // nothing.
            b.jobExternalMsgLog.desc = b.jobExternalMsgLog.fileName = nullptr;
            break;
        case EVENT_TASK_FINISH:
            free_taskFinishLog(&b.taskFinishLog);
            break;
        case EVENT_JOB_RESIZE_NOTIFY_START:
            free_jobResizeNotifyStartLog(&b.jobResizeNotifyStartLog);
            break;
        case EVENT_JOB_RESIZE_RELEASE:
            free_jobResizeReleaseLog(&b.jobResizeReleaseLog);
            break;
        case EVENT_JOB_RESIZE_CANCEL:
            free_jobResizeCancelLog(&b.jobResizeCancelLog);
            break;
        case EVENT_JOB_RESIZE:
            free_jobResizeLog(&b.jobResizeLog);
            break;
        case EVENT_JOB_CHUNK:
            free_jobChunkLog(&b.jobChunkLog);
            break;
        case EVENT_ADRSV_FINISH:
            freeRsvFinishLog(&b.rsvFinishLog);
            break;
        case EVENT_JOB_OCCUPY_REQ:
            // The queue releases each request through its own release.
            free_jobOccupyReqLog(&b.jobOccupyReqLog);
            break;
        case EVENT_JOB_STATUS:
            free_jobStatusLog(&b.jobStatusLog);
            break;
        case EVENT_JOB_SWITCH:
            free_jobSwitchLog(&b.jobSwitchLog);
            break;
        case EVENT_JOB_SWITCH2:
            free_jobSwitch2Log(&b.jobSwitch2Log);
            break;
        case EVENT_JOB_MOVE:
            free_jobMoveLog(&b.jobMoveLog);
            break;
        case EVENT_JOB_SIGACT:
            free_jobSigactLog(&b.jobSigactLog);
            break;
        case EVENT_JOB_FANOUT_INFO:
            freeFanoutInfoEntry(&b.fanoutInfoEntry);
            break;
        case EVENT_LOAD_INDEX:
            free_loadIndexLog(&b.loadIndexLog);
            break;
        case EVENT_CHKPNT:
            free_chkpntLog(&b.chkpntLog);
            break;
        case EVENT_MIG:
            free_migLog(&b.migLog);
            break;
        case EVENT_CAL_NEW:
        case EVENT_CAL_MODIFY:
        case EVENT_CAL_DELETE:
        case EVENT_CAL_UNDELETE:
            free_calNewLog(&b.calNewLog);
            break;
        case EVENT_JOB_EXECUTE:
            free_jobExecuteLog(&b.jobExecuteLog);
            break;
        case EVENT_NBD_JOB_STATUS:
            free_nbdJobStatusLog(&b.nbdJobStatusLog);
            break;
        case EVENT_NBD_UNREPORTED_STATUS:
            free_nbdUnreportedStatusLog(&b.nbdUnreportedStatusLog);
            break;
        case EVENT_JOB_START_ACCEPT:
            free_jobStartAcceptLog(&b.jobStartAcceptLog);
            break;
        case EVENT_GRP_ADD:
        case EVENT_GRP_MOD:
            free_grpAddLog(&b.grpAddLog);
            break;
        case EVENT_GRP_CTRL:
            free_grpCtrlLog(&b.grpCtrlLog);
            break;
        case EVENT_GRP_STATUS:
            free_grpStatusLog(&b.grpStatusLog);
            break;
        case EVENT_JOB_MODIFY2:
            free_jobModify2Log(&b.jobModify2Log);
            break;
        case EVENT_JOB_FORWARD:
            free_jobForwardLog(&b.jobForwardLog);
            break;
        case EVENT_JOB_ACCEPTACK:
            free_jobAcceptAckLog(&b.jobAcceptAckLog);
            break;
        case EVENT_JOB_STAT_ACK:
            free_jobStatAckLog(&b.jobStatAckLog);
            break;
        case EVENT_JOB_SIGNAL:
            free_jobSignalLog(&b.jobSignalLog);
            break;
        case EVENT_JOB_MSG:
        case EVENT_JOB_MSG_ACK:
            free_jobMsgLog(&b.jobMsgLog);
            break;
        case EVENT_JOB_FORCE:
            free_jobForceLog(&b.jobForceLog);
            break;
        case EVENT_JOB_PROVISION_START:
            free_jobProvisionStartLog(&b.jobProvisionStartLog);
            break;
        case EVENT_JOB_PROVISION_END:
            free_jobProvisionEndLog(&b.jobProvisionEndLog);
            break;
        default:
            break;  // the other bodies own nothing
    }
}

namespace {

// The result of cpEventRecord when some part could not be allocated, as distinct from its -1 for a
// null argument or a type that is not copied.
constexpr int kNoMem = VQBE_EVENT_NOMEM;

// Replaces a present string by a copy of its own; false when memory runs out
// (the field is then absent).
bool dup(char **s) {
    // An absent string is a success and stays absent. The old pointer is overwritten without being
    // freed, because after the byte copy it still belongs to the source record.
    if (*s == nullptr) return true;
    return (*s = strdup(*s)) != nullptr;
}

// Replaces a list of names by a copy of its own.
bool dupList(int32_t count, char ***arr) {
    // A list with a count of zero or less loses its pointer even when that was not null; kept, it
    // would be the source's array, shared by both records.
    if (*arr == nullptr || count <= 0) {
        *arr = nullptr;
        return true;
    }
    // The source's array is remembered before the field is overwritten. The new one comes zeroed
    // from calloc, so a copy that stops early leaves null slots: if the third of five names fails,
    // slots 2 to 4 are null, not stray pointers, and a walk over the full count meets only the
    // copy's own strings.
    char **src = *arr;
    *arr = static_cast<char **>(calloc(static_cast<size_t>(count), sizeof(char *)));
    if (*arr == nullptr) return false;
    // A null name in the source stays null in the copy and does not count as a failure.
    for (int32_t i = 0; i < count; i++)
        if (src[i] != nullptr && ((*arr)[i] = strdup(src[i])) == nullptr) return false;
    return true;
}

// Replaces an array by a byte copy of its elements. Pointers inside the elements are still the
// source's afterwards, so a caller whose T holds any must replace them one by one, as dupNetworks
// does with networkID.
template <typename T>
bool dupArray(int32_t count, T **arr) {
    if (*arr == nullptr || count <= 0) {
        *arr = nullptr;
        return true;
    }
    const T *src = *arr;
    *arr = static_cast<T *>(malloc(static_cast<size_t>(count) * sizeof(T)));
    // The field is null at this point but the count is unchanged; callers that keep the count in
    // the record set it to zero themselves.
    if (*arr == nullptr) return false;
    memcpy(*arr, src, static_cast<size_t>(count) * sizeof(T));
    return true;
}

// Copies the array first and then the networkID of each element. When the array cannot be
// allocated the count is zeroed with it, so that the copy does not announce elements it lacks.
bool dupNetworks(int32_t *count, jobNetwork **arr) {
    const int32_t n = *count;
    if (!dupArray(n, arr)) {
        *count = 0;
        return false;
    }
    bool ok = true;
    // A failed string does not end the loop. With three networks and a failure at index 1, that
    // networkID becomes null and index 2 is still replaced; stopping there would leave index 2
    // pointing at the source's string.
    for (int32_t i = 0; *arr != nullptr && i < n; i++)
        if (!dup(&(*arr)[i].networkID)) ok = false;
    return ok;
}

// An absent tree is a success; a null result for a present one is taken as out of memory.
bool dupAffinity(AffinityJobData **tree) {
    if (*tree == nullptr) return true;
    return (*tree = dupAffinityJobData(*tree)) != nullptr;
}

bool dupSubmitExt(submit_ext **ext) {
    if (*ext == nullptr) return true;
    return (*ext = copySubmitExt(*ext)) != nullptr;
}

// Each copy: the body is already a copy by value; every owned part is
// replaced by one of the copy's own. The steps all run, also after one has
// failed: a part left out would still be the source's, freed twice when
// both records are released. False when one ran out of memory.
bool copyJobNew(jobNewLog *b) {
    bool ok = dupList(b->numAskedHosts, &b->askedHosts);
    // The call stands to the left of && on purpose: written as ok && dupList(...), it would be
    // skipped after an earlier failure and the source's list would stay in the copy. The same
    // order is kept in the other copy functions.
    ok = dupList(b->numAskedClusters, &b->askedClusters) && ok;
    // The count is read before a failure can zero it; the loop below is then held back by the null
    // test on xf.
    const int32_t nxf = b->nxf;
    if (!dupArray(nxf, &b->xf)) {
        b->nxf = 0;
        ok = false;
    }
    for (int32_t i = 0; b->xf != nullptr && i < nxf; i++) {
        ok = dup(&b->xf[i].subFn) && ok;
        ok = dup(&b->xf[i].execFn) && ok;
    }
    // jobNewStrings_ yields the addresses of string fields, not their values, so dup can replace
    // each one in place.
    for (char **s : jobNewStrings_(b)) ok = dup(s) && ok;
    // The network requirement's protocols are never absent in a copy.
    if (b->network.protocols == nullptr) ok = (b->network.protocols = strdup("")) != nullptr && ok;
    return dupSubmitExt(&b->submitExt) && ok;
}

bool copyJobStart(jobStartLog *b) {
    bool ok = dupList(b->numExHosts, &b->execHosts);
    for (char **s : {&b->queuePreCmd, &b->queuePostCmd, &b->userGroup, &b->additionalInfo,
                     &b->effectiveResReq, &b->srcCluster, &b->dstCluster})
        ok = dup(s) && ok;
    // num_network goes by address because dupNetworks zeroes it when the array cannot be
    // allocated.
    ok = dupNetworks(&b->num_network, &b->networks) && ok;
    return dupAffinity(&b->affinity) && ok;
}

bool copyJobFinish(jobFinishLog *b) {
    bool ok = dupList(b->numAskedHosts, &b->askedHosts);
    ok = dupList(b->numExHosts, &b->execHosts) && ok;
    for (char **s : jobFinishStrings_(b)) ok = dup(s) && ok;
    ok = dup(&b->srcCluster) && ok;
    ok = dup(&b->dstCluster) && ok;
    ok = dupSubmitExt(&b->submitExt) && ok;
    // Same pattern as the file list of a new job: copy the elements as bytes, zero the count on
    // failure, then replace what each element points to.
    const int32_t nh = b->numhRusage;
    if (!dupArray(nh, &b->hostRusage)) {
        b->numhRusage = 0;
        ok = false;
    }
    for (int32_t i = 0; b->hostRusage != nullptr && i < nh; i++) {
        hRusage &h = b->hostRusage[i];
        // The source's extendInfo is moved aside and the field emptied before it is copied, so
        // that dup_PKVPs fills an empty target and does not start from pointers the source owns.
        // It reports success as 1, unlike the 0 of the copy functions with a status result.
        PKVPs ext = h.extendInfo;
        h.extendInfo = PKVPs{};
        ok = dup(&h.host) && ok;
        ok = dup_PKVPs(&h.extendInfo, &ext) == 1 && ok;
    }
    ok = dupNetworks(&b->num_network, &b->networks) && ok;
    return dupAffinity(&b->affinity) && ok;
}

bool copyExternalMsg(jobExternalMsgLog *b) {
    bool ok = dup(&b->desc);
    return dup(&b->fileName) && ok;
}

bool copyResizeRelease(jobResizeReleaseLog *b) {
    bool ok = dup(&b->userName);
    ok = dup(&b->resizeNotifyCmd) && ok;
    ok = dupList(b->numResizeHosts, &b->resizeHosts) && ok;
    return dupAffinity(&b->affinity) && ok;
}

bool copyResize(jobResizeLog *b) {
    bool ok = dupList(b->numExecHosts, &b->execHosts);
    ok = dupList(b->numResizeHosts, &b->resizeHosts) && ok;
    return dupAffinity(&b->affinity) && ok;
}

}  // namespace

// Makes `to` a deep copy of `from`. Whatever `to` held before is overwritten and not released, so
// the caller must release it first. With -1 `to` has not been touched; with kNoMem it has been
// filled, but parts that could not be allocated are missing.
int cpEventRecord(eventRec *to, const eventRec *from) {
    if (to == nullptr || from == nullptr) return -1;
    const int t = from->type;
    // The listed codes are accepted whatever getEventKind returns: type 39 goes on even when its
    // kind is not 1, while an unlisted type of another kind ends here.
    if (getEventKind(t) != 1 && t != 11 && t != 39 && t != 40 && t != 41 && t != 45) return -1;
    // From here until its case below has run, the copy shares the source's pointers; releasing it
    // in between would free the source's memory.
    memcpy(to, from, sizeof *to);
    eventLog &b = to->eventLog;
    bool ok = true;
    switch (t) {
        case EVENT_JOB_NEW:
        case EVENT_JOB_MODIFY:
            ok = copyJobNew(&b.jobNewLog);
            break;
        case EVENT_JOB_START:
        case EVENT_PRE_EXEC_START:
        case EVENT_JOB_ROUTE:
            ok = copyJobStart(&b.jobStartLog);
            break;
        case EVENT_JOB_FINISH:
            ok = copyJobFinish(&b.jobFinishLog);
            break;
        case EVENT_JOB_ACCEPT:
            ok = dup(&b.jobAcceptLog.cluster);
            ok = dup(&b.jobAcceptLog.dstCluster) && ok;
            break;
        case EVENT_JOB_EXT_MSG:
        case EVENT_JOB_ATTA_DATA:
            ok = copyExternalMsg(&b.jobExternalMsgLog);
            break;
        case EVENT_TASK_FINISH:
            // The job log embedded in the task record is copied by the same function as a
            // JOB_FINISH body; only the task name is added to it.
            ok = copyJobFinish(&b.taskFinishLog.jobLog);
            ok = dup(&b.taskFinishLog.taskName) && ok;
            break;
        case EVENT_JOB_RESIZE_NOTIFY_START:
            ok = dupList(b.jobResizeNotifyStartLog.numResizeHosts, &b.jobResizeNotifyStartLog.resizeHosts);
            break;
        case EVENT_JOB_RESIZE_RELEASE:
            ok = copyResizeRelease(&b.jobResizeReleaseLog);
            break;
        case EVENT_JOB_RESIZE_CANCEL:
            ok = dup(&b.jobResizeCancelLog.userName);
            break;
        case EVENT_JOB_RESIZE:
            ok = copyResize(&b.jobResizeLog);
            break;
        case EVENT_JOB_OCCUPY_REQ:
            // The queue is copied from the source's record into the field, not replaced in place
            // like the strings; a result of 0 means success.
            ok = copyOccupyReqQueue_(from->eventLog.jobOccupyReqLog.occupyReqQueue,
                                     &b.jobOccupyReqLog.occupyReqQueue) == 0;
            break;
        case EVENT_JOB_STATUS:
            ok = dup_jobStatusLog_(&b.jobStatusLog);
            break;
        case EVENT_JOB_SWITCH:
            ok = dup_jobSwitchLog_(&b.jobSwitchLog);
            break;
        case EVENT_JOB_SWITCH2:
            ok = dup_jobSwitch2Log_(&b.jobSwitch2Log);
            break;
        case EVENT_JOB_MOVE:
            ok = dup_jobMoveLog_(&b.jobMoveLog);
            break;
        case EVENT_JOB_SIGACT:
            ok = dup_jobSigactLog_(&b.jobSigactLog);
            break;
        case EVENT_JOB_FANOUT_INFO:
            // The copy owns a host spec of its own.
            ok = copyFanoutHostSpec_(from->eventLog.fanoutInfoEntry.hostSpec, &b.fanoutInfoEntry.hostSpec) == 0;
            break;
        case EVENT_LOAD_INDEX:
            ok = dup_loadIndexLog_(&b.loadIndexLog);
            break;
        case EVENT_CHKPNT:
            ok = dup_chkpntLog_(&b.chkpntLog);
            break;
        case EVENT_MIG:
            ok = dup_migLog_(&b.migLog);
            break;
        case EVENT_JOB_EXECUTE:
            ok = dup_jobExecuteLog_(&b.jobExecuteLog);
            break;
        case EVENT_NBD_JOB_STATUS:
            // The per-host usage and the value after it are copied too.
            ok = dup_nbdJobStatusLog_(&b.nbdJobStatusLog);
            break;
        case EVENT_JOB_START_ACCEPT:
            ok = dup_jobStartAcceptLog_(&b.jobStartAcceptLog);
            break;
        case EVENT_GRP_ADD:
        case EVENT_GRP_MOD:
            ok = dup_grpAddLog_(&b.grpAddLog);
            break;
        case EVENT_GRP_CTRL:
            ok = dup_grpCtrlLog_(&b.grpCtrlLog);
            break;
        case EVENT_GRP_STATUS:
            ok = dup_grpStatusLog_(&b.grpStatusLog);
            break;
        case EVENT_JOB_MODIFY2:
            ok = dup_jobModify2Log_(&b.jobModify2Log);
            break;
        case EVENT_JOB_FORWARD:
            ok = dup_jobForwardLog_(&b.jobForwardLog);
            break;
        case EVENT_JOB_ACCEPTACK:
            ok = dup_jobAcceptAckLog_(&b.jobAcceptAckLog);
            break;
        case EVENT_JOB_STAT_ACK:
            ok = dup_jobStatAckLog_(&b.jobStatAckLog);
            break;
        case EVENT_JOB_SIGNAL:
            ok = dup_jobSignalLog_(&b.jobSignalLog);
            break;
        case EVENT_JOB_MSG:
        case EVENT_JOB_MSG_ACK:
            ok = dup_jobMsgLog_(&b.jobMsgLog);
            break;
        case EVENT_JOB_FORCE:
            ok = dup_jobForceLog_(&b.jobForceLog);
            break;
        case EVENT_JOB_PROVISION_START:
            ok = dup_jobProvisionStartLog_(&b.jobProvisionStartLog);
            // The embedded start log gets the same treatment as a JOB_START body, and is copied
            // even when the step before it failed.
            ok = copyJobStart(&b.jobProvisionStartLog.jobStartLog) && ok;
            break;
        case EVENT_JOB_PROVISION_END:
            ok = dup_jobProvisionEndLog_(&b.jobProvisionEndLog);
            break;
        default:
            break;  // bodies this module does not read hold values only
    }
    return ok ? 0 : kNoMem;
}
