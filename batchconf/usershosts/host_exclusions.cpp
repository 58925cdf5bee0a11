#include "batchconf/usershosts/host_exclusions.h"

#include <cstring>

#include "batch/core/batch_errno.h"

int resolveBatchNegHosts(const char *hostList, char **result, int, char **, int) {
    if (!result) return -1;
    *result = strdup(hostList ? hostList : "");
    if (!*result) {
        vqberrno = 55;
        return -1;
    }
    return 0;
}
