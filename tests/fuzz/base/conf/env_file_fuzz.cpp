// Feeds arbitrary bytes to the environment-file reader: once as a file read
// by readfileconfenv into genParams_ and a caller table, and once as the
// configuration text the information daemon sends (the in-memory line reader
// with parseLine, as the configuration fetch reads it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/conf/env_file.h"
#include "base/conf/line_reader.h"

namespace {

const char *scratchPath() {
    static std::string path;
    if (path.empty()) {
        const char *dir = getenv("TMPDIR");
        std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/envfuzz.XXXXXX";
        int fd = mkstemp(tmpl.data());
        if (fd < 0) abort();
        close(fd);
        path = tmpl;
        atexit([] { unlink(path.c_str()); });
    }
    return path.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = scratchPath();
    FILE *fp = fopen(path, "wb");
    if (fp == nullptr) return 0;
    if (size > 0) fwrite(data, 1, size, fp);
    fclose(fp);

    confParamEnt caller[] = {{"VQB_SHAREDIR", nullptr}, {"RUK_WORKDIR", nullptr},
                             {"ANY_KEY", nullptr}, {nullptr, nullptr}};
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
        if (parseLine(line, &key, &value) == 0 && (strlen(key) >= 4096 || strlen(value) >= 4096))
            abort();
    }
    free4words();
    return 0;
}
