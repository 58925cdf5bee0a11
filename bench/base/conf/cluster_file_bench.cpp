// The cluster file at site scale: a Host section of n hosts (1,000 to
// 16,000, the 8,000-host file among them), each named with its domain and
// one host in a hundred written twice, read whole by vq_readcluster. The
// figure should grow linearly with n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/conf/cluster_file.h"
#include "base/conf/conf_records.h"
#include "base/conf/shared_file.h"
#include "base/hosts/name_service.h"
#include "bench/scratch_file.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

const char *const kShared =
    "Begin HostType\nTYPENAME\nLINUX\nEnd HostType\n"
    "Begin HostModel\nMODELNAME CPUFACTOR ARCHITECTURE\nPC 1.0 ()\nEnd HostModel\n"
    "Begin Resource\nRESOURCENAME TYPE INTERVAL INCREASING DESCRIPTION\n"
    "fs Boolean () () (file server)\nEnd Resource\n"
    "Begin Cluster\nClusterName\nc1\nEnd Cluster\n";

std::string hostSection(int n) {
    std::string text = "Begin Host\nHOSTNAME model type server r1m RESOURCES\n";
    for (int i = 0; i < n; i++) {
        std::string line = " PC LINUX 1 3.5 (fs)\n";
        text += "node" + std::to_string(i) + ".site.example" + line;
        if (i % 100 == 99) text += "NODE" + std::to_string(i) + line;
    }
    return text + "End Host\n";
}

void BM_ClusterHosts(benchmark::State &state) {
    fuzzlog::quietSyslog();
    ns_setIgnoreHostNameCheck();
    int n = static_cast<int>(state.range(0));
    scratchFile shared(kShared);
    if (vq_readshared(shared.path.c_str()) == nullptr) {
        state.SkipWithError("shared file not read");
        return;
    }
    scratchFile cluster(hostSection(n));
    for (auto _ : state) {
        clusterConf *cc = vq_readcluster_ex(cluster.path.c_str(), sharedInfo_(), 0);
        if (cc == nullptr || cc->numHosts != n) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(cc);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ClusterHosts)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
