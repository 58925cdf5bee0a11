// Queries and actions on the grid cluster as a whole: its name record, the
// host groups with their consumers, three undecoded dumps, the registered
// clients, and halting or restarting the kernel daemon.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vemname {
    char *text1;
    char *text2;
    float value;
    uint16_t port;  // from version 4 on; 0 before
};

struct vem_policy {
    int32_t i1;
    double d1;
    int32_t i2, i3, i4;
    double d2;
    int32_t i5, i6, i7, i8, i9;
};

struct vem_consumer {
    char *name;
    char *text;
    vem_policy *policy;  // null when none travels
    int32_t value;
};

struct vem_hostgroup {
    char *name;
    char *text;
    int32_t value;
    int32_t numConsumers;
    vem_consumer *consumers;
};

struct vem_client {
    char *text1;
    char *text2;
    int32_t v1, v2, v3;
    char *text3;
    int32_t v4;
};

// The cluster's name record (0 answered by 1), or null (error number
// unchanged when the reply does not decode).
vemname *vem_uname(vem_handle *h);
// Halt or restart the daemon (22/23, 24/25); 0, or -1 with the status.
int vem_halt(vem_handle *h);
int vem_reboot(vem_handle *h);
// The host groups (2 answered by 3); a reply count of 0 gives one empty
// group and *count 0. Null on failure.
vem_hostgroup *vem_hostgroups(vem_handle *h, int *count);
// The reply bodies as received (heap, released with free), or null.
char *vem_trees(vem_handle *h);
char *vem_allocations(vem_handle *h);
char *vem_vmstat(vem_handle *h);
// The registered clients (12 answered by 13); null with *count 0 for none,
// -1 on failure.
vem_client *vem_clients(vem_handle *h, int *count);

vemname *xdr_vemname_a(XDR *xdrs, vemHeader *hdr);
vem_hostgroup *xdr_hostgroup_a(XDR *xdrs, int *count, vemHeader *hdr);
vem_consumer *xdr_consumer_a(XDR *xdrs, int *count, vemHeader *hdr);
vem_policy *xdr_policy_a(XDR *xdrs, vemHeader *hdr);
vem_client *xdr_clients_a(XDR *xdrs, int *count, vemHeader *hdr);

void vem_free_uname(vemname *name);
void vem_free_hostgroup(vem_hostgroup *groups, int count);
void vem_free_consumer(vem_consumer *consumers, int count);
void free_policy(vem_policy *policy);
void vem_free_clients(vem_client *clients, int count);
// A container id handed out by the container calls.
void vem_free_containerId(char *id);
