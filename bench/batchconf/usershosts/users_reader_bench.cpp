// The users file at site scale: one user group of n members, and a User
// section of n users, read without and with the name checks (which ask the
// user and group databases about every name; the group database here is an
// empty one behind the reader's seam, so every name is unknown). Every
// figure should grow linearly with n.
#include <benchmark/benchmark.h>

#include <grp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/conf/cond_reader.h"
#include "batchconf/usershosts/unix_groups.h"
#include "batchconf/usershosts/users_reader.h"
#include "bench/scratch_file.h"
#include "tests/batchconf/usershosts/nested_groups.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

void emptySet() {}
struct group *emptyGet() { return nullptr; }
void emptyEnd() {}
struct group *emptyNam(const char *) { return nullptr; }

std::string userName(int i) { return "bu" + std::to_string(i); }

std::string groupFile(int n) {
    std::string text = "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\nbig (";
    for (int i = 0; i < n; i++) text += userName(i) + " ";
    return text + ")\nEnd UserGroup\n";
}

std::string usersFile(int n) {
    std::string text = "Begin User\nUSER_NAME MAX_JOBS JL/P\n";
    for (int i = 0; i < n; i++) text += userName(i) + " " + std::to_string(i % 50 + 1) + " 2\n";
    return text + "End User\n";
}

void readUsers(benchmark::State &state, const std::string &text, int options, int users, int groups) {
    fuzzlog::quietSyslog();
    groupDbSeam empty{emptySet, emptyGet, emptyEnd, emptyNam};
    vq_setGroupDbSeam_(&empty);
    freeUnixGrpCache_();
    scratchFile file(text);
    for (auto _ : state) {
        confHandle *conf = vq_getconf(file.path.c_str());
        userConf *uc = conf ? vqb_readuser(conf, options, nullptr) : nullptr;
        if (uc == nullptr || uc->numUsers < users || uc->numUgroups != groups) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(uc);
        vq_freeconf(conf);
    }
    state.SetComplexityN(state.range(0));
    vq_setGroupDbSeam_(nullptr);
    freeUnixGrpCache_();
}

void BM_UserGroupMembers(benchmark::State &state) {
    readUsers(state, groupFile(static_cast<int>(state.range(0))), 0, 0, 1);
}
BENCHMARK(BM_UserGroupMembers)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_UserGroupMembersChecked(benchmark::State &state) {
    readUsers(state, groupFile(static_cast<int>(state.range(0))), 1, 0, 1);
}
BENCHMARK(BM_UserGroupMembersChecked)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_UsersFile(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    readUsers(state, usersFile(n), 0, n, 0);
}
BENCHMARK(BM_UsersFile)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_UsersFileChecked(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    readUsers(state, usersFile(n), 1, n, 0);
}
BENCHMARK(BM_UsersFileChecked)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

// Two groups a level, each naming both groups below, and a limit row on the
// top group: the expansion visits each group once.
void BM_NestedUserGroups(benchmark::State &state) {
    readUsers(state, nestedfix::nestedUsersFile(static_cast<int>(state.range(0))), 0, 3,
              static_cast<int>(2 * state.range(0)));
}
BENCHMARK(BM_NestedUserGroups)->Arg(2)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
