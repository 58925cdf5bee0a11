// The service controller client's texts and their two printers.
#include <gtest/gtest.h>

#include "grid/svcctl/rsc_errno.h"
#include "tests/support/test_support.h"

// Error numbers become text in two ways here: rsc_strerror maps a number to a fixed string, and
// rsc_perror prints the text for the current rscerrno to standard error. The two differ on a
// number without a text: rsc_strerror gives one constant sentence, while rsc_perror adds the
// number, as in 200 or -3. Zero and 100 are inside the table with empty texts, so they do not
// count as unknown.
TEST(RscErrnoTest, TextsKeepTheControllersWording) {
    struct {
        int num;
        const char *text;
    } cases[] = {
        {0, ""},
        {8, "RUKSC does not respond"},
        {12, "Cannot contact RUK master"},
        {16, "Security libraray initialization failed"},
        {20, "Authentication failed, the clock settings of the client hostand management host differ"},
        {30, "Host was not in the block list of the service alloc"},
        {58, "Fail to migrate host because all service instances are in FINSIH state on the host"},
        {60, "Unknown RUK serivce controller error"},
        {99, "Unknown RUK serivce controller error"},
        {100, ""},
        {103, "Service must be in ALLOCATING or STARTED state."},
        {104, "Unknown RUK serivce controller error"},
        {-1, "Unknown RUK serivce controller error"},
        {1000, "Unknown RUK serivce controller error"},
    };
    for (auto &c : cases) EXPECT_STREQ(rsc_strerror(c.num), c.text) << c.num;
    // The table ends in a null entry at RSC_NERR, and no entry before it may be null.
    EXPECT_EQ(rsc_errlist[RSC_NERR], nullptr);
    for (int i = 0; i < RSC_NERR; i++) EXPECT_NE(rsc_errlist[i], nullptr) << i;
}

TEST(RscErrnoTest, PerrorFormats) {
    struct {
        int num;
        const char *prefix;
        const char *out;
    } cases[] = {
        {8, nullptr, "RUKSC does not respond\n"},
        {8, "", "RUKSC does not respond\n"},
        {6, "q", "q: Service does not exist\n"},
        {200, nullptr, "Unknown RUK service controller error 200\n"},
        {-3, "p", "p: Unknown RUK service controller error -3\n"},
    };
    for (auto &c : cases) {
        // The capture starts anew for each case and before the call, so text() holds the output of
        // one rsc_perror only.
        vqtest::CaptureFd err(2);
        rscerrno = c.num;
        rsc_perror(c.prefix);
        EXPECT_EQ(err.text(), c.out);
    }
}
