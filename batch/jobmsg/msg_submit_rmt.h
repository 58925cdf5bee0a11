// The forwarded submission form: the wire form of a submission request
// (submitReq, batch/jobmsg/msg_submit.h) that travels to a remote cluster.
// It is coded in two parts over one shared id-keyed string set: the fields
// of the older protocol versions up to the advance reservation, then an
// extension part with the later fields.
//
// Where it differs from the direct form: preExecCmd and postExecCmd are
// buffers of SUBMITRMT_EXEC_BUF_LEN bytes whose values of 512 characters or
// more travel as set entries 16 (shared set) and 15 (a second set);
// chkpntDir always precedes subHomeDir; userGroup is a plain var string;
// jobGroup, sla, jobFileData, apsString, askedClusters and flow_id do not
// travel; app, postExecCmd, runtimeEstimation and migThreshold travel only
// when their options3 bits are set; only extension key 1007 survives a
// decode.
//
// Decoding into a record: the record holds the eleven buffers of the direct
// form plus the two command buffers (allocSubmitReq4RmtBuffers_). A long
// value arriving in a set replaces its buffer with an allocated text that
// serves as the buffer from then on. Every other text, list and array a
// decode makes belongs to the record: the free direction releases them (and
// nulls them), the buffers stay. The transfers, the AFS tokens and the
// forwarded ticket are released with freeSubmitReqTransfers_. The record's
// extension list is dropped, not released, by a decode: release an old one
// first.
//
// Set entries from a peer are checked as in the direct form: a transfer
// index outside the list, an entry longer than SUBMITREQ_SETENTRY_MAX for a
// transfer name, or more than 30 entries fail the decode.
#pragma once

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_submit.h"

// Room of the two command buffers and the longest command they hold in
// place.
#define SUBMITRMT_EXEC_BUF_LEN 513
#define SUBMITRMT_EXEC_BOUND 512

// Set ids of the two commands.
#define SUBSET_POST_EXEC 15
#define SUBSET_PRE_EXEC 16

// options3 bits that say whether a field travels.
#define SUB3_APP 0x1
#define SUB3_POST_EXEC 0x10
#define SUB3_RUNTIME_EST 0x80
#define SUB3_MIG_THRESHOLD 0x800
// options2 bit of a job group, cleared by a decode: no job group travels.
#define SUB2_JOB_GROUP 0x40000

// Both parts over one local set; TRUE when both succeed. A failed decode
// releases the asked hosts and the transfer entries. Freeing releases what
// a decode made (see above); nothing is logged.
bool_t xdr_submitReq4Rmt(XDR *xdrs, submitReq *req, VQDHeader *hdr);
// The first part; it empties `set` first, and again when it fails.
bool_t xdr_submitReq4Rmt_pre60(XDR *xdrs, submitReq *req, VQDHeader *hdr, VarStringSet *set);
// The extension part; the shared set travels here (from version 17).
bool_t xdr_submitReq4Rmt_ext(XDR *xdrs, submitReq *req, VQDHeader *hdr, VarStringSet *set);

// Gives the record the buffers of the direct form and the two command
// buffers, each only where none is set. 0, or -1 when memory runs out.
int allocSubmitReq4RmtBuffers_(submitReq *req);
// Releases those thirteen buffers and nulls them.
void freeSubmitReq4RmtBuffers_(submitReq *req);
