#include "batch/rsv/rsv_remove.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/runtime/hash_table.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_rsv.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_module.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_table.h"

namespace {

const int E_BAD_HOST = 23;
const int E_NOMEM = 55;
const int E_NO_SLOTS = 190;
const int E_BAD_ADRSVID = 311;
const int E_KEEP_ONE = 317;
const int E_NOT_IN_RSV = 327;
const int E_OCCUPIED = 330;

const char *const kRm = "RsvTimeTbl_modEntryWithRmHosts";

void debug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void debug(const char *fmt, ...) {
    if (!(logclass & LC_ADVRSV)) return;
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    vq_syslog(LOG_DEBUG, "%s", buf);
}

int fail(int err) {
    vqberrno = err;
    return -1;
}

// What happens to one allocation entry.
struct Work {
    bool leaves = false;
    int32_t stay = 0;
    int32_t taken = 0;
};

}  // namespace

int32_t Rsv_getNumSlotsReserved(const RsvEnt *ent) {
    if (logclass & (LC_TRACE | LC_ADVRSV))
        vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "Rsv_getNumSlotsReserved");
    if (ent == nullptr || ent->alloc == nullptr) return 0;
    int64_t sum = 0;
    for (int32_t i = 0; i < ent->numAlloc; i++) sum += ent->alloc[i].numSlots;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int Rsv_rmHosts_checkHostsInRsv(hashTable *hosts) {
    if (hosts == nullptr || hosts->slotPtr == nullptr || h_TabEmpty_(hosts)) {
        debug("%s: empty task tab", "Rsv_rmHosts_checkHostsInRsv");
        return 0;
    }
    int entries = 0, notFound = 0;
    hashIter it;
    for (hashEnt *e = h_firstEnt_(hosts, &it); e != nullptr; e = h_nextEnt_(&it)) {
        entries++;
        if (e->hData == nullptr) break;
        if (*static_cast<int32_t *>(e->hData) != 2) notFound++;
    }
    return notFound == entries ? -1 : 0;
}

int RsvMod_aHostInTab(hashTable **hosts, const char *host) {
    if (host == nullptr || hosts == nullptr || *hosts == nullptr) return -1;
    const RsvMod *mod = RsvMod_get();
    char *official = mod->getHostName != nullptr ? mod->getHostName(host) : nullptr;
    if (official == nullptr) return fail(E_BAD_HOST);
    int isNew = 0;
    hashEnt *e = h_addEnt_(*hosts, official, &isNew);
    if (e == nullptr) {
        free(official);
        return fail(E_NOMEM);
    }
    if (isNew) {
        auto *v = static_cast<int32_t *>(calloc(1, sizeof(int32_t)));
        if (v == nullptr) {
            h_rmEnt_(*hosts, e);
            free(official);
            return fail(E_NOMEM);
        }
        *v = 1;
        e->hData = v;
    }
    free(official);
    return 0;
}

int RsvTimeTbl_modEntryWithRmHosts(RsvTimeTbl *tbl, modRsvRequest *req, hashTable *hosts, int bits) {
    if (logclass & (LC_TRACE | LC_ADVRSV)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", kRm);
    if (tbl == nullptr || req == nullptr) return fail(E_BAD_ADRSVID);
    RsvEnt *ent = RsvTimeTbl_getEntry(tbl, req->rsvId);
    const char *id = req->rsvId != nullptr ? req->rsvId : "";
    if (ent == nullptr) {
        debug("%s: rsvId <%s>  not found", kRm, id);
        return fail(E_BAD_ADRSVID);
    }
    if (ent->numAlloc <= 0 || ent->alloc == nullptr) {
        debug("%s: rsvId <%s> has no allocation", kRm, id);
        return fail(E_BAD_ADRSVID);
    }
    const bool slots = (bits & RSV_RM_SLOTS) != 0;
    const bool byName = (bits & RSV_RM_HOSTS) != 0;
    int32_t min = 0, wanted = 0, remaining = 0, reserved = 0;
    if (slots) {
        min = req->procRange.minNumProcs;
        const int32_t max = req->procRange.maxNumProcs;
        reserved = Rsv_getNumSlotsReserved(ent);
        if (min > 0 && reserved < min) {
            debug("%s: rsvId <%s> has <%d> slots while requested to remove minNumProcs <%d>", kRm, id, reserved, min);
            return fail(E_NO_SLOTS);
        }
        if (max > 0) {
            wanted = max;
            if (reserved < max) {
                wanted = reserved;
                debug("%s: rsvId <%s> has <%d> slots while requested to remove maxNumProcs <%d>", kRm, id, reserved,
                      max);
            }
        } else {
            wanted = min;
        }
        debug("%s: rsvId <%s> min <%d> max <%d> nRequested <%d> nReserved <%d>", kRm, id, min, max, wanted,
              reserved);
        remaining = wanted;
    }

    const RsvMod *mod = RsvMod_get();
    std::vector<Work> work(static_cast<size_t>(ent->numAlloc));
    bool indexedMet = false, flaggedMet = false, occupied = false;
    int32_t leaving = 0;
    int64_t usedSum = 0, visitedSum = 0, takenSum = 0;
    for (int32_t i = 0; i < ent->numAlloc; i++) {
        const ResAlloc &a = ent->alloc[i];
        Work &w = work[static_cast<size_t>(i)];
        w.stay = a.numSlots;
        const RsvHostView *host = mod->getHost != nullptr && a.hostName != nullptr ? mod->getHost(a.hostName) : nullptr;
        if (host == nullptr) {
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 37, 6101,
                                    "%s: host <%s> reserved by reservation <%s> no longer exists. Configuration "
                                    "changed?"),
                      kRm, a.hostName ? a.hostName : "", id);
            continue;
        }
        if (byName) {
            hashEnt *e = hosts != nullptr && hosts->slotPtr != nullptr ? h_getEnt_(hosts, a.hostName) : nullptr;
            if (e != nullptr && e->hData != nullptr) *static_cast<int32_t *>(e->hData) = 2;
            if (host->classIndex >= 0) {
                indexedMet = true;
                if (e == nullptr && !(bits & RSV_RM_INDEXED)) {
                    debug("%s: skipping host <%s>, not requested", kRm, a.hostName);
                    continue;
                }
            }
            if (host->flags & 0x20) {
                flaggedMet = true;
                if (e == nullptr && !(bits & RSV_RM_FLAGGED)) {
                    debug("%s: skipping host <%s>, not requested", kRm, a.hostName);
                    continue;
                }
            }
        }
        if (slots && remaining <= 0) continue;
        const int32_t used = a.usedSlots + a.usedSlots2;
        const int32_t free = a.numSlots - used;
        if (byName && !slots) {
            if (a.usedSlots > 0 || a.usedSlots2 > 0) {
                occupied = true;
                continue;
            }
            if (free <= 0) continue;
            w.stay -= free;
            w.taken = free;
            remaining -= free;
        } else {
            if (remaining <= 0) continue;
            usedSum += used;
            visitedSum += a.numSlots;
            if (free <= 0) continue;
            const int32_t take = std::min(free, remaining);
            w.stay -= take;
            w.taken = take;
            remaining -= take;
        }
        takenSum += w.taken;
        if (w.stay <= 0) {
            w.leaves = true;
            leaving++;
        }
    }

    if (byName) {
        if (Rsv_rmHosts_checkHostsInRsv(hosts) < 0) return fail(E_NOT_IN_RSV);
    }
    if (((bits & RSV_RM_FLAGGED) && !flaggedMet) || ((bits & RSV_RM_INDEXED) && !indexedMet))
        return fail(E_NOT_IN_RSV);
    if (byName && !slots) {
        if ((bits & RSV_RM_INDEXED) && (bits & RSV_RM_FLAGGED)) return fail(E_KEEP_ONE);
        if (occupied) return fail(E_OCCUPIED);
        if (leaving == 0) return fail(E_NOT_IN_RSV);
    }
    int32_t removed = 0;
    if (slots) {
        removed = wanted - remaining;
        if (usedSum > 0 && wanted <= visitedSum && (removed == 0 || removed < wanted)) return fail(E_OCCUPIED);
        if (removed <= 0 || (remaining > 0 && min > 0 && removed < min)) {
            debug("%s: Not enough processors", kRm);
            return fail(E_NO_SLOTS);
        }
        if (removed >= reserved) return fail(E_KEEP_ONE);
    }
    const int32_t count = ent->numAlloc - leaving;
    if (count <= 0) return fail(E_KEEP_ONE);

    ResAlloc *vec = ResAlloc_new(count);
    if (vec == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), kRm, "calloc");
        return fail(E_NOMEM);
    }
    int32_t k = 0;
    for (int32_t i = 0; i < ent->numAlloc && k < count; i++) {
        const Work &w = work[static_cast<size_t>(i)];
        if (w.leaves) continue;
        vec[k].hostName = RsvMod_dup(ent->alloc[i].hostName);
        if (vec[k].hostName == nullptr) {
            RsvEnt_freeAllocVector(k, vec);
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), kRm, "calloc");
            return fail(E_NOMEM);
        }
        vec[k].numSlots = w.stay;
        vec[k].usedSlots = ent->alloc[i].usedSlots;
        vec[k].usedSlots2 = ent->alloc[i].usedSlots2;
        k++;
    }
    const int rec = (ent->options & RSV_OPT_RECURRING) ? 1 : 0;
    for (int32_t i = 0; i < ent->numAlloc; i++) {
        const Work &w = work[static_cast<size_t>(i)];
        if (w.taken <= 0) continue;
        ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, ent->alloc[i].hostName);
        if (list != nullptr)
            ResPlannerList_walk(list, tbl, ent->alloc[i].hostName, ent->timeWindow, rec, Rsv_unbookSlot, w.taken, 0,
                                ent);
    }
    RsvEnt_freeAllocVector(ent->numAlloc, ent->alloc);
    ent->alloc = vec;
    ent->numAlloc = count;
    return slots ? removed : static_cast<int>(takenSum);
}
