// The queue, parameter and cluster queries against a test hubd on loopback:
// request bytes are compared with header, authentication block and infoReq
// or cInfoReq bodies written by hand from the field tables.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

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

TEST_F(InfoQuery, ClusterAndParameterQueries) {
    // No clusters in the reply; the extended form carries the extension.
    Bytes plain = Wire().w(0).b;
    Bytes ext = Wire().w(0).w(7).w(0).w(0).b;
    startMaster(handshakeBlock() + replyBlock(0, hexText(plain), plain.size()) + handshakeBlock() +
                replyBlock(0, hexText(ext), ext.size()) + handshakeBlock() + replyBlock(12) +
                handshakeBlock() + replyBlock(5));
    char c1[] = "c1";
    char *names[] = {c1};
    int n = -5;
    EXPECT_EQ(vqb_clusterinfo(&n, names, 1), nullptr);
    EXPECT_EQ(n, 0);
    clusterInfoExRec *rec = vqb_clusterinfoEx(&n, nullptr, 0);
    ASSERT_NE(rec, nullptr) << vqb_sysmsg();
    EXPECT_EQ(rec->extWord, 7);
    EXPECT_EQ(n, 0);
    free(rec);
    n = 3;
    EXPECT_EQ(vqb_clusterinfo(&n, nullptr, 0), nullptr);
    EXPECT_EQ(vqberrno, 12);
    EXPECT_EQ(n, 0);
    // The parameter query without names sends none.
    EXPECT_EQ(vqb_parameterinfo(nullptr, nullptr, 4), nullptr);
    EXPECT_EQ(vqberrno, 5);
    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 8u);
    EXPECT_EQ(hexText(reqs[1].bytes), hexText(request(24, Wire().w(1).s("c1").b)));
    EXPECT_EQ(hexText(reqs[3].bytes), hexText(request(24, Wire().w(0).b)));
    EXPECT_EQ(hexText(reqs[7].bytes), hexText(request(20, infoBody(4, 0, {}))));
    free4inforeq();
    free4parameterinfo();

    vqerrno = 0;
    EXPECT_EQ(vqb_clusterinfo(&n, nullptr, 2), nullptr);
    EXPECT_EQ(vqerrno, 3);
}

// An extended cluster reply at version 27 with one cluster and an extension
// of `pairs` pairs in each list, as the reply codec writes it.
Bytes extendedReply(int pairs) {
    std::vector<char> buf(65536);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    VQDHeader h{};
    h.version = 27;
    char name[] = "c1";
    rmbCluInfoEnt ent{name, 0, nullptr, 0, nullptr};
    std::vector<cInfoExtEnt> ext(static_cast<size_t>(pairs), cInfoExtEnt{name, 3});
    cInfoReply r{1, &ent, 7, pairs, ext.data(), pairs, ext.data()};
    EXPECT_TRUE(xdr_cInfoReply(&x, &r, &h));
    Bytes b(buf.begin(), buf.begin() + XDR_GETPOS(&x));
    xdr_destroy(&x);
    return b;
}

// Each cluster query releases what the previous one left, so that a caller
// asking again and again (freeing only the record, as it may) holds memory
// for one reply.
TEST_F(InfoQuery, ClusterQueriesReleaseThePreviousReply) {
    const int calls = 24;
    Bytes ext = extendedReply(32);
    std::string script;
    for (int i = 0; i < calls; i++) script += handshakeBlock() + replyBlock(0, hexText(ext), ext.size());
    startMaster(script);
    size_t settled = 0;
    for (int i = 0; i < calls; i++) {
        int n = 0;
        clusterInfoExRec *rec = vqb_clusterinfoEx(&n, nullptr, 0);
        ASSERT_NE(rec, nullptr) << i << ": " << vqb_sysmsg();
        ASSERT_EQ(rec->numFirst, 32);
        EXPECT_STREQ(rec->second[31].name, "c1");
        free(rec);
        if (i == 1) settled = mallinfo2().uordblks;
    }
    // One reply's extension is some 2 KB: twenty-two kept would be 45 KB.
    EXPECT_LT(mallinfo2().uordblks, settled + 4096);
}

}  // namespace
