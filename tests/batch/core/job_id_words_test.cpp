// Job identifier words, the strict integer conversion and the release of a
// job's provisioning record.
#include "batch/core/job_id.h"
#include "batch/core/value_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "batch/core/vx_info.h"

namespace {

TEST(BatchHelpers, JobIdentifierWords) {
    struct Case {
        int64_t id;
        int32_t low;
        int32_t high;
    };
    // The id -1 splits into low -1 and high 0, not high -1, and that pair joins back to -1, so
    // each case here survives the round trip.
    const Case cases[] = {
        {(int64_t{5} << 32) | 1234, 1234, 5},
        {-1, -1, 0},
        {0, 0, 0},
        {(int64_t{0x7fffffff} << 32) | 0x7fffffff, 0x7fffffff, 0x7fffffff},
    };
    for (const Case &c : cases) {
        // Both words start at 7, so a conversion that left one of them unwritten would fail the
        // check instead of passing on a lucky zero.
        int32_t low = 7, high = 7;
        jobId64To32(c.id, &low, &high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        int64_t back = 0;
        jobId32To64(&back, low, high);
        EXPECT_EQ(back, c.id);
    }
}

TEST(BatchHelpers, StrictIntegers) {
    struct Case {
        const char *text;
        int value;
    };
    // The conversion takes the whole text or nothing: "12x" does not read as 12, and 99999999999
    // is refused because it exceeds the int range.
    const Case cases[] = {
        {"12", 12},
        {"-3", -3},
        {"12x", EXT_ATOI_NOT_INT},
        {"99999999999", EXT_ATOI_NOT_INT},
        {"abc", EXT_ATOI_NOT_INT},
        {"", EXT_ATOI_NOT_INT},
        {nullptr, EXT_ATOI_NOT_INT},
    };
    for (const Case &c : cases) EXPECT_EQ(ext_atoi(c.text), c.value) << (c.text ? c.text : "(null)");
}

TEST(BatchHelpers, FreeVxInfoReleasesListsOnlyWhenPresent) {
    auto *info = static_cast<vxInfo *>(calloc(1, sizeof(vxInfo)));
    info->reqId = strdup("r");
    info->numVmHosts = 2;
    info->vmHosts = static_cast<char **>(calloc(2, sizeof(char *)));
    // Slot 1 stays null from calloc, so the release also meets an empty entry inside the array.
    info->vmHosts[0] = strdup("a");
    info->numHosts = 3;  // a count without its array
    freeVxInfo(info);    // the sanitizer build checks that everything went
    freeVxInfo(nullptr);
}

}  // namespace
