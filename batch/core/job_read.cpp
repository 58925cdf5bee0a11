// The job record stream reader; see batch/core/job_read.h.
#include "batch/core/job_read.h"

#include <rpc/xdr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/hash_table.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/units.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/hbd_call.h"
#include "batch/core/job_info_text.h"
#include "batch/core/job_query.h"
#include "batch/core/limit_util.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/cleanup_registry.h"

// Reads the open job-query session one packet at a time and turns each packet into a job record.
// vqb_readjobinfo_cond receives the packet, jobReadDecode_ decodes it into the static reply and
// submission in gState, and jobReadFillEntry_ builds the caller's entry from those two. The entry
// mostly borrows their pointers, so the next read or free4readjobinfo invalidates it. gStream
// holds the number of records still announced, which decides whether a failed receive counts as
// the normal end. The keyed-text tables expand nothing until jobReadResetCaches_ has run.
char *networkReqStringPtr = nullptr;

namespace {

constexpr const char *kForceMark = "QZFORCEJOB[";
constexpr int kCacheSize = 1000;
// What the two keyed-text tables may hold for one stream, keys and texts
// together; a table entry is counted with its bookkeeping.
constexpr size_t kKeptTextMax = 4u << 20;
// Charged once per key on top of the key's own bytes, so that many short keys cannot outgrow the
// bound through bookkeeping alone.
constexpr size_t kKeptEntryCost = 64;
// Masters below this version send size limits in bytes-per-1024 units.
constexpr int kLimitUnitVersion = 5;

// One static instance serves the whole process, so two reads cannot overlap. The reply and
// submission are decode targets that are reused, while the store owns what has to outlive the fill
// step.
struct ReaderState {
    // Stays true until firstCallSetup succeeds, and becomes true again after free4readjobinfo, so
    // the next read allocates the submission buffers anew.
    bool firstCall = true;
    jobInfoReply reply{};
    submitReq subReq{};
    char user[JOBINFO_USER_LEN] = "";
    jobEntStore_ store{};
    VQDHeader hdr{};  // header of the last packet read
    // Resource requirements by application profile and by queue.
    hashTable appTab{};
    hashTable queueTab{};
    bool tabsOn = false;
    size_t kept = 0;  // bytes the tables hold, counted as kKeptTextMax says
};
ReaderState gState;

// What the open stream still announces; shared by the stream read and the
// column fetch, set anew by every opening.
struct StreamState {
    // Set to the job count by an opening and then to the header flags of each packet read. Zero
    // means that a receive failure is expected.
    unsigned announced = 0;
};
StreamState gStream;

void freeValue(void *p) { free(p); }

void endSession() { vqb_closejobinfo(); }

// Step 10: the forced-run part cut out of additionalInfo and parsed.
void extractForcedRun(jobInfoReply *r, jobInfoEnt *e) {
    // The previous record's user name is owned by the entry, so it is released before the early
    // return below; a job without the mark then shows no user and time 0.
    free(e->forceRunUser);
    e->forceRunUser = nullptr;
    e->forceRunTime = 0;
    char *info = r->additionalInfo;
    char *mark = info != nullptr ? strstr(info, kForceMark) : nullptr;
    if (mark == nullptr) return;
    char *inner = mark + strlen(kForceMark);
    char *close = strchr(inner, ']');
    // With "abQZFORCEJOB[x]cd" the part is "x" and the text left over is "abcd". Without a closing
    // bracket the part runs to the end of the text and only "ab" remains.
    std::string part(inner, close != nullptr ? static_cast<size_t>(close - inner) : strlen(inner));
    std::string joined(info, static_cast<size_t>(mark - info));
    if (close != nullptr) joined += close + 1;
    char *rebuilt = strdup(joined.c_str());
    if (rebuilt != nullptr) {
        // The reply owns this text and the rebuilt copy takes its place, so the caller must assign
        // the entry's additionalInfo after this step, not before. When the copy cannot be made,
        // the reply keeps the text with the mark still in it.
        free(r->additionalInfo);
        r->additionalInfo = rebuilt;
    }
    time_t when = 0;
    convert_str2runJobInfo(part.c_str(), &when, &e->forceRunUser);
    e->forceRunTime = when;
}

// Step 12: "-" stands for the text last received for the same key. What a
// stream keeps is bounded: past kKeptTextMax a new key is not kept, and a
// kept key whose new text does not fit loses its text, so that a later "-"
// for either stays as the master sent it, as for a key never seen.
void expandKeyed(hashTable *tab, const char *key, char **text) {
    // An empty text or key is neither expanded nor remembered, and nothing happens while the
    // tables are off.
    if (*text == nullptr || (*text)[0] == '\0' || key == nullptr || key[0] == '\0' || !gState.tabsOn) return;
    if (strcmp(*text, "-") == 0) {
        hashEnt *ent = h_getEnt_(tab, key);
        if (ent == nullptr || ent->hData == nullptr) return;
        // The reply gets its own copy, because the table's text may be replaced or freed by a
        // later record while the reply releases its own.
        char *copy = strdup(static_cast<char *>(ent->hData));
        if (copy == nullptr) return;
        free(*text);
        *text = copy;
        return;
    }
    const size_t textCost = strlen(*text) + 1;
    hashEnt *ent = h_getEnt_(tab, key);
    if (ent == nullptr) {
        // A new key "normal" with a text of 15 characters costs 6 + 1 + 64 = 71 for the key and 16
        // for the text, so kept grows by 87. Both must fit before the entry is added.
        const size_t keyCost = strlen(key) + 1 + kKeptEntryCost;
        if (gState.kept + keyCost + textCost > kKeptTextMax) return;
        int isNew = 0;
        ent = h_addEnt_(tab, key, &isNew);
        if (ent == nullptr) return;
        gState.kept += keyCost;
    }
    char *old = static_cast<char *>(ent->hData);
    // The old text is already counted in kept, so subtracting its cost cannot wrap below zero. An
    // entry without a text costs nothing here.
    const size_t oldCost = old != nullptr ? strlen(old) + 1 : 0;
    // With kept at 4194300, an old text costing 10 and a new one costing 20, the sum is 4194310,
    // above the limit of 4194304. The old text is then dropped and kept falls to 4194290.
    const bool fits = gState.kept - oldCost + textCost <= kKeptTextMax;
    char *copy = nullptr;
    // Memory running short leaves the entry as it was.
    if (fits && (copy = strdup(*text)) == nullptr) return;
    free(old);
    // Null when the text did not fit. The key stays in the table, and a later "-" for it returns
    // early instead of bringing back an outdated text.
    ent->hData = copy;
    gState.kept = gState.kept - oldCost + (copy != nullptr ? textCost : 0);
}

// Step 9: the usage, with the record's own process lists. The stream read
// reports no memory or swap for a finished job.
void copyUsage(jobInfoReply *r, jobInfoEnt *e, jobEntStore_ *st, bool columnForm) {
    // The store lends its process lists to the entry for the copy and takes them back afterwards
    // with their counts, since the copy may change both. Skipping either half would leave the
    // store with outdated pointers. The entry's jStatus must already be set, as the memory rule
    // reads it.
    jRusage &ru = e->runRusage;
    ru.npids = st->npids;
    ru.pidInfo = st->pidList;
    ru.npgids = st->npgids;
    ru.pgid = st->pgidList;
    ru.nthreads = st->nthreads;
    copyJUsage(&ru, &r->runRusage);
    if (!columnForm && (e->jStatus & (0x20 | 0x40))) ru.mem = ru.swap = 0;
    if (ru.utime < 0) ru.utime = 0;
    if (ru.stime < 0) ru.stime = 0;
    st->npids = ru.npids;
    st->pidList = ru.pidInfo;
    st->npgids = ru.npgids;
    st->pgidList = ru.pgid;
    st->nthreads = ru.nthreads;
    // The usage now lives in the store's lists, so the reply's are released; null pointers and
    // zero counts keep a later release from freeing them twice.
    free(r->runRusage.pidInfo);
    free(r->runRusage.pgid);
    r->runRusage.pidInfo = nullptr;
    r->runRusage.pgid = nullptr;
    r->runRusage.npids = r->runRusage.npgids = 0;
}

// The transfer list of the submission in the record's own form.
bool copyTransfers(const submitReq *q, struct submit *s, jobEntStore_ *st) {
    // Emptied first, so that a return before the end leaves the submission with no transfers
    // rather than a count without a list.
    s->nxf = 0;
    s->xf = nullptr;
    if (q->nxf <= 0 || q->xf == nullptr) return true;
    // The array only grows: after a job with 5 transfers, one with 3 reuses it and xfHeld stays 5.
    // Only the array belongs to the store; the file names in it are the submission's.
    if (q->nxf > st->xfHeld) {
        auto *grown = static_cast<xferFile *>(realloc(st->xf, static_cast<size_t>(q->nxf) * sizeof(xferFile)));
        if (grown == nullptr) return false;
        st->xf = grown;
        st->xfHeld = q->nxf;
    }
    for (int i = 0; i < q->nxf; i++) st->xf[i] = xferFile{q->xf[i].subFn, q->xf[i].execFn, q->xf[i].options};
    s->nxf = q->nxf;
    s->xf = st->xf;
    return true;
}

// Copies scalars and borrows the strings and lists of the decoded submission, which must therefore
// outlive the entry. Fields the master's version or the column form does not supply keep the zero
// or null of the cleared structure.
void fillSubmit(const submitReq *q, struct submit *s, int version, jobEntStore_ *st, bool columnForm) {
    *s = submit{};
    s->options = q->options;
    s->options2 = static_cast<uint32_t>(q->options2);
    s->options3 = static_cast<uint32_t>(q->options3);
    s->jobName = q->jobName;
    s->queue = q->queue;
    s->numAskedHosts = q->numAskedHosts;
    s->askedHosts = q->askedHosts;
    s->resReq = q->resReq;
    // The limits are copied as an array, so the conversion below changes the entry's values and
    // leaves the decoded submission as received. The stream read converts only when unifiedUnit is
    // 0 or -1.
    memcpy(s->rLimits, q->rLimits, sizeof s->rLimits);
    // The column fetch converts whatever unit the cluster configured.
    if ((columnForm || unifiedUnit == 0 || unifiedUnit == -1) && version < kLimitUnitVersion)
        convertRLimit(s->rLimits, 1);
    s->hostSpec = q->hostSpec;
    s->numProcessors = q->numProcessors;
    s->dependCond = q->dependCond;
    s->timeEvent = q->timeEvent;
    s->beginTime = q->beginTime;
    s->termTime = q->termTime;
    s->sigValue = q->sigValue;
    s->inFile = q->inFile;
    s->outFile = q->outFile;
    s->errFile = q->errFile;
    s->command = q->command;
    s->chkpntPeriod = q->chkpntPeriod;
    s->chkpntDir = q->chkpntDir;
    copyTransfers(q, s, st);
    s->preExecCmd = q->preExecCmd;
    s->mailUser = q->mailUser;
    s->projectName = q->projectName;
    s->maxNumProcessors = q->maxNumProcessors;
    s->loginShell = q->loginShell;
    s->userGroup = q->userGroup;
    s->exceptList = q->exceptList;
    s->userPriority = q->userPriority;
    s->rsvId = q->rsvId;
    s->extsched = q->extsched;
    s->warningTimePeriod = q->warningTimePeriod;
    s->warningAction = q->warningAction;
    s->jobGroup = q->jobGroup;
    s->sla = q->sla;
    s->licenseProject = q->licenseProject;
    s->app = q->app;
    s->postExecCmd = q->postExecCmd;
    s->runtimeEstimation = q->runtimeEstimation;
    if (!columnForm) {
        s->requeueEValues = q->requeueEValues;
        s->initChkpntPeriod = q->initChkpntPeriod;
        s->migThreshold = q->migThreshold;
        s->fid = q->flow_id;
    }
    // The stream read takes this text from any version, the column form only from version 21 on.
    if (!columnForm || version >= 21) s->notifyCmd = q->notifyCmd;
    s->numAskedClusters = q->numAskedClusters;
    s->askedClusters = q->askedClusters;
    s->outdir = q->outdir;
    if (version >= 23) {
        s->jobDescription = q->jobDescription;
        s->submitExt = q->submitExt;
    }
    s->options4 = version >= 25 ? static_cast<uint32_t>(q->options4) : 0;
    if (!columnForm && version >= 26) {
        s->vcTmpls = q->vcTmpls;
        s->vcVmActions = q->vcVmActions;
    }
}

// Step 14.
void fillNetwork(const submitReq *q, struct submit *s, int version, jobEntStore_ *st) {
    // The buffer is reused from record to record, so it is emptied first; otherwise a job without
    // a network request would show the previous job's. From version 27 the entry points at this
    // buffer even when it is empty, and below that network stays null.
    st->netReq[0] = '\0';
    if (version >= 27 && (q->options4 & SUB4_NETWORK)) {
        char *text = getNetworkReqAsString(&q->network);
        if (text != nullptr) snprintf(st->netReq, sizeof st->netReq, "%s", text);
    }
    if (version >= 27) s->network = st->netReq;
}

}  // namespace

// Builds the entry from a decoded reply for both readers; columnForm selects the column fetch's
// rules. The version tests keep fields an older master does not send at their cleared value or at
// -1. The reply is altered on the way: usage lists are released, keyed texts expanded and host
// names replaced, so it can be used for one fill only. False means that memory ran out, with
// vqberrno set.
bool jobReadFillEntry_(jobInfoReply *r, jobInfoEnt *e, int version, jobInfoHeadExt *cond, jobEntStore_ *st,
                       bool columnForm) {
    const submitReq *q = r->subReq;
    // These three are carried across the clear because the entry owns the name array and the user
    // name, and plain clearing would lose them before they could be freed. Borrowed pointers such
    // as user and cwd can simply be dropped.
    char **oldNames = e->loadIdxNames;
    char *forceUser = e->forceRunUser;
    jRusage keep = e->runRusage;
    *e = jobInfoEnt{};
    e->loadIdxNames = oldNames;
    e->forceRunUser = forceUser;
    e->runRusage = keep;
    e->pendDetailValue = -1;  // pending reasons number the local hosts

    e->jobId = r->jobId;
    e->user = r->user;
    e->jStatus = r->jStatus;
    e->reasonTb = r->reasonTb;
    e->numReasons = r->numReasons;
    e->reasons = r->reasons;
    e->subreasons = r->subreasons;
    e->jobPid = r->jobPid;
    e->submitTime = q->submitTime;
    e->reserveTime = r->reserveTime;
    e->startTime = r->startTime;
    e->auxTime1 = r->auxTime1;
    e->endTime = r->endTime;
    e->lastEventTime = r->lastEventTime;
    e->nextEventTime = r->nextEventTime;
    e->timeRemaining = r->timeRemaining;
    e->cpuTime = r->cpuTime;
    e->umask = q->umask;
    e->cwd = q->cwd;
    e->subHomeDir = q->subHomeDir;
    e->fromHost = q->fromHost;
    e->nIdx = r->nIdx;
    e->loadSched = r->loadSched;
    e->loadStop = r->loadStop;
    fillSubmit(q, &e->submit, version, st, columnForm);
    e->exitStatus = r->exitStatus;
    e->execUid = r->execUid;
    e->execHome = r->execHome;
    e->execCwd = r->execCwd;
    e->execUsername = r->execUsername;
    e->auxTime3 = r->auxTime3;
    copyUsage(r, e, st, columnForm);
    e->jobType = r->jobType;
    e->auxText1 = r->auxText1;
    e->auxText2 = r->auxText2;
    // For a stream from a master below version 19 only the first 8 counters are taken; the others
    // stay 0 from the clear.
    memcpy(e->counter, r->counter,
           sizeof(int32_t) * (columnForm || version >= 19 ? JOBINFO_NUM_COUNTERS : 8));
    e->auxShort = r->auxShort;
    e->jobPriority = r->jobPriority;
    e->numExternalMsg = r->numExternalMsg;
    e->externalMsg = r->externalMsg;
    if (version >= 11) e->auxInt3 = r->auxInt3;
    if (version >= 12) e->auxText3 = r->auxText3;
    e->idleFactor = version >= 13 ? r->idleFactor : -1.0f;
    e->auxInt4 = version >= 13 ? r->auxInt4 : -1;
    if (columnForm) {
        // The column fetch keeps the text as received.
        if (version >= 13) e->additionalInfo = r->additionalInfo;
    } else {
        if (version >= 13) {
            extractForcedRun(r, e);
        } else {
            free(e->forceRunUser);
            e->forceRunUser = nullptr;
        }
        e->additionalInfo = r->additionalInfo;
    }
    e->exitInfo = version >= 23 ? r->exitInfo : -1;
    if (!columnForm && version >= 22) e->chargedSAAP = r->chargedSAAP;
    if (version >= 14) e->execRusage = r->execRusage;
    if (version >= 15) e->auxTime4 = r->auxTime4;
    if (columnForm) {
        e->auxInt5 = r->auxInt5;
        if (version >= 21) {
            e->reqProcessors = r->reqProcessors;
            e->maxReqProcessors = r->maxReqProcessors;
        }
    } else {
        e->auxFloat1 = r->auxFloat1;
        e->apsPriority = r->apsPriority;
        e->apsAdminFactor = r->apsAdminFactor;
        if (version >= 21) {
            e->auxInt5 = r->auxInt5;
            e->numReserveItem = r->numReserveItem;
            // Null when there are no items, so a pointer left in the reply is not passed on with a
            // zero count.
            e->reserveItems = r->numReserveItem > 0 ? r->reserveItems : nullptr;
        }
        e->reqProcessors = r->reqProcessors;
        e->maxReqProcessors = r->maxReqProcessors;
        e->auxTime5 = r->auxTime5;
        e->runHostsTime = r->runHostsTime;
        if (version >= 24) {
            e->numhRusage = r->numhRusage;
            e->hRusage = r->hRusage;
        }
    }
    if (version >= 26) {
        e->maxMem = r->maxMem;
        e->avgMem = r->avgMem;
        e->forwardTime = r->forwardTime;
        e->srcCluster = r->srcCluster;
        e->srcJobId = r->srcJobId;
        e->dstCluster = r->dstCluster;
        e->dstJobId = r->dstJobId;
        e->provState = r->provState;
        e->auxInt6 = r->auxInt6;
    }
    if (version >= 25) e->vxInfoPtr = r->vxInfoPtr;
    e->outdir = r->outdir;
    e->subcwd = q->subcwd;
    if (version >= 27) {
        e->numNetworkAlloc = r->numNetworkAlloc;
        e->networkAllocs = r->networkAllocs;
    }
    if (!columnForm) {
        e->numInfoGroups = r->numInfoGroups;
        e->infoGroups = r->infoGroups;
    }

    // Step 11: the record's own array of the reply's names.
    free(e->loadIdxNames);
    // Cleared right after the free, so that neither an older master nor the failed allocation
    // below leaves the entry with a freed pointer for the next record to free again.
    e->loadIdxNames = nullptr;
    if (version >= 15 && r->numLoadIdxNames > 0) {
        e->loadIdxNames =
            static_cast<char **>(calloc(static_cast<size_t>(r->numLoadIdxNames), sizeof(char *)));
        if (e->loadIdxNames == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."),
                      columnForm ? "vqb_fetchjobinfo_ext" : "vqb_readjobinfo_cond", "calloc");
            vqberrno = VQBE_NO_MEM;
            return false;
        }
        // Only the pointers are copied. The names still belong to the reply, which is why
        // releasing the entry frees the array and not its elements.
        memcpy(e->loadIdxNames, r->loadIdxNames, static_cast<size_t>(r->numLoadIdxNames) * sizeof(char *));
        e->numLoadIdxNames = r->numLoadIdxNames;
    }

    // Expansion may free a keyed text and put another in its place, so it has to come before the
    // entry takes the pointers.
    if (!columnForm) {
        if (version >= 26) {
            expandKeyed(&gState.appTab, q->app, &r->appKeyedText);
            expandKeyed(&gState.queueTab, q->queue, &r->queueKeyedText);
        }
        e->appResReq = r->appKeyedText;
        e->queueResReq = r->queueKeyedText;
        e->combinedResReq = r->combinedResReq;
    }
    e->effectiveResReq = r->effectiveResReq;

    // Names are replaced in place in the reply's arrays, which the entry then borrows. Without a
    // header record, as in vqb_readjobinfo, or without a group reply, the hosts stay as received.
    if (cond != nullptr && cond->groupReply != nullptr) {
        replaceHostsWithGroups(r->numExHosts, r->execHosts, cond);
        if (!columnForm) replaceHostsWithGroups(r->numRunHosts, r->runHosts, cond);
    }
    e->numExHosts = r->numExHosts;
    e->execHosts = r->execHosts;
    if (!columnForm) {
        e->numRunHosts = r->numRunHosts;
        e->runHosts = r->runHosts;
    }
    fillNetwork(q, &e->submit, version, st);
    return true;
}

namespace {

// Prepares the decode targets once. On failure the partial buffers are released and firstCall
// stays true, so the next read tries again.
bool firstCallSetup() {
    if (allocSubmitReqBuffers_(&gState.subReq) < 0) {
        freeSubmitReqBuffers_(&gState.subReq);
        return false;
    }
    gState.reply.user = gState.user;
    gState.reply.numExHosts = 0;
    gState.reply.numNetworkAlloc = 0;
    gState.subReq.numAskedHosts = gState.subReq.numAskedClusters = gState.subReq.nxf = 0;
    // The pointer aims into the static store, so it stays good from record to record and has to be
    // reset when the store is released.
    networkReqStringPtr = gState.store.netReq;
    gState.firstCall = false;
    return true;
}

}  // namespace

// Decodes one packet body over the static reply and fills the store's entry. *sessionOk tells the
// caller how to treat a null result: false means setup or decoding failed and the session should
// be closed, true means only filling failed and the following packets can still be read.
jobInfoEnt *jobReadDecode_(char *body, u_int len, VQDHeader *hdr, jobInfoHeadExt *cond, bool *sessionOk) {
    *sessionOk = false;
    if (gState.firstCall && !firstCallSetup()) {
        vqberrno = VQBE_NO_MEM;
        return nullptr;
    }
    jobInfoReply *r = &gState.reply;
    r->subReq = &gState.subReq;
    r->user = gState.user;
    // What the previous record left is released before decoding, which ends the life of the entry
    // returned last time. The user group is released separately here and set to null so that it is
    // not freed twice.
    jobInfoReplyRelease_(r);
    freeSubmitReqTransfers_(&gState.subReq);
    free(gState.subReq.userGroup);
    gState.subReq.userGroup = nullptr;

    XDR xdrs;
    vqbTiming tm;
    vqbTimingStart_(&tm, 1);
    xdrmem_create(&xdrs, body, len, XDR_DECODE);
    vqbTimingEnd_(&tm, 1, "xdrmem_create");
    vqbTimingStart_(&tm, 1);
    bool ok = xdr_jobInfoReply(&xdrs, r, hdr) != 0;
    vqbTimingEnd_(&tm, 1, "xdr_jobInfoReply");
    vqbTimingStart_(&tm, 1);
    xdr_destroy(&xdrs);
    vqbTimingEnd_(&tm, 1, "xdr_destroy");
    if (!ok) {
        // A failed decode may have filled part of the reply, so that part is released at once.
        jobInfoReplyRelease_(r);
        vqberrno = VQBE_XDR;
        return nullptr;
    }
    // From here a failure leaves the session open.
    *sessionOk = true;
    if (!jobReadFillEntry_(r, &gState.store.ent, hdr->version, cond, &gState.store, false)) return nullptr;
    networkReqStringPtr = gState.store.netReq;
    return &gState.store.ent;
}

// Returns the next record, or null with vqberrno set. *more receives the number of records still
// to come and is written only on success, so callers must check the result first.
jobInfoEnt *vqb_readjobinfo_cond(int *more, jobInfoHeadExt *cond) {
    register4cleanup(free4readjobinfo, "vqb_readjobinfo_cond");
    char *body = nullptr;
    VQDHeader hdr{};
    if (readNextPacket(&body, _vqb_recvtimeout, &hdr, vqbJobInfoChan_) < 0) {
        vqberrno = jobReadRecvFailure_();
        return nullptr;
    }
    gState.hdr = hdr;
    // Noted before decoding, so that the count matches the packets taken off the stream even when
    // this record cannot be decoded.
    jobReadStreamAnnounces_(hdr.flags);
    bool sessionOk = false;
    jobInfoEnt *e = jobReadDecode_(body, hdr.length, &hdr, cond, &sessionOk);
    free(body);
    if (e == nullptr) {
        if (!sessionOk) {
            // Closing the session may change vqberrno, so the decode error is kept and put back
            // for the caller.
            const int err = vqberrno;
            endSession();
            vqberrno = err;
        }
        return nullptr;
    }
    if (more != nullptr) *more = static_cast<int>(gState.hdr.flags);
    return e;
}

void jobReadStreamAnnounces_(unsigned stillToCome) { gStream.announced = stillToCome; }

// Closes the session after a failed receive and picks the error to report. If the last packet
// announced 0 more, a lost connection is reported as VQBE_EOF; if it announced 2, the receive
// error is returned. A timeout is returned as it is in both cases.
int jobReadRecvFailure_(void) {
    const int err = vqberrno;
    // An empty packet has closed the channel already.
    if (err == VQBE_EOF) vqbJobInfoChan_ = -1;
    // The end of the stream, unless the read timed out.
    const bool timedOut = err == VQBE_VQDLIB && vqerrno == 12;
    // Done only after both error numbers have been read, because the close may overwrite them.
    endSession();
    return (gStream.announced == 0 && !timedOut) ? VQBE_EOF : err;
}

jobInfoEnt *vqb_readjobinfo(int *more) { return vqb_readjobinfo_cond(more, nullptr); }

// Starts the keyed-text tables empty. Texts of an earlier stream must not survive, or a "-" in the
// new one could be expanded to an unrelated text.
void jobReadResetCaches_(void) {
    jobReadFreeCaches_();
    h_initTab_(&gState.appTab, kCacheSize);
    h_initTab_(&gState.queueTab, kCacheSize);
    gState.tabsOn = true;
    gState.kept = 0;
}

void jobReadFreeCaches_(void) {
    // Tables that were never initialised, or are already freed, are left alone, so calling this
    // repeatedly does no harm.
    if (!gState.tabsOn) return;
    h_freeTab_(&gState.appTab, freeValue);
    h_freeTab_(&gState.queueTab, freeValue);
    gState.tabsOn = false;
    gState.kept = 0;
}

int free4readjobinfo(void) {
    freeSubmitReqBuffers_(&gState.subReq);
    networkReqStringPtr = nullptr;
    freeSubmitReqTransfers_(&gState.subReq);
    VQDHeader hdr{};
    // The release below goes through the version-dependent codecs, so a high version is set to
    // make them cover the newer fields too.
    hdr.version = 27;
    XDR x;
    x.x_op = XDR_FREE;
    xdr_submitReq(&x, &gState.subReq, &hdr);
    // The submission has been released by now, so it is detached from the reply before the reply's
    // own release.
    gState.reply.subReq = nullptr;
    jobInfoReplyRelease_(&gState.reply);
    xdr_jobInfoReply(&x, &gState.reply, &hdr);
    jobEntStoreRelease_(&gState.store);
    jobReadFreeCaches_();
    // Comes last, since it wipes the pointers and the tabsOn flag that the releases above depend
    // on.
    gState = ReaderState{};
    return 0;
}

// Frees only what the store owns; the strings its arrays point to belong to the reply. The reset
// afterwards leaves null pointers, so a second release does nothing.
void jobEntStoreRelease_(jobEntStore_ *st) {
    free(st->pidList);
    free(st->pgidList);
    free(st->xf);
    free(st->ent.loadIdxNames);
    free(st->ent.forceRunUser);
    *st = jobEntStore_{};
}
