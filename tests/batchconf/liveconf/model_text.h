// The text a file's line model writes, for the engine's tests and fuzz
// targets.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batchconf/liveconf/model_writer.h"

namespace vqtest {

inline std::string modelText(int fileId) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buf, &size);
    if (!out) return std::string();
    LiC_writeFileLineList(fileId, out);
    fclose(out);
    std::string s(buf, size);
    free(buf);
    return s;
}

}  // namespace vqtest
