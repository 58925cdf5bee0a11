// The two diagnose requests to the master batch daemon: job diagnostics for
// a list of jobs (request code 99) and the logging of query requests into a
// file (request code 143).
//
// Codec conventions as batch/jobmsg/msg_codec.h: a job id travels as its job
// number and then its array index.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

struct diagnoseJobReq {
    int32_t numJobs;
    int64_t *jobIds;  // numJobs job ids
};

struct diagnoseQueryReq {
    char *fileName;    // the log file; "" for none
    int32_t duration;  // minutes; 0: until stopped
    int32_t options;   // DIAGNOSE_QUERY_STOP
};

// diagnoseQueryReq.options: stop the logging.
#define DIAGNOSE_QUERY_STOP 0x1

// Wire: numJobs, then each job's number and index. Decoding allocates jobIds
// (counts the stream cannot carry are refused) and releases it on a failure;
// freeing releases it.
bool_t xdr_diagnoseJobReq(XDR *xdrs, diagnoseJobReq *req, VQDHeader *hdr);
// 0 for null, else 4 + 8 per job.
int xdrsize_diagnoseJobReq(const diagnoseJobReq *req);

// Wire: duration, options, fileName (null sent as "").
bool_t xdr_diagnoseQueryReq(XDR *xdrs, diagnoseQueryReq *req, VQDHeader *hdr);
// 0 for null, else 8 + the file name's text size.
int xdrsize_diagnoseQueryReq(const diagnoseQueryReq *req);
