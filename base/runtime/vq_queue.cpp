// Queues of untyped data pointers behind a sentinel entry.
#include "base/runtime/vq_queue.h"

#include <cstdlib>

#include "base/runtime/vq_errno.h"

namespace {

int queueInit(vqQueue **queue, vqQueueCompareFunc compare, vqQueueFreeFunc freeFn)
{
    if (queue == nullptr) {
        vqerrno = 3;
        return -1;
    }
    *queue = nullptr;
    auto *sentinel = static_cast<vqQueueEntry *>(std::calloc(1, sizeof(vqQueueEntry)));
    auto *q = static_cast<vqQueue *>(std::calloc(1, sizeof(vqQueue)));
    if (sentinel == nullptr || q == nullptr) {
        std::free(sentinel);
        std::free(q);
        vqerrno = 23;
        return -1;
    }
    sentinel->forw = sentinel;
    sentinel->back = sentinel;
    q->start = sentinel;
    q->compare = compare;
    q->destroy = freeFn;
    *queue = q;
    return 0;
}

// Links entry directly before successor.
void linkBefore(vqQueueEntry *entry, vqQueueEntry *successor)
{
    entry->forw = successor;
    entry->back = successor->back;
    successor->back->forw = entry;
    successor->back = entry;
}

int checkLink(vqQueueEntry *entry, vqQueue *queue)
{
    if (queue == nullptr || queue->start == nullptr) {
        vqerrno = 2;
        return -1;
    }
    if (entry == nullptr || entry == queue->start) {
        vqerrno = 3;
        return -1;
    }
    return 0;
}

int dataAdd(void *data, vqQueue *queue, bool atTail)
{
    if (queue == nullptr) {
        return -1;
    }
    auto *entry = static_cast<vqQueueEntry *>(std::calloc(1, sizeof(vqQueueEntry)));
    if (entry == nullptr) {
        vqerrno = 23;
        return -1;
    }
    const int rc = atTail ? vqQueueEntryAppend_(entry, queue) : vqQueueEntryAddFront_(entry, queue);
    if (rc < 0) {
        std::free(entry);
        return rc;
    }
    entry->data = data;
    return rc;
}

bool isEmpty(vqQueue *queue)
{
    return queue == nullptr || queue->start == nullptr || queue->start->forw == queue->start;
}

}  // namespace

int vqQueueInit_(vqQueue **queue, vqQueueCompareFunc compare, vqQueueFreeFunc freeFn)
{
    return queueInit(queue, compare, freeFn != nullptr ? freeFn : std::free);
}

int vqQueueInit2_(vqQueue **queue, vqQueueCompareFunc compare, vqQueueFreeFunc freeFn)
{
    return queueInit(queue, compare, freeFn);
}

int vqQueueEntryAppend_(vqQueueEntry *entry, vqQueue *queue)
{
    if (checkLink(entry, queue) < 0) {
        return -1;
    }
    linkBefore(entry, queue->start);
    return 0;
}

int vqQueueEntryAddFront_(vqQueueEntry *entry, vqQueue *queue)
{
    if (checkLink(entry, queue) < 0) {
        return -1;
    }
    linkBefore(entry, queue->start->forw);
    return 0;
}

int vqQueueDataAppend_(void *data, vqQueue *queue)
{
    return dataAdd(data, queue, true);
}

int vqQueueDataAddFront_(void *data, vqQueue *queue)
{
    return dataAdd(data, queue, false);
}

void vqQueueEntryRemove_(vqQueueEntry *entry)
{
    if (entry == nullptr || entry->forw == nullptr || entry->back == nullptr) {
        return;
    }
    entry->back->forw = entry->forw;
    entry->forw->back = entry->back;
    entry->forw = nullptr;
    entry->back = nullptr;
}

void vqQueueEntryDestroy_(vqQueueEntry *entry, vqQueue *queue)
{
    if (entry == nullptr) {
        return;
    }
    if (entry->forw != nullptr) {
        vqQueueEntryRemove_(entry);
    }
    if (entry->data != nullptr && queue != nullptr && queue->destroy != nullptr) {
        queue->destroy(entry->data);
    }
    std::free(entry);
}

void vqQueueEntryDestroyAll_(vqQueue *queue)
{
    if (queue == nullptr || queue->start == nullptr) {
        return;
    }
    vqQueueEntry *entry = queue->start->forw;
    while (entry != queue->start) {
        vqQueueEntry *next = entry->forw;
        vqQueueEntryDestroy_(entry, queue);
        entry = next;
    }
}

void vqQueueDestroy_(vqQueue *queue)
{
    if (queue == nullptr) {
        return;
    }
    vqQueueEntryDestroyAll_(queue);
    std::free(queue->start);
    std::free(queue);
}

vqQueueEntry *vqQueueDequeue_(vqQueue *queue)
{
    if (isEmpty(queue)) {
        return nullptr;
    }
    vqQueueEntry *entry = queue->start->forw;
    vqQueueEntryRemove_(entry);
    return entry;
}

int vqQueueDequeueData_(vqQueue *queue, void **data)
{
    if (data == nullptr) {
        return 0;
    }
    vqQueueEntry *entry = vqQueueDequeue_(queue);
    if (entry == nullptr) {
        return 0;
    }
    *data = entry->data;
    std::free(entry);
    return 1;
}

void *vqQueueDataGet_(int index, vqQueue *queue)
{
    if (queue == nullptr || queue->start == nullptr || index < 0) {
        return nullptr;
    }
    int i = 0;
    for (vqQueueEntry *e = queue->start->forw; e != queue->start; e = e->forw, ++i) {
        if (i == index) {
            return e->data;
        }
    }
    return nullptr;
}

vqQueueEntry *vqQueueSearch_(int hint, void *key, vqQueue *queue)
{
    if (queue == nullptr || queue->start == nullptr || queue->compare == nullptr) {
        return nullptr;
    }
    for (vqQueueEntry *e = queue->start->forw; e != queue->start; e = e->forw) {
        if (queue->compare(key, e->data, hint) == 0) {
            return e;
        }
    }
    return nullptr;
}

vqQueueEntry *vqQueueSearchRelease_(void *key, vqQueue *queue)
{
    vqQueueEntry *entry = vqQueueSearch_(0, key, queue);
    vqQueueEntryRemove_(entry);
    return entry;
}

void vqQueueSetAdd_(vqQueue *destination, vqQueue *source, int (*predicate)(void *, void *))
{
    if (source == nullptr || source->start == nullptr || predicate == nullptr) {
        return;
    }
    // Visit only the entries present at the start, so that a queue given as
    // its own destination is walked once.
    int count = 0;
    for (vqQueueEntry *e = source->start->forw; e != source->start; e = e->forw) {
        ++count;
    }
    vqQueueEntry *entry = source->start->forw;
    for (; count > 0; --count) {
        vqQueueEntry *next = entry->forw;
        // Out of the source before the predicate sees it, so that a
        // predicate keeping or freeing a refused entry leaves no stale link.
        vqQueueEntryRemove_(entry);
        const int verdict = predicate(entry, destination);
        if (verdict == 0 && vqQueueEntryAppend_(entry, destination) < 0) {
            // No destination to take it: keep the entry where it was rather
            // than lose it.
            linkBefore(entry, next);
        }
        entry = next;
    }
}

void vqQueueIter_(vqQueue *queue, int (*function)(void *, void *), void *argument)
{
    if (queue == nullptr || queue->start == nullptr || function == nullptr) {
        return;
    }
    for (vqQueueEntry *e = queue->start->forw; e != queue->start; e = e->forw) {
        (void)function(e->data, argument);
    }
}

// Selection sort: each round picks, among the entries not yet placed, the
// first one that no later entry precedes, and places it after those already
// placed. One round per entry, so it always finishes.
void vqQueueSort_(vqQueue *queue, int hint)
{
    if (queue == nullptr || queue->start == nullptr || queue->compare == nullptr) {
        return;
    }
    vqQueueEntry *placed = queue->start;  // last placed entry
    while (placed->forw != queue->start) {
        vqQueueEntry *candidate = placed->forw;
        for (vqQueueEntry *e = candidate->forw; e != queue->start; e = e->forw) {
            if (queue->compare(candidate, e, hint) > 0) {
                candidate = e;
            }
        }
        if (candidate != placed->forw) {
            vqQueueEntryRemove_(candidate);
            linkBefore(candidate, placed->forw);
        }
        placed = candidate;
    }
}
