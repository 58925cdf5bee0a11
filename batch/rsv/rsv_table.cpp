/*
 * Holds the reservations in a hash table by identifier and keeps the per-host planners in step
 * with them. A new request is checked, matched to candidate hosts, given an identifier, booked
 * into the planners and entered in the table, after which the state file is rewritten; removal
 * undoes the booking before the entry is destroyed. Entries read back from the state file are
 * entered first and then booked, without rewriting the file. The table owns the entries it holds,
 * so a booking and its entry must come and go together. The check functions only log what no
 * longer fits the host configuration.
 */
#include "batch/rsv/rsv_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_modify.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_state.h"
#include "batch/rsv/rsv_time.h"

namespace {

// Batch error numbers. They are stored in vqberrno when a call fails, except E_BAD_RSVID, which
// RsvTimeTbl_removeEntry returns directly.
const int E_INTERNAL = 52;
const int E_NOMEM = 55;
const int E_NO_SLOTS = 190;
const int E_BAD_RSVID = 191;
const int E_TOO_MANY_IDS = 192;
const int E_BAD_ARG = 35;
const int E_BAD_TIME = 36;
const int E_NAME_EXISTS = 321;

// Books one allocation of the entry into the host's planners, keeping the
// planners the walk makes; the entry's disabled days are skipped.
void bookAlloc(RsvTimeTbl *tbl, const RsvEnt *ent, const ResAlloc &alloc) {
    ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, alloc.hostName);
    // Without a planner list the host is passed over; the entry keeps its allocation for it all
    // the same.
    if (list == nullptr) return;
    ResPlannerList_walk(list, tbl, alloc.hostName, ent->timeWindow,
                        (ent->options & RSV_OPT_RECURRING) ? 1 : 0, Rsv_bookSlot, alloc.numSlots, 1, ent);
}

}  // namespace

RsvTimeTbl *RsvTimeTbl_new(const char *statePath) {
    auto *tbl = static_cast<RsvTimeTbl *>(RsvMod_calloc(1, sizeof(RsvTimeTbl), "RsvTimeTbl_new"));
    if (tbl == nullptr) return nullptr;
    h_initTab_(&tbl->rsvTab, 37);
    h_initTab_(&tbl->plannerTab, 37);
    h_initTab_(&tbl->plannerIdx, 37);
    // With empty paths the state file is neither read nor written, so such a table lives in memory
    // only.
    if (statePath == nullptr) {
        tbl->stateFile = RsvMod_dup("");
        tbl->idFile = RsvMod_dup("");
        return tbl;
    }
    tbl->stateFile = RsvMod_dup(statePath);
    // The identifier path is sized from the state path, which may be of any
    // length.
    std::string ids(statePath);
    // The text after the last dot is replaced: "work/rsv.state" gives "work/rsv.ids". Without a
    // dot the identifier path stays empty, which RsvTimeTbl_logId reports as an error.
    size_t dot = ids.rfind('.');
    if (dot == std::string::npos) {
        ids.clear();
    } else {
        ids.resize(dot + 1);
        ids += "ids";
    }
    tbl->idFile = RsvMod_dup(ids.c_str());
    return tbl;
}

// The entry returned still belongs to the table; the pointer is good only until that entry is
// replaced or removed.
RsvEnt *RsvTimeTbl_getEntry(RsvTimeTbl *tbl, const char *rsvId) {
    if (tbl == nullptr || rsvId == nullptr) return nullptr;
    hashEnt *e = h_getEnt_(&tbl->rsvTab, rsvId);
    return e == nullptr ? nullptr : static_cast<RsvEnt *>(e->hData);
}

// On success the table takes over ent and destroys the old entry; on -1 ent stays with the caller.
// Neither the planners nor the hash key are touched, so any change of booking has to be made
// separately.
int RsvTimeTbl_replaceEntry(RsvTimeTbl *tbl, const char *rsvId, RsvEnt *ent) {
    if (tbl == nullptr || rsvId == nullptr) return -1;
    hashEnt *e = h_getEnt_(&tbl->rsvTab, rsvId);
    if (e == nullptr) return -1;
    auto *old = static_cast<RsvEnt *>(e->hData);
    // Putting the same entry back must not free it, since the table goes on using it.
    if (old != ent) {
        RsvEnt_destroy(old);
        free(old);
    }
    e->hData = ent;
    return 0;
}

void RsvTimeTbl_restoreEntry(RsvTimeTbl *tbl, RsvEnt *ent) {
    if (tbl == nullptr || ent == nullptr) {
        if (logclass & (LC_RESOURCE | LC_TRACE))
            vq_syslog(LOG_DEBUG, "%s: input parameters are NULL", "RsvTimeTbl_restoreEntry");
        return;
    }
    // An entry without an allocation is not entered, but its identifier still reaches RsvId_setCur
    // below. The caller learns whether ent was taken by looking its identifier up and comparing
    // pointers.
    if (ent->rsvId != nullptr && ent->alloc != nullptr && ent->numAlloc > 0) {
        // An identifier the table holds already refuses the entry before
        // anything is booked: a refused entry leaves no trace.
        int isNew = 0;
        hashEnt *h = h_addEnt_(&tbl->rsvTab, ent->rsvId, &isNew);
        if (h == nullptr) return;
        if (!isNew) {
            vq_syslog(LOG_ERR, "%s: reservation <%s> is in the table already; the second one is not taken",
                      "RsvTimeTbl_restoreEntry", ent->rsvId);
            return;
        }
        h->hData = ent;
        for (int32_t i = 0; i < ent->numAlloc; i++)
            if (ent->alloc[i].hostName != nullptr) bookAlloc(tbl, ent, ent->alloc[i]);
    }
    RsvId_setCur(ent->rsvId);
}

// Warns when the highest booking found over the whole week exceeds the host's maxJobs. A peak
// equal to maxJobs is still in order: with maxJobs 8, a peak of 8 is silent and 9 is logged.
void RsvTimeTbl_checkHost(RsvTimeTbl *tbl, const char *host) {
    const RsvMod *mod = RsvMod_get();
    if (tbl == nullptr || host == nullptr || mod->getHost == nullptr) return;
    const RsvHostView *rec = mod->getHost(host);
    if (rec == nullptr) return;
    ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, host);
    if (list == nullptr) return;
    // The address of peak travels in the walk's numeric slot argument, so peak must outlive the
    // walk. The window covers days 0 to 6 in full, and the 0 after it means that planners made by
    // the walk are not kept.
    int32_t peak = 0;
    ResPlannerList_walk(list, tbl, host, "0:0:0-6:24:0", 1, Rsv_peakSlot,
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(&peak)), 0, nullptr);
    if (peak > rec->maxJobs)
        vq_syslog(LOG_WARNING,
                  _i18n_msg_get(
                      vq_catd, 37, 6100,
                      "%s: host <%s> has been over-reserved by advance reservations, some jobs may not be "
                      "able to start.  Use qzbook(1) command to check the reservations\n"),
                  "RsvTimeTbl_checkHost", host);
}

// Works in two passes: first the hosts named by entries that the configuration no longer knows,
// then the booked peak of each host that has planners. Findings are only logged; entries and
// bookings stay as they are.
void RsvTimeTbl_checkEntries(RsvTimeTbl *tbl) {
    const RsvMod *mod = RsvMod_get();
    if (tbl == nullptr) return;
    if (mod->getHost == nullptr) {
        vqberrno = E_INTERNAL;
        return;
    }
    hashIter it;
    for (hashEnt *h = h_firstEnt_(&tbl->rsvTab, &it); h != nullptr; h = h_nextEnt_(&it)) {
        auto *ent = static_cast<RsvEnt *>(h->hData);
        for (int32_t i = 0; ent != nullptr && ent->alloc != nullptr && i < ent->numAlloc; i++) {
            const char *host = ent->alloc[i].hostName;
            if (host != nullptr && mod->getHost(host) == nullptr)
                vq_syslog(LOG_ERR,
                          _i18n_msg_get(vq_catd, 37, 6101,
                                        "%s: host <%s> reserved by reservation <%s> not longer exists. "
                                        "Configuration changed?"),
                          "RsvTimeTbl_checkEntries", host, ent->rsvId ? ent->rsvId : "");
        }
    }
    for (hashEnt *h = h_firstEnt_(&tbl->plannerTab, &it); h != nullptr; h = h_nextEnt_(&it))
        RsvTimeTbl_checkHost(tbl, h->keyname);
}

// Picks hosts in candidate order, books them and returns the number of allocations filled in. The
// first pass sizes the vector, the second fills it. With candidates of 4, 0, 4 and 4 slots and a
// minimum and maximum of 6, the first pass stops at sum 8 with n = 2, total becomes 6, and the
// hosts get 4 and 2 slots.
int32_t Rsv_alloc(RsvTimeTbl *tbl, int32_t numCands, ResAlloc *cands, const addRsvRequest *req, ResAlloc **alloc,
                  const char *) {
    *alloc = nullptr;
    if (tbl == nullptr || cands == nullptr || req == nullptr) return 0;
    // Just enough: the first candidates that together reach the minimum.
    int32_t n = 0;
    // Summed in 64 bits so that many large candidates cannot overflow the count.
    int64_t sum = 0;
    for (int32_t i = 0; i < numCands; i++) {
        if (cands[i].numSlots <= 0) continue;
        sum += cands[i].numSlots;
        n++;
        if (sum >= req->procRange.minNumProcs) break;
    }
    const int64_t total = std::min<int64_t>(sum, req->procRange.maxNumProcs);
    *alloc = ResAlloc_new(n);
    if (*alloc == nullptr) return 0;
    const int rec = (req->options & RSV_OPT_RECURRING) ? 1 : 0;
    int64_t booked = 0;
    int32_t k = 0;
    for (int32_t i = 0; i < numCands && booked < total && k < n; i++) {
        if (cands[i].hostName == nullptr) continue;
        ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, cands[i].hostName);
        if (cands[i].numSlots <= 0) continue;
        ResAlloc &a = (*alloc)[k++];
        // The name is copied because the candidates' names belong to the request, while the
        // allocation lives on in the entry.
        a.hostName = RsvMod_dup(cands[i].hostName);
        a.numSlots = static_cast<int32_t>(std::min<int64_t>(cands[i].numSlots, total - booked));
        a.usedSlots = 0;
        booked += a.numSlots;
        // The entry does not exist yet, so null is passed: a new reservation has no disabled days
        // to skip.
        if (list != nullptr)
            ResPlannerList_walk(list, tbl, a.hostName, req->timeWindow, rec, Rsv_bookSlot, a.numSlots, 1, nullptr);
    }
    return k;
}

// Takes the entry's slots out of the planners again. It reads the window, options and allocations,
// so it must run before RsvEnt_destroy, and once per booking, since it leaves the allocations in
// place.
void Rsv_dealloc(RsvTimeTbl *tbl, RsvEnt *ent) {
    if (tbl == nullptr || ent == nullptr) return;
    const int rec = (ent->options & RSV_OPT_RECURRING) ? 1 : 0;
    for (int32_t i = 0; ent->alloc != nullptr && i < ent->numAlloc; i++) {
        const ResAlloc &a = ent->alloc[i];
        if (a.hostName == nullptr) continue;
        ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, a.hostName);
        if (list != nullptr)
            ResPlannerList_walk(list, tbl, a.hostName, ent->timeWindow, rec, Rsv_unbookSlot, a.numSlots, 0, ent);
    }
}

// Returns a copy of the identifier that the caller must free, or null on failure. The request may
// be changed: a system reservation gets its slot limits overwritten.
char *RsvTimeTbl_addEntry(RsvTimeTbl *tbl, addRsvRequest *req) {
    if (logclass & (LC_ADVRSV | LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "RsvTimeTbl_addEntry");
    if (tbl == nullptr || req == nullptr) {
        vqberrno = E_INTERNAL;
        return nullptr;
    }
    // A description must stay on its line of the state file, a name in its
    // field.
    if ((req->description != nullptr && strpbrk(req->description, "\r\n") != nullptr) ||
        (req->name != nullptr && strpbrk(req->name, " \t\n\v\f\r") != nullptr)) {
        vqberrno = E_BAD_ARG;
        return nullptr;
    }
    // No planner shows a week ten years ahead: such a window is refused
    // here as by the request check.
    if ((req->options & RSV_OPT_RECURRING) == 0 && RsvTimeWindow_endsBeyondPlanners(req->timeWindow)) {
        vqberrno = E_BAD_TIME;
        return nullptr;
    }
    // One entry per identifier: a name that is taken is refused before
    // anything is searched or booked.
    if ((req->options & RSV_OPT_RSVNAME) && RsvTimeTbl_getEntry(tbl, req->rsvName) != nullptr) {
        vqberrno = E_NAME_EXISTS;
        return nullptr;
    }
    ResAlloc *cands = nullptr;
    int32_t avail = Rsv_searchCandidates(tbl, req, &cands, nullptr);
    if (avail < 0) return nullptr;
    // The candidates' names belong to the request: only the vector is ours.
    auto fail = [&cands](int err) -> char * {
        free(cands);
        vqberrno = err;
        return nullptr;
    };
    // Zero is tested on its own because a minimum of 0 would otherwise let an empty result
    // through.
    if (avail == 0 || avail < req->procRange.minNumProcs) return fail(E_NO_SLOTS);
    // A system reservation takes all slots found. This must precede Rsv_alloc, which stops at the
    // minimum and caps at the maximum.
    if (req->options & RSV_OPT_SYSTEM) req->procRange.minNumProcs = req->procRange.maxNumProcs = avail;
    char *id = RsvId_new(tbl, req);
    if (id == nullptr) return fail(E_TOO_MANY_IDS);
    RsvEnt *ent = RsvEnt_new(req->options, req->name, req->timeWindow);
    if (ent == nullptr) {
        free(id);
        return fail(E_NOMEM);
    }
    ent->rsvId = RsvMod_dup(id);
    ent->numAlloc = Rsv_alloc(tbl, req->numAskedHosts, cands, req, &ent->alloc, "just_enough");
    if (req->description != nullptr && req->description[0] != '\0') ent->description = RsvMod_dup(req->description);
    int isNew = 0;
    hashEnt *h = h_addEnt_(&tbl->rsvTab, ent->rsvId, &isNew);
    // Catches an identifier that is already in the table, including one not chosen by name and so
    // not checked above. The entry already there is left untouched; only the new booking is
    // undone, before the entry describing it is destroyed.
    if (h == nullptr || !isNew) {
        Rsv_dealloc(tbl, ent);
        RsvEnt_destroy(ent);
        free(ent);
        free(id);
        return fail(h == nullptr ? E_NOMEM : E_NAME_EXISTS);
    }
    h->hData = ent;
    free(cands);
    // A failed write is only logged, so the reservation stands even if the file could not be
    // replaced.
    RsvTimeTbl_logStat(tbl);
    return id;
}

// Returns 0 or the error number itself; vqberrno is not set here.
int RsvTimeTbl_removeEntry(RsvTimeTbl *tbl, const char *rsvId) {
    const RsvMod *mod = RsvMod_get();
    hashEnt *h = tbl != nullptr && rsvId != nullptr ? h_getEnt_(&tbl->rsvTab, rsvId) : nullptr;
    hashTable *names = mod->getNameTable != nullptr ? mod->getNameTable() : nullptr;
    if (h == nullptr) return E_BAD_RSVID;
    auto *ent = static_cast<RsvEnt *>(h->hData);
    Rsv_dealloc(tbl, ent);
    // Done while the entry still exists, because rsvId may be the entry's own string; from
    // RsvEnt_destroy on it must not be used.
    RsvTimeTbl_removeNameEntry(names, rsvId);
    RsvEnt_destroy(ent);
    free(ent);
    h_rmEnt_(&tbl->rsvTab, h);
    // Written after the hash entry is gone, so that the new file no longer lists the reservation.
    RsvTimeTbl_logStat(tbl);
    return 0;
}
