// The cluster hosts file loaded into the name cache at site scale: n names
// that share one short name (x.y1 ... x.yn, each compared with the names
// already under its key), the same n names under n short names as the floor,
// and lines of range words that ask for far more names than any cluster has
// (the load's budget bounds them). The heap the loaded cache holds is given
// as a counter. Every figure should grow linearly with n.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/hosts/hosts_file.h"
#include "base/hosts/name_service.h"
#include "base/runtime/hash_table.h"

namespace {

// A scratch configuration directory holding the hosts file, removed when the
// benchmark ends.
struct hostsDir {
    std::string dir;
    explicit hostsDir(const std::string &text) {
        char name[] = "/tmp/hostsfilebench.XXXXXX";
        if (mkdtemp(name) == nullptr) return;
        dir = name;
        FILE *f = fopen((dir + "/hosts").c_str(), "w");
        if (f == nullptr) return;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    ~hostsDir() {
        if (dir.empty()) return;
        unlink((dir + "/hosts").c_str());
        rmdir(dir.c_str());
    }
};

void quiet(int, const char *) {}

// Loads the file into a new name-service instance per iteration; `key` is a
// short name the load must have made.
void load(benchmark::State &state, const std::string &text, const char *key) {
    hostsDir files(text);
    size_t held = 0;
    for (auto _ : state) {
        nsState st;
        nsInitParams p = {};
        p.configDir = files.dir.c_str();
        p.logFunc = quiet;
        size_t before = mallinfo2().uordblks;
        ns_init_(&st, &p);
        held = mallinfo2().uordblks - before;
        bool ok = st.hostsFileLoaded == 1 && h_getEnt_(&st.nameCache, key) != nullptr;
        state.PauseTiming();
        nsResetState_(&st);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["heapMB"] = double(held) / (1 << 20);
    state.SetComplexityN(state.range(0));
}

// One line naming x.y1 ... x.yn: all under the short name x.
void BM_LoadSharedShortName(benchmark::State &state) {
    load(state, "10.0.0.1 x.y[1-" + std::to_string(state.range(0)) + "]\n", "x");
}
BENCHMARK(BM_LoadSharedShortName)->RangeMultiplier(2)->Range(5000, 40000)->Unit(benchmark::kMillisecond)->Complexity();

// The floor: y1.x ... yn.x, each under a short name of its own.
void BM_LoadDistinctShortNames(benchmark::State &state) {
    std::string text;
    for (int i = 1; i <= state.range(0); ++i) text += "10.0.0.1 y" + std::to_string(i) + ".x\n";
    load(state, text, "y1");
}
BENCHMARK(BM_LoadDistinctShortNames)->RangeMultiplier(2)->Range(5000, 40000)->Unit(benchmark::kMillisecond)->Complexity();

// n lines of 80 range words of 65,536 names each: the load stops at its
// budget of range names, whatever the file asks for.
void BM_LoadRangesBeyondTheBudget(benchmark::State &state) {
    std::string text;
    for (int l = 0; l < state.range(0); ++l) {
        text += "10.0.0." + std::to_string(l % 250 + 1);
        for (int w = 0; w < 80; ++w) text += " r" + std::to_string(l) + "w" + std::to_string(w) + "[1-65536]";
        text += "\n";
    }
    load(state, text, "r0w01");
}
BENCHMARK(BM_LoadRangesBeyondTheBudget)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
