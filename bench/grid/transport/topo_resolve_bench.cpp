// Host locations through the topology loader: 10,000 hosts of one request
// resolved by the plug-in (none cached yet), and the same request served
// from the location cache. Both should grow with the hosts, never with
// their square.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "grid/transport/topo_loader.h"

namespace {

// The stand-in plug-in, copied into a private directory and loaded once.
bool loadPlugin() {
    static bool loaded = false;
    if (loaded) return true;
    char dir[] = "/tmp/topobenchXXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    std::string to = std::string(dir) + "/topo.so";
    {
        std::ifstream in(VQ_PLUG_TOPO, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
    }
    chmod(to.c_str(), 0755);
    static plugin_services services = {};
    loaded = topology_initialize(to.c_str(), "ns=rack", &services) == 0;
    unlink(to.c_str());
    rmdir(dir);
    return loaded;
}

std::vector<std::string> hostNames(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; i++) v.push_back("node" + std::to_string(i) + ".cluster.example");
    return v;
}

void resolveOnce(std::vector<char *> &hosts, benchmark::State &state) {
    char **out = nullptr;
    int n = topology_resolve("rack", hosts.data(), static_cast<int>(hosts.size()), &out);
    if (n != static_cast<int>(hosts.size())) state.SkipWithError("resolve failed");
    for (int i = 0; i < n; i++) free(out[i]);
    free(out);
}

// The benchmark's host names and the array of them a resolve takes.
struct HostSet {
    std::vector<std::string> names;
    std::vector<char *> hosts;
    explicit HostSet(int n) : names(hostNames(n)) {
        for (std::string &s : names) hosts.push_back(s.data());
    }
    HostSet(const HostSet &) = delete;
    HostSet &operator=(const HostSet &) = delete;
};

// Loads the plug-in; false, with the benchmark skipped, when it cannot be.
bool ready(benchmark::State &state) {
    if (loadPlugin()) return true;
    state.SkipWithError("plug-in not loaded");
    return false;
}

void BM_ResolveNewHosts(benchmark::State &state) {
    if (!ready(state)) return;
    HostSet set(static_cast<int>(state.range(0)));
    std::vector<char *> &hosts = set.hosts;
    for (auto _ : state) {
        state.PauseTiming();
        for (char *h : hosts) topology_invalidcache(h);
        state.ResumeTiming();
        resolveOnce(hosts, state);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ResolveCachedHosts(benchmark::State &state) {
    if (!ready(state)) return;
    HostSet set(static_cast<int>(state.range(0)));
    std::vector<char *> &hosts = set.hosts;
    resolveOnce(hosts, state);
    for (auto _ : state) resolveOnce(hosts, state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ResolveNewHosts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveCachedHosts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
