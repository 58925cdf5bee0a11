/*
 * Checks and applies changes to existing reservations: a new time window, other fields, added
 * hosts, and the active state. Bookings live in planner lists per host, and the work is done by
 * taking slots out of a window, measuring the peak that others leave there and booking the result
 * through walk. A scratch table with one reservation and its hosts' planners can be made with
 * Rsv_dupTimeTbl4CurrRsv and must be released with RsvTimeTbl_freeTmpTable, since its record
 * shares memory with the original. Adding hosts runs from Rsv_searchCandidates, which measures
 * free slots, to Rsv_reallocwithAddHosts, which books them and replaces the allocation vector.
 */
#include "batch/rsv/rsv_modify.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/clock.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_module.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_state.h"
#include "batch/rsv/rsv_table.h"
#include "batch/rsv/rsv_time.h"

namespace {

const int E_BAD_HOST = 23;
const int E_INTERNAL = 52;
const int E_NOMEM = 55;
const int E_NO_SLOTS = 190;
const int E_BAD_RSVID = 191;
const int E_BAD_ADRSVID = 311;

// This maxJobs value stands for a host without a job limit; capacityOf then falls back on the
// number of cpus.
const int32_t kUnlimited = INT32_MAX;

void enteringRoutine(const char *name) {
    if (logclass & (LC_TRACE | LC_ADVRSV)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", name);
}

// Stores the error and gives the -1 that callers return, so that both happen in one statement.
int fail(int err) {
    vqberrno = err;
    return -1;
}

int recurringOf(int32_t options) { return (options & RSV_OPT_RECURRING) ? 1 : 0; }

// Applies op with amount to the host's planners over the window.
void walk(RsvTimeTbl *tbl, const char *host, const char *window, int recurring, RSV_SLOT_OP_T op, int64_t amount,
          int keep, const RsvEnt *ent) {
    ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, host);
    if (list != nullptr) ResPlannerList_walk(list, tbl, host, window, recurring, op, amount, keep, ent);
}

// The largest number of slots reserved on the host in the window.
int32_t peakOf(RsvTimeTbl *tbl, const char *host, const char *window, int recurring, const RsvEnt *ent) {
    int32_t peak = 0;
    ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, host);
    // The walk carries one integer argument, so for Rsv_peakSlot it holds the address of peak,
    // through which the result comes back. A host without a planner list leaves the peak at 0.
    if (list != nullptr)
        ResPlannerList_walk(list, tbl, host, window, recurring, Rsv_peakSlot,
                            static_cast<int64_t>(reinterpret_cast<intptr_t>(&peak)), 0, ent);
    return peak;
}

// With 16 cpus, a maxJobs of 4 gives 4 and an unlimited maxJobs gives 16.
int32_t capacityOf(const RsvHostView *h) { return h->maxJobs == kUnlimited ? h->numCpus : h->maxJobs; }

ResPlanner *copyPlanner(const ResPlanner *p) {
    auto *c = static_cast<ResPlanner *>(RsvMod_calloc(1, sizeof(ResPlanner), "Rsv_dupTimeTbl4CurrRsv"));
    if (c == nullptr) return nullptr;
    // The week, the slots and the title are copied but not the list links, which belong to the
    // source list; the copy gets its own when it is inserted.
    memcpy(c->week, p->week, sizeof c->week);
    memcpy(c->slots, p->slots, sizeof c->slots);
    c->title = RsvMod_dup(p->title);
    return c;
}

// Takes a void pointer so that it can also serve as the release callback of a planner hash table.
void freePlannerList(void *l) {
    listDestroy(static_cast<namedList *>(l), [](void *p) { ResPlanner_free(static_cast<ResPlanner *>(p)); });
}

void setBit(int32_t *options, int32_t bit, bool on) {
    if (on)
        *options |= bit;
    else
        *options &= ~bit;
}

void replaceText(char **field, const char *text) {
    // The old text goes first, so the new text must not point into the field being replaced.
    free(*field);
    *field = RsvMod_dup(text);
}

}  // namespace

int Rsv_dupTimeTbl4CurrRsv(RsvTimeTbl *tbl, RsvEnt *ent, RsvTimeTbl *tmp) {
    // A return of -1 further down leaves in tmp what was already added; the caller still has to
    // release the table.
    if (tbl == nullptr || ent == nullptr || tmp == nullptr || ent->rsvId == nullptr) return -1;
    if (h_getEnt_(&tmp->rsvTab, ent->rsvId) != nullptr) {
        if (logclass & LC_ADVRSV)
            vq_syslog(LOG_DEBUG, "%s: The rsvID <%s> is already in duplicated TimeTable", "Rsv_dupTimeTbl4CurrRsv",
                      ent->rsvId);
        return -1;
    }
    auto *copy = static_cast<RsvEnt *>(RsvMod_calloc(1, sizeof(RsvEnt), "Rsv_dupTimeTbl4CurrRsv"));
    if (copy == nullptr) return -1;
    // This copy is shallow: the texts and the allocation vector still belong to ent. They must
    // outlive any use of the copy and must not be freed through it. The planners below are real
    // copies, so booking in tmp leaves those of tbl alone.
    memcpy(copy, ent, sizeof(RsvEnt));
    hashEnt *e = h_addEnt_(&tmp->rsvTab, ent->rsvId, nullptr);
    if (e == nullptr) {
        free(copy);
        return -1;
    }
    e->hData = copy;
    for (int32_t i = 0; ent->alloc != nullptr && i < ent->numAlloc; i++) {
        const char *host = ent->alloc[i].hostName;
        ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, host);
        if (list == nullptr) return -1;
        // Outdated planners are dropped from the source list itself, so this call changes tbl as
        // well.
        ResPlannerList_trimOutdatedPlanners(list);
        // A host that appears twice in the allocation fails here on its second turn.
        if (h_getEnt_(&tmp->plannerTab, host) != nullptr) return -1;
        ResPlannerList *dup = listCreate(list->name);
        bool ok = dup != nullptr;
        for (listEntry *p = ok ? list->forw : nullptr; ok && p != list; p = p->forw) {
            ResPlanner *c = copyPlanner(static_cast<ResPlanner *>(p));
            ok = c != nullptr && listInsertEntryAtBack(dup, c) == 0;
            // A planner that did not get into the list is freed on its own; those already in it go
            // with the list below.
            if (!ok) ResPlanner_free(c);
        }
        if (!ok) {
            if (dup != nullptr) freePlannerList(dup);
            if (logclass & LC_ADVRSV)
                vq_syslog(LOG_DEBUG, "%s: cannot duplicate the planner list of  <%s>", "Rsv_dupTimeTbl4CurrRsv",
                          host);
            return -1;
        }
        hashEnt *h = h_addEnt_(&tmp->plannerTab, host, nullptr);
        if (h == nullptr) {
            freePlannerList(dup);
            return -1;
        }
        h->hData = dup;
        RsvTimeTbl_indexPlanners(tmp, host);
    }
    return 0;
}

void RsvTimeTbl_freeTmpTable(RsvTimeTbl *tmp) {
    if (tmp == nullptr) return;
    // The planner lists are copies and are released whole. The reservation records get a plain
    // free instead of RsvEnt_destroy, which would release texts that the original entry still
    // uses.
    h_freeTab_(&tmp->plannerTab, freePlannerList);
    h_freeTab_(&tmp->rsvTab, free);  // the records only
    h_freeRefTab_(&tmp->plannerIdx);
    free(tmp->stateFile);
    free(tmp->idFile);
    free(tmp);
}

int Rsv_chkupdRsv4NewTimeWindow(RsvTimeTbl *tbl, RsvEnt *ent, const char *window, int update) {
    enteringRoutine("Rsv_chkupdRsv4NewTimeWindow");
    if (tbl == nullptr || ent == nullptr || window == nullptr) return fail(E_INTERNAL);
    const int rec = recurringOf(ent->options);
    const RsvMod *mod = RsvMod_get();
    int32_t n = ent->alloc != nullptr ? ent->numAlloc : 0;
    int err = 0;
    int32_t done = 0;  // hosts whose slots left the current window
    for (int32_t i = 0; i < n && err == 0; i++) {
        const ResAlloc &a = ent->alloc[i];
        // The reservation's own slots leave the current window before the new one is measured;
        // otherwise they would count against it where the two overlap. With maxJobs 8, 6 own slots
        // and 1 of others, the peak is 1 and 7 free slots are enough; with the own slots left in,
        // the peak would be 7 and the check would fail.
        walk(tbl, a.hostName, ent->timeWindow, rec, Rsv_unbookSlot, a.numSlots, 0, ent);
        // Counted before the host is looked up, so that a failure on this very host also gives its
        // slots back.
        done = i + 1;
        const RsvHostView *host = mod->getHost != nullptr ? mod->getHost(a.hostName) : nullptr;
        if (host == nullptr) {
            err = E_BAD_HOST;
            break;
        }
        int32_t peak = peakOf(tbl, a.hostName, window, rec, ent);
        // A system reservation shares its hosts with no other, so a single slot booked in the
        // window is enough to refuse it.
        if ((ent->options & RSV_OPT_SYSTEM) && peak > 0) err = E_NO_SLOTS;
        else if (static_cast<int64_t>(host->maxJobs) - peak < a.numSlots) err = E_NO_SLOTS;
    }
    if (err != 0) {
        // The slots go back where they were: the entry keeps its booking.
        for (int32_t i = 0; i < done; i++)
            walk(tbl, ent->alloc[i].hostName, ent->timeWindow, rec, Rsv_bookSlot, ent->alloc[i].numSlots, 1, ent);
        return fail(err);
    }
    // Without update, a successful check leaves the slots out of both windows, so the planners of
    // tbl are changed either way. The entry's timeWindow text is not changed here.
    if (update) {
        for (int32_t i = 0; i < n; i++)
            walk(tbl, ent->alloc[i].hostName, window, rec, Rsv_bookSlot, ent->alloc[i].numSlots, 1, ent);
    }
    return 0;
}

int32_t Rsv_getMaxAvailonHost(RsvTimeTbl *tbl, const char *host, const char *window, int recurring,
                              const RsvEnt *ent) {
    const RsvMod *mod = RsvMod_get();
    if (tbl == nullptr || host == nullptr || mod->getHost == nullptr) return 0;
    const RsvHostView *h = mod->getHost(host);
    if (h == nullptr) return 0;
    // The planner list of the official name exists from here on.
    char *official = mod->getHostName != nullptr ? mod->getHostName(host) : nullptr;
    RsvTimeTbl_getPlannerList(tbl, official != nullptr ? official : host);
    // The name from getHostName is an allocated copy that the caller has to free.
    free(official);
    int32_t peak = peakOf(tbl, host, window, recurring, ent);
    // The result can be negative when more is booked than the capacity: capacity 8 gives 5 for a
    // peak of 3, but -2 for a peak of 10.
    return capacityOf(h) - peak;
}

void RsvEnt_updateWithMod(RsvEnt *ent, const modRsvRequest *req) {
    enteringRoutine("RsvEnt_updateWithMod");
    if (ent == nullptr || req == nullptr) return;
    const int32_t r = req->options;
    // The request's option bits say which fields it brings. The same bit is set or cleared in the
    // entry, so its options show what the latest modification contained. The user and group bits
    // belong to the name and are replaced together with it.
    if (r & 0x40000) {
        replaceText(&ent->name, req->name);
        ent->options |= 0x40000;
        ent->options &= ~(RSV_OPT_USER | RSV_OPT_GROUP);
        ent->options |= r & (RSV_OPT_USER | RSV_OPT_GROUP);
    } else {
        ent->options &= ~0x40000;
    }
    if (r & 0x10000) {
        replaceText(&ent->timeWindow, req->timeWindow);
        // The duration has to follow the window, because RsvEnt_getNextInstance adds the stored
        // value to the begin to get the end.
        ent->duration = RsvTimeWindow_getDuration(ent->timeWindow);
        ent->options |= 0x10000;
    } else {
        ent->options &= ~0x10000;
    }
    if (r & 0x20000) {
        ent->options |= 0x20000;
        // Bit 0x100 and RSV_OPT_OPEN exclude each other, so setting one clears the other. Without
        // 0x20000 in the request both stay as they are.
        if (r & 0x100) {
            ent->options &= ~RSV_OPT_OPEN;
            ent->options |= 0x100;
        } else {
            ent->options &= ~0x100;
            ent->options |= RSV_OPT_OPEN;
        }
    } else {
        ent->options &= ~0x20000;
    }
    // A description that would end the state line is not taken.
    if ((r & 0x8000) && (req->description == nullptr || strpbrk(req->description, "\r\n") == nullptr))
        replaceText(&ent->description, req->description);
    // These bits simply mirror the request: one that is absent from it is cleared in the entry.
    for (int32_t bit : {0x1000, 0x2000, 0x4000}) setBit(&ent->options, bit, (r & bit) != 0);
}

int32_t Rsv_searchCandidates(RsvTimeTbl *tbl, addRsvRequest *req, ResAlloc **candidates, const RsvEnt *ent) {
    enteringRoutine("RsvTimeTbl_addEntry");
    if (tbl == nullptr || req == nullptr || candidates == nullptr) return fail(E_INTERNAL);
    const int32_t n = req->askedHosts != nullptr && req->numAskedHosts > 0 ? req->numAskedHosts : 0;
    *candidates = nullptr;
    // No asked hosts is not an error: the total is 0 and the candidates stay null.
    if (n == 0) return 0;
    *candidates = ResAlloc_new(n);
    if (*candidates == nullptr) return fail(E_NOMEM);
    const RsvMod *mod = RsvMod_get();
    const int rec = recurringOf(req->options);
    int64_t total = 0;
    for (int32_t i = 0; i < n; i++) {
        // Candidates keep the positions of the asked hosts. A host that cannot be resolved leaves
        // its element in place and adds nothing to the total.
        ResAlloc &c = (*candidates)[i];
        if (req->askedHosts[i] == nullptr) continue;
        RsvTimeTbl_getPlannerList(tbl, req->askedHosts[i]);
        char *official = mod->getHostName != nullptr ? mod->getHostName(req->askedHosts[i]) : nullptr;
        if (official == nullptr) continue;
        // The request and the candidate share the official name.
        free(req->askedHosts[i]);
        req->askedHosts[i] = official;
        c.hostName = official;
        const RsvHostView *host = mod->getHost != nullptr ? mod->getHost(official) : nullptr;
        if (host == nullptr) continue;
        c.numSlots = capacityOf(host);
        int32_t peak = peakOf(tbl, official, req->timeWindow, rec, ent);
        if (peak > 0 && (req->options & RSV_OPT_SYSTEM)) {
            // One occupied host ends the whole search for a system reservation. Just the vector is
            // freed, since the names in it belong to the request.
            free(*candidates);
            *candidates = nullptr;
            return fail(E_NO_SLOTS);
        }
        // What is free is the capacity less the peak, but not below 0: capacity 8 gives 5 for a
        // peak of 3 and 0 for a peak of 10.
        c.numSlots = peak > c.numSlots ? 0 : c.numSlots - peak;
        // No host offers more than the whole minimum asked for: 5 free slots count as 4 when the
        // minimum is 4.
        if (req->procRange.minNumProcs > 0) c.numSlots = std::min(c.numSlots, req->procRange.minNumProcs);
        total += c.numSlots;
    }
    // The sum is kept in 64 bits and cut to the largest int32_t, so many large hosts cannot turn
    // it negative and make it look like a failure.
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

int RsvTimeTbl_modEntrywithAddHosts(RsvTimeTbl *tbl, modRsvRequest *req) {
    enteringRoutine("RsvTimeTbl_modEntrywithAddHosts");
    if (tbl == nullptr || req == nullptr) return fail(E_INTERNAL);
    RsvEnt *ent = RsvTimeTbl_getEntry(tbl, req->rsvId);
    if (ent == nullptr) {
        vq_syslog(LOG_DEBUG, "%s: reservation <%s> is not found", "RsvTimeTbl_modEntrywithAddHosts",
                  req->rsvId ? req->rsvId : "");
        return fail(E_BAD_ADRSVID);
    }
    ResAlloc *cands = nullptr;
    int32_t total = Rsv_searchCandidates(tbl, req, &cands, ent);
    // The search has already stored its error number.
    if (total < 0) return -1;
    if (total < req->procRange.minNumProcs) {
        free(cands);  // the names belong to the request
        return fail(E_NO_SLOTS);
    }
    // With no asked hosts and a minimum of 0, cands is null and the call hands back the current
    // host count.
    ent->numAlloc = Rsv_reallocwithAddHosts(tbl, req->numAskedHosts, cands, req, ent, "just_enough");
    free(cands);
    return 0;
}

int32_t Rsv_reallocwithAddHosts(RsvTimeTbl *tbl, int32_t numCands, ResAlloc *cands, modRsvRequest *req,
                                RsvEnt *ent, const char *) {
    enteringRoutine("Rsv_reallocwithAddHosts");
    if (tbl == nullptr || cands == nullptr || req == nullptr || ent == nullptr) return ent ? ent->numAlloc : 0;
    const int32_t old = ent->alloc != nullptr && ent->numAlloc > 0 ? ent->numAlloc : 0;
    const int rec = recurringOf(req->options);
    // Each old host's position among the candidates, or -1.
    std::vector<int32_t> taken(static_cast<size_t>(old), -1);
    // The old hosts by name, to find a candidate's place without a scan.
    hashTable byName{};
    // The table gets a size of at least 1, even for an entry that has no hosts yet.
    h_initTab_(&byName, old > 0 ? old : 1);
    for (int32_t j = 0; j < old; j++) {
        int isNew = 0;
        hashEnt *h = h_addEnt_(&byName, ent->alloc[j].hostName ? ent->alloc[j].hostName : "", &isNew);
        // The position is stored plus 1, so that position 0 does not look like an empty entry; the
        // lookup below takes the 1 off. A repeated name keeps its first position.
        if (h != nullptr && isNew) h->hData = reinterpret_cast<void *>(static_cast<intptr_t>(j + 1));
    }
    int64_t sum = 0;
    int32_t newHosts = 0;
    // In a candidate, usedSlots is no count of slots: it holds the host's position in the entry's
    // old vector, or -1 for a host that is new to the entry.
    for (int32_t i = 0; i < numCands; i++) cands[i].usedSlots = -1;
    for (int32_t i = 0; i < numCands; i++) {
        ResAlloc &c = cands[i];
        if (c.numSlots <= 0 || c.hostName == nullptr) continue;
        hashEnt *h = h_getEnt_(&byName, c.hostName);
        if (h != nullptr) {
            int32_t j = static_cast<int32_t>(reinterpret_cast<intptr_t>(h->hData)) - 1;
            if (taken[static_cast<size_t>(j)] >= 0) {
                // A host asked twice counts once: its old slots leave once.
                c.numSlots = 0;
                continue;
            }
            taken[static_cast<size_t>(j)] = i;
            c.usedSlots = j;
            // The old booking is taken out because the second pass books old and added slots as
            // one amount: a host with 4 slots that gains 2 loses 4 here and gets 6 there.
            walk(tbl, c.hostName, req->timeWindow, rec, Rsv_unbookSlot, ent->alloc[j].numSlots, 1, ent);
        } else {
            newHosts++;
        }
        sum += c.numSlots;
        // Choosing stops once the minimum is covered. Candidates beyond this point were not
        // matched against the old hosts, and the second pass does not get to them, since it ends
        // when sum is booked.
        if (sum >= req->procRange.minNumProcs) break;
    }
    h_freeRefTab_(&byName);
    // With a minimum of 4, two candidates of 3 slots give a sum of 6; a maximum of 5 cuts it to 5,
    // and the second pass takes 3 from the first and 2 from the second.
    sum = std::min<int64_t>(sum, req->procRange.maxNumProcs);

    // This is the upper bound of the new vector; k counts the elements really filled and becomes
    // numAlloc.
    const int32_t count = old + newHosts;
    ResAlloc *vec = ResAlloc_new(count);
    if (vec == nullptr) return old;
    int32_t k = 0;
    int64_t booked = 0;
    for (int32_t i = 0; i < numCands && booked < sum && k < count; i++) {
        ResAlloc &c = cands[i];
        if (c.hostName == nullptr) continue;
        RsvTimeTbl_getPlannerList(tbl, c.hostName);
        if (c.numSlots <= 0) continue;
        int32_t take = static_cast<int32_t>(std::min<int64_t>(c.numSlots, sum - booked));
        c.numSlots = take;
        booked += take;
        ResAlloc &r = vec[k++];
        r.hostName = RsvMod_dup(c.hostName);
        if (c.usedSlots >= 0) {
            const ResAlloc &o = ent->alloc[c.usedSlots];
            // A host already in the entry keeps its slots and gains the new ones, and its use
            // counters carry over so that running jobs stay accounted for.
            r.numSlots = take + o.numSlots;
            r.usedSlots = o.usedSlots;
            r.usedSlots2 = o.usedSlots2;
        } else {
            r.numSlots = take;
        }
        walk(tbl, r.hostName, req->timeWindow, rec, Rsv_bookSlot, r.numSlots, 1, ent);
    }
    // Old hosts that no candidate matched move over unchanged. Their bookings were not taken out
    // above, so nothing is booked for them here.
    for (int32_t j = 0; j < old && k < count; j++) {
        if (taken[static_cast<size_t>(j)] >= 0) continue;
        ResAlloc &r = vec[k++];
        r.hostName = RsvMod_dup(ent->alloc[j].hostName);
        r.numSlots = ent->alloc[j].numSlots;
        r.usedSlots = ent->alloc[j].usedSlots;
        r.usedSlots2 = ent->alloc[j].usedSlots2;
    }
    // The new vector has its own copies of the host names, so the old one can go entirely.
    // Pointers into the former ent->alloc are invalid from here on.
    RsvEnt_freeAllocVector(ent->numAlloc, ent->alloc);
    ent->alloc = vec;
    ent->numAlloc = k;
    return k;
}

ResAlloc *RsvEnt_DupAllocVector(const RsvEnt *ent) {
    if (ent == nullptr || ent->numAlloc <= 0 || ent->alloc == nullptr) return nullptr;
    auto *v = static_cast<ResAlloc *>(RsvMod_calloc(ent->numAlloc, sizeof(ResAlloc), "RsvEnt_DupAllocVector"));
    if (v == nullptr) return nullptr;
    for (int32_t i = 0; i < ent->numAlloc; i++) {
        v[i] = ent->alloc[i];
        // The structure copy above also took over the name pointer; it is replaced so that the two
        // vectors do not free the same text.
        v[i].hostName = RsvMod_dup(ent->alloc[i].hostName);
    }
    return v;
}

int isRsvActive(const RsvEnt *ent) { return ent != nullptr && ent->state == RSVENT_STATE_ACTIVE ? 1 : 0; }

void setRsvActive(RsvTimeTbl *tbl, RsvEnt *ent) {
    if (ent == nullptr) return;
    ent->state = RSVENT_STATE_ACTIVE;
    // A second call while the reservation is active keeps the first start time, from which
    // fillRsvFinishLog measures the duration, and does not log the state again.
    if (ent->activeSince == 0) {
        ent->activeSince = vq_time_();
        RsvTimeTbl_logStat(tbl);
    }
}

void setRsvInactive(RsvTimeTbl *tbl, RsvEnt *ent) {
    if (ent == nullptr) return;
    ent->state = RSVENT_STATE_INACTIVE;
    // The state is logged just when an active period ends. Clearing the start time loses its
    // length, so a finish record that needs it must be filled first.
    if (ent->activeSince != 0) {
        ent->activeSince = 0;
        RsvTimeTbl_logStat(tbl);
    }
}

void RsvTimeTbl_addNameEntry(hashTable *names, const char *name) {
    if (logclass & LC_ADVRSV)
        vq_syslog(LOG_DEBUG, "%s: Entering this routine... ( rsvId: <%s> )", "RsvTimeTbl_addNameEntry",
                  name ? name : "NULL");
    if (names == nullptr || name == nullptr) return;
    RsvEnt *ent = RsvEnt_new(RSV_OPT_RSVNAME, name, "");
    if (ent == nullptr) return;
    // A name entry uses its name as the reservation id as well, and is complete before it goes
    // into the table.
    ent->rsvId = RsvMod_dup(name);
    int isNew = 0;
    hashEnt *h = h_addEnt_(names, name, &isNew);
    if (h == nullptr) {
        // RsvEnt_destroy releases what the entry owns but not the entry itself, hence the free
        // after it.
        RsvEnt_destroy(ent);
        free(ent);
        return;
    }
    // A name added again takes over the existing hash entry; the old record is released first, or
    // it would leak.
    if (!isNew && h->hData != nullptr) {
        RsvEnt_destroy(static_cast<RsvEnt *>(h->hData));
        free(h->hData);
    }
    h->hData = ent;
}

int RsvTimeTbl_removeNameEntry(hashTable *names, const char *name) {
    // A missing or empty table counts as nothing to remove and gives 0, while a name not found in
    // a filled table gives 191.
    if (names == nullptr || name == nullptr || names->slotPtr == nullptr || h_TabEmpty_(names)) return 0;
    if (logclass & LC_ADVRSV)
        vq_syslog(LOG_DEBUG, "%s: remove rsvId <%s> from rsvNameTbl", "RsvTimeTbl_removeNameEntry", name);
    hashEnt *h = h_getEnt_(names, name);
    if (h == nullptr) return E_BAD_RSVID;
    auto *ent = static_cast<RsvEnt *>(h->hData);
    // A name that jobs still use stays in the table, yet the result is 0, so 0 does not prove that
    // the name is gone.
    if (ent != nullptr && ent->numRsvJobs != 0) return 0;
    RsvEnt_destroy(ent);
    free(ent);
    h_rmEnt_(names, h);
    return 0;
}
