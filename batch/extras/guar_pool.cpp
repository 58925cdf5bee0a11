// Release of pool entries; see batch/extras/guar_pool.h.
#include "batch/extras/guar_pool.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"

void vqb_freeGuaranteedResourcePoolEntArray(guaranteedResourcePoolEnt *pools, int count) {
    if (pools == nullptr || count <= 0) return;
    VQDHeader any{};
    for (int i = 0; i < count; i++)
        xdr_vqdfree(xdrElemCodecOf<xdr_guaranteedResourcePoolEnt>, &pools[i], &any);
    free(pools);
}
