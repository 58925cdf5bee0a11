// Logon without a usable plug-in. Its own process: the first plug-in load
// of a process decides what later logons find.
#include <gtest/gtest.h>

#include "grid/svcctl/rsc_errno.h"
#include "grid/svcctl/rsc_logon.h"
#include "tests/grid/svcctl/rsc_fixture.h"

TEST(RscLogonTest, WithoutTheDefaultPlugInTheConnectionIsNotLoggedOn) {
    vqtest::TestPeer peer;
    vqtest::EnvGuard env;
    env.unset("RUK_LIBDIR");
    ASSERT_TRUE(rsctest::startRuksc(peer, env, "request op 14\nreply " + rsctest::message(15) + "\n"));
    rsc_handle *h = rsc_logon("u", "p", nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->secCtx, nullptr);
    EXPECT_EQ(rsc_logoff(h), 0);
    closeHandle(h);
    EXPECT_TRUE(peer.requests().empty());

    // A configured plug-in that cannot be loaded fails the logon.
    vqtest::TestPeer second;
    ASSERT_TRUE(rsctest::startRuksc(second, env, "", "RUK_SEC_PLUGIN=no_such_plugin\n"));
    EXPECT_EQ(rsc_logon("u", "p", nullptr), nullptr);
    EXPECT_EQ(rscerrno, RSCE_SEC_INIT);
    EXPECT_EQ(rsc_logoff(nullptr), 0);
}
