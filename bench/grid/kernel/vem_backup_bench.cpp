// The recovery backups at a site's size: an allocation of 10,000 hosts
// granted in one notice, compared after a fail-over, and given back host by
// host in one release.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "grid/kernel/vem_backup.h"
#include "grid/kernel/vem_basics.h"
#include "grid/transport/grid_hash.h"
#include "grid/transport/grid_vector.h"
#include "grid/transport/thread_prims.h"
#include "tests/grid/kernel/backup_handle.h"

namespace {

struct Hosts {
    std::vector<std::string> names;
    std::vector<vem_host> hosts;
    explicit Hosts(int n, const char *suffix = "") {
        for (int i = 0; i < n; i++) names.push_back("node" + std::to_string(i) + suffix);
        for (std::string &s : names) hosts.push_back({s.data(), 2});
    }
};

using backuptest::BackupHandle;

void BM_DifferenceHosts(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    Hosts before(n), after(n, ".site");
    for (auto _ : state) {
        vem_host *same, *gained, *lost;
        differenceHosts(n, before.hosts.data(), n, after.hosts.data(), &same, &gained, &lost);
        benchmark::DoNotOptimize(same);
        Vector_free(same);
        Vector_free(gained);
        Vector_free(lost);
    }
}
BENCHMARK(BM_DifferenceHosts)->Arg(1000)->Arg(10000);

// The same comparison entry by entry, each old host against the new list and
// each new host against the old: what the indexed comparison replaces.
void BM_DifferenceHostsByScan(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    Hosts before(n), after(n, ".site");
    for (auto _ : state) {
        int matched = 0;
        for (int i = 0; i < n; i++)
            for (int k = 0; k < n; k++)
                if (equalhost(before.hosts[i].host, after.hosts[k].host)) {
                    matched++;
                    break;
                }
        for (int k = 0; k < n; k++)
            for (int i = 0; i < n; i++)
                if (equalhost(after.hosts[k].host, before.hosts[i].host)) break;
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_DifferenceHostsByScan)->Arg(1000)->Arg(10000);

void BM_GrantThenReleaseHostByHost(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    Hosts hosts(n);
    for (auto _ : state) {
        BackupHandle b;
        vem_allocreply grant = {};
        grant.allocId = const_cast<char *>("a1");
        grant.numHosts = n;
        grant.hosts = hosts.hosts.data();
        addAllocBackup(&b.h, &grant);
        addAllocBackup(&b.h, &grant);  // a second grant on the same hosts
        vem_reclaim entry = {const_cast<char *>("a1"), nullptr, n, hosts.hosts.data(), 0};
        vem_allocreclaim note = {1, &entry, nullptr, 0};
        reclaimAllocBackup(&b.h, &note);
        benchmark::DoNotOptimize(b.h.recover);
    }
}
BENCHMARK(BM_GrantThenReleaseHostByHost)->Arg(1000)->Arg(10000);

}  // namespace
