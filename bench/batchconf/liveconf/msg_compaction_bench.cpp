// Compaction of the message text of a live reconfiguration reply: n distinct
// messages with one repeat at the end (every message keeps its entry, the
// text is rebuilt), and n messages that all merge into one. The reply limit
// lets a daemon send some 150,000 messages; both should grow linearly with n.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchconf/liveconf/msg_compaction.h"

namespace {

std::string distinctMessages(int n) {
    std::string text;
    for (int i = 0; i < n; i++)
        text += "Key KEY" + std::to_string(i) + " is unknown for <u" + std::to_string(i) + ">; ";
    return text + "Key KEY0 is unknown for <u0>";
}

std::string mergingMessages(int n) {
    std::string text;
    for (int i = 0; i < n; i++)
        text +=
            (i ? "; " : "") + std::string("Unknown user <u") + std::to_string(i) + "> cannot join the group";
    return text;
}

void run(benchmark::State &state, const std::string &text) {
    for (auto _ : state) {
        char *copy = strdup(text.c_str());
        LiC_compactMsgText(&copy);
        benchmark::DoNotOptimize(copy);
        free(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}

void BM_CompactDistinct(benchmark::State &state) {
    run(state, distinctMessages(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CompactDistinct)
    ->RangeMultiplier(4)
    ->Range(1024, 1 << 18)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_CompactMerging(benchmark::State &state) {
    run(state, mergingMessages(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CompactMerging)
    ->RangeMultiplier(4)
    ->Range(1024, 1 << 18)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
