// Affinity services for the batch daemons; see batch/extras/cpu_affinity.h.
#include "batch/extras/cpu_affinity.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>

#include "base/hosts/host_topology.h"
#include "base/runtime/cpu_bind.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "batch/core/job_read.h"

uint32_t queryForkCount = 0;

namespace {

constexpr size_t kListMax = 1023;
const char kSeparators[] = " \t,;";

void freeSlot(jobAffinityHost *h) {
    for (int32_t b = 0; h->bindings != nullptr && b < h->numBindings; b++) {
        free(h->bindings[b].ids);
        h->bindings[b].ids = nullptr;
    }
    free(h->bindings);
    h->bindings = nullptr;
    free(h->hostName);
    h->hostName = nullptr;
}

// The PUs of a task: each as its ids, each "/" and the id, "," between PUs.
char *taskIds(const AffinityTaskData &t) try {
    std::string text;
    bool first = true;
    for (int32_t s = 0; t.subtasks != nullptr && s < t.numSubtasks; s++) {
        const AffinitySubtaskData &st = t.subtasks[s];
        for (int32_t p = 0; st.pus != nullptr && p < st.numPUs; p++) {
            if (!first) text += ',';
            first = false;
            for (int32_t i = 0; st.pus[p].ids != nullptr && i < st.pus[p].numIds; i++)
                text += "/" + std::to_string(st.pus[p].ids[i]);
        }
    }
    return strdup(text.c_str());
} catch (const std::bad_alloc &) {
    return nullptr;  // the fill stops there
}

bool fillSlot(jobAffinityHost *slot, const AffinityResReqData &rr, const AffinityHostData &h) {
    slot->memSize = h.memSize;
    if (h.hostName == nullptr || (slot->hostName = strdup(h.hostName)) == nullptr) return false;
    const int32_t n = h.tasks != nullptr && h.numTasks > 0 ? h.numTasks : 0;
    if (n > 0) {
        slot->bindings = static_cast<jobAffinityBinding *>(calloc(static_cast<size_t>(n), sizeof(jobAffinityBinding)));
        if (slot->bindings == nullptr) return false;
    }
    slot->numBindings = n;
    for (int32_t t = 0; t < n; t++) {
        const AffinityTaskData &task = h.tasks[t];
        jobAffinityBinding &b = slot->bindings[t];
        b.level = rr.level;
        b.memPolicy = rr.memPolicy;
        b.numaId = task.numaId;
        if (task.subtasks != nullptr && task.numSubtasks > 0) {
            b.puType = task.subtasks[0].puType;
            b.exclType = task.subtasks[0].exclType;
        }
        if ((b.ids = taskIds(task)) == nullptr) return false;
    }
    return true;
}

}  // namespace

int setCPUAffinity(const char *list, int) {
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "setCPUAffinity");
    if (list == nullptr || list[0] == '\0') {
        clearSelfBinding();
        return 0;
    }
    char copy[kListMax + 1];
    const size_t len = strnlen(list, kListMax);
    memcpy(copy, list, len);
    copy[len] = '\0';
    // The entries lie one after the other in the copy, each ended by a zero.
    uint32_t n = 0;
    for (char *save = nullptr, *tok = strtok_r(copy, kSeparators, &save); tok != nullptr;
         tok = strtok_r(nullptr, kSeparators, &save))
        n++;
    if (n > 0) {
        const uint32_t chosen = queryForkCount % n;
        memcpy(copy, list, len);
        copy[len] = '\0';
        char *save = nullptr, *entry = strtok_r(copy, kSeparators, &save);
        for (uint32_t i = 0; i < chosen; i++) entry = strtok_r(nullptr, kSeparators, &save);
        if (isint_(entry) && atoi(entry) >= 0) {
            if (bindSelfToCpu(atoi(entry)) == 0) return 0;
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 13, 6142,
                                    "%s: processor_bind() failed with errno <%d> binding to CPU <%s> from list <%s>"),
                      "setCPUAffinity", errno, entry, list);
        } else {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 6140, "%s: CPU <%s> from list <%s> is not valid"),
                      "setCPUAffinity", entry, list);
        }
    }
    clearSelfBinding();
    return -1;
}

void incrementQueryForkCount(void) { queryForkCount++; }

void fillAffinity4JobEntInfo(jobInfoEnt *job, const AffinityJobData *tree) {
    if (job == nullptr || tree == nullptr) return;
    const int32_t old = job->numAffinityHosts > 0 ? job->numAffinityHosts : 0;
    int64_t total = old;
    for (int32_t r = 0; tree->resReqs != nullptr && r < tree->numResReq; r++)
        if (tree->resReqs[r] != nullptr && tree->resReqs[r]->numHosts > 0) total += tree->resReqs[r]->numHosts;
    if (total == 0 || total == old || total > INT32_MAX) return;
    jobAffinityHost *grown = static_cast<jobAffinityHost *>(
        realloc(job->affinityHosts, static_cast<size_t>(total) * sizeof(jobAffinityHost)));
    if (grown == nullptr) return;
    memset(grown + old, 0, static_cast<size_t>(total - old) * sizeof(jobAffinityHost));
    job->affinityHosts = grown;
    job->numAffinityHosts = static_cast<int32_t>(total);
    int32_t next = old;
    for (int32_t r = 0; r < tree->numResReq; r++) {
        const AffinityResReqData *rr = tree->resReqs[r];
        if (rr == nullptr || rr->hosts == nullptr) continue;
        for (int32_t h = 0; h < rr->numHosts; h++) {
            jobAffinityHost *slot = &grown[next++];
            if (!fillSlot(slot, *rr, rr->hosts[h])) {
                // What was made of this slot goes; the rest stay empty.
                freeSlot(slot);
                slot->numBindings = 0;
                return;
            }
        }
    }
}

void removeAffinity4JobEntInfo(jobInfoEnt *job, const AffinityJobData *tree) {
    if (job == nullptr || tree == nullptr || job->numAffinityHosts <= 0) return;
    hashTable names;
    h_initTab_(&names, 500);
    for (int32_t r = 0; tree->resReqs != nullptr && r < tree->numResReq; r++) {
        const AffinityResReqData *rr = tree->resReqs[r];
        if (rr == nullptr || rr->hosts == nullptr) continue;
        for (int32_t h = 0; h < rr->numHosts; h++)
            if (rr->hosts[h].hostName != nullptr) h_addEnt_(&names, rr->hosts[h].hostName, nullptr);
    }
    int32_t removed = 0;
    for (int32_t i = 0; job->affinityHosts != nullptr && i < job->numAffinityHosts; i++) {
        jobAffinityHost *slot = &job->affinityHosts[i];
        if (slot->hostName != nullptr && h_getEnt_(&names, slot->hostName) != nullptr) {
            freeSlot(slot);
            slot->numBindings = 0;
        }
        if (slot->hostName == nullptr) removed++;
    }
    if (removed == job->numAffinityHosts) {
        free(job->affinityHosts);
        job->affinityHosts = nullptr;
        job->numAffinityHosts = 0;
    }
    h_delTab_(&names);
}

void freeAllHostsAffinityInfo(jobInfoEnt *job) {
    if (job == nullptr || job->numAffinityHosts < 1) return;
    for (int32_t i = 0; job->affinityHosts != nullptr && i < job->numAffinityHosts; i++)
        freeSlot(&job->affinityHosts[i]);
    free(job->affinityHosts);
    job->affinityHosts = nullptr;
    job->numAffinityHosts = 0;
}

int32_t checkAffinityAttribute(xtree *node, int32_t id) {
    if (node == nullptr || node->type != XTREE_HOST) return 0;
    xattr *a = xtree_get_attr(node, id);
    if (a == nullptr || a->data.type != XDATA_INT) return 0;
    return a->data.value.i;
}

void setAffinityAttribute(xtree *node, int32_t id, int32_t value) {
    if (node == nullptr || node->type != XTREE_HOST) return;
    xattr *a = xtree_get_attr(node, id);
    if (a != nullptr && a->data.type != XDATA_STRING) {
        a->data.value.i = value;
        return;
    }
    // A text value is released, not overwritten by the number.
    xtree_new_attr(node, id, XDATA_INT, value);
}
