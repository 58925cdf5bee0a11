/*
 * Collects finished requests per thread, sends them as one message and hands the replies back to
 * the items they belong to. The thread key holds a small heap cell, the slot, whose content is the
 * item vector while a chunk is open and null otherwise. vem_startchunk fills the slot,
 * addChunkItem appends to it, and vem_endchunk joins the requests, has vemChunkReplies and
 * wait4OpCode take the answer apart and closes the chunk. Requests belong to the items, while
 * results pass to the caller on success.
 */
#include "grid/kernel/vem_chunk.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_container_ops.h"
#include "grid/kernel/vem_errno.h"
#include "grid/transport/grid_vector.h"
#include "grid/transport/thread_prims.h"

namespace {

const int kOpEndChunk = 206;
const int kOpEndChunkReply = 207;
// Used for both wrong states: no chunk is open when one is needed, or one is open when a new one
// is started.
const int kNoChunk = 119;

// Releases an item, its message and the result it still holds.
void freeItem(vem_chunkitem *item) {
    if (item == nullptr) return;
    free(item->request);
    // Null once vem_endchunk has given the result to the caller.
    if (item->ret != nullptr) {
        // Only a container start has a result that is released here as heap memory; for other
        // operations the pointer is left alone.
        if (item->ret->api == VEM_CHUNK_API(vem_startcontainer)) free(item->ret->result);
        free(item->ret);
    }
    free(item);
}

// Releases every queued item, the list and the slot (the chunk is closed).
void closeChunk(vem_handle *h, void **slot) {
    auto *items = static_cast<vem_chunkitem **>(*slot);
    if (items != nullptr) {
        int n = Vector_size(items);
        for (int i = 0; i < n; i++) freeItem(items[i]);
        Vector_free(items);
    }
    *slot = nullptr;
    // Must follow the clearing of the slot, since freeThreadTls keeps a slot that still holds a
    // chunk. The caller's slot pointer is not usable after this.
    freeThreadTls(h);
}

// The calling thread's slot when it holds an open chunk; null with error
// 117 (no key), 2 or 119.
void **openChunk(vem_handle *h) {
    void **slot = getThreadTls(h);
    if (slot == nullptr) return nullptr;
    if (*slot == nullptr) {
        vemerrno = kNoChunk;
        return nullptr;
    }
    return slot;
}

}  // namespace

void **getThreadTls(vem_handle *h) {
    if (h == nullptr || !h->threadKeyCreated) {
        vemerrno = VEME_TLS_KEY;
        return nullptr;
    }
    void *value = nullptr;
    vem_tls_get(&h->threadKey, &value);
    auto *slot = static_cast<void **>(value);
    if (slot == nullptr) {
        slot = static_cast<void **>(calloc(1, sizeof(void *)));
        if (slot == nullptr) {
            vemerrno = VEME_NO_MEM;
            return nullptr;
        }
    }
    vem_tls_set(&h->threadKey, slot);
    return slot;
}

void freeThreadTls(vem_handle *h) {
    if (h == nullptr || !h->threadKeyCreated) {
        vemerrno = VEME_TLS_KEY;
        return;
    }
    void *value = nullptr;
    vem_tls_get(&h->threadKey, &value);
    auto *slot = static_cast<void **>(value);
    // An open chunk keeps its slot; otherwise its queued items would be lost.
    if (slot == nullptr || *slot != nullptr) return;
    free(slot);
    // Clears the key so that the next getThreadTls allocates a new slot instead of finding the
    // freed one.
    vem_tls_set(&h->threadKey, nullptr);
}

// Unlike getThreadTls, this neither creates a slot nor sets the error number, so it can be asked
// at any time.
bool isinchunk(vem_handle *h) {
    if (h == nullptr || !h->threadKeyCreated) return false;
    void *value = nullptr;
    vem_tls_get(&h->threadKey, &value);
    return value != nullptr && *static_cast<void **>(value) != nullptr;
}

int vem_startchunk(vem_handle *h) {
    void **slot = getThreadTls(h);
    if (slot == nullptr) return -1;
    if (*slot != nullptr) {
        vemerrno = kNoChunk;
        return -1;
    }
    *slot = Vector(sizeof(void *));
    // On failure the slot holds null, which reads as no open chunk, so a later start can try
    // again.
    if (*slot == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    return 0;
}

int addChunkItem(vem_handle *h, char *request, int length, void (*handler)(vem_chunkitem *), int status,
                 vem_chunk_api api, int replyOpcode) {
    void **slot = openChunk(h);
    if (slot == nullptr) return -1;
    auto *item = static_cast<vem_chunkitem *>(calloc(1, sizeof(vem_chunkitem)));
    auto *ret = static_cast<vem_chunkret *>(calloc(1, sizeof(vem_chunkret)));
    if (item == nullptr || ret == nullptr) {
        free(item);
        free(ret);
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    item->replyHandler = handler;
    item->replyOpcode = replyOpcode;
    item->request = request;
    item->requestLength = length;
    ret->status = status;
    ret->api = api;
    item->ret = ret;
    // The slot itself is passed, not the vector in it, so the push can store a new address when
    // the vector grows.
    if (Vector_pushback_p(slot, item) < 0) {
        // Only the two shells are freed, not through freeItem, because that would also release the
        // request the caller still owns.
        free(item);
        free(ret);
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    return 0;
}

int wait4OpCode(vem_handle *h, char **pos, int *remaining, vemHeader *hdr, int opcode) {
    for (;;) {
        // A reply missing from the answer is no decoding fault of its own.
        if (*remaining < 1) return -1;
        XDR xdrs;
        xdrmem_create(&xdrs, *pos, static_cast<u_int>(*remaining), XDR_DECODE);
        bool_t ok = xdr_header(&xdrs, hdr);
        xdr_destroy(&xdrs);
        if (!ok) {
            vemerrno = VEME_XDR;
            return -1;
        }
        *pos += VEM_HEADER_LEN;
        *remaining -= VEM_HEADER_LEN;
        // Returns before the length is checked, so the caller must compare it with the remaining
        // bytes, as vemChunkReplies does.
        if (hdr->opcode == opcode) return 0;
        if (hdr->length < 0 || hdr->length > *remaining) {
            vemerrno = VEME_XDR;
            return -1;
        }
        char *copy = nullptr;
        if (hdr->length > 0) {
            copy = static_cast<char *>(malloc(static_cast<size_t>(hdr->length)));
            if (copy == nullptr) {
                vemerrno = VEME_NO_MEM;
                return -1;
            }
            memcpy(copy, *pos, static_cast<size_t>(hdr->length));
            *pos += hdr->length;
            *remaining -= hdr->length;
        }
        if (*remaining < 1) {
            free(copy);
            return -1;
        }
        // The message queue is shared with the thread that delivers notices, which looks at it
        // under this mutex.
        vem_mutex_lock(&h->mutex);
        pushMessage(h, hdr, copy);
        vem_mutex_unlock(&h->mutex);
        free(copy);
    }
}

int vemChunkReplies(vem_handle *h, vem_chunkitem **items, int n, char *answer, int len) {
    char *pos = answer;
    int remaining = len;
    for (int i = 0; i < n; i++) {
        vemHeader rh;
        // Replies are matched by opcode in queue order, so two requests of the same kind are told
        // apart only by their position.
        if (wait4OpCode(h, &pos, &remaining, &rh, items[i]->replyOpcode) != 0) return -1;
        // A reply longer than what is left of the answer would have its
        // handler read past the end: refused before the handler runs.
        if (rh.length < 0 || rh.length > remaining) {
            vemerrno = VEME_XDR;
            return -1;
        }
        // Set even for a reply without a body, for which the handler does not run.
        items[i]->ret->status = rh.status;
        if (rh.length > 0 && items[i]->replyHandler != nullptr) {
            items[i]->replyBody = pos;
            items[i]->replyLength = rh.length;
            items[i]->replyHandler(items[i]);
            // The body lies inside the answer, which vem_endchunk frees, so the pointer must not
            // outlive the handler.
            items[i]->replyBody = nullptr;
        }
        // Moves by the stated length, however much the handler read, so the next header is found
        // in its place.
        pos += rh.length;
        remaining -= rh.length;
    }
    return 0;
}

int vem_endchunk(vem_handle *h, vem_chunkret ***rets, int *count) {
    if (rets == nullptr || count == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    void **slot = openChunk(h);
    if (slot == nullptr) return -1;
    auto *items = static_cast<vem_chunkitem **>(*slot);
    int n = Vector_size(items);
    // An empty chunk sends nothing, but is still closed.
    if (n <= 0) {
        closeChunk(h, slot);
        return -1;
    }
    size_t total = 0;
    for (int i = 0; i < n; i++) total += static_cast<size_t>(items[i]->requestLength);
    char *msg = nullptr;
    vemHeader hdr;
    char *reply = nullptr;
    vem_chunkret **out = nullptr;
    bool ok = false;
    // The limit is tested before the sum is used for the allocation and the header's 32-bit
    // length.
    if (total > static_cast<size_t>(VEM_MAX_BODY) ||
        (msg = static_cast<char *>(malloc(total + VEM_HEADER_LEN))) == nullptr) {
        vemerrno = VEME_NO_MEM;
    } else {
        initheader(&hdr);
        hdr.opcode = kOpEndChunk;
        hdr.length = static_cast<int32_t>(total);
        XDR xdrs;
        xdrmem_create(&xdrs, msg, VEM_HEADER_LEN, XDR_ENCODE);
        bool_t hok = xdr_header(&xdrs, &hdr);
        xdr_destroy(&xdrs);
        if (!hok) vemerrno = VEME_XDR;
        // Each request keeps its own header behind the outer one. Two requests of 40 and 60 bytes
        // give a length of 100, and the second is copied to VEM_HEADER_LEN + 40.
        size_t at = VEM_HEADER_LEN;
        for (int i = 0; hok && i < n; i++) {
            memcpy(msg + at, items[i]->request, static_cast<size_t>(items[i]->requestLength));
            at += static_cast<size_t>(items[i]->requestLength);
        }
        int len = hok ? callcorekd(h, msg, static_cast<int>(at), &hdr, &reply, kOpEndChunkReply) : -1;
        // A status for the whole chunk is copied to every result and counts as a completed
        // exchange: the call returns 0 and the caller finds the error in each result.
        if (len >= 0 && hdr.status != 0) {
            for (int i = 0; i < n; i++) items[i]->ret->status = hdr.status;
            ok = true;
        } else if (len >= 0) {
            ok = vemChunkReplies(h, items, n, reply, len) == 0;
        }
        if (ok) {
            out = static_cast<vem_chunkret **>(calloc(static_cast<size_t>(n), sizeof(vem_chunkret *)));
            if (out == nullptr) {
                vemerrno = VEME_NO_MEM;
                ok = false;
            } else {
                for (int i = 0; i < n; i++) {
                    out[i] = items[i]->ret;
                    // Ownership moves to the output array; without the null, closeChunk would free
                    // the results the caller receives.
                    items[i]->ret = nullptr;
                }
            }
        }
    }
    free(reply);
    free(msg);
    // Success and failure both pass here, so the chunk is gone afterwards and the requests cannot
    // be sent again.
    closeChunk(h, slot);
    if (!ok) return -1;
    *rets = out;
    *count = n;
    return 0;
}

void vem_freechunkrets(vem_chunkret **rets, int count) {
    if (rets == nullptr) return;
    for (int i = 0; i < count; i++) {
        // Empty entries are skipped, and a result is freed under the same rule as in freeItem.
        if (rets[i] == nullptr) continue;
        if (rets[i]->api == VEM_CHUNK_API(vem_startcontainer)) free(rets[i]->result);
        free(rets[i]);
    }
    free(rets);
}
