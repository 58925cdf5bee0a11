// Shell limits in the configured unit, and requeue exit values into the
// request.
#include "batch/submit/shell_limits.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/runtime/units.h"
#include "batch/core/batch_errno.h"
#include "batch/submit/submit_rec.h"
#include "tests/support/test_support.h"

// Values are bytes, rounded up to the unit: 1048577 / 1024 is just over 1024 and becomes 1025.
// Units 0 and -1 behave as kilobytes. Unlimited becomes -1, and so does a result too large for 32
// bits: 2^52 bytes is 2^42 kilobytes, but 4194304 in unit 3, which fits.
TEST(ShellLimits, ConvertToUnit) {
    struct Case {
        uint64_t value;
        int unit;
        int32_t want;
    } cases[] = {
        {1048577, 0, 1025},
        {1048577, -1, 1025},
        {1048576, 1, 1024},
        {8388608, 2, 8},
        {1048576, 2, 1},
        {1048577, 2, 2},
        {0, 3, 0},
        {static_cast<uint64_t>(RLIM_INFINITY), 1, -1},
        {uint64_t{1} << 52, 0, -1},  // more than 2147483647 kilobytes
        {uint64_t{1} << 52, 3, 4194304},
    };
    for (const Case &c : cases) EXPECT_EQ(convertRlimit(c.value, c.unit), c.want) << c.value << " " << c.unit;
}

TEST(ShellLimits, UnsetSlotsComeFromTheShell) {
    // In a child, so the test process keeps its own limits.
    const pid_t pid = fork();
    if (pid == 0) {
        // CPU time is in seconds and must come back unscaled as 3600, while data and stack are
        // bytes and are converted.
        struct rlimit cpu = {3600, RLIM_INFINITY}, data = {1048577, RLIM_INFINITY},
                      stack = {8388608, RLIM_INFINITY};
        if (setrlimit(RLIMIT_CPU, &cpu) || setrlimit(RLIMIT_DATA, &data) || setrlimit(RLIMIT_STACK, &stack))
            _exit(10);
        // -1 marks a slot as unset; a slot holding anything else must survive the call, as the
        // core value 77 does.
        int32_t lim[VQB_RLIM_NLIMITS];
        for (int32_t &l : lim) l = -1;
        lim[VQ_RLIMIT_CORE] = 77;  // given by the user
        unifiedUnit = 0;
        if (getUserShellLimits(lim) != 0) _exit(11);
        if (lim[VQ_RLIMIT_CPU] != 3600 || lim[VQ_RLIMIT_DATA] != 1025 || lim[VQ_RLIMIT_STACK] != 8192 ||
            lim[VQ_RLIMIT_CORE] != 77 || lim[VQ_RLIMIT_RUN] != -1 || lim[VQ_RLIMIT_PROCESS] != -1)
            _exit(12);
        // The first call filled these slots, and filled slots are left alone, so without this
        // reset the kilobyte values would remain.
        for (int32_t &l : lim) l = -1;
        unifiedUnit = 2;  // megabytes
        if (getUserShellLimits(lim) != 0 || lim[VQ_RLIMIT_STACK] != 8 || lim[VQ_RLIMIT_DATA] != 2) _exit(13);
        // Ends the child at once, without running the test program's exit handlers a second time.
        // The distinct codes 10 to 13 tell the parent which step failed.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RequeueValues, CheckedAndParsedIntoTheRequest) {
    submitReq r{};
    ASSERT_EQ(setReqRequeueEValues(&r, "1 2 EXCLUDE(3)"), 0);
    ASSERT_NE(r.requeueEValues, nullptr);
    EXPECT_GT(r.requeue.numReqValues, 0);
    EXPECT_NE(r.requeue.reqValues, nullptr);
    freeReqRequeueEValues(&r);
    EXPECT_EQ(r.requeueEValues, nullptr);

    vqtest::CaptureFd err(2);
    // One value beyond 255 refuses the whole string, the valid 1 included, and leaves neither text
    // nor parsed values in the request.
    EXPECT_EQ(setReqRequeueEValues(&r, "1 256"), -1);
    EXPECT_GE(vqberrno, 299);
    EXPECT_EQ(r.requeueEValues, nullptr);
    EXPECT_EQ(r.requeue.reqValues, nullptr);
    EXPECT_EQ(setReqRequeueEValues(&r, std::string(512, '1').c_str()), -1);
}
