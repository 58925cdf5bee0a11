// The allocation request a client sends the kernel daemon (and that travels
// inside the service controller's service context): consumer, slot range,
// and optional sub-demands with preferred hosts and linger tags.
//
// What travels depends on the header version (the peer's, when decoding)
// and on the API level vem_header_version: below 0x10206 a sub-demand's
// linger tags and trailing text travel as placeholders (an int32 0 and an
// empty string).
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_header.h"
#include "grid/kernel/vem_linger.h"

// Bits of vem_allocreq.flags the codecs act on.
#define VEM_ALLOC_SUBDEMANDS 8    // count and sub-demands travel
#define VEM_ALLOC_PREFERHOSTS 32  // preferred hosts travel (extended codec)

// Bits of the header's options word read by the sub-demand codec.
#define VEM_SUBDEM_PREFERHOSTS 1
#define VEM_SUBDEM_LINGERTAGS 2
#define VEM_SUBDEM_TEXT3 4

// API level from which linger tags and the trailing text travel.
#define VEM_API_LINGERTAGS 0x10206

struct vem_alloc_prefer_host {
    char *host;
    int32_t value1;
    int32_t value2;
};

struct vem_alloc_sub_demand {
    int32_t slots;
    char *subText1;
    char *subText2;
    int32_t subValue;
    int32_t numPreferHosts;
    vem_alloc_prefer_host **preferHosts;
    int32_t numLingerTags;
    vem_lingertag **lingerTags;
    char *subText3;
};

struct vem_allocreq {
    char *label;
    char *consumer;
    char *extraText1;
    char *extraText2;
    int32_t minSlots;
    int32_t maxSlots;
    int32_t flags;
    int32_t extraInt;
    int32_t numSubDemands;
    vem_alloc_sub_demand **subDemands;
};

// One host of an allocation: name and slots (arrays hold records).
struct vem_host {
    char *host;
    int32_t slots;
};

bool_t xdr_vem_allocreq(XDR *xdrs, vem_allocreq *req, vemHeader *hdr);
bool_t xdr_vem_allocreq_ext(XDR *xdrs, vem_allocreq *req, vemHeader *hdr);
// The sub-demand and preferred-host codecs work on the place of the record
// pointer: decoding allocates, freeing releases and nulls it.
bool_t xdr_vem_alloc_sub_demand_new(XDR *xdrs, vem_alloc_sub_demand **sd, vemHeader *hdr);
bool_t xdr_vem_alloc_sub_demand(XDR *xdrs, vem_alloc_sub_demand **sd, vemHeader *hdr);
bool_t xdr_vem_alloc_sub_demand_ext(XDR *xdrs, vem_alloc_sub_demand **sd, vemHeader *hdr);
bool_t xdr_vem_alloc_prefer_host(XDR *xdrs, vem_alloc_prefer_host **ph, vemHeader *hdr);
bool_t xdr_vem_host(XDR *xdrs, vem_host *host, vemHeader *hdr);

int xdrsize_vem_allocreq(const vem_allocreq *req);
int xdrsize_vem_allocreq_ext(const vem_allocreq *req);
int xdrsize_vem_alloc_sub_demand(const vem_alloc_sub_demand *sd);
int xdrsize_vem_alloc_sub_demand_ext(const vem_alloc_sub_demand *sd);
int xdrsize_vem_alloc_prefer_host(const vem_alloc_prefer_host *ph);
int xdrsize_vem_host(const vem_host *host);

// Releases the whole request and the record, whatever the flags say.
void vem_free_allocreq(vem_allocreq *req);
// Frees the host name and zeroes the slots; the record stays.
void vem_clear_host(vem_host *host);
