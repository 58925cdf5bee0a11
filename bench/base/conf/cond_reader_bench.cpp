// Conditional configuration files with many condition names: n blocks each
// under its own #if, and one #if with n - 1 #elif branches, read and walked
// to the end with every condition false but the last. Both should grow
// linearly with n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/conf/cond_reader.h"
#include "bench/scratch_file.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

void readAndWalk(benchmark::State &state, const std::string &text, int expectLines) {
    fuzzlog::quietSyslog();
    scratchFile file(text);
    for (auto _ : state) {
        confHandle *conf = vq_getconf(file.path.c_str());
        if (conf == nullptr) {
            state.SkipWithError("read failed");
            break;
        }
        conf->values[conf->numConds - 1] = 1;
        int lines = 0;
        while (getNextLineC_conf(conf, nullptr, 1) != nullptr) lines++;
        if (lines != expectLines) state.SkipWithError("wrong walk");
        vq_freeconf(conf);
    }
    state.SetComplexityN(state.range(0));
}

void BM_CondNames(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < n; i++) text += "#if cond" + std::to_string(i) + "\nKEY" + std::to_string(i) + " = 1\n#endif\n";
    readAndWalk(state, text, 1);
}
BENCHMARK(BM_CondNames)->RangeMultiplier(2)->Range(5000, 40000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ElifChain(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    std::string text = "#if cond0\nKEY0 = 1\n";
    for (int i = 1; i < n; i++) text += "#elif cond" + std::to_string(i) + "\nKEY" + std::to_string(i) + " = 1\n";
    text += "#else\nOTHER = 1\n#endif\n";
    readAndWalk(state, text, 1);
}
BENCHMARK(BM_ElifChain)->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
