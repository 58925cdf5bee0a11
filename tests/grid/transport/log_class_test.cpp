// Grid log classes, debug objects and the logging allocation wrappers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "grid/transport/grid_log.h"
#include "grid/transport/log_alloc.h"
#include "grid/transport/log_class.h"
#include "tests/support/test_support.h"

// Under the address sanitizer an allocation too large to be made returns
// null, as it does with the system allocator, instead of ending the test.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

TEST(LogClass, WordsAndMask) {
    struct {
        const char *list;
        uint32_t mask;
        int check;
    } cases[] = {
        {"LC_COMM FOO LC_RECOVER", 0x2002, -1},
        {"LC_CONTAINER", 0x100, 0},
        {"LC_ACTIVITY", 0x100, 0},
        {"lc_comm", 0, -1},
        {"  LC_TRACE\tLC_CIPHER  LC_EVENT ", 0x8801, 0},
        {"", 0, 0},
    };
    // vem_setlogclass combines the words it knows and skips the rest, so "FOO" does not spoil the
    // mask 0x2002; vem_checklogclass is what reports it, with -1. Words are case-sensitive, may be
    // separated by blanks or tabs, and two of them share the bit 0x100.
    for (const auto &c : cases) {
        EXPECT_EQ(vem_setlogclass(c.list), c.mask) << c.list;
        EXPECT_EQ(vemlogclass, c.mask);
        EXPECT_EQ(vem_checklogclass(c.list), c.check) << c.list;
    }
    EXPECT_EQ(vem_setlogclass(nullptr), 0u);
    EXPECT_EQ(vem_checklogclass(nullptr), 0);
    // A negative level is raised to 0.
    EXPECT_EQ(vem_settiminglevel(-5), 0);
    EXPECT_EQ(vem_settiminglevel(3), 3);
    EXPECT_EQ(vemtiminglevel, 3);
}

TEST(LogClass, DebugObjects) {
    vqtest::CaptureFd err(2);
    // Opening empties the object table, so the log has to be open before the objects are set.
    vem_openlog("dbg", nullptr, 1, "LOG_DEBUG");
    EXPECT_EQ(match_debug_objclass(0, "x"), 1);
    const char *none[][2] = {{nullptr, nullptr}};
    EXPECT_EQ(vem_setdebugobject(0, none), -1);
    EXPECT_EQ(vem_setdebugobject(1, nullptr), -1);
    // "all" opens the whole container class, and the "c1" after it does not narrow that again. The
    // pair with a null class is passed over without failing the call.
    const char *pairs[][2] = {{"alloc", "job1"}, {"container", "all"}, {"container", "c1"}, {nullptr, "x"}};
    EXPECT_EQ(vem_setdebugobject(4, pairs), 0);
    EXPECT_EQ(match_debug_objclass(1, "job1"), 1);
    EXPECT_EQ(match_debug_objclass(1, "job2"), 0);
    EXPECT_EQ(match_debug_objclass(1, "all"), 1);
    EXPECT_EQ(match_debug_objclass(2, "anything"), 1);
    // Class 1 is "alloc" and class 2 "container"; "job1" counts only under the class it was given
    // for.
    EXPECT_EQ(match_debug_objclass(3, "job1"), 0);
    EXPECT_EQ(match_debug_objclass(6, "job1"), 0);
    EXPECT_EQ(match_debug_objclass(1, nullptr), 0);
    vem_closelog();
}

TEST(LogClass, AllocationWrappersLogTheCaller) {
    vqtest::CaptureFd err(2);
    vem_openlog("alloc", nullptr, 1, "LOG_DEBUG");
    void *p = log_malloc(16, "mk");
    ASSERT_NE(p, nullptr);
    p = log_realloc(p, 64, "grow");
    ASSERT_NE(p, nullptr);
    // The result is not assigned to p, which would lose the block that is freed next.
    EXPECT_EQ(log_realloc(p, -1, "grow"), nullptr);  // the old block stays valid
    free(p);
    EXPECT_EQ(log_malloc(-1, "mk"), nullptr);
    // 2^30 elements of 2^30 bytes make 2^60 bytes, more than can be allocated.
    EXPECT_EQ(log_calloc(1 << 30, 1 << 30, "recover"), nullptr);
    std::string text = err.text();
    // The caller's name leads the line, and the size appears signed, as passed.
    EXPECT_NE(text.find("grow:realloc() failed for size -1"), std::string::npos);
    EXPECT_NE(text.find("mk:malloc() failed for size -1"), std::string::npos);
    EXPECT_NE(text.find("recover:calloc() failed for count 1073741824 size 1073741824"), std::string::npos);
    vem_closelog();
}
