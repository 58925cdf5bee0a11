// The debug, diagnose and status requests against the loopback test master:
// request codes and request bodies written by hand, reply codes turned into
// the batch error number, and the checks made before anything is sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/core/batch_errno.h"
#include "batch/extras/debug_req.h"
#include "batch/extras/hbd_status.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/test_support.h"
#include "tests/support/xdr_bytes.h"

using bctest::handshakeBlock;
using bctest::replyBlock;

namespace {

using vqtest::Bytes;
using vqtest::Wire;

class DaemonRequests : public bctest::MasterTest {
protected:
    // The last request the test master received.
    Bytes lastRequest() {
        hubd.stop();
        auto reqs = hubd.requests();
        EXPECT_FALSE(reqs.empty());
        if (reqs.empty()) return {};
        const auto &b = reqs.back().bytes;
        return Bytes(b.begin(), b.end());
    }
    static bool endsWith(const Bytes &all, const Bytes &tail) {
        return all.size() >= tail.size() && std::equal(tail.begin(), tail.end(), all.end() - tail.size());
    }
    static int code(const Bytes &req) { return req.size() >= 2 ? (req[0] << 8) | req[1] : -1; }
};

TEST_F(DaemonRequests, MasterDebugCarriesTheRequestAndTakesTheReplyCode) {
    startMaster(handshakeBlock() + replyBlock(0) + handshakeBlock() + replyBlock(35));
    const std::string host(254, 'h');
    debugReq req{};
    req.opCode = DEBUG_HBD_DEBUG;
    req.level = 2;
    req.logClass = 0x30;
    req.options = 0;
    snprintf(req.logFileName, sizeof req.logFileName, "dbg.log");
    req.logClass2 = const_cast<char *>("LC_EXEC LC_COMM");
    ASSERT_EQ(vqb_debugReq(&req, host.c_str()), 0) << vqberrno;
    // A reply with a non-zero code.
    EXPECT_EQ(vqb_debugReq(&req, nullptr), -1);
    EXPECT_EQ(vqberrno, 35);
    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 4u);
    Bytes first(reqs[1].bytes.begin(), reqs[1].bytes.end());
    EXPECT_EQ(code(first), 29);
    Bytes body = Wire().w(1).w(2).w(0x30).w(0).s(host).s("dbg.log").s("LC_EXEC LC_COMM").b;
    EXPECT_TRUE(endsWith(first, body)) << vqtest::hexText(std::vector<uint8_t>(first.begin(), first.end()));
}

TEST_F(DaemonRequests, RefusedBeforeSending) {
    startMaster("");
    debugReq req{};
    req.opCode = DEBUG_HBD_DEBUG;
    vqberrno = 0;
    EXPECT_EQ(vqb_debugReq(&req, std::string(255, 'h').c_str()), -1);
    EXPECT_EQ(vqberrno, 35);
    req.opCode = DEBUG_GRL_DEBUG;
    EXPECT_EQ(vqb_debugReq(&req, nullptr), -1);
    EXPECT_EQ(vqberrno, VQBE_NOT_GRL_CLUSTER);

    diagnoseQueryReq q{};
    q.fileName = strdup("dir/sub\\file");
    EXPECT_EQ(vqb_diagnoseQuery(&q), -1);
    EXPECT_EQ(vqberrno, VQBE_DIAG_FILE);
    ASSERT_NE(q.fileName, nullptr);
    EXPECT_STREQ(q.fileName, "dir/sub\\file");
    free(q.fileName);
    q = diagnoseQueryReq{};
    q.duration = -1;
    EXPECT_EQ(vqb_diagnoseQuery(&q), -1);
    EXPECT_EQ(vqberrno, VQBE_DIAG_DURATION);
    EXPECT_EQ(q.fileName, nullptr);
    hubd.stop();
    EXPECT_TRUE(hubd.requests().empty());
}

TEST_F(DaemonRequests, DiagnoseJobsSendsCountAndIds) {
    startMaster(handshakeBlock() + replyBlock(0));
    int64_t ids[] = {(int64_t{3} << 32) | 7, 9};
    diagnoseJobReq req{2, ids};
    ASSERT_EQ(vqb_diagnosejob(&req), 0) << vqberrno;
    Bytes got = lastRequest();
    EXPECT_EQ(code(got), 99);
    // Each id as its job number, then its array index.
    EXPECT_TRUE(endsWith(got, Wire().w(2).w(7).w(3).w(9).w(0).b))
        << vqtest::hexText(std::vector<uint8_t>(got.begin(), got.end()));
}

// A key/value list as the master sends it.
Bytes statusBody() {
    auto entry = [](const char *k, const char *v) { return Wire().w(1).s(k).s(v).b; };
    return Wire()
        .w(3)
        .s("t")
        .elem(entry("Total number of hosts", "12"))
        .elem(entry("Number of ok hosts", "3"))
        .elem(entry("Last boot time", "x"))
        .b;
}

TEST_F(DaemonRequests, StatusFillsMatchingKeysOnly) {
    Bytes body = statusBody();
    startMaster(handshakeBlock() + replyBlock(0,
                                              vqtest::hexText(std::vector<uint8_t>(body.begin(), body.end())),
                                              static_cast<unsigned>(body.size())));
    hbdStatusInfo info{};
    info.numOkHosts = 77;
    info.lastBootTime = 5;
    ASSERT_EQ(vqb_gethbdstatus(&info), 0);
    EXPECT_EQ(info.numHosts, 12);
    EXPECT_EQ(info.numOkHosts, 77);
    EXPECT_EQ(info.lastBootTime, 0);
    EXPECT_EQ(info.numVcVmContainers, -1);
    EXPECT_EQ(code(lastRequest()), 142);
}

TEST_F(DaemonRequests, StatusFailurePrintsAndKeepsTheRecord) {
    startMaster(handshakeBlock() + replyBlock(28));
    hbdStatusInfo info{};
    info.numHosts = 4;
    vqtest::CaptureFd err(2);
    EXPECT_EQ(vqb_gethbdstatus(&info), -1);
    EXPECT_EQ(err.text(), "Cannot get status information from VQD.\n");
    EXPECT_EQ(info.numHosts, 4);
}

}  // namespace
