// Release and copy of job records, and the job-array index parser; see
// batch/extras/job_rec_copy.h.
#include "batch/extras/job_rec_copy.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/conf/expr_scanner.h"
#include "base/runtime/twobyte.h"
#include "batch/core/batch_errno.h"
#include "batch/core/submit_ext.h"

namespace {

void freeText(char **s) {
    free(*s);
    *s = nullptr;
}

char *dupText(const char *s) { return strdup(s != nullptr ? s : ""); }

template <typename T>
T *copyArray(int count, const T *src) {
    if (count <= 0 || src == nullptr) return nullptr;
    T *out = static_cast<T *>(malloc(sizeof(T) * static_cast<size_t>(count)));
    if (out != nullptr) memcpy(out, src, sizeof(T) * static_cast<size_t>(count));
    return out;
}

}  // namespace

idxList *my_parseJobArrayIndex(const char *jobName, int *err, int *limit, int maxElements) {
    int dummyErr, dummyLimit;
    if (err == nullptr) err = &dummyErr;
    if (limit == nullptr) limit = &dummyLimit;
    *err = 0;
    if (jobName == nullptr) return nullptr;
    const char *slash = twc_strrchr(jobName, '/');
    const char *search = slash != nullptr ? slash + 1 : jobName;
    const char *open = twc_strchr(search, '[');
    if (open == nullptr) return nullptr;
    bool dash = false, hasEnd = false;
    for (const char *p = open; *p != '\0'; p++) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch > 127) {
            *err = VQBE_ARRAY_INDEX;
            return nullptr;
        }
        if (dash && !isspace(ch) && ch != ']') hasEnd = true;
        if (ch == '-') dash = true;
    }
    if (dash && !hasEnd) {
        *err = VQBE_ARRAY_NO_END;
        return nullptr;
    }
    yybuff = open;
    idxList *list = nullptr;
    *limit = INT_MAX;
    idxerrno = 0;
    if (idxparse(&list, limit) != 0) {
        freeIdxList(list);
        *err = idxerrno == 2 ? VQBE_NO_MEM : VQBE_BAD_JOBNAME;
        return nullptr;
    }
    // Counted in 64 bits: many wide ranges must not wrap past the check.
    int64_t count = 0;
    for (idxList *r = list; r != nullptr; r = r->next) {
        if (r->start < 1 || r->step < 1) *err = VQBE_ARRAY_INDEX;
        if (r->end == INT_MAX) {
            *err = VQBE_ARRAY_TOO_LARGE;
            freeIdxList(list);
            return nullptr;
        }
        if (r->start > r->end) *err = VQBE_ARRAY_INDEX;
        if (r->step >= 1) count += (static_cast<int64_t>(r->end) - r->start) / r->step + 1;
    }
    if (*limit == INT_MAX) *limit = count > INT_MAX ? INT_MAX : static_cast<int>(count);
    if (count > maxElements) *err = VQBE_ARRAY_TOO_LARGE;
    if (*err != 0) {
        freeIdxList(list);
        return nullptr;
    }
    return list;
}

void freeIdxList(idxList *list) {
    while (list != nullptr) {
        idxList *next = list->next;
        free(list);
        list = next;
    }
}

void freeXFile(xferFile *xf) {
    if (xf == nullptr) return;
    freeText(&xf->subFn);
    freeText(&xf->execFn);
}

xferFile *copyXF(int count, const xferFile *src) {
    if (count <= 0 || src == nullptr) return nullptr;
    xferFile *out = static_cast<xferFile *>(calloc(static_cast<size_t>(count), sizeof(xferFile)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < count; i++) {
        out[i].subFn = dupText(src[i].subFn);
        out[i].execFn = dupText(src[i].execFn);
        out[i].options = src[i].options;
    }
    return out;
}

char **copyStringArray(int count, char *const *src) {
    if (count <= 0 || src == nullptr) return nullptr;
    char **out = static_cast<char **>(calloc(static_cast<size_t>(count), sizeof(char *)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < count; i++) out[i] = dupText(src[i]);
    return out;
}

int32_t *copyIntArray(int count, const int32_t *src) { return copyArray(count, src); }
float *copyFloatArray(int count, const float *src) { return copyArray(count, src); }
float *copyLoadValues(int count, const float *src) { return copyArray(count, src); }

void freeSubmit(submit *r) {
    if (r == nullptr) return;
    for (char **s : {&r->jobName, &r->queue, &r->resReq, &r->hostSpec, &r->dependCond, &r->timeEvent, &r->inFile,
                     &r->outFile, &r->errFile, &r->command, &r->newCommand, &r->chkpntDir, &r->preExecCmd,
                     &r->mailUser, &r->projectName, &r->loginShell, &r->userGroup, &r->exceptList, &r->rsvId,
                     &r->jobGroup, &r->sla, &r->extsched, &r->warningAction, &r->licenseProject, &r->app,
                     &r->jsdlFile, &r->apsString, &r->postExecCmd, &r->cwd, &r->requeueEValues, &r->notifyCmd,
                     &r->jobDescription, &r->vcTmpls, &r->vcVmActions})
        freeText(s);
    for (int32_t i = 0; r->askedHosts != nullptr && i < r->numAskedHosts; i++) free(r->askedHosts[i]);
    free(r->askedHosts);
    r->askedHosts = nullptr;
    r->numAskedHosts = 0;
    for (int32_t i = 0; r->xf != nullptr && i < r->nxf; i++) freeXFile(&r->xf[i]);
    free(r->xf);
    r->xf = nullptr;
    r->nxf = 0;
    free(r->correlator);
    r->correlator = nullptr;
    freeSubmitExt(&r->submitExt);
}

void freeSubmitCopy_(submit *r) {
    if (r == nullptr) return;
    freeSubmit(r);
    freeText(&r->network);
}

void copySubmit(submit *d, const submit *s) {
    if (d == nullptr || s == nullptr) return;
    d->options = s->options;
    d->options2 = s->options2;
    d->jobName = dupText(s->jobName);
    d->queue = dupText(s->queue);
    d->numAskedHosts = s->numAskedHosts;
    d->askedHosts = copyStringArray(s->numAskedHosts, s->askedHosts);
    d->resReq = dupText(s->resReq);
    memcpy(d->rLimits, s->rLimits, sizeof d->rLimits);
    d->hostSpec = dupText(s->hostSpec);
    d->numProcessors = s->numProcessors;
    d->dependCond = dupText(s->dependCond);
    d->timeEvent = dupText(s->timeEvent);
    d->beginTime = s->beginTime;
    d->termTime = s->termTime;
    d->sigValue = s->sigValue;
    d->inFile = dupText(s->inFile);
    d->outFile = dupText(s->outFile);
    d->errFile = dupText(s->errFile);
    d->command = dupText(s->command);
    d->newCommand = dupText(s->newCommand);
    d->chkpntPeriod = s->chkpntPeriod;
    d->chkpntDir = dupText(s->chkpntDir);
    d->nxf = s->nxf;
    d->xf = copyXF(s->nxf, s->xf);
    d->preExecCmd = dupText(s->preExecCmd);
    d->mailUser = dupText(s->mailUser);
    d->delOptions = s->delOptions;
    d->delOptions2 = s->delOptions2;
    d->projectName = dupText(s->projectName);
    d->maxNumProcessors = s->maxNumProcessors;
    d->loginShell = dupText(s->loginShell);
    d->userGroup = dupText(s->userGroup);
    d->exceptList = dupText(s->exceptList);
    d->userPriority = s->userPriority;
    d->rsvId = dupText(s->rsvId);
    d->jobGroup = dupText(s->jobGroup);
    d->sla = dupText(s->sla);
    d->extsched = dupText(s->extsched);
    d->warningTimePeriod = s->warningTimePeriod;
    d->warningAction = dupText(s->warningAction);
    d->licenseProject = dupText(s->licenseProject);
    d->options3 = s->options3;
    d->delOptions3 = s->delOptions3;
    d->app = dupText(s->app);
    d->jsdlFlag = s->jsdlFlag;
    d->jsdlFile = dupText(s->jsdlFile);
    // The whole correlator record: its length lies in its first bytes, which
    // may well be zero, so it is no text.
    d->correlator = nullptr;
    if (s->correlator != nullptr) {
        d->correlator = static_cast<armCorrelator *>(malloc(sizeof(armCorrelator)));
        if (d->correlator != nullptr) *d->correlator = *s->correlator;
    }
    d->apsString = dupText(s->apsString);
    d->postExecCmd = dupText(s->postExecCmd);
    d->cwd = dupText(s->cwd);
    d->runtimeEstimation = s->runtimeEstimation;
    d->requeueEValues = dupText(s->requeueEValues);
    d->initChkpntPeriod = s->initChkpntPeriod;
    d->migThreshold = s->migThreshold;
    d->notifyCmd = dupText(s->notifyCmd);
    d->jobDescription = dupText(s->jobDescription);
    d->submitExt = copySubmitExt(s->submitExt);
    if (s->vcTmpls != nullptr) d->vcTmpls = dupText(s->vcTmpls);
    if (s->vcVmActions != nullptr) d->vcVmActions = dupText(s->vcVmActions);
    d->network = dupText(s->network);
}

void freeJRusage(jRusage *ru) {
    if (ru == nullptr) return;
    free(ru->pidInfo);
    ru->pidInfo = nullptr;
    ru->npids = 0;
    free(ru->pgid);
    ru->pgid = nullptr;
    ru->npgids = 0;
}

pidInfo *copyPidInfoArray(int count, const pidInfo *src) { return copyArray(count, src); }

void copyJRusage(jRusage *d, const jRusage *s) {
    if (d == nullptr || s == nullptr) return;
    d->mem = s->mem;
    d->swap = s->swap;
    d->utime = s->utime;
    d->stime = s->stime;
    d->npids = s->npids;
    d->pidInfo = copyPidInfoArray(s->npids, s->pidInfo);
    d->npgids = s->npgids;
    d->pgid = copyIntArray(s->npgids, s->pgid);
    d->nthreads = s->nthreads;
}

void freeJobExternalMsgReply(jobExternalMsgReply *msg) {
    if (msg == nullptr) return;
    freeText(&msg->desc);
    freeText(&msg->userName);
}

jobExternalMsgReply **copyExternalMsgReply(int count, jobExternalMsgReply *const *src) {
    if (count <= 0 || src == nullptr) return nullptr;
    auto **out = static_cast<jobExternalMsgReply **>(calloc(static_cast<size_t>(count), sizeof(jobExternalMsgReply *)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < count; i++) {
        if (src[i] == nullptr) continue;
        auto *m = static_cast<jobExternalMsgReply *>(calloc(1, sizeof(jobExternalMsgReply)));
        if (m == nullptr) continue;
        *m = *src[i];
        m->desc = dupText(src[i]->desc);
        m->userName = dupText(src[i]->userName);
        out[i] = m;
    }
    return out;
}

void freeReserveItem(reserveItem *item) {
    if (item == nullptr) return;
    freeText(&item->resName);
    free(item->values);
    item->values = nullptr;
}

reserveItem *copyReserveItemArray(int count, const reserveItem *src) {
    if (count <= 0 || src == nullptr) return nullptr;
    auto *out = static_cast<reserveItem *>(calloc(static_cast<size_t>(count), sizeof(reserveItem)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < count; i++) {
        out[i] = src[i];
        out[i].resName = dupText(src[i].resName);
        out[i].values = copyFloatArray(src[i].numValues, src[i].values);
    }
    return out;
}

void freeLenData(lenData *block) {
    if (block == nullptr) return;
    free(block->data);
    block->data = nullptr;
}
