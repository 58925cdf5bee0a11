// A scratch file holding a benchmark's input, removed when the benchmark
// ends. path is empty when the file could not be made.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

struct scratchFile {
    std::string path;
    explicit scratchFile(const std::string &text) {
        char name[] = "/tmp/vqbench.XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) return;
        FILE *f = fdopen(fd, "w");
        if (f == nullptr) {
            close(fd);
            unlink(name);
            return;
        }
        const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
        if (fclose(f) != 0 || !ok) {
            unlink(name);
            return;
        }
        path = name;
    }
    ~scratchFile() {
        if (!path.empty()) unlink(path.c_str());
    }
    scratchFile(const scratchFile &) = delete;
    scratchFile &operator=(const scratchFile &) = delete;
};
