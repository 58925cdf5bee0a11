// Integer sets as ascending chains of pooled cells.
#include "base/runtime/set_list.h"

#include <cstdlib>

#include "base/runtime/str_util.h"

// Head of the pool of released cells, chained through next. listSetAlloc draws on it before asking
// the allocator, and only collectFreeSet gives memory back, so a released cell may soon belong to
// another set.
listSetCell *FreeSet = nullptr;

namespace {

// Returns one cell to the pool.
void poolCell(listSetCell *cell)
{
    // This overwrites the link, so a caller walking a chain must read the successor first.
    cell->next = FreeSet;
    FreeSet = cell;
}

}  // namespace

listSetCell *listSetAlloc(long long value)
{
    listSetCell *cell = FreeSet;
    if (cell != nullptr) {
        FreeSet = cell->next;
    } else {
        cell = static_cast<listSetCell *>(safe_calloc(1, sizeof(listSetCell)));
        if (cell == nullptr) {
            return nullptr;
        }
    }
    // A pooled cell still carries its old value and link, so both are set whichever source it came
    // from.
    cell->elem = value;
    cell->next = nullptr;
    return cell;
}

void listSetFree(listSetCell *set)
{
    if (set == nullptr) {
        return;
    }
    // Finding the tail lets the whole chain join the pool in one splice. Hand a chain over once
    // only: a second release would link the pooled cells into a cycle.
    listSetCell *last = set;
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = FreeSet;
    FreeSet = set;
}

void collectFreeSet(void)
{
    while (FreeSet != nullptr) {
        listSetCell *next = FreeSet->next;
        std::free(FreeSet);
        FreeSet = next;
    }
}

int listSetEqual(listSetCell *first, listSetCell *second)
{
    while (first != nullptr && second != nullptr) {
        if (first->elem != second->elem) {
            return 0;
        }
        first = first->next;
        second = second->next;
    }
    return (first == nullptr && second == nullptr) ? 1 : 0;
}

int listSetMember(long long value, listSetCell *set)
{
    for (; set != nullptr; set = set->next) {
        if (set->elem == value) {
            return 1;
        }
    }
    return 0;
}

int listSetNumEle(listSetCell *set)
{
    int n = 0;
    for (; set != nullptr; set = set->next) {
        ++n;
    }
    return n;
}

int listSetGetEle(int n, listSetCell *set)
{
    if (n < 1) {
        return 0;
    }
    for (int i = 1; set != nullptr; set = set->next, ++i) {
        if (i == n) {
            // Just the low 32 bits are returned, so 4294967301 comes back as 5. A result of 0 can
            // be a stored 0 or a position outside the set.
            return static_cast<int>(static_cast<unsigned long long>(set->elem) & 0xffffffffULL);
        }
    }
    return 0;
}

listSetCell *listSetInsert(long long value, listSetCell *set)
{
    if (listSetMember(value, set)) {
        return set;
    }
    listSetCell *cell = listSetAlloc(value);
    // On null the old chain is unchanged and still the caller's, so its pointer must not be
    // overwritten before the result is checked.
    if (cell == nullptr) {
        return nullptr;
    }
    if (set == nullptr || set->elem > value) {
        cell->next = set;
        return cell;
    }
    listSetCell *prev = set;
    // Inserting 5 into 3, 8 stops at 3, because 8 is larger, and links 3, 5, 8.
    while (prev->next != nullptr && prev->next->elem <= value) {
        prev = prev->next;
    }
    cell->next = prev->next;
    prev->next = cell;
    return set;
}

listSetCell *listSetDel(long long value, listSetCell *set)
{
    // The stack cell stands before the first one, so removing the head needs no special case; its
    // -1 is never compared.
    listSetCell head{-1, set};
    for (listSetCell *prev = &head; prev->next != nullptr; prev = prev->next) {
        if (prev->next->elem == value) {
            listSetCell *gone = prev->next;
            prev->next = gone->next;
            poolCell(gone);
            break;
        }
    }
    return head.next;
}

listSetCell *listSetDuplicate(listSetCell *set)
{
    listSetCell head{-1, nullptr};
    listSetCell *tail = &head;
    for (; set != nullptr; set = set->next) {
        listSetCell *cell = listSetAlloc(set->elem);
        if (cell == nullptr) {
            // listSetAlloc ends each cell with null, so the partial copy is a proper chain and can
            // go to the pool.
            listSetFree(head.next);
            return nullptr;
        }
        tail->next = cell;
        tail = cell;
    }
    return head.next;
}

// The working cell heading the merge lives on the stack, so the union cannot
// fail.
listSetCell *listSetUnion(listSetCell *first, listSetCell *second)
{
    listSetCell head{-1, nullptr};
    listSetCell *tail = &head;
    // The inputs' own cells are relinked, so neither input may be used as a separate set
    // afterwards, and the two must not share cells.
    while (first != nullptr && second != nullptr) {
        if (second->elem < first->elem) {
            tail->next = second;
            second = second->next;
        } else {
            tail->next = first;
            first = first->next;
        }
        tail = tail->next;
    }
    tail->next = (first != nullptr) ? first : second;
    return head.next;
}

// Intersection and difference walk both inputs together and unlink the cells
// they drop at once, so members need no removal mark.
listSetCell *listSetIntersect(listSetCell *first, listSetCell *second)
{
    listSetCell head{-1, nullptr};
    listSetCell *tail = &head;
    listSetCell *s = second;
    while (first != nullptr) {
        listSetCell *next = first->next;
        // Ascending order lets s move forward only. With 1, 3, 5 and 3, 4, 5 the 1 is pooled, 3 is
        // kept, 4 is skipped and 5 is kept.
        while (s != nullptr && s->elem < first->elem) {
            s = s->next;
        }
        if (s != nullptr && s->elem == first->elem) {
            tail->next = first;
            tail = first;
            s = s->next;
        } else {
            poolCell(first);
        }
        first = next;
    }
    // The last kept cell may still point at a pooled one, so the chain must be ended here.
    tail->next = nullptr;
    listSetFree(second);
    return head.next;
}

listSetCell *listSetSub(listSetCell *first, listSetCell *second)
{
    if (first == nullptr) {
        listSetFree(second);
        return nullptr;
    }
    if (second == nullptr) {
        return first;
    }
    listSetCell head{-1, nullptr};
    listSetCell *tail = &head;
    listSetCell *s = second;
    while (first != nullptr) {
        listSetCell *next = first->next;
        while (s != nullptr && s->elem < first->elem) {
            s = s->next;
        }
        if (s != nullptr && s->elem == first->elem) {
            // A match is dropped here: 1, 3, 5 minus 3, 4 leaves 1, 5.
            poolCell(first);
            s = s->next;
        } else {
            tail->next = first;
            tail = first;
        }
        first = next;
    }
    tail->next = nullptr;
    listSetFree(second);
    return head.next;
}

listSetCell *listSetSelect(long long low, long long high, listSetCell *set)
{
    listSetCell head{-1, nullptr};
    listSetCell *tail = &head;
    while (set != nullptr) {
        listSetCell *next = set->next;
        // Both bounds are included; low above high pools every cell and returns null. The walk
        // goes on past high because the rest must be pooled too.
        if (low <= set->elem && set->elem <= high) {
            tail->next = set;
            tail = set;
        } else {
            poolCell(set);
        }
        set = next;
    }
    tail->next = nullptr;
    return head.next;
}

listSetIterator *listSetIteratorCreate(void)
{
    // Zeroed memory leaves pos null, so an iterator yields nothing until a set is attached.
    return static_cast<listSetIterator *>(std::calloc(1, sizeof(listSetIterator)));
}

void listSetIteratorAttach(listSetCell *set, listSetIterator *iter)
{
    if (iter != nullptr) {
        iter->pos = set;
    }
}

listSetCell *listSetIteratorBegin(listSetIterator *iter)
{
    // This does not rewind: after a partial walk it continues from the current position, and a new
    // walk needs another attach.
    return listSetIteratorGetNext(iter);
}

listSetCell *listSetIteratorGetNext(listSetIterator *iter)
{
    if (iter == nullptr || iter->pos == nullptr) {
        return nullptr;
    }
    listSetCell *cell = iter->pos;
    // Moving on before returning lets the caller release the cell it was given, though not the one
    // after it.
    iter->pos = cell->next;
    return cell;
}

listSetCell *listSetIteratorEnd(listSetIterator *)
{
    return nullptr;
}

void listSetIteratorDetach(listSetIterator *iter)
{
    if (iter != nullptr) {
        iter->pos = nullptr;
    }
}

void listSetIteratorDestroy(listSetIterator *iter)
{
    // The iterator only borrows the set, so its cells are not released here.
    listSetIteratorDetach(iter);
    std::free(iter);
}
