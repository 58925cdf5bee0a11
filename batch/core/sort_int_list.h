// Sorted integer lists: circular doubly linked lists of distinct ints kept in
// ascending or descending order. The event history's job-id index walks the
// numbers of its history files with them.
#pragma once

// A node; the head's value is the order flag (non-zero ascending).
struct sortIntList {
    int value;
    struct sortIntList *next;
    struct sortIntList *prev;
};

// A new empty list, or null when memory runs out.
struct sortIntList *initSortIntList(int increased);
// 0 when inserted or already present; -1 when memory runs out.
int insertSortIntList(struct sortIntList *list, int value);
// The node after cur (start with the head) with its value in *value; null at
// the end of the list.
struct sortIntList *getNextSortIntList(struct sortIntList *list, struct sortIntList *cur, int *value);
// Frees every node and the head.
void freeSortIntList(struct sortIntList *list);
// 0 with the smallest / largest value; -1 for an empty list (*value kept).
int getMinSortIntList(struct sortIntList *list, int *value);
int getMaxSortIntList(struct sortIntList *list, int *value);
// Number of values.
int getTotalSortIntList(struct sortIntList *list);
