/*
 * Links caller-owned records into a ring closed by the head, so an empty list is a head pointing
 * at itself. Insertions go through listinsert and removals through listrm, the two places where
 * links and count change together.
 */
#include "grid/transport/grid_list.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

list_t *listmake(const char *name) {
    auto *L = static_cast<list_t *>(calloc(1, sizeof(list_t)));
    assert(L);
    if (L == nullptr) abort();
    L->forw = L->back = L;
    L->count = 0;
    L->name = strdup(name != nullptr ? name : "");
    assert(L->name);
    if (L->name == nullptr) abort();
    return L;
}

int listinsert(list_t *h, list_t *pos, list_t *e) {
    assert(h && e && pos);
    if (h == nullptr || e == nullptr || pos == nullptr) abort();
    // The element's own links are set first, because pos->back must be read before it is
    // overwritten.
    e->forw = pos;
    e->back = pos->back;
    pos->back->forw = e;
    pos->back = e;
    return ++h->count;
}

int listpush(list_t *h, list_t *e) {
    assert(h && e);
    if (h == nullptr || e == nullptr) abort();
    listinsert(h, h, e);
    return 0;
}

int listenque(list_t *h, list_t *e) {
    // On an empty list forw is the head itself, so this also links a first element.
    listinsert(h, h->forw, e);
    return 0;
}

list_t *listrm(list_t *h, list_t *e) {
    if (h == nullptr || e == nullptr || h->count <= 0 || h->forw == h) return nullptr;
    e->back->forw = e->forw;
    e->forw->back = e->back;
    // The links are cleared, so a walk that removes elements must read the next link beforehand.
    e->forw = e->back = nullptr;
    h->count--;
    return e;
}

list_t *listpop(list_t *h) {
    if (h == nullptr || h->back == h) return nullptr;
    return listrm(h, h->back);
}

list_t *listdeque(list_t *h) {
    if (h == nullptr) return nullptr;
    if (h->forw == h) {
        assert(h->back == h);
        return nullptr;
    }
    return listrm(h, h->forw);
}

int listinsertsort(list_t *h, list_t *e, void *arg, listCompare cmp) {
    if (h == nullptr) return -1;
    if (h->forw == h) return listpush(h, e);
    for (list_t *p = h->back; p != h; p = p->back) {
        // Inserting 5 into 9, 5, 2 passes the 2 and stops at the 5, so the new element ends up
        // behind its equal.
        if (cmp(e, p, arg) <= 0) {
            // Behind p: between p and the element on p's back side.
            listinsert(h, p->forw, e);
            return 0;
        }
    }
    listinsert(h, h->forw, e);
    return 0;
}

void listfree(list_t *h, listFreeFunc fn) {
    if (h == nullptr) return;
    list_t *e;
    while ((e = listpop(h)) != nullptr) {
        if (fn != nullptr)
            fn(e);
        else
            free(e);
    }
    free(h->name);
    free(h);
}
