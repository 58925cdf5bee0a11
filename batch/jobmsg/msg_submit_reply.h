// The master's answers to submissions: the reply to one submission (request
// code 1), the reply to a pack (code 134), and the bulk forms in which one
// message carries several submissions, each with its own authentication
// block, and the answer one reply header and one reply per job.
// Conventions are those of batch/jobmsg/msg_codec.h.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "batch/jobmsg/msg_submit.h"

// Longest queue name and reply text a decoded submitHbdReply holds.
#define SUBMITREPLY_QUEUE_MAX 59
#define SUBMITREPLY_TEXT_MAX 4095
// Set id of a long reply text.
#define SUBMITREPLY_TEXT_SETID 11
// Version from which the reply's set travels.
#define SUBMITREPLY_SET_VERSION 19

struct submitHbdReply {
    int64_t jobId;        // the new job, or the job a refusal names, or 0
    char *queue;          // decoded: library buffer
    int32_t rejectIndex;  // which item of the request was refused
    char *errorText;      // decoded: library buffer
};

struct packSubmitHbdReply {
    int32_t numReplies;
    submitHbdReply *replies;  // owned, with owned texts
    int32_t *errorCodes;      // owned; each job's batch error number, 0 when accepted
};

struct submitReply {
    char *queue;
    int64_t jobId;
    char *errorText;
    int32_t rejectIndex;
};

struct bulkSubReqElem {
    vqdAuth auth;
    submitReq req;
};

struct bulkSubReq {
    int32_t numReqs;
    bulkSubReqElem *elems;  // numReqs elements one after the other
};

struct bulkSubReplyElem {
    VQDHeader hdr;  // that job's reply header
    submitReply reply;
};

struct bulkSubReply {
    int32_t numReplies;
    bulkSubReplyElem *elems;  // owned when decoded
};

// Job number, rejectIndex, queue (at most 59 characters), errorText (a
// long-capable text of bound 256, set id 11), array index (from version 8),
// and from version 19 (both ways) the set, whose entry 11 restores a long
// text (at most 4095 characters; a longer one fails with batch error 61).
// A decode points queue and errorText at two library buffers that the next
// decode overwrites; never run in the free direction.
bool_t xdr_submitHbdReply(XDR *xdrs, submitHbdReply *reply, VQDHeader *hdr);
int xdrsize_submitHbdReply(submitHbdReply reply);

// Frees the reply's queue and error text unless they are the library
// buffers a decode points them at; both become null.
void submitHbdReplyFreeTexts_(submitHbdReply *reply);

// numReplies, each reply as an element, then each error code as an element.
// Decoding gives every reply texts of its own. Freeing releases the texts
// and both arrays.
bool_t xdr_packSubmitHbdReply(XDR *xdrs, packSubmitHbdReply *reply, VQDHeader *hdr);
int xdrsize_packSubmitHbdReply(const packSubmitHbdReply *reply);

// queue, errorText, rejectIndex, job number, array index.
bool_t xdr_submitReply(XDR *xdrs, submitReply *reply, VQDHeader *hdr);
int xdrsize_submitReply(submitReply reply);

// Encoding sets bit SUB3_BULK_SUBMIT of the request's options3, then codes
// the block and the request, each as an element. Freeing releases what the
// block holds.
bool_t xdr_bulkSubReqElem(XDR *xdrs, bulkSubReqElem *elem, VQDHeader *hdr);
// numReqs, then each element as an element. Decoding reads the count only
// (a receiver decodes each element with xdr_bulkSubReqElem); freeing codes
// nothing.
bool_t xdr_bulkSubReq(XDR *xdrs, bulkSubReq *req, VQDHeader *hdr);
int xdrsize_bulkSubReqElem(const bulkSubReqElem *elem);
int xdrsize_bulkSubReq(const bulkSubReq *req);

// The header as an element, then the reply as an element.
bool_t xdr_bulkSubReplyElem(XDR *xdrs, bulkSubReplyElem *elem, VQDHeader *hdr);
// numReplies, then each element as an element; decoding allocates elems.
// Freeing releases every reply's texts and elems.
bool_t xdr_bulkSubReply(XDR *xdrs, bulkSubReply *reply, VQDHeader *hdr);
int xdrsize_bulkSubReplyElem(const bulkSubReplyElem *elem);
int xdrsize_bulkSubReply(int count, const bulkSubReplyElem *elems);
