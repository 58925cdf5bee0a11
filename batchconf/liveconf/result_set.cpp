/*
 * Keeps the requests being handled in one global list, from recording to removal.
 * LiC_createResultList has to run first; until then recording, fetching and removal do nothing or
 * return null. LiC_recordReq appends a deep copy of the request, the flag setters mark its
 * outcome, and removal unlinks the entry before freeing it with all it owns.
 */
#include "batchconf/liveconf/result_set.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/log.h"
#include "batchconf/liveconf/live_request.h"

// Owns its entries; replacing the list frees them, so entry pointers taken earlier become invalid.
struct namedList *LiC_Psis_ResultSet = nullptr;

namespace {

// The result set is used by one thread at a time; the brackets mark where a
// threaded daemon would lock it.
void LiC_lockResultSetMutex() {}
void LiC_unlockResultSetMutex() {}

// Absent text turns into an empty string, so a null result can only mean that memory ran out.
char *copyOrEmpty(const char *text) { return strdup(text ? text : ""); }

}  // namespace

void LiC_clearResult(liveConfResult *result) {
    if (result == nullptr) return;
    free(result->identity);
    free(result->keyValues);
    free(result->impactedFile);
    result->identity = nullptr;
    result->keyValues = nullptr;
    result->impactedFile = nullptr;
}

// Also copes with a half-filled entry, since free accepts null and the loop needs a results array.
// Takes void pointers to serve as the destroy callback of the list.
void LiC_freeResultSetEnt(void *entry) {
    auto *ent = static_cast<resultSetEnt *>(entry);
    if (!ent) return;
    free(ent->request.identity);
    free(ent->request.key_value);
    free(ent->request.comments);
    for (int i = 0; ent->results && i < ent->numResult; i++) LiC_clearResult(&ent->results[i]);
    free(ent->results);
    free(ent->user);
    free(ent);
}

int LiC_createResultList(const char *name) {
    LiC_lockResultSetMutex();
    if (LiC_Psis_ResultSet) listDestroy(LiC_Psis_ResultSet, LiC_freeResultSetEnt);
    LiC_Psis_ResultSet = listCreate(name);
    LiC_unlockResultSetMutex();
    return LiC_Psis_ResultSet ? 0 : -1;
}

struct resultSetEnt *LiC_recordReq(const liveConfRequest *req) {
    if (!req || !LiC_Psis_ResultSet) return nullptr;
    // Zeroed memory gives the entry null pointers, no results and clear flags, which the cleanup
    // below relies on.
    auto *ent = static_cast<resultSetEnt *>(calloc(1, sizeof(resultSetEnt)));
    if (ent) {
        ent->request.actions = req->actions;
        ent->request.object_type = req->object_type;
        ent->request.identity = copyOrEmpty(req->identity);
        ent->request.key_value = copyOrEmpty(req->key_value);
        ent->request.comments = copyOrEmpty(req->comments);
    }
    if (!ent || !ent->request.identity || !ent->request.key_value || !ent->request.comments) {
        LiC_freeResultSetEnt(ent);
        vq_syslog(LOG_ERR, "%s: %s() failed.", "LiC_recordReq", "calloc");
        return nullptr;
    }
    LiC_lockResultSetMutex();
    listInsertEntryAtBack(LiC_Psis_ResultSet, ent);
    LiC_unlockResultSetMutex();
    return ent;
}

void LiC_rmReqFromResultSet(struct resultSetEnt *ent) {
    if (!ent || !LiC_Psis_ResultSet) return;
    LiC_lockResultSetMutex();
    listRemoveEntry(LiC_Psis_ResultSet, ent);
    LiC_unlockResultSetMutex();
    LiC_freeResultSetEnt(ent);
}

void LiC_rmLastReqFromResultSet(void) {
    if (!LiC_Psis_ResultSet) return;
    LiC_lockResultSetMutex();
    listEntry *last = listGetBackEntry(LiC_Psis_ResultSet);
    if (last) listRemoveEntry(LiC_Psis_ResultSet, last);
    LiC_unlockResultSetMutex();
    // The base pointer travels as void, which works because the listEntry part sits at the start
    // of the entry. Null is ignored.
    LiC_freeResultSetEnt(last);
}

// Only looks: the entry stays linked and owned by the list until it is removed.
struct resultSetEnt *LiC_getEntFromResultSet(void) {
    if (!LiC_Psis_ResultSet) return nullptr;
    LiC_lockResultSetMutex();
    listEntry *first = listGetFrontEntry(LiC_Psis_ResultSet);
    LiC_unlockResultSetMutex();
    return static_cast<resultSetEnt *>(first);
}

// Flags add up and are never cleared here: codes 1 and then 2 leave 0x6, which
// LiC_getQzliveDoneFlags reports as 2.
void LiC_setQzliveDoneFlags(struct resultSetEnt *ent, int finalCode) {
    if (!ent) return;
    if (finalCode == 1 || finalCode == 4) ent->doneFlags |= DONE_SUCCEEDED;
    if (finalCode == 2 || finalCode == 5) ent->doneFlags |= DONE_FAILED;
}

int LiC_getQzliveDoneFlags(const struct resultSetEnt *ent) {
    if (!ent) return -1;
    // Failure is tested first so that it outweighs any success. RESULT_FAILED alone does not count
    // as done and gives -1.
    if (ent->doneFlags & DONE_FAILED) return 2;
    if (ent->doneFlags & DONE_SUCCEEDED) return 1;
    return -1;
}

void LiC_setResultEntFail(struct resultSetEnt *ent) {
    if (ent) ent->doneFlags |= RESULT_FAILED;
}

int LiC_isObjectSupportAction(int objectType, int action) {
    // Numbers outside the object range and negative actions are refused before the table lookup.
    if (objectType < 0 || objectType >= LIVECONF_NUM_OBJECT_TYPES || action < 0) return 0;
    return LiC_getObjectActions(objectType, action);
}
