// A job's affinity allocation on the wire, level by level: resource
// requirement, host, task, subtask and processor-unit list, each lower level
// as the element codec of the one above (batch/extras/affinity_data.h holds
// the records). Every level logs its failing step. Freeing releases what
// lies below the record (not the record itself).
#pragma once

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "batch/extras/affinity_data.h"

// A null record is one word of 0 (a decoder given none reads the word and
// ignores it). Otherwise numHosts (0 ends the record), level, memPolicy and
// each host as an element.
bool_t xdr_affinityAlloc4ResreqData(XDR *xdrs, AffinityResReqData *data, VQDHeader *hdr);
// hostName, numTasks, memSize (an XDR float, after the count), each task.
bool_t xdr_affinityAlloc4HostData(XDR *xdrs, AffinityHostData *host, VQDHeader *hdr);
// numaId, numSubtasks, each subtask.
bool_t xdr_affinityAlloc4TaskData(XDR *xdrs, AffinityTaskData *task, VQDHeader *hdr);
// puType, exclType, count, numPUs, each PU list.
bool_t xdr_affinityAlloc4SubtaskData(XDR *xdrs, AffinitySubtaskData *sub, VQDHeader *hdr);
// numIds, each id as an element of one unsigned short.
bool_t xdr_affinityAlloc4PU(XDR *xdrs, AffinityPUList *pu, VQDHeader *hdr);

// 0 for null; else 28 + 36 per host + per host the text estimate of its name
// + 36 per task + per task 28 per subtask + per subtask 20 per PU list + per
// list 8 per id.
int xdrsize_affinityAlloc4ResreqData(const AffinityResReqData *data);
