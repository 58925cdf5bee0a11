#include "rexec/rex_limits.h"

#include <sys/resource.h>

#include "base/wire/conn_table.h"

int getLimits(vqdLimit *limits) {
    struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    for (int i = 0; i < REX_NLIMITS; i++) rlimitEncode_(&limits[i], &unlimited, i);
    static const struct {
        int resource;
        int slot;
    } read[] = {{RLIMIT_CPU, 0},  {RLIMIT_FSIZE, 1},  {RLIMIT_DATA, 2}, {RLIMIT_STACK, 3},
                {RLIMIT_CORE, 4}, {RLIMIT_NOFILE, 6}, {RLIMIT_AS, 8}};
    for (const auto &r : read) {
        struct rlimit lim;
        if (getrlimit(r.resource, &lim) != 0) return -1;
        rlimitEncode_(&limits[r.slot], &lim, r.slot);
    }
    return 0;
}
