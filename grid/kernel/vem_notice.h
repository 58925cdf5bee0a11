// Notices the kernel daemon sends of its own accord: container and host
// state changes and client data changes, with their codecs and releases.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_header.h"

struct vem_containerstatechg {
    char *containerId;
    int32_t state;  // 0 NULL, 1 START, 2 RUN, 3 SUSPEND, 4 FINISH, 5 UNKNOWN, 6 ZOMBIE
    char *containerText;
    char *clientName;
    int32_t detail1;
    int32_t detail2;
};

struct vem_hoststatechange {
    char *host;
    int32_t state;
    char *allocId;
    char *clientName;
    char *consumer;
    int32_t slots;
};

struct vem_datachgnotify {
    int32_t dataKind;
};

// Codecs in wire order; decoding empties the record first and releases its
// texts when a step fails; freeing is the clear routine.
bool_t xdr_containerstatechg(XDR *xdrs, vem_containerstatechg *rec, vemHeader *hdr);
bool_t xdr_hoststatechange(XDR *xdrs, vem_hoststatechange *rec, vemHeader *hdr);
bool_t xdr_datachgnotify(XDR *xdrs, vem_datachgnotify *rec, vemHeader *hdr);

// Decoders into a new record; null after releasing what they made.
vem_containerstatechg *xdr_containerstatechg_a(XDR *xdrs, vemHeader *hdr);
vem_hoststatechange *xdr_hoststatechange_a(XDR *xdrs, vemHeader *hdr);
vem_datachgnotify *xdr_clientdatanotify_a(XDR *xdrs, vemHeader *hdr);

int xdrsize_containerstatechg(const vem_containerstatechg *rec);
int xdrsize_hoststatechange(const vem_hoststatechange *rec);
int xdrsize_datachgnotify(const vem_datachgnotify *rec);

// Clear releases the texts; free also the record. Null ignored.
void vem_clear_containerstatechg(vem_containerstatechg *rec);
void vem_free_containerstatechg(vem_containerstatechg *rec);
void vem_clear_hoststatechange(vem_hoststatechange *rec);
void vem_free_hoststatechange(vem_hoststatechange *rec);
void vem_clear_datachgnotify(vem_datachgnotify *rec);
void vem_free_datachgnotify(vem_datachgnotify *rec);
