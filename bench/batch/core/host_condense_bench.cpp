// The condensed host view of a cluster of n hosts in condensed groups of 32
// (every host in one group, every group also listed by an "all" group), as
// vqb_hostinfo_cond builds it from a decoded reply. Should grow linearly
// with n; the 8,192-host reply is the large case.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/core/host_info.h"
#include "batch/objmsg/msg_usergroup.h"

namespace {

struct Reply {
    std::vector<std::string> hostNames, groupNames, members;
    std::vector<hostInfoEnt> hosts;
    std::vector<groupInfoEnt> groups;
    hostDataReply hostReply{};
    groupInfoReply groupReply{};

    explicit Reply(int n) {
        const int perGroup = 32, numGroups = (n + perGroup - 1) / perGroup;
        for (int i = 0; i < n; i++) hostNames.push_back("node" + std::to_string(i) + ".site.example");
        for (int g = 0; g < numGroups; g++) {
            groupNames.push_back("rack" + std::to_string(g));
            std::string list;
            for (int i = g * perGroup; i < n && i < (g + 1) * perGroup; i++) list += hostNames[i] + " ";
            members.push_back(list);
        }
        groupNames.push_back("everything");
        members.push_back("all");
        hosts.resize(hostNames.size());
        for (size_t i = 0; i < hosts.size(); i++) {
            hosts[i].host = hostNames[i].data();
            hosts[i].maxJobs = 8;
        }
        groups.resize(groupNames.size());
        for (size_t g = 0; g < groups.size(); g++) {
            groups[g].group = groupNames[g].data();
            groups[g].memberList = members[g].data();
            groups[g].flags = 0x2;
        }
        hostReply.numHosts = static_cast<int32_t>(hosts.size());
        hostReply.hosts = hosts.data();
        groupReply.numGroups = static_cast<int32_t>(groups.size());
        groupReply.groups = groups.data();
    }
};

void BM_CondenseHosts(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Reply reply(n);
    const int want = static_cast<int>(reply.groups.size());
    for (auto _ : state) {
        int count = 0;
        condHostEnt *ents = condenseHosts_(&reply.hostReply, &reply.groupReply, 0, &count);
        if (ents == nullptr || count != want) state.SkipWithError("wrong entries");
        freeCondHostEnts_(ents, count);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CondenseHosts)
    ->RangeMultiplier(2)
    ->Range(1024, 8192)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
