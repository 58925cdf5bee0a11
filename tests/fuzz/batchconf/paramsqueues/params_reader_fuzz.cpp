// Feeds arbitrary bytes to the parameters reader as a whole "vqb.params".
// Every message is formatted (the log goes nowhere). The directory and
// event-stream keywords look at the real file system, read-only.
#include <cstdint>
#include <cstdio>

#include "base/conf/cond_reader.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzlog::quietSyslog();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setUp();
    const char *path = fuzzfile::scratchPath("paramsfuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;
    confHandle *conf = vq_getconf(path);
    if (!conf) return 0;
    paramConf *pc = vqb_readparam(conf);
    // A second read releases the first record.
    if (pc != nullptr) vqb_readparam(conf);
    vq_freeconf(conf);
    return 0;
}
