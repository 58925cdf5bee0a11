// Job identifier words and strict integers; see batch/core/batch_helpers.h.
#include "batch/core/batch_helpers.h"

#include <cstdlib>

#include "base/runtime/str_util.h"

void jobId64To32(int64_t jobId, int32_t *low, int32_t *high) {
    if (jobId == -1) {
        *low = -1;
        *high = 0;
        return;
    }
    uint64_t v = static_cast<uint64_t>(jobId);
    *low = static_cast<int32_t>(static_cast<uint32_t>(v & 0xffffffffu));
    *high = static_cast<int32_t>((v >> 32) & 0x7fffffffu);
}

void jobId32To64(int64_t *jobId, int32_t low, int32_t high) {
    // The low word is sign-extended: (-1, 0) joins back to -1.
    uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                 static_cast<uint64_t>(static_cast<int64_t>(low));
    *jobId = static_cast<int64_t>(v);
}

int ext_atoi(const char *text) {
    if (text == nullptr || !isint_(text)) return EXT_ATOI_NOT_INT;
    return static_cast<int>(strtol(text, nullptr, 10));
}
