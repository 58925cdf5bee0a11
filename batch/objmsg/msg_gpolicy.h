// Messages of the global policy daemon `gruled`: daemon control (602),
// fair-share policy configuration (603), policy status (604) and fair-share
// load (605), and the two-text request `gpolicyReq` of the daemon side.
//
// No field depends on the protocol version; the header is only passed on to
// the element framing. A list is a count word and its items; an "element" is
// one length-prefixed record (xdr_arrayElement). Decoders refuse counts the
// rest of the message cannot carry before anything is allocated; a failed
// decode releases what it allocated, and freeing releases every text, array
// and the status record. Size routines return an unsigned bound; G(s) is
// (length + 7) with the two low bits cleared, 4 for null (getXdrStrlen), and
// "rounded" means rounded down to a four-byte boundary.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Options of the status request.
#define GPOLICY_STATUS_ALL 0x1
#define GPOLICY_STATUS_NAMED 0x2

struct gpolicyReq {
    char *text1;
    char *text2;
};

struct grlCtrlReq {
    int32_t opCode;  // 0 restarts the daemon
    char *text;      // the command line that asked
    int32_t value;
};

struct globalFairshareConfReq {
    int32_t numNames;
    char **names;
};

struct globalFairshareConfEnt {
    char *name;
    int32_t numMembers;
    char **members;
    int32_t value1;
    int32_t value2;
    char *text;
};

struct globalFairshareConfReply {
    int32_t badName;  // with status 602, the position of the name no policy has
    int32_t numPolicies;
    globalFairshareConfEnt *policies;
};

struct globalFairshareLoadReq {
    int32_t numNames;
    char **names;
    char *text;
};

struct shareLoad {
    int32_t values[3];
    float loads[6];
};

struct shareLoadLeaf {
    char *name;
    shareLoad load;
};

struct shareLoadNode {
    char *name;
    shareLoad load;
    int32_t numLeaves;
    shareLoadLeaf *leaves;
};

struct globalFairshareLoadEnt {
    char *name;
    int32_t numNodes;
    shareLoadNode *nodes;
};

struct globalFairshareLoadReply {
    int32_t badName;
    int32_t numPolicies;
    globalFairshareLoadEnt *policies;
};

struct globalPolicyStatusReq {
    int32_t options;   // GPOLICY_STATUS_*
    int32_t numNames;  // with GPOLICY_STATUS_NAMED
    char **names;
};

struct globalPolicyStatusItem {
    char *name;
    int32_t value;
};

struct globalPolicyStatusEnt {
    char *name;
    int32_t numItems;
    globalPolicyStatusItem *items;
};

struct globalPolicyStatus {
    char *text1;
    char *text2;
    int32_t numEnts;
    globalPolicyStatusEnt *ents;
};

struct globalPolicyStatusReply {
    int32_t firstWord;           // -1 when a status record follows
    globalPolicyStatus *status;  // allocated by the decode
};

// Wire: text1, text2.
bool_t xdr_gpolicyReq(XDR *xdrs, gpolicyReq *req, VQDHeader *hdr);
// Wire: opCode, text, value.
bool_t xdr_grlCtrlReq(XDR *xdrs, grlCtrlReq *req, VQDHeader *hdr);
// Wire: the list of names.
bool_t xdr_globalFairshareConfReq(XDR *xdrs, globalFairshareConfReq *req, VQDHeader *hdr);
unsigned xdrsize_globalFairshareConfReq(const globalFairshareConfReq *req);
// Wire: name, the member list, value1, value2, text.
bool_t xdr_globalFairshareConfEnt(XDR *xdrs, globalFairshareConfEnt *ent, VQDHeader *hdr);
// Wire: badName, the policies as elements.
bool_t xdr_globalFairshareConfReply(XDR *xdrs, globalFairshareConfReply *reply, VQDHeader *hdr);
unsigned xdrsize_globalFairshareConfReply(const globalFairshareConfReply *reply);
// Wire: the list of names, then text (null sent as "").
bool_t xdr_globalFairshareLoadReq(XDR *xdrs, globalFairshareLoadReq *req, VQDHeader *hdr);
unsigned xdrsize_globalFairshareLoadReq(const globalFairshareLoadReq *req);
// Wire: the three values, the six floats.
bool_t xdr_shareLoad(XDR *xdrs, shareLoad *load, VQDHeader *hdr);
// Wire: name, the load as an element.
bool_t xdr_shareLoadLeaf(XDR *xdrs, shareLoadLeaf *leaf, VQDHeader *hdr);
unsigned xdrsize_shareLoadLeaf(const shareLoadLeaf *leaf);
// Wire: name, the load as an element, the leaves as elements.
bool_t xdr_shareLoadNode(XDR *xdrs, shareLoadNode *node, VQDHeader *hdr);
unsigned xdrsize_shareLoadNode(const shareLoadNode *node);
// Wire: name, the nodes as elements.
bool_t xdr_globalFairshareLoadEnt(XDR *xdrs, globalFairshareLoadEnt *ent, VQDHeader *hdr);
unsigned xdrsize_globalFairshareLoadEnt(const globalFairshareLoadEnt *ent);
// Wire: badName, the policies as elements.
bool_t xdr_globalFairshareLoadReply(XDR *xdrs, globalFairshareLoadReply *reply, VQDHeader *hdr);
unsigned xdrsize_globalFairshareLoadReply(const globalFairshareLoadReply *reply);
// Wire: options, and with GPOLICY_STATUS_NAMED the list of names.
bool_t xdr_globalPolicyStatusReq(XDR *xdrs, globalPolicyStatusReq *req, VQDHeader *hdr);
unsigned xdrsize_globalPolicyStatusReq(const globalPolicyStatusReq *req);
// Wire: name, value.
bool_t xdr_globalPolicyStatusItem(XDR *xdrs, globalPolicyStatusItem *item, VQDHeader *hdr);
// Wire: name, the items as elements.
bool_t xdr_globalPolicyStatusEnt(XDR *xdrs, globalPolicyStatusEnt *ent, VQDHeader *hdr);
// Wire: text1, text2, the entries as elements.
bool_t xdr_globalPolicyStatus(XDR *xdrs, globalPolicyStatus *status, VQDHeader *hdr);
unsigned xdrsize_globalPolicyStatus(const globalPolicyStatus *status);
// Wire: firstWord; when it is -1 (decode) or a record is held (encode), the
// status record in place. Freeing releases the record and nulls the pointer.
bool_t xdr_globalPolicyStatusReply(XDR *xdrs, globalPolicyStatusReply *reply, VQDHeader *hdr);
unsigned xdrsize_globalPolicyStatusReply(const globalPolicyStatusReply *reply);
