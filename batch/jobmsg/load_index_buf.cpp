// Load-threshold arrays; see batch/jobmsg/load_index_buf.h.
#include "batch/jobmsg/load_index_buf.h"

#include <cstdlib>

int allocLoadIdx(float **loadSched, float **loadStop, int32_t *held, int32_t n) {
    free(*loadSched);
    free(*loadStop);
    *loadSched = *loadStop = nullptr;
    *held = 0;
    if (n < 0) return -1;
    // One entry at least, so that an empty pair is still two arrays.
    const size_t count = n > 0 ? static_cast<size_t>(n) : 1;
    *loadSched = static_cast<float *>(calloc(count, sizeof(float)));
    if (*loadSched == nullptr) return -1;
    *loadStop = static_cast<float *>(calloc(count, sizeof(float)));
    if (*loadStop == nullptr) return -1;
    *held = n;
    return 0;
}
