// Building a job query by query text: the text clauses (with the master's
// misspelt keyword), the extension pairs, the default columns and the
// condition checks.
#include "batch/core/query_build.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/core/job_id.h"

namespace {

std::vector<int64_t> columnsOf(const jobInfoQuery &q) { return {q.columns, q.columns + q.numColumns}; }

TEST(BuildQueryReq, TextClausesAndColumns) {
    int64_t ids[2] = {12, 0};
    jobId32To64(&ids[1], 13, 2);
    char c1[] = "c1", c2[] = "c2";
    char *clusters[] = {c1, c2};
    queryInfo info{};
    info.jobListNum = 2;
    info.jobList = ids;
    info.sourceClusterName = clusters;
    jobInfoQuery q{};
    char *cluster = nullptr;
    ASSERT_EQ(buildQueryReq(&q, "ann", 5, &info, &cluster, nullptr, 0), 0);
    EXPECT_STREQ(q.queryString, "user=(ann) jobIds=(12,13[2])jobSouceClusterNames=(c1,c2) options=5 ");
    EXPECT_EQ(columnsOf(q), (std::vector<int64_t>{0, 2, 1, 3, 4, 5, 6, 7, 8, 10}));
    EXPECT_EQ(q.submitExt, nullptr);
    freeQueryReq(&q);
    EXPECT_EQ(q.queryString, nullptr);

    // No cluster list: empty entries, separators kept; flags pick columns.
    info.sourceClusterName = nullptr;
    int flags[10] = {};
    flags[4] = flags[9] = 1;
    ASSERT_EQ(buildQueryReq(&q, "all", 0, &info, &cluster, flags, 10), 0);
    EXPECT_STREQ(q.queryString, "jobIds=(12,13[2])jobSouceClusterNames=(,)");
    EXPECT_EQ(columnsOf(q), (std::vector<int64_t>{4, 9}));
    freeQueryReq(&q);

    queryInfo none{};
    char jn[] = "nightly", qn[] = "short";
    none.jobName = jn;
    none.queueName = qn;
    ASSERT_EQ(buildQueryReq(&q, "all", 0, &none, &cluster, nullptr, 0), 0);
    EXPECT_STREQ(q.queryString, "");
    ASSERT_NE(q.submitExt, nullptr);
    ASSERT_EQ(q.submitExt->count, 2);
    EXPECT_EQ(q.submitExt->keys[0], 11);
    EXPECT_STREQ(q.submitExt->values[0], "nightly");
    EXPECT_EQ(q.submitExt->keys[1], 29);
    freeQueryReq(&q);
    EXPECT_EQ(cluster, nullptr);
    EXPECT_EQ(buildQueryReq(nullptr, "all", 0, &none, &cluster, nullptr, 0), -1);
}

TEST(PutIntoQueryString, AppendsGrowsAndRefuses) {
    int size = 8, freeBytes = 7;
    char *buf = static_cast<char *>(calloc(8, 1));
    ASSERT_EQ(putIntoQueryString(&buf, "k", "v", &size, &freeBytes), 1);  // 7 bytes: grows for the terminator
    EXPECT_STREQ(buf, " k=(v) ");
    EXPECT_EQ(freeBytes, size - 1 - 7);
    EXPECT_EQ(putIntoQueryString(&buf, "key", nullptr, &size, &freeBytes), 1);
    EXPECT_EQ(putIntoQueryString(&buf, "long", std::string(4900, 'x').c_str(), &size, &freeBytes), 1);
    EXPECT_EQ(static_cast<int>(strlen(buf)) + 1 + freeBytes, size);
    std::string before = buf;
    EXPECT_EQ(putIntoQueryString(&buf, "long", std::string(4901, 'x').c_str(), &size, &freeBytes), 0);
    EXPECT_EQ(before, buf);
    freeBytes = -1;
    EXPECT_EQ(putIntoQueryString(&buf, "k", "v", &size, &freeBytes), 0);
    free(buf);
}

TEST(CheckQueryInfo, LimitsInOrder) {
    std::string s39(39, 'c'), s40(40, 'c'), u511(511, 'u'), u512(512, 'u'), j512(512, 'j'), j513(513, 'j'),
        q60(60, 'q'), q61(61, 'q'), t4096(4096, 't'), t4097(4097, 't');
    struct Case {
        char *queryInfo::*field;
        const std::string *value;
        int want;
    } cases[] = {
        {&queryInfo::userName, &u511, 0},
        {&queryInfo::userName, &u512, 16},
        {&queryInfo::jobName, &j512, 0},
        {&queryInfo::jobName, &j513, 42},
        {&queryInfo::queueName, &q60, 0},
        {&queryInfo::queueName, &q61, 18},
        {&queryInfo::appName, &q60, 0},
        {&queryInfo::appName, &q61, 255},
        {&queryInfo::projectName, &t4096, 0},
        {&queryInfo::serviceClassName, &t4097, 35},
        {&queryInfo::jobDescription, &t4097, 410},
        {&queryInfo::hostName, &t4097, 0},
    };
    for (const Case &c : cases) {
        queryInfo info{};
        std::string v = *c.value;
        info.*c.field = v.data();
        EXPECT_EQ(checkQueryInfo(&info), c.want) << c.value->size();
    }
    EXPECT_EQ(checkQueryInfo(nullptr), 35);
    queryInfo info{};
    char *names[] = {s39.data(), s40.data()};
    info.sourceClusterName = names;
    info.jobListNum = 1;
    EXPECT_EQ(checkQueryInfo(&info), 0);
    info.jobListNum = 2;
    EXPECT_EQ(checkQueryInfo(&info), 83);
}

}  // namespace
