#include "batch/extras/arm_correlator.h"

#include <cstdlib>

#include "base/runtime/base64.h"
#include "batch/submit/submit_rec.h"

int armBase64EncodeCorrelator(const armCorrelator *corr, char **text) {
    if (corr == nullptr || text == nullptr) return -1;
    const int len = (corr->bytes[0] << 8) | corr->bytes[1];
    if (len < 4 || len > ARM_CORRELATOR_MAX) return -2;
    const int size = (len + 2) / 3 * 4 + 2;
    char *buf = static_cast<char *>(malloc(static_cast<size_t>(size)));
    if (buf == nullptr) return -3;
    if (encodeBase64(corr->bytes, len, buf, size) < 0) {
        free(buf);
        return -4;
    }
    *text = buf;
    return 0;
}
