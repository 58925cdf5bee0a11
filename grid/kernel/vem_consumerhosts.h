// Consumer hosts: which hosts, with how many slots, the leaf consumers below
// a consumer hold. The daemon answers per leaf; the client folds the leaves
// into one entry per consumer of the subtree (each consumer with the slots of
// all leaves below it added up host by host), sorted so that a consumer
// stands right before its descendants.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_allocreq.h"
#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"
#include "grid/transport/grid_hash.h"

struct vem_consumerhosts {
    char *consumer;  // the consumer's path
    int32_t numHosts;
    vem_host *hosts;
};

// The fold's record of one consumer: its path and a table from host name to
// an owned vem_host holding the running sum.
struct vem_hocinfo {
    char *name;
    hashtab_t *hosts;
};

// Asks about the consumer at *path (absent: sent empty, every leaf climbs to
// its first component) (72 answered by 73): the number of entries, stored in
// *result (released with vem_clear_consumerhosts_reply), the error number
// set to 0. -1 with error 1, 2, 3, the status or the exchange's number, and
// *result null.
int vem_getconsumerhosts(vem_handle *h, char **path, vem_consumerhosts **result);

// The fold itself over decoded leaves (sorted in place): the number of
// entries with *result set, or -1 with error 2. The leaves stay the caller's.
int vemFoldConsumerHosts(vem_consumerhosts *leaves, int count, const char *asked, vem_consumerhosts **result);
// Folds one reply entry into the path's record, creating it; 0 or -1.
int processleaf(vem_consumerhosts *leaf, hashtab_t *consumers, const char *path);
// Adds the entry's hosts to the host table; 0 or -1.
int processleafhost(vem_consumerhosts *leaf, hashtab_t *hosts);
// Path order, component by component ("/A/k" < "/A/k/c" < "/A/k2").
int chostcmp(const void *a, const void *b);
// Frees the record's host table with its vem_host records, not their names,
// and the record, not its name (both moved into the result). Null ignored.
void free_hocinfo(vem_hocinfo *info);
void vem_free_hocinfo(vem_hocinfo *info);

bool_t xdr_vem_consumerhosts(XDR *xdrs, vem_consumerhosts *entry, vemHeader *hdr);
// Decoding refuses a negative count and stores the array (none for 0); an
// entry that fails releases what was decoded, the array pointer ending null.
bool_t xdr_vem_consumerhosts_reply(XDR *xdrs, vem_consumerhosts **entries, int *count, vemHeader *hdr);
// Encodes a fold's consumer table in the reply layout; false in any other
// direction or without table or header.
bool_t xdr_consumerhosts_reply(XDR *xdrs, hashtab_t *consumers, vemHeader *hdr);
int xdrsize_consumerhosts_reply(hashtab_t *consumers);

void vem_clear_consumerhosts(vem_consumerhosts *entry);
void vem_clear_consumerhosts_reply(vem_consumerhosts **entries, int count);
