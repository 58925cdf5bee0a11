// The background thread of a kernel client registered with a callback
// table: it delivers the daemon's notices to the callbacks and the recovery
// backups, keeps a quiet connection alive, and, when the connection breaks
// or the master stops answering, reconnects to the first master of the
// list that answers, logs on and registers again and delivers what the
// client missed (grid/kernel/vem_backup.h).
//
// The handle mutex guards the closing, recovering and awaiting-reply flags,
// the time of last traffic, the kept registration and the socket while it is
// replaced. The thread holds it while it reads one message or writes a
// keep-alive, never while it waits or calls a callback. Time is read through
// vem_now (grid/kernel/vem_clock.h).
#pragma once

#include "grid/kernel/vem_handle.h"

// Opcode of the keep-alive request; the daemon answers with 107.
#define VEM_OP_KEEPALIVE 106

// The thread's body; arg is the handle. Returns null.
void *callbacker(void *arg);

// Hands a notice of a kind to its callback (when set), then to the backup.
// 0, or -1 when the handle holds no registration with a callback table.
int dispatchMsg(vem_handle *h, int kind, void *notice);

// Restores connection, logon and registration on the first master that
// answers, then delivers the missed notices. 0 (also when the handle is
// closing), or 2 (memory), 3 (encoding), 19 (registration refused; its status
// in the error number), 26 (no socket) or 43 (logon refused for good).
int recover(vem_handle *h);

// Test seam: when set (before the thread starts), the thread calls it during
// a recovery on the new connection, after its last look at the closing flag
// and just before the re-registration takes what it sends.
extern void (*vemBeforeReregister_)(vem_handle *h);
