// A test program for the checks of the tests' main: two cases that share
// process state (the second fails after the first in one process), a skipped
// case, a case that dies of a signal, one that never ends and a disabled one.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool firstRan = false;

TEST(Shared, First) { firstRan = true; }

TEST(Shared, Second) { EXPECT_FALSE(firstRan) << "Shared.First ran in this process"; }

TEST(Shared, DISABLED_Off) { FAIL() << "a disabled case ran"; }

TEST(Skip, Always) { GTEST_SKIP() << "skipped as planned"; }

TEST(Crash, Abort) {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    std::abort();
}

TEST(Hang, Forever) {
    for (;;) pause();
}

}  // namespace
