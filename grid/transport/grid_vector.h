// A growable array handed out as the address of its element 0, so callers
// index it like a plain array; the bookkeeping sits in a hidden header in
// front of the elements. Elements are copied in and out by value. Insertions
// may move the block and so take the address of the caller's handle.
#pragma once

typedef void Vector_t;

// An empty Vector of capacity 10, or null when memory is short.
void *Vector(int elemSize);
int Vector_size(const void *v);
// Grows a full Vector (doubling), then inserts a copy of the element at src
// at index (0..count); the new count, or -1 (index refused, or no memory;
// the Vector is otherwise unchanged).
int Vector_insert(void **v, const void *src, int index);
// Inserts the pointer value itself (a Vector of pointers).
int Vector_insert_p(void **v, const void *ptr, int index);
int Vector_pushback(void **v, const void *src);
int Vector_pushback_p(void **v, const void *ptr);
// Removes element index (0..count-1); the new count, or -1.
int Vector_delete(void *v, int index);
void Vector_clear(void *v);
// Frees the Vector; null ignored. 0.
int Vector_free(void *v);
// Doubles a full Vector's storage: 0, or -1 when it cannot grow.
int incCapacity(void **v);
