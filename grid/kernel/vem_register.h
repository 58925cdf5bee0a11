// Registration of a kernel client with the daemon as a named client. The
// daemon answers with its copy of the registration and the client's current
// allocations and containers; a client that registers with a callback table
// gets a background thread (grid/kernel/vem_callbacker.h) that delivers the
// daemon's notices and recovers after a master fail-over.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_alloc.h"
#include "grid/kernel/vem_allocreply.h"
#include "grid/kernel/vem_container.h"
#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

// Bits of vem_registerreq.flags the client looks at; all bits travel.
#define VEM_REG_VALUE 2         // the flag-dependent value is set (0 to VEM_REG_VALUE_MAX)
#define VEM_REG_NOTONRECOVER 4  // left out of the copy sent again after a fail-over
#define VEM_REG_CLIENTDATA 8    // callback slot 8 is in use
#define VEM_REG_VALUE_MAX 35791394

// Slots of the callback table.
enum {
    VEM_CB_ALLOCREPLY = 0,      // (vem_allocreply *)
    VEM_CB_RECLAIM = 1,         // (vem_allocreclaim *)
    VEM_CB_CONTAINERSTATE = 2,  // (vem_containerstatechg *)
    VEM_CB_HOSTSTATE = 3,       // (vem_hoststatechange *)
    VEM_CB_LOST = 4,            // (client name): recovery begins
    VEM_CB_RECOVERED = 5,       // (client name)
    VEM_CB_FAILED = 6,          // (client name, error number): the thread ends
    VEM_CB_RECLAIM_EXT = 7,     // (vem_allocreclaim_ext *), vem_register3 only
    VEM_CB_CLIENTDATA = 8,      // (vem_datachgnotify *), with VEM_REG_CLIENTDATA only
    VEM_CB_SLOTS = 9
};

// The nine callbacks. Each is called on the handle's background thread
// without the handle mutex; a notice is valid for the call only.
struct vem_callbacks {
    void (*allocReply)(vem_allocreply *);
    void (*reclaim)(vem_allocreclaim *);
    void (*containerState)(vem_containerstatechg *);
    void (*hostState)(vem_hoststatechange *);
    void (*connectionLost)(char *clientName);
    void (*recovered)(char *clientName);
    void (*recoveryFailed)(char *clientName, int error);
    void (*reclaimExt)(vem_allocreclaim_ext *);
    void (*clientData)(vem_datachgnotify *);
};

struct vem_registerreq {
    char *clientName;  // null: the daemon names the client
    char *clientText;
    vem_callbacks *callbacks;  // never travels; null: no background thread
    int32_t flags;
    int32_t flagValue;
};

// Client name and text (strings), flags and value; the table never travels.
// Freeing releases both texts and clears the table pointer and the flags.
bool_t xdr_vem_registerreq(XDR *xdrs, vem_registerreq *req, vemHeader *hdr);
int xdrsize_vem_registerreq(const vem_registerreq *req);

// Registers (4 answered by 5). allocs and containers receive the daemon's
// lists (the caller clears them). A record without client name receives the
// daemon's choice. -1 with error 1 (null arguments, already registered), 39
// (flag value out of range), 2, 3, the exchange's error, the reply status, or
// 28 (no background thread; the daemon's registration stands).
int vem_register(vem_handle *h, vem_registerreq *req, vem_allocation_info_reply *allocs,
                 vem_container_info_reply *containers);
// The same with the reclaim list (empty from a daemon whose reply version is below 4).
int vem_register2(vem_handle *h, vem_registerreq *req, vem_allocation_info_reply *allocs,
                  vem_container_info_reply *containers, vem_reclaim_info_reply *reclaims);
// Registers for extended reclaims (129 answered by 5); reclaims is then a
// vem_reclaim_ext_info_reply.
int vem_register3(vem_handle *h, vem_registerreq *req, vem_allocation_info_reply *allocs,
                  vem_container_info_reply *containers, void *reclaims);
int vem_doregister(vem_handle *h, vem_registerreq *req, vem_allocation_info_reply *allocs,
                   vem_container_info_reply *containers, void *reclaims, int opcode);

// Unregisters (6 answered by 7) and lets the background thread end. -1 with
// error 1, 19 (not registered: nothing is sent), 2, 3, the exchange's error
// or the reply status.
int vem_unregister(vem_handle *h);
// What vem_unregister does once the daemon has answered: releases the kept
// registration and sets the closing flag, under the handle mutex, so that
// the background thread ends at its next look.
void releaseRegistration(vem_handle *h);

// Frees the texts, the callback table and the record; null ignored.
void vem_free_registerreq(vem_registerreq *req);
