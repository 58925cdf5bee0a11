#include "batch/rsv/rsv_entry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/clock.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_table.h"
#include "batch/rsv/rsv_time.h"

namespace {

const int E_NOMEM = 55;

// Identifiers are formatted in a buffer of this size; longer texts are cut.
const size_t kIdBuf = 522;

// The identifier counters: name -> number of the last identifier chosen or
// restored for it, kept in the data pointer.
struct IdCounters {
    hashTable tab{};
    bool ready = false;

    void init() {
        if (!ready) {
            h_initTab_(&tab, 37);
            ready = true;
        }
    }
    hashEnt *add(const char *name, int *isNew) {
        init();
        return h_addEnt_(&tab, name, isNew);
    }
    void reset() {
        if (ready) h_freeRefTab_(&tab);
        tab = hashTable{};
        ready = false;
    }
};

IdCounters g_ids;

void release(char **p) {
    free(*p);
    *p = nullptr;
}

int numberAfterHash(const char *hash) { return static_cast<int>(strtol(hash + 1, nullptr, 10)); }

}  // namespace

RsvEnt *RsvEnt_new(int32_t options, const char *name, const char *timeWindow) {
    auto *ent = static_cast<RsvEnt *>(RsvMod_calloc(1, sizeof(RsvEnt), "RsvEnt_new"));
    if (ent == nullptr) {
        vqberrno = E_NOMEM;
        return nullptr;
    }
    ent->version = RsvMod_dup(RSVENT_VERSION);
    ent->creationTime = vq_time_();
    ent->activeSince = 0;
    ent->options = options;
    ent->name = RsvMod_dup(name);
    ent->timeWindow = RsvMod_dup(timeWindow);
    ent->duration = RsvTimeWindow_getDuration(timeWindow);
    ent->nextInstance = RsvMod_dup("");
    return ent;
}

void RsvEnt_freeAllocVector(int32_t count, ResAlloc *alloc) {
    if (alloc == nullptr) return;
    for (int32_t i = 0; i < count; i++) free(alloc[i].hostName);
    free(alloc);
}

void RsvEnt_destroy(RsvEnt *ent) {
    if (ent == nullptr) return;
    release(&ent->version);
    release(&ent->rsvId);
    release(&ent->name);
    release(&ent->timeWindow);
    RsvEnt_freeAllocVector(ent->numAlloc, ent->alloc);
    ent->alloc = nullptr;
    ent->numAlloc = 0;
    if (ent->rsvJobs != nullptr) listDestroy(ent->rsvJobs, nullptr);
    ent->rsvJobs = nullptr;
    // A command with an unknown event type cannot be released whole; what
    // is left of it is dropped rather than freed wrongly.
    vqb_freeRsvExecCmd(&ent->execCmd);
    ent->execCmd = nullptr;
    if (ent->disabledDurations != nullptr) listDestroy(ent->disabledDurations, nullptr);
    ent->disabledDurations = nullptr;
    release(&ent->nextInstance);
    release(&ent->description);
}

ResAlloc *ResAlloc_new(int32_t count) {
    if (count < 1) return nullptr;
    return static_cast<ResAlloc *>(RsvMod_calloc(count, sizeof(ResAlloc), "ResAlloc_new"));
}

int jobListRsvId_equal(void *node, void *jobId, int) {
    if (node == nullptr || jobId == nullptr) return 0;
    return static_cast<RsvJobNode *>(node)->jobId == *static_cast<int64_t *>(jobId) ? 1 : 0;
}

char *RsvId_new(RsvTimeTbl *tbl, const addRsvRequest *req) {
    if (tbl == nullptr || req == nullptr) return nullptr;
    const char *name = req->name != nullptr ? req->name : "";
    const RsvMod *mod = RsvMod_get();
    int max = mod->getMaxRsvIds != nullptr ? mod->getMaxRsvIds() : 0;
    if (max < 1 || max > 10000) max = 100;
    std::vector<int> used(static_cast<size_t>(max), 0);
    if (logclass & LC_ADVRSV)
        vq_syslog(LOG_DEBUG,
                  _i18n_msg_get(vq_catd, 37, 6120,
                                "%s: the max advance reservation for one user or user gropu is %d"),
                  "RsvId_new", max);

    int isNew = 0;
    hashEnt *counter = g_ids.add(name, &isNew);
    long next = 0;
    if (counter != nullptr && !isNew) {
        long stored = static_cast<long>(reinterpret_cast<intptr_t>(counter->hData));
        next = ((stored + 1) % max + max) % max;
    }

    int n = 0, others = 0;
    size_t nameLen = strlen(name);
    hashIter it;
    for (hashEnt *e = h_firstEnt_(&tbl->rsvTab, &it); e != nullptr; e = h_nextEnt_(&it)) {
        if (logclass & LC_ADVRSV) vq_syslog(LOG_DEBUG2, "%s: tbl:- rsvId: <%s>", "RsvId_new", e->keyname);
        auto *ent = static_cast<RsvEnt *>(e->hData);
        const char *id = ent->rsvId != nullptr ? ent->rsvId : "";
        const char *hash = strchr(id, '#');
        if (ent->name != nullptr && strcmp(ent->name, name) == 0) {
            if (hash != nullptr) used[static_cast<size_t>(n)] = numberAfterHash(hash);
            if (++n == max) break;
        } else if (hash != nullptr) {
            size_t prefix = static_cast<size_t>(hash - id);
            if (prefix <= nameLen && strncmp(id, name, prefix) == 0) others++;
        }
    }

    if (n == max) {
        vq_syslog(LOG_ERR,
                  _i18n_msg_get(vq_catd, 37, 6104,
                                "%s: Too many reservations for <%s> in the system; can't accept any new "
                                "reservatoin for the moment"),
                  "RsvId_new", name);
        if (counter != nullptr && isNew) h_rmEnt_(&g_ids.tab, counter);
        return nullptr;
    }

    const long modulus = static_cast<long>(max) + others;
    for (int i = 0, k = 0; k < n;) {
        bool collision = false;
        if (others > 0 && k <= 1) {
            std::string key = std::string(name) + "#" + std::to_string(next);
            collision = h_getEnt_(&tbl->rsvTab, key.c_str()) != nullptr;
        }
        if (!collision) collision = used[static_cast<size_t>(i)] == next;
        if (collision) {
            next = (next + 1) % modulus;
            k = 0;
        }
        i = (i + 1) % n;
        k++;
    }
    if (counter != nullptr) counter->hData = reinterpret_cast<void *>(static_cast<intptr_t>(next));

    std::string id;
    if ((req->options & RSV_OPT_RSVNAME) != 0) {
        id = req->rsvName != nullptr ? req->rsvName : "";
    } else {
        id = std::string((req->options & RSV_OPT_SYSTEM) != 0 ? "system" : name) + "#" + std::to_string(next);
        if (id.size() > kIdBuf - 1) id.resize(kIdBuf - 1);
    }
    return RsvMod_dup(id.c_str());
}

void RsvId_setCur(const char *rsvId) {
    if (rsvId == nullptr) return;
    std::string copy(rsvId, strnlen(rsvId, kIdBuf - 1));
    size_t hash = copy.find('#');
    if (hash == std::string::npos) return;
    std::string name = copy.substr(0, hash);
    hashEnt *counter = g_ids.add(name.c_str(), nullptr);
    if (counter == nullptr) return;
    long value = strtol(copy.c_str() + hash + 1, nullptr, 10);
    counter->hData = reinterpret_cast<void *>(static_cast<intptr_t>(value));
}

int RsvId_getCur(const char *name) {
    if (!g_ids.ready || name == nullptr) return -1;
    hashEnt *counter = h_getEnt_(&g_ids.tab, name);
    return counter == nullptr ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(counter->hData));
}

void RsvId_reset(void) { g_ids.reset(); }

void RsvId_setCounter(const char *name, int value) {
    if (name == nullptr) return;
    hashEnt *counter = g_ids.add(name, nullptr);
    if (counter != nullptr) counter->hData = reinterpret_cast<void *>(static_cast<intptr_t>(value));
}

int RsvId_forEachCounter(void (*fn)(const char *name, int value, void *arg), void *arg) {
    if (!g_ids.ready) return -1;
    int n = 0;
    hashIter it;
    for (hashEnt *e = h_firstEnt_(&g_ids.tab, &it); e != nullptr; e = h_nextEnt_(&it)) {
        if (fn != nullptr) fn(e->keyname, static_cast<int>(reinterpret_cast<intptr_t>(e->hData)), arg);
        n++;
    }
    return n;
}

void RsvId_initCounters(void) { g_ids.init(); }
