// Consumers and consumer trees: query, add, change and delete consumers
// (paths from "/"), fetch the consumer tree text, and the daemon's checks of
// a consumer path, a resource requirement, and a host against one.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vem_consumer_additional_prop {
    int32_t values[4];
};

struct vem_consumer_prop {
    char *name;  // the last component of the consumer's path
    int32_t numNamesA;
    char **namesA;
    int32_t numNamesB;
    char **namesB;
    int32_t numNamesC;
    char **namesC;
    char *optText;
    int32_t valueA;
    int32_t valueB;
    vem_consumer_additional_prop *additional;  // the extended form only
};

struct vem_consumer_reply {
    int32_t count;
    vem_consumer_prop *consumers;  // extended form, each with its block
    int32_t replyValue;
};

struct vem_consumerreq {
    int32_t option;
};

struct vem_consumertreereq {
    int32_t option;
};

// 225/226 into the caller's reply (vem_clear_consumer_reply). 0, or -1 with
// error 1, 2, 3, the status, or 25 when the exchange failed.
int vem_getconsumer(vem_handle *h, vem_consumerreq *req, vem_consumer_reply *reply);
// Add (53, 150 extended) or change (57, 152 extended) the consumer at the
// path. 0 with the error number 0; -1 with error 1 (checks below), 2, 3 (an
// extended form without its block), the status, or 25.
int vem_addsetconsumer(vem_handle *h, vem_consumer_prop *prop, const char *path, int opcode);
int vem_addconsumer(vem_handle *h, vem_consumer_prop *prop, const char *path);
int vem_setconsumer(vem_handle *h, vem_consumer_prop *prop, const char *path);
int vem_addconsumer_ext(vem_handle *h, vem_consumer_prop *prop, const char *path);
int vem_setconsumer_ext(vem_handle *h, vem_consumer_prop *prop, const char *path);
// 55/56; the path must be more than "/". As vem_addconsumer.
int vem_delconsumer(vem_handle *h, const char *path);
// 67/68: the tree text into *text (the caller's). As vem_getconsumer.
int vem_getconsumertree(vem_handle *h, vem_consumertreereq *req, char **text);
// 63/64 and 61/62: 0, or -1 with error 1, 2, 3, the status or the exchange's
// own number; success leaves the error number as it was.
int vem_verifyconsumerpath(vem_handle *h, const char *path, const char *second);
int vem_verifyresreq(vem_handle *h, const char *resreq);
// 219/220: the reply's value (0 or more); negative with error 3 for a body
// that does not decode or a negative value; -1 as vem_getconsumer otherwise.
int vem_checkHostInResreq(vem_handle *h, const char *text);

bool_t xdr_vem_consumer_prop(XDR *xdrs, vem_consumer_prop *prop, vemHeader *hdr);
// Encoding needs the additional block; decoding allocates it.
bool_t xdr_vem_consumer_prop_ext(XDR *xdrs, vem_consumer_prop *prop, vemHeader *hdr);
bool_t xdr_vem_consumer_additional_prop(XDR *xdrs, vem_consumer_additional_prop *add, vemHeader *hdr);
// Any failure leaves the reply empty.
bool_t xdr_vem_consumer_reply(XDR *xdrs, vem_consumer_reply *reply, vemHeader *hdr);
bool_t xdr_vem_consumerreq(XDR *xdrs, vem_consumerreq *req, vemHeader *hdr);
bool_t xdr_vem_consumertreereq(XDR *xdrs, vem_consumertreereq *req, vemHeader *hdr);
// One text through the slot; freeing (and a failed decode) empties it.
bool_t xdr_vem_csmtree_reply(XDR *xdrs, char **text, vemHeader *hdr);

int xdrsize_vem_consumer_prop(const vem_consumer_prop *prop);
int xdrsize_vem_consumer_prop_ext(const vem_consumer_prop *prop);
int xdrsize_vem_consumer_reply(const vem_consumer_reply *reply);
int xdrsize_vem_consumerreq(const vem_consumerreq *req);
int xdrsize_vem_consumertreereq(const vem_consumertreereq *req);

// Texts and lists; valueA, valueB and additional stay.
void vem_clear_consumerprop(vem_consumer_prop *prop);
// The same and the additional block.
void vem_clear_consumerprop_ext(vem_consumer_prop *prop);
// Every entry and the array; replyValue stays.
void vem_clear_consumer_reply(vem_consumer_reply *reply);
