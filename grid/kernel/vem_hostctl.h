// Host control and activation, host groups (read, add, change, delete) and
// the slot information of a group's hosts, with their records, codecs and
// release routines; and the port of a "host:port" text.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vem_controlhostreq {
    char *host;  // required
    int32_t value1;
    char *text;
};

struct vem_activatehostreq {
    char *host;  // required
    int32_t value1;
    int32_t value2;
    char *text;
};

struct vem_hostgroupreq {
    char *name;
};

struct vem_hostconf {
    char *host;
    int32_t value;
};

// Bit of vem_hostgroupconf.flags: text3 travels.
#define VEM_HOSTGROUP_TEXT3 2

struct vem_hostgroupconf {
    char *name;
    char *text1;
    int32_t value;
    int32_t flags;
    char *text2;
    int32_t numHosts;
    vem_hostconf *hosts;
    char *text3;
};

struct vem_hostgroupinfo {
    char *name;
    char *text;
    int32_t value1;
    int32_t value2;
    vem_hostgroupconf *conf;  // owned
};

struct vem_hostslotinfo4group_req {
    char *group;  // required, not empty
    int32_t numHosts;
    char **hosts;
    int32_t value;
};

struct vem_hostslotinfo {
    char *host;
    int32_t value1;
    int32_t value2;
};

struct vem_hostslotinfo4group_reply {
    int32_t value;
    int32_t numHosts;
    vem_hostslotinfo *hosts;
};

// 43/44 and 127/128: 0, or -1 with error 1, 2, 3, the status or the
// exchange's number; success leaves the error number as it was.
int vem_controlhost(vem_handle *h, vem_controlhostreq *req);
int vem_activatehost(vem_handle *h, vem_activatehostreq *req);
// The host groups (74/75) in *groups (null for none; released with
// vem_free_hostgroupinfo_reply): their count, the error number set to 0.
// -1 with error 1, 2, 3, the status or the exchange's number.
int vem_gethostgroupinfo(vem_handle *h, vem_hostgroupreq *req, vem_hostgroupinfo **groups);
// Add (117/118) or change (119/120) a group; any other opcode is error 1.
// 0 with the error number 0; -1 with error 1, 2, 3, the status, or 25 when
// the exchange failed.
int vem_addsethostgroup(vem_handle *h, vem_hostgroupconf *conf, int opcode);
int vem_addhostgroup(vem_handle *h, vem_hostgroupconf *conf);
int vem_sethostgroup(vem_handle *h, vem_hostgroupconf *conf);
// 121/122, the name alone (absent: sent empty); as vem_addhostgroup.
int vem_delhostgroup(vem_handle *h, vem_hostgroupreq *req);
// 227/228 into the caller's reply (vem_clear_hostslotinfo4groupReply); as
// vem_addhostgroup.
int vem_gethostslotinfo4group(vem_handle *h, vem_hostslotinfo4group_req *req,
                              vem_hostslotinfo4group_reply *reply);

// The number after the first colon (default port without one; 0 without
// digits): kind 0 that port, kind 1 the port + 3, else -1.
int getPortByVHost(const char *text, int kind, int defaultPort);

bool_t xdr_vem_controlhostreq(XDR *xdrs, vem_controlhostreq *req, vemHeader *hdr);
bool_t xdr_vem_activatehostreq(XDR *xdrs, vem_activatehostreq *req, vemHeader *hdr);
bool_t xdr_vem_hostconf(XDR *xdrs, vem_hostconf *conf, vemHeader *hdr);
// Needs the header; freeing is vem_free_hostgroupconf (the record too).
bool_t xdr_vem_hostgroupconf(XDR *xdrs, vem_hostgroupconf *conf, vemHeader *hdr);
// Decoding allocates conf first; encoding needs it.
bool_t xdr_vem_hostgroupinfo(XDR *xdrs, vem_hostgroupinfo *info, vemHeader *hdr);
// Decoding stores the array (none for a count below 1) only on success.
bool_t xdr_vem_hostgroupinfo_reply(XDR *xdrs, vem_hostgroupinfo **groups, int *count, vemHeader *hdr);
bool_t xdr_vem_hostslotinfo4group_req(XDR *xdrs, vem_hostslotinfo4group_req *req, vemHeader *hdr);
bool_t xdr_vem_hostslotinfo4group_reply(XDR *xdrs, vem_hostslotinfo4group_reply *reply, vemHeader *hdr);

int xdrsize_vem_controlhostreq(const vem_controlhostreq *req);
int xdrsize_vem_activatehostreq(const vem_activatehostreq *req);
int xdrsize_vem_hostgroupreq(const vem_hostgroupreq *req);
int xdrsize_vem_hostgroupconf(const vem_hostgroupconf *conf);
int xdrsize_vem_hostgroup(const vem_hostgroupinfo *info);
int xdrsize_vem_hostslotinfo4group_req(const vem_hostslotinfo4group_req *req);
int xdrsize_vem_hostslotinfo4group_reply(const vem_hostslotinfo4group_reply *reply);

void vem_clear_controlhostreq(vem_controlhostreq *req);
void vem_clear_activatehostreq(vem_activatehostreq *req);
void vem_free_hostgroupinfo_reply(vem_hostgroupinfo *groups, int count);
void vem_free_hostgroupconf(vem_hostgroupconf *conf);
void vem_clear_hostslotinfo4groupReply(vem_hostslotinfo4group_reply *reply);
