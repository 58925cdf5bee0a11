// Job status-update messages of the sibling grid middleware: a request that
// carries, per job, an information block, status lines and a progress text,
// and a reply that answers each job with three acknowledgements. No routine
// of this system sends them; the codecs carry every field unchanged.
//
// Codec conventions as batch/jobmsg/msg_codec.h; texts travel with
// xdr_VAR_stringA (null goes out as ""), and a job id always as its number
// and index. Elements go behind a length word.
//
// Ownership: a decode allocates the texts and the arrays (statusList, reqs,
// replies). A failed decode leaves the partial record consistent for its
// owner. The free direction releases every text, also those inside the
// arrays, but not the arrays themselves: the owner frees statusList, reqs
// and replies (qlyFreeStatusUpdateReqArray and qlyFreeStatusUpdateReplyArray
// do both).
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Number of acknowledgements of one reply.
#define QLY_UPDATE_ACKS 3

struct qlyJobInfo {
    char *text1;
    int32_t value;
    char *text2;
    char *text3;
    char *text4;
};

struct qlyJobStatus {
    char *text;  // one status line
};

struct qlyJobProgress {
    char *text;
};

struct qlyJobStatusUpdateReq {
    int64_t jobId;
    int32_t flags;
    qlyJobInfo jobInfo;
    int32_t numStatus;
    qlyJobStatus *statusList;  // numStatus lines
    qlyJobProgress progress;
};

struct qlyJobStatusUpdateReqArray {
    int32_t numReqs;
    qlyJobStatusUpdateReq *reqs;
};

struct qlyJobUpdateAck {
    int32_t code;
    char *text;
};

struct qlyJobStatusUpdateReply {
    int64_t jobId;
    qlyJobUpdateAck acks[QLY_UPDATE_ACKS];
};

struct qlyJobStatusUpdateReplyArray {
    int32_t numReplies;
    qlyJobStatusUpdateReply *replies;
};

// Wire: text1, value, text2, text3, text4.
bool_t xdr_qlyJobInfo(XDR *xdrs, qlyJobInfo *info, VQDHeader *hdr);
int xdrsize_qlyJobInfo(const qlyJobInfo *info);
// Wire: the text.
bool_t xdr_qlyJobStatus(XDR *xdrs, qlyJobStatus *st, VQDHeader *hdr);
int xdrsize_qlyJobStatus(const qlyJobStatus *st);
bool_t xdr_qlyJobProgress(XDR *xdrs, qlyJobProgress *pr, VQDHeader *hdr);
int xdrsize_qlyJobProgress(const qlyJobProgress *pr);
// Wire: job number, index, flags, jobInfo in place, numStatus, each status
// line as an element, progress in place.
bool_t xdr_qlyJobStatusUpdateReq(XDR *xdrs, qlyJobStatusUpdateReq *req, VQDHeader *hdr);
int xdrsize_qlyJobStatusUpdateReq(const qlyJobStatusUpdateReq *req);
// Wire: numReqs, each request as an element.
bool_t xdr_qlyJobStatusUpdateReqArray(XDR *xdrs, qlyJobStatusUpdateReqArray *arr, VQDHeader *hdr);
int xdrsize_qlyJobStatusUpdateReqArray(const qlyJobStatusUpdateReqArray *arr);
// Wire: code, text.
bool_t xdr_qlyJobUpdateAck(XDR *xdrs, qlyJobUpdateAck *ack, VQDHeader *hdr);
int xdrsize_qlyJobUpdateAck(const qlyJobUpdateAck *ack);
// Wire: job number, index, then exactly three acknowledgements as elements.
bool_t xdr_qlyJobStatusUpdateReply(XDR *xdrs, qlyJobStatusUpdateReply *rep, VQDHeader *hdr);
int xdrsize_qlyJobStatusUpdateReply(const qlyJobStatusUpdateReply *rep);
// Wire: numReplies, each reply as an element.
bool_t xdr_qlyJobStatusUpdateReplyArray(XDR *xdrs, qlyJobStatusUpdateReplyArray *arr, VQDHeader *hdr);
int xdrsize_qlyJobStatusUpdateReplyArray(const qlyJobStatusUpdateReplyArray *arr);

// Release everything a decode made: the texts, then the arrays; count 0.
void qlyFreeStatusUpdateReqArray(qlyJobStatusUpdateReqArray *arr, VQDHeader *hdr);
void qlyFreeStatusUpdateReplyArray(qlyJobStatusUpdateReplyArray *arr, VQDHeader *hdr);
