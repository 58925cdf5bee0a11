// Notices about a client's allocations: hosts granted (allocation replies),
// hosts wanted back (reclaims, plain and extended), the reclaim list of a
// registration reply, the release notes the request core builds from the
// client's own releases, and deep copies an application keeps beyond a
// notice's release.
//
// Codecs follow the grid conventions (grid/kernel/vem_xdr.h). The `_a`
// decoders return a new record, or null with nothing left allocated.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_allocreq.h"
#include "grid/kernel/vem_header.h"
#include "grid/kernel/vem_hostinfo.h"
#include "grid/kernel/vem_linger.h"
#include "grid/kernel/vem_notice.h"

struct vem_allocreply {
    char *allocId;
    char *consumer;
    int32_t numHosts;
    vem_host *hosts;
    vem_hostattr *hostAttrs;  // entry i describes host i
    char *clientName;
    int32_t numLingers;
    vem_linger **lingers;
};

struct vem_reclaim {
    char *allocId;
    char *consumer;
    int32_t numHosts;
    vem_host *hosts;
    int32_t wholeAllocation;  // 1: the whole allocation, whatever hosts lists
};

struct vem_reclaim_ext {
    char *allocId;
    char *consumer;
    int32_t numHosts;
    vem_host *hosts;
    int32_t wholeAllocation;
    int32_t numTexts;
    char **texts;
};

struct vem_allocreclaim {
    int32_t numReclaims;
    vem_reclaim *reclaims;
    char *clientName;
    int32_t reclaimValue;
};

struct vem_allocreclaim_ext {
    int32_t numReclaims;
    vem_reclaim_ext **reclaims;
    char *clientName;
    int32_t reclaimValue;
};

struct vem_reclaim_info_reply {
    int32_t numReclaims;
    vem_reclaim *reclaims;
    int32_t *reclaimValues;
};

struct vem_reclaim_ext_info_reply {
    int32_t numReclaims;
    vem_reclaim_ext **reclaims;
    int32_t *reclaimValues;
};

// allocId, consumer, count, per host its vem_host and vem_hostattr as
// elements, clientName; from a header version 6 on the lingers (API level
// 0x10206 and above) or an int32 0 in their place.
bool_t xdr_allocreply(XDR *xdrs, vem_allocreply *rec, vemHeader *hdr);
vem_allocreply *xdr_allocreply_a(XDR *xdrs, vemHeader *hdr);
// One entry: allocId, consumer, wholeAllocation, count, hosts (unframed);
// the extended entry adds a text list.
bool_t xdr_reclaim(XDR *xdrs, vem_reclaim *rec, vemHeader *hdr);
bool_t xdr_reclaim_ext(XDR *xdrs, vem_reclaim_ext *rec, vemHeader *hdr);
vem_allocreclaim *xdr_allocreclaim_a(XDR *xdrs, vemHeader *hdr);
vem_allocreclaim_ext *xdr_allocreclaim_ext_a(XDR *xdrs, vemHeader *hdr);
bool_t xdr_vem_reclaim_info_reply(XDR *xdrs, vem_reclaim_info_reply *rec, vemHeader *hdr);
bool_t xdr_vem_reclaim_ext_info_reply(XDR *xdrs, vem_reclaim_ext_info_reply *rec, vemHeader *hdr);

int xdrsize_vem_allocreply(const vem_allocreply *rec);
int xdrsize_vem_reclaim(const vem_reclaim *rec);
int xdrsize_vem_reclaim_ext(const vem_reclaim_ext *rec);
int xdrsize_vem_reclaim_info_reply(const vem_reclaim_info_reply *rec);
int xdrsize_vem_reclaim_ext_info_reply(const vem_reclaim_ext_info_reply *rec);

// Release routines; all ignore null.
void vem_free_allocreply(vem_allocreply *rec);
void vem_clear_reclaim(vem_reclaim *rec);          // the record stays
void vem_clear_reclaim_ext(vem_reclaim_ext *rec);  // the record too
void vem_free_allocreclaim(vem_allocreclaim *rec);
void vem_free_allocreclaim_ext(vem_allocreclaim_ext *rec);
void vem_clear_reclaimInfoReply(vem_reclaim_info_reply *rec);
void vem_clear_reclaimextInfoReply(vem_reclaim_ext_info_reply *rec);
// Release notes (kinds -1 and -2): identifiers, host names and arrays; no
// consumer, client name or reclaim texts, which a note does not own.
void vem_clear_allocreclaimbackup(vem_allocreclaim *rec);
void vem_free_allocreclaimbackup(vem_allocreclaim *rec);
void vem_clear_allocreclaim_extbackup(vem_allocreclaim_ext *rec);
void vem_free_allocreclaim_extbackup(vem_allocreclaim_ext *rec);

// Deep copies (the caller releases them with the notice's release routine);
// null when the top record cannot be allocated.
vem_allocreply *vem_dup_allocreply(const vem_allocreply *rec);
vem_allocreclaim *vem_dup_allocreclaim(const vem_allocreclaim *rec);
vem_containerstatechg *vem_dup_containerstatechg(const vem_containerstatechg *rec);
vem_hoststatechange *vem_dup_hoststatechange(const vem_hoststatechange *rec);
// Copies into a record the caller gives.
void dup_vem_reclaim(vem_reclaim *to, const vem_reclaim *from);
void dup_vem_host(vem_host *to, const vem_host *from);
void dup_vem_hostattr(vem_hostattr *to, const vem_hostattr *from);
void copyVemAttr(vem_value *to, const vem_value *from);
// 0; -1 after releasing what it copied and the destination record.
int dup_vem_linger(vem_linger *to, const vem_linger *from);
// 0; -1 when the text list cannot be allocated.
int dup_vem_containerSpec(vem_container_spec *to, const vem_container_spec *from);
