// The host-group membership change (request code 49 to the master batch
// daemon): the request `hgCtrlReq` that adds hosts to a host group or removes
// them, and its reply `hgCtrlReply`, which says host by host what was done.
//
// The codecs follow the cluster-object message conventions of
// batch/objmsg/msg_generic.h. Decoders refuse negative counts and counts that the
// rest of the stream cannot carry before anything is allocated; a failed
// decode releases what it allocated and leaves the record empty. Allocation
// failures set vqerrno 23.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Operations of hgCtrlReq.
#define HGCTRL_ADD 1
#define HGCTRL_REMOVE 2

struct hgCtrlReq {
    int32_t opCode;     // HGCTRL_ADD or HGCTRL_REMOVE
    char *groupName;    // the host group
    int32_t numHosts;   // number of host names
    char **hosts;       // the hosts to add or remove
    char *message;      // the administrator's comment
};

// Wire: opCode, groupName, numHosts, the numHosts host names, message.
// Encoding a null text (or a null host array with hosts counted) fails.
bool_t xdr_hgCtrlReq(XDR *xdrs, hgCtrlReq *req, VQDHeader *hdr);

struct hgCtrlReply {
    int32_t numSucc;       // hosts that were added (or removed)
    int32_t numFail;       // hosts that were not
    char **succHosts;      // numSucc names
    char **failHosts;      // numFail names
    int32_t *failReasons;  // numFail batch error numbers, one per refused host
};

// Wire: numSucc, numFail, the numSucc names done, the numFail names not done,
// the numFail reasons.
// Decoding starts from an empty record (what it held before is not
// released) and allocates each array only when its count is above 0.
// Freeing releases every name and the three arrays and sets both counts to 0.
bool_t xdr_hgCtrlReply(XDR *xdrs, hgCtrlReply *reply, VQDHeader *hdr);
