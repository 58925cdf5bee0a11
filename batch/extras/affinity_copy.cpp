// Affinity tree release and copy; see batch/extras/affinity_copy.h.
#include "batch/extras/affinity_copy.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"

namespace {

// Releases and deep-copies the affinity tree, with one release and one copy step per level, each
// calling the level below. Copies are built in zeroed memory, and an array's count is set only
// once the array exists. A failed copy can therefore go to the ordinary release, which passes over
// whatever was not reached. Failure travels upward as null or false, and each level frees its own
// partial work before returning it.
void logNoMem(const char *routine) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), routine, "calloc");
}

template <typename T>
T *zeroed(int count) {
    // Asks for at least one element, because calloc of zero may return null, which callers would
    // take for lack of memory.
    return static_cast<T *>(calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(T)));
}

// Fills `dst` (zeroed) from `src`; false when memory runs out, with what was
// made left under the copy's counts for the release.
bool copySubtask(AffinitySubtaskData *dst, const AffinitySubtaskData *src) {
    dst->puType = src->puType;
    dst->exclType = src->exclType;
    dst->count = src->count;
    // The copy keeps a null array and a count of 0, even if the source had a count without an
    // array.
    if (src->numPUs <= 0 || src->pus == nullptr) return true;
    if ((dst->pus = zeroed<AffinityPUData>(src->numPUs)) == nullptr) return false;
    // Set after the allocation succeeds, so a positive count comes with an array to walk.
    dst->numPUs = src->numPUs;
    for (int i = 0; i < src->numPUs; i++) {
        const AffinityPUData &from = src->pus[i];
        // Copied even when the ids are absent or their allocation fails; the release goes by the
        // pointer and does not look at this count.
        dst->pus[i].numIds = from.numIds;
        if (from.numIds <= 0 || from.ids == nullptr) continue;
        // Needs no zeroing, as the memcpy fills it whole: 3 ids take 6 bytes.
        dst->pus[i].ids =
            static_cast<uint16_t *>(malloc(static_cast<size_t>(from.numIds) * sizeof(uint16_t)));
        if (dst->pus[i].ids == nullptr) return false;
        memcpy(dst->pus[i].ids, from.ids, static_cast<size_t>(from.numIds) * sizeof(uint16_t));
    }
    return true;
}

}  // namespace

void freeupAffinitySubtaskData(AffinitySubtaskData *sub) {
    if (sub == nullptr) return;
    // The array is tested as well as the count, so a count without an array is harmless.
    for (int i = 0; sub->pus != nullptr && i < sub->numPUs; i++) {
        free(sub->pus[i].ids);
        sub->pus[i].ids = nullptr;
    }
    free(sub->pus);
    sub->pus = nullptr;
    sub->numPUs = 0;
}

void freeupAffinityTaskData(AffinityTaskData *task) {
    if (task == nullptr) return;
    free(task->auxData);
    task->auxData = nullptr;
    for (int i = 0; task->subtasks != nullptr && i < task->numSubtasks; i++)
        freeupAffinitySubtaskData(&task->subtasks[i]);
    free(task->subtasks);
    task->subtasks = nullptr;
    task->numSubtasks = 0;
}

void freeupAffinityHostData(AffinityHostData *host) {
    if (host == nullptr) return;
    free(host->hostName);
    host->hostName = nullptr;
    // Dropped but not freed, because copies share this pointer with their source.
    host->hostRef = nullptr;
    for (int i = 0; host->tasks != nullptr && i < host->numTasks; i++)
        freeupAffinityTaskData(&host->tasks[i]);
    free(host->tasks);
    host->tasks = nullptr;
    host->numTasks = 0;
}

void freeupAffinityResReqData(AffinityResReqData *entry) {
    if (entry == nullptr) return;
    for (int i = 0; entry->hosts != nullptr && i < entry->numHosts; i++)
        freeupAffinityHostData(&entry->hosts[i]);
    free(entry->hosts);
    // Unlike a host, task or subtask, an entry is a separate allocation and is freed here, so the
    // caller's pointer is dead afterwards.
    free(entry);
}

void freeupAffinityJobData(AffinityJobData *tree) {
    if (tree == nullptr || tree->resReqs == nullptr) return;
    // Null entries are allowed, since the entry release returns at once for them.
    for (int i = 0; i < tree->numResReq; i++) freeupAffinityResReqData(tree->resReqs[i]);
    free(tree->resReqs);
    // With this null, a second call returns at the top although numResReq still holds the old
    // count.
    tree->resReqs = nullptr;
}

AffinityTaskData *dupAffinityTaskData(int count, const AffinityTaskData *tasks) {
    if (count <= 0 || tasks == nullptr) return nullptr;
    AffinityTaskData *copy = zeroed<AffinityTaskData>(count);
    bool ok = copy != nullptr;
    for (int t = 0; ok && t < count; t++) {
        const AffinityTaskData &from = tasks[t];
        AffinityTaskData &to = copy[t];
        to.numaId = from.numaId;
        to.auxCount = from.auxCount;
        // The task counts as copied, with a null array and a count of 0.
        if (from.numSubtasks <= 0 || from.subtasks == nullptr) continue;
        if ((to.subtasks = zeroed<AffinitySubtaskData>(from.numSubtasks)) == nullptr) {
            ok = false;
            break;
        }
        to.numSubtasks = from.numSubtasks;
        for (int s = 0; ok && s < from.numSubtasks; s++) ok = copySubtask(&to.subtasks[s], &from.subtasks[s]);
    }
    if (ok) return copy;
    logNoMem("dupAffinityTaskData");
    // Everything not reached is zero, so every task can be walked.
    for (int t = 0; copy != nullptr && t < count; t++) freeupAffinityTaskData(&copy[t]);
    free(copy);
    return nullptr;
}

AffinityResReqData *dupAffinityResReqData(const AffinityResReqData *entry) {
    if (entry == nullptr) return nullptr;
    AffinityResReqData *copy = zeroed<AffinityResReqData>(1);
    bool ok = copy != nullptr;
    if (ok) {
        copy->level = entry->level;
        copy->memPolicy = entry->memPolicy;
        // An entry without hosts is copied successfully with a count of 0; only a failed
        // allocation clears ok.
        if (entry->numHosts > 0 && entry->hosts != nullptr) {
            ok = (copy->hosts = zeroed<AffinityHostData>(entry->numHosts)) != nullptr;
            // Covers all hosts before any is filled. If the second of three fails, the release
            // still walks three, and the third is all zero.
            if (ok) copy->numHosts = entry->numHosts;
        }
    }
    for (int h = 0; ok && copy->hosts != nullptr && h < copy->numHosts; h++) {
        const AffinityHostData &from = entry->hosts[h];
        AffinityHostData &to = copy->hosts[h];
        to.hostRef = from.hostRef;
        to.memSize = from.memSize;
        to.hostName = strdup(from.hostName != nullptr ? from.hostName : "");
        to.tasks = dupAffinityTaskData(from.numTasks, from.tasks);
        // The count follows the pointer, so a failed task copy leaves no count without an array.
        to.numTasks = to.tasks != nullptr ? from.numTasks : 0;
        // Tested after both copies were tried; whichever succeeded already hangs on the host and
        // goes with the release below.
        ok = to.hostName != nullptr && to.tasks != nullptr;
    }
    if (ok) return copy;
    logNoMem("dupAffinityResReqData");
    freeupAffinityResReqData(copy);
    return nullptr;
}

AffinityJobData *dupAffinityJobData(const AffinityJobData *tree) {
    if (tree == nullptr || tree->numResReq <= 0) return nullptr;
    AffinityJobData *copy = zeroed<AffinityJobData>(1);
    // Either allocation may have failed here; copy is then null or a bare record, and one free
    // serves both.
    if (copy == nullptr || (copy->resReqs = zeroed<AffinityResReqData *>(tree->numResReq)) == nullptr) {
        logNoMem("dupAffinityJobData");
        free(copy);
        return nullptr;
    }
    copy->numResReq = tree->numResReq;
    for (int i = 0; tree->resReqs != nullptr && i < tree->numResReq; i++) {
        // The slot stays null from the zeroed array, so entries keep their positions in the copy.
        if (tree->resReqs[i] == nullptr) continue;
        if ((copy->resReqs[i] = dupAffinityResReqData(tree->resReqs[i])) == nullptr) {
            // Walks every slot; those after i are still null. It leaves the tree record itself,
            // which is why that is freed separately.
            freeupAffinityJobData(copy);
            free(copy);
            return nullptr;
        }
    }
    return copy;
}
