// Resource plans, time intervals, the resources available to a consumer, and
// policy and cluster parameters: texts and values the daemon defines and the
// client carries unchanged.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vem_resplanreq {
    char *path;
};

struct vem_setcsmtree {
    char *path;
    char *text;
};

struct vem_params {
    int32_t count;
    char **names;
    char **values;
};

struct vem_get_avail_resources_for_consumer_reply {
    int32_t values[4];
};

// Every call: -1 with error 1, 2, 3, the reply's status, or 25 when the
// exchange failed; success leaves the error number as it was except for the
// parameter calls, which set it to 0.

// 111/112: the plan text into *text (the caller's).
int vem_getresourceplan(vem_handle *h, vem_resplanreq *req, char **text);
// 104/105. Removes one trailing "/" from the caller's path in place; the
// path must start with "/" and be longer than "/" after that.
int vem_setresourceplan(vem_handle *h, char *path, const char *plan);
// 102/103: the interval text into *text (the caller's).
int vem_gettimeintervals(vem_handle *h, const char *what, char **text);
// 123/124: the request padded with zeros up to its bound, which the header's
// length counts; the four values into the caller's record. Without a
// consumer the body has no room: error 3.
int vem_get_avail_resources_for_consumer(vem_handle *h, const char *consumer, const char *second,
                                         vem_get_avail_resources_for_consumer_reply *reply);
// 125/126 and 208/209.
int setparams(vem_handle *h, vem_params *params, int opcode, int replyOpcode);
int vem_setpolicyparams(vem_handle *h, vem_params *params);
int vem_setclusterparams(vem_handle *h, vem_params *params);

bool_t xdr_vem_resplanreq(XDR *xdrs, vem_resplanreq *req, vemHeader *hdr);
bool_t xdr_vem_setcsmtree(XDR *xdrs, vem_setcsmtree *req, vemHeader *hdr);
bool_t xdr_vem_params(XDR *xdrs, vem_params *params, vemHeader *hdr);
bool_t xdr_vem_get_avail_resources_for_consumer_req(XDR *xdrs, char **consumer, char **second,
                                                    vemHeader *hdr);
bool_t xdr_vem_get_avail_resources_for_consumer_reply(XDR *xdrs,
                                                      vem_get_avail_resources_for_consumer_reply *reply,
                                                      vemHeader *hdr);

int xdrsize_vem_resplanreq(const vem_resplanreq *req);
// 0 without a consumer text.
int xdrsize_vem_get_avail_resources_for_consumer_req(const char *consumer, const char *second);
