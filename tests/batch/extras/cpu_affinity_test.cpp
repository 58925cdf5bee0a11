// CPU binding chosen from a list by the fork counter (read back from the
// system's view of the process), and the per-host affinity slots of a job
// entry made from, and removed by, an allocation tree.
#include "batch/extras/cpu_affinity.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hosts/host_topology.h"
#include "batch/core/job_read.h"
#include "batch/extras/affinity_copy.h"
#include "batch/extras/affinity_string.h"
#include "tests/support/log_record.h"

namespace {

cpu_set_t currentSet() {
    cpu_set_t s;
    CPU_ZERO(&s);
    EXPECT_EQ(sched_getaffinity(0, sizeof s, &s), 0);
    return s;
}

TEST(SetCpuAffinity, CounterChoosesTheEntry) {
    const cpu_set_t before = currentSet();
    if (!CPU_ISSET(1, &before)) GTEST_SKIP() << "CPU 1 is not available to this process";
    queryForkCount = 0;
    for (int i = 0; i < 5; i++) incrementQueryForkCount();
    ASSERT_EQ(setCPUAffinity("0,1;2 3", 0), 0);
    cpu_set_t bound = currentSet();
    EXPECT_EQ(CPU_COUNT(&bound), 1);
    EXPECT_TRUE(CPU_ISSET(1, &bound));
    // A null list clears the binding.
    EXPECT_EQ(setCPUAffinity(nullptr, 0), 0);
    cpu_set_t after = currentSet();
    EXPECT_TRUE(CPU_EQUAL(&after, &before));
}

TEST(SetCpuAffinity, ListsThatBindNothing) {
    const cpu_set_t before = currentSet();
    vqtest::SyslogRecorder log;
    queryForkCount = 0;
    EXPECT_EQ(setCPUAffinity(" ,;", 0), -1);
    EXPECT_FALSE(log.has("setCPUAffinity"));
    incrementQueryForkCount();
    EXPECT_EQ(setCPUAffinity("2,x,4", 0), -1);
    EXPECT_TRUE(log.has("setCPUAffinity: CPU <x> from list <2,x,4> is not valid"));
    log.clear();
    EXPECT_EQ(setCPUAffinity("5,-3", 0), -1);
    EXPECT_TRUE(log.has("setCPUAffinity: CPU <-3> from list <5,-3> is not valid"));
    log.clear();
    EXPECT_EQ(setCPUAffinity("70000", 0), -1);
    EXPECT_TRUE(log.has("setCPUAffinity: processor_bind() failed with errno <22> binding to CPU <70000> from list "
                        "<70000>"));
    cpu_set_t after = currentSet();
    EXPECT_TRUE(CPU_EQUAL(&after, &before));
    queryForkCount = UINT32_MAX;
    incrementQueryForkCount();
    EXPECT_EQ(queryForkCount, 0u);
}

// The tree of one resource requirement on hostA with two tasks.
AffinityJobData *exampleTree(const char *host = "hostA") {
    std::string text = "{c;1;[512.00;" + std::string(host) + "(0;/0/0/0,/0/0/1:c:o:1;)(-1;/0/1/0:c:o:1;)]}";
    return parseAffinityAllocField(text.data());
}

void releaseTree(AffinityJobData *t) {
    freeupAffinityJobData(t);
    free(t);
}

TEST(JobAffinityHosts, FillRemoveAndRelease) {
    AffinityJobData *a = exampleTree();
    AffinityJobData *b = exampleTree("hostB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    jobInfoEnt job{};
    fillAffinity4JobEntInfo(&job, a);
    ASSERT_EQ(job.numAffinityHosts, 1);
    const jobAffinityHost &h = job.affinityHosts[0];
    EXPECT_STREQ(h.hostName, "hostA");
    EXPECT_FLOAT_EQ(h.memSize, 512.0f);
    ASSERT_EQ(h.numBindings, 2);
    EXPECT_EQ(h.bindings[0].puType, 4);
    EXPECT_STREQ(h.bindings[0].ids, "/0/0/0,/0/0/1");
    EXPECT_EQ(h.bindings[0].exclType, 0);
    EXPECT_EQ(h.bindings[0].memPolicy, 1);
    EXPECT_EQ(h.bindings[0].numaId, 0);
    EXPECT_EQ(h.bindings[0].level, 4);
    EXPECT_STREQ(h.bindings[1].ids, "/0/1/0");
    EXPECT_EQ(h.bindings[1].numaId, -1);

    fillAffinity4JobEntInfo(&job, b);
    ASSERT_EQ(job.numAffinityHosts, 2);
    EXPECT_STREQ(job.affinityHosts[1].hostName, "hostB");
    removeAffinity4JobEntInfo(&job, a);
    ASSERT_EQ(job.numAffinityHosts, 2);  // hostB stays, hostA's slot is empty
    EXPECT_EQ(job.affinityHosts[0].hostName, nullptr);
    EXPECT_EQ(job.affinityHosts[0].bindings, nullptr);
    removeAffinity4JobEntInfo(&job, b);
    EXPECT_EQ(job.numAffinityHosts, 0);
    EXPECT_EQ(job.affinityHosts, nullptr);

    fillAffinity4JobEntInfo(&job, a);
    fillAffinity4JobEntInfo(&job, nullptr);
    freeAllHostsAffinityInfo(&job);
    EXPECT_EQ(job.numAffinityHosts, 0);
    EXPECT_EQ(job.affinityHosts, nullptr);
    releaseTree(a);
    releaseTree(b);
}

TEST(AffinityAttribute, HostNodesOnly) {
    xtree node;
    xtree_init(&node);
    node.type = XTREE_HOST;
    EXPECT_EQ(checkAffinityAttribute(&node, XATTR_BIND_ENABLE), 0);
    setAffinityAttribute(&node, XATTR_BIND_ENABLE, 7);
    EXPECT_EQ(checkAffinityAttribute(&node, XATTR_BIND_ENABLE), 7);
    setAffinityAttribute(&node, XATTR_BIND_ENABLE, 3);
    EXPECT_EQ(checkAffinityAttribute(&node, XATTR_BIND_ENABLE), 3);
    // A text value is replaced, not overwritten.
    ASSERT_EQ(xtree_new_attr(&node, 99, XDATA_STRING, "text"), 0);
    EXPECT_EQ(checkAffinityAttribute(&node, 99), 0);
    setAffinityAttribute(&node, 99, 5);
    EXPECT_EQ(checkAffinityAttribute(&node, 99), 5);
    node.type = XTREE_CORE;
    EXPECT_EQ(checkAffinityAttribute(&node, XATTR_BIND_ENABLE), 0);
    setAffinityAttribute(&node, 98, 1);
    EXPECT_EQ(xtree_get_attr(&node, 98), nullptr);
    EXPECT_EQ(checkAffinityAttribute(nullptr, 1), 0);
    xtree_fini(&node);
}

}  // namespace
