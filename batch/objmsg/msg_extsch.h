// External-scheduler job information of a set of queues (request code 80):
// the request names the queues, the reply carries one entry per job with its
// resource usage. Codec conventions as in batch/objmsg/msg_generic.h.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_usage.h"

// Version from which an entry's second integer travels.
#define EXTSCH_VALUE2_VERSION 13

struct jobExtschInfoReq {
    int32_t numQueues;
    char **queues;  // owned when decoded
};

struct jobExtschInfoEnt {
    int64_t jobId;
    int32_t value1;  // carried for the master and the external scheduler
    time_t time;
    jRusage rusage;  // owns its process and process-group lists
    int32_t value2;  // from version 13; 0 from older messages
};

struct jobExtschInfoReply {
    int32_t numEnts;
    jobExtschInfoEnt **ents;  // each allocated on its own
};

// The count, then each queue name as an element. A failed decode leaves
// count 0 and no array. Freeing is free_jobExtschInfoReq.
bool_t xdr_jobExtschInfoReq(XDR *xdrs, jobExtschInfoReq *req, VQDHeader *hdr);
// Job number, array index, value1, time, the usage, value2 (from 13).
bool_t xdr_jobExtschInfoEnt(XDR *xdrs, jobExtschInfoEnt *ent, VQDHeader *hdr);
// The count, then each entry as an element. A failed decode leaves an empty
// reply. Freeing is free_jobExtschInfoReply.
bool_t xdr_jobExtschInfoReply(XDR *xdrs, jobExtschInfoReply *reply, VQDHeader *hdr);

// 4 + per queue the text estimate of its name + 4; 0 for null.
int xdrsize_jobExtschInfoReq(const jobExtschInfoReq *req);
// 4 + per entry 52, 20 per process and 8 per process group; 0 for null.
int xdrsize_jobExtschInfoReply(const jobExtschInfoReply *reply);

// Release what a decode allocated; count 0. Null is ignored.
void free_jobExtschInfoReq(jobExtschInfoReq *req);
void free_jobExtschInfoReply(jobExtschInfoReply *reply);
