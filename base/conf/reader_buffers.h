// What the line, word and value readers of base/conf share: their error
// numbers, the white-space test of their words, and the handling of the
// result buffers each keeps from one call to the next. Internal to those
// readers.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace readerBuffers {

constexpr int kNoMemory = 23;
constexpr int kBadSyntax = 68;
constexpr int kUnreadable = 80;
constexpr int kBadQuoted = 126;

inline void releaseBuf(char *&slot) {
    std::free(slot);
    slot = nullptr;
}

inline void releaseBuf(char *&slot, size_t &size) {
    releaseBuf(slot);
    size = 0;
}

// Releases the old contents of a per-call heap buffer and allocates it afresh.
inline char *freshBuf(char *&slot, size_t size) {
    releaseBuf(slot);
    slot = static_cast<char *>(std::malloc(size));
    return slot;
}

inline bool isWhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace readerBuffers
