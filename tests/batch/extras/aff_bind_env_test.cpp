// The binding environment of affinity tasks: the printed lists, the
// variables of a batch task and of MPI/OpenMP tasks, and ids outside the
// sets, which must be left out without touching memory around them.
#include "batch/extras/aff_bind_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Checks how affinity task specs turn into comma-separated id lists and environment variables. The
// tests fill spec arrays over local CPU ids, call the setters and read the process environment
// back through this helper, whose "<unset>" keeps a missing variable apart from an empty one.
// Variables outlive the call that set them, so a test that calls a setter again first clears those
// whose absence it wants to see.
std::string env(const char *name) {
    const char *v = getenv(name);
    return v != nullptr ? v : "<unset>";
}

class AffBindEnv : public ::testing::Test {
protected:
    void SetUp() override {
        // A value inherited from the calling shell would change the results: a preset
        // OMP_NUM_THREADS, for one, is kept and not replaced.
        for (const char *n : {"VQB_BIND_CPU_LIST", "VQB_BIND_MEM_LIST", "VQB_BIND_MEM_POLICY", "RM_CPUTASK1",
                              "RM_CPUTASK2", "RM_CPUTASK3", "RM_MEM_AFFINITY", "OMP_NUM_THREADS",
                              "VQB_OMP_NUM_THREADS"})
            guard.unset(n);
    }
    vqtest::EnvGuard guard;
};

TEST(AffBindList, PrintsSetBitsInOrder) {
    uint64_t words[AFF_CPU_SET_WORDS] = {};
    // A set without any bit gives null, not an empty string.
    EXPECT_EQ(getAffBindList(words, AFF_CPU_SET_WORDS), nullptr);
    words[0] = 0x23;  // 0, 1, 5
    // An id is the word index times 64 plus the bit, so bit 0 of word 1 is 64, and bit 63 of word
    // 63 below is 4095.
    words[1] = 1;     // 64
    char *list = getAffBindList(words, AFF_CPU_SET_WORDS);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "0,1,5,64");
    free(list);
    uint64_t last[AFF_CPU_SET_WORDS] = {};
    last[63] = uint64_t{1} << 63;
    list = getAffBindList(last, AFF_CPU_SET_WORDS);
    EXPECT_STREQ(list, "4095");
    free(list);
    // Every CPU: the list grows well past its first buffer.
    uint64_t all[AFF_CPU_SET_WORDS];
    for (auto &w : all) w = ~uint64_t{0};
    list = getAffBindList(all, AFF_CPU_SET_WORDS);
    ASSERT_NE(list, nullptr);
    std::string want;
    // The full list has 15274 digits and 4095 commas, 19369 characters in all.
    for (int i = 0; i < 4096; i++) want += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(list, want);
    free(list);
    EXPECT_EQ(getAffBindList(nullptr, 3), nullptr);
    EXPECT_EQ(getAffBindList(all, 0), nullptr);
}

TEST_F(AffBindEnv, BatchTaskVariables) {
    uint16_t cpus[] = {0, 1, 5, 64};
    taskAffSpec one{1, 0, 1, 1, 4, cpus};
    affBindSet *s = setVQBAffEnv(1, &one);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->valid, 1);
    EXPECT_EQ(env("VQB_BIND_CPU_LIST"), "0,1,5,64");
    EXPECT_EQ(env("VQB_BIND_MEM_LIST"), "0");
    EXPECT_EQ(env("VQB_BIND_MEM_POLICY"), "localonly");

    uint16_t c2[] = {7};
    // Both tasks name CPU 7, which is listed once, while their nodes 3 and 5 are merged.
    taskAffSpec two[] = {{1, 3, 1, 1, 1, c2}, {2, 5, 1, 1, 1, c2}};
    ASSERT_NE(setVQBAffEnv(2, two), nullptr);
    EXPECT_EQ(env("VQB_BIND_CPU_LIST"), "7");
    EXPECT_EQ(env("VQB_BIND_MEM_LIST"), "3,5");
    EXPECT_EQ(env("VQB_BIND_MEM_POLICY"), "localprefer");
    char *cl = nullptr, *nl = nullptr;
    // The pointer from the first call now shows the second call's values: the set is reused, so it
    // must be read before the next call. The lists are separate and freed by the caller.
    EXPECT_EQ(getCpusandNumasList(s, &cl, &nl), 0);
    EXPECT_STREQ(cl, "7");
    EXPECT_STREQ(nl, "3,5");
    free(cl);
    free(nl);

    // Memory binding without CPUs contributes nothing.
    guard.unset("VQB_BIND_CPU_LIST");
    taskAffSpec noCpus{1, 0, 1, 1, 0, nullptr};
    EXPECT_EQ(setVQBAffEnv(1, &noCpus), nullptr);
    EXPECT_EQ(env("VQB_BIND_CPU_LIST"), "<unset>");
}

TEST_F(AffBindEnv, MpiTaskVariables) {
    uint16_t a[] = {0, 1}, b[] = {2, 3};
    // The middle spec has no CPUs and takes no number, so the third spec's list lands in
    // RM_CPUTASK2.
    taskAffSpec specs[] = {{1, 0, 2, 2, 2, a}, {1, 0, 1, 1, 0, nullptr}, {1, 1, 1, 1, 2, b}};
    setMPIAffEnv(3, specs, 0);
    EXPECT_EQ(env("RM_CPUTASK1"), "0,1");
    EXPECT_EQ(env("RM_CPUTASK2"), "2,3");
    EXPECT_EQ(env("RM_CPUTASK3"), "<unset>");
    EXPECT_EQ(env("RM_MEM_AFFINITY"), "yes");
    // The two factors of the first spec multiplied, 2 * 2. The Y below goes with a count set here;
    // a preset count leaves it out.
    EXPECT_EQ(env("OMP_NUM_THREADS"), "4");
    EXPECT_EQ(env("VQB_OMP_NUM_THREADS"), "Y");

    // A set OMP_NUM_THREADS stays; policy 2 says "no".
    guard.set("OMP_NUM_THREADS", "8");
    guard.unset("VQB_OMP_NUM_THREADS");
    specs[2].memBindPolicy = 2;
    setMPIAffEnv(3, specs, 0);
    EXPECT_EQ(env("OMP_NUM_THREADS"), "8");
    EXPECT_EQ(env("VQB_OMP_NUM_THREADS"), "<unset>");
    EXPECT_EQ(env("RM_MEM_AFFINITY"), "no");

    // Factors 1 and 1 set no thread count.
    guard.unset("OMP_NUM_THREADS");
    taskAffSpec single{0, 0, 1, 1, 2, a};
    setMPIAffEnv(1, &single, 0);
    EXPECT_EQ(env("OMP_NUM_THREADS"), "<unset>");
}

// CPU 5000 and nodes -1 and 2048 lie outside the sets: left out.
TEST_F(AffBindEnv, IdsOutsideTheSetsAreLeftOut) {
    uint16_t cpus[] = {5000, 65535, 3};
    // The second spec starts at the third array element, so both specs contribute CPU 3 and
    // neither has a usable node. The memory list is then set but empty.
    taskAffSpec specs[] = {{1, -1, 1, 1, 3, cpus}, {1, 2048, 1, 1, 1, cpus + 2}};
    affBindSet *s = setVQBAffEnv(2, specs);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(env("VQB_BIND_CPU_LIST"), "3");
    EXPECT_EQ(env("VQB_BIND_MEM_LIST"), "");
    // 4096 is the first id past the set. The spec does name a CPU, so a set is still returned,
    // only with no bit in it.
    uint16_t only[] = {4096};
    taskAffSpec outside{0, 0, 1, 1, 1, only};
    affBindSet *o = getAffInfo(1, &outside);
    ASSERT_NE(o, nullptr);
    char *list = getAffBindList(o->cpuSet, AFF_CPU_SET_WORDS);
    EXPECT_EQ(list, nullptr);
}

TEST(AffJob, HostMatchAndCpus) {
    uint16_t cpus[] = {1};
    taskAffSpec withCpus{0, 0, 1, 1, 1, cpus};
    fanoutHostSpec h{const_cast<char *>("HostA.example.com"), 1, &withCpus, 0, nullptr};
    // The match ignores letter case and the domain part of the host name.
    EXPECT_EQ(isAffJobfromFanoutInfo(&h, "hosta"), 1);
    EXPECT_EQ(isAffJobfromFanoutInfo(&h, "hostb"), 0);
    EXPECT_EQ(isAffJobfromFanoutInfo(nullptr, "hosta"), 0);
    taskAffSpec none{1, 0, 1, 1, 0, nullptr};
    // The host still matches and has one spec, but a spec without CPUs does not make an affinity
    // job, even with a memory policy.
    h.taskAffSpec = &none;
    EXPECT_EQ(isAffJobfromFanoutInfo(&h, "hosta"), 0);
    EXPECT_EQ(doAffBind(nullptr, nullptr, 0), 0);
}

}  // namespace
