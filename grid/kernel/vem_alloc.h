// Allocation operations of a kernel client: asking for hosts, changing an
// outstanding request, giving hosts back, freeing a whole allocation,
// unblocking hosts and listing a consumer's allocations; with the realloc
// and release request records and the allocation information reply, which
// the registration reply and the recovery after a fail-over reuse.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_allocreq.h"
#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"
#include "grid/kernel/vem_hostinfo.h"
#include "grid/kernel/vem_linger.h"

// Bits of the realloc and release flags besides VEM_ALLOC_SUBDEMANDS.
#define VEM_REALLOC_PREFERHOSTS 16  // realloc: sub-demands framed with preferred hosts
#define VEM_RELEASE_NONOTE 32       // release: no release note for the recovery backups

struct vem_reallocreq {
    char *allocId;
    int32_t minSlots;
    int32_t maxSlots;
    int32_t flags;
    int32_t numSubDemands;
    vem_alloc_sub_demand **subDemands;
};

struct vem_releasereq {
    char *allocId;
    int32_t numHosts;
    vem_host *hosts;
    int32_t flags;
    int32_t numSubDemands;
    vem_alloc_sub_demand **subDemands;
    int32_t numLingers;
    vem_linger **lingers;
};

struct vem_allocation {
    char *allocId;
    vem_allocreq *request;
    int32_t numHosts;
    vem_host *hosts;
    vem_hostattr *hostAttrs;
    int32_t numTexts;
    char **texts;
    char *allocText1;
    char *allocText2;
};

struct vem_allocation_info_reply {
    int32_t numAllocations;
    vem_allocation *allocations;
};

bool_t xdr_vem_reallocreq(XDR *xdrs, vem_reallocreq *req, vemHeader *hdr);
bool_t xdr_vem_releasereq(XDR *xdrs, vem_releasereq *req, vemHeader *hdr);
bool_t xdr_vem_allocation(XDR *xdrs, vem_allocation *a, vemHeader *hdr);
bool_t xdr_vem_allocation_ext(XDR *xdrs, vem_allocation *a, vemHeader *hdr);
bool_t xdr_vem_allocation_info_reply(XDR *xdrs, vem_allocation_info_reply *r, vemHeader *hdr);
bool_t xdr_vem_allocation_info_reply_ext(XDR *xdrs, vem_allocation_info_reply *r, vemHeader *hdr);

int xdrsize_vem_reallocreq(const vem_reallocreq *req);
int xdrsize_vem_releasereq(const vem_releasereq *req);
int xdrsize_vem_allocation(const vem_allocation *a);
int xdrsize_vem_allocation_ext(const vem_allocation *a);
int xdrsize_vem_allocation_info_reply(const vem_allocation_info_reply *r);
int xdrsize_vem_allocation_info_reply_ext(const vem_allocation_info_reply *r);

// Frees every part; the record stays. Null ignored.
void vem_clear_allocation(vem_allocation *a);
void vem_clear_allocationInfoReply(vem_allocation_info_reply *r);
// Clears count allocations, frees the array and nulls *arr.
void vem_free_allocation_array(vem_allocation **arr, int count);

// Asks for hosts (8 answered by 9); *allocId receives the identifier (the
// caller frees it). An absent label becomes "" in the caller's record; with
// sub-demands maxSlots becomes their sum. -1 with error 1, 39 (maxSlots below
// the sum), 2, 3, the reply's status or the exchange's number.
int vem_alloc(vem_handle *h, vem_allocreq *req, char **allocId);
// Changes an outstanding request (45, 46). -1 with 1, 23, 39, 2, 3, 25 (any
// failed exchange) or the status.
int vem_realloc(vem_handle *h, vem_reallocreq *req);
// Gives hosts back (47, 48); entries naming one host (ignoring case) travel
// as one. -1 with 1, 23, 2, 3, 25 or the status.
int vem_release(vem_handle *h, vem_releasereq *req);
// Frees a whole allocation (10, 11). -1 with 1, 2, 3, 25 or the status.
int vem_allocfree(vem_handle *h, char **allocId);
// Lifts blocked hosts (59, 60); hosts is null-terminated.
int vem_unblock4alloc(vem_handle *h, const char *allocId, char **hosts);
// A consumer's allocations (100/101, or 217/218 in extended form): the count,
// with *allocs handed out (null for none; vem_free_allocation_array).
int vem_getconsumerallocinfo(vem_handle *h, char **consumer, vem_allocation **allocs);
int vem_getconsumerallocinfo2(vem_handle *h, char **consumer, vem_allocation **allocs);
int vem_getconsumerallocinfohelper(vem_handle *h, char **consumer, vem_allocation **allocs, int ext);
