// Cost of booking one-time reservations into a host's weekly planners: one
// reservation over a window of N years (one planner per week, as qzbook -p
// builds them), and N one-week reservations on one host. Both should grow
// linearly with N.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/named_list.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_table.h"

namespace {

const long long kStart = 1704067200;  // Monday 1 January 2024 00:00 UTC
const long long kWeek = 7 * 86400;

void *callocHook(int n, int size, const char *) {
    return calloc(static_cast<size_t>(n), static_cast<size_t>(size));
}
char *dupHook(const char *s) { return strdup(s != nullptr ? s : ""); }

void installHooks() {
    RsvMod mod{};
    mod.callocMem = callocHook;
    mod.dupString = dupHook;
    RsvMod_init(&mod);
}

void freeTable(RsvTimeTbl *tbl) {
    h_freeTab_(&tbl->plannerTab, [](void *l) {
        listDestroy(static_cast<namedList *>(l),
                    [](void *p) { ResPlanner_free(static_cast<ResPlanner *>(p)); });
    });
    h_freeRefTab_(&tbl->plannerIdx);
    h_freeTab_(&tbl->rsvTab, nullptr);
    free(tbl->stateFile);
    free(tbl->idFile);
    free(tbl);
}

// One reservation over state.range(0) years.
void BM_FarWindowWalk(benchmark::State &state) {
    installHooks();
    long long years = state.range(0);
    std::string window = std::to_string(kStart) + "-" + std::to_string(kStart + years * 52 * kWeek);
    for (auto _ : state) {
        RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
        ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, "hostA");
        benchmark::DoNotOptimize(
            ResPlannerList_walk(list, tbl, "hostA", window.c_str(), 0, Rsv_bookSlot, 1, 1, nullptr));
        freeTable(tbl);
    }
    state.SetComplexityN(years);
}
BENCHMARK(BM_FarWindowWalk)->Arg(130)->Arg(260)->Arg(520)->Unit(benchmark::kMillisecond)->Complexity();

// state.range(0) one-week reservations on one host, each in its own week.
void BM_ManyWeeksOneHost(benchmark::State &state) {
    installHooks();
    long long n = state.range(0);
    for (auto _ : state) {
        RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
        ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, "hostA");
        for (long long i = n - 1; i >= 0; i--) {
            std::string window = std::to_string(kStart + 86400 + i * kWeek) + "-" +
                                 std::to_string(kStart + 2 * 86400 + i * kWeek);
            ResPlannerList_walk(list, tbl, "hostA", window.c_str(), 0, Rsv_bookSlot, 1, 1, nullptr);
        }
        benchmark::DoNotOptimize(list->numEnts);
        freeTable(tbl);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ManyWeeksOneHost)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
