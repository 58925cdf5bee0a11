// Cost of the daemon-side reservation operations on a large reservation: the
// information reply of one reservation on N hosts with N jobs spread over
// them, and adding N hosts to a reservation that holds N. Both should grow
// linearly with N.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/named_list.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_info.h"
#include "batch/rsv/rsv_modify.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_table.h"

namespace {

// Both benchmarks first call setUp(), which fills the file-level host tables and installs hooks
// that answer the module's host and job lookups from them. reservation() then builds an entry from
// those names, and RsvTimeTbl_restoreEntry() places it in a fresh table that freeTable() later
// takes apart. The information reply is timed repeatedly on one unchanged table, while adding
// hosts alters the reservation and so gets a new table for each iteration.
const long long kStart = 1704067200;  // Monday 1 January 2024 00:00 UTC

std::vector<RsvHostView> g_hosts;
std::vector<std::string> g_names;
std::vector<RsvJobView> g_jobs;
// Holds pointers into g_hosts, and jobs in turn point into this vector, so it must be refilled
// after setUp() reassigns g_hosts and before g_jobs is built.
std::vector<const RsvHostView *> g_exec;

void *callocHook(int n, int size, const char *) {
    return calloc(static_cast<size_t>(n), static_cast<size_t>(size));
}
char *dupHook(const char *s) { return strdup(s != nullptr ? s : ""); }
// Host names are "h<index>".
const RsvHostView *getHost(const char *name) {
    // Skips the leading letter and uses the number as the index, so "h12" gives g_hosts[12]; an
    // index past the end gives null, which getHostName() passes on.
    size_t i = strtoul(name + 1, nullptr, 10);
    return i < g_hosts.size() ? &g_hosts[i] : nullptr;
}
char *getHostName(const char *name) { return getHost(name) != nullptr ? strdup(name) : nullptr; }
RsvJobView *getJob(int64_t id) { return id < static_cast<int64_t>(g_jobs.size()) ? &g_jobs[id] : nullptr; }

void setUp(size_t hosts) {
    g_hosts.assign(hosts, RsvHostView{8, 8, 0, 0});
    g_names.clear();
    for (size_t i = 0; i < hosts; i++) g_names.push_back("h" + std::to_string(i));
    RsvMod mod{};
    mod.callocMem = callocHook;
    mod.dupString = dupHook;
    mod.getJob = getJob;
    mod.getHost = getHost;
    mod.getHostName = getHostName;
    RsvMod_init(&mod);
}

// The planner lists own their planners, whereas plannerIdx is released without a destructor for
// its elements. Entries need two steps: RsvEnt_destroy() for what they hold, then free() for the
// struct.
void freeTable(RsvTimeTbl *tbl) {
    h_freeTab_(&tbl->plannerTab, [](void *l) {
        listDestroy(static_cast<namedList *>(l), [](void *p) { ResPlanner_free(static_cast<ResPlanner *>(p)); });
    });
    h_freeRefTab_(&tbl->plannerIdx);
    h_freeTab_(&tbl->rsvTab, [](void *e) {
        RsvEnt_destroy(static_cast<RsvEnt *>(e));
        free(e);
    });
    free(tbl->stateFile);
    free(tbl->idFile);
    free(tbl);
}

// One hour, from 86400 to 90000 seconds after kStart: Tuesday 00:00 to 01:00 UTC.
const std::string kWindow = std::to_string(kStart + 86400) + "-" + std::to_string(kStart + 90000);

// Takes hosts first to first + count - 1 from g_names, so setUp() must have made at least that
// many.
RsvEnt *reservation(size_t first, size_t count) {
    RsvEnt *ent = RsvEnt_new(RSV_OPT_USER, "alice", kWindow.c_str());
    ent->rsvId = strdup("alice#0");
    ent->numAlloc = static_cast<int32_t>(count);
    ent->alloc = ResAlloc_new(ent->numAlloc);
    for (size_t i = 0; i < count; i++) {
        ent->alloc[i].hostName = strdup(g_names[first + i].c_str());
        ent->alloc[i].numSlots = 2;
    }
    return ent;
}

// One reservation on N hosts; N started jobs, each on four of its hosts.
void BM_InfoReplyOfALargeReservation(benchmark::State &state) {
    size_t n = static_cast<size_t>(state.range(0));
    setUp(n);
    g_exec.clear();
    for (size_t i = 0; i < n; i++) g_exec.push_back(&g_hosts[i]);
    g_jobs.assign(n, RsvJobView{});
    // Job i runs on hosts i to i + 3. The start is clamped so that the last jobs stay inside
    // g_exec: with n = 5000, job 4998 starts at 4996 and covers 4996 to 4999. This needs n to be
    // at least 4, since n - 4 is unsigned.
    for (size_t i = 0; i < n; i++) g_jobs[i] = RsvJobView{0x04, 4, &g_exec[i > n - 4 ? n - 4 : i], 0};
    RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
    RsvEnt *ent = reservation(0, n);
    ent->rsvJobs = listCreate("jobs");
    for (size_t i = 0; i < n; i++) {
        auto *node = static_cast<RsvJobNode *>(calloc(1, sizeof(RsvJobNode)));
        node->jobId = static_cast<int64_t>(i);
        listInsertEntryAtBack(ent->rsvJobs, node);
    }
    ent->numRsvJobs = static_cast<int32_t>(n);
    RsvTimeTbl_restoreEntry(tbl, ent);
    for (auto _ : state) {
        rsvInfoReply reply{};
        benchmark::DoNotOptimize(RsvTimeTbl_ToRsvInfoReply(tbl, &reply));
        RsvInfoReply_destroy(&reply);
    }
    // The job list is released here with free() for its nodes, and the pointer is cleared so that
    // RsvEnt_destroy(), reached through freeTable(), does not meet a dangling list.
    listDestroy(ent->rsvJobs, free);
    ent->rsvJobs = nullptr;
    freeTable(tbl);
    state.SetComplexityN(static_cast<long long>(n));
}
BENCHMARK(BM_InfoReplyOfALargeReservation)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();

// A reservation on N hosts asks for N more and its own N (all taken).
void BM_AddHostsToALargeReservation(benchmark::State &state) {
    size_t n = static_cast<size_t>(state.range(0));
    setUp(2 * n);
    for (auto _ : state) {
        // Building the table and the request is kept out of the measured time, as is the cleanup
        // after the call.
        state.PauseTiming();
        RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
        RsvTimeTbl_restoreEntry(tbl, reservation(0, n));
        std::vector<char *> asked;
        // The free hosts come first, then those already reserved: with n = 2500 the order is h2500
        // to h4999, then h0 to h2499.
        for (size_t i = 0; i < 2 * n; i++) asked.push_back(strdup(g_names[(i + n) % (2 * n)].c_str()));
        modRsvRequest req{};
        req.rsvId = const_cast<char *>("alice#0");
        req.options = 0x2000;
        req.procRange = {static_cast<int32_t>(2 * n), static_cast<int32_t>(2 * n)};
        req.numAskedHosts = static_cast<int32_t>(asked.size());
        req.askedHosts = asked.data();
        req.timeWindow = const_cast<char *>(kWindow.c_str());
        state.ResumeTiming();
        benchmark::DoNotOptimize(RsvTimeTbl_modEntrywithAddHosts(tbl, &req));
        state.PauseTiming();
        for (char *a : asked) free(a);
        freeTable(tbl);
        state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<long long>(n));
}
BENCHMARK(BM_AddHostsToALargeReservation)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
