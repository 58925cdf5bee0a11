// The master batch daemon's answer to the host query (request code 5):
// `hostDataReply` with one `hostInfoEnt` per batch host and the hosts'
// network entries `networkInfoEnt`.
//
// The codecs follow the cluster-object message conventions of
// batch/objmsg/msg_generic.h: one routine per record that encodes, decodes or frees
// by the stream's direction and returns TRUE or FALSE; fields a protocol
// version N added are written always and read only when the header that came
// with the message says N or more (an older message gets the field's
// default). Fields marked "both ways" are written only for a header of
// version N or more as well. A caller turns FALSE into batch error 61.
//
// The host reply decodes into storage the library owns and reuses: the host
// records, one text block (every host's name and windows one after another,
// each with its terminator, so that it grows with the texts received) and
// six per-index arrays shared by all hosts. A result is valid until
// the next host reply is decoded or the reply's free releases the storage.
// One decode at a time per process.
//
// Decoders refuse negative counts and counts that the rest of the message
// cannot carry before anything is allocated.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

struct xtree;

// Longest host name and dispatch-window text a host record carries; the
// decode buffers hold them and their terminators.
#define HOSTINFO_NAME_MAX 255
#define HOSTINFO_WINDOWS_MAX 511
// Bytes of a host's longest name and windows with their terminators.
#define HOSTINFO_TEXT_SLOT 768

// Protocol versions from which host-reply fields travel.
#define HOSTREPLY_FLAG_VERSION 5       // hostDataReply.flag
#define HOSTINFO_LOADS_VERSION 4       // the two load vectors and numReserved
#define HOSTINFO_FIGURES_VERSION 11    // reportedValues
#define HOSTINFO_EXITRATE_VERSION 13   // maxJobExitRate, reportedValue, hostMessage
#define HOSTINFO_NETWORK_VERSION 27    // networks, affinity, topology

// hostDataReply.flag bit: the cluster has shared resources configured.
#define HOSTREPLY_SHARED_RES 0x1

// One network entry of a host: an identifier and three values carried as
// the master sends them.
struct networkInfoEnt {
    char *identifier;
    int32_t value1;
    int32_t value2;
    int32_t value3;
};

// One batch host. Load-index arrays hold numLoadIndices values; the two busy
// bitmaps numLoadIndices / 32 + 1 words (bit i of word i / 32 is load index
// i).
struct hostInfoEnt {
    char *host;              // HOST_NAME
    int32_t status;          // status bits (0x20 unreachable, 0x40 unavailable, ...)
    int32_t *schedBusy;      // indices above their scheduling threshold
    int32_t *stopBusy;       // indices above their suspending threshold
    float cpuFactor;
    int32_t numLoadIndices;  // not on the wire: the reply's nIdx
    float *loads;            // first load vector
    float *loadSched;        // scheduling thresholds
    float *loadStop;         // suspending thresholds
    char *windows;           // DISPATCH_WINDOW
    int32_t userJobLimit;    // JL/U
    int32_t maxJobs;         // MXJ
    int32_t numJobs;
    int32_t numRun;
    int32_t numSsusp;
    int32_t numUsusp;
    int32_t migThreshold;    // MIG
    int32_t attributes;      // attribute bits (0x4: passed over by showconf nbd)
    float *realLoads;        // second load vector
    int32_t numReserved;
    int32_t chkpntSignal;    // CHKPNT; not on the wire
    float reportedValues[5];
    float maxJobExitRate;    // EXIT_RATE
    float reportedValue;
    char *hostMessage;       // the administrator's message of the last control action
    int32_t numNetwork;
    networkInfoEnt *networks;
    char *affinity;          // AFFINITY
    xtree *topology;         // host topology tree, or null
};

struct hostDataReply {
    int32_t badHost;    // index of the first requested name the master rejected
    int32_t numHosts;
    int32_t nIdx;       // load indices in every host record
    int32_t flag;       // HOSTREPLY_SHARED_RES
    hostInfoEnt *hosts; // numHosts records
};

// Set to 1 by a decoded host reply whose flag has HOSTREPLY_SHARED_RES; never
// cleared by the codecs.
extern int vqbSharedResConfigured_;

// Wire: numHosts, badHost, nIdx, numHosts host elements (each coded with
// nIdx), flag (from version 5; 0 below).
// Encoding reads the caller's record (each host's numLoadIndices is set to
// nIdx).
// Decoding fills the library's storage and points `hosts` at it; the result
// stays valid until the next decode or free. Allocation failures of the host
// records or the text block set batch error 55 and keep the previous storage.
// After any failure numHosts is 0 and hosts null; the storage stays the
// library's and consistent.
// Freeing ignores the record and the header (either may be null) and releases
// the library's storage: every host's message, networks, affinity text and
// topology tree, then the records, the text block and the shared arrays.
bool_t xdr_hostDataReply(XDR *xdrs, hostDataReply *reply, VQDHeader *hdr);

// Wire, in this order: name (at most 255 characters), cpuFactor, windows (at
// most 511), userJobLimit, maxJobs, numJobs, numRun, numSsusp, numUsusp,
// status, attributes, migThreshold; for w = 0 .. nIdx / 32 schedBusy[w] and
// stopBusy[w]; for i < nIdx loadSched[i] and loadStop[i]; from version 4, for
// i < nIdx realLoads[i] and loads[i], then numReserved; from version 11 the
// five reportedValues; from version 13 both ways maxJobExitRate,
// reportedValue and hostMessage; from version 27 numNetwork and the network
// elements; from version 27 both ways affinity, a presence word (1 when a
// topology tree follows) and the tree.
// `nIdx` is stored in numLoadIndices in every mode.
// Decoding expects `host` and `windows` to point at buffers of 256 and 512
// bytes and the bitmaps and load arrays at arrays of the right length; below
// the gates it stores: loads and realLoads null, numReserved 0, the figures
// and the two exit-rate floats 0.0, hostMessage null, no networks, affinity
// and topology null. A message, networks, affinity text or tree the record
// holds are released first. A failed decode releases what it allocated.
// Freeing releases hostMessage, the networks and affinity, never the tree.
bool_t xdr_hostInfoEnt(XDR *xdrs, hostInfoEnt *ent, VQDHeader *hdr, int *nIdx);

// Releases the members a decoded host record holds apart from the decoder's
// storage (message, network entries, affinity text, topology tree) and nulls
// them (numNetwork 0); nothing for null.
void freeHostInfoEntExt(hostInfoEnt *ent);

// Wire: identifier, value1, value2, value3. Freeing releases the identifier.
bool_t xdr_networkInfoEnt(XDR *xdrs, networkInfoEnt *ent, VQDHeader *hdr);

// Buffer estimate: 12 plus the identifier's ((length + 1) with the two low
// bits cleared) + 8, or 8 for none; 0 for a null record.
int xdrsize_networkInfoEnt(const networkInfoEnt *ent);
