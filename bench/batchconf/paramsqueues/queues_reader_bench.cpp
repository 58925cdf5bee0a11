// Reading a queues file of n queues, each naming the previous one in its
// preemption list: the time should grow linearly with n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/conf/cond_reader.h"
#include "base/conf/conf_records.h"
#include "batchconf/paramsqueues/queues_reader.h"
#include "tests/batchconf/usershosts/hosts_cluster.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

const char *const kNames[4] = {"hostA", "hostB", "hostC", "hostD"};

std::string queuesFile(int n) {
    std::string text;
    for (int i = 0; i < n; i++) {
        text += "Begin Queue\nQUEUE_NAME = q" + std::to_string(i) + "\nPRIORITY = " + std::to_string(i + 2) +
                "\nDESCRIPTION = queue number " + std::to_string(i) + "\nUJOB_LIMIT = 4\nr15s = 1.5/3\n";
        if (i > 0) text += "PREEMPTION = PREEMPTIVE[q" + std::to_string(i - 1) + "]\n";
        text += "End Queue\n";
    }
    return text;
}

void BM_ReadQueues(benchmark::State &state) {
    fuzzlog::quietSyslog();
    int n = static_cast<int>(state.range(0));
    char path[] = "/tmp/queuesbench.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no scratch file");
        return;
    }
    FILE *f = fdopen(fd, "w");
    std::string text = queuesFile(n);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    hostsfix::testCluster cluster(kNames);
    sharedConf shared{};
    confHandle *conf = vq_getconf(path);
    for (auto _ : state) {
        queueConf *qc = vqb_readqueue(conf, cluster.info, 0, &shared, &cluster.cc);
        if (qc == nullptr || qc->numQueues != n) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(qc);
    }
    state.SetComplexityN(n);
    vq_freeconf(conf);
    unlink(path);
}
BENCHMARK(BM_ReadQueues)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

}  // namespace
