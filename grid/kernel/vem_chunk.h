// Request chunks: a thread collects container starts and signals on a handle
// and sends them as one message (206), receiving every reply inside one
// answer (207). The chunk lives in the calling thread's slot under the
// handle's thread key (vem_usetls), so other threads and handles go on
// sending directly.
#pragma once

#include <cstdint>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

// The operation that queued a request, compared by callers to tell results
// apart: VEM_CHUNK_API(vem_startcontainer).
typedef void (*vem_chunk_api)(void);
#define VEM_CHUNK_API(fn) reinterpret_cast<vem_chunk_api>(&(fn))

// The result of one queued request; the caller's after vem_endchunk.
struct vem_chunkret {
    int32_t reserved;
    int32_t status;  // 118 while queued; then 0 or the request's error number
    vem_chunk_api api;
    void *result;  // a started container's identifier (text), or null
};

struct vem_chunkitem {
    void (*replyHandler)(vem_chunkitem *item);
    int32_t replyOpcode;
    char *request;  // the whole message, owned
    int32_t requestLength;
    char *replyBody;  // inside the end-chunk reply while the handler runs
    int32_t replyLength;
    vem_chunkret *ret;
};

// Opens a chunk for the calling thread; -1 with error 117 (no thread key), 119
// (one is open already) or 2.
int vem_startchunk(vem_handle *h);
// Sends the queued requests and closes the chunk whatever happens: 0 with one
// result per request in queue order (free with vem_freechunkrets), or -1
// (error 119, 117, 2, 3, the exchange's number; unchanged for an empty chunk
// or a reply that is missing from the answer).
int vem_endchunk(vem_handle *h, vem_chunkret ***rets, int *count);
void vem_freechunkrets(vem_chunkret **rets, int count);

// Whether the calling thread has a chunk open on the handle.
bool isinchunk(vem_handle *h);
// Queues a finished message, which the chunk then owns; -1 with error 117,
// 119 or 2 (the message stays the caller's).
int addChunkItem(vem_handle *h, char *request, int length, void (*handler)(vem_chunkitem *), int status,
                 vem_chunk_api api, int replyOpcode);
// The calling thread's slot (created on first use); null with error 117 or 2.
void **getThreadTls(vem_handle *h);
// Releases the calling thread's slot when no chunk is open in it.
void freeThreadTls(vem_handle *h);
// Moves through an end-chunk answer to the next message of the opcode, queueing
// the notices met on the way: 0 with *pos at its body and *remaining the bytes
// from there; -1 (error 3 or 2, or unchanged when the answer ends first).
int wait4OpCode(vem_handle *h, char **pos, int *remaining, vemHeader *hdr, int opcode);
// Takes each item's reply out of an end-chunk answer in queue order, sets its
// status and runs its handler: 0, or -1 as wait4OpCode, or error 3 for a
// reply longer than the rest of the answer.
int vemChunkReplies(vem_handle *h, vem_chunkitem **items, int n, char *answer, int len);
