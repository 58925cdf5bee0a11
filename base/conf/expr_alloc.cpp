/*
 * Keeps one singly linked list of tracking cells per grammar. yyalloc puts each new object at the
 * head of a list; yparseSucc then frees the cells alone, while yparseFail frees the objects with
 * them.
 */
#include "base/conf/expr_alloc.h"

#include <cstdlib>

allocLink *idxAllocHead = nullptr;
allocLink *calAllocHead = nullptr;
allocLink *timAllocHead = nullptr;

void *yyalloc(allocLink **list, size_t size) {
    if (list == nullptr) return nullptr;
    // calloc may return null for a zero size, so one byte is requested and null keeps meaning out
    // of memory.
    void *obj = calloc(1, size == 0 ? 1 : size);
    if (obj == nullptr) return nullptr;
    auto *cell = static_cast<allocLink *>(malloc(sizeof(allocLink)));
    if (cell == nullptr) {
        free(obj);
        return nullptr;
    }
    cell->obj = obj;
    cell->next = *list;
    *list = cell;
    return obj;
}

void yyfree(allocLink **list, void *obj) {
    if (obj == nullptr) return;
    if (list != nullptr) {
        for (allocLink *cell = *list; cell != nullptr; cell = cell->next) {
            if (cell->obj == obj) {
                // With the object cleared, a later yparseFail frees null, which does nothing,
                // instead of freeing twice.
                cell->obj = nullptr;
                break;
            }
        }
    }
    free(obj);
}

void yparseSucc(allocLink **list) {
    if (list == nullptr) return;
    while (*list != nullptr) {
        allocLink *next = (*list)->next;
        free(*list);
        *list = next;
    }
}

void yparseFail(allocLink **list) {
    if (list == nullptr) return;
    while (*list != nullptr) {
        allocLink *next = (*list)->next;
        free((*list)->obj);
        free(*list);
        *list = next;
    }
}
