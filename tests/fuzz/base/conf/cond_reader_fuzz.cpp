// Feeds whole files to the conditional configuration reader: the block tree
// built from the directives, then passes over it with every second
// condition true, with and without line cleaning, a pass stopped early and
// rewound, and the Begin search and section skip over the handle.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

int passLength(confHandle *h, int flag) {
    int n = 0;
    char *line;
    while ((line = getNextLineC_conf(h, nullptr, flag)) != nullptr) {
        if (flag != 0 && (line[0] == '\0' || strchr(line, '#') != nullptr)) abort();
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzzfile::scratchPath("condfuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;
    confHandle *h = vq_getconf(path);
    if (h == nullptr) return 0;
    for (int i = 0; i < h->numConds; ++i) h->values[i] = i & 1;
    int first = passLength(h, 1);
    vq_rewindconf(h);
    passLength(h, 0);
    vq_rewindconf(h);
    getNextLineC_conf(h, nullptr, 1);  // a pass stopped early
    vq_rewindconf(h);
    if (passLength(h, 1) != first) abort();
    vq_rewindconf(h);
    int line = 0;
    while (getBeginLine_conf(h, &line) != nullptr) doSkipSection_conf(h, &line, path, "any");
    vq_freeconf(h);
    return 0;
}
