// External job messages: a user posts a message (with an optional data
// file) to a slot of a job, or reads one back (request codes 38 and 39).
// Conventions are those of batch/jobmsg/msg_codec.h.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Bits of jobExternalMsgReq.options.
#define EXT_MSG_POST 0x1
#define EXT_ATTA_POST 0x2
#define EXT_MSG_READ 0x4
#define EXT_ATTA_READ 0x8

// dataStatus of a reply whose data follows on the connection.
#define EXT_DATA_AVAIL 2

// Header version from which the user name travels.
#define EXT_MSG_USERNAME_VERSION 9

struct jobExternalMsgReq {
    int32_t options;  // EXT_* bits
    int64_t jobId;
    char *jobName;   // owned; names the job when jobId is not positive
    int32_t msgIdx;  // the job's message slot
    char *desc;      // owned
    int32_t userId;
    long dataSize;  // bytes of attached data
    time_t postTime;
    char *userName;  // owned
};

struct jobExternalMsgReply {
    int64_t jobId;
    int32_t msgIdx;
    char *desc;  // owned
    int32_t userId;
    long dataSize;
    time_t postTime;
    int32_t dataStatus;  // EXT_DATA_AVAIL: the data follows
    char *userName;      // owned
};

// Job number, options, jobName, msgIdx, desc, userId, dataSize, postTime,
// index (gated), userName (from version 9; an older message gets the name of
// userId, or the empty text when it has none). Decoding releases the three
// texts first. Freeing releases them.
bool_t xdr_jobExternalMsgReq(XDR *xdrs, jobExternalMsgReq *req, VQDHeader *hdr);
int xdrsize_jobExternalMsgReq(const jobExternalMsgReq *req);

// Job number, msgIdx, desc, userId, dataSize, postTime, dataStatus, index
// (gated), userName as in the request, except that an older message whose
// user id has no name fails.
bool_t xdr_jobExternalMsgReply(XDR *xdrs, jobExternalMsgReply *reply, VQDHeader *hdr);
int xdrsize_jobExternalMsgReply(const jobExternalMsgReply *reply);
