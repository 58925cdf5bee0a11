// Forced job start and the per-queue scheduler information against the
// loopback test daemons: the information daemon names the cluster and the
// master, a test hubd records what arrives. Request bytes are checked
// against header, authentication block and body written by hand.
#include "batch/core/run_job.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

using bctest::BatchEnv;
using bctest::handshakeBlock;
using bctest::hdrHex;
using bctest::kHandshakeHex;
using bctest::replyBlock;
using vqtest::hexBytes;
using vqtest::hexText;

namespace {

using vqtest::Bytes;
using vqtest::Wire;

class RunJob : public bctest::MasterTest {
protected:
    void start(const std::string &hubdScript) { startMaster(hubdScript); }

    // What the test hubd received: the handshake (when expected), then one request.
    Bytes lastRequest(bool handshake = true) {
        hubd.stop();
        auto reqs = hubd.requests();
        const size_t want = handshake ? 2 : 1;
        EXPECT_EQ(reqs.size(), want);
        if (reqs.size() < want) return {};
        if (handshake) {
            EXPECT_EQ(reqs[0].bytes, hexBytes(kHandshakeHex));
        }
        return reqs.back().bytes;
    }
};

TEST(RunJobArgs, RefusedBeforeAnythingIsSent) {
    char h[] = "hA";
    char *hosts[] = {h};
    int32_t badSlots[] = {-1};
    struct Case {
        const char *what;
        runJobReq req;
    } cases[] = {
        {"no hosts", {5, 0, hosts, 0, nullptr}},
        {"no host array", {5, 1, nullptr, 0, nullptr}},
        {"negative job id", {-1, 1, hosts, 0, nullptr}},
        {"options without a mode", {5, 1, hosts, 0x4, nullptr}},
        {"negative slot count", {5, 1, hosts, 1, badSlots}},
    };
    for (Case &c : cases) {
        vqberrno = 0;
        EXPECT_EQ(vqb_runjob(&c.req), -1) << c.what;
        EXPECT_EQ(vqberrno, 35) << c.what;
    }
    EXPECT_EQ(vqb_runjob(nullptr), -1);
    EXPECT_EQ(getjobinfo4queues(nullptr, nullptr), -1);
}

TEST_F(RunJob, ForcedStartGoesToTheMasterWithCode37) {
    start(handshakeBlock() + replyBlock(0));
    char h1[] = "hA", h2[] = "hB";
    char *hosts[] = {h1, h2};
    int32_t slots[] = {0, 4};
    runJobReq req{(int64_t{2} << 32) | 1234, 2, hosts, 0, slots};
    ASSERT_EQ(vqb_runjob(&req), 0) << vqb_sysmsg();
    EXPECT_EQ(req.options, 1);  // the normal mode is set in the caller's record
    const Bytes body = Wire().w(2).w(1234).w(1).s("hA").s("hB#4").w(2).b;
    const Bytes want = bctest::request(37, body);
    EXPECT_EQ(hexText(lastRequest()), hexText(want));
}

TEST_F(RunJob, RefusalBecomesTheBatchError) {
    start(handshakeBlock() + replyBlock(4));
    char h[] = "hA";
    char *hosts[] = {h};
    runJobReq req{9, 1, hosts, RUNJOB_OPT_NOSTOP, nullptr};
    EXPECT_EQ(vqb_runjob(&req), -1);
    EXPECT_EQ(vqberrno, 4);
    EXPECT_EQ(req.options, RUNJOB_OPT_NOSTOP);
}

TEST_F(RunJob, SchedulerInformationOfQueues) {
    // Entry: job number, index, value1, time, usage (four values, no
    // processes, no groups), value2.
    const Bytes entry = Wire().w(77).w(1).w(5).w(1000).w(1).w(2).w(3).w(4).w(0).w(0).w(9).b;
    const Bytes replyBody = Wire().w(1).elem(entry).b;
    start(handshakeBlock() + replyBlock(0, hexText(replyBody), static_cast<unsigned>(replyBody.size())) +
          handshakeBlock() + replyBlock(18));
    char q[] = "normal";
    char *queues[] = {q};
    jobExtschInfoReq req{1, queues};
    jobExtschInfoReply reply{};
    ASSERT_EQ(getjobinfo4queues(&req, &reply), 0) << vqb_sysmsg();
    ASSERT_EQ(reply.numEnts, 1);
    EXPECT_EQ(reply.ents[0]->jobId, (int64_t{1} << 32) | 77);
    EXPECT_EQ(reply.ents[0]->rusage.stime, 4);
    EXPECT_EQ(reply.ents[0]->value2, 9);
    free_jobExtschInfoReply(&reply);

    EXPECT_EQ(getjobinfo4queues(&req, &reply), -5);
    EXPECT_EQ(vqberrno, 18);
    EXPECT_EQ(reply.numEnts, 0);

    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_GE(reqs.size(), 2u);
    // No authentication block: the header, then the queue list.
    const Bytes body = Wire().w(1).elem(Wire().s("normal")).b;
    EXPECT_EQ(hexText(reqs[1].bytes),
              hexText(vqtest::cat({hexBytes(hdrHex(80, static_cast<unsigned>(body.size()))), body})));
}

}  // namespace
