// The batch library's small helpers: limits, usage copies, the job file on a
// connection, host names, NQS names, the built-in resources, number parsers
// and name checks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "batch/core/host_util.h"
#include "batch/core/limit_util.h"
#include "batch/core/value_check.h"
#include "tests/support/peer_fixture.h"

namespace {

TEST(Limits, ConvertOnlyTheSizeLimitsAboveZero) {
    int lim[12] = {2048, 2048, -1, 0, 4096, 1, 2048, 7, 3000, 9, 2048, 11};
    convertRLimit(lim, 1);
    const int toKb[12] = {2048, 2, -1, 0, 4, 0, 2048, 7, 2, 9, 2048, 11};
    for (int i = 0; i < 12; i++) EXPECT_EQ(lim[i], toKb[i]) << i;
    int up[12] = {2, 2, -1, 0, 4, 1, 2, 7, 2, 9, 2, 11};
    convertRLimit(up, 0);
    EXPECT_EQ(up[1], 2048);
    EXPECT_EQ(up[0], 2);
    EXPECT_EQ(up[6], 2);
    EXPECT_EQ(up[8], 2048);
    EXPECT_EQ(up[2], -1);

    int ok[12] = {};
    ok[5] = 2097151;
    EXPECT_EQ(limitIsOk_(ok), 1);
    ok[5] = 2097152;
    EXPECT_EQ(limitIsOk_(ok), 0);
    ok[5] = -1;
    ok[0] = 2097152;  // not a size limit
    EXPECT_EQ(limitIsOk_(ok), 1);
}

TEST(Limits, CopyJUsageIsDeepAndDropsEmptiedArrays) {
    pidInfo pids[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    int32_t pgids[1] = {42};
    jRusage from{10, 20, 30, 40, 2, pids, 1, pgids, 3};
    jRusage to{};
    to.npgids = 1;
    to.pgid = static_cast<int32_t *>(malloc(sizeof(int32_t)));
    copyJUsage(&to, &from);
    EXPECT_EQ(to.mem, 10);
    EXPECT_EQ(to.nthreads, 3);
    ASSERT_EQ(to.npids, 2);
    EXPECT_NE(to.pidInfo, pids);
    EXPECT_EQ(to.pidInfo[1].jobid, 8);
    EXPECT_EQ(to.pgid[0], 42);
    jRusage none{};
    copyJUsage(&to, &none);
    EXPECT_EQ(to.npids, 0);
    EXPECT_EQ(to.pidInfo, nullptr);
    EXPECT_EQ(to.pgid, nullptr);
}

TEST(Limits, JobFileGoesOutBehindItsLength) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    char data[] = "#!/bin/sh\n";
    lenData jf{10, data};
    ASSERT_EQ(sndJobFile_(fds[1], &jf), 0);
    close(fds[1]);
    unsigned char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    ASSERT_EQ(n, 14);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 4), (std::vector<unsigned char>{0, 0, 0, 10}));
    EXPECT_EQ(memcmp(buf + 4, data, 10), 0);
}

TEST(HostNames, OfficialNamesComparisonAndNqs) {
    char *name = generateHostOfficialName("lost_and_found");
    EXPECT_STREQ(name, "lost_and_found");
    free(name);
    // A host part with ':' is not looked up: with a cluster part the given
    // name comes back, without one nothing.
    name = generateHostOfficialName("fe80::1@c1");
    EXPECT_STREQ(name, "fe80::1@c1");
    free(name);
    EXPECT_EQ(generateHostOfficialName("fe80::1"), nullptr);
    EXPECT_EQ(generateHostOfficialName(nullptr), nullptr);

    EXPECT_EQ(cmpHost("hostA", "hostA@c1"), 0);
    EXPECT_NE(cmpHost("hostA@c1", "hostA"), 0);
    EXPECT_EQ(cmpHost("hostA@c1", "hostA@c1"), 0);

    char buf[64];
    const std::string text = "batch@hostA";
    ASSERT_EQ(getNqsHostName(text.c_str(), buf, static_cast<int>(text.size()) + 7), 0);
    EXPECT_STREQ(buf, "nqs://hostA:batch");
    EXPECT_EQ(getNqsHostName(text.c_str(), buf, static_cast<int>(text.size()) + 6), -1);
    EXPECT_EQ(getNqsHostName("batch", buf, sizeof buf), -1);
    EXPECT_EQ(isNqsHostName("nqs://hostA:batch"), 1);
    EXPECT_EQ(isNqsHostName("hostA"), 0);
}

TEST(HostNames, BlockingConnectReachesTheTestDaemon) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start(""));
    int s = BlockingTcpConnect_("127.0.0.1", static_cast<uint16_t>(peer.port()));
    ASSERT_GE(s, 0) << vqerrno;
    close(s);
}

TEST(HostNames, BuiltInResourcesAreAppended) {
    vqInfo info{};
    info.nRes = 1;
    info.resTable = static_cast<resItem *>(calloc(1, sizeof(resItem)));
    strcpy(info.resTable[0].name, "mem");
    addBatchBuiltInResource(&info);
    ASSERT_EQ(info.nRes, 3);
    EXPECT_STREQ(info.resTable[0].name, "mem");
    EXPECT_STREQ(info.resTable[1].name, "slots");
    EXPECT_STREQ(info.resTable[1].description, "Unused slots of host(batch built-in resource)");
    EXPECT_EQ(info.resTable[1].flags, 7);
    EXPECT_STREQ(info.resTable[2].name, "maxslots");
    EXPECT_EQ(info.resTable[2].flags, 261);
    EXPECT_EQ(info.resTable[2].valueKind, 1);
    EXPECT_EQ(info.resTable[2].orderKind, 1);
    free(info.resTable);
}

TEST(Numbers, ParsersAndChecks) {
    EXPECT_EQ(ext_atoi("12"), 12);
    EXPECT_EQ(ext_atoi("12x"), EXT_ATOI_NOT_INT);
    EXPECT_EQ(ext_atoi("99999999999"), EXT_ATOI_NOT_INT);
    EXPECT_EQ(my_atop("50%", 101, -1), 50);
    EXPECT_EQ(my_atop("50", 101, -1), 2147483647);
    EXPECT_EQ(my_atop("50%%", 101, -1), 2147483647);
    EXPECT_EQ(my_atop("101%", 101, -1), 2147483647);
    EXPECT_EQ(my_isfloateq(1.0f, 1.00005f), 1);
    EXPECT_EQ(my_isfloateq(1.0f, 1.0002f), 0);

    for (const char *ok : {"/", "/x/y", "/x"}) EXPECT_EQ(checkJgrpOption(ok), 1) << ok;
    for (const char *bad : {"x/y", "/x/", "/x//y", "/x y", ""}) EXPECT_EQ(checkJgrpOption(bad), 0) << bad;
    EXPECT_EQ(checkJgrpOption(nullptr), 0);
    for (const char *ok : {"job*", "dir/*", "x*/y", "a**"}) EXPECT_EQ(supportJobNamePattern(ok), 0) << ok;
    EXPECT_EQ(supportJobNamePattern("x*y"), -1);
}

TEST(Numbers, OptionWordIsRemovedFromTheVector) {
    char a0[] = "cmd", a1[] = "-a", a2[] = "-l", a3[] = "x";
    char *argv[] = {a0, a1, a2, a3, nullptr};
    int argc = 4;
    EXPECT_EQ(handleMultiCharOptWithoutArg(&argc, argv, "-l"), 1);
    EXPECT_EQ(argc, 3);
    EXPECT_STREQ(argv[2], "x");
    EXPECT_EQ(argv[3], nullptr);
    EXPECT_EQ(handleMultiCharOptWithoutArg(&argc, argv, "cmd"), 0);  // the program name is not looked at
    EXPECT_EQ(handleMultiCharOptWithoutArg(&argc, argv, nullptr), -1);
}

}  // namespace
