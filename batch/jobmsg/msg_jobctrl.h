// Job control messages: signalling one job or many, peeking at a running
// job, switching it to another queue, moving it within its queue, migrating
// it, forcing it to run, setting its attach port, releasing or cancelling a
// resize, cleaning jobs, and the plain job message vqbMsg. The external job
// messages are batch/jobmsg/msg_jobextmsg.h.
//
// Conventions are those of batch/jobmsg/msg_codec.h. Where the array-index
// word of a job id is marked "gated" below, a header older than version 8
// carries none and the index decodes as 0; "no gate" words always travel.
// The codecs carry values without judging them: the senders check their
// arguments and the daemons act on the requests.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

#include "batch/jobmsg/pseudo_signals.h"

// The third signal value whose request also carries a checkpoint period and
// flags (a value no pseudo-signal name carries).
#define SIGNALREQ_PERIOD_SIG (-27)

// Protocol versions of the gated fields.
#define SIGNALREQ_OPTIONS_VERSION 24
#define MIGREQ_LONGNAME_VERSION 22
#define MIGREQ_VXACTION_VERSION 26

// Room of the names decoded in place.
#define VQBMSG_NAME_MAX 128   // src, dest: buffers of at least 129 bytes
#define JOBPEEK_TEXT_MAX 256  // decoded into a 1024-byte buffer
#define JOBPEEK_TEXT_BUF 1024
#define JOBSWITCH_QUEUE_MAX 60
#define JOBATTR_HOST_MAX 256
// Host names of migReq travel as short names below this length.
#define MIGREQ_LONGNAME_LEN 255

struct signalReq {
    int32_t sigValue;  // a signal number or a batch pseudo-signal
    int64_t jobId;
    time_t chkPeriod;  // only with SIG_CHKPNT, SIG_DELETE_JOB, SIGNALREQ_PERIOD_SIG
    int32_t actFlags;  // likewise
    int32_t sigOptions;
};

struct vqbMsgHdr {
    int32_t usrId;
    int64_t jobId;
    int32_t msgId;
    int32_t type;
    char *src;   // caller's buffer of at least 129 bytes
    char *dest;  // likewise
};

struct vqbMsg {
    vqbMsgHdr *header;
    char *msg;  // owned
};

struct jobPeekReq {
    int64_t jobId;
};

struct jobPeekReply {
    char *text;   // owned; decoded into a 1024-byte buffer
    char *text2;  // owned
};

struct jobSwitchReq {
    int64_t jobId;
    char queue[JOBSWITCH_QUEUE_MAX + 1];
};

struct jobMoveReq {
    int32_t base;  // the end of the queue `position` counts from
    int64_t jobId;
    int32_t position;
};

struct migReq {
    int64_t jobId;
    int32_t options;
    int32_t numAskedHosts;
    char **askedHosts;  // owned names in an owned array; the owner releases them
    int32_t vxAction;   // -1 when the peer does not send it
};

struct runJobReq {
    int64_t jobId;
    int32_t numHosts;
    char **hostname;  // numHosts owned names
    int32_t options;  // forced-run options
    int32_t *slots;   // numHosts slot counts, or null
};

struct jobAttrReq {
    int64_t jobId;
    uint16_t port;
    char hostname[JOBATTR_HOST_MAX + 1];
};

struct signalBulkJobs {
    int32_t signal;
    int32_t numJobs;
    int64_t *jobs;  // owned
    int32_t flags;
};

struct jobResizeRelease {
    int64_t jobId;
    int32_t options;  // 0x2 for -c, 0x4 for -rncn
    int32_t numHosts;
    char **hosts;           // owned names; the array stays with the owner
    int32_t *slots;         // one per host; the array stays with the owner
    char *resizeNotifyCmd;  // owned; the empty text when there is none
};

struct jobResizeCancel {
    int64_t jobId;
};

struct jobCleanReq {
    int32_t flags;
    int32_t flags2;
    int32_t numJobs;
    int64_t *jobIds;  // owned
    char *text1;      // owned texts
    char *text2;
    char *text3;
    char *text4;
};

struct jobCleanReply {
    int32_t flags;
    int32_t numJobs;
    int64_t *jobIds;   // owned
    int32_t *results;  // owned, one per job
};

// sigValue, job number, [chkPeriod, actFlags for -1, -3, -27], index
// (gated), sigOptions (from version 24; an older message leaves it).
bool_t xdr_signalReq(XDR *xdrs, signalReq *req, VQDHeader *hdr);

// msgId, usrId, job number, type, src and dest (at most 128 characters each,
// into the caller's buffers), msg, index (gated). Freeing releases src, dest
// and msg and nulls them.
bool_t xdr_vqbMsg(XDR *xdrs, vqbMsg *msg, VQDHeader *hdr);

// The first words of a vqbMsgHdr, as the plain job message and the usage
// pack carry them: msgId, usrId, job number, type, src, dest. The job's
// words are split into and read back through *jobNum and *arrayIdx; the
// caller codes the index where its message puts it. Decoding empties the
// two buffers first; freeing releases and nulls them. A null header or
// buffer fails.
bool_t xdr_vqbMsgHdrHead_(XDR *xdrs, vqbMsgHdr *h, int *jobNum, int *arrayIdx);

// Job number, index (gated).
bool_t xdr_jobPeekReq(XDR *xdrs, jobPeekReq *req, VQDHeader *hdr);
// text (at most 256 characters), text2 (an empty text from a message older
// than version 8).
bool_t xdr_jobPeekReply(XDR *xdrs, jobPeekReply *reply, VQDHeader *hdr);

// Job number, queue (at most 60 characters), index (gated).
bool_t xdr_jobSwitchReq(XDR *xdrs, jobSwitchReq *req, VQDHeader *hdr);
// 76 for every record.
int xdrsize_jobSwitchReq(const jobSwitchReq *req);

// base, job number, position, index (gated).
bool_t xdr_jobMoveReq(XDR *xdrs, jobMoveReq *req, VQDHeader *hdr);

// Job number, options, the count of short names and each (fewer than 255
// characters), index (gated); from version 22 the count of long names, then
// each one's position in the list and the name; from version 26 vxAction (-1
// from older messages). Decoding rebuilds the list in its first order into
// new storage owned by the record; positions that are not strictly
// increasing and below the total fail the decode. Freeing does nothing: the
// owner releases the names and the array.
bool_t xdr_migReq(XDR *xdrs, migReq *req, VQDHeader *hdr);

// numHosts, job number, options, each host (as "name#slots" when its slot
// count is 1 or more), index (gated). Decoding splits a name at its last '#'
// into the name and the slot count (0 without one). Freeing releases the
// names and both arrays and sets numHosts to 0.
bool_t xdr_runJobReq(XDR *xdrs, runJobReq *req, VQDHeader *hdr);

// Job number, port, host name (at most 256 characters), index (gated).
bool_t xdr_jobAttrReq(XDR *xdrs, jobAttrReq *req, VQDHeader *hdr);

// signal, numJobs, flags, then each job's number and index (no gate).
bool_t xdr_signalBulkJobs(XDR *xdrs, signalBulkJobs *req, VQDHeader *hdr);

// Job number and index (no gate), options, numHosts, every host name, every
// slot count, resizeNotifyCmd. Freeing releases the names and the command;
// the two arrays stay with the record's owner.
bool_t xdr_jobResizeRelease(XDR *xdrs, jobResizeRelease *req, VQDHeader *hdr);
int xdrsize_jobResizeRelease(const jobResizeRelease *req);

// Job number and index (no gate).
bool_t xdr_jobResizeCancel(XDR *xdrs, jobResizeCancel *req, VQDHeader *hdr);

// flags, numJobs, flags2, each job's number and index, the four texts.
// Allocation failures set batch error 55.
bool_t xdr_jobCleanReq(XDR *xdrs, jobCleanReq *req, VQDHeader *hdr);
int xdrsize_jobCleanReq(const jobCleanReq *req);
// flags, numJobs, each job's number and index, then each result.
bool_t xdr_jobCleanReply(XDR *xdrs, jobCleanReply *reply, VQDHeader *hdr);
int xdrsize_jobCleanReply(const jobCleanReply *reply);
