// Job dependency queries and their replies, and a bare 64-bit id on the
// wire. Conventions are those of batch/jobmsg/msg_codec.h; the codecs carry
// the options, texts and values without judging them.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

struct jobDepRequest {
    int64_t jobId;
    int32_t options;
    int32_t options2;
};

struct jobDepJob {
    int64_t jobId;
    char *text;  // owned
    int32_t value;
};

struct jobDepLink {
    int64_t jobId;
    char *text;  // owned
    int32_t value1;
    int32_t value2;
    int32_t value3;
    char *text2;  // owned
    int32_t value4;
    int64_t linkedJobId;
};

struct jobDependency {
    int32_t options;
    int32_t numJobs;  // at least 1
    jobDepJob *jobs;  // owned
    int32_t options2;
    int32_t numLinks;
    jobDepLink *links;  // owned
};

typedef int64_t longId;

// Job number and index (no gate), options, options2.
bool_t xdr_jobDepRequest(XDR *xdrs, jobDepRequest *req, VQDHeader *hdr);

// options, numJobs (0 fails with batch error 61), each job as an element,
// options2, numLinks, each link as an element. Allocation failures set batch
// error 55. Freeing releases every text and both arrays.
bool_t xdr_jobDependency(XDR *xdrs, jobDependency *dep, VQDHeader *hdr);
int xdrsize_jobDependency(const jobDependency *dep);

// Job number, index, text, value.
bool_t xdr_jobDepJob(XDR *xdrs, jobDepJob *job, VQDHeader *hdr);
// Job number, index, text, value1, value2, value4, value3 (the fourth value
// travels before the third), text2, the linked job's number and index.
bool_t xdr_jobDepLink(XDR *xdrs, jobDepLink *link, VQDHeader *hdr);

// Job number and index (no gate). A null id or header fails.
bool_t xdr_longId(XDR *xdrs, longId *id, VQDHeader *hdr);
// 8.
int xdrsize_longId(const longId *id);
