/*
 * Checks the text that exitInfo2Str gives for a termination code and how long that text lasts. A
 * table pairs codes with their exact strings, and a second test calls the function twice to show
 * that both results are one buffer.
 */
#include "batch/events/exit_reason.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExitReason, Texts) {
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {1, "TERM_PREEMPT: job killed after preemption"},
        {2, "TERM_WINDOW: job killed after queue run window is closed"},
        {3, "TERM_LOAD: job killed after load exceeds threshold"},
        {5, "TERM_RUNLIMIT: job killed after reaching VQD run time limit"},
        {9, "TERM_FORCE_ADMIN: job killed by root or VQD administrator without time for cleanup"},
        {21, "TERM_THREADLIMIT: job killed after reaching VQD thread limit"},
        {22, "TERM_SLURM: job terminated abnormally in SLURM"},
        {24, "TERM_CTRL_PID: job terminated after control PID died"},
        {25,
         "TERM_CWD_NOTEXIST: Current working directory is not accessible or does not exist on the "
         "execution host"},
        {26, "TERM_REMOVE_HUNG_JOB: hung job removed from the VQD system"},
        {0, "TERM_UNKNOWN: job exited, reason unknown"},
        {4, "TERM_UNKNOWN: job exited, reason unknown"},
        {23, "TERM_UNKNOWN: job exited, reason unknown"},
        {27, "TERM_UNKNOWN: job exited, reason unknown"},
        {-1, "TERM_UNKNOWN: job exited, reason unknown"},
        {INT32_MIN, "TERM_UNKNOWN: job exited, reason unknown"},
    };
    // A code without a text of its own gives the TERM_UNKNOWN string and not null: 4 and 23, which
    // lie between known codes, as well as 0, 27 and the negative values.
    for (const auto &c : cases) EXPECT_STREQ(exitInfo2Str(c.code), c.text) << c.code;
}

TEST(ExitReason, OneBufferOverwritten) {
    const char *first = exitInfo2Str(14);
    EXPECT_STREQ(first, "TERM_OWNER: job killed by owner");
    const char *second = exitInfo2Str(15);
    // The second call rewrites what the first pointer shows, so a caller that needs both texts
    // must copy the first one before calling again.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "TERM_ADMIN: job killed by root or an administrator");
}

}  // namespace
