// The job provisioning record; see batch/core/vx_info.h.
#include "batch/core/vx_info.h"

#include <cstdlib>

namespace {

void releaseList(char **names, int32_t count) {
    if (names == nullptr) return;
    for (int32_t i = 0; i < count; i++) free(names[i]);
    free(names);
}

}  // namespace

void freeVxInfo(vxInfo *info) {
    if (info == nullptr) return;
    releaseList(info->vmHosts, info->numVmHosts);
    releaseList(info->hosts, info->numHosts);
    free(info->reqId);
    free(info);
}
