// Cluster administration requests of the kernel client that are neither host
// nor consumer operations: removing a registered client, setting the master
// candidate list, the debug request, reading the daemon's configuration
// parameters, metadata, the cluster administrators and host distances; with
// their records, codecs, size bounds and release routines.
//
// Codecs follow the grid conventions (grid/kernel/vem_xdr.h). Field meanings
// that are the daemon's are carried unchanged.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vem_debugobj {
    char *name;
    char *value;
};

struct vem_debugreq {
    int32_t kind;  // 1 after a clear
    char *text1;
    int32_t value1;
    int32_t value2;
    char *text2;
    char *text3;
    int32_t numObjects;
    vem_debugobj *objects;
};

struct vem_confpair {
    char *name;
    char *value;
};

struct vem_metadata_info {
    char *name;
    char *value;
};

struct vem_metadata_req {
    int32_t value1;
    int32_t numItems;
    vem_metadata_info *items;
};

struct vem_metadata_reply {
    int32_t numItems;
    vem_metadata_info *items;
};

struct vem_cluster_admin_info_reply {
    int32_t value1;
    int32_t numAdmins;
    char **admins;
};

struct vem_hostpair {
    char *host1;
    char *host2;
};

struct vem_distancereq {
    char *name;
    int32_t numPairs;
    vem_hostpair **pairs;
};

// Operations; -1 on failure with the grid error number set (1 missing
// argument, 2 memory, 3 coding, the reply status, or the exchange's number,
// which several replace by 25).
int vem_removeclient(vem_handle *h, const char *clientName);
// names: null-terminated, or null for an empty list.
int vem_setmasterlist(vem_handle *h, char **names);
int vem_debug(vem_handle *h, vem_debugreq *req);
// The daemon's parameters: *count and a heap array of *count pairs whose
// texts the caller frees with the array. On a reply that stops decoding the
// array stays with the caller holding the pairs decoded so far.
int vem_get_conf(vem_handle *h, int *count, vem_confpair **pairs);
int vem_setmetadata(vem_handle *h, vem_metadata_req *req);
int vem_getmetadata(vem_handle *h, vem_metadata_req *req, vem_metadata_reply *reply);
int vem_getClusterAdmins(vem_handle *h, int32_t value, vem_cluster_admin_info_reply *reply);
// The distance of each pair: a heap array of numPairs doubles in
// *distances; numPairs, or -1.
int vem_getdistance(vem_handle *h, vem_distancereq *req, double **distances);

bool_t xdr_vem_debugreq(XDR *xdrs, vem_debugreq **req, vemHeader *hdr);
bool_t xdr_vem_debugobj(XDR *xdrs, vem_debugobj *obj, vemHeader *hdr);
bool_t xdr_vem_startupreq(XDR *xdrs, char **text, vemHeader *hdr);
bool_t xdr_vem_metadata_info(XDR *xdrs, vem_metadata_info *item, vemHeader *hdr);
bool_t xdr_vem_metadata_req(XDR *xdrs, vem_metadata_req *req, vemHeader *hdr);
bool_t xdr_vem_metadata_reply(XDR *xdrs, vem_metadata_reply *reply, vemHeader *hdr);
bool_t xdr_vem_cluster_admin_info_reply(XDR *xdrs, vem_cluster_admin_info_reply *reply, vemHeader *hdr);
bool_t xdr_vem_hostpair(XDR *xdrs, vem_hostpair **pair, vemHeader *hdr);
bool_t xdr_vem_distancereq(XDR *xdrs, vem_distancereq *req, vemHeader *hdr);

// Size bounds; 0 for a null record.
int xdrsize_vem_debugreq(const vem_debugreq *req);
int xdrsize_vem_debugobj(const vem_debugobj *obj);
int xdrsize_vem_metadata_info(const vem_metadata_info *item);
int xdrsize_vem_metadata_req(const vem_metadata_req *req);
int xdrsize_vem_metadata_reply(const vem_metadata_reply *reply);
int xdrsize_vem_cluster_admin_info_reply(const vem_cluster_admin_info_reply *reply);
int xdrsize_vem_hostpair(const vem_hostpair *pair);
int xdrsize_vem_distancereq(const vem_distancereq *req);

// Releases what the records hold; the records stay (null ignored).
void vem_clear_debugreq(vem_debugreq *req);
void vem_clear_metadata_info(vem_metadata_info *item);
void vem_clear_metadata_req(vem_metadata_req *req);
void vem_clear_metadata_reply(vem_metadata_reply *reply);
void vem_clear_cluster_admin_info_reply(vem_cluster_admin_info_reply *reply);
