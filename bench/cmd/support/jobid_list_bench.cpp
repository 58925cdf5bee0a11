// Cost of turning job-array index lists into identifiers: a list of N
// elements (the largest allowed is a million) should cost time linear in N,
// and a caller that needs one identifier should not pay for the range at all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/support/jobid_list.h"

namespace {

void BM_JobIdList(benchmark::State &state) {
    std::string word = "7[1-" + std::to_string(state.range(0)) + "]";
    for (auto _ : state) {
        int64_t *ids = nullptr;
        benchmark::DoNotOptimize(getJobIdList(word.c_str(), &ids));
        free(ids);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JobIdList)->Arg(62500)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

// Two operands naming the same elements, as diagnose gets them.
void BM_SpecJobIds(benchmark::State &state) {
    std::string word = "7[1-" + std::to_string(state.range(0) / 2) + "]";
    std::string again = word;
    for (auto _ : state) {
        std::vector<char *> argv = {const_cast<char *>("qzctl"), word.data(), again.data(), nullptr};
        optind = 1;
        int64_t *ids = nullptr;
        benchmark::DoNotOptimize(getSpecJobIds(3, argv.data(), &ids, nullptr, nullptr));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SpecJobIds)->Arg(80000)->Arg(320000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_OneIdOfAHugeRange(benchmark::State &state) {
    for (auto _ : state) {
        int64_t id = 0;
        benchmark::DoNotOptimize(getJobIdCount("7[1-2000000000]", &id, 2));
    }
}
BENCHMARK(BM_OneIdOfAHugeRange);

}  // namespace
