// Reading a queues file of n queues, each naming the previous one in its
// preemption list, and one queue whose HOSTS list names n hosts of a cluster
// of n hosts: the time should grow linearly with n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/conf/cond_reader.h"
#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "batchconf/paramsqueues/queues_reader.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "tests/batchconf/usershosts/hosts_cluster.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

const char *const kNames[4] = {"hostA", "hostB", "hostC", "hostD"};

std::string queuesFile(int n) {
    std::string text;
    for (int i = 0; i < n; i++) {
        text += "Begin Queue\nQUEUE_NAME = q" + std::to_string(i) + "\nPRIORITY = " + std::to_string(i + 2) +
                "\nDESCRIPTION = queue number " + std::to_string(i) + "\nUJOB_LIMIT = 4\nr15s = 1.5/3\n";
        if (i > 0) text += "PREEMPTION = PREEMPTIVE[q" + std::to_string(i - 1) + "]\n";
        text += "End Queue\n";
    }
    return text;
}

void BM_ReadQueues(benchmark::State &state) {
    fuzzlog::quietSyslog();
    int n = static_cast<int>(state.range(0));
    char path[] = "/tmp/queuesbench.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no scratch file");
        return;
    }
    FILE *f = fdopen(fd, "w");
    std::string text = queuesFile(n);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    hostsfix::testCluster cluster(kNames);
    sharedConf shared{};
    confHandle *conf = vq_getconf(path);
    for (auto _ : state) {
        queueConf *qc = vqb_readqueue(conf, cluster.info, 0, &shared, &cluster.cc);
        if (qc == nullptr || qc->numQueues != n) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(qc);
    }
    state.SetComplexityN(n);
    vq_freeconf(conf);
    unlink(path);
}
BENCHMARK(BM_ReadQueues)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

std::string hostName(int i) { return "node" + std::to_string(i) + ".site.example"; }

// A cluster of n server hosts on the test cluster's information record.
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

size_t countWords(const char *text) {
    size_t words = 0;
    for (const char *p = text; p && *p; p++)
        if (*p != ' ' && (p == text || p[-1] == ' ')) words++;
    return words;
}

// One queue whose HOSTS names each of the n hosts `times` times in a row;
// every name after the first is refused as a duplicate. With more than one,
// the list also excludes one more host, so that the queue keeps the text as
// written and the refused names are taken out of it.
void queueHostsList(benchmark::State &state, int times) {
    fuzzlog::quietSyslog();
    ns_setIgnoreHostNameCheck();
    int n = static_cast<int>(state.range(0));
    bigCluster cluster(times > 1 ? n + 1 : n);
    std::string text = "Begin Queue\nQUEUE_NAME = big\nHOSTS = ";
    for (int i = 0; i < n; i++)
        for (int t = 0; t < times; t++) text += hostName(i) + " ";
    if (times > 1) text += "~" + hostName(n) + " ";
    text += "\nEnd Queue\n";
    char path[] = "/tmp/queuesbench.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no scratch file");
        return;
    }
    FILE *f = fdopen(fd, "w");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    // The queue's hosts are matched against the cluster the hosts file was
    // read with.
    char hostsPath[] = "/tmp/queuesbench.XXXXXX";
    int hfd = mkstemp(hostsPath);
    if (hfd < 0) {
        unlink(path);
        state.SkipWithError("no scratch file");
        return;
    }
    const char hostsText[] = "Begin Host\nHOST_NAME MXJ\ndefault 4\nEnd Host\n";
    if (write(hfd, hostsText, sizeof hostsText - 1) < 0) state.SkipWithError("no scratch file");
    close(hfd);
    confHandle *hostsConf = vq_getconf(hostsPath);
    if (hostsConf == nullptr || vqb_readhost(hostsConf, cluster.base.info, 1, &cluster.cc) == nullptr)
        state.SkipWithError("hosts read failed");
    sharedConf shared{};
    confHandle *conf = vq_getconf(path);
    for (auto _ : state) {
        queueConf *qc = vqb_readqueue(conf, cluster.base.info, 1, &shared, &cluster.cc);
        if (qc == nullptr || qc->numQueues != 1 || countWords(qc->queues[0].hostList) != static_cast<size_t>(n))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(qc);
    }
    state.SetComplexityN(n);
    vq_freeconf(conf);
    vq_freeconf(hostsConf);
    unlink(path);
    unlink(hostsPath);
}

void BM_QueueHostsList(benchmark::State &state) { queueHostsList(state, 1); }
void BM_QueueHostsListRepeated(benchmark::State &state) { queueHostsList(state, 2); }
BENCHMARK(BM_QueueHostsListRepeated)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_QueueHostsList)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
