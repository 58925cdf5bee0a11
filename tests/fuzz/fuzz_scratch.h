// A scratch file for fuzz targets that feed their input to readers of
// files: made once per process under TMPDIR (or /tmp) and removed at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzfile {

// The path of this process's scratch file named after `stem`.
inline const char *scratchPath(const char *stem) {
    static std::string path;
    if (path.empty()) {
        const char *dir = getenv("TMPDIR");
        std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + ".XXXXXX";
        int fd = mkstemp(tmpl.data());
        if (fd < 0) abort();
        close(fd);
        path = tmpl;
        atexit([] { unlink(path.c_str()); });
    }
    return path.c_str();
}

// Replaces the scratch file's contents with the input; false when it cannot.
inline bool writeScratch(const char *path, const uint8_t *data, size_t size) {
    FILE *fp = fopen(path, "wb");
    if (fp == nullptr) return false;
    if (size > 0) fwrite(data, 1, size, fp);
    fclose(fp);
    return true;
}

}  // namespace fuzzfile
