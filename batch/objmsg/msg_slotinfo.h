// The slot information request `slotInfoReq` and its reply `slotInfoRep`
// (per-host entries `hostSRInfoEnt`, each with its items `SRInfoEnt`, then
// the reservations), and the simulator's status reply `simStatusReply`. No
// program of this system sends them; they are part of the library's
// interface. Codec conventions as batch/objmsg/msg_generic.h; nothing is
// logged.
//
// Wire forms, one field a line:
//   slotInfoReq     options; name only when options has SLOTINFO_OPT_NAME
//   slotInfoRep     time, numHosts, each host as an element, numRsvs, each
//                   reservation (rsvInfoEnt) as an element
//   hostSRInfoEnt   hostName, values[0..7], numSR, each item as an element,
//                   lastValue (from version 24 in both directions)
//   SRInfoEnt       value, time
//   simStatusReply  status, times[0], times[1]
// Times travel as one signed 32-bit word.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "batch/objmsg/msg_rsv.h"

// Option bit of slotInfoReq: a name follows the options.
#define SLOTINFO_OPT_NAME 0x1

// Protocol version from which hostSRInfoEnt carries its last value.
#define HOSTSRINFO_LAST_VALUE_VERSION 24

struct slotInfoReq {
    int32_t options;  // option bits; SLOTINFO_OPT_NAME carries name
    char *name;       // the name the request is about
};

struct SRInfoEnt {
    int32_t value;
    time_t time;
};

struct hostSRInfoEnt {
    char *hostName;
    int32_t values[8];  // the host's slot figures, in wire order
    int32_t numSR;      // entries of SRInfo
    SRInfoEnt *SRInfo;
    int32_t lastValue;  // 0 from a peer older than version 24
};

struct slotInfoRep {
    time_t time;  // when the reply was made
    int32_t numHosts;
    hostSRInfoEnt *hostInfo;
    int32_t numRsvs;
    rsvInfoEnt *rsvInfo;
};

struct simStatusReply {
    int32_t status;
    time_t times[2];
};

// Freeing releases the name when SLOTINFO_OPT_NAME is set. A decode without
// the bit leaves name null.
bool_t xdr_slotInfoReq(XDR *xdrs, slotInfoReq *req, VQDHeader *hdr);
// 4, plus the string size of the name when SLOTINFO_OPT_NAME is set.
int xdrsize_slotInfoReq(const slotInfoReq *req);

bool_t xdr_SRInfoEnt(XDR *xdrs, SRInfoEnt *ent, VQDHeader *hdr);
// 12.
int xdrsize_SRInfoEnt(const SRInfoEnt *ent);

// Decoding zero-fills the entry first; a failed decode releases the name and
// the items and leaves the entry empty. Freeing releases both.
bool_t xdr_hostSRInfoEnt(XDR *xdrs, hostSRInfoEnt *ent, VQDHeader *hdr);
// String size of the name + 36 + 16 per item + 4.
int xdrsize_hostSRInfoEnt(const hostSRInfoEnt *ent);

// Decoding zero-fills the reply first; a failed decode releases every entry
// and array it made and leaves the reply empty. Freeing releases every host
// and reservation entry and both arrays.
bool_t xdr_slotInfoRep(XDR *xdrs, slotInfoRep *rep, VQDHeader *hdr);
// 16 + (host entry size + 4) per host + (reservation size + 4) per
// reservation.
int xdrsize_slotInfoRep(const slotInfoRep *rep);

// Status and the two times. Freeing does nothing.
bool_t xdr_simStatusReply(XDR *xdrs, simStatusReply *rep, VQDHeader *hdr);
