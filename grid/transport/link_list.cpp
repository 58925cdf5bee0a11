#include "grid/transport/link_list.h"

#include <cassert>
#include <cstdlib>
#include <pthread.h>

#include "grid/kernel/vem_errno.h"
#include "grid/transport/thread_prims.h"

namespace {

link_t E = {0, nullptr, nullptr};  // the pool: count of free elements, chain in next
pthread_mutex_t link_mutex;
int init = 0;

const int kRefill = 1024;

// Refills the pool; on an allocation failure the pool is emptied entirely.
void euler() {
    for (int i = 0; i < kRefill; i++) {
        auto *e = static_cast<link_t *>(calloc(1, sizeof(link_t)));
        if (e == nullptr) {
            while (E.next != nullptr) {
                link_t *n = E.next->next;
                free(E.next);
                E.next = n;
            }
            E.count = 0;
            return;
        }
        e->next = E.next;
        E.next = e;
        E.count++;
    }
}

class PoolLock {
public:
    PoolLock() : locked_(vem_threadsafe(&init, &link_mutex) != 0) {
        if (locked_) vem_mutex_lock(&link_mutex);
    }
    ~PoolLock() {
        if (locked_) vem_mutex_unlock(&link_mutex);
    }
    PoolLock(const PoolLock &) = delete;
    PoolLock &operator=(const PoolLock &) = delete;

private:
    bool locked_;
};

// Unlinks element e (after prev, or the first when prev is null) and keeps
// the head's tail pointer right.
void *unlinkAfter(link_t *head, link_t *prev, link_t *e) {
    if (prev == nullptr)
        head->next = e->next;
    else
        prev->next = e->next;
    if (head->ptr == e) head->ptr = prev;
    head->count--;
    void *data = e->ptr;
    efree(e);
    return data;
}

}  // namespace

link_t *ecalloc(void) {
    PoolLock lock;
    if (E.count <= 0) euler();
    if (E.count <= 0 || E.next == nullptr) return nullptr;
    link_t *e = E.next;
    E.next = e->next;
    E.count--;
    e->count = 0;
    e->ptr = nullptr;
    e->next = nullptr;
    return e;
}

void efree(link_t *e) {
    if (e == nullptr) return;
    PoolLock lock;
    e->next = E.next;
    E.next = e;
    E.count++;
}

link_t *initLink(void) { return ecalloc(); }

int inLink(link_t *head, void *data) {
    if (head == nullptr) return -1;
    link_t *e = ecalloc();
    if (e == nullptr) return -1;
    e->ptr = data;
    e->next = head->next;
    head->next = e;
    if (head->ptr == nullptr) head->ptr = e;
    head->count++;
    return 0;
}

int pushLink(link_t *head, void *data) { return inLink(head, data); }

void *popLink(link_t *head) {
    if (head == nullptr || head->next == nullptr) return nullptr;
    return unlinkAfter(head, nullptr, head->next);
}

int enqueueLink(link_t *head, void *data) {
    if (head == nullptr) return -1;
    auto *tail = static_cast<link_t *>(head->ptr);
    assert(tail == nullptr || tail->next == nullptr);
    if (tail != nullptr && tail->next != nullptr) abort();
    link_t *e = ecalloc();
    if (e == nullptr) return -1;
    e->ptr = data;
    if (tail == nullptr)
        head->next = e;
    else
        tail->next = e;
    head->ptr = e;
    head->count++;
    return 0;
}

void *dequeueLink(link_t *head) {
    if (head == nullptr || head->next == nullptr) return nullptr;
    link_t *prev = nullptr;
    link_t *e = head->next;
    while (e->next != nullptr) {
        prev = e;
        e = e->next;
    }
    return unlinkAfter(head, prev, e);
}

int priorityLink(link_t *head, void *data, void *arg, linkCompare cmp) {
    if (head == nullptr) return -1;
    link_t *e = ecalloc();
    if (e == nullptr) return -1;
    e->ptr = data;
    link_t *prev = nullptr;
    link_t *cur = head->next;
    while (cur != nullptr && cmp(data, cur->ptr, arg) > 0) {
        prev = cur;
        cur = cur->next;
    }
    e->next = cur;
    if (prev == nullptr)
        head->next = e;
    else
        prev->next = e;
    if (cur == nullptr) head->ptr = e;
    head->count++;
    return 0;
}

void *visitLink(link_t *head) {
    if (head == nullptr || head->next == nullptr) return nullptr;
    return head->next->ptr;
}

void *rmLink(link_t *head, void *data) {
    if (head == nullptr) return nullptr;
    link_t *prev = nullptr;
    for (link_t *e = head->next; e != nullptr; prev = e, e = e->next)
        if (e->ptr == data) return unlinkAfter(head, prev, e);
    return nullptr;
}

void *peekLink(link_t *head, void *data) {
    for (link_t *e = head->next; e != nullptr; e = e->next)
        if (e->ptr == data) return data;
    return nullptr;
}

void finLink(link_t *head) {
    if (head == nullptr) return;
    link_t *e = head->next;
    while (e != nullptr) {
        link_t *n = e->next;
        efree(e);
        e = n;
    }
    efree(head);
}

void traverseInit(link_t *head, link_t **cursor) {
    if (cursor == nullptr) return;
    *cursor = head != nullptr ? head->next : nullptr;
}

void *traverseLink(link_t **cursor) {
    if (cursor == nullptr || *cursor == nullptr) return nullptr;
    void *data = (*cursor)->ptr;
    *cursor = (*cursor)->next;
    return data;
}
