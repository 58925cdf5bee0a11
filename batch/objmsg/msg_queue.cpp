// The queue reply; see batch/objmsg/msg_queue.h.
#include "batch/objmsg/msg_queue.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/clock.h"
#include "batch/core/batch_errno.h"
#include "batch/jobmsg/load_index_buf.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/objmsg/codec_util.h"
#include "batch/objmsg/msg_app.h"

using objmsg::codeElemList;
using objmsg::codeInts;
using objmsg::countFits;
using objmsg::freeText;
using objmsg::gate;
using objmsg::gatedFloat;
using objmsg::gatedInt;
using objmsg::gatedText;
using objmsg::leadingInt;
using objmsg::textSize;

namespace {

using Q = queueInfoEnt;

// The reply's decode storage.
struct QueueReplyStore {
    queueInfoEnt *entries;  // `held` records
    // A capacity, not the size of the last reply: it grows when a larger reply arrives and
    // otherwise stays until the whole store is released.
    int held;
    char *names;       // held * 2 * QUEUE_NAME_BUF bytes
    float *loadSched;  // thresholdsHeld values each
    float *loadStop;
    // Counts single values over all queues, so 10 queues with 11 load indices need 110.
    int32_t thresholdsHeld;
};
// One store serves the whole process and is reused, so a decoded reply is valid only until the
// next decode or free of a queue reply. Nothing here locks it: decodes, and readers of their
// results, must not overlap.
QueueReplyStore gStore;

// Least bytes of a queue element without its thresholds: length word, 80
// words of fields that every version carries.
constexpr uint64_t kQueueFixedBytes = 4 + 80 * 4;
// Length word, the path's length word and seven numbers, 36 bytes. The three numbers added in
// later versions are left out so that older messages still pass.
constexpr uint64_t kShareAcctBytes = 4 + 4 + 7 * 4;
// Covers the name, three numbers and four map texts of one factor, 32 bytes. There is no element
// length word, because codeAps writes these fields directly.
constexpr uint64_t kApsFactorBytes = 4 + 3 * 4 + 4 * 4;
constexpr uint64_t kKeyValBytes = 4 + 8;

// Every text of the record but the two name buffers.
constexpr char *Q::*kTexts[] = {
    &Q::description,
    &Q::userList,
    &Q::hostList,
    &Q::hostsText,
    &Q::runWindow,
    &Q::dispatchWindow,
    &Q::nqsQueues,
    &Q::userShares,
    &Q::defaultHostSpec,
    &Q::admins,
    &Q::preCmd,
    &Q::postCmd,
    &Q::requeueEValues,
    &Q::resReq,
    &Q::sndJobsTo,
    &Q::rcvJobsFrom,
    &Q::resumeCond,
    &Q::stopCond,
    &Q::jobStarter,
    &Q::suspendActCmd,
    &Q::resumeActCmd,
    &Q::terminateActCmd,
    &Q::preemption,
    &Q::chkpntDir,
    &Q::fairshareQueues,
    &Q::defaultExtSched,
    &Q::mandatoryExtSched,
    &Q::slotPool,
    &Q::warningAction,
    &Q::replyStr1,
    &Q::vxResReq,
    &Q::cpuReq,
    &Q::serviceInstancePreemption,
    &Q::queueGroup,
    &Q::exclusiveCuName,
    &Q::resRsvLimit,
    &Q::successExitValues,
    &Q::networkReq,
    &Q::otherStr,
};

// Each path is freed before the array that holds it. The count is reset together with the pointer,
// so a repeated release finds an empty list.
void releaseShareAccts(Q *e) {
    for (int32_t i = 0; e->shareAccts != nullptr && i < e->numShareAccts; i++)
        freeText(&e->shareAccts[i].path);
    free(e->shareAccts);
    e->shareAccts = nullptr;
    e->numShareAccts = 0;
}

// One count covers three arrays. Each is tested separately because codeAps may have obtained only
// some of them before memory ran out.
void releaseAps(Q *e) {
    for (int32_t i = 0; i < e->numApsFactors; i++) {
        if (e->apsFactors != nullptr) freeText(&e->apsFactors[i].name);
        if (e->apsFactorMaps != nullptr) {
            freeText(&e->apsFactorMaps[i].key);
            freeText(&e->apsFactorMaps[i].value);
        }
        if (e->apsLongNameMaps != nullptr) {
            freeText(&e->apsLongNameMaps[i].key);
            freeText(&e->apsLongNameMaps[i].value);
        }
    }
    free(e->apsFactors);
    free(e->apsFactorMaps);
    free(e->apsLongNameMaps);
    e->apsFactors = nullptr;
    e->apsFactorMaps = nullptr;
    e->apsLongNameMaps = nullptr;
    e->numApsFactors = 0;
}

// Releases what the record owns, keeping the name buffers and thresholds.
void releaseEntry(Q *e) {
    // The kTexts table drives releasing, detaching and sizing alike. A text added to the record
    // but not to the table would leak and be missing from the reply's size.
    for (auto m : kTexts) freeText(&(e->*m));
    releaseShareAccts(e);
    releaseAps(e);
}

// Forgets (without releasing) what a decode will allocate.
void detachEntry(Q *e) {
    // Whatever the pointers held is dropped, so a caller that decodes into a record owning texts
    // must release them first. The name buffers and threshold arrays belong to the caller and stay
    // attached.
    for (auto m : kTexts) e->*m = nullptr;
    e->shareAccts = nullptr;
    e->numShareAccts = 0;
    e->apsFactors = nullptr;
    e->apsFactorMaps = nullptr;
    e->apsLongNameMaps = nullptr;
    e->numApsFactors = 0;
}

void releaseHeldEntries() {
    // Walks the full capacity, not just the last reply's queues. It empties the records but keeps
    // the arrays, so it can run before each decode and again after a failed one.
    for (int i = 0; i < gStore.held; i++) releaseEntry(&gStore.entries[i]);
}

void releaseStore() {
    releaseHeldEntries();
    free(gStore.entries);
    free(gStore.names);
    free(gStore.loadSched);
    free(gStore.loadStop);
    // Resetting the store to zero makes a second release harmless and lets a later decode start
    // again from nothing.
    gStore = QueueReplyStore{};
}

bool growEntries(int n) {
    if (n <= gStore.held) return true;
    // Both new blocks are obtained before the old ones are freed, so running out of memory leaves
    // the present store intact. Old records are not copied: their texts must have been released
    // already, which the reply decoder does first.
    auto *entries = objmsg::callocArray<queueInfoEnt>(n);
    // Two buffers per record, the queue name and then the host specification, so 3 records take 6
    // buffers.
    auto *names = static_cast<char *>(calloc(static_cast<size_t>(n) * 2, QUEUE_NAME_BUF));
    if (entries == nullptr || names == nullptr) {
        free(entries);
        free(names);
        vqberrno = VQBE_NO_MEM;
        return false;
    }
    free(gStore.entries);
    free(gStore.names);
    gStore.entries = entries;
    gStore.names = names;
    gStore.held = n;
    return true;
}

bool importBlockFor(const VQDHeader *h) {
    // The version must match exactly, so a later version does not bring the block by itself
    // whatever its sub-version.
    return h->version == QUEUEINFO_IMPORT_VERSION && vqdHeaderSubVersion(h) >= QUEUEINFO_IMPORT_SUBVERSION;
}

// Row 95 travels when the message's header, or the request being answered,
// says version 23 with sub-version 2 or more.
bool importBlock(const VQDHeader *hdr) { return importBlockFor(hdr) || importBlockFor(&clientReqHdr); }

// ---- Row 95: the import-backlog block ----

bool_t codeImportBlock(XDR *xdrs, Q *e, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_ENCODE) {
        char value[16];
        // The longest possible number, -2147483648, takes 12 bytes with its terminator and fits.
        // The pair points at these local arrays, so it must not be released like a decoded one.
        snprintf(value, sizeof value, "%d", e->imptSlotBklg);
        char key[] = "IMPT_SLOTBKLG";
        keyVal kv{key, value};
        // The block is a list with a count word even though one entry is sent; the decoder accepts
        // other counts.
        int32_t one = 1;
        return xdr_int(xdrs, &one) && xdr_arrayElement(xdrs, &kv, hdr, xdrElemCodecOf<xdr_keyVal>);
    }
    int32_t count = 0;
    if (!xdr_int(xdrs, &count) || !countFits(xdrs, count, kKeyValBytes)) return FALSE;
    // Entries with other keys are read and dropped, which keeps the stream in step. If the key
    // appears twice, the later value stands.
    for (int32_t i = 0; i < count; i++) {
        keyVal kv{};
        if (!xdr_arrayElement(xdrs, &kv, hdr, xdrElemCodecOf<xdr_keyVal>)) return FALSE;
        if (kv.key != nullptr && strcmp(kv.key, "IMPT_SLOTBKLG") == 0) e->imptSlotBklg = leadingInt(kv.value);
        xdr_keyVal(nullptr, &kv, hdr);
    }
    return TRUE;
}

// ---- Row 81 to 84: APS_PRIORITY factors ----

bool_t codeAps(XDR *xdrs, Q *e, VQDHeader *hdr) {
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (!gate(xdrs, hdr, 18)) {
        // Plain assignments are enough for decoding, because xdr_queueInfoEnt has already detached
        // the record and nothing is owned here yet.
        e->numApsFactors = 0;
        e->apsFactors = nullptr;
        e->apsFactorMaps = nullptr;
        e->apsLongNameMaps = nullptr;
        e->queueGroup = nullptr;
        return TRUE;
    }
    // The count is read into a local and the record's own count is held at 0 until the arrays have
    // been requested. A failure in between thus gives releaseAps nothing to walk.
    int32_t n = e->numApsFactors;
    if (!xdr_int(xdrs, &n)) return FALSE;
    if (decoding) {
        e->numApsFactors = 0;
        if (!countFits(xdrs, n, kApsFactorBytes)) return FALSE;
    } else if (n > 0 &&
               (e->apsFactors == nullptr || e->apsFactorMaps == nullptr || e->apsLongNameMaps == nullptr)) {
        return FALSE;
    }
    if (!xdr_var_string(xdrs, &e->queueGroup)) return FALSE;
    if (decoding && n > 0) {
        e->apsFactors = objmsg::callocArray<apsFactorInfo>(n);
        e->apsFactorMaps = objmsg::callocArray<apsFactorMap>(n);
        e->apsLongNameMaps = objmsg::callocArray<apsLongNameMap>(n);
        // Set before the allocations are tested. If one of them failed, releaseAps still frees the
        // others, skipping the null array.
        e->numApsFactors = n;
        if (e->apsFactors == nullptr || e->apsFactorMaps == nullptr || e->apsLongNameMaps == nullptr)
            return FALSE;
    }
    // Factors and maps travel in two passes. For two factors the wire holds factor 0, factor 1,
    // then both maps of 0, then both maps of 1; joining the loops would break the format.
    for (int32_t i = 0; i < n; i++) {
        apsFactorInfo *f = &e->apsFactors[i];
        if (!xdr_var_string(xdrs, &f->name) || !xdr_float(xdrs, &f->weight) || !xdr_float(xdrs, &f->limit) ||
            !xdr_int(xdrs, &f->gracePeriod))
            return FALSE;
    }
    for (int32_t i = 0; i < n; i++) {
        if (!xdr_var_string(xdrs, &e->apsFactorMaps[i].key) ||
            !xdr_var_string(xdrs, &e->apsFactorMaps[i].value) ||
            !xdr_var_string(xdrs, &e->apsLongNameMaps[i].key) ||
            !xdr_var_string(xdrs, &e->apsLongNameMaps[i].value))
            return FALSE;
    }
    return TRUE;
}

// ---- The newer fields ----

struct NewQueueField {
    const char *key;
    // In each row exactly one of the three member pointers is set, and it selects both the field
    // and how its text is formatted and parsed.
    int32_t Q::*i;
    float Q::*f;
    char *Q::*s;
};

// Encoding follows the order of the rows, while decoding looks entries up by key and accepts any
// order. The keys must match the peers' spelling exactly. Keep the row count equal to the array
// size: a missing row would have a null key, which strcmp and strdup cannot take.
const NewQueueField kNewFields[QUEUEINFO_PKVPS_COUNT] = {
    {"PREEMPT_DELAY", &Q::preemptDelay, nullptr, nullptr},
    {"FWD_PEND_JOB_FACTOR", nullptr, &Q::fwdPendJobFactor, nullptr},
    {"IMPT_SLOTBKLG", &Q::imptSlotBklg, nullptr, nullptr},
    {"KEY_QUEUEINFOENT_ACP", &Q::absClusterPreference, nullptr, nullptr},
    {"KEY_MAXWAITTIME", &Q::maxRschedWaitTime, nullptr, nullptr},
    {"KEY_SUCCESS_EXIT_VALUES", nullptr, nullptr, &Q::successExitValues},
    {"MAX_PROTOCOL_INSTANCES", &Q::maxProtocolInstances, nullptr, nullptr},
    {"NETWORK_REQ", nullptr, nullptr, &Q::networkReq},
    {"KEY_MAX_HOST_LIMIT", &Q::hostLimitPerJob, nullptr, nullptr},
};

// The defaults a decode stores before it reads the list. At exactly version
// 20 the queue's ABS_CLUSTER_PREFERENCE and wait time came in rows 89 and 90
// and are kept.
void storeNewDefaults(Q *e, const VQDHeader *hdr) {
    e->preemptDelay = -1;
    e->fwdPendJobFactor = -1.0f;
    e->imptSlotBklg = -1;
    if (hdr->version != QUEUEINFO_EXACT_VERSION) {
        e->absClusterPreference = -1;
        e->maxRschedWaitTime = 0;
    }
    // For the two texts the default is null. They are freed, not just overwritten, because the
    // record may already own a copy.
    freeText(&e->successExitValues);
    e->maxProtocolInstances = -1;
    freeText(&e->networkReq);
}

// Value text of one newer field; null for a NETWORK_REQ entry without value.
char *formatNewField(const Q *e, const NewQueueField &f, bool *failed) {
    char buf[64];
    char *out = nullptr;
    *failed = false;
    if (f.i != nullptr) {
        snprintf(buf, sizeof buf, "%d", e->*f.i);
        out = strdup(buf);
    } else if (f.f != nullptr) {
        // After a failure asprintf does not guarantee what the pointer holds, so it is set to null
        // explicitly.
        if (asprintf(&out, "%f", static_cast<double>(e->*f.f)) < 0) out = nullptr;
    } else if (f.s == &Q::networkReq) {
        // Returns null with failed still false, so an absent value can be told from a copy that
        // could not be allocated.
        if (e->networkReq == nullptr || e->networkReq[0] == '\0') return nullptr;
        out = strdup(e->networkReq);
    } else {
        // A null text becomes an empty one, so the entry still carries a value.
        out = strdup(e->*f.s != nullptr ? e->*f.s : "");
    }
    *failed = out == nullptr;
    return out;
}

// Parses one entry; false when a copy cannot be allocated.
bool parseNewField(Q *e, const NewQueueField &f, const char *value) {
    if (f.s != nullptr) {
        // The copy is made before the old text is freed, so a failed allocation leaves the field
        // as it was. Freeing the old text also lets a repeated key replace the earlier value
        // without a leak. The list keeps its own text.
        char *copy = strdup(value != nullptr ? value : "");
        if (copy == nullptr) return false;
        free(e->*f.s);
        e->*f.s = copy;
        return true;
    }
    if (value == nullptr) return true;  // a number without a value keeps the default
    if (f.i != nullptr)
        e->*f.i = leadingInt(value);
    else
        e->*f.f = strtof(value, nullptr);
    return true;
}

// ---- One queue ----

bool_t queueElem(XDR *xdrs, void *elem, VQDHeader *hdr, void *extra) {
    // Adapts the queue codec to the element callback: the extra pointer carries the number of load
    // indices, which the queue's own fields on the wire do not include.
    return xdr_queueInfoEnt(xdrs, static_cast<queueInfoEnt *>(elem), hdr, static_cast<int *>(extra));
}

// Rows 1 to 43.
bool_t codeAlwaysRows(XDR *xdrs, Q *e, int nIdx) {
    char *name = e->name;
    char *spec = e->hostSpec;
    // xdr_string allocates when it is given a null pointer, and the record would never see that
    // block because only these locals receive it. The caller must therefore supply both buffers.
    if (name == nullptr || spec == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) name[0] = spec[0] = '\0';
    // The limit of one less than the buffer leaves room for the terminator; a longer name fails.
    // Only the first 11 limits travel here, and the twelfth comes with codeThreadLimit.
    if (!xdr_string(xdrs, &name, QUEUE_NAME_BUF - 1) || !xdr_var_string(xdrs, &e->description) ||
        !xdr_var_string(xdrs, &e->userList) || !xdr_var_string(xdrs, &e->hostList) ||
        !xdr_var_string(xdrs, &e->runWindow) || !xdr_string(xdrs, &spec, QUEUE_NAME_BUF - 1) ||
        !codeInts(xdrs, e->limits, 11))
        return FALSE;
    if (nIdx > 0 && (e->loadSched == nullptr || e->loadStop == nullptr)) return FALSE;
    // The two thresholds alternate per index: with two indices the order is sched 0, stop 0, sched
    // 1, stop 1. With no indices both arrays may be null.
    for (int i = 0; i < nIdx; i++)
        if (!xdr_float(xdrs, &e->loadSched[i]) || !xdr_float(xdrs, &e->loadStop[i])) return FALSE;
    // These rows have no version gate and no labels, so their order is the format. The signal map
    // sends 25 values here; element 25 follows later, from version 9.
    return xdr_int(xdrs, &e->priority) && xdr_short(xdrs, &e->nice) && xdr_int(xdrs, &e->userJobLimit) &&
           xdr_float(xdrs, &e->procJobLimit) && xdr_int(xdrs, &e->attributes) &&
           xdr_int(xdrs, &e->shareFlags) && xdr_int(xdrs, &e->queueJobLimit) &&
           codeInts(xdrs, e->replyValues, 5) && xdr_int(xdrs, &e->migThreshold) &&
           xdr_int(xdrs, &e->acceptInterval) && xdr_int(xdrs, &e->schedDelay) &&
           xdr_var_string(xdrs, &e->dispatchWindow) && xdr_var_string(xdrs, &e->nqsQueues) &&
           xdr_var_string(xdrs, &e->userShares) && xdr_var_string(xdrs, &e->defaultHostSpec) &&
           xdr_int(xdrs, &e->procLimit) && xdr_var_string(xdrs, &e->admins) &&
           xdr_var_string(xdrs, &e->preCmd) && xdr_var_string(xdrs, &e->postCmd) &&
           xdr_var_string(xdrs, &e->requeueEValues) && xdr_int(xdrs, &e->hostJobLimit) &&
           xdr_var_string(xdrs, &e->resReq) && xdr_int(xdrs, &e->replyInt1) &&
           xdr_int(xdrs, &e->resvHoldTime) && xdr_int(xdrs, &e->maxRschedTime) &&
           xdr_var_string(xdrs, &e->resumeCond) && xdr_var_string(xdrs, &e->stopCond) &&
           xdr_var_string(xdrs, &e->sndJobsTo) && xdr_var_string(xdrs, &e->rcvJobsFrom) &&
           xdr_var_string(xdrs, &e->jobStarter) && xdr_var_string(xdrs, &e->suspendActCmd) &&
           xdr_var_string(xdrs, &e->resumeActCmd) && xdr_var_string(xdrs, &e->terminateActCmd) &&
           xdr_var_string(xdrs, &e->preemption) && codeInts(xdrs, e->sigMap, 25);
}

// Row 59: the count of resource-limit indices (12), then index 11's limit
// and default.
bool_t codeThreadLimit(XDR *xdrs, Q *e) {
    int32_t count = QUEUE_LIMIT_COUNT;
    // An encode sends 12 and passes the test below unchanged, so that test matters for a decode,
    // where another count would mean values this routine would not read.
    if (!xdr_int(xdrs, &count)) return FALSE;
    // The record has no place for indices beyond 11.
    if (count != QUEUE_LIMIT_COUNT) return FALSE;
    return xdr_int(xdrs, &e->limits[11]) && xdr_int(xdrs, &e->defLimits[11]);
}

// Rows 44 to 94.
bool_t codeMiddleRows(XDR *xdrs, Q *e, VQDHeader *h) {
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (gate(xdrs, h, QUEUEINFO_SHAREACCT_VERSION)) {
        if (!codeElemList<xdr_shareAcctInfoEnt>(xdrs, h, &e->numShareAccts, &e->shareAccts, kShareAcctBytes))
            return FALSE;
    } else {
        e->numShareAccts = 0;
        e->shareAccts = nullptr;
    }
    // An older message leaves this pair without a default of its own: the text stays null from the
    // detach, and the period keeps what the caller's record held, 0 when the reply decoder
    // prepared it.
    if (gate(xdrs, h, 6) && (!xdr_var_string(xdrs, &e->chkpntDir) || !xdr_int(xdrs, &e->chkpntPeriod)))
        return FALSE;
    if (gate(xdrs, h, 7) && !codeInts(xdrs, e->defLimits, 11)) return FALSE;
    // In each call the number is the version from which the field travels and the last argument is
    // what an older message gives. A version 10 message thus carries minProcLimit, while
    // fairshareQueues becomes an empty text.
    if (!gatedInt(xdrs, h, 8, &e->chunkJobSize, 0) || !gatedInt(xdrs, h, 8, &e->imptJobBklg, 0) ||
        !gatedInt(xdrs, h, 8, &e->maxRschedTime, 0) || !gatedInt(xdrs, h, 9, &e->minProcLimit, 1) ||
        !gatedInt(xdrs, h, 9, &e->defProcLimit, 1) || !gatedInt(xdrs, h, 9, &e->sigMap[25], 0) ||
        !gatedText(xdrs, h, 11, &e->fairshareQueues, "") ||
        !gatedText(xdrs, h, 12, &e->defaultExtSched, " ") ||
        !gatedText(xdrs, h, 12, &e->mandatoryExtSched, " ") || !gatedInt(xdrs, h, 13, &e->slotShare, 0) ||
        !gatedText(xdrs, h, 13, &e->slotPool, ""))
        return FALSE;
    if (gate(xdrs, h, 13)) {
        if (!codeThreadLimit(xdrs, e) || !xdr_int(xdrs, &e->underRunLimit) ||
            !xdr_int(xdrs, &e->overRunLimit) || !xdr_float(xdrs, &e->idleFactor) ||
            !xdr_int(xdrs, &e->replyInt2) || !xdr_int(xdrs, &e->replyInt3) || !xdr_int(xdrs, &e->replyInt4) ||
            !xdr_var_string(xdrs, &e->warningAction) || !xdr_int(xdrs, &e->warningTimePeriod))
            return FALSE;
        if (!xdr_var_string(xdrs, &e->replyStr1)) {
            objmsg::logFailed("xdr_queueInfoEnt", " xdr_var_string");
            return FALSE;
        }
    } else if (decoding) {
        // The default is a heap copy because releaseEntry frees this field like the others; a
        // literal stored here would be passed to free.
        e->warningAction = strdup("");
        if (e->warningAction == nullptr) return FALSE;
        e->warningTimePeriod = -1;
        e->replyStr1 = nullptr;
    }
    if (!gatedText(xdrs, h, 14, &e->vxResReq, "") || !gatedText(xdrs, h, 15, &e->cpuReq, "") ||
        !gatedInt(xdrs, h, 15, &e->lendBorrowFlags, 0) || !gatedInt(xdrs, h, 15, &e->maxCpuLend, 0) ||
        !gatedInt(xdrs, h, 15, &e->hostReallocWaitTime, -1) || !gatedInt(xdrs, h, 15, &e->replyInt5, -1) ||
        !gatedInt(xdrs, h, 15, &e->replyInt6, -1) || !gatedInt(xdrs, h, 15, &e->replyInt7, -1) ||
        !gatedInt(xdrs, h, 15, &e->replyInt8, -1) || !gatedInt(xdrs, h, 15, &e->jobSchedInterval, -1) ||
        !gatedInt(xdrs, h, 15, &e->taskStopGracePeriod, -1) || !gatedInt(xdrs, h, 15, &e->minSwm, -1) ||
        !gatedInt(xdrs, h, 15, &e->maxSwm, -1) || !gatedInt(xdrs, h, 15, &e->replyInt9, -1) ||
        !gatedText(xdrs, h, 15, &e->serviceInstancePreemption, "") ||
        !gatedInt(xdrs, h, 15, &e->replyInt10, 0) || !gatedInt(xdrs, h, 15, &e->interruptibleBackfill, 0))
        return FALSE;
    // Called for every version, since codeAps tests its own gate and clears the fields when the
    // message is older.
    if (!codeAps(xdrs, e, h)) return FALSE;
    if (!gatedInt(xdrs, h, 20, &e->maxJobPreempt, INT_MAX) ||
        !gatedInt(xdrs, h, 20, &e->maxPreExecRetry, INT_MAX) ||
        !gatedInt(xdrs, h, 20, &e->maxRequeuePerJob, INT_MAX) || !gatedInt(xdrs, h, 20, &e->usePamCreds, -1))
        return FALSE;
    // Rows 89 and 90 travel only at exactly version 20, both ways.
    if (h->version == QUEUEINFO_EXACT_VERSION) {
        // Later versions carry these two values in the key/value list, so their defaults are left
        // to storeNewDefaults. Older versions have neither source and get them just below.
        if (!xdr_int(xdrs, &e->absClusterPreference) || !xdr_int(xdrs, &e->maxRschedWaitTime)) return FALSE;
    } else if (decoding && h->version < QUEUEINFO_EXACT_VERSION) {
        e->absClusterPreference = -1;
        e->maxRschedWaitTime = 0;
    }
    if (!gatedInt(xdrs, h, 21, &e->localMaxPreExecRetry, INT_MAX) ||
        !gatedInt(xdrs, h, 22, &e->exclusiveCuType, -1))
        return FALSE;
    // The two names have no default text: below their version they stay null from the detach,
    // unlike the fields read with gatedText.
    if (gate(xdrs, h, 22) && !xdr_var_string2(xdrs, &e->exclusiveCuName)) return FALSE;
    if (gate(xdrs, h, 23) && !xdr_var_string2(xdrs, &e->resRsvLimit)) return FALSE;
    return TRUE;
}

// Rows 95 to 110.
bool_t codeLateRows(XDR *xdrs, Q *e, VQDHeader *h) {
    // Must come before the key/value list, whose routine repeats the same test to decide whether
    // the backlog value read here has to be kept.
    if (importBlock(h) && !codeImportBlock(xdrs, e, h)) return FALSE;
    if (!gatedFloat(xdrs, h, 24, &e->runTimeFactor, -1.0f) ||
        !gatedFloat(xdrs, h, 24, &e->cpuTimeFactor, -1.0f) ||
        !gatedFloat(xdrs, h, 24, &e->runJobFactor, -1.0f) || !gatedFloat(xdrs, h, 24, &e->histHours, -1.0f) ||
        !gatedFloat(xdrs, h, 24, &e->committedRunTimeFactor, -1.0f) ||
        !gatedFloat(xdrs, h, 24, &e->fairshareAdjustmentFactor, -1.0f) ||
        !gatedInt(xdrs, h, 24, &e->runTimeDecay, -1) || !gatedInt(xdrs, h, 24, &e->enableHistRunTime, -1) ||
        !gatedInt(xdrs, h, 24, &e->maxSlotsInPool, INT_MAX) ||
        !gatedInt(xdrs, h, 24, &e->usePriorityInPool, -1) ||
        !gatedInt(xdrs, h, 24, &e->noPreemptInterval, -1) ||
        !gatedInt(xdrs, h, 24, &e->maxTotalTimePreempt, -1) || !gatedInt(xdrs, h, 24, &e->attributes2, 0))
        return FALSE;
    // Called without a gate on purpose: for an older message a decode still needs the defaults,
    // and an encode writes the list whatever the header's version.
    if (!xdr_postVQD80_queueInfoEnt(xdrs, e, h)) return FALSE;
    if (gate(xdrs, h, QUEUEINFO_OTHERSTR_VERSION)) {
        // The text travels just for queues with the fairshare bit. A decoder can test it because
        // codeAlwaysRows has already read the attributes; both sides must see the same bit or the
        // rest of the stream would be misread.
        if ((e->attributes & Q_ATTRIB_FAIRSHARE) != 0) return xdr_var_string2(xdrs, &e->otherStr);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        e->otherStr = strdup(" ");
        return e->otherStr != nullptr;
    }
    return TRUE;
}

// Byte sizes of the reply's allowance.
int exactText(const char *s) { return getXdrStrlen(s); }

}  // namespace

bool_t xdr_shareAcctInfoEnt(XDR *xdrs, shareAcctInfoEnt *a, VQDHeader *hdr) {
    if (xdrs == nullptr || a == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&a->path);
        return TRUE;
    }
    // Cleared first so that the release after a failed read does not free a leftover pointer. The
    // numbers need no such care.
    if (xdrs->x_op == XDR_DECODE) a->path = nullptr;
    // The last three values arrived in versions 22 and 27. For an older message they are set to 0
    // without taking anything from the stream.
    bool ok = xdr_var_string(xdrs, &a->path) && xdr_int(xdrs, &a->shares) && xdr_int(xdrs, &a->numStarted) &&
              xdr_float(xdrs, &a->priority) && xdr_float(xdrs, &a->cpuTime) &&
              xdr_int(xdrs, &a->numReserved) && xdr_int(xdrs, &a->runTime) && xdr_int(xdrs, &a->otherCount) &&
              gatedFloat(xdrs, hdr, 22, &a->adjust, 0.0f) &&
              gatedFloat(xdrs, hdr, 27, &a->otherValue, 0.0f) && gatedInt(xdrs, hdr, 27, &a->otherCount2, 0);
    if (!ok && xdrs->x_op == XDR_DECODE) freeText(&a->path);
    return ok;
}

bool_t xdr_postVQD80_queueInfoEnt(XDR *xdrs, queueInfoEnt *e, VQDHeader *hdr) {
    if (xdrs == nullptr || e == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;  // the fields' texts go with the record
    if (xdrs->x_op == XDR_DECODE && hdr->version < QUEUEINFO_PKVPS_VERSION) {
        // Storing the defaults would overwrite the backlog that codeImportBlock has just read, so
        // they are skipped when that block belongs to the message.
        if (!importBlock(hdr)) storeNewDefaults(e, hdr);
        return TRUE;
    }
    PKVPs list{};
    if (xdrs->x_op == XDR_ENCODE && !convertPost80_queueParamsToPKVPs(e, &list)) {
        objmsg::logFailed("xdr_postVQD80_queueInfoEnt", "convertPost80_queueParamsToPKVPs");
        return FALSE;
    }
    bool ok = xdr_PKVPs(xdrs, &list, hdr);
    if (ok && xdrs->x_op == XDR_DECODE) {
        // Defaults go in once the whole list has been read and before any entry is applied, so a
        // field whose key is absent gets a known value. An entry PREEMPT_DELAY with "30" then
        // turns -1 into 30.
        storeNewDefaults(e, hdr);
        for (int32_t i = 0; ok && list.params != nullptr && i < list.count; i++) {
            const param_entry &p = list.params[i];
            // Keys that match no row fall through without an error, so a peer may send entries
            // this table does not know.
            for (const NewQueueField &f : kNewFields) {
                if (p.key != nullptr && strcmp(p.key, f.key) == 0) {
                    ok = parseNewField(e, f, p.value);
                    break;
                }
            }
        }
    }
    // Texts were copied into the record by parseNewField, so the list can go here after success
    // and failure alike.
    free_PKVPs(&list);
    return ok;
}

int translatePost80_queueParamsToPKVPs(const queueInfoEnt *e, PKVPs *list, int *size) {
    if (e == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return 0;
    }
    time_t now = vq_time_();
    // ctime_r needs at least 26 bytes. Its text ends with a newline, which is kept as part of the
    // list's name.
    char when[32] = "";
    if (ctime_r(&now, when) == nullptr) when[0] = '\0';
    int total = 4 + static_cast<int>(textSize(when));
    param_entry *entries = nullptr;
    // With no list the routine only measures. Sizing and building share one loop, so both work
    // from the same formatted values.
    if (list != nullptr) {
        free_PKVPs(list);
        entries = static_cast<param_entry *>(calloc(QUEUEINFO_PKVPS_COUNT, sizeof(param_entry)));
        if (entries == nullptr) {
            vqberrno = VQBE_NO_MEM;
            return 0;
        }
        list->name = strdup(when);
    }
    for (int i = 0; i < QUEUEINFO_PKVPS_COUNT; i++) {
        bool failed = false;
        char *value = formatNewField(e, kNewFields[i], &failed);
        // The 16 is a fixed allowance per entry on top of the two texts' sizes.
        total += 16 + static_cast<int>(textSize(kNewFields[i].key) + textSize(value));
        if (entries != nullptr) {
            entries[i].key = strdup(kNewFields[i].key);
            // The formatted text now belongs to the list and is freed with it; in a measuring run
            // it is freed at once.
            entries[i].value = value;
        } else {
            free(value);
        }
    }
    if (list != nullptr) {
        // Attached after the loop, so the array and its count appear in the list together.
        list->params = entries;
        list->count = QUEUEINFO_PKVPS_COUNT;
    }
    if (size != nullptr) *size = total;
    return 1;
}

int convertPost80_queueParamsToPKVPs(const queueInfoEnt *e, PKVPs *list) {
    return translatePost80_queueParamsToPKVPs(e, list, nullptr);
}

int xdrsize_postVQD80_queueInfoEnt(const queueInfoEnt *e) {
    int size = 0;
    if (!translatePost80_queueParamsToPKVPs(e, nullptr, &size)) {
        objmsg::logFailed("xdrsize_postVQD80_queueInfoEnt", "translatePost80_queueParamsToPKVPs");
        return 0;
    }
    return size;
}

bool_t xdr_queueInfoEnt(XDR *xdrs, queueInfoEnt *e, VQDHeader *hdr, int *nIdx) {
    if (xdrs == nullptr || e == nullptr || hdr == nullptr || nIdx == nullptr) return FALSE;
    // Set before the operation is examined, so the record shows the index count even when it is
    // being freed.
    e->numLoadIndices = *nIdx;
    if (xdrs->x_op == XDR_FREE) {
        releaseEntry(e);
        return TRUE;
    }
    if (*nIdx < 0) return FALSE;
    // Needed before the first read: from here on a failure at any row ends in releaseEntry, which
    // must find either null or memory this decode allocated.
    if (xdrs->x_op == XDR_DECODE) detachEntry(e);
    // The order matters beyond the wire format, because the late rows depend on attributes read by
    // the first group.
    bool ok = codeAlwaysRows(xdrs, e, *nIdx) && codeMiddleRows(xdrs, e, hdr) && codeLateRows(xdrs, e, hdr);
    if (!ok && xdrs->x_op == XDR_DECODE) releaseEntry(e);
    return ok;
}

bool_t xdr_queueInfoReply(XDR *xdrs, queueInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // Frees the shared store whichever reply is passed, so any other reply still pointing into
        // it becomes invalid too. Queues the caller allocated are merely detached from the reply,
        // not freed.
        releaseStore();
        if (reply != nullptr) {
            reply->queues = nullptr;
            reply->numQueues = 0;
        }
        return TRUE;
    }
    if (reply == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        // Tested before the first word is written, so a malformed reply puts nothing on the
        // stream.
        if (reply->numQueues < 0 || reply->nIdx < 0 || (reply->numQueues > 0 && reply->queues == nullptr))
            return FALSE;
        if (!xdr_int(xdrs, &reply->numQueues) || !xdr_int(xdrs, &reply->badQueue) ||
            !xdr_int(xdrs, &reply->nIdx))
            return FALSE;
        for (int i = 0; i < reply->numQueues; i++)
            if (!xdr_arrayElement(xdrs, &reply->queues[i], hdr, queueElem, &reply->nIdx)) return FALSE;
        return TRUE;
    }

    // The previous reply's texts end here, even if this decode then fails. The arrays stay for
    // reuse.
    releaseHeldEntries();
    reply->queues = nullptr;
    // Read into a local so that the reply keeps a count of 0 until every queue has been decoded.
    int32_t numQueues = 0;
    if (!xdr_int(xdrs, &numQueues) || !xdr_int(xdrs, &reply->badQueue) || !xdr_int(xdrs, &reply->nIdx)) {
        reply->numQueues = 0;
        return FALSE;
    }
    reply->numQueues = 0;
    int32_t nIdx = reply->nIdx;
    uint64_t perQueue = 0;
    // Each index adds two 4-byte floats, so with 11 indices a queue needs at least 324 + 88 = 412
    // bytes. The multiplication is checked because a wrapped product would let an absurd count
    // through.
    if (nIdx < 0 || __builtin_mul_overflow(static_cast<uint64_t>(nIdx), 8u, &perQueue) ||
        !countFits(xdrs, numQueues, kQueueFixedBytes + perQueue))
        return FALSE;
    if (!growEntries(numQueues)) return FALSE;
    // countFits bounds the product by the bytes left on the stream.
    auto thresholds = static_cast<int32_t>(static_cast<int64_t>(numQueues) * nIdx);
    // Tested against the whole reply, not per queue: 5 queues with 11 indices need 55 values. A
    // smaller reply reuses the arrays as they are.
    if (thresholds > gStore.thresholdsHeld &&
        allocLoadIdx(&gStore.loadSched, &gStore.loadStop, &gStore.thresholdsHeld, thresholds) < 0) {
        vqberrno = VQBE_NO_MEM;
        return FALSE;
    }
    for (int32_t i = 0; i < numQueues; i++) {
        queueInfoEnt *e = &gStore.entries[i];
        // A reused record starts from nothing, not from another queue's values.
        memset(e, 0, sizeof *e);
        // Record i owns buffers 2i and 2i + 1, so queue 2 uses buffers 4 and 5. The pointers are
        // set again for each decode because the fill above cleared them and growing the store
        // moves the block.
        e->name = gStore.names + static_cast<size_t>(i) * 2 * QUEUE_NAME_BUF;
        e->hostSpec = e->name + QUEUE_NAME_BUF;
        if (nIdx > 0) {
            // Each queue gets its own slice: with 11 indices, queue 2 starts at value 22 in both
            // arrays.
            e->loadSched = gStore.loadSched + static_cast<size_t>(i) * nIdx;
            e->loadStop = gStore.loadStop + static_cast<size_t>(i) * nIdx;
        }
        if (!xdr_arrayElement(xdrs, e, hdr, queueElem, &nIdx)) {
            // Also covers the queue that failed, whose texts may have been read before its framing
            // went wrong. The reply still shows no queues at this point.
            releaseHeldEntries();
            return FALSE;
        }
    }
    reply->numQueues = numQueues;
    // An empty reply gets null even when the store holds records from earlier, so callers cannot
    // reach stale entries through it.
    reply->queues = numQueues > 0 ? gStore.entries : nullptr;
    return TRUE;
}

int xdrsize_QueueInfoReply(const queueInfoReply *reply) {
    if (reply == nullptr) return 0;
    int nIdx = reply->nIdx > 0 ? reply->nIdx : 0;
    int size = 28;
    char key[] = "IMPT_SLOTBKLG", value[] = "2147483647";
    // The block is counted for every queue, although few versions carry it, because this routine
    // has no header to consult.
    const int importBlockSize = 4 + 4 + exactText(key) + exactText(value);
    for (int32_t i = 0; reply->queues != nullptr && i < reply->numQueues; i++) {
        const queueInfoEnt *e = &reply->queues[i];
        // The fixed part is an allowance for the numbers and the framing, and each load index adds
        // its two floats: 11 indices give 1032 + 88 = 1120.
        size += 1032 + 8 * nIdx;
        // Every text the encoder writes (the host text stays off the wire).
        for (auto m : kTexts) {
            if (m == &Q::hostsText) continue;
            // The success exit values and the network requirement are counted here and again with
            // the key/value list, which can only make the bound larger.
            size += exactText(e->*m);
        }
        for (int32_t j = 0; e->shareAccts != nullptr && j < e->numShareAccts; j++)
            size += 52 + exactText(e->shareAccts[j].path);
        // A null array contributes no texts, but the 68 bytes are added for each factor
        // regardless.
        for (int32_t j = 0; j < e->numApsFactors; j++) {
            size += 68;
            if (e->apsFactors != nullptr) size += exactText(e->apsFactors[j].name);
            if (e->apsFactorMaps != nullptr)
                size += exactText(e->apsFactorMaps[j].key) + exactText(e->apsFactorMaps[j].value);
            if (e->apsLongNameMaps != nullptr)
                size += exactText(e->apsLongNameMaps[j].key) + exactText(e->apsLongNameMaps[j].value);
        }
        size += xdrsize_postVQD80_queueInfoEnt(e) + importBlockSize;
    }
    return size + 20;
}

// After this call, replies decoded earlier must not be used, since their queues, names and
// thresholds lived in the store.
void msgQueueCleanup_(void) { releaseStore(); }

int queueInfoReplyInLibrary_(const queueInfoEnt *queues) {
    // Compares with the start of the store, so a pointer to a later queue of the same reply gives
    // 0. The null test matters when the store is empty, as both pointers would then be equal.
    return queues != nullptr && queues == gStore.entries ? 1 : 0;
}
