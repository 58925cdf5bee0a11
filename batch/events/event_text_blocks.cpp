// Text blocks handed from record to record; see
// batch/events/event_text_blocks.h.
#include "batch/events/event_text_blocks.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

// Blocks larger than this are freed rather than kept: a record with one long
// text or list does not leave the reader holding it.
constexpr size_t kKeepMax = 256;
constexpr size_t kKeepListMax = 64;  // entries

bool inRecord(const eventTextBlocks_ *t, const void *field, size_t size) {
    const auto at = reinterpret_cast<uintptr_t>(field);
    return at >= reinterpret_cast<uintptr_t>(t->recStart) &&
           at + size <= reinterpret_cast<uintptr_t>(t->recEnd);
}

// A spare block of at least `size` bytes (its usable size in *usable), or a
// new one. The block taken back last is mostly the one that fits.
char *blockOf(eventTextBlocks_ *t, size_t size, uint32_t *usable) {
    for (int i = t->numSpare - 1; i >= 0; i--) {
        if (t->spareSize[i] < size) continue;
        char *block = t->spare[i];
        *usable = static_cast<uint32_t>(t->spareSize[i]);
        const int last = --t->numSpare;
        t->spare[i] = t->spare[last];
        t->spareSize[i] = t->spareSize[last];
        return block;
    }
    char *block = static_cast<char *>(malloc(size));
    if (block != nullptr) *usable = static_cast<uint32_t>(malloc_usable_size(block));
    return block;
}

}  // namespace

char *eventTextBlockFrom_(eventTextBlocks_ *t, char **field, size_t size) {
    if (t == nullptr || !inRecord(t, field, sizeof *field)) return static_cast<char *>(malloc(size));
    uint32_t usable = 0;
    char *block = blockOf(t, size, &usable);
    if (block != nullptr && t->numGiven < eventTextBlocks_::kGiven)
        t->given[t->numGiven++] = {field, block, usable, -1, 0};
    return block;
}

char **eventTextList_(eventTextBlocks_ *t, char ***field, int32_t *count, size_t n, int *list) {
    *list = -1;
    if (t == nullptr || t->numLists == eventTextBlocks_::kLists || !inRecord(t, field, sizeof *field) ||
        !inRecord(t, count, sizeof *count))
        return static_cast<char **>(calloc(n, sizeof(char *)));
    char **array = nullptr;
    size_t cap = 0;
    for (int i = t->numSpareLists - 1; i >= 0; i--) {
        if (t->spareListCap[i] < n) continue;
        array = t->spareList[i];
        cap = t->spareListCap[i];
        const int last = --t->numSpareLists;
        t->spareList[i] = t->spareList[last];
        t->spareListCap[i] = t->spareListCap[last];
        memset(array, 0, cap * sizeof(char *));
        break;
    }
    if (array == nullptr) {
        if ((array = static_cast<char **>(calloc(n, sizeof(char *)))) == nullptr) return nullptr;
        cap = malloc_usable_size(array) / sizeof(char *);
    }
    *list = t->numLists;
    t->lists[t->numLists++] = {field, array, cap, count};
    return array;
}

char *eventTextEntryFrom_(eventTextBlocks_ *t, int list, int32_t slot, size_t size) {
    if (t == nullptr || list < 0) return static_cast<char *>(malloc(size));
    uint32_t usable = 0;
    char *block = blockOf(t, size, &usable);
    if (block != nullptr && t->numGiven < eventTextBlocks_::kGiven)
        t->given[t->numGiven++] = {nullptr, block, usable, static_cast<int16_t>(list), slot};
    return block;
}

void eventTextReclaim_(eventTextBlocks_ *t) {
    const int numGiven = t->numGiven, numLists = t->numLists;
    if ((numGiven | numLists) == 0) return;
    // A list is taken back while its field still holds it; one the caller
    // emptied or replaced is the caller's, names and all. Its names are
    // looked at within its count only, none of a list not held.
    bool held[eventTextBlocks_::kLists];
    int32_t within[eventTextBlocks_::kLists];
    for (int l = 0; l < numLists; l++) {
        const eventTextBlocks_::List &list = t->lists[l];
        const int32_t cap = static_cast<int32_t>(list.cap);
        held[l] = *list.field == list.array;
        within[l] = !held[l] ? 0 : *list.count < cap ? *list.count : cap;
    }
    // Everything the loop uses is held in locals: the fields written in it
    // are pointers the compiler cannot tell from the blocks' own.
    const eventTextBlocks_::Given *given = t->given;
    char **spare = t->spare;
    uint32_t *spareSize = t->spareSize;
    int numSpare = t->numSpare;
    for (int i = 0; i < numGiven; i++) {
        const eventTextBlocks_::Given &g = given[i];
        char *const block = g.block;
        const uint32_t size = g.size;
        char **at;
        if (g.list < 0) {
            at = g.field;
        } else {
            if (g.slot >= within[g.list]) continue;
            at = t->lists[g.list].array + g.slot;
        }
        // A field the caller emptied or replaced keeps what it holds.
        if (*at != block) continue;
        *at = nullptr;
        // Kept, or freed.
        if (numSpare < eventTextBlocks_::kSpare && size <= kKeepMax) {
            spare[numSpare] = block;
            spareSize[numSpare] = size;
            numSpare++;
        } else {
            free(block);
        }
    }
    t->numSpare = numSpare;
    for (int l = 0; l < numLists; l++) {
        if (!held[l]) continue;
        const eventTextBlocks_::List list = t->lists[l];
        // The names not taken back (a caller's own) go with the list.
        for (int32_t i = 0, n = within[l]; i < n; i++)
            if (list.array[i] != nullptr) free(list.array[i]);
        *list.field = nullptr;
        if (t->numSpareLists == eventTextBlocks_::kSpareLists || list.cap > kKeepListMax) {
            free(list.array);
            continue;
        }
        t->spareList[t->numSpareLists] = list.array;
        t->spareListCap[t->numSpareLists] = list.cap;
        t->numSpareLists++;
    }
    t->numGiven = 0;
    t->numLists = 0;
}
