// The reservation and policy queries against the test master.
#include "batch/rsv/rsv_query.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Wire;

// Puts out each byte as two hex digits and a space, so that start() can splice a body into the
// script's reply line.
std::string hexOf(const vqtest::Bytes &b) {
    std::string out;
    // Two digits, the space and the closing NUL fill the four bytes exactly. The loop variable is
    // unsigned, so 0xff prints as "ff" and is not sign-extended.
    char buf[4];
    for (unsigned char c : b) {
        snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    return out;
}

// One reservation with one host: the host record is written on its own and then nested in the
// entry with elem().
Wire entry(const char *id, const char *host) {
    Wire h;
    h.s(host).w(2).w(5).w(8).w(8).w(1);  // host, reserved, job slots, cpus, max jobs, used
    Wire e;
    e.w(0x1).s(id).s("user1").w(1).elem(h).s("1-2").w(0).w(0).s("").w(4).s("").s("");
    return e;
}

// Each test calls start() first with the reply it wants; its queries then go through the library
// to the two peers.
class RsvQuery : public ::testing::Test {
protected:
    // The information daemon, then the master answering request 47 with
    // `status` and `body`, and the library started on both.
    void start(int status, const vqtest::Bytes &body) {
        // The port is fixed before the peer starts because the daemon's own script contains it;
        // the master's port is read after its start.
        int kioPort = vqtest::reservedPort();
        ASSERT_GT(kioPort, 0);
        vqtest::PeerOptions o;
        o.tcp = true;
        o.udp = true;
        o.port = kioPort;
        ASSERT_TRUE(kio.start(bctest::kioClusterScript(kioPort), o));
        // Both exchanges repeat, so one test can query several times. The header carries the
        // body's size, which must agree with the bytes that follow.
        ASSERT_TRUE(hubd.start("request tcp op 1024 repeat\nreply " + bctest::hdrHex(1023) +
                               "\nrequest tcp op 47 repeat\nreply " +
                               bctest::hdrHex(status, static_cast<unsigned>(body.size())) + " " + hexOf(body) +
                               "\n"));
        // Comes after both peers are up, since the configuration names their ports.
        env = std::make_unique<bctest::BatchEnv>("VQB_HBD_PORT=" + std::to_string(hubd.port()) +
                                                     "\nVQD_KIO_PORT=" + std::to_string(kioPort) +
                                                     "\nVQB_API_RECVTIMEOUT=5\nVQD_API_RECVTIMEOUT=2\n",
                                                 false);
        env->dir.write("hosts", "127.0.0.1 localhost\n");
        ASSERT_TRUE(env->init());
    }
    // Declared before env and so destroyed after it: the peers outlive the environment that points
    // at them.
    vqtest::TestPeer kio, hubd;
    std::unique_ptr<bctest::BatchEnv> env;
};

// Two of the three entries are called b#2, on h2 and h3; the answer is the one on h2, with a count
// of 1.
TEST_F(RsvQuery, AnIdentifierTakesTheFirstMatchOnly) {
    Wire reply;
    reply.w(3).elem(entry("a#1", "h1")).elem(entry("b#2", "h2")).elem(entry("b#2", "h3"));
    start(0, reply.b);
    int n = -1;
    rsvInfoEnt *got = vqb_reservationinfo("b#2", &n, 0);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(got[0].rsvId, "b#2");
    EXPECT_STREQ(got[0].rsvHosts[0].host, "h2");
    EXPECT_EQ(got[0].rsvHosts[0].numJobSlots, 0);  // not handed on
    EXPECT_EQ(got[0].rsvHosts[0].numUsedProcs, 1);
    EXPECT_EQ(got[0].jobIds, nullptr);
    // XDR_FREE reads no data, so a null buffer of length 0 will do. It releases what hangs off the
    // entry; the array itself goes with free() afterwards.
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    VQDHeader hdr = vqtest::header(27);
    xdr_rsvInfoEnt(&x, &got[0], &hdr);
    free(got);

    EXPECT_EQ(vqb_reservationinfo("zz#9", &n, 0), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(vqberrno, 191);
}

// An empty answer and a failure both return null; vqberrno tells them apart, 0 here and 35 for the
// missing count pointer.
TEST_F(RsvQuery, NoReservationIsNoError) {
    start(0, Wire().w(0).b);
    int n = -1;
    EXPECT_EQ(vqb_reservationinfo(nullptr, &n, 0), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(vqberrno, 0);
    EXPECT_EQ(vqb_reservationinfo(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(vqberrno, 35);
}

// The count goes in and out: 2 names are passed, and it comes back as 1, the index of the
// 60-character name that was refused.
TEST(RsvQueryArgs, NamesAreCheckedBeforeAnyRequest) {
    char ok[] = "gold";
    std::string longName(60, 'p');
    char *names[] = {ok, longName.data()};
    int numNames = 2, numPolicies = -1;
    EXPECT_EQ(vqb_reservationPolicy(&numNames, names, &numPolicies, 0), nullptr);
    EXPECT_EQ(vqberrno, 208);
    EXPECT_EQ(numNames, 1);
    numNames = -1;
    EXPECT_EQ(vqb_reservationPolicy(&numNames, names, &numPolicies, 0), nullptr);
    EXPECT_EQ(vqberrno, 35);

    // The members come from the heap because clearing frees them.
    rsrcRsvPolicy p{};
    p.name = strdup("p");
    p.numList2 = 1;
    p.list2 = static_cast<rsrcRsvPolicyItem *>(calloc(1, sizeof(rsrcRsvPolicyItem)));
    p.list2[0].name = strdup("x");
    p.numTexts = 1;
    p.texts = static_cast<char **>(calloc(1, sizeof(char *)));
    p.texts[0] = strdup("t");
    rsvPolicy_clearRsrcRsvPolicy(&p);
    EXPECT_EQ(p.name, nullptr);
    EXPECT_EQ(p.list2, nullptr);
    EXPECT_EQ(p.numList2, 1);  // counts stay
    // A second clearing finds null pointers beside counts still at 1, so the pointers and not the
    // counts must decide what is freed.
    rsvPolicy_clearRsrcRsvPolicy(&p);
    rsvPolicy_clearRsrcRsvPolicy(nullptr);
}

}  // namespace
