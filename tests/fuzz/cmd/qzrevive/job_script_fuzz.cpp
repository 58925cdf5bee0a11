// Feeds arbitrary text to the job script reader (directive lines,
// continuations, quotes) and each of its lines to the pack form of the word
// splitter. Nothing may crash, hang or overrun; every vector ends with its
// null entry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/fill_req.h"
#include "cmd/qzrevive/job_script.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = (fuzzlog::quietSyslog(), true);
    (void)once;
    if (size == 0) return 0;
    FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (fp == nullptr) return 0;
    packMode = 0;
    resetJobScript_();
    int argc = 0;
    char **argv = nullptr;
    if (parseScript(fp, &argc, &argv, SCRIPT_COLLECT | SCRIPT_SUBMIT, nullptr) == 0 && argv != nullptr &&
        argv[argc] != nullptr)
        abort();
    fclose(fp);
    resetJobScript_();
    free(commandBuf);
    commandBuf = nullptr;

    packMode = 1;
    std::string text(reinterpret_cast<const char *>(data), size);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start) + "\n";
        start = end + 1;
        char **words = nullptr;
        int n = 0;
        if (parseLine(line.data(), &n, &words, 0) < 0) continue;
        if (words != nullptr && (n < 1 || words[n] != nullptr)) abort();
        for (int i = 0; words != nullptr && i < n; i++) free(words[i]);
        free(words);
    }
    packMode = 0;
    return 0;
}
