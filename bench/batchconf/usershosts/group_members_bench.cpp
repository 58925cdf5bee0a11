// Adding n members to one user group and one host group the way a group
// section does (inside a member-set scope), without the section's value
// parsing: the group machinery alone should grow linearly with n.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/member_sets.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

void addMembers(benchmark::State &state, int kind, const char *prefix) {
    fuzzlog::quietSyslog();
    int n = static_cast<int>(state.range(0));
    std::vector<std::string> words;
    for (int i = 0; i < n; i++) words.push_back(prefix + std::to_string(i) + (kind == 2 ? ".site" : ""));
    for (auto _ : state) {
        groupInfoEnt group;
        initGroupInfo(&group);
        {
            memberSetScope_ scope;
            for (const std::string &w : words)
                if (!addMember(&group, w.c_str(), kind, "f", 1, "", 0, 1, nullptr)) state.SkipWithError("refused");
            // Every member once more: all refused as repeats.
            for (const std::string &w : words)
                if (addMember(&group, w.c_str(), kind, "f", 1, "", 0, 1, nullptr)) state.SkipWithError("repeat");
        }
        freeGroupInfo(&group);
    }
    state.SetComplexityN(n);
}

void BM_UserGroupAddMember(benchmark::State &state) { addMembers(state, 1, "user"); }
BENCHMARK(BM_UserGroupAddMember)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_HostGroupAddMember(benchmark::State &state) { addMembers(state, 2, "node"); }
BENCHMARK(BM_HostGroupAddMember)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
