// The clean-up registry, and the exception table that registers with it.
#include "batch/extras/cleanup_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/extras/exception_table.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> calls;

int releaseA(void) {
    calls.push_back("A");
    return 0;
}
int releaseB(void) {
    calls.push_back("B");
    return 7;  // results are ignored
}
// Registers again while the clean-up runs.
int releaseAndRegister(void) {
    calls.push_back("R");
    register4cleanup(releaseB, "late");
    return 0;
}

int handler(void *) { return 0; }

}  // namespace

// ---- Registry ----

TEST(CleanupRegistry, FirstRegistrationOfANameWins) {
    calls.clear();
    EXPECT_EQ(register4cleanup(releaseA, "x"), 0);
    EXPECT_EQ(register4cleanup(releaseB, "x"), 0);
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"A"});
}

TEST(CleanupRegistry, OneRoutineUnderTwoNamesRunsTwice) {
    calls.clear();
    register4cleanup(releaseA, "first");
    register4cleanup(releaseA, "second");
    register4cleanup(nullptr, "third");  // nothing to run: not recorded
    register4cleanup(releaseB, nullptr);
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "A"}));
}

TEST(CleanupRegistry, CleanupEmptiesTheRegistry) {
    calls.clear();
    EXPECT_EQ(vqb_memcleanup(), 0);  // nothing registered yet
    register4cleanup(releaseA, "x");
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"A"});
    // A registration after a clean-up starts a new registry; the old name
    // is free again.
    register4cleanup(releaseB, "x");
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
}

TEST(CleanupRegistry, RegistrationDuringCleanupWaitsForTheNextOne) {
    calls.clear();
    register4cleanup(releaseAndRegister, "r");
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"R"});
    EXPECT_EQ(vqb_memcleanup(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"R", "B"}));
}

// ---- Exception table ----

TEST(ExceptionTable, CatchNeedsAKeyAndATable) {
    struct {
        const char *key;
        int err;
    } cases[] = {{nullptr, 35}, {"", 35}, {"VQB_BAD_QZPOSTARGS", 53}};
    for (const auto &c : cases) {
        vqberrno = 0;
        EXPECT_EQ(vqb_catch(c.key, handler), -1);
        EXPECT_EQ(vqberrno, c.err);
    }
    ASSERT_EQ(bExceptionTabInit(), 0);
    vqberrno = 0;
    EXPECT_EQ(vqb_catch("", handler), -1);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(vqb_catch("VQB_BAD_QZPOSTARGS", handler), 0);
    EXPECT_EQ(vqb_catch("VQB_BAD_QZPOSTARGS", mySubUsage_), 0);  // replaces
    EXPECT_EQ(vqb_catch("OTHER", handler), 0);
}

TEST(ExceptionTable, DestroyedByItsOwnCallOrByTheCleanup) {
    EXPECT_EQ(destroyExceptionTab(), 0);  // no table: nothing to do
    ASSERT_EQ(bExceptionTabInit(), 0);
    ASSERT_EQ(vqb_catch("K", handler), 0);
    EXPECT_EQ(destroyExceptionTab(), 0);
    EXPECT_EQ(vqb_catch("K", handler), -1);
    EXPECT_EQ(vqberrno, 53);

    // A new table registers its release under "bExceptionTab".
    ASSERT_EQ(bExceptionTabInit(), 0);
    ASSERT_EQ(bExceptionTabInit(), 0);  // kept, not replaced
    ASSERT_EQ(vqb_catch("K", handler), 0);
    EXPECT_EQ(vqb_memcleanup(), 0);
    vqberrno = 0;
    EXPECT_EQ(vqb_catch("K", handler), -1);
    EXPECT_EQ(vqberrno, 53);
}

namespace {
std::vector<void *> thrown;
int recordThrow(void *arg) {
    thrown.push_back(arg);
    return 0;
}
}  // namespace

TEST(ExceptionTable, ThrowCallsTheLastHandlerOfItsKeyOnly) {
    int token = 0;
    thrown.clear();
    vqb_throw("K", &token);  // no table yet
    ASSERT_EQ(bExceptionTabInit(), 0);
    vqb_throw("K", &token);  // unknown key
    vqb_throw("", &token);
    vqb_throw(nullptr, &token);
    ASSERT_EQ(vqb_catch("K", handler), 0);
    ASSERT_EQ(vqb_catch("K", recordThrow), 0);
    ASSERT_EQ(vqb_catch("NULL", nullptr), 0);
    vqb_throw("NULL", &token);  // no handler: ignored
    vqb_throw("K", &token);
    EXPECT_EQ(thrown, std::vector<void *>{&token});
    // The usage handler with a sink prints nothing and gives control back.
    char buf[16] = {};
    char *sink = buf;
    vqbBadArgs args{0, &sink};
    EXPECT_EQ(mySubUsage_(&args), 0);
    EXPECT_EQ(destroyExceptionTab(), 0);
}
