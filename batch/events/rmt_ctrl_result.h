// The result of a job control forwarded to one remote cluster, as the
// control records (JOB_SWITCH, JOB_SWITCH2, JOB_MOVE, JOB_SIGACT,
// JOB_MODIFY2) carry it: a counted list of these follows the record's
// control stage. On the line each is the remote cluster and control id
// quoted, the succeeded job ids counted, then the failed job ids counted,
// each with its reason; nothing ends a sub-record.
#pragma once

#include <cstdint>
#include <cstdio>

struct EventCursor_;
struct EventWriter_;

struct rmtCtrlResult {
    char *rmtCluster;    // owned
    char *rmtJobCtrlId;  // owned
    int32_t numSuccJobId;
    int64_t *succJobIdArray;  // owned; absent for a count of 0 or less
    int32_t numFailJobId;
    int64_t *failJobIdArray;  // owned; absent for a count of 0 or less
    int32_t *failReason;      // owned; parallel to failJobIdArray
};

// Reads one sub-record at the cursor into the zero-filled `r`; on success
// the cursor stands after it and its separating blank. 0, 46 (an offset
// text appended to the parse-error text) or 55. Every count stays within
// what its array holds, so free_rmtCtrlResult may follow any result.
int readRmtCtrlResult(EventCursor_ *c, rmtCtrlResult *r);
// Writes one sub-record (no line end): 0, or 54 when a write fails.
int writeRmtCtrlResult(FILE *fp, const rmtCtrlResult *r);
// Releases what `r` owns (not `r`); null is harmless. Always 0.
int free_rmtCtrlResult(rmtCtrlResult *r);
// Deep-copies `from` into `to` (which it overwrites; absent names become
// empty ones): false when memory runs out, `to` then holding what was copied with counts that match.
bool copyRmtCtrlResult_(rmtCtrlResult *to, const rmtCtrlResult *from);

// The list form the records share: a count and that many sub-records. The
// array is made zero-filled for a positive count (a count the rest of the
// line cannot hold gives 46 with "<countTail>"'s offset text and the count
// 0; no memory gives 55 and the count 0); the first element that fails ends
// the read with its result.
int eventReadRmtCtrlList_(EventCursor_ *c, int32_t *count, rmtCtrlResult **arr);
// Writes " %d" and the sub-records (a count of 0 or less as it stands, with
// none; 0 for a positive count without an array); false when a write fails.
bool eventWriteRmtCtrlList_(EventWriter_ &w, int32_t count, const rmtCtrlResult *arr);
// Releases every element and the array; count 0, array absent.
void eventFreeRmtCtrlList_(int32_t *count, rmtCtrlResult **arr);
// Replaces a list by a deep copy of its own; false when memory runs out
// (the list then holds the elements copied).
bool eventCopyRmtCtrlList_(int32_t *count, rmtCtrlResult **arr);
