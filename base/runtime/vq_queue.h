// Queues of untyped data pointers: a circular doubly linked list behind a
// sentinel entry, with a per-queue comparison for searching and sorting and a
// per-queue free function for the data.
//
// Data belong to the queue once appended and are released through its free
// function when their entry is destroyed. Dequeued entries and entries handed
// back by a release belong to the caller.
#pragma once

struct vqQueueEntry {
    struct vqQueueEntry *forw;  // towards the tail (the sentinel after the last entry)
    struct vqQueueEntry *back;  // towards the head
    void *data;                 // unused in the sentinel
};

// comparison(key, data, hint) for searching; 0 means a match. vqQueueSort_
// calls it with two entries instead (see there).
typedef int (*vqQueueCompareFunc)(void *, void *, int);
typedef void (*vqQueueFreeFunc)(void *);

struct vqQueue {
    struct vqQueueEntry *start;  // sentinel; an empty queue's points at itself
    vqQueueCompareFunc compare;  // may be NULL: searches then find nothing
    vqQueueFreeFunc destroy;     // may be NULL: data are then left alone
};

// Makes an empty queue. A NULL free function becomes free(). 0, or -1 with
// vqerrno 23 and *queue NULL when memory runs out.
int vqQueueInit_(struct vqQueue **queue, vqQueueCompareFunc compare, vqQueueFreeFunc freeFn);
// As vqQueueInit_, but a NULL free function stays NULL: the queue never frees
// data.
int vqQueueInit2_(struct vqQueue **queue, vqQueueCompareFunc compare, vqQueueFreeFunc freeFn);

// Link a caller-provided entry at the tail / head. -1 with vqerrno 2 for a
// queue without a sentinel, -1 with vqerrno 3 for a NULL entry; else 0.
int vqQueueEntryAppend_(struct vqQueueEntry *entry, struct vqQueue *queue);
int vqQueueEntryAddFront_(struct vqQueueEntry *entry, struct vqQueue *queue);
// Store data in a new entry at the tail / head. A NULL queue gives -1 and
// leaves vqerrno alone; no memory gives -1 with vqerrno 23.
int vqQueueDataAppend_(void *data, struct vqQueue *queue);
int vqQueueDataAddFront_(void *data, struct vqQueue *queue);

// Unlinks entry from its queue and clears its links. An entry that is not
// linked is left alone.
void vqQueueEntryRemove_(struct vqQueueEntry *entry);
// Unlinks entry when it is linked, gives its non-NULL data to the queue's free
// function (when there is one) and frees the entry.
void vqQueueEntryDestroy_(struct vqQueueEntry *entry, struct vqQueue *queue);
// Destroys every entry from head to tail; the queue stays, empty.
void vqQueueEntryDestroyAll_(struct vqQueue *queue);
// Destroys every entry, then the sentinel and the queue record.
void vqQueueDestroy_(struct vqQueue *queue);

// The head entry, taken out with cleared links; NULL for a NULL or empty queue.
struct vqQueueEntry *vqQueueDequeue_(struct vqQueue *queue);
// 0 when nothing can be dequeued; else stores the head's data in *data, frees
// the entry (not the data) and gives 1.
int vqQueueDequeueData_(struct vqQueue *queue, void **data);
// Data of the entry at 0-based position index from the head, or NULL.
void *vqQueueDataGet_(int index, struct vqQueue *queue);

// First entry from the head for which compare(key, data, hint) is 0; it stays
// in the queue. NULL when there is none or the queue has no comparison.
struct vqQueueEntry *vqQueueSearch_(int hint, void *key, struct vqQueue *queue);
// The same search with hint 0; the entry found is taken out with cleared
// links and belongs to the caller.
struct vqQueueEntry *vqQueueSearchRelease_(void *key, struct vqQueue *queue);

// Visits every entry of source from head to tail. predicate(entry,
// destination) == 0 moves the entry to the tail of destination; any other
// answer takes it out of source and leaves it to the predicate (it is neither
// freed nor moved).
void vqQueueSetAdd_(struct vqQueue *destination, struct vqQueue *source, int (*predicate)(void *, void *));
// Calls function(data, argument) for every entry from head to tail; results
// are ignored. The function must leave its entry in the queue.
void vqQueueIter_(struct vqQueue *queue, int (*function)(void *, void *), void *argument);
// Sorts the queue ascending: compare(entry, other, hint) > 0 means other goes
// first. Stable: equal entries keep their order. Called with the entries
// themselves (struct vqQueueEntry *), not their data.
void vqQueueSort_(struct vqQueue *queue, int hint);
