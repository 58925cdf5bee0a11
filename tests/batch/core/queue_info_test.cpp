// The queue query against a test hubd on loopback:
// request bytes are compared with header, authentication block and infoReq
// or cInfoReq bodies written by hand from the field tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/cluster_query.h"
#include "batch/core/queue_info.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

using bctest::handshakeBlock;
using bctest::replyBlock;
using bctest::request;
using vqtest::Bytes;
using vqtest::hexText;
using vqtest::Wire;

namespace {

class InfoQuery : public bctest::MasterTest {
protected:
    // The one request after the handshake.
    Bytes sent() {
        hubd.stop();
        auto reqs = hubd.requests();
        EXPECT_EQ(reqs.size(), 2u);
        return reqs.size() < 2 ? Bytes{} : reqs[1].bytes;
    }
};

// infoReq: options, numNames, names (with the extras), resReq.
Bytes infoBody(uint32_t options, uint32_t numNames, std::initializer_list<std::string> names) {
    Wire w;
    w.w(options).w(numNames);
    for (const std::string &n : names) w.s(n);
    return w.s("").b;
}

TEST_F(InfoQuery, QueueRequestOptionsAndSlots) {
    struct Case {
        int count;
        bool withNames;
        const char *user, *host;
        Bytes body;
    } cases[] = {
        {0, false, nullptr, nullptr, infoBody(0x1, 1, {""})},
        {1, false, nullptr, nullptr, infoBody(0x2, 1, {""})},
        {2, true, "ann", "h1", infoBody(0x180, 2, {"night", "day", "ann", "h1"})},
    };
    std::string script;
    for (size_t i = 0; i < 3; i++) script += handshakeBlock() + replyBlock(20);
    startMaster(script);
    char q1[] = "night", q2[] = "day";
    char *qs[] = {q1, q2};
    for (const Case &c : cases) {
        int n = c.count;
        EXPECT_EQ(vqb_queueinfo(c.withNames ? qs : nullptr, &n, c.host, c.user, 0), nullptr);
        EXPECT_EQ(vqberrno, 20);
        EXPECT_EQ(n, 0);
    }
    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 6u);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(hexText(reqs[2 * i + 1].bytes), hexText(request(6, cases[i].body))) << i;
    free4queueinfo();
}

TEST(QueueArgs, BadCountsAndNamesFailBeforeSending) {
    std::string q255(255, 'q'), u512(512, 'u');
    char ok[] = "normal";
    char *bad[] = {ok, q255.data()};
    int n = 2;
    EXPECT_EQ(vqb_queueinfo(nullptr, &n, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(vqberrno, 35);
    n = -1;
    EXPECT_EQ(vqb_queueinfo(bad, &n, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(vqberrno, 35);
    n = 2;
    EXPECT_EQ(vqb_queueinfo(bad, &n, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(vqberrno, 18);
    EXPECT_EQ(n, 1);
    n = 1;
    EXPECT_EQ(vqb_queueinfo(bad, &n, nullptr, u512.c_str(), 0), nullptr);
    EXPECT_EQ(vqberrno, 16);
    EXPECT_EQ(n, 0);
    free4queueinfo();
}

}  // namespace
