#include "batch/core/batch_protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/vq_errno.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

using bctest::BatchEnv;
using bctest::handshakeBlock;
using bctest::hdrHex;
using bctest::replyBlock;
using vqtest::Bytes;
using vqtest::hexBytes;
using vqtest::Wire;

namespace {

// Body of the test requests and replies: one int.
bool_t xdrOneInt(XDR *xdrs, void *rec, VQDHeader *) { return xdr_int(xdrs, static_cast<int *>(rec)); }

// An internal-key block: uid 77, gid 88, the given name, kind 4, key "ab".
void keyBlock(vqdAuth *auth, const char *name) {
    memset(auth, 0, sizeof(*auth));
    auth->uid = 77;
    auth->gid = 88;
    snprintf(auth->userName, sizeof(auth->userName), "%s", name);
    auth->kind = VQD_AUTH_TICKET;
    auth->k.authToken.data = strdup("ab");
    auth->k.authToken.len = 3;
}

// The same block as it must travel.
Bytes keyBlockBytes(const std::string &name) {
    return Wire().w(77).w(88).s(name).w(4).w(3).w(3).add(vqtest::hex("61 62 00 00")).w(2).b;
}

class Exchange : public ::testing::Test {
protected:
    void start(const std::string &script, const std::string &conf = "") {
        NEED_PLUGIN();
        ASSERT_TRUE(peer.start(script));
        env = std::make_unique<BatchEnv>("VQB_HBD_PORT=" + std::to_string(peer.port()) + "\nVQB_NBD_PORT=" +
                                         std::to_string(peer.port()) + "\n" + conf);
        ASSERT_TRUE(env->init());
    }
    vqtest::TestPeer peer;
    std::unique_ptr<BatchEnv> env;
};

}  // namespace

TEST_F(Exchange, ControlRequestLeavesHeaderBlockAndBodyInOrder) {
    start(handshakeBlock() + replyBlock(0));
    if (IsSkipped()) return;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_QUE_CTRL;
    vqdAuth auth;
    keyBlock(&auth, "alice");
    int op = 3;
    EXPECT_EQ(vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &op, xdrOneInt, VQB_CTRL_BODY_ALLOWANCE, nullptr,
                           nullptr, nullptr),
              0)
        << vqb_sysmsg();
    EXPECT_EQ(vqberrno, 0);
    EXPECT_EQ(auth.k.authToken.data, nullptr);  // the credential is released once encoded
    peer.stop();
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    Bytes body = Wire().add(keyBlockBytes("alice")).w(3).b;
    unsigned len = static_cast<unsigned>(body.size());
    EXPECT_EQ(reqs[1].bytes, vqtest::cat({hexBytes(hdrHex(8, len)), body}));
    EXPECT_EQ(len, 44u);
}

TEST_F(Exchange, ReconfigurationCarriesItsOperationInTheReservedField) {
    start(handshakeBlock() + replyBlock(0));
    if (IsSkipped()) return;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_RECONFIG;
    hdr.reserved0 = 2;
    int op = 2;
    EXPECT_EQ(vqbExchange_(VQB_ROUTE_MASTER_DIRECT, nullptr, &hdr, nullptr, &op, xdrOneInt, 4, nullptr, nullptr,
                           nullptr),
              0);
    peer.stop();
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].bytes, hexBytes(hdrHex(9, 4, 0, 2) + " 00000002"));
}

TEST_F(Exchange, HostDaemonRequestHasNoHandshake) {
    start(replyBlock(0));
    if (IsSkipped()) return;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = NBD_RESTART;
    int op = 3;
    EXPECT_EQ(vqbExchange_(VQB_ROUTE_NBD, "localhost", &hdr, nullptr, &op, xdrOneInt, 4, nullptr, nullptr, nullptr),
              0);
    peer.stop();
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].bytes, hexBytes(hdrHex(300, 4) + " 00000003"));
}

TEST_F(Exchange, ReplyStatusBecomesTheErrorNumberAndABodyIsDecodedOnZero) {
    struct Case {
        std::string reply;
        int rc, err, value;
    } cases[] = {
        {replyBlock(0, "00 00 00 2a", 4), 0, 0, 42},
        {replyBlock(17, "00 00 00 2a", 4), -1, 17, -5},   // body left alone
        {replyBlock(0xfffe), -1, -2, -5},                 // sign-extended status
        {replyBlock(0, "00 01", 2), -1, 61, -5},          // body does not decode
        {replyBlock(0), 0, 0, -5},                        // no body: nothing decoded
    };
    std::string script;
    for (const auto &c : cases) script += handshakeBlock() + c.reply;
    start(script);
    if (IsSkipped()) return;
    for (const auto &c : cases) {
        VQDHeader hdr;
        initVQDHeader_(&hdr);
        hdr.opCode = BATCH_QUE_INFO;
        int value = -5;
        EXPECT_EQ(vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, nullptr, nullptr, nullptr, 0, &value, xdrOneInt,
                               nullptr),
                  c.rc)
            << c.reply;
        EXPECT_EQ(vqberrno, c.err) << c.reply;
        EXPECT_EQ(value, c.value) << c.reply;
    }
}

TEST(ExchangeArguments, BadRouteOrMissingHostFreesTheCredential) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = NBD_RESTART;
    vqdAuth auth;
    keyBlock(&auth, "bob");
    EXPECT_EQ(vqbExchange_(VQB_ROUTE_NBD, nullptr, &hdr, &auth, nullptr, nullptr, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(auth.k.authToken.data, nullptr);
}
