// Reads arbitrary bytes as a job-id index file: the first line as the
// update judges it (an index of another tag is removed), and the sections
// through the reader the history walk uses, asking for a few jobs.
#include <cstdint>
#include <cstdio>
#include <string>

#include "batch/events/jobid_index.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzzfile::scratchPath("jobid_index_fuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;
    jobIdIndexS x{};
    x.fp = fopen(path, "r");
    if (x.fp == nullptr) return 0;
    int sections = 0;
    char tag[32];
    if (fscanf(x.fp, "%31s %*s %d %*d", tag, &sections) == 2 && sections > 0 && sections < 1000) {
        int ch;
        while ((ch = getc(x.fp)) != EOF && ch != '\n') {
        }
        x.fileCount = sections;
        const int64_t wanted[] = {1, 7, 100, -1};
        for (int n = 1, guard = 0; n > 0 && guard < 1000; guard++) n = getNextFileNumFromIndexS(&x, 4, wanted, nullptr);
    }
    freeJobIdIndexS(&x);
    // The update's first-line check over the same bytes: the event files it
    // would read do not exist, so it stops there.
    std::string events = std::string(path) + ".none";
    updateJobIdIndexFile(path, events.c_str(), 2);
    return 0;
}
