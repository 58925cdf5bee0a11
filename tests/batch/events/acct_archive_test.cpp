// The accounting archive request against the loopback test master: the
// request is a header and the caller's block and nothing more, the reply
// code is the answer, and a refusal is never sent again.
#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"
#include "batch/events/acct_archive.h"
#include "tests/batch/core/batchcall_env.h"

namespace {

using bctest::handshakeBlock;

class AcctArchive : public bctest::MasterTest {};

TEST_F(AcctArchive, SendsHeaderAndBlockOnlyAndDropsTheReplyBody) {
    // A reply body the call must not look at.
    startMaster(handshakeBlock() + "request\nreply " + bctest::hdrHex(0, 8) + " de ad be ef 00 00 00 01\n");
    vqberrno = 99;
    EXPECT_EQ(vqb_archiveAcct(), 0);
    EXPECT_EQ(vqberrno, 0);
    const vqtest::Bytes auth = bctest::plainAuth();
    // Code 50, version 27, length = the block's size, no body.
    EXPECT_EQ(bctest::requestAfterHandshake(hubd),
              vqtest::cat({vqtest::hexBytes("0032 0000 1b00 0000"),
                           vqtest::Wire().w(static_cast<uint32_t>(auth.size())).w(0).b, auth}));
}

TEST_F(AcctArchive, RefusalsAreTheReplyCodeAndAreNotRetried) {
    struct Case {
        int code;
        int errnoAfter;
    } cases[] = {{0xffff, -1}, {230, 230}, {381, 381}};
    std::string script;
    for (const Case &c : cases) script += handshakeBlock() + "request\nreply " + bctest::hdrHex(c.code) + "\n";
    startMaster(script);
    for (const Case &c : cases) {
        EXPECT_EQ(vqb_archiveAcct(), -1) << c.code;
        EXPECT_EQ(vqberrno, c.errnoAfter) << c.code;
    }
    // One handshake and one request per call: nothing was tried twice.
    hubd.stop();
    EXPECT_EQ(hubd.requests().size(), 2 * std::size(cases));
}

}  // namespace
