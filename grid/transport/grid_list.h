// The grid layer's circular doubly linked list. Elements are the caller's
// own records whose first two fields are the forw and back links; the list
// links them in place and never allocates or copies an element. The head
// closes the circle: forw from the head runs front to back and comes back to
// the head. Memory exhaustion and broken arguments stop the process.
#pragma once

struct list_t {
    list_t *forw;  // first element; the head itself when empty
    list_t *back;  // last element; the head itself when empty
    int count;
    char *name;  // private copy
};

// Comparison of listinsertsort: (new element, existing element, argument).
typedef int (*listCompare)(void *elem, void *other, void *arg);
typedef void (*listFreeFunc)(void *elem);

list_t *listmake(const char *name);
// Links e right before position pos (a member, or the head: at the back); new count.
int listinsert(list_t *h, list_t *pos, list_t *e);
// At the back. 0.
int listpush(list_t *h, list_t *e);
// At the front. 0.
int listenque(list_t *h, list_t *e);
// Unlinks member e and returns it; null when the list is empty.
list_t *listrm(list_t *h, list_t *e);
// Removes and returns the back element / the front element; null when empty.
list_t *listpop(list_t *h);
list_t *listdeque(list_t *h);
// Sorted insertion: the list runs from the greatest at the front to the least
// at the back; a new element goes behind every element it does not exceed.
// 0, or -1 for a null head.
int listinsertsort(list_t *h, list_t *e, void *arg, listCompare cmp);
// Pops every element from the back into fn (free() when null), then frees
// the name and the head; null ignored.
void listfree(list_t *h, listFreeFunc fn);
