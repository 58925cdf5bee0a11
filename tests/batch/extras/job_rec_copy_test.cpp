// Job-array index expressions of job names, and the deep copy and release of
// submission records.
#include "batch/extras/job_rec_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "batch/core/submit_ext.h"

namespace {

int elements(const idxList *l) {
    int n = 0;
    for (; l != nullptr; l = l->next) n += (l->end - l->start) / l->step + 1;
    return n;
}

TEST(JobArrayIndex, Table) {
    const struct {
        const char *name;
        int max;
        bool list;
        int err;
        int elements;
        int limit;
    } cases[] = {
        {"job[1-10:3]", 1000, true, 0, 4, 4},
        {"job[1-10]", 1000, true, 0, 10, 10},
        {"job[1-10]%2", 1000, true, 0, 10, 2},
        {"job", 1000, false, 0, 0, -7},
        {"job[1-]", 1000, false, 294, 0, -7},
        {"dir/a[1/job", 1000, false, 0, 0, -7},
        {"job[1-10]", 5, false, 135, 0, 10},
        {"job[x]", 1000, false, 42, 0, 2147483647},
        {"job[1-2\xe9]", 1000, false, 134, 0, -7},
        // Wide ranges: counted without wrapping, so the maximum still holds.
        {"job[1-2000000000,1-2000000000]", 1000, false, 135, 0, 2147483647},
    };
    for (const auto &c : cases) {
        int err = -1, limit = -7;
        idxList *l = my_parseJobArrayIndex(c.name, &err, &limit, c.max);
        EXPECT_EQ(l != nullptr, c.list) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        EXPECT_EQ(limit, c.limit) << c.name;
        if (l != nullptr) {
            EXPECT_EQ(elements(l), c.elements) << c.name;
        }
        freeIdxList(l);
    }
    int err = -1, limit = 0;
    idxList *l = my_parseJobArrayIndex("job[1-10:3]", &err, &limit, 1000);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->start, 1);
    EXPECT_EQ(l->end, 10);
    EXPECT_EQ(l->step, 3);
    freeIdxList(l);
}

TEST(SubmitCopy, DeepCopyAndRelease) {
    submit src;
    initSubmit(&src);
    src.options = 5;
    src.jobName = const_cast<char *>("j");
    char *hosts[] = {const_cast<char *>("h1"), const_cast<char *>("h2")};
    src.numAskedHosts = 2;
    src.askedHosts = hosts;
    xferFile xf[] = {{const_cast<char *>("a"), nullptr, 1}};
    src.nxf = 1;
    src.xf = xf;
    armCorrelator corr{};
    corr.bytes[1] = 4;  // a length below 256: the first byte is 0
    corr.bytes[2] = 'x';
    src.correlator = &corr;
    src.options4 = 0x40;
    src.outdir = const_cast<char *>("/out");
    src.fid = const_cast<char *>("f");
    char *clusters[] = {const_cast<char *>("c")};
    src.numAskedClusters = 1;
    src.askedClusters = clusters;
    src.network = nullptr;
    src.vcTmpls = nullptr;
    submit_ext *ext = nullptr;
    add_pair2submit_ext(&ext, 7, "v");
    src.submitExt = ext;

    submit dst{};
    char keep[] = "keep";
    dst.vcTmpls = keep;
    copySubmit(&dst, &src);
    EXPECT_EQ(dst.options, 5u);
    EXPECT_STREQ(dst.jobName, "j");
    EXPECT_NE(dst.jobName, src.jobName);
    EXPECT_STREQ(dst.queue, "");  // a null source becomes ""
    ASSERT_EQ(dst.numAskedHosts, 2);
    EXPECT_STREQ(dst.askedHosts[1], "h2");
    ASSERT_NE(dst.xf, nullptr);
    EXPECT_STREQ(dst.xf[0].execFn, "");
    ASSERT_NE(dst.correlator, nullptr);
    EXPECT_EQ(memcmp(dst.correlator, &corr, sizeof corr), 0);
    EXPECT_STREQ(dst.network, "");
    EXPECT_EQ(dst.vcTmpls, keep);
    EXPECT_EQ(dst.options4, 0u);
    EXPECT_EQ(dst.outdir, nullptr);
    EXPECT_EQ(dst.fid, nullptr);
    EXPECT_EQ(dst.askedClusters, nullptr);
    ASSERT_NE(dst.submitExt, nullptr);
    EXPECT_STREQ(get_pairFromSubmit_ext(dst.submitExt, 7), "v");

    dst.vcTmpls = nullptr;
    freeSubmitCopy_(&dst);
    EXPECT_EQ(dst.jobName, nullptr);
    EXPECT_EQ(dst.askedHosts, nullptr);
    EXPECT_EQ(dst.numAskedHosts, 0);
    EXPECT_EQ(dst.xf, nullptr);
    EXPECT_EQ(dst.correlator, nullptr);
    EXPECT_EQ(dst.submitExt, nullptr);
    EXPECT_EQ(dst.network, nullptr);
    freeSubmit(&dst);  // a second release frees nothing
    freeSubmitExt(&ext);
}

TEST(ArrayHelpers, NullForNothing) {
    int32_t ints[] = {1, 2};
    EXPECT_EQ(copyIntArray(0, ints), nullptr);
    EXPECT_EQ(copyIntArray(2, nullptr), nullptr);
    int32_t *c = copyIntArray(2, ints);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[1], 2);
    free(c);
    char *texts[] = {nullptr, const_cast<char *>("t")};
    char **s = copyStringArray(2, texts);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s[0], "");
    EXPECT_STREQ(s[1], "t");
    free(s[0]);
    free(s[1]);
    free(s);
    EXPECT_EQ(copyXF(-1, nullptr), nullptr);
}

TEST(SmallRecords, CopiesOwnTheirListsAndReleasesNullThem) {
    pidInfo pids[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    int32_t groups[] = {9};
    jRusage ru{10, 20, 30, 40, 2, pids, 1, groups, 3};
    jRusage copy{};
    copyJRusage(&copy, &ru);
    ASSERT_NE(copy.pidInfo, nullptr);
    EXPECT_NE(copy.pidInfo, pids);
    EXPECT_EQ(copy.pidInfo[1].pgid, 7);
    EXPECT_EQ(copy.pgid[0], 9);
    EXPECT_EQ(copy.nthreads, 3);
    freeJRusage(&copy);
    EXPECT_EQ(copy.pidInfo, nullptr);
    EXPECT_EQ(copy.npids, 0);
    EXPECT_EQ(copy.npgids, 0);
    EXPECT_EQ(copy.mem, 10);

    float values[] = {1.5f, 2.5f};
    reserveItem items[] = {{const_cast<char *>("slots"), 2, values, 1}, {nullptr, 0, nullptr, 0}};
    reserveItem *ri = copyReserveItemArray(2, items);
    ASSERT_NE(ri, nullptr);
    EXPECT_STREQ(ri[0].resName, "slots");
    EXPECT_EQ(ri[0].values[1], 2.5f);
    EXPECT_STREQ(ri[1].resName, "");
    EXPECT_EQ(ri[1].values, nullptr);
    for (int i = 0; i < 2; i++) freeReserveItem(&ri[i]);
    EXPECT_EQ(ri[0].resName, nullptr);
    free(ri);

    jobExternalMsgReply m{};
    m.msgIdx = 2;
    m.desc = const_cast<char *>("d");
    jobExternalMsgReply *msgs[] = {&m, nullptr};
    jobExternalMsgReply **mc = copyExternalMsgReply(2, msgs);
    ASSERT_NE(mc, nullptr);
    ASSERT_NE(mc[0], nullptr);
    EXPECT_EQ(mc[0]->msgIdx, 2);
    EXPECT_STREQ(mc[0]->userName, "");
    EXPECT_EQ(mc[1], nullptr);
    freeJobExternalMsgReply(mc[0]);
    EXPECT_EQ(mc[0]->desc, nullptr);
    free(mc[0]);
    free(mc);

    lenData block{3, static_cast<char *>(malloc(3))};
    freeLenData(&block);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.len, 3);
}

}  // namespace
