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

// Gives the block at the next place, its holder at `where`: a spare block
// of at least `size` bytes moved there, or a new one (the spare that stood
// there moved behind the others, or freed when there is no room). A new
// block larger than the reader keeps, or one past the last place, is not
// tracked: the record's release frees it.
char *giveNext(eventTextBlocks_ *t, char **where, int list, size_t size) {
    const int n = t->numGiven;
    if (n == eventTextBlocks_::kBlocks) return static_cast<char *>(malloc(size));
    int fit = n;
    while (fit < t->numBlocks && t->size[fit] < size) fit++;
    if (fit < t->numBlocks) {
        char *const b = t->block[fit];
        const uint32_t u = t->size[fit];
        t->block[fit] = t->block[n];
        t->size[fit] = t->size[n];
        t->block[n] = b;
        t->size[n] = u;
    } else {
        char *const b = static_cast<char *>(malloc(size));
        if (b == nullptr) return nullptr;
        const size_t usable = malloc_usable_size(b);
        if (usable > kKeepMax) return b;
        if (n == t->numBlocks) {
            t->numBlocks++;
        } else if (t->numBlocks < eventTextBlocks_::kBlocks) {
            t->block[t->numBlocks] = t->block[n];
            t->size[t->numBlocks] = t->size[n];
            t->numBlocks++;
        } else {
            free(t->block[n]);
        }
        t->block[n] = b;
        t->size[n] = static_cast<uint32_t>(usable);
    }
    t->where[n] = where;
    t->list[n] = static_cast<int8_t>(list + 1);
    t->numGiven = n + 1;
    return t->block[n];
}

}  // namespace

char *eventTextBlockFrom_(eventTextBlocks_ *t, char **field, size_t size) {
    if (t == nullptr || !inRecord(t, field, sizeof *field)) return static_cast<char *>(malloc(size));
    return giveNext(t, field, -1, size);
}

char **eventTextListFrom_(eventTextBlocks_ *t, char ***field, int32_t *count, size_t n, int *list) {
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
    t->lists[t->numLists++] = {field, array, cap, count, n};
    return array;
}

char *eventTextEntryFrom_(eventTextBlocks_ *t, int list, int32_t slot, size_t size) {
    if (t == nullptr || list < 0) return static_cast<char *>(malloc(size));
    return giveNext(t, t->lists[list].array + slot, list, size);
}

namespace {

// The take-back of the blocks from `first` on and of the lists, the blocks
// before `first` having been taken back where they are.
__attribute__((noinline)) void reclaimFrom(eventTextBlocks_ *t, int first) {
    const int numGiven = t->numGiven, numLists = t->numLists;
    // A list is taken back while its field still holds it; one the caller
    // emptied or replaced is the caller's, names and all. Its names are
    // looked at within its count only, none of a list not held: an entry
    // is looked at below the bound of its list, a field always.
    bool held[eventTextBlocks_::kLists];
    int32_t within[eventTextBlocks_::kLists];
    uintptr_t bound[eventTextBlocks_::kLists + 1];
    bound[0] = UINTPTR_MAX;
    // Whether every list is held with all the entries it was asked for
    // within its count: no entry given a block is then out of bounds.
    bool allWithin = true;
    for (int l = 0; l < numLists; l++) {
        const eventTextBlocks_::List &list = t->lists[l];
        const int32_t cap = static_cast<int32_t>(list.cap);
        held[l] = *list.field == list.array;
        within[l] = !held[l] ? 0 : *list.count < cap ? *list.count : cap;
        bound[l + 1] = reinterpret_cast<uintptr_t>(list.array + within[l]);
        allWithin = allWithin && held[l] && static_cast<size_t>(within[l]) >= list.asked;
    }
    // The blocks taken back stay where they are, in the order they were
    // given; those the caller took or replaced are the caller's and leave
    // the set. The counts are kept here: the fields written below are
    // pointers the compiler cannot tell from the set's own.
    char **const block = t->block;
    uint32_t *const size = t->size;
    char **const *const where = t->where;
    const int8_t *const list = t->list;
    // Mostly every block is still where it was given: the ones before the
    // first that is not stay where they are.
    int g = first;
    if (allWithin) {
        for (; g < numGiven; g++) {
            char **const at = where[g];
            if (*at != block[g]) break;
            *at = nullptr;
        }
    }
    for (; g < numGiven; g++) {
        char **const at = where[g];
        if (reinterpret_cast<uintptr_t>(at) >= bound[list[g]] || *at != block[g]) break;
        *at = nullptr;
    }
    int kept = g;
    for (; g < numGiven; g++) {
        char *const b = block[g];
        char **const at = where[g];
        if (reinterpret_cast<uintptr_t>(at) >= bound[list[g]]) continue;
        // A field the caller emptied or replaced keeps what it holds.
        if (*at != b) continue;
        *at = nullptr;
        block[kept] = b;
        size[kept] = size[g];
        kept++;
    }
    // The spare blocks close up behind the ones kept.
    int numBlocks = t->numBlocks;
    if (kept != numGiven) {
        const int spare = numBlocks - numGiven;
        memmove(block + kept, block + numGiven, static_cast<size_t>(spare) * sizeof *block);
        memmove(size + kept, size + numGiven, static_cast<size_t>(spare) * sizeof *size);
        numBlocks = kept + spare;
    }
    t->numBlocks = numBlocks;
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

}  // namespace

namespace {

// The list array taken back into the spare ones, or freed.
inline void spareList(eventTextBlocks_ *t, char **array, size_t cap) {
    if (t->numSpareLists == eventTextBlocks_::kSpareLists || cap > kKeepListMax) {
        free(array);
        return;
    }
    t->spareList[t->numSpareLists] = array;
    t->spareListCap[t->numSpareLists] = cap;
    t->numSpareLists++;
}

// eventTextReclaim_ for a record with one list: mostly a host list still
// held with the entries it was asked for within its count, and fields that
// all still hold the blocks they were given, each then taken back where it
// stands, as reclaimFrom would.
__attribute__((noinline)) void reclaimWithList(eventTextBlocks_ *t) {
    const int numGiven = t->numGiven;
    const eventTextBlocks_::List list = t->lists[0];
    const int32_t count = *list.count;
    const size_t within = count <= 0                              ? 0
                          : static_cast<size_t>(count) < list.cap ? static_cast<size_t>(count)
                                                                  : list.cap;
    int g = 0;
    if (*list.field == list.array && within >= list.asked) {
        for (; g < numGiven; g++) {
            char **const at = t->where[g];
            if (*at != t->block[g]) break;
            *at = nullptr;
        }
        if (g == numGiven) {
            // Mostly every name was taken back: the names not taken back (a
            // caller's own) go with the list.
            uintptr_t left = 0;
            for (size_t i = 0; i < within; i++) left |= reinterpret_cast<uintptr_t>(list.array[i]);
            if (left != 0) {
                reclaimFrom(t, g);
                return;
            }
            *list.field = nullptr;
            t->numGiven = 0;
            t->numLists = 0;
            spareList(t, list.array, list.cap);
            return;
        }
    }
    reclaimFrom(t, g);
}

}  // namespace

void eventTextReclaimFrom_(eventTextBlocks_ *t, int first) {
    // The blocks before `first` (of a record without lists) were taken back
    // by eventTextReclaim_ where they stand.
    if (t->numLists == 0) {
        reclaimFrom(t, first);
        return;
    }
    if (t->numLists == 1) {
        reclaimWithList(t);
        return;
    }
    reclaimFrom(t, 0);
}
