// Feeds arbitrary bytes to the queues reader as a whole "vqb.queues", read
// against a small cluster (two load indices), without and with name checks
// alternately. Every message is formatted (the log goes nowhere).
#include <cstdint>
#include <cstdio>

#include "base/conf/cond_reader.h"
#include "base/conf/conf_records.h"
#include "base/hosts/name_service.h"
#include "batchconf/paramsqueues/queues_reader.h"
#include "tests/batchconf/usershosts/hosts_cluster.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

const char *const kNames[4] = {"hostA", "hostB", "hostC", "hostD"};

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzlog::quietSyslog();
    ns_setIgnoreHostNameCheck();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setUp();
    static hostsfix::testCluster cluster(kNames);
    static sharedConf shared{};
    const char *path = fuzzfile::scratchPath("queuesfuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;
    confHandle *conf = vq_getconf(path);
    if (!conf) return 0;
    maxNqsQueues = 4;
    numNqsQueues = 0;
    int options = size > 0 && (data[0] & 1) ? 8 : 0;
    queueConf *qc = vqb_readqueue(conf, cluster.info, options, &shared, &cluster.cc);
    // A second read releases the first result.
    if (qc != nullptr) vqb_readqueue(conf, cluster.info, 0, &shared, &cluster.cc);
    vq_freeconf(conf);
    return 0;
}
