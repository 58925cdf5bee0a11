// Container operations: start a container from a specification on a host of
// the client's allocation, signal it, list the client's containers. Starts
// and signals made while the calling thread has a request chunk open on the
// handle are queued in it (grid/kernel/vem_chunk.h) and answer -1 with
// error 118; their results come from vem_endchunk.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_container.h"
#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vem_chunkitem;

struct vem_container_start_req {
    char *startText1;  // required
    char *startText2;  // required
    char *startText3;
    vem_container_spec *spec;  // required, with a command
    int32_t flags;             // bit 0: controlWaitPeriod gets its default
    int32_t startValue1;
    char *startText4;    // always sent empty
    int32_t dataLength;  // always sent 0
    char *data;
    int32_t startValue2;  // always sent 0
};

struct vem_container_start_reply {
    char *containerId;
    int32_t replyValue1, replyValue2, replyValue3;
};

struct vem_container_signal_req {
    char *containerId;  // required
    int32_t signal;     // local number; sent as its portable number
    int32_t signalValue;
};

struct vem_container_signal_reply {
    char *replyText;
};

// Default of controlWaitPeriod when a job controller is named (or flags bit 0).
#define VEM_DEFAULT_CONTROL_WAIT 120

// 0 with the new container's identifier in *containerId (the caller's; free
// with vem_free_containerId), -1 with error 1, 2, 3, 118 (queued in a chunk),
// the status or the exchange's number. Writes the controlWaitPeriod default
// into the caller's specification.
int vem_startcontainer(vem_handle *h, vem_container_start_req *req, char **containerId);
// 0 or -1 (error 1, 2, 3, 118, the status or the exchange's number).
int vem_signalcontainer(vem_handle *h, vem_container_signal_req *req);
// The client's containers sorted by containerCmp into the caller's record
// (released with vem_clear_containerInfoReply); 0, or -1 leaving it empty.
int vem_containerinfo(vem_handle *h, vem_container_info_reply *reply);

// 0 when the request may be sent: both required texts, a specification with
// a non-empty command, and no soft limit below 0 other than -1.
int checkStartReq(const vem_container_start_req *req);
// Shorter identifiers first, then byte order; a missing one first.
int containerCmp(const void *a, const void *b);
// Reply handler of a queued start: the identifier into the item's result,
// or status 3.
void vem_startcontainer_callback(vem_chunkitem *item);

// Codecs on the place of the record pointer: decoding allocates and stores
// only on success; freeing releases and nulls it.
bool_t xdr_vem_container_start_req(XDR *xdrs, vem_container_start_req **req, vemHeader *hdr);
bool_t xdr_vem_container_start_reply(XDR *xdrs, vem_container_start_reply **reply, vemHeader *hdr);
bool_t xdr_vem_container_signal_req(XDR *xdrs, vem_container_signal_req **req, vemHeader *hdr);
bool_t xdr_vem_container_signal_reply(XDR *xdrs, vem_container_signal_reply **reply, vemHeader *hdr);
int xdrsize_vem_container_start_req(const vem_container_start_req *req);
int xdrsize_vem_container_start_reply(const vem_container_start_reply *reply);
int xdrsize_vem_container_signal_req(const vem_container_signal_req *req);
int xdrsize_vem_container_signal_reply(const vem_container_signal_reply *reply);

void vem_free_containerStartReq(vem_container_start_req *req);
void vem_free_containerSignalReq(vem_container_signal_req *req);
void vem_free_containerStartReply(vem_container_start_reply *reply);
void vem_free_containerSignalReply(vem_container_signal_reply *reply);
