/*
 * Turns entries of the reservation time table into records that own their texts: the information
 * reply, and the finish record of one reservation. The reply is built in two walks over the table,
 * one to count and one to fill, with host and job details fetched through the hooks of RsvMod_get.
 * Counts are kept in step with the filled part, so after a failure RsvInfoReply_destroy can
 * release what exists. The remaining functions mark a job's reservation state and format an add
 * request as text.
 */
#include "batch/rsv/rsv_info.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/runtime/clock.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/events/rsv_finish.h"
#include "batch/rsv/rsv_disabled.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_instance.h"
#include "batch/rsv/rsv_module.h"
#include "batch/rsv/rsv_table.h"

namespace {

const int E_NOMEM = 55;
// Job status bits of a job that has started.
const int32_t kStarted = 0x02 | 0x04 | 0x08 | 0x10;

// Nulling the pointer makes a second release of the same field harmless, since free does nothing
// on null.
void release(char **p) {
    free(*p);
    *p = nullptr;
}

}  // namespace

int RsvTimeTbl_ToRsvInfoReply(RsvTimeTbl *tbl, rsvInfoReply *reply) {
    // Unlike the later failures, this one leaves the reply unwritten.
    if (tbl == nullptr || reply == nullptr) return 52;
    reply->numRsvs = 0;
    reply->rsvInfo = nullptr;
    int count = 0;
    hashIter it;
    // The vector is allocated once, so its length is needed first. An empty table ends with 0 and
    // a null vector.
    for (hashEnt *e = h_firstEnt_(&tbl->rsvTab, &it); e != nullptr; e = h_nextEnt_(&it)) count++;
    if (count == 0) return 0;
    reply->rsvInfo =
        static_cast<rsvInfoEnt *>(RsvMod_calloc(count, sizeof(rsvInfoEnt), "RsvTimeTbl_ToRsvInfoReply"));
    if (reply->rsvInfo == nullptr) return E_NOMEM;
    const RsvMod *mod = RsvMod_get();
    int i = 0;
    for (hashEnt *e = h_firstEnt_(&tbl->rsvTab, &it); e != nullptr && i < count; e = h_nextEnt_(&it), i++) {
        const auto *ent = static_cast<const RsvEnt *>(e->hData);
        rsvInfoEnt &info = reply->rsvInfo[i];
        // The entry is counted before it is filled, so that RsvInfoReply_destroy also reaches an
        // entry whose filling stopped halfway.
        reply->numRsvs = i + 1;
        info.options = ent->options;
        info.rsvId = RsvMod_dup(e->keyname);
        info.name = RsvMod_dup(ent->name);
        // An '@' in the id marks the reservation as remote: its jobs are left out, and hosts
        // without a record here keep their own names.
        const bool remote = ent->rsvId != nullptr && strchr(ent->rsvId, '@') != nullptr;
        const int32_t nAlloc = ent->alloc != nullptr && ent->numAlloc > 0 ? ent->numAlloc : 0;
        info.numRsvHosts = nAlloc;
        if (nAlloc > 0) {
            info.rsvHosts = static_cast<hostRsvInfoEnt *>(
                RsvMod_calloc(nAlloc, sizeof(hostRsvInfoEnt), "RsvTimeTbl_ToRsvInfoReply"));
            if (info.rsvHosts == nullptr) {
                info.numRsvHosts = 0;
                return E_NOMEM;
            }
        }
        info.numRsvJobs = remote || ent->numRsvJobs < 0 ? 0 : ent->numRsvJobs;
        if (info.numRsvJobs > 0) {
            info.jobIds = static_cast<int64_t *>(RsvMod_calloc(info.numRsvJobs, 8, "RsvTimeTbl_ToRsvInfoReply"));
            info.jobStatus = static_cast<int32_t *>(RsvMod_calloc(info.numRsvJobs, 4, "RsvTimeTbl_ToRsvInfoReply"));
            // One of the two vectors may exist when the other failed. It stays in the entry, where
            // RsvInfoReply_destroy frees it whatever the job count says.
            if (info.jobIds == nullptr || info.jobStatus == nullptr) {
                info.numRsvJobs = 0;
                return E_NOMEM;
            }
        }
        // The reserved hosts by their host record, to find a job's hosts by;
        // the first allocation of a record counts.
        std::unordered_map<const RsvHostView *, int32_t> known;
        for (int32_t j = 0; j < nAlloc; j++) {
            const ResAlloc &a = ent->alloc[j];
            hostRsvInfoEnt &h = info.rsvHosts[j];
            const RsvHostView *host = mod->getHost != nullptr ? mod->getHost(a.hostName) : nullptr;
            if (host != nullptr) {
                h.host = RsvMod_dup(a.hostName);
                h.hostCpus = host->numCpus;
                h.hostMaxJobs = host->maxJobs;
                known.emplace(host, j);
            } else {
                // A host of a local reservation that has no record any longer is reported under
                // this fixed name, and its cpu and job limits are not filled in.
                h.host = RsvMod_dup(remote ? a.hostName : "lost_and_found");
            }
            h.numRsvProcs = a.numSlots;
            h.numUsedProcs = a.usedSlots + a.usedSlots2;
            h.numJobSlots = 0;
        }
        if (ent->rsvJobs != nullptr) {
            int k = 0;
            // The list is circular and ends at its head. The bound on k keeps a list longer than
            // numRsvJobs from writing past the two vectors; for a remote reservation the bound is
            // 0 and nothing is read.
            for (listEntry *n = ent->rsvJobs->forw; n != ent->rsvJobs && k < info.numRsvJobs; n = n->forw, k++) {
                int64_t jobId = static_cast<RsvJobNode *>(n)->jobId;
                info.jobIds[k] = jobId;
                const RsvJobView *job = mod->getJob != nullptr ? mod->getJob(jobId) : nullptr;
                // The job keeps its place and its id, but gets no status; k still advances.
                if (job == nullptr) continue;
                info.jobStatus[k] = job->status;
                if (!(job->status & kStarted) || job->execHosts == nullptr) continue;
                // An execution host adds one slot per appearance: a job that lists the same
                // reserved host three times raises its numJobSlots by 3.
                for (int32_t x = 0; x < job->numExecHosts; x++) {
                    auto at = known.find(job->execHosts[x]);
                    if (job->execHosts[x] != nullptr && at != known.end()) info.rsvHosts[at->second].numJobSlots++;
                }
            }
        }
        info.timeWindow = RsvMod_dup(ent->timeWindow);
        const namedList *dl = ent->disabledDurations;
        if (dl != nullptr && dl->numEnts > 0) {
            // The extra element stays null and ends the vector, which carries no count of its own:
            // 3 durations take 4 pointers.
            info.disabledDurations = static_cast<char **>(calloc(static_cast<size_t>(dl->numEnts) + 1, sizeof(char *)));
            if (info.disabledDurations == nullptr) {
                vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "RsvTimeTbl_ToRsvInfoReply",
                          "calloc");
                return E_NOMEM;
            }
            int d = 0;
            for (listEntry *n = dl->forw; n != dl && d < dl->numEnts; n = n->forw) {
                const auto *dd = static_cast<const RsvDisableDuration *>(n);
                char *text = nullptr;
                setCalendarDayDuration(&dd->start, &dd->end, &text);
                // d advances just for a text that was made. A null in the middle would end the
                // walk in RsvInfoEnt_destroy early and leak the texts behind it.
                if (text != nullptr) info.disabledDurations[d++] = text;
            }
        }
        if (ent->description != nullptr) info.description = RsvMod_dup(ent->description);
        if (ent->nextInstance != nullptr) info.nextInstance = RsvMod_dup(ent->nextInstance);
        info.state = ent->state;
        // The creator is a fixed array that may be filled to its last byte, so its length is
        // bounded before it is copied as a string.
        std::string creator(ent->creator, strnlen(ent->creator, sizeof ent->creator));
        info.creator = RsvMod_dup(creator.c_str());
    }
    return 0;
}

void RsvInfoEnt_destroy(rsvInfoEnt *ent) {
    if (ent == nullptr) {
        if (logclass & (LC_RESOURCE | LC_TRACE))
            vq_syslog(LOG_DEBUG, "%s: input parameters are NULL", "RsvInfoEnt_destroy");
        return;
    }
    release(&ent->rsvId);
    release(&ent->name);
    for (int32_t i = 0; ent->rsvHosts != nullptr && i < ent->numRsvHosts; i++) release(&ent->rsvHosts[i].host);
    free(ent->rsvHosts);
    ent->rsvHosts = nullptr;
    release(&ent->timeWindow);
    if (ent->disabledDurations != nullptr) {
        for (char **p = ent->disabledDurations; *p != nullptr; p++) free(*p);
        free(ent->disabledDurations);
        ent->disabledDurations = nullptr;
    }
    release(&ent->description);
    release(&ent->nextInstance);
    release(&ent->creator);
}

void RsvInfoReply_destroy(rsvInfoReply *reply) {
    if (reply == nullptr) return;
    if (reply->numRsvs > 0 && reply->rsvInfo != nullptr) {
        for (int32_t i = 0; i < reply->numRsvs; i++) {
            RsvInfoEnt_destroy(&reply->rsvInfo[i]);
            // RsvInfoEnt_destroy leaves these two vectors alone, so they are freed here, before
            // the vector that holds the entries goes.
            free(reply->rsvInfo[i].jobStatus);
            free(reply->rsvInfo[i].jobIds);
        }
    }
    free(reply->rsvInfo);
    reply->rsvInfo = nullptr;
    reply->numRsvs = 0;
}

int fillRsvFinishLog(rsvFinishLog *rec, RsvTimeTbl *tbl, const char *rsvId) {
    if (rec == nullptr || tbl == nullptr || rsvId == nullptr) return -1;
    const RsvEnt *ent = RsvTimeTbl_getEntry(tbl, rsvId);
    if (ent == nullptr) return -1;
    // The allocation copy is made before the record is touched, so a return of -1 leaves the
    // record as it was.
    rsvRes *alloc = nullptr;
    const int32_t n = ent->alloc != nullptr && ent->numAlloc > 0 ? ent->numAlloc : 0;
    if (n > 0) {
        alloc = static_cast<rsvRes *>(RsvMod_calloc(n, sizeof(rsvRes), "fillRsvFinishLog"));
        if (alloc == nullptr) return -1;
        for (int32_t i = 0; i < n; i++) {
            alloc[i].resName = RsvMod_dup(ent->alloc[i].hostName);
            alloc[i].count = ent->alloc[i].numSlots;
        }
    }
    // The fields are overwritten without being freed, so the record must not own anything on
    // entry.
    rec->numReses = n;
    rec->alloc = alloc;
    rec->rsvReqTime = ent->creationTime;
    rec->options = ent->options;
    rec->uid = ent->uid;
    rec->rsvId = RsvMod_dup(rsvId);
    rec->name = RsvMod_dup(ent->name);
    rec->timeWindow = RsvMod_dup(ent->timeWindow);
    rec->duration = 0;
    // The time in use runs from activation to now, but not past the end of the instance that was
    // running at activation. Active since 1000 with an end at 4600, the duration is 2000 at time
    // 3000 and 3600 at time 5000. A reservation that is not active gets 0, so the record has to be
    // filled before setRsvInactive clears activeSince.
    if (ent->activeSince != 0) {
        time_t begin = 0, end = 0;
        RsvEnt_getCurrentInstanceAtTime(ent, 0, ent->activeSince, &begin, &end);
        time_t now = vq_time_();
        rec->duration = std::min(end, now) - ent->activeSince;
    }
    std::string creator(ent->creator, strnlen(ent->creator, sizeof ent->creator));
    rec->creator = RsvMod_dup(creator.c_str());
    return 0;
}

void setJobRsvInActive(int64_t jobId, int32_t flag) {
    const RsvMod *mod = RsvMod_get();
    RsvJobView *job = mod->getJob != nullptr ? mod->getJob(jobId) : nullptr;
    if (job == nullptr) return;
    // The bits are added and not cleared here, so calls with both kinds of flag leave both bits
    // set.
    job->rsvState |= flag ? 0x2 : 0x1;
}

const char *RsvReq_ToString(const addRsvRequest *req) {
    static char buf[1024];
    if (req == nullptr) {
        buf[0] = '\0';
        return buf;
    }
    // A text longer than the buffer is cut at 1023 characters; missing names and windows print as
    // "(null)".
    snprintf(buf, sizeof buf, "options(%d) name(%s) procRange(%d, %d), askedHosts(%d) timeWindow(%s)", req->options,
             req->name ? req->name : "(null)", req->procRange.minNumProcs, req->procRange.maxNumProcs,
             req->numAskedHosts, req->timeWindow ? req->timeWindow : "(null)");
    return buf;
}
