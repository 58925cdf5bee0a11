// Release and copy of host records and information requests.
#include "batch/extras/obj_rec_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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

}  // namespace
