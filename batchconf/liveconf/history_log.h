// History records of live reconfiguration. The engine does not write the
// history file: the daemon registers a writer, and the engine collects into
// the request's result-set entry (result_set.h) who asked, when the change
// takes effect, what each touched object looks like afterwards and in which
// file it lives, then hands the entry to the writer and drops it. A record
// that fails to be written, or a history file that cannot be accessed,
// leaves a history failure state that disables live reconfiguration.
#pragma once

#include <ctime>

#include "base/conf/section_reader.h"
#include "batch/objmsg/live_conf_types.h"
#include "batchconf/liveconf/result_set.h"

struct vqdAuth;

// History failure states.
#define HIST_FAIL_NONE 0
#define HIST_FAIL_WRITE 1
#define HIST_FAIL_ACCESS 2

// Size of the version text with its terminator.
#define LIC_HIST_VERSION_SIZE 12

// The writer: request, user (may be NULL), time, version, results, their
// number, done value (2 failed, 1 succeeded, -1 unset). Negative when the
// record was not written. Everything passed is freed right after the call.
typedef int (*LiC_logHistFunc)(const liveConfRequest *req, const char *user, time_t time, const char *version,
                               const liveConfResult *results, int numResult, int done);

extern LiC_logHistFunc LiC_Psis_logHistRec;
extern char LiC_Psis_logVersion[LIC_HIST_VERSION_SIZE];
extern time_t LiC_Psis_effectiveTime;
extern struct vqdAuth *LiC_callerAuth;  // not owned
extern int LiC_Psis_logHistFailed;

// 0, or -1 for NULL (the former writer stays).
int LiC_registerLogHistFunc(LiC_logHistFunc writer);
int LiC_setCaller(struct vqdAuth *auth);
struct vqdAuth *LiC_getPsisCaller(void);
int LiC_setEffectiveTime(time_t when);
time_t LiC_getPsisEffectiveTime(void);
// Keeps at most 11 characters of the text; 0.
int LiC_setHistVersion(const char *version);
void LiC_setHistFailed(int state);
int LiC_checkHistFailed(void);
// State HIST_FAIL_ACCESS when the file exists and cannot be opened for
// reading and writing as the manager user, else HIST_FAIL_NONE. NULL or
// empty path: nothing.
void LiC_checkHistFilePermission(const char *path);
// The text of the current state, cut to size with its terminator.
void LiC_getHistFailedString(char *buf, int size, const char *path);

// Adds one result for the request to the entry (NULL: the first of the
// result set): the object, its identity, the action (member actions as
// update), the keys with the values the file now holds and the file that
// holds the object. 0 or -1.
int LiC_collectResults(struct resultSetEnt *ent, const liveConfRequest *req, const confKeyEnt *keyList,
                       time_t effectiveTime, const char *user);
// The key's current value in the object's item with line continuations (a
// backslash, the line end and the indentation after it) taken out; a new
// text, or NULL.
char *LiC_queryItemAttrValue4Hist(int objectType, const char *name, const char *key);
// Appends "KEY=VALUE" to the growing text, after "; " when it is not empty;
// 0, or -1 (the text unchanged).
int LiC_setKeyValues(char **text, const char *key, const char *value);
// 1 for space, tab, newline, vertical tab, form feed and carriage return.
int LiC_isBadCharInValue4Hist(int c);
// Hands the first entry to the writer (when one is registered) and drops it;
// 0, or -1 when the history failure state is not 0 afterwards.
int LiC_logHistroy(void);
// Clears the whole history state (engine release, tests): writer, version,
// caller, time, failure state and result set.
void LiC_resetHistoryState(void);
