// Text blocks handed from record to record; see
// batch/events/event_text_blocks.h.
#include "batch/events/event_text_blocks.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Blocks larger than this are freed rather than kept: a record with one long
// text does not leave the reader holding it.
constexpr size_t kKeepMax = 256;

bool inRecord(const eventTextBlocks_ *t, char **field) {
    const auto at = reinterpret_cast<uintptr_t>(field);
    return at >= reinterpret_cast<uintptr_t>(t->recStart) &&
           at + sizeof(char *) <= reinterpret_cast<uintptr_t>(t->recEnd);
}

}  // namespace

char *eventTextBlock_(eventTextBlocks_ *t, char **field, size_t size) {
    if (t == nullptr || !inRecord(t, field)) return static_cast<char *>(malloc(size));
    char *block = nullptr;
    size_t usable = 0;
    for (int i = t->numSpare - 1; i >= 0; i--) {
        if (t->spareSize[i] < size) continue;
        block = t->spare[i];
        usable = t->spareSize[i];
        t->numSpare--;
        t->spare[i] = t->spare[t->numSpare];
        t->spareSize[i] = t->spareSize[t->numSpare];
        break;
    }
    if (block == nullptr) {
        if ((block = static_cast<char *>(malloc(size))) == nullptr) return nullptr;
        usable = malloc_usable_size(block);
    }
    if (t->numGiven < eventTextBlocks_::kGiven) t->given[t->numGiven++] = {field, block, usable};
    return block;
}

void eventTextReclaim_(eventTextBlocks_ *t) {
    for (int i = 0; i < t->numGiven; i++) {
        const eventTextBlocks_::Given &g = t->given[i];
        // A field the caller emptied or replaced keeps what it holds.
        if (*g.field != g.block) continue;
        *g.field = nullptr;
        if (t->numSpare == eventTextBlocks_::kSpare || g.size > kKeepMax) {
            free(g.block);
            continue;
        }
        t->spare[t->numSpare] = g.block;
        t->spareSize[t->numSpare] = g.size;
        t->numSpare++;
    }
    t->numGiven = 0;
}
