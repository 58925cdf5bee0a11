// A job's affinity allocation as job records carry it for display: one slot
// per allocated host with the CPU and memory binding of each of its tasks.
// Type codes (processor unit, exclusivity, binding level): 2 numa, 3 socket,
// 4 core, 5 thread.
#pragma once

#include <cstdint>

struct jobAffinityBinding {
    int32_t puType;     // processor-unit type code
    char *ids;          // owned: the units' ids, "," between units
    int32_t exclType;   // exclusivity type code
    int32_t memPolicy;  // 0 none, 1 local only, 2 local preferred
    int32_t numaId;     // NUMA node of the memory binding; -1 none
    int32_t level;      // binding level type code
};

struct jobAffinityHost {
    char *hostName;  // owned; null marks an empty slot
    int32_t numBindings;
    float memSize;                 // megabytes bound on the host
    jobAffinityBinding *bindings;  // owned, numBindings entries
};
