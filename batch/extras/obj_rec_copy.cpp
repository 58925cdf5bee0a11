// Release and copy of cluster-object records; see batch/extras/obj_rec_copy.h.
#include "batch/extras/obj_rec_copy.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/extras/job_rec_copy.h"

namespace {

// Private to this file, like the helper of the same name in job_rec_copy.cpp. It clears the member
// it frees, which is what lets the release functions below run twice on one record.
void freeText(char **s) {
    free(*s);
    *s = nullptr;
}

// A null source gives an allocated "", so null in a copy made with this means that memory ran out.
char *dupText(const char *s) { return strdup(s != nullptr ? s : ""); }

// Allocates a zeroed array and lets fill copy one entry at a time. A member that fill does not set
// stays 0 or null, and fill must give every owned pointer a copy of its own, since source and copy
// are released separately.
template <typename T, typename Fill>
T *copyEntries(int count, const T *src, Fill fill) {
    if (count <= 0 || src == nullptr) return nullptr;
    T *out = static_cast<T *>(calloc(static_cast<size_t>(count), sizeof(T)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < count; i++) fill(out[i], src[i]);
    return out;
}

// The flags are packed 32 to a word: 11 indices take 11 / 32 + 1 = 1 word and 32 take 2, so the
// source must hold that many words. The negative case is caught first because -5 / 32 + 1 is also
// 1 and would copy a word.
int32_t *copyBits(int nIdx, const int32_t *src) { return nIdx < 0 ? nullptr : copyIntArray(nIdx / 32 + 1, src); }

}  // namespace

// The names array can hold up to two entries beyond numNames, each announced by a bit in options.
// Both options and numNames must therefore still have the values the array was built with.
void freeInfoReq(infoReq *req) {
    if (req == nullptr) return;
    if (req->names != nullptr) {
        // A negative count is taken as 0, so that the extra names are looked for from the start of
        // the array.
        int32_t n = req->numNames > 0 ? req->numNames : 0;
        for (int32_t i = 0; i < n; i++) free(req->names[i]);
        int32_t next = n;
        // The extra names follow the counted ones without a gap. With numNames 2 and both bits set
        // they are at 2 and 3; with only the second bit set, that name is at 2, because next was
        // not advanced.
        if (req->options & INFOREQ_EXTRA_NAME1) free(req->names[next++]);
        if (req->options & INFOREQ_EXTRA_NAME2) free(req->names[next]);
        free(req->names);
        req->names = nullptr;
    }
    req->numNames = 0;
    freeText(&req->resReq);
}

// Frees the texts and the per-index arrays but leaves numLoadIndices as it was, so test the arrays
// for null, not the count, after a release.
void freeHostInfoEnt(hostInfoEnt *h) {
    if (h == nullptr) return;
    freeText(&h->host);
    // The arrays are handled in two loops because the pointers differ in type. Going through their
    // addresses lets each member be set to null.
    for (int32_t **bits : {&h->schedBusy, &h->stopBusy}) {
        free(*bits);
        *bits = nullptr;
    }
    for (float **values : {&h->loads, &h->loadSched, &h->loadStop, &h->realLoads}) {
        free(*values);
        *values = nullptr;
    }
    freeText(&h->windows);
    freeText(&h->hostMessage);
}

// The host entries lie in one block, so their contents are freed one by one and then the block
// once. The reply itself stays with the caller.
void freeHostDataReply(hostDataReply *reply) {
    if (reply == nullptr) return;
    for (int32_t i = 0; reply->hosts != nullptr && i < reply->numHosts; i++) freeHostInfoEnt(&reply->hosts[i]);
    free(reply->hosts);
    reply->hosts = nullptr;
    reply->numHosts = 0;
}

// Writes over the members of d without freeing them, so d must not own anything yet. A result of
// -1 can leave a partly filled d, which freeHostInfoEnt can release.
int copyHostInfoEnt(hostInfoEnt *d, const hostInfoEnt *s) {
    if (d == nullptr || s == nullptr) return -1;
    const int n = s->numLoadIndices;
    d->host = strdup(s->host != nullptr ? s->host : "");
    d->status = s->status;
    d->cpuFactor = s->cpuFactor;
    d->numLoadIndices = n;
    // The two flag arrays are sized in words by copyBits, the load arrays below in values, all
    // from the same index count n.
    d->schedBusy = copyBits(n, s->schedBusy);
    d->stopBusy = copyBits(n, s->stopBusy);
    d->loads = copyLoadValues(n, s->loads);
    d->loadSched = copyLoadValues(n, s->loadSched);
    d->loadStop = copyLoadValues(n, s->loadStop);
    d->windows = strdup(s->windows != nullptr ? s->windows : "");
    d->userJobLimit = s->userJobLimit;
    d->maxJobs = s->maxJobs;
    d->numJobs = s->numJobs;
    d->numRun = s->numRun;
    d->numSsusp = s->numSsusp;
    d->numUsusp = s->numUsusp;
    d->migThreshold = s->migThreshold;
    d->attributes = s->attributes;
    d->realLoads = copyLoadValues(n, s->realLoads);
    d->numReserved = s->numReserved;
    d->chkpntSignal = s->chkpntSignal;
    memcpy(d->reportedValues, s->reportedValues, sizeof d->reportedValues);
    d->maxJobExitRate = s->maxJobExitRate;
    d->reportedValue = s->reportedValue;
    d->hostMessage = strdup(s->hostMessage != nullptr ? s->hostMessage : "");
    // Checked once at the end instead of after each allocation. An array that was null in the
    // source counts as missing too, so 0 is returned only if every pointer member listed here is
    // set.
    const bool whole = d->host != nullptr && d->schedBusy != nullptr && d->stopBusy != nullptr &&
                       d->loads != nullptr && d->loadSched != nullptr && d->loadStop != nullptr &&
                       d->realLoads != nullptr && d->windows != nullptr && d->hostMessage != nullptr;
    return whole ? 0 : -1;
}

void freeShareAcctInfoEnt(shareAcctInfoEnt *acct) {
    if (acct != nullptr) freeText(&acct->path);
}

// Names each member it copies, so a member added to the record stays zero in the copy until it is
// added here as well.
shareAcctInfoEnt *copyShareAcctInfoEnt(int count, const shareAcctInfoEnt *src) {
    return copyEntries(count, src, [](shareAcctInfoEnt &d, const shareAcctInfoEnt &s) {
        d.path = dupText(s.path);
        d.shares = s.shares;
        d.priority = s.priority;
        d.numStarted = s.numStarted;
        d.cpuTime = s.cpuTime;
        d.numReserved = s.numReserved;
        d.runTime = s.runTime;
        d.otherCount = s.otherCount;
    });
}

void freeApsFactorInfo(apsFactorInfo *factor) {
    if (factor != nullptr) freeText(&factor->name);
}
void freeApsFactorMap(apsFactorMap *map) {
    if (map == nullptr) return;
    freeText(&map->key);
    freeText(&map->value);
}
void freeApsLongNameMap(apsLongNameMap *map) {
    if (map == nullptr) return;
    freeText(&map->key);
    freeText(&map->value);
}

// Assigning the whole entry brings over its plain values together with the source's name pointer,
// which the next line must replace before the copy can be released on its own.
apsFactorInfo *copyApsFactorInfo(int count, const apsFactorInfo *src) {
    return copyEntries(count, src, [](apsFactorInfo &d, const apsFactorInfo &s) {
        d = s;
        d.name = dupText(s.name);
    });
}
// An entry is a pair of texts, both duplicated; a pair with a null key or value gets "" in that
// place.
apsFactorMap *copyApsFactorMap(int count, const apsFactorMap *src) {
    return copyEntries(count, src, [](apsFactorMap &d, const apsFactorMap &s) {
        d.key = dupText(s.key);
        d.value = dupText(s.value);
    });
}
apsLongNameMap *copyApsLongNameMap(int count, const apsLongNameMap *src) {
    return copyEntries(count, src, [](apsLongNameMap &d, const apsLongNameMap &s) {
        d.key = dupText(s.key);
        d.value = dupText(s.value);
    });
}

namespace {

// The queue's texts that freeQueueInfoEnt frees and the copy duplicates, in
// declaration order up to exclusiveCuName.
constexpr char *queueInfoEnt::*kLeadingTexts[] = {
    &queueInfoEnt::name,
    &queueInfoEnt::description,
    &queueInfoEnt::userList,
    &queueInfoEnt::hostList,
    &queueInfoEnt::hostsText,
    &queueInfoEnt::runWindow,
    &queueInfoEnt::hostSpec,
    &queueInfoEnt::dispatchWindow,
    &queueInfoEnt::nqsQueues,
    &queueInfoEnt::userShares,
    &queueInfoEnt::defaultHostSpec,
    &queueInfoEnt::admins,
    &queueInfoEnt::preCmd,
    &queueInfoEnt::postCmd,
    &queueInfoEnt::requeueEValues,
    &queueInfoEnt::resReq,
    &queueInfoEnt::sndJobsTo,
    &queueInfoEnt::rcvJobsFrom,
    &queueInfoEnt::resumeCond,
    &queueInfoEnt::stopCond,
    &queueInfoEnt::jobStarter,
    &queueInfoEnt::suspendActCmd,
    &queueInfoEnt::resumeActCmd,
    &queueInfoEnt::terminateActCmd,
    &queueInfoEnt::preemption,
    &queueInfoEnt::chkpntDir,
    &queueInfoEnt::fairshareQueues,
    &queueInfoEnt::defaultExtSched,
    &queueInfoEnt::mandatoryExtSched,
    &queueInfoEnt::slotPool,
    &queueInfoEnt::warningAction,
    &queueInfoEnt::replyStr1,
    &queueInfoEnt::vxResReq,
    &queueInfoEnt::cpuReq,
    &queueInfoEnt::serviceInstancePreemption,
    &queueInfoEnt::queueGroup,
    &queueInfoEnt::exclusiveCuName,
};

}  // namespace

// The texts named in kLeadingTexts are freed through pointers to members, so the table serves both
// this function and the copy. Adding a text to the table covers both sides at once.
void freeQueueInfoEnt(queueInfoEnt *q) {
    if (q == nullptr) return;
    for (auto m : kLeadingTexts) freeText(&(q->*m));
    // These two are not in the table, because the copy handles them apart from the block it takes
    // over with memcpy.
    freeText(&q->successExitValues);
    freeText(&q->networkReq);
    free(q->loadSched);
    q->loadSched = nullptr;
    free(q->loadStop);
    q->loadStop = nullptr;
    for (int32_t i = 0; q->shareAccts != nullptr && i < q->numShareAccts; i++) freeShareAcctInfoEnt(&q->shareAccts[i]);
    free(q->shareAccts);
    q->shareAccts = nullptr;
    q->numShareAccts = 0;
    // Three parallel arrays share the count numApsFactors. Each is tested inside the loop, as one
    // may be null while the others are set, for instance after a copy that ran short of memory.
    for (int32_t i = 0; i < q->numApsFactors; i++) {
        if (q->apsFactors != nullptr) freeApsFactorInfo(&q->apsFactors[i]);
        if (q->apsFactorMaps != nullptr) freeApsFactorMap(&q->apsFactorMaps[i]);
        if (q->apsLongNameMaps != nullptr) freeApsLongNameMap(&q->apsLongNameMaps[i]);
    }
    free(q->apsFactors);
    q->apsFactors = nullptr;
    free(q->apsFactorMaps);
    q->apsFactorMaps = nullptr;
    free(q->apsLongNameMaps);
    q->apsLongNameMaps = nullptr;
    q->numApsFactors = 0;
}

// Overwrites d without freeing it, so d must not own memory when it is passed in. The result is 0
// whenever both arguments are given; a member that could not be duplicated is null.
int copyQueueInfoEnt(queueInfoEnt *d, const queueInfoEnt *s) {
    if (d == nullptr || s == nullptr) return -1;
    // The members up to exclusiveCuName: scalars and fixed arrays by value,
    // then every pointer replaced by a copy of its own.
    const size_t lead = offsetof(queueInfoEnt, exclusiveCuName) + sizeof d->exclusiveCuName;
    // From here until the copies below are made, d holds the source's own pointers. An owned
    // pointer placed before exclusiveCuName must be in kLeadingTexts or be replaced by name below,
    // or both records would free the same memory.
    memcpy(static_cast<void *>(d), static_cast<const void *>(s), lead);
    for (auto m : kLeadingTexts) d->*m = dupText(s->*m);
    const int n = s->numLoadIndices;
    d->loadSched = copyLoadValues(n, s->loadSched);
    d->loadStop = copyLoadValues(n, s->loadStop);
    d->shareAccts = copyShareAcctInfoEnt(s->numShareAccts, s->shareAccts);
    // The count came over with the memcpy and has to be cleared when there is no array to go with
    // it.
    if (d->shareAccts == nullptr) d->numShareAccts = 0;
    // All three are sized by numApsFactors, which d already has from the memcpy. If only some of
    // them can be copied the count stays, and freeQueueInfoEnt copes by testing each array.
    d->apsFactors = copyApsFactorInfo(s->numApsFactors, s->apsFactors);
    d->apsFactorMaps = copyApsFactorMap(s->numApsFactors, s->apsFactorMaps);
    d->apsLongNameMaps = copyApsLongNameMap(s->numApsFactors, s->apsLongNameMaps);
    // Members outside the block taken by memcpy are copied one by one, so a new member behind
    // exclusiveCuName needs a line of its own here.
    d->imptSlotBklg = s->imptSlotBklg;
    d->successExitValues = dupText(s->successExitValues);
    d->maxProtocolInstances = s->maxProtocolInstances;
    d->networkReq = dupText(s->networkReq);
    return 0;
}

// Chooses between two ways of release by where the queue array lies. Memory held by the library
// must not be given to free, so that case goes through the XDR routine instead.
void freeCompleteQueueInfoReply(queueInfoReply *reply) {
    if (reply == nullptr) return;
    if (queueInfoReplyInLibrary_(reply->queues)) {
        XDR x{};
        // With XDR_FREE an XDR routine releases what a decode set up rather than moving data, so
        // the rest of the stream can stay zero. Returning right after it keeps the manual release
        // below from touching the same queues.
        x.x_op = XDR_FREE;
        xdr_queueInfoReply(&x, reply, nullptr);
        return;
    }
    // For an array outside the library the contents of each queue go first, then the array, and
    // the count is set to 0 so that it matches the null pointer.
    for (int32_t i = 0; reply->queues != nullptr && i < reply->numQueues; i++) freeQueueInfoEnt(&reply->queues[i]);
    free(reply->queues);
    reply->queues = nullptr;
    reply->numQueues = 0;
}
