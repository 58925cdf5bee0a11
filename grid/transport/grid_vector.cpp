#include "grid/transport/grid_vector.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

struct alignas(std::max_align_t) VecHeader {
    int capacity;
    int count;
    int elemSize;
};

VecHeader *hdr(const void *v) { return reinterpret_cast<VecHeader *>(const_cast<char *>(static_cast<const char *>(v)) - sizeof(VecHeader)); }

void *elems(VecHeader *h) { return reinterpret_cast<char *>(h) + sizeof(VecHeader); }

}  // namespace

void *Vector(int elemSize) {
    if (elemSize <= 0) return nullptr;
    VecHeader *h = static_cast<VecHeader *>(malloc(sizeof(VecHeader) + 10 * static_cast<size_t>(elemSize)));
    if (h == nullptr) return nullptr;
    h->capacity = 10;
    h->count = 0;
    h->elemSize = elemSize;
    return elems(h);
}

int Vector_size(const void *v) { return hdr(v)->count; }

int incCapacity(void **v) {
    VecHeader *h = hdr(*v);
    if (h->count < h->capacity) return 0;
    if (h->capacity > (1 << 29) / h->elemSize) return -1;  // the doubled size would overflow
    size_t bytes = sizeof(VecHeader) + 2 * static_cast<size_t>(h->capacity) * static_cast<size_t>(h->elemSize);
    VecHeader *n = static_cast<VecHeader *>(realloc(h, bytes));
    if (n == nullptr) return -1;
    n->capacity *= 2;
    *v = elems(n);
    return 0;
}

int Vector_insert(void **v, const void *src, int index) {
    if (incCapacity(v) != 0) return -1;
    VecHeader *h = hdr(*v);
    if (index < 0 || index > h->count) return -1;
    char *base = static_cast<char *>(*v);
    size_t sz = static_cast<size_t>(h->elemSize);
    memmove(base + (static_cast<size_t>(index) + 1) * sz, base + static_cast<size_t>(index) * sz,
            static_cast<size_t>(h->count - index) * sz);
    memcpy(base + static_cast<size_t>(index) * sz, src, sz);
    return ++h->count;
}

int Vector_insert_p(void **v, const void *ptr, int index) {
    if (hdr(*v)->elemSize != static_cast<int>(sizeof(void *))) return -1;
    return Vector_insert(v, &ptr, index);
}

int Vector_pushback(void **v, const void *src) { return Vector_insert(v, src, hdr(*v)->count); }

int Vector_pushback_p(void **v, const void *ptr) { return Vector_insert_p(v, ptr, hdr(*v)->count); }

int Vector_delete(void *v, int index) {
    VecHeader *h = hdr(v);
    if (index < 0 || index >= h->count) return -1;
    char *base = static_cast<char *>(v);
    size_t sz = static_cast<size_t>(h->elemSize);
    memmove(base + static_cast<size_t>(index) * sz, base + (static_cast<size_t>(index) + 1) * sz,
            static_cast<size_t>(h->count - index - 1) * sz);
    return --h->count;
}

void Vector_clear(void *v) { hdr(v)->count = 0; }

int Vector_free(void *v) {
    if (v != nullptr) free(hdr(v));
    return 0;
}
