// Job ids: the split into the two wire words and back, and the two texts.
#include "batch/core/job_id.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(JobId, SplitsAndJoins) {
    struct Case {
        int64_t id;
        int num;
        int idx;
        int64_t joined;  // what the words join back to
    };
    const Case cases[] = {
        {1234, 1234, 0, 1234},
        {(int64_t{7} << 32) | 1234, 1234, 7, (int64_t{7} << 32) | 1234},
        {-1, -1, 0, -1},
        // The low word is signed on the wire: 4294967295 travels as -1 and
        // comes back as -1.
        {4294967295LL, -1, 0, -1},
        {(int64_t{0x7fffffff} << 32) | 5, 5, 0x7fffffff, (int64_t{0x7fffffff} << 32) | 5},
    };
    for (const Case &c : cases) {
        int num = 0;
        int idx = 0;
        jobId64To32(c.id, &num, &idx);
        EXPECT_EQ(num, c.num) << c.id;
        EXPECT_EQ(idx, c.idx) << c.id;
        int64_t back = 0;
        jobId32To64(&back, num, idx);
        EXPECT_EQ(back, c.joined) << c.id;
    }
}

TEST(JobId, Texts) {
    struct Case {
        int64_t id;
        const char *text;
        const char *whole;
    };
    const Case cases[] = {
        {1234, "1234", "1234"},
        {(int64_t{7} << 32) | 1234, "1234[7]", "30064772306"},
        {-1, "-1", "-1"},
        {4294967295LL, "-1", "4294967295"},
        {(int64_t{2147483647} << 32) | 0x80000000LL, "-2147483648[2147483647]", "9223372034707292160"},
    };
    for (const Case &c : cases) {
        char buf[VQB_JOBID_STRLEN];
        EXPECT_STREQ(vqb_jobid2str_r(c.id, buf), c.text);
        EXPECT_STREQ(vqb_jobid2str(c.id), c.text);
        char whole[VQB_JOBIDINSTR_LEN];
        EXPECT_STREQ(vqb_jobidinstr_r(c.id, whole), c.whole);
        EXPECT_STREQ(vqb_jobidinstr(c.id), c.whole);
    }
}

TEST(JobId, StaticTextIsOverwrittenByTheNextCall) {
    char *first = vqb_jobid2str(11);
    char *second = vqb_jobid2str(22);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "22");
}

}  // namespace
