// The load-index names of the cluster as the event log records them: entry i
// names load index i.
#pragma once

#include <cstdint>

struct loadIndexLog {
    int32_t nIdx;
    char **name;  // nIdx names
};
