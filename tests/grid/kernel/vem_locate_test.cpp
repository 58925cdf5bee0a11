// Service location against a loopback corekd: the request bytes of a null
// name, the reply's entries, an empty list and a refusing status.
#include <gtest/gtest.h>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_locate.h"
#include "tests/grid/svcctl/rsc_fixture.h"
#include "tests/support/xdr_bytes.h"

using rsctest::message;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

// One scripted reply and its outcome; err is compared only when result is negative.
struct Case {
    const char *name;
    std::string reply;
    int result;
    int err;
};

}  // namespace

TEST(VemLocateTest, NullNameSendsTheEmptyTextAndRepliesDecode) {
    // A count, then entries of three texts each: text1 comes first and location last.
    const Bytes entries = Wire()
                              .w(2)
                              .elem(Wire().s("RUK_SERVICE_CONTROLLER").s("").s("name=hostA:6000"))
                              .elem(Wire().s("x").s("y").s("z"))
                              .b;
    // The status 40 in the reply header comes back as the error number. Dropping the last four
    // bytes removes the padded "z", so the second entry fails after the first has decoded, and the
    // whole call fails. The count 0x40000000 has no entries behind it.
    const Case cases[] = {
        {"two entries", message(50, entries), 2, 0},
        {"none", message(50, Wire().w(0).b), 0, 0},
        {"no such client", message(50, {}, 40), -1, 40},
        {"cut short", message(50, Bytes(entries.begin(), entries.end() - 4)), -1, VEME_XDR},
        {"hostile count", message(50, Wire().w(0x40000000).b), -1, VEME_XDR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vqtest::TestPeer peer;
        ASSERT_TRUE(corekdtest::startCorekd(peer, "request op 49\nreply " + c.reply + "\n"));
        vem_handle *h = corekdtest::openWith(corekdtest::writeConf("locate.conf", "corehost", peer.port()));
        ASSERT_NE(h, nullptr);
        vem_clientinfo *infos = nullptr;
        // Cleared so that a number left by the previous case cannot satisfy the check.
        vemerrno = 0;
        EXPECT_EQ(vem_locate(h, nullptr, &infos), c.result);
        if (c.result < 0) {
            EXPECT_EQ(vemerrno, c.err);
            // Even when one entry had decoded, the caller gets no partial array.
            EXPECT_EQ(infos, nullptr);
        }
        if (c.result == 2) {
            EXPECT_STREQ(infos[0].location, "name=hostA:6000");
            EXPECT_STREQ(infos[1].text1, "x");
        }
        if (c.result == 0) {
            EXPECT_EQ(infos, nullptr);
        }
        // Runs for every case, so it must also accept a null array with a count of 0 or -1.
        vem_free_clientinfo_array(&infos, c.result);
        vem_close(h);
        auto reqs = peer.requests();
        ASSERT_FALSE(reqs.empty());
        // Seven header words, with operation 49 and body length 4, then one zero word: the null
        // name travels as a text of length 0.
        EXPECT_EQ(reqs[0].bytes, Wire().w(6).w(49).w(4).w(0).w(0).w(0).w(0).w(0).b);
    }
    EXPECT_EQ(vem_locate(nullptr, "x", nullptr), -1);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
}
