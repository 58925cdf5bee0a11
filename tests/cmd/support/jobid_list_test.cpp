#include "cmd/support/jobid_list.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

int64_t id(int number, int index) { return (static_cast<int64_t>(index) << 32) | number; }

TEST(JobIdList, OneWordManyElements) {
    const struct {
        const char *word;
        std::vector<int64_t> ids;
    } cases[] = {
        {"101", {101}},
        {"101[2]", {id(101, 2)}},
        {"101[1-3]", {id(101, 1), id(101, 2), id(101, 3)}},
        {"7[1-5:2,3,9]", {id(7, 1), id(7, 3), id(7, 5), id(7, 9)}},
        {"4294967297", {id(1, 1)}},  // a whole identifier is read as its element
    };
    for (const auto &c : cases) {
        int64_t *ids = nullptr;
        int n = getJobIdList(c.word, &ids);
        ASSERT_EQ(n, static_cast<int>(c.ids.size())) << c.word;
        EXPECT_EQ(std::vector<int64_t>(ids, ids + n), c.ids) << c.word;
        free(ids);
    }
}

TEST(JobIdList, RefusedWordsAndTheirMessages) {
    const struct {
        const char *word;
        const char *message;
    } cases[] = {
        {"abc", "abc: Illegal job ID.\n"},
        {"-5", "-5: Illegal job ID.\n"},
        {"1234567890123456", "1234567890123456: Illegal job ID.\n"},
        {"1234567890123456[1]", "Job Id (1234567890123456[1]) is too long.\n"},
        {"123456789012345[1]", "123456789012345[1]: Illegal job ID.\n"},
        {"0[1]", "0[1]: Job ID out of valid range.\n"},
        {"5[1-", "5[1-: Bad job array index list.\n"},
        // The index grammar itself refuses ranges that break its bounds.
        {"5[3-1]", "5[3-1]: Bad job array index list.\n"},
        {"5[0]", "5[0]: Bad job array index list.\n"},
        {"5[1-]", "5[1-]: Bad job array index list.\n"},
        {"0", ""},
    };
    for (const auto &c : cases) {
        vqtest::CaptureFd err(2);
        int64_t *ids = nullptr;
        EXPECT_EQ(getJobIdList(c.word, &ids), -1) << c.word;
        EXPECT_EQ(err.text(), c.message) << c.word;
    }
}

TEST(JobIdList, OneJobIdAllowsOneElementOnly) {
    int64_t jobId = 0;
    EXPECT_EQ(getOneJobId("12[4]", &jobId, 0), 0);
    EXPECT_EQ(jobId, id(12, 4));
    EXPECT_EQ(getOneJobId("12", &jobId, 0), 0);
    EXPECT_EQ(jobId, 12);
    {
        vqtest::CaptureFd err(2);
        EXPECT_EQ(getOneJobId("12[1-2]", &jobId, 0), -1);
        EXPECT_EQ(getOneJobId("12[1,2]", &jobId, 0), -1);
        EXPECT_EQ(err.text(),
                  "12[1-2]: Illegal job array index. One element only.\n"
                  "12[1,2]: Illegal job array index. One element only.\n");
    }
    vqtest::CaptureFd err(2);
    EXPECT_EQ(getOneJobId("0", &jobId, 0), -1);
    EXPECT_EQ(err.text(), "Job Id = 0 is out of valid range.\n");
}

TEST(JobIdList, SpecIndexes) {
    int *idx = nullptr;
    EXPECT_EQ(getSpecIdxs("9[2,1-3]", &idx), 3);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{2, 1, 3}));
    free(idx);
    EXPECT_EQ(getSpecIdxs("9", &idx), 0);
    EXPECT_EQ(idx, nullptr);
}

TEST(JobIdList, LongOptionsAreLiftedOutOfTheArguments) {
    std::vector<std::string> w{"prog", "-hosts", "h1", "h2", "-x", "h3"};
    std::vector<char *> argv;
    for (auto &s : w) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = 6;
    char **values = nullptr;
    ASSERT_EQ(handleMultiSectOpt(&argc, argv.data(), &values, "-hosts"), 0);
    EXPECT_STREQ(values[0], "h1");
    EXPECT_STREQ(values[1], "h2");
    EXPECT_EQ(values[2], nullptr);
    EXPECT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "-x");
    EXPECT_STREQ(argv[2], "h3");
    EXPECT_EQ(argv[3], nullptr);
    for (int i = 0; values[i]; i++) free(values[i]);
    free(values);

    std::vector<std::string> w2{"prog", "-appfoo", "x", "-app"};
    std::vector<char *> argv2;
    for (auto &s : w2) argv2.push_back(s.data());
    argv2.push_back(nullptr);
    argc = 4;
    char *value = nullptr;
    vqtest::CaptureFd err(2);
    EXPECT_EQ(handleMultiCharOpt(&argc, argv2.data(), &value, "-app"), -1);
    EXPECT_EQ(err.text(), "prog: option requires an argument -- -app\n");
    EXPECT_STREQ(value, "foo");
}

}  // namespace
