// Scratch file of a fuzz target that feeds its input to a reader of files:
// one file per process under TMPDIR (or /tmp), removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The scratch file's path; `stem` names it ("<stem>.XXXXXX").
inline const char *fuzzScratchPath(const char *stem) {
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

// Replaces the scratch file's contents with the bytes; false when it cannot
// be written.
inline bool fuzzWriteScratch(const char *path, const uint8_t *data, size_t size) {
    FILE *fp = fopen(path, "wb");
    if (fp == nullptr) return false;
    if (size > 0) fwrite(data, 1, size, fp);
    fclose(fp);
    return true;
}
