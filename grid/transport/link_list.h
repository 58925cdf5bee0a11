// The grid layer's singly linked list of data pointers (stack, queue and
// priority list). Heads and elements come from one process-wide pool of
// recycled elements, refilled 1,024 at a time and guarded by a mutex while
// the library runs thread-safe; the pool's memory is never given back. The
// list never frees the data. Store only non-null data: a null pointer cannot
// be told apart from "empty".
#pragma once

struct link_t {
    int count;     // head: elements; element: 0
    void *ptr;     // head: the tail element (null when empty); element: the data
    link_t *next;  // head: the first element; element: the following one
};

// Comparison of priorityLink: (new data, existing data, argument).
typedef int (*linkCompare)(void *data, void *other, void *arg);

link_t *ecalloc(void);  // a cleared element from the pool, or null
void efree(link_t *e);  // back to the pool

link_t *initLink(void);  // an empty head, or null
// At the front; 0, or -1 for a null head or an exhausted pool.
int inLink(link_t *head, void *data);
int pushLink(link_t *head, void *data);
// Removes the first element and returns its data; null when empty.
void *popLink(link_t *head);
// At the tail; 0 or -1.
int enqueueLink(link_t *head, void *data);
// Removes the tail element and returns its data.
void *dequeueLink(link_t *head);
// Ordered insertion (least first; of equals the newest first); 0 or -1.
int priorityLink(link_t *head, void *data, void *arg, linkCompare cmp);
// Data of the first element, not removed.
void *visitLink(link_t *head);
// Removes the first element holding exactly this pointer; the data or null.
void *rmLink(link_t *head, void *data);
// data when an element holds that pointer, else null.
void *peekLink(link_t *head, void *data);
// Returns every element and the head to the pool; null ignored.
void finLink(link_t *head);
// Cursor walk: traverseLink gives the data at the cursor and moves on.
void traverseInit(link_t *head, link_t **cursor);
void *traverseLink(link_t **cursor);
