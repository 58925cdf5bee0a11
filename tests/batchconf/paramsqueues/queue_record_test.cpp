/*
 * Checks how a queue record is set up and released. The first test fills the record with a byte
 * pattern before initialising it, so a field that was written can be told from one left alone. The
 * second builds heap-held texts and tables by hand, releases the record twice, and passes null
 * last.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "batchconf/paramsqueues/queue_record.h"

TEST(QueueRecord, InitialValuesAreTheUnsetOnes) {
    queueInfoEnt q;
    memset(&q, 0x5a, sizeof q);
    initQueueRecord(&q);
    // The largest int stands for "not set", so a real value has to stay below it.
    EXPECT_EQ(q.priority, 2147483647);
    EXPECT_EQ(q.nice, 32767);
    for (int i = 0; i < QUEUE_LIMIT_COUNT; i++) {
        EXPECT_EQ(q.limits[i], 2147483647) << i;
        EXPECT_EQ(q.defLimits[i], 2147483647) << i;
    }
    for (int v : q.sigMap) EXPECT_EQ(v, 0);
    // A float cannot hold 2147483647, so the unset value of float limits is 2 to the power 31.
    EXPECT_EQ(q.procJobLimit, 2147483648.0f);
    EXPECT_EQ(q.hostReallocWaitTime, 60);
    EXPECT_EQ(q.taskStopGracePeriod, 250);
    for (float f : {q.runTimeFactor, q.cpuTimeFactor, q.runJobFactor, q.histHours, q.committedRunTimeFactor,
                    q.fairshareAdjustmentFactor, q.fwdPendJobFactor})
        EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(q.warningTimePeriod, -1);
    EXPECT_EQ(q.chkpntPeriod, -1);
    EXPECT_EQ(q.usePamCreds, -1);
    EXPECT_EQ(q.maxRschedTime, 0);
    EXPECT_EQ(q.hostLimitPerJob, 2147483647);
    EXPECT_EQ(q.attributes, 0);
    EXPECT_EQ(q.name, nullptr);
    EXPECT_EQ(q.apsFactors, nullptr);
    EXPECT_EQ(q.otherStr, nullptr);
    // Fields only the master's reply fills keep what they held.
    EXPECT_EQ(q.numShareAccts, 0x5a5a5a5a);
    EXPECT_EQ(q.replyInt2, 0x5a5a5a5a);
}

TEST(QueueRecord, FreeReleasesTextsAndFactorsOnceAndLeavesReplyFields) {
    queueInfoEnt q;
    initQueueRecord(&q);
    q.name = strdup("night");
    q.resRsvLimit = strdup("[mem=1]");
    q.loadSched = static_cast<float *>(calloc(3, sizeof(float)));
    q.numApsFactors = 3;
    q.apsFactors = static_cast<apsFactorInfo *>(calloc(3, sizeof(apsFactorInfo)));
    for (int i = 0; i < 3; i++) q.apsFactors[i].name = strdup("MEM");
    // A stack array: freeing it as a reply text would hand free() memory that malloc never
    // returned.
    char reply[] = "kept";
    q.replyStr1 = reply;
    freeQueueRecord(&q);
    EXPECT_EQ(q.name, nullptr);
    EXPECT_EQ(q.resRsvLimit, nullptr);
    EXPECT_EQ(q.loadSched, nullptr);
    EXPECT_EQ(q.apsFactors, nullptr);
    EXPECT_EQ(q.replyStr1, reply);
    freeQueueRecord(&q);  // nothing left: must not free again
    freeQueueRecord(nullptr);
}
