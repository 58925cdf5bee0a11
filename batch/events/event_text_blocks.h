// The text blocks of a sequential reader's record, handed on to the next
// record it reads: the text fields and name lists a body reader makes are
// taken from the blocks the record before held instead of being freed and
// allocated again, so that a file of short records is read with few calls
// to the allocator.
//
// Every text field and every name of a list keeps being a block of its own
// that the record owns: a caller may free or replace any field of a record
// it was handed, and the record's release frees what the fields then hold.
// A block is taken back only from a field of the record that still holds
// the very block it was given; a list only while its field still holds it,
// with the names it holds within its count.
#pragma once

#include <cstddef>
#include <cstdint>

struct eventTextBlocks_ {
    // The record whose fields are taken back; a field elsewhere is given a
    // block of its own.
    const void *recStart = nullptr;
    const void *recEnd = nullptr;
    // The blocks held, with their usable sizes. The first numGiven were
    // given since the last take-back, block i to the field or list entry at
    // where[i] (entry of list list[i] - 1, or a field of the record when 0);
    // the others, up to numBlocks, are spare, and the next text mostly takes
    // the first of them: the block the same field of the record before had.
    static constexpr int kBlocks = 48;
    char *block[kBlocks];
    uint32_t size[kBlocks];
    char **where[kBlocks];
    int8_t list[kBlocks];
    int numGiven = 0;
    int numBlocks = 0;
    // The name lists given to fields of the record, with their counts.
    struct List {
        char ***field;
        char **array;
        size_t cap;  // entries the array holds
        int32_t *count;
        size_t asked;  // entries asked for: those given blocks are below it
    };
    static constexpr int kLists = 4;
    List lists[kLists];
    int numLists = 0;
    // The list arrays taken back and not given out again, with the entries
    // they hold.
    static constexpr int kSpareLists = 4;
    char **spareList[kSpareLists];
    size_t spareListCap[kSpareLists];
    int numSpareLists = 0;
};

char *eventTextBlockFrom_(eventTextBlocks_ *blocks, char **field, size_t size);
char *eventTextEntryFrom_(eventTextBlocks_ *blocks, int list, int32_t slot, size_t size);

// The next spare block when it holds the text and *field is a field of the
// record: given to *field as eventTextBlock_ gives it. Else null, with
// nothing changed (eventTextBlock_ then finds or makes the block).
inline char *eventTextSpare_(eventTextBlocks_ *t, char **field, size_t size) {
    if (t == nullptr) return nullptr;
    const int n = t->numGiven;
    const auto at = reinterpret_cast<uintptr_t>(field);
    if (n < t->numBlocks && t->size[n] >= size && at >= reinterpret_cast<uintptr_t>(t->recStart) &&
        at + sizeof *field <= reinterpret_cast<uintptr_t>(t->recEnd)) {
        t->where[n] = field;
        t->list[n] = 0;
        t->numGiven = n + 1;
        return t->block[n];
    }
    return nullptr;
}
// A block for a text of `size` bytes (its NUL included) that is to be
// stored in *field: a spare block that holds it when there is one, else a
// new one. Null when memory runs out. A null `blocks` always allocates.
inline char *eventTextBlock_(eventTextBlocks_ *t, char **field, size_t size) {
    // Mostly the next spare block holds the text.
    if (char *spare = eventTextSpare_(t, field, size)) return spare;
    return eventTextBlockFrom_(t, field, size);
}
char **eventTextListFrom_(eventTextBlocks_ *blocks, char ***field, int32_t *count, size_t n, int *list);
// A zero-filled array of n > 0 names that is to be stored in *field, its
// count in *count; *list receives what eventTextEntry_ is given for its
// names (-1 when the list is not tracked). Null when memory runs out.
inline char **eventTextList_(eventTextBlocks_ *t, char ***field, int32_t *count, size_t n, int *list) {
    // Mostly the array the list of the record before had, the last one
    // spared, holds the names (as eventTextListFrom_ would take it).
    if (t != nullptr && t->numLists < eventTextBlocks_::kLists && t->numSpareLists > 0) {
        const int last = t->numSpareLists - 1;
        const size_t cap = t->spareListCap[last];
        const auto in = [t](const void *at, size_t size) {
            const auto a = reinterpret_cast<uintptr_t>(at);
            return a >= reinterpret_cast<uintptr_t>(t->recStart) &&
                   a + size <= reinterpret_cast<uintptr_t>(t->recEnd);
        };
        if (cap >= n && in(field, sizeof *field) && in(count, sizeof *count)) {
            char **const array = t->spareList[last];
            t->numSpareLists = last;
            for (size_t i = 0; i < cap; i++) array[i] = nullptr;
            *list = t->numLists;
            t->lists[t->numLists++] = {field, array, cap, count, n};
            return array;
        }
    }
    return eventTextListFrom_(t, field, count, n, list);
}
// The next spare block when it holds the text and the list is tracked:
// given to entry `slot` as eventTextEntry_ gives it. Else null, with
// nothing changed.
inline char *eventTextSpareEntry_(eventTextBlocks_ *t, int list, int32_t slot, size_t size) {
    if (list < 0) return nullptr;
    const int n = t->numGiven;
    if (n < t->numBlocks && t->size[n] >= size) {
        t->where[n] = t->lists[list].array + slot;
        t->list[n] = static_cast<int8_t>(list + 1);
        t->numGiven = n + 1;
        return t->block[n];
    }
    return nullptr;
}
// A block for a text of `size` bytes for entry `slot` of a list made by
// eventTextList_. Null when memory runs out.
inline char *eventTextEntry_(eventTextBlocks_ *t, int list, int32_t slot, size_t size) {
    if (char *spare = eventTextSpareEntry_(t, list, slot, size)) return spare;
    return eventTextEntryFrom_(t, list, slot, size);
}
void eventTextReclaimFrom_(eventTextBlocks_ *blocks, int first);
// Takes back the blocks the record's fields still hold from their reads
// (each such field is left null), before the record is released as usual.
inline void eventTextReclaim_(eventTextBlocks_ *t) {
    // Mostly a record without lists whose fields all still hold the blocks
    // they were given.
    int g = 0;
    if (t->numLists == 0) {
        const int numGiven = t->numGiven;
        for (; g < numGiven; g++) {
            char **const at = t->where[g];
            if (*at != t->block[g]) break;
            *at = nullptr;
        }
        if (g == numGiven) {
            t->numGiven = 0;
            return;
        }
    }
    eventTextReclaimFrom_(t, g);
}
