// The network requirement of a submission and the network allocations of a
// job record on the wire; the records and their texts are
// batch/core/network_req.h.
#pragma once

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "batch/core/network_req.h"

// options, instance, protocolCount, then protocols only when protocolCount
// is positive (a decoded record without it has null). Freeing releases
// protocols; a null record is accepted.
bool_t xdr_networkReq(XDR *xdrs, networkReq *req, VQDHeader *hdr);
// 12 + the text estimate of protocols, whatever the count.
int xdrsize_networkReq(const networkReq *req);

// windows, then networkId. Freeing releases networkId; a null record is
// accepted.
bool_t xdr_networkAlloc(XDR *xdrs, networkAlloc *alloc, VQDHeader *hdr);
// 4 + the text estimate of networkId.
int xdrsize_networkAlloc(const networkAlloc *alloc);
