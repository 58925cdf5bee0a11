// Small sets of non-negative integers as ascending singly linked chains of
// cells, with the set algebra of the calendar evaluation and a process-wide
// pool of free cells, so that building and dropping short-lived sets costs no
// allocator traffic.
//
// A set is a pointer to its first cell; NULL is the empty set. Most
// operations consume their set arguments: they reuse input cells for the
// result and return the rest to the pool; callers go on with the returned set
// only. No operation logs or sets an error number.
#pragma once

struct listSetCell {
    long long elem;             // value; negative values are internal marks
    struct listSetCell *next;   // NULL ends the set
};

struct listSetIterator {
    struct listSetCell *pos;  // next cell to hand out
};

// The pool of free cells, linked through their next fields; NULL when empty.
extern struct listSetCell *FreeSet;

// A cell holding value (from the pool, else newly allocated); NULL when
// memory runs out.
struct listSetCell *listSetAlloc(long long value);
// Returns the whole chain to the pool. NULL does nothing.
void listSetFree(struct listSetCell *set);
// Gives every pooled cell back to the system allocator.
void collectFreeSet(void);

// 1 when both sets have the same values in the same order, else 0.
int listSetEqual(struct listSetCell *first, struct listSetCell *second);
// 1 when value is a member, else 0.
int listSetMember(long long value, struct listSetCell *set);
// Number of cells.
int listSetNumEle(struct listSetCell *set);
// Low 32 bits of the value of the n-th cell (from 1); 0 when there is none.
int listSetGetEle(int n, struct listSetCell *set);

// Adds value in order (a member leaves the set as it is) and returns the
// possibly new first cell. NULL when memory runs out; the set given keeps all
// its members then.
struct listSetCell *listSetInsert(long long value, struct listSetCell *set);
// Removes the first cell holding value (to the pool); returns the possibly
// new first cell.
struct listSetCell *listSetDel(long long value, struct listSetCell *set);
// A copy in new cells; NULL when memory runs out (or for the empty set).
struct listSetCell *listSetDuplicate(struct listSetCell *set);
// Merge of both; a value in both is kept twice. Consumes both; NULL with both
// returned to the pool when memory runs out.
struct listSetCell *listSetUnion(struct listSetCell *first, struct listSetCell *second);
// Cells of first whose values occur in second. Consumes both.
struct listSetCell *listSetIntersect(struct listSetCell *first, struct listSetCell *second);
// Cells of first whose values do not occur in second. Consumes both.
struct listSetCell *listSetSub(struct listSetCell *first, struct listSetCell *second);
// Cells with low <= value <= high. Consumes the set.
struct listSetCell *listSetSelect(long long low, long long high, struct listSetCell *set);

// Iterators hand out cells; callers read the value from the cell.
struct listSetIterator *listSetIteratorCreate(void);  // NULL when memory runs out
void listSetIteratorAttach(struct listSetCell *set, struct listSetIterator *iter);
// The cell at the position, moving the position to its successor; NULL at the
// end (the value of listSetIteratorEnd).
struct listSetCell *listSetIteratorBegin(struct listSetIterator *iter);
struct listSetCell *listSetIteratorGetNext(struct listSetIterator *iter);
struct listSetCell *listSetIteratorEnd(struct listSetIterator *iter);
void listSetIteratorDetach(struct listSetIterator *iter);
// Detaches and frees the iterator; the set is not touched.
void listSetIteratorDestroy(struct listSetIterator *iter);
