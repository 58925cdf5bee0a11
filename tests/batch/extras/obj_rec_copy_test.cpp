// Release and copy of host and queue records and information requests.
#include "batch/extras/obj_rec_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/batch/objmsg/queue_wire.h"
#include "tests/support/xdr_bytes.h"

namespace {

char **names(int n) {
    char **a = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
    for (int i = 0; i < n; i++) a[i] = strdup("n");
    return a;
}

// Under the sanitizers a name left behind is a leak and one freed twice a fault.
TEST(InfoReqRelease, ExtraNamesFollowTheCounted) {
    infoReq both{0x180, 2, names(4), strdup("r")};
    freeInfoReq(&both);
    EXPECT_EQ(both.names, nullptr);
    EXPECT_EQ(both.numNames, 0);
    EXPECT_EQ(both.resReq, nullptr);
    infoReq second{0x100, 1, names(2), nullptr};
    freeInfoReq(&second);
    EXPECT_EQ(second.names, nullptr);
    freeInfoReq(nullptr);
}

TEST(HostCopy, DeepCopyAndIncompleteSources) {
    int32_t bits[] = {5};
    float loads[] = {1, 2, 3};
    hostInfoEnt src{};
    src.host = const_cast<char *>("h1");
    src.status = 4;
    src.schedBusy = bits;
    src.stopBusy = bits;
    src.numLoadIndices = 3;
    src.loads = src.loadSched = src.loadStop = src.realLoads = loads;
    src.maxJobs = 8;
    src.reportedValues[4] = 2.5f;
    src.hostMessage = nullptr;
    hostInfoEnt d{};
    ASSERT_EQ(copyHostInfoEnt(&d, &src), 0);
    EXPECT_STREQ(d.host, "h1");
    EXPECT_NE(d.loads, loads);
    EXPECT_EQ(d.realLoads[2], 3.0f);
    EXPECT_EQ(d.schedBusy[0], 5);
    EXPECT_EQ(d.maxJobs, 8);
    EXPECT_EQ(d.reportedValues[4], 2.5f);
    EXPECT_STREQ(d.windows, "");
    EXPECT_STREQ(d.hostMessage, "");
    freeHostInfoEnt(&d);
    EXPECT_EQ(d.host, nullptr);
    EXPECT_EQ(d.loads, nullptr);

    // Without load indices the copy is incomplete but keeps its texts.
    hostInfoEnt none{};
    none.host = const_cast<char *>("h2");
    hostInfoEnt c{};
    EXPECT_EQ(copyHostInfoEnt(&c, &none), -1);
    EXPECT_STREQ(c.host, "h2");
    EXPECT_STREQ(c.windows, "");
    EXPECT_STREQ(c.hostMessage, "");
    freeHostInfoEnt(&c);
    EXPECT_EQ(copyHostInfoEnt(nullptr, &none), -1);

    hostDataReply reply{};
    reply.numHosts = 1;
    reply.hosts = static_cast<hostInfoEnt *>(calloc(1, sizeof(hostInfoEnt)));
    ASSERT_EQ(copyHostInfoEnt(&reply.hosts[0], &src), 0);
    freeHostDataReply(&reply);
    EXPECT_EQ(reply.hosts, nullptr);
    EXPECT_EQ(reply.numHosts, 0);
}


// ---- Queues ----

// A decoded reply of one fair-share queue with one share account and one
// priority factor: the richest source at hand.
queueInfoReply decodedQueues() {
    queuewire::QueueSpec spec;
    queueInfoReply r{};
    VQDHeader h = vqtest::header(27);
    EXPECT_TRUE(vqtest::decode(queuewire::reply({spec}, spec.nIdx).b,
                               [&](XDR *x) { return xdr_queueInfoReply(x, &r, &h); }));
    return r;
}

TEST(QueueCopy, LeadingMembersAndFourLaterKeysAreCopied) {
    queueInfoReply r = decodedQueues();
    ASSERT_EQ(r.numQueues, 1);
    const queueInfoEnt &s = r.queues[0];
    ASSERT_EQ(s.numShareAccts, 1);
    ASSERT_EQ(s.numApsFactors, 1);

    queueInfoEnt d{};
    char keepRsv[] = "rsv", keepOther[] = "other";
    d.resRsvLimit = keepRsv;
    d.otherStr = keepOther;
    d.preemptDelay = 42;
    d.fwdPendJobFactor = 1.5f;
    d.hostLimitPerJob = 9;
    ASSERT_EQ(copyQueueInfoEnt(&d, &s), 0);
    EXPECT_STREQ(d.name, s.name);
    EXPECT_NE(d.name, s.name);
    EXPECT_STREQ(d.terminateActCmd, s.terminateActCmd);
    EXPECT_STREQ(d.exclusiveCuName, s.exclusiveCuName);
    EXPECT_EQ(d.limits[11], s.limits[11]);
    EXPECT_EQ(d.sigMap[24], s.sigMap[24]);
    ASSERT_NE(d.loadStop, nullptr);
    EXPECT_NE(d.loadStop, s.loadStop);
    EXPECT_EQ(d.loadStop[1], s.loadStop[1]);
    ASSERT_NE(d.shareAccts, nullptr);
    EXPECT_STREQ(d.shareAccts[0].path, s.shareAccts[0].path);
    EXPECT_EQ(d.shareAccts[0].otherCount, s.shareAccts[0].otherCount);
    EXPECT_EQ(d.shareAccts[0].adjust, 0.0f);  // the last three values are not copied
    EXPECT_EQ(d.shareAccts[0].otherCount2, 0);
    EXPECT_STREQ(d.apsFactors[0].name, s.apsFactors[0].name);
    EXPECT_STREQ(d.apsLongNameMaps[0].value, s.apsLongNameMaps[0].value);
    EXPECT_EQ(d.imptSlotBklg, s.imptSlotBklg);
    EXPECT_STREQ(d.successExitValues, s.successExitValues);
    EXPECT_STREQ(d.networkReq, s.networkReq);
    EXPECT_EQ(d.maxProtocolInstances, s.maxProtocolInstances);
    // Everything else after exclusiveCuName keeps what the destination held.
    EXPECT_EQ(d.resRsvLimit, keepRsv);
    EXPECT_EQ(d.otherStr, keepOther);
    EXPECT_EQ(d.preemptDelay, 42);
    EXPECT_EQ(d.fwdPendJobFactor, 1.5f);
    EXPECT_EQ(d.hostLimitPerJob, 9);

    // A reply of the caller's own: the copy released through the reply.
    queueInfoReply own{};
    own.numQueues = 1;
    own.queues = static_cast<queueInfoEnt *>(calloc(1, sizeof(queueInfoEnt)));
    *own.queues = d;  // the copy's texts and lists now belong to the reply
    own.queues[0].resRsvLimit = nullptr;  // left by the release: the maker's
    own.queues[0].otherStr = nullptr;
    freeCompleteQueueInfoReply(&own);  // ASan: every copied text and list freed
    EXPECT_EQ(own.queues, nullptr);
    EXPECT_EQ(own.numQueues, 0);
    freeCompleteQueueInfoReply(&r);
}

TEST(QueueCopy, ReleaseNullsAndLeavesTheMakersTexts) {
    queueInfoReply r = decodedQueues();
    queueInfoEnt d{};
    char keepRsv[] = "rsv";
    d.resRsvLimit = keepRsv;
    ASSERT_EQ(copyQueueInfoEnt(&d, &r.queues[0]), 0);
    freeQueueInfoEnt(&d);
    EXPECT_EQ(d.name, nullptr);
    EXPECT_EQ(d.exclusiveCuName, nullptr);
    EXPECT_EQ(d.networkReq, nullptr);
    EXPECT_EQ(d.loadSched, nullptr);
    EXPECT_EQ(d.shareAccts, nullptr);
    EXPECT_EQ(d.numShareAccts, 0);
    EXPECT_EQ(d.apsFactors, nullptr);
    EXPECT_EQ(d.numApsFactors, 0);
    EXPECT_EQ(d.resRsvLimit, keepRsv);
    freeQueueInfoEnt(&d);  // a second release frees nothing
    freeQueueInfoEnt(nullptr);
    EXPECT_EQ(copyQueueInfoEnt(nullptr, &r.queues[0]), -1);

    // The decoded reply's records are the library's: released through the
    // reply's free direction, and the next decode works on fresh storage.
    freeCompleteQueueInfoReply(&r);
    EXPECT_EQ(r.queues, nullptr);
    EXPECT_EQ(r.numQueues, 0);
    queueInfoReply again = decodedQueues();
    EXPECT_EQ(again.numQueues, 1);
    freeCompleteQueueInfoReply(&again);
    freeCompleteQueueInfoReply(nullptr);
}

TEST(QueueCopy, SmallRecordHelpers) {
    shareAcctInfoEnt accts[] = {{nullptr, 1, 2.0f, 3, 4.0f, 5, 6, 7, 8.0f, 9.0f, 10}};
    shareAcctInfoEnt *a = copyShareAcctInfoEnt(1, accts);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a[0].path, "");
    EXPECT_EQ(a[0].runTime, 6);
    EXPECT_EQ(a[0].otherCount, 7);
    EXPECT_EQ(a[0].adjust, 0.0f);
    EXPECT_EQ(a[0].otherValue, 0.0f);
    EXPECT_EQ(a[0].otherCount2, 0);
    freeShareAcctInfoEnt(&a[0]);
    EXPECT_EQ(a[0].path, nullptr);
    free(a);
    EXPECT_EQ(copyShareAcctInfoEnt(0, accts), nullptr);
    EXPECT_EQ(copyApsFactorInfo(1, nullptr), nullptr);
    apsFactorMap maps[] = {{const_cast<char *>("k"), nullptr}};
    apsFactorMap *m = copyApsFactorMap(1, maps);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m[0].value, "");
    freeApsFactorMap(&m[0]);
    EXPECT_EQ(m[0].key, nullptr);
    free(m);
    freeApsFactorInfo(nullptr);
    freeApsLongNameMap(nullptr);
}

}  // namespace
