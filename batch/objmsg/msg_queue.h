// The master batch daemon's answer to the queue query (request code 6):
// `queueInfoReply` with one queueInfoEnt (batch/objmsg/queue_info_ent.h) per
// queue.
//
// The fields of the older releases travel one by one behind protocol-version
// gates (conventions of batch/objmsg/msg_generic.h; "only N" means the field
// travels when the header says exactly N, when encoding as well); the
// share-accounting entries of fair-share queues travel as elements; nine
// fields added later travel, from version 24, as a key/value list.
//
// The reply decodes into storage the library owns and reuses: the queue
// records, two 60-byte name buffers per record and two threshold arrays that
// all records share (record i uses the slices at i * nIdx). A result is valid
// until the next queue reply is decoded or the reply's free releases the
// storage. One decode at a time per process.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "batch/objmsg/queue_info_ent.h"

// Protocol versions from which queue fields travel.
#define QUEUEINFO_SHAREACCT_VERSION 5
#define QUEUEINFO_PKVPS_VERSION 24
#define QUEUEINFO_EXACT_VERSION 20   // the two fields that travel only at 20
#define QUEUEINFO_IMPORT_VERSION 23  // the import-backlog block, with sub-version 2
#define QUEUEINFO_IMPORT_SUBVERSION 2
#define QUEUEINFO_OTHERSTR_VERSION 27
// Entries of the newer fields' list.
#define QUEUEINFO_PKVPS_COUNT 9

struct queueInfoReply {
    int32_t badQueue;  // with reply status 18, the index of the first unknown queue name
    int32_t numQueues;
    int32_t nIdx;          // load indices; every record carries this many thresholds of each kind
    queueInfoEnt *queues;  // numQueues records
};

// Wire: numQueues, badQueue, nIdx, the records as elements (each coded with
// nIdx).
// Encoding reads the caller's record; each queue's two threshold arrays must
// hold nIdx values.
// Decoding releases what the previous result held, fills the library's
// storage and points `queues` at it. Counts the message cannot carry are
// refused before anything is allocated. After any failure numQueues is 0 and
// queues null; the storage stays the library's and consistent.
// Freeing ignores the record's contents and releases the library's storage
// (queues null, numQueues 0 when the record is given).
bool_t xdr_queueInfoReply(XDR *xdrs, queueInfoReply *reply, VQDHeader *hdr);

// 1 when `queues` is the storage the last decode filled, else 0.
int queueInfoReplyInLibrary_(const queueInfoEnt *queues);

// One queue, coded with *nIdx thresholds of each kind; *nIdx is stored into
// numLoadIndices in every mode. Decoding expects `name` and `hostSpec` to
// point at 60-byte buffers and the threshold arrays at *nIdx values each; it
// does not release texts the record holds, and a failed decode releases what
// it allocated. Row 59's count of resource limits must be 12.
// Freeing releases every text and array of the record except the two name
// buffers and the threshold arrays.
bool_t xdr_queueInfoEnt(XDR *xdrs, queueInfoEnt *ent, VQDHeader *hdr, int *nIdx);

// Wire: path, shares, numStarted, priority, cpuTime, numReserved, runTime,
// otherCount, from version 22 adjust, from 27 otherValue and otherCount2
// (0 below). Freeing releases the path.
bool_t xdr_shareAcctInfoEnt(XDR *xdrs, shareAcctInfoEnt *acct, VQDHeader *hdr);

// The newer fields as a key/value list, from version 24. Below 24 a decode
// stores their defaults (except for a version-23 reply with sub-version 2,
// whose import block carried IMPT_SLOTBKLG; and at exactly 20, where the
// queue's ABS_CLUSTER_PREFERENCE and wait time came in their own fields).
bool_t xdr_postVQD80_queueInfoEnt(XDR *xdrs, queueInfoEnt *ent, VQDHeader *hdr);

// translatePost80_queueParamsToPKVPs without the size.
int convertPost80_queueParamsToPKVPs(const queueInfoEnt *ent, PKVPs *list);

// When `list` is given: releases what it held, names it with the current
// time's ctime_r text and fills the 9 entries. When `size` is given: stores
// the encoded size of such a list (4, the time text's allowance, and per
// entry 16 plus the allowances of key and value). 1; 0 with batch error 35
// for a null entry, 55 when the entries cannot be allocated.
int translatePost80_queueParamsToPKVPs(const queueInfoEnt *ent, PKVPs *list, int *size);

// The size translatePost80_queueParamsToPKVPs computes; 0 (logged) when it
// fails.
int xdrsize_postVQD80_queueInfoEnt(const queueInfoEnt *ent);

// A bound of the encoded reply (see the reply's field table), never below
// the bytes xdr_queueInfoReply writes for it; 0 for null.
int xdrsize_QueueInfoReply(const queueInfoReply *reply);

// Releases the queue reply's library storage. For clean-up and tests.
void msgQueueCleanup_(void);
