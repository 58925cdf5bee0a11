// The affinity allocation string: the text form of an affinity allocation
// tree (batch/extras/affinity_data.h) that event-log records carry in one
// quoted field, e.g.
//   {c;1;[512.00;hostA(0;/0/0/0,/0/0/1:c:o:1;)(-1;/0/1/0:c:o:1;)]}{}
// One "{level;memPolicy;hosts}" group per resource requirement ("{}" for
// none); a host "[memSize;name tasks]"; a task "(numaId;subtasks)"; a subtask
// "PUs:puType:exclType:count;"; a PU "/id/id...", PUs separated by ",".
#pragma once

#include "batch/extras/affinity_data.h"

// The text of `tree`, newly allocated (the caller frees it); null when
// memory runs out (logged). A tree without entries gives "".
char *convertAffinityAlloc2Str(const AffinityJobData *tree);

// A new tree from `text`, or null on any error (logged by the failing level,
// then "parsing failed for the substring" for the failing group). The caller
// releases the result with freeupAffinityJobData and frees the record. The
// text is cut in place while it is read and is as it was on return.
AffinityJobData *parseAffinityAllocField(char *text);

// The levels, each 0 or -1, each keeping the caller's text as it was.
// An empty group succeeds with no entry (null).
int parseAffinityAlloc4Resreq(char *text, AffinityResReqData **entry);
int parseAffinityAlloc4Host(char *text, AffinityHostData *host);
int parseAffinityAlloc4Task(char *text, AffinityTaskData *task);
int parseAffinityAlloc4Subtask(char *text, AffinitySubtaskData *sub);
int parseAffinityAlloc4PUList(char *text, int32_t *numPUs, AffinityPUData **pus);
int parseAffinityAlloc4PU(char *text, AffinityPUData *pu);
