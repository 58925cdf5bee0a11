#include "batchconf/liveconf/result_set.h"

#include <cstdlib>

void LiC_clearResult(liveConfResult *result) {
    if (result == nullptr) return;
    free(result->identity);
    free(result->keyValues);
    free(result->impactedFile);
    result->identity = nullptr;
    result->keyValues = nullptr;
    result->impactedFile = nullptr;
}
