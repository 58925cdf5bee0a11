// Feeds arbitrary bytes to the environment-file reader: once as a file read
// by readfileconfenv into genParams_ and a caller table, and once as the
// configuration text the information daemon sends (the in-memory line reader
// with parseLine, as the configuration fetch reads it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/conf/line_reader.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzzfile::scratchPath("envfuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;

    confParamEnt caller[] = {
        {"VQB_SHAREDIR", nullptr}, {"RUK_WORKDIR", nullptr}, {"ANY_KEY", nullptr}, {nullptr, nullptr}};
    readfileconfenv(genParams_, caller, path, (size & 1) ? "RUK_" : nullptr);
    for (confParamEnt *e = caller; e->paramName != nullptr; e++) free(e->paramValue);
    cleanupConfParams4Base();

    std::string text(reinterpret_cast<const char *>(data), size);
    char *cursor = text.data();  // stops at the first NUL, as a received text does
    int lineNum = 0;
    char *line;
    while ((line = getBufNextLineC_(&cursor, &lineNum, 1)) != nullptr) {
        char *key;
        char *value;
        if (parseLine(line, &key, &value) == 0 && (strlen(key) >= 4096 || strlen(value) >= 4096)) abort();
    }
    free4words();
    return 0;
}
