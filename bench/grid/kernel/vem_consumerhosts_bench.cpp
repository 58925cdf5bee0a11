// The consumer-hosts fold at site size: up to 80,000 leaf consumers holding slots
// on 10,000 hosts, laid out as a three-level tree and as one flat consumer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid/kernel/vem_consumerhosts.h"

namespace {

const int kHosts = 10000;
const int kHostsPerLeaf = 4;

std::vector<vem_consumerhosts> makeLeaves(bool flat, int count) {
    std::vector<vem_consumerhosts> leaves(count);
    char path[64];
    char host[32];
    for (int i = 0; i < count; i++) {
        if (flat)
            snprintf(path, sizeof path, "/A/leaf%d", i);
        else
            snprintf(path, sizeof path, "/A/dept%d/team%d/leaf%d", i % 100, (i / 100) % 8, i);
        leaves[i].consumer = strdup(path);
        leaves[i].numHosts = kHostsPerLeaf;
        leaves[i].hosts = static_cast<vem_host *>(calloc(kHostsPerLeaf, sizeof(vem_host)));
        for (int k = 0; k < kHostsPerLeaf; k++) {
            snprintf(host, sizeof host, "host%05d", (i * 7 + k * 2503) % kHosts);
            leaves[i].hosts[k] = {strdup(host), 1 + k};
        }
    }
    return leaves;
}

void BM_ConsumerHostsFold(benchmark::State &state) {
    int count = static_cast<int>(state.range(1));
    std::vector<vem_consumerhosts> leaves = makeLeaves(state.range(0) == 1, count);
    int entries = 0;
    for (auto _ : state) {
        vem_consumerhosts *out = nullptr;
        entries = vemFoldConsumerHosts(leaves.data(), count, "/A", &out);
        benchmark::DoNotOptimize(out);
        vem_clear_consumerhosts_reply(&out, entries);
    }
    state.counters["entries"] = entries;
    vem_consumerhosts *all = leaves.data();
    for (int i = 0; i < count; i++) vem_clear_consumerhosts(&all[i]);
}

}  // namespace

// Leaf counts of a quarter and the whole site: the time must grow with them
// in proportion.
BENCHMARK(BM_ConsumerHostsFold)
    ->ArgsProduct({{0, 1}, {20000, 80000}})
    ->ArgNames({"flat", "leaves"})
    ->Unit(benchmark::kMillisecond);
