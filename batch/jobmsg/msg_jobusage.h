// Resource usage on the wire beside the job messages: one execution host's
// usage of a job (hRusage, base/wire/xdr_usage.h) and the usage pack of a
// running job (the plain job message header, the job's usage, a second usage
// block and the per-host entries). Conventions are those of
// batch/jobmsg/msg_codec.h.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_usage.h"
#include "batch/jobmsg/msg_jobctrl.h"

// Header version from which the per-host extended values and the usage
// pack's host entries travel.
#define HRUSAGE_EXTEND_VERSION 24

struct jRusagePackBody {
    jRusage *rusage;   // owned
    jRusage *rusage2;  // owned; only its scalar words travel
    int32_t numHostRusage;
    hRusage *hostRusage;  // owned, numHostRusage entries
    int32_t flags;
};

struct jRusagePack {
    vqbMsgHdr *header;      // the caller's; src and dest are its heap buffers
    jRusagePackBody *body;  // allocated by decoding
};

// host, mem, swap, utime, stime, then extendInfo from version 24 (both
// directions). Freeing releases host and extendInfo.
bool_t xdr_hRusage(XDR *xdrs, hRusage *hr, VQDHeader *hdr);
// The text estimate of host + 48 + (the key-value list estimate with the two
// low bits cleared) + 8.
int xdrsize_hRusage(const hRusage *hr);

// msgId, usrId, job number, type, src, dest (at most 128 characters each),
// index (gated); the usage (xdr_jRusage2); the scalar words of the second
// usage (mem, swap, utime, stime, npids, npgids, nthreads); flags; from
// version 24 the host entries as elements (an encoder sends only those with
// a usage of 0 or more and a host name other than "NULL"). Decoding allocates
// the body and its two usage records. Freeing releases the header's src and
// dest, the usage records, the host entries and the body.
bool_t xdr_jRusagePack(XDR *xdrs, jRusagePack *pack, VQDHeader *hdr);
