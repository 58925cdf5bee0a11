// The hosts file at site scale: a Host section of n hosts read with names as
// written and matched against a cluster of n hosts, one host group of n
// members, and the floors the reader is measured against: the same Host
// section's lines read with the line reader alone and through the
// configuration handle the reader walks, and the blocks the n host records
// own, allocated and released the way the reader does it. Every figure
// should grow linearly with n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/conf/cond_reader.h"
#include "base/conf/conf_records.h"
#include "base/conf/line_reader.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/load_thresholds.h"
#include "batchconf/usershosts/cu_types.h"
#include "bench/scratch_file.h"
#include "tests/batchconf/usershosts/hosts_cluster.h"
#include "tests/batchconf/usershosts/nested_groups.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

const char *const kNames[4] = {"hostA", "hostB", "hostC", "hostD"};

std::string hostName(int i) { return "node" + std::to_string(i) + ".site.example"; }

// A cluster of n server hosts (model M1, type T1) on the test cluster's
// information record.
struct bigCluster {
    hostsfix::testCluster base{kNames};
    std::vector<hostInfo> hosts;
    clusterConf cc{};
    explicit bigCluster(int n) : hosts(static_cast<size_t>(n)) {
        for (int i = 0; i < n; i++) {
            snprintf(hosts[i].hostName, sizeof(hosts[i].hostName), "%s", hostName(i).c_str());
            hosts[i].hostType = const_cast<char *>("T1");
            hosts[i].hostModel = const_cast<char *>("M1");
            hosts[i].cpuFactor = 1.0f;
            hosts[i].serverFlag = 1;
        }
        cc.numHosts = n;
        cc.hosts = hosts.data();
    }
};

// Host lines name the hosts without their domain, in upper case every
// other line: the reader matches them the way hosts are compared.
std::string hostSection(int n) {
    std::string text = "Begin Host\nHOST_NAME MXJ r15s DISPATCH_WINDOW\n";
    for (int i = 0; i < n; i++) {
        std::string name = "node" + std::to_string(i);
        if (i % 2) name = "NODE" + std::to_string(i);
        text += name + " " + std::to_string(i % 8 + 1) + " 1.0/2.0 -\n";
    }
    return text + "End Host\n";
}

std::string groupSection(int n) {
    std::string text = "Begin Host\nHOST_NAME MXJ\ndefault 4\nEnd Host\n\nBegin HostGroup\nGROUP_NAME GROUP_MEMBER\nbig (";
    for (int i = 0; i < n; i++) text += hostName(i) + " ";
    return text + ")\nEnd HostGroup\n";
}

void readHosts(benchmark::State &state, const std::string &text, int options, int expectHosts,
               int expectGroups) {
    fuzzlog::quietSyslog();
    ns_setIgnoreHostNameCheck();
    int n = static_cast<int>(state.range(0));
    bigCluster cluster(n);
    scratchFile file(text);
    for (auto _ : state) {
        confHandle *conf = vq_getconf(file.path.c_str());
        hostConf *hc = conf ? vqb_readhost(conf, cluster.base.info, options, &cluster.cc) : nullptr;
        if (hc == nullptr || hc->numHosts != expectHosts || hc->numHgroups != expectGroups)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(hc);
        vq_freeconf(conf);
    }
    state.SetComplexityN(n);
}

void BM_HostsAsWritten(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    readHosts(state, hostSection(n), 0, n, 0);
}
BENCHMARK(BM_HostsAsWritten)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_HostsMatched(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    readHosts(state, hostSection(n), 1, n, 0);
}
BENCHMARK(BM_HostsMatched)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// The floor: the same file's lines through the line reader.
void BM_HostsLinesOnly(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    scratchFile file(hostSection(n));
    for (auto _ : state) {
        FILE *fp = fopen(file.path.c_str(), "r");
        int lines = 0;
        while (char *line = getNextLineD_(fp, &lines, 1)) benchmark::DoNotOptimize(line);
        fclose(fp);
        if (lines < n) state.SkipWithError("short read");
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_HostsLinesOnly)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// The same lines through the configuration handle the reader walks: the file
// read into its blocks, then every line cleaned and joined.
void BM_HostsConfLinesOnly(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    scratchFile file(hostSection(n));
    for (auto _ : state) {
        confHandle *conf = vq_getconf(file.path.c_str());
        int lines = 0;
        while (conf && getNextLineC_conf(conf, nullptr, 1) != nullptr) lines++;
        vq_freeconf(conf);
        if (lines < n) state.SkipWithError("short read");
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_HostsConfLinesOnly)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity();

// The blocks a read's host records own, each on its own as callers release
// them field by field: the name and the two threshold arrays of every host,
// then the bundle's array of records; the previous read's are released
// first, as the reader releases them.
void BM_HostsRecordBlocksOnly(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    hostsfix::testCluster cluster{kNames};
    size_t indices = static_cast<size_t>(loadIndexCount(cluster.info));
    std::vector<std::string> names;
    for (int i = 0; i < n; i++) names.push_back(hostName(i));
    std::vector<hostInfoEnt> work(static_cast<size_t>(n));
    hostInfoEnt *bundle = nullptr;
    auto release = [&] {
        if (!bundle) return;
        for (int i = 0; i < n; i++) {
            free(bundle[i].host);
            free(bundle[i].loadSched);
            free(bundle[i].loadStop);
        }
        free(bundle);
        bundle = nullptr;
    };
    for (auto _ : state) {
        release();
        for (int i = 0; i < n; i++) {
            hostInfoEnt &h = work[static_cast<size_t>(i)];
            h.host = strdup(names[static_cast<size_t>(i)].c_str());
            h.loadSched = static_cast<float *>(malloc(indices * sizeof(float)));
            h.loadStop = static_cast<float *>(malloc(indices * sizeof(float)));
            if (!h.host || !h.loadSched || !h.loadStop) state.SkipWithError("no memory");
        }
        bundle = static_cast<hostInfoEnt *>(malloc(static_cast<size_t>(n) * sizeof(hostInfoEnt)));
        if (!bundle) {
            state.SkipWithError("no memory");
            break;
        }
        memcpy(bundle, work.data(), static_cast<size_t>(n) * sizeof(hostInfoEnt));
        benchmark::DoNotOptimize(bundle);
    }
    release();
    state.SetComplexityN(n);
}
BENCHMARK(BM_HostsRecordBlocksOnly)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_HostGroupMembers(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    readHosts(state, groupSection(n), 1, n, 1);
}
BENCHMARK(BM_HostGroupMembers)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

// Two groups a level, each naming both groups below, read with an exclusion,
// an administrator and a compute unit on the top group: every walk over the
// groups visits each group once, so the time grows with the levels, not
// with the 2^levels paths.
void BM_NestedHostGroups(benchmark::State &state) {
    fuzzlog::quietSyslog();
    ns_setIgnoreHostNameCheck();
    hostsfix::testCluster cluster{kNames};
    scratchFile file(nestedfix::nestedHostsFile(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        if (checkCU_param_types("enclosure", nullptr) != 0) state.SkipWithError("no unit types");
        confHandle *conf = vq_getconf(file.path.c_str());
        hostConf *hc = conf ? vqb_readhost(conf, cluster.info, 1, &cluster.cc) : nullptr;
        if (hc == nullptr || hc->numHgroups != 2 * state.range(0) + 3) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(hc);
        vq_freeconf(conf);
    }
}
BENCHMARK(BM_NestedHostGroups)->Arg(2)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
