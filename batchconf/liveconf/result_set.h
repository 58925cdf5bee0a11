// The result set of the live-reconfiguration engine: a first-in first-out
// list of the requests being handled, one entry per request, each gathering
// the objects the request touched and whether it succeeded, until the
// entry is handed to the history writer (history_log.h) and dropped.
#pragma once

#include <ctime>

#include "base/runtime/named_list.h"
#include "batch/objmsg/live_conf_types.h"

// Done flags of an entry.
#define RESULT_FAILED 0x1  // a result of the request is incomplete
#define DONE_SUCCEEDED 0x2
#define DONE_FAILED 0x4

struct resultSetEnt : listEntry {
    liveConfRequest request;  // owned copy; seq_number 0
    time_t time;              // largest effective time seen, 0 before the first result
    char *user;               // owned, or NULL
    int doneFlags;
    int numResult;
    liveConfResult *results;  // owned array of numResult
};

// The result set; NULL before LiC_createResultList.
extern struct namedList *LiC_Psis_ResultSet;

// Drops the result set with every pending entry and makes a new empty one of
// that name; 0, or -1 (the result set is then NULL).
int LiC_createResultList(const char *name);
// Appends an entry holding a copy of the request (absent texts copied as
// empty); the entry, or NULL when memory runs out or there is no result set.
struct resultSetEnt *LiC_recordReq(const liveConfRequest *req);
// Unlinks and frees the entry / the last entry, if any.
void LiC_rmReqFromResultSet(struct resultSetEnt *ent);
void LiC_rmLastReqFromResultSet(void);
// The first entry, or NULL.
struct resultSetEnt *LiC_getEntFromResultSet(void);
// Frees an entry with its request copy and results; NULL is ignored.
void LiC_freeResultSetEnt(void *ent);
// Frees identity, keyValues and impactedFile and clears them; the result
// itself stays. NULL does nothing.
void LiC_clearResult(liveConfResult *result);
// Final codes 1 and 4 set DONE_SUCCEEDED, 2 and 5 DONE_FAILED; others nothing.
void LiC_setQzliveDoneFlags(struct resultSetEnt *ent, int finalCode);
// 2 when DONE_FAILED is set, else 1 when DONE_SUCCEEDED is set, else -1.
int LiC_getQzliveDoneFlags(const struct resultSetEnt *ent);
void LiC_setResultEntFail(struct resultSetEnt *ent);
// Whether the kind supports the action (the supported-action table).
int LiC_isObjectSupportAction(int objectType, int action);
