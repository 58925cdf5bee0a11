#include "batch/core/sort_int_list.h"

#include <cstdlib>

struct sortIntList *initSortIntList(int increased) {
    auto *head = static_cast<struct sortIntList *>(malloc(sizeof(struct sortIntList)));
    if (head == nullptr) return nullptr;
    head->value = increased;
    head->next = head;
    head->prev = head;
    return head;
}

int insertSortIntList(struct sortIntList *list, int value) {
    if (list == nullptr) return -1;
    struct sortIntList *at = list->next;
    for (; at != list; at = at->next) {
        if (at->value == value) return 0;
        if (list->value != 0 ? at->value > value : at->value < value) break;
    }
    auto *node = static_cast<struct sortIntList *>(malloc(sizeof(struct sortIntList)));
    if (node == nullptr) return -1;
    node->value = value;
    node->next = at;
    node->prev = at->prev;
    at->prev->next = node;
    at->prev = node;
    return 0;
}

struct sortIntList *getNextSortIntList(struct sortIntList *list, struct sortIntList *cur, int *value) {
    if (list == nullptr || cur == nullptr || cur->next == list) return nullptr;
    if (value != nullptr) *value = cur->next->value;
    return cur->next;
}

void freeSortIntList(struct sortIntList *list) {
    if (list == nullptr) return;
    struct sortIntList *node = list->next;
    while (node != list) {
        struct sortIntList *next = node->next;
        free(node);
        node = next;
    }
    free(list);
}

static int endValue(struct sortIntList *list, bool first, int *value) {
    if (list == nullptr || list->next == list) return -1;
    *value = first ? list->next->value : list->prev->value;
    return 0;
}

int getMinSortIntList(struct sortIntList *list, int *value) {
    return endValue(list, list != nullptr && list->value != 0, value);
}

int getMaxSortIntList(struct sortIntList *list, int *value) {
    return endValue(list, list != nullptr && list->value == 0, value);
}

int getTotalSortIntList(struct sortIntList *list) {
    if (list == nullptr) return 0;
    int n = 0;
    for (struct sortIntList *node = list->next; node != list; node = node->next) n++;
    return n;
}
