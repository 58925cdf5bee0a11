// Record release; see batch/events/event_release.h.
#include "batch/events/event_release.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/events/event_record.h"
#include "batch/events/event_types.h"
#include "batch/extras/affinity_copy.h"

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
            free(b.jobFinishLog.srcCluster);
            free(b.jobFinishLog.dstCluster);
            b.jobFinishLog.srcCluster = b.jobFinishLog.dstCluster = nullptr;
            free_jobFinishLog(&b.jobFinishLog);
            break;
        case EVENT_JOB_EXT_MSG:
        case EVENT_JOB_ATTA_DATA:
            // Each type's reader fills one of the two; both are released.
            free(b.jobExternalMsgLog.desc);
            free(b.jobExternalMsgLog.fileName);
            b.jobExternalMsgLog.desc = b.jobExternalMsgLog.fileName = nullptr;
            break;
        default:
            break;
    }
}

namespace {

constexpr int kNoMem = VQBE_EVENT_NOMEM;

// Replaces a present string by a copy of its own; false when memory runs out
// (the field is then absent).
bool dup(char **s) {
    if (*s == nullptr) return true;
    return (*s = strdup(*s)) != nullptr;
}

// Replaces a list of names by a copy of its own.
bool dupList(int32_t count, char ***arr) {
    if (*arr == nullptr || count <= 0) {
        *arr = nullptr;
        return true;
    }
    char **src = *arr;
    *arr = static_cast<char **>(calloc(static_cast<size_t>(count), sizeof(char *)));
    if (*arr == nullptr) return false;
    for (int32_t i = 0; i < count; i++)
        if (src[i] != nullptr && ((*arr)[i] = strdup(src[i])) == nullptr) return false;
    return true;
}

template <typename T>
bool dupArray(int32_t count, T **arr) {
    if (*arr == nullptr || count <= 0) {
        *arr = nullptr;
        return true;
    }
    const T *src = *arr;
    *arr = static_cast<T *>(malloc(static_cast<size_t>(count) * sizeof(T)));
    if (*arr == nullptr) return false;
    memcpy(*arr, src, static_cast<size_t>(count) * sizeof(T));
    return true;
}

bool dupNetworks(int32_t *count, jobNetwork **arr) {
    const int32_t n = *count;
    if (!dupArray(n, arr)) {
        *count = 0;
        return false;
    }
    bool ok = true;
    for (int32_t i = 0; *arr != nullptr && i < n; i++)
        if (!dup(&(*arr)[i].networkID)) ok = false;
    return ok;
}

bool dupAffinity(AffinityJobData **tree) {
    if (*tree == nullptr) return true;
    return (*tree = dupAffinityJobData(*tree)) != nullptr;
}

bool dupSubmitExt(submit_ext **ext) {
    if (*ext == nullptr) return true;
    return (*ext = copySubmitExt(*ext)) != nullptr;
}

// Each copy: the body is already a copy by value; every owned part is
// replaced by one of the copy's own. The steps all run; false when one ran
// out of memory.
bool copyJobNew(jobNewLog *b) {
    bool ok = dupList(b->numAskedHosts, &b->askedHosts) && dupList(b->numAskedClusters, &b->askedClusters);
    const int32_t nxf = b->nxf;
    if (!dupArray(nxf, &b->xf)) {
        b->nxf = 0;
        ok = false;
    }
    for (int32_t i = 0; b->xf != nullptr && i < nxf; i++)
        ok = dup(&b->xf[i].subFn) && dup(&b->xf[i].execFn) && ok;
    for (char **s :
         {&b->resReq,         &b->cwd,         &b->chkpntDir,      &b->inFile,        &b->outFile,
          &b->errFile,        &b->inFileSpool, &b->commandSpool,   &b->jobSpoolDir,   &b->subHomeDir,
          &b->jobFile,        &b->dependCond,  &b->timeEvent,      &b->jobName,       &b->command,
          &b->preExecCmd,     &b->mailUser,    &b->projectName,    &b->schedHostType, &b->loginShell,
          &b->userGroup,      &b->exceptList,  &b->rsvId,          &b->jobGroup,      &b->extsched,
          &b->warningAction,  &b->sla,         &b->licenseProject, &b->app,           &b->postExecCmd,
          &b->requeueEValues, &b->notifyCmd,   &b->jobDescription, &b->srcCluster,    &b->dstCluster,
          &b->flow_id,        &b->subcwd,      &b->outdir,         &b->vcTmpls,       &b->vcVmActions})
        ok = dup(s) && ok;
    b->network.protocols = strdup(b->network.protocols != nullptr ? b->network.protocols : "");
    ok = b->network.protocols != nullptr && ok;
    return dupSubmitExt(&b->submitExt) && ok;
}

bool copyJobStart(jobStartLog *b) {
    bool ok = dupList(b->numExHosts, &b->execHosts);
    for (char **s : {&b->queuePreCmd, &b->queuePostCmd, &b->userGroup, &b->additionalInfo,
                     &b->effectiveResReq, &b->srcCluster, &b->dstCluster})
        ok = dup(s) && ok;
    ok = dupNetworks(&b->num_network, &b->networks) && ok;
    return dupAffinity(&b->affinity) && ok;
}

bool copyJobFinish(jobFinishLog *b) {
    bool ok = dupList(b->numAskedHosts, &b->askedHosts) && dupList(b->numExHosts, &b->execHosts);
    for (char **s : {&b->resReq,
                     &b->cwd,
                     &b->inFile,
                     &b->outFile,
                     &b->errFile,
                     &b->inFileSpool,
                     &b->commandSpool,
                     &b->jobFile,
                     &b->jobName,
                     &b->command,
                     &b->dependCond,
                     &b->timeEvent,
                     &b->preExecCmd,
                     &b->mailUser,
                     &b->projectName,
                     &b->loginShell,
                     &b->rsvId,
                     &b->sla,
                     &b->additionalInfo,
                     &b->warningAction,
                     &b->chargedSAAP,
                     &b->licenseProject,
                     &b->app,
                     &b->postExecCmd,
                     &b->jgroup,
                     &b->requeueEValues,
                     &b->notifyCmd,
                     &b->jobDescription,
                     &b->effectiveResReq,
                     &b->srcCluster,
                     &b->dstCluster,
                     &b->flow_id,
                     &b->outdir,
                     &b->subcwd})
        ok = dup(s) && ok;
    ok = dupSubmitExt(&b->submitExt) && ok;
    const int32_t nh = b->numhRusage;
    if (!dupArray(nh, &b->hostRusage)) {
        b->numhRusage = 0;
        ok = false;
    }
    for (int32_t i = 0; b->hostRusage != nullptr && i < nh; i++) {
        hRusage &h = b->hostRusage[i];
        PKVPs ext = h.extendInfo;
        h.extendInfo = PKVPs{};
        ok = dup(&h.host) && dup_PKVPs(&h.extendInfo, &ext) == 1 && ok;
    }
    ok = dupNetworks(&b->num_network, &b->networks) && ok;
    return dupAffinity(&b->affinity) && ok;
}

bool copyExternalMsg(jobExternalMsgLog *b) {
    bool ok = dup(&b->desc);
    return dup(&b->fileName) && ok;
}

}  // namespace

int cpEventRecord(eventRec *to, const eventRec *from) {
    if (to == nullptr || from == nullptr) return -1;
    const int t = from->type;
    if (getEventKind(t) != 1 && t != 11 && t != 39 && t != 40 && t != 41 && t != 45) return -1;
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
        case EVENT_JOB_EXT_MSG:
        case EVENT_JOB_ATTA_DATA:
            ok = copyExternalMsg(&b.jobExternalMsgLog);
            break;
        default:
            break;  // bodies this module does not read hold values only
    }
    return ok ? 0 : kNoMem;
}
