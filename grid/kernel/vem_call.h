// The request and reply exchange with the kernel daemon on an open handle,
// and the queue of the notices the daemon sends of its own accord.
//
// Every operation frames its request (grid/kernel/vem_header.h), calls
// callcorekd under the handle mutex and decodes the reply. Notices that
// arrive before the reply are decoded and queued on the handle; vem_read
// hands them out, or reads the next one from the socket.
#pragma once

#include <sys/time.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

// Largest reply body accepted; a longer or negative length is a protocol
// failure (error 13) rather than an allocation the peer chooses.
#define VEM_MAX_BODY (256 * 1024 * 1024)

// Message kinds and the opcodes they arrive with.
#define VEM_MSG_ALLOCREPLY 1      // 27
#define VEM_MSG_RECLAIM 2         // 26
#define VEM_MSG_CONTAINERSTATE 3  // 51
#define VEM_MSG_HOSTSTATE 4       // 52
#define VEM_MSG_RECLAIM_EXT 6     // 26 on a handle with client flags 2
#define VEM_MSG_CLIENTDATA 7      // 210, through vem_read only
#define VEM_MSG_RELEASENOTE (-1)
#define VEM_MSG_RELEASENOTE_EXT (-2)

// One unsolicited message; it owns the decoded notice.
struct vem_message {
    int kind;
    void *notice;
};

// One exchange without lock or checks: writes the request (when given and
// longer than 0), waits for the reply within the read time-out and reads its
// header and body. The body length with *body (heap, or null for none) and
// hdr holding the reply header; -1 with error 2, 3, 13, 26 or 27.
int callcorekd_helper(vem_handle *h, const char *req, int reqLen, vemHeader *hdr, char **body);

// A call: under the handle mutex, sends the request and reads until the reply
// of expectedOp (205 also answers 71) comes, queueing notices met on the way.
// The body length (the body handed over through body, or freed when body is
// null), hdr holding the reply header; a non-zero status is the caller's to
// report. -1 with error 64 (recovering: nothing is sent), an error reply's
// number, or the exchange's error.
int callcorekd(vem_handle *h, const char *req, int reqLen, vemHeader *hdr, char **body, int expectedOp);

// Records the release note of a client's own free (11) or release (48) for
// the recovery of a registered client; 0, or -1 when no note could be made.
int postcallcorekd(vem_handle *h, const char *req, int reqLen, int expectedOp, vemHeader *replyHdr);

// Decodes a notice body by its opcode into msg; 0, or -1 for an opcode that
// is not queued during a call or a body that does not decode.
int decodeMessage(vem_handle *h, vem_message *msg, vemHeader *hdr, const char *body);
// Decodes and appends to the handle's queue; 0, or -1 (the caller still owns
// and frees the body).
int pushMessage(vem_handle *h, vemHeader *hdr, const char *body);

// 1 at once when notices are queued, else the result of waiting for input on
// the socket (1 input, 0 time-out, -1 failure). -1 with error 1 for null
// arguments. Takes no lock.
int vem_select(vem_handle *h, struct timeval *timeout);

// The next notice: from the queue, else read from the socket. 0 with msg
// filled (the kind and a null notice for a bodiless one), -2 for the answer
// to a keep-alive, -1 with error 1, 2, 3, 13 (an opcode that is no notice)
// or 26. Takes no lock: the caller holds the handle mutex or is the only user.
int vem_read(vem_handle *h, vem_message *msg);

// Releases the notice by its kind and empties the message; null ignored.
void vem_clear_message(vem_message *msg);
// The same, then frees the message record.
void vem_free_message(vem_message *msg);
