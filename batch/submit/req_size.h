// The buffer allowance of an encoded submission request.
#pragma once

#include "batch/jobmsg/msg_submit.h"

// An upper bound of the bytes xdr_submitReq writes for the request, without
// its id-keyed string set (xdrIdVarStrSubSize) and the authentication block:
// 1676 for the fixed fields; per text field, per asked host and per asked
// cluster 4 and its length padded to four bytes; per transfer entry 44 and
// both names; 36 and 24 per requeue entry; 8 and the length cut to four
// bytes for the job file data and the forwarded ticket; the extension pairs
// and the network requirement; 72 more.
int xdrSubReqSize(const submitReq *req);
