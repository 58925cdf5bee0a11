// Where a named service of the grid runs: the kernel daemon's location
// records (49 answered by 50) and their codecs.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

// A located service or client: three texts. For a located service the third
// reads "<name>=<host>:<port>"; this client gives the texts no meaning.
struct vem_clientinfo {
    char *text1;
    char *text2;
    char *location;
};

// Reply body of 50: a count and the entries, each framed as an element.
struct vem_client_info_reply {
    int32_t count;
    vem_clientinfo *infos;
};

// Asks where the service `name` runs (null travels as ""). The entry count
// (0 leaves *infos null) with the array stored in *infos, released with
// vem_free_clientinfo_array; -1 with error 1 (null handle or array place),
// 2, 3 (framing or a reply that does not decode), the reply status, or the
// exchange's number.
int vem_locate(vem_handle *h, const char *name, vem_clientinfo **infos);

bool_t xdr_vem_clientinfo(XDR *xdrs, vem_clientinfo *info);
// Needs the header. Decoding empties the reply first; a count that the
// stream cannot hold fails before anything is allocated.
bool_t xdr_vem_client_info_reply(XDR *xdrs, vem_client_info_reply *reply, vemHeader *hdr);
int xdrsize_vem_clientinfo(const vem_clientinfo *info);
int xdrsize_vem_client_info_reply(const vem_client_info_reply *reply);

// Release routines; all accept null.
void vem_clear_clientinfo(vem_clientinfo *info);
void vem_free_clientinfo_array(vem_clientinfo **infos, int count);
void vem_clear_clientInfoReply(vem_client_info_reply *reply);
