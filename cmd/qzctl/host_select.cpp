// Host selection of the host sub-commands; see cmd/qzctl/host_select.h.
#include "cmd/qzctl/host_select.h"

#include <cstring>

#include "batch/core/host_info.h"

hostInfoEnt *queryHostNames(char **names, int count, int all, int options, int *numHosts) {
    if (all) {
        *numHosts = 0;
        return vqb_hostinfo_ex(nullptr, numHosts, nullptr, options);
    }
    if (count == 0) {
        *numHosts = 1;
        return vqb_hostinfo_ex(nullptr, numHosts, nullptr, options);
    }
    *numHosts = count;
    return vqb_hostinfo_ex(names, numHosts, nullptr, options);
}

int isLostAndFound(const char *name) { return name != nullptr && strcmp(name, LOST_AND_FOUND) == 0; }
