// vqb_compressStrList over the execution-host list of a large parallel job:
// n slots on n / 4 hosts, four slots each in turn. Should grow linearly with
// n.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batch/core/name_list.h"

namespace {

void BM_CompressStrList(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    for (int i = 0; i < n; i++) texts.push_back("node" + std::to_string(i / 4) + ".site.example");
    std::vector<char *> names;
    for (std::string &t : texts) names.push_back(t.data());
    for (auto _ : state) {
        nameCountList *list = vqb_compressStrList(names.data(), n);
        if (list == nullptr || list->count != (n + 3) / 4) state.SkipWithError("wrong list");
        benchmark::DoNotOptimize(list);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CompressStrList)->RangeMultiplier(2)->Range(8000, 64000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
