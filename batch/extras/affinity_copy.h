// Release and deep copy of an affinity allocation tree
// (batch/extras/affinity_data.h), level by level. Hosts, tasks, subtasks and
// PUs are array elements: their release frees what an element owns and
// leaves the element (pointers null, counts 0), so releasing twice is
// harmless. `hostRef` is never owned: a copy shares it, a release clears it.
#pragma once

#include "batch/extras/affinity_data.h"

// Releases every entry and the entry array; `resReqs` becomes null while
// `numResReq` keeps the old count. The tree record stays the holder's.
void freeupAffinityJobData(AffinityJobData *tree);
// Releases the hosts, the host array and then the entry record itself.
void freeupAffinityResReqData(AffinityResReqData *entry);
void freeupAffinityHostData(AffinityHostData *host);
// Keeps `numaId` and `auxCount`.
void freeupAffinityTaskData(AffinityTaskData *task);
// Keeps each PU's `numIds`.
void freeupAffinitySubtaskData(AffinitySubtaskData *sub);

// A new tree, or null for a null tree, one without entries or no memory
// (logged). Null entries stay null; `auxData` is not copied (null in the
// copy, `auxCount` as in the source). A host without tasks has no copy, and
// with it the whole tree fails.
AffinityJobData *dupAffinityJobData(const AffinityJobData *tree);
// A new entry record, or null for a null entry or a failed copy.
AffinityResReqData *dupAffinityResReqData(const AffinityResReqData *entry);
// A new array of `count` tasks, or null for a count of 0 or less, a null
// array or no memory.
AffinityTaskData *dupAffinityTaskData(int count, const AffinityTaskData *tasks);
