// Cost of the expression grammars and of calendar evaluation: the record
// refresh of a daemon evaluates about four years of days per calendar.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "base/conf/calendar_eval.h"
#include "base/conf/calendar_parse.h"
#include "base/conf/expr_scanner.h"
#include "base/conf/job_index.h"

namespace {

void BM_IndexParse(benchmark::State &state) {
    for (auto _ : state) {
        yybuff = "[1-100:2,150,200-300,400-]%10";
        indexRange *list = nullptr;
        int limit = 0;
        benchmark::DoNotOptimize(idxparse(&list, &limit));
        while (list != nullptr) {
            indexRange *next = list->next;
            free(list);
            list = next;
        }
    }
}
BENCHMARK(BM_IndexParse);

void BM_CalendarParse(benchmark::State &state) {
    for (auto _ : state) {
        calExprNode *n = calCreate("*:quarter(1,4,2):day(1) || (2008/12/25, 2009/1/1) && !sat,sun", "bench");
        benchmark::DoNotOptimize(n);
        freeCalExpr(n);
    }
}
BENCHMARK(BM_CalendarParse);

void BM_FourYearEvaluation(benchmark::State &state) {
    const char *const texts[] = {"mon-fri", "*:week(2,-1,2):mon,wed", "range(1900/1/1):day(1,*,3)"};
    calExprNode *n = calCreate(texts[state.range(0)], "bench");
    for (auto _ : state) {
        int *days = nullptr;
        benchmark::DoNotOptimize(getCalExprOccs(n, 20070001, 20101131, &days));
        free(days);
    }
    freeCalExpr(n);
}
BENCHMARK(BM_FourYearEvaluation)->DenseRange(0, 2);

}  // namespace
