// Limits, usage copies and the job file; see batch/core/limit_util.h.
#include "batch/core/limit_util.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "base/wire/socket_io.h"
#include "batch/core/batch_errno.h"

namespace {

constexpr int kSizeLimits[] = {1, 2, 3, 4, 5, 8};
constexpr int kLimitKbMax = 2097152;

// Replaces the destination's array by a copy of `n` entries; keeps it when
// memory runs out.
template <typename T>
void copyArray(T **to, int32_t *toCount, const T *from, int32_t n) {
    if (n > 0 && from != nullptr) {
        T *copy = static_cast<T *>(malloc(static_cast<size_t>(n) * sizeof(T)));
        if (copy == nullptr) return;
        memcpy(copy, from, static_cast<size_t>(n) * sizeof(T));
        free(*to);
        *to = copy;
        *toCount = n;
    } else if (*toCount != 0) {
        free(*to);
        *to = nullptr;
        *toCount = 0;
    }
}

}  // namespace

void convertRLimit(int *limits, int toKb) {
    for (int i : kSizeLimits) {
        if (limits[i] <= 0) continue;
        limits[i] = toKb ? limits[i] / 1024 : limits[i] * 1024;
    }
}

int limitIsOk_(const int *limits) {
    for (int i : kSizeLimits)
        if (limits[i] > 0 && limits[i] >= kLimitKbMax) return 0;
    return 1;
}

void copyJUsage(jRusage *to, const jRusage *from) {
    to->mem = from->mem;
    to->swap = from->swap;
    to->utime = from->utime;
    to->stime = from->stime;
    to->nthreads = from->nthreads;
    copyArray(&to->pidInfo, &to->npids, from->pidInfo, from->npids);
    copyArray(&to->pgid, &to->npgids, from->pgid, from->npgids);
}

int sndJobFile_(int s, lenData *jf) {
    uint32_t nlen = htonl(static_cast<uint32_t>(jf->len));
    if (b_write_fix(s, reinterpret_cast<char *>(&nlen), 4) != 4) {
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    if (jf->len > 0 && b_write_fix(s, jf->data, jf->len) != jf->len) {
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    return 0;
}
