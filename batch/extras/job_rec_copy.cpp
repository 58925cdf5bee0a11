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
#include "batch/core/job_read.h"
#include "batch/core/network_req.h"
#include "batch/extras/cpu_affinity.h"
#include "batch/core/submit_ext.h"

namespace {

// Takes the address of the pointer so that the caller's own member becomes null along with the
// free. A later release of the same record then passes null to free, which does nothing.
void freeText(char **s) {
    free(*s);
    *s = nullptr;
}

// Turns a null source into an allocated "", so a copied text is null only when strdup ran out of
// memory. A null and an empty source can therefore not be told apart in the copy.
char *dupText(const char *s) { return strdup(s != nullptr ? s : ""); }

// Frees the entries first, since the array holding their addresses goes next. The test for a null
// list guards a record whose count is positive but whose array was never set, and null entries are
// harmless to free. Count and list are cleared together so that they keep agreeing.
void freeTextList(int32_t *count, char ***list) {
    for (int32_t i = 0; *list != nullptr && i < *count; i++) free((*list)[i]);
    free(*list);
    *list = nullptr;
    *count = 0;
}

// Copies the elements byte for byte, so it suits only element types that own no memory themselves.
// Records with texts or arrays inside need a copy routine of their own, such as copyXF or
// copyReserveItemArray, or both copies would free the same block.
template <typename T>
T *copyArray(int count, const T *src) {
    // The count is tested while it is still signed: a negative one turned into size_t would ask
    // for a huge block.
    if (count <= 0 || src == nullptr) return nullptr;
    T *out = static_cast<T *>(malloc(sizeof(T) * static_cast<size_t>(count)));
    // For example, 3 values of int32_t take 12 bytes. When malloc fails the copy is skipped and
    // null is returned.
    if (out != nullptr) memcpy(out, src, sizeof(T) * static_cast<size_t>(count));
    return out;
}

}  // namespace

// Works in three steps: it finds the bracket, screens the text for errors the grammar would not
// report by their own code, then lets idxparse build the list and checks every range in it. On
// each failure after the parse the list is freed here, so the caller owns something only when the
// result is not null.
idxList *my_parseJobArrayIndex(const char *jobName, int *err, int *limit, int maxElements) {
    int dummyErr, dummyLimit;
    // Callers may pass null for either result; pointing it at a local lets the rest of the
    // function write without testing again.
    if (err == nullptr) err = &dummyErr;
    if (limit == nullptr) limit = &dummyLimit;
    *err = 0;
    // A null name is treated like a name without an index: null is returned and *err stays 0.
    // Callers must look at *err to tell this from a bad expression.
    if (jobName == nullptr) return nullptr;
    const char *slash = twc_strrchr(jobName, '/');
    // Only the last path component counts. For "a[1]/b" the search starts at "b", finds no
    // bracket, and the name is taken as one without an index.
    const char *search = slash != nullptr ? slash + 1 : jobName;
    const char *open = twc_strchr(search, '[');
    if (open == nullptr) return nullptr;
    bool dash = false, hasEnd = false;
    // The scan runs from the bracket to the end of the text, not just to the closing bracket, so
    // characters after "]" are looked at too.
    for (const char *p = open; *p != '\0'; p++) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        // Rejecting bytes above 127 here also means the isspace test below sees plain ASCII only.
        if (ch > 127) {
            *err = VQBE_ARRAY_INDEX;
            return nullptr;
        }
        // This test stands before the one that sets dash, so the first "-" does not count as its
        // own end. In "[5-]" only "]" follows the dash and hasEnd stays false; in "[5-9]" the 9
        // sets it.
        if (dash && !isspace(ch) && ch != ']') hasEnd = true;
        if (ch == '-') dash = true;
    }
    // One end found after the first dash is enough to pass. "[1-5,7-]" gets through because of the
    // 5, and is left for idxparse to judge.
    if (dash && !hasEnd) {
        *err = VQBE_ARRAY_NO_END;
        return nullptr;
    }
    // The scanner takes its input from yybuff, not from an argument, so it must be set before
    // idxparse is called. It points into the caller's jobName, which has to stay valid during the
    // parse.
    yybuff = open;
    // The list starts as null so that it can be handed to freeIdxList even if the parser fails
    // before building a node. INT_MAX in *limit marks that no limit has been read yet.
    idxList *list = nullptr;
    *limit = INT_MAX;
    // Cleared before each parse, because the failure branch reads it to pick the error code and a
    // value left from an earlier parse would mislead it.
    idxerrno = 0;
    // A failed parse may leave some nodes built, so the list is freed before returning. An
    // idxerrno of 2 is reported as lack of memory, any other value as a bad job name.
    if (idxparse(&list, limit) != 0) {
        freeIdxList(list);
        *err = idxerrno == 2 ? VQBE_NO_MEM : VQBE_BAD_JOBNAME;
        return nullptr;
    }
    // Counted in 64 bits: many wide ranges must not wrap past the check.
    int64_t count = 0;
    // Checks each range and adds up its elements. Except for an end of INT_MAX, an error is only
    // noted and the walk goes on, so the list is freed in one place after the loop.
    for (idxList *r = list; r != nullptr; r = r->next) {
        if (r->start < 1 || r->step < 1) *err = VQBE_ARRAY_INDEX;
        // An end equal to INT_MAX is refused at once, whatever maxElements allows, and overrides
        // an index error noted before it.
        if (r->end == INT_MAX) {
            *err = VQBE_ARRAY_TOO_LARGE;
            freeIdxList(list);
            return nullptr;
        }
        if (r->start > r->end) *err = VQBE_ARRAY_INDEX;
        // The step test keeps a zero step from dividing by zero; such a range has already set
        // *err. For "1-10:3" the sum is (10 - 1) / 3 + 1 = 4, the elements 1, 4, 7 and 10. Ranges
        // that overlap are counted in full, so "1-3,2-4" gives 6.
        if (r->step >= 1) count += (static_cast<int64_t>(r->end) - r->start) / r->step + 1;
    }
    // Still INT_MAX means that the parse left no limit, so the element count takes its place,
    // capped to fit an int. This happens before the error test, so *limit may have been written
    // even when null is returned.
    if (*limit == INT_MAX) *limit = count > INT_MAX ? INT_MAX : static_cast<int>(count);
    // Runs after the range checks, so too many elements replaces an index error found in the loop.
    if (count > maxElements) *err = VQBE_ARRAY_TOO_LARGE;
    if (*err != 0) {
        freeIdxList(list);
        return nullptr;
    }
    return list;
}

// Reads the link to the next node before freeing the current one, as the node may not be touched
// afterwards. The caller's pointer is passed by value and is not cleared.
void freeIdxList(idxList *list) {
    while (list != nullptr) {
        idxList *next = list->next;
        free(list);
        list = next;
    }
}

// Frees the two names but not the entry, because entries lie side by side in one array that
// freeSubmit releases as a whole.
void freeXFile(xferFile *xf) {
    if (xf == nullptr) return;
    freeText(&xf->subFn);
    freeText(&xf->execFn);
}

// The block is zeroed and then filled entry by entry. If a name cannot be duplicated its pointer
// is null and the other entries are still copied, so the result can be released with freeXFile on
// each entry and free on the array.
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

// Null entries in the source become "" through dupText. An entry that could not be duplicated is
// null, so a reader of the copy has to allow for null entries even though the array itself exists.
char **copyStringArray(int count, char *const *src) {
    if (count <= 0 || src == nullptr) return nullptr;
    char **out = static_cast<char **>(calloc(static_cast<size_t>(count), sizeof(char *)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < count; i++) out[i] = dupText(src[i]);
    return out;
}

// The typed wrappers give the private template names that other files can call, as
// obj_rec_copy.cpp does with copyIntArray, copyFloatArray's sibling copyLoadValues and others of
// this file.
int32_t *copyIntArray(int count, const int32_t *src) { return copyArray(count, src); }
float *copyFloatArray(int count, const float *src) { return copyArray(count, src); }
float *copyLoadValues(int count, const float *src) { return copyArray(count, src); }

// Works on a record that may be embedded in another, as in jobInfoEnt, and so frees only what
// hangs from it. Scalars keep their values; each list freed here gets a count of 0.
void freeSubmit(submit *r) {
    if (r == nullptr) return;
    // The loop runs over the addresses of the members, not their values, so that freeText can null
    // each one. A new text that copySubmit duplicates has to be added here too, or its copy leaks.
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
    // The names inside each entry go first, as they can only be reached through the array freed on
    // the next line.
    for (int32_t i = 0; r->xf != nullptr && i < r->nxf; i++) freeXFile(&r->xf[i]);
    free(r->xf);
    r->xf = nullptr;
    r->nxf = 0;
    free(r->correlator);
    r->correlator = nullptr;
    freeSubmitExt(&r->submitExt);
    // network is left: a job query points it at a buffer of its own, and
    // the owner of a copy frees it (or calls freeSubmitCopy_).
}

// freeSubmit runs first and leaves network untouched, so the text is still there to be freed
// afterwards. Use this only where network belongs to the record, as it does after copySubmit.
void freeSubmitCopy_(submit *r) {
    if (r == nullptr) return;
    freeSubmit(r);
    freeText(&r->network);
}

// Overwrites the members of d without freeing what they held, so d should be fresh, zeroed or
// already released. Members not assigned here keep whatever d had, which is why copyJobInfoEnt
// calls this on a record from calloc.
void copySubmit(submit *d, const submit *s) {
    if (d == nullptr || s == nullptr) return;
    d->options = s->options;
    d->options2 = s->options2;
    d->jobName = dupText(s->jobName);
    d->queue = dupText(s->queue);
    d->numAskedHosts = s->numAskedHosts;
    d->askedHosts = copyStringArray(s->numAskedHosts, s->askedHosts);
    d->resReq = dupText(s->resReq);
    // The limits are an array inside the record, so sizeof gives its full size and no separate
    // allocation is needed.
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
    // The record is copied by value into a block of its own, because freeSubmit frees the
    // correlator and two records must not share one.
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
    // With a null source the member of d is left as it was rather than set to "". A zeroed d
    // therefore keeps null here, unlike the other texts, and null still means not set.
    if (s->vcTmpls != nullptr) d->vcTmpls = dupText(s->vcTmpls);
    if (s->vcVmActions != nullptr) d->vcVmActions = dupText(s->vcVmActions);
    d->network = dupText(s->network);
}

// Clears each count together with its list, so a later walk over the processes or groups of a
// released record runs zero times.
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

// The old lists of d are replaced, not freed. Call freeJRusage first if d already owns some.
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

// Leaves the message block itself to the caller: freeJobInfoEnt frees it right after this call, as
// each message is a separate allocation.
void freeJobExternalMsgReply(jobExternalMsgReply *msg) {
    if (msg == nullptr) return;
    freeText(&msg->desc);
    freeText(&msg->userName);
}

// Builds an array of pointers with one allocation per message, the shape that freeJobInfoEnt takes
// apart.
jobExternalMsgReply **copyExternalMsgReply(int count, jobExternalMsgReply *const *src) {
    if (count <= 0 || src == nullptr) return nullptr;
    auto **out = static_cast<jobExternalMsgReply **>(calloc(static_cast<size_t>(count), sizeof(jobExternalMsgReply *)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < count; i++) {
        // The array came zeroed from calloc, so skipping an entry leaves null in its place and the
        // later messages keep their positions.
        if (src[i] == nullptr) continue;
        auto *m = static_cast<jobExternalMsgReply *>(calloc(1, sizeof(jobExternalMsgReply)));
        if (m == nullptr) continue;
        *m = *src[i];
        // The assignment above also copied the source's text pointers. Both must be replaced, or
        // releasing one message would free the texts of the other.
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

// Each entry is first copied whole, which brings over its scalars, and then its two pointers are
// replaced by copies. Values are sized by the entry's own numValues, so entries may differ in
// length.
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

// Only the bytes are released and the length keeps its value, so code that walks the block
// afterwards must test data and not the length.
void freeLenData(lenData *block) {
    if (block == nullptr) return;
    free(block->data);
    block->data = nullptr;
}

void freeRequeue(requeue *values) {
    if (values == nullptr) return;
    free(values->reqValues);
    values->reqValues = nullptr;
}

// Frees what the entry owns in the order of its parts, using the counts before they are cleared.
// The entry itself stays, so an entry from copyJobInfoEnt needs a free of its own afterwards.
void freeJobInfoEnt(jobInfoEnt *j) {
    if (j == nullptr) return;
    // As in freeSubmit, a text that copyJobInfoEnt duplicates must be in this list. The list also
    // holds subcwd, which the copy leaves null; freeing null has no effect.
    for (char **s : {&j->user, &j->cwd, &j->subHomeDir, &j->fromHost, &j->execHome, &j->execCwd, &j->execUsername,
                     &j->auxText1, &j->auxText2, &j->auxText3, &j->additionalInfo, &j->auxText0, &j->chargedSAAP,
                     &j->execRusage, &j->appResReq, &j->queueResReq, &j->combinedResReq, &j->effectiveResReq,
                     &j->outdir, &j->subcwd, &j->detailReason})
        freeText(s);
    free(j->reasonTb);
    j->reasonTb = nullptr;
    freeTextList(&j->numExHosts, &j->execHosts);
    free(j->loadSched);
    j->loadSched = nullptr;
    free(j->loadStop);
    j->loadStop = nullptr;
    // This leaves the network text of the submission record in place. The owner of a copied entry
    // has to free it before freeing the entry, or the last pointer to it is lost.
    freeSubmit(&j->submit);
    freeJRusage(&j->runRusage);
    // Each message needs two steps, its texts and then its own block. Entries that are null pass
    // through both without effect.
    for (int32_t i = 0; j->externalMsg != nullptr && i < j->numExternalMsg; i++) {
        freeJobExternalMsgReply(j->externalMsg[i]);
        free(j->externalMsg[i]);
    }
    free(j->externalMsg);
    j->externalMsg = nullptr;
    j->numExternalMsg = 0;
    freeTextList(&j->numLoadIdxNames, &j->loadIdxNames);
    for (int32_t i = 0; j->reserveItems != nullptr && i < j->numReserveItem; i++) freeReserveItem(&j->reserveItems[i]);
    free(j->reserveItems);
    j->reserveItems = nullptr;
    j->numReserveItem = 0;
    freeTextList(&j->numRunHosts, &j->runHosts);
    freeAllHostsAffinityInfo(j);
}

// Starts from a zeroed block, so every member not assigned below is 0 or null. That is what makes
// the entry fit for freeJobInfoEnt, which would otherwise free stray pointers.
jobInfoEnt *copyJobInfoEnt(const jobInfoEnt *s) {
    if (s == nullptr) return nullptr;
    auto *d = static_cast<jobInfoEnt *>(calloc(1, sizeof(jobInfoEnt)));
    if (d == nullptr) return nullptr;
    d->jobId = s->jobId;
    d->user = dupText(s->user);
    d->jStatus = s->jStatus;
    d->reasonTb = copyIntArray(s->numReasons, s->reasonTb);
    d->numReasons = s->numReasons;
    d->reasons = s->reasons;
    d->subreasons = s->subreasons;
    d->jobPid = s->jobPid;
    d->submitTime = s->submitTime;
    d->reserveTime = s->reserveTime;
    d->startTime = s->startTime;
    d->auxTime1 = s->auxTime1;
    d->endTime = s->endTime;
    d->lastEventTime = s->lastEventTime;
    d->nextEventTime = s->nextEventTime;
    d->timeRemaining = s->timeRemaining;
    d->cpuTime = s->cpuTime;
    d->umask = s->umask;
    d->cwd = dupText(s->cwd);
    d->subHomeDir = dupText(s->subHomeDir);
    d->fromHost = dupText(s->fromHost);
    d->execHosts = copyStringArray(s->numExHosts, s->execHosts);
    d->numExHosts = s->numExHosts;
    d->auxInt0 = s->auxInt0;
    d->nIdx = s->nIdx;
    // Both threshold arrays have nIdx values, one per load index, so the one count serves for the
    // two of them.
    d->loadSched = copyLoadValues(s->nIdx, s->loadSched);
    d->loadStop = copyLoadValues(s->nIdx, s->loadStop);
    // The submission record lies inside the entry and is zero at this point, as copySubmit needs
    // for the members it skips.
    copySubmit(&d->submit, &s->submit);
    d->exitStatus = s->exitStatus;
    d->execUid = s->execUid;
    d->execHome = dupText(s->execHome);
    d->execCwd = dupText(s->execCwd);
    d->execUsername = dupText(s->execUsername);
    d->auxTime3 = s->auxTime3;
    copyJRusage(&d->runRusage, &s->runRusage);
    d->jobType = s->jobType;
    d->auxText1 = dupText(s->auxText1);
    d->auxText2 = dupText(s->auxText2);
    memcpy(d->counter, s->counter, sizeof d->counter);
    d->auxShort = s->auxShort;
    d->jobPriority = s->jobPriority;
    d->numExternalMsg = s->numExternalMsg;
    d->externalMsg = copyExternalMsgReply(s->numExternalMsg, s->externalMsg);
    d->auxInt3 = s->auxInt3;
    d->auxText3 = dupText(s->auxText3);
    d->idleFactor = s->idleFactor;
    d->auxInt4 = s->auxInt4;
    d->additionalInfo = dupText(s->additionalInfo);
    d->exitInfo = s->exitInfo;
    d->auxInt7 = s->auxInt7;
    d->auxText0 = dupText(s->auxText0);
    d->chargedSAAP = dupText(s->chargedSAAP);
    d->execRusage = dupText(s->execRusage);
    d->auxTime4 = s->auxTime4;
    d->numLoadIdxNames = s->numLoadIdxNames;
    d->loadIdxNames = copyStringArray(s->numLoadIdxNames, s->loadIdxNames);
    d->auxFloat1 = s->auxFloat1;
    d->apsPriority = s->apsPriority;
    d->auxInt5 = s->auxInt5;
    d->numReserveItem = s->numReserveItem;
    d->reserveItems = copyReserveItemArray(s->numReserveItem, s->reserveItems);
    d->apsAdminFactor = s->apsAdminFactor;
    d->reqProcessors = s->reqProcessors;
    d->maxReqProcessors = s->maxReqProcessors;
    d->auxTime5 = s->auxTime5;
    d->numRunHosts = s->numRunHosts;
    d->runHosts = copyStringArray(s->numRunHosts, s->runHosts);
    d->runHostsTime = s->runHostsTime;
    d->appResReq = dupText(s->appResReq);
    d->queueResReq = dupText(s->queueResReq);
    d->combinedResReq = dupText(s->combinedResReq);
    d->effectiveResReq = dupText(s->effectiveResReq);
    d->outdir = dupText(s->outdir);
    d->detailReason = dupText(s->detailReason);
    // A list whose copy failed must not keep its count, or a reader would
    // walk a null array.
    if (d->reasonTb == nullptr) d->numReasons = 0;
    // The same reset covers a source with a positive count but a null list, and a negative count,
    // since the array helpers return null for those as well.
    if (d->execHosts == nullptr) d->numExHosts = 0;
    if (d->externalMsg == nullptr) d->numExternalMsg = 0;
    if (d->loadIdxNames == nullptr) d->numLoadIdxNames = 0;
    if (d->reserveItems == nullptr) d->numReserveItem = 0;
    if (d->runHosts == nullptr) d->numRunHosts = 0;
    return d;
}

// Frees the members of a request that arrived or was built in heap memory; the request itself
// stays with the caller, as freeJobInfoReply shows when it frees subReq in a second step.
void freeSubmitReq(submitReq *r) {
    if (r == nullptr) return;
    for (char **s : {&r->jobName, &r->queue, &r->resReq, &r->hostSpec, &r->dependCond, &r->timeEvent,
                     &r->subHomeDir, &r->inFile, &r->outFile, &r->errFile, &r->command, &r->inFileSpool,
                     &r->commandSpool, &r->chkpntDir, &r->jobFile, &r->fromHost, &r->cwd, &r->preExecCmd,
                     &r->mailUser, &r->projectName, &r->loginShell, &r->schedHostType, &r->userGroup,
                     &r->exceptList, &r->rsvId, &r->extsched, &r->warningAction, &r->jobGroup, &r->sla,
                     &r->licenseProject, &r->app, &r->apsString, &r->postExecCmd, &r->requeueEValues,
                     &r->notifyCmd, &r->jobDescription, &r->flow_id, &r->subcwd, &r->outdir, &r->vcTmpls,
                     &r->vcVmActions})
        freeText(s);
    // Hosts and clusters are separate lists with their own counts, and each call clears the pair
    // it is given.
    freeTextList(&r->numAskedHosts, &r->askedHosts);
    freeTextList(&r->numAskedClusters, &r->askedClusters);
    for (int32_t i = 0; r->xf != nullptr && i < r->nxf; i++) {
        freeText(&r->xf[i].subFn);
        freeText(&r->xf[i].execFn);
    }
    free(r->xf);
    r->xf = nullptr;
    r->nxf = 0;
    freeLenData(&r->jobFileData);
    freeLenData(&r->userTgt);
    freeAFSTokens_(&r->afsTokens);
    freeRequeue(&r->requeue);
    freeSubmitExt(&r->submitExt);
    freeNetworkReq(&r->network);
}

// Releases the reply in stages, with the helpers for tables and remaining members first and the
// nested submission request last. The reply itself is not freed.
void freeJobInfoReply(jobInfoReply *r) {
    if (r == nullptr) return;
    jobInfoReplyFreeTables_(r);
    freeText(&r->user);
    // The provisioning record stays the caller's.
    vxInfo *provisioning = r->vxInfoPtr;
    // Hidden behind null while jobInfoReplyRelease_ runs, so that the call finds no provisioning
    // record to release. The pointer is put back right after it.
    r->vxInfoPtr = nullptr;
    jobInfoReplyRelease_(r);
    r->vxInfoPtr = provisioning;
    if (r->subReq != nullptr) {
        // The request is a block of its own, so its contents are released first and then the
        // block. Setting subReq to null keeps a second call from reaching it again.
        freeSubmitReq(r->subReq);
        free(r->subReq);
        r->subReq = nullptr;
    }
}

// The named lists are held in three parallel arrays, names, sizes and entries, all indexed by the
// same list number. Each array may be null on its own, so each is tested before it is used.
void freeCompleteJobHead(jobInfoHead *head) {
    if (head == nullptr) return;
    jobInfoHeadFreeIdsAndHosts_(head);
    for (int32_t i = 0; i < head->numNamedLists; i++) {
        if (head->listEntries != nullptr && head->listEntries[i] != nullptr) {
            // Without a size array the length of a list is unknown, so n is 0 and only its pointer
            // array is freed. The size has to be read here, before it is zeroed further down.
            const int32_t n = head->listSizes != nullptr ? head->listSizes[i] : 0;
            for (int32_t j = 0; j < n; j++) free(head->listEntries[i][j]);
            free(head->listEntries[i]);
            head->listEntries[i] = nullptr;
        }
        if (head->listSizes != nullptr) head->listSizes[i] = 0;
        if (head->listNames != nullptr) freeText(&head->listNames[i]);
    }
    free(head->listEntries);
    head->listEntries = nullptr;
    free(head->listSizes);
    head->listSizes = nullptr;
    free(head->listNames);
    head->listNames = nullptr;
    // Cleared last because the loop above depends on it; with 0 a second call skips the loop and
    // frees only null pointers.
    head->numNamedLists = 0;
}

// Hands the pointer on untested, so the treatment of null lies with submitHbdReplyFreeTexts_.
void freeSubmitHbdReply(submitHbdReply *reply) { submitHbdReplyFreeTexts_(reply); }
