#include "batch/extras/affinity_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/extras/affinity_string.h"
#include "tests/support/log_record.h"

namespace {

AffinityJobData *parse(const char *text) {
    std::string buf = text;
    return parseAffinityAllocField(buf.data());
}

std::string print(const AffinityJobData *t) {
    char *s = convertAffinityAlloc2Str(t);
    std::string out = s != nullptr ? s : "<null>";
    free(s);
    return out;
}

void release(AffinityJobData *t) {
    freeupAffinityJobData(t);
    free(t);
}

TEST(AffinityCopy, DeepCopyKeepsNullEntriesAndSharesHostRef) {
    AffinityJobData *src = parse("{}{c;1;[1.00;h(0;/0:c:o:1;)(2;/1/2,/3:t:s:4;/5:n:o:6;)]}");
    ASSERT_NE(src, nullptr);
    int marker = 0;
    src->resReqs[1]->hosts[0].hostRef = &marker;
    src->resReqs[1]->hosts[0].tasks[0].auxCount = 3;
    src->resReqs[1]->hosts[0].tasks[0].auxData = malloc(8);
    AffinityJobData *copy = dupAffinityJobData(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->resReqs[0], nullptr);
    const AffinityHostData &h = copy->resReqs[1]->hosts[0];
    EXPECT_EQ(h.hostRef, &marker);
    EXPECT_NE(h.hostName, src->resReqs[1]->hosts[0].hostName);
    EXPECT_EQ(h.tasks[0].auxCount, 3);
    EXPECT_EQ(h.tasks[0].auxData, nullptr);
    EXPECT_NE(h.tasks[1].subtasks[0].pus[0].ids, src->resReqs[1]->hosts[0].tasks[1].subtasks[0].pus[0].ids);
    EXPECT_EQ(print(copy), print(src));
    release(src);
    EXPECT_EQ(print(copy), "{}{c;1;[1.00;h(0;/0:c:o:1;)(2;/1/2,/3:t:s:4;/5:n:o:6;)]}");
    release(copy);
}

TEST(AffinityCopy, NoCopyCases) {
    vqtest::SyslogRecorder rec;
    EXPECT_EQ(dupAffinityJobData(nullptr), nullptr);
    AffinityJobData empty{};
    EXPECT_EQ(dupAffinityJobData(&empty), nullptr);
    EXPECT_EQ(dupAffinityTaskData(0, nullptr), nullptr);
    EXPECT_TRUE(vqtest::syslogSent().empty());

    // A host without tasks fails its entry's copy, and the whole tree's.
    AffinityJobData *src = parse("{c;1;[1.00;h(0;/0:c:o:1;)]}");
    ASSERT_NE(src, nullptr);
    AffinityHostData &host = src->resReqs[0]->hosts[0];
    freeupAffinityHostData(&host);
    EXPECT_EQ(dupAffinityJobData(src), nullptr);
    EXPECT_TRUE(rec.has("dupAffinityResReqData: calloc() failed"));
    release(src);
}

TEST(AffinityCopy, ReleaseIsRepeatable) {
    AffinityJobData *t = parse("{c;1;[1.00;h(0;/0:c:o:1;)]}");
    ASSERT_NE(t, nullptr);
    AffinityHostData &host = t->resReqs[0]->hosts[0];
    AffinityTaskData &task = host.tasks[0];
    AffinitySubtaskData &sub = task.subtasks[0];
    freeupAffinitySubtaskData(&sub);
    EXPECT_EQ(sub.pus, nullptr);
    EXPECT_EQ(sub.numPUs, 0);
    freeupAffinitySubtaskData(&sub);
    freeupAffinityTaskData(&task);
    EXPECT_EQ(task.subtasks, nullptr);
    EXPECT_EQ(task.numSubtasks, 0);
    freeupAffinityTaskData(&task);
    freeupAffinityHostData(&host);
    EXPECT_EQ(host.hostName, nullptr);
    EXPECT_EQ(host.numTasks, 0);
    freeupAffinityHostData(&host);
    freeupAffinityJobData(t);
    EXPECT_EQ(t->resReqs, nullptr);
    EXPECT_EQ(t->numResReq, 1);
    freeupAffinityJobData(t);
    free(t);
    freeupAffinityJobData(nullptr);
    freeupAffinityResReqData(nullptr);
}

}  // namespace
