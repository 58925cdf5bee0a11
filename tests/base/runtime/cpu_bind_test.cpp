// Binding the process to one processor and undoing it, read back from the
// system's own view of the process's processor set.
#include "base/runtime/cpu_bind.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cerrno>

namespace {

cpu_set_t currentSet() {
    cpu_set_t s;
    CPU_ZERO(&s);
    EXPECT_EQ(sched_getaffinity(0, sizeof s, &s), 0);
    return s;
}

// The lowest processor this process may use.
int firstAllowed(const cpu_set_t &s) {
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &s)) return c;
    return -1;
}

TEST(CpuBind, BindsToOneAndRestores) {
    const cpu_set_t before = currentSet();
    EXPECT_EQ(clearSelfBinding(), 0);  // nothing bound yet
    const int cpu = firstAllowed(before);
    ASSERT_GE(cpu, 0);
    ASSERT_EQ(bindSelfToCpu(cpu), 0);
    cpu_set_t bound = currentSet();
    EXPECT_EQ(CPU_COUNT(&bound), 1);
    EXPECT_TRUE(CPU_ISSET(cpu, &bound));
    ASSERT_EQ(clearSelfBinding(), 0);
    cpu_set_t after = currentSet();
    EXPECT_TRUE(CPU_EQUAL(&after, &before));
}

TEST(CpuBind, ProcessorsOutOfReachFail) {
    const cpu_set_t before = currentSet();
    for (int cpu : {-1, CPU_SETSIZE, CPU_SETSIZE - 1}) {
        if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &before)) continue;
        errno = 0;
        EXPECT_EQ(bindSelfToCpu(cpu), -1) << cpu;
        EXPECT_EQ(errno, EINVAL) << cpu;
    }
    cpu_set_t after = currentSet();
    EXPECT_TRUE(CPU_EQUAL(&after, &before));
}

}  // namespace
