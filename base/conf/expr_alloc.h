// Allocation tracking of the expression grammars. Each grammar records every
// object it allocates while parsing on its own list, so that a failed parse
// can release everything it built and an accepted one can hand its objects
// over to the result.
#pragma once

#include <cstddef>

// One tracked object; the list is newest first.
struct allocLink {
    void *obj;  // the object, or null once released by yyfree
    struct allocLink *next;
};

// The tracking lists of the index, calendar and time-event grammars.
extern allocLink *idxAllocHead;
extern allocLink *calAllocHead;
extern allocLink *timAllocHead;

// A zero-filled object of `size` bytes recorded at the head of *list; null,
// recording nothing, when memory runs out.
void *yyalloc(allocLink **list, size_t size);
// Releases a tracked object; its cell stays on the list with a null object.
// An object that is not on the list is released all the same.
void yyfree(allocLink **list, void *obj);
// Drops the cells and keeps the objects, which now belong to the parse
// result; the list is left empty.
void yparseSucc(allocLink **list);
// Releases every tracked object and every cell; the list is left empty. A
// null list does nothing.
void yparseFail(allocLink **list);
