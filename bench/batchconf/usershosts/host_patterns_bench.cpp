// Host-name patterns of one host group: n patterns "hN[1-99999999]" turned
// into the group's include expression and compiled by the programs' regular
// expression hooks. Memory held afterwards is reported per byte of pattern
// text ("heap_per_text_byte") and should stay flat as n grows; one host
// name is matched against the result on every iteration.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <string>

#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/pattern_members.h"
#include "batchconf/usershosts/posix_regex_hooks.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

size_t heapInUse() {
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

void BM_PatternMembers(benchmark::State &state) {
    fuzzlog::quietSyslog();
    installPosixRegexHooks();
    int n = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < n; i++) text += "h" + std::to_string(i) + "[1-99999999] ";
    double perByte = 0;
    for (auto _ : state) {
        clearPosixRegexCache();
        size_t before = heapInUse();
        char *include = nullptr, *exclude = nullptr;
        if (handleRegMember(text.c_str(), &include, &exclude) != 0 || include == nullptr) {
            state.SkipWithError("no expression");
            break;
        }
        perByte = static_cast<double>(heapInUse() - before) / static_cast<double>(text.size());
        std::string last = "h" + std::to_string(n - 1) + "12345678.site";
        if (checkCU_regExp(include, last.c_str()) <= 0 || checkCU_regExp(include, "h0123456789") > 0)
            state.SkipWithError("wrong match");
        free(include);
        free(exclude);
    }
    clearPosixRegexCache();
    state.counters["heap_per_text_byte"] = perByte;
    state.SetComplexityN(n);
}
BENCHMARK(BM_PatternMembers)->RangeMultiplier(2)->Range(500, 4000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
