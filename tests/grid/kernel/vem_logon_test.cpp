// Logon, log-off and credentials against a loopback corekd, with the stub
// security plug-in (tests/data/secplugin) as the process's plug-in: the token
// rounds on 92/93, what a failed logon leaves, lifetimes, refresh, and the
// password record's codec.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_lifetime.h"
#include "grid/kernel/vem_logon.h"
#include "tests/grid/kernel/corekd_fixture.h"
#include "tests/grid/kernel/corekd_script.h"
#include "tests/grid/kernel/grid_codec.h"
#include "tests/support/trusted_dir.h"

using corekdtest::gridMessage;
using corekdtest::gridRequest;
using corekdtest::lendata;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

// The stub plug-in's path as the configuration names it (without ".so").
std::string stubName() {
    std::string path = vqtest::loadable(VQ_SEC_STUB);
    return path.substr(0, path.size() - 3);
}

struct Session {
    vqtest::EnvGuard env;
    vqtest::TestPeer peer;
    vem_handle *h = nullptr;
    // Opens a handle to a corekd answering the script, with the stub plug-in
    // configured with the parameter text (none: no plug-in configured).
    bool open(const std::string &script, const char *pluginParam = "") {
        if (pluginParam != nullptr) {
            env.set("RUK_SEC_PLUGIN", stubName());
            env.set("RUK_SEC_CONF", pluginParam);
        } else {
            env.unset("RUK_SEC_PLUGIN");
            env.unset("RUK_LIBDIR");
        }
        if (!corekdtest::startCorekd(peer, script)) return false;
        h = corekdtest::openWith(corekdtest::writeConf("logon.conf", "corehost", peer.port(), 3));
        return h != nullptr;
    }
    // The plug-in is loaded once per process with its parameter: each
    // session unloads it, so the next one loads it with its own.
    ~Session() {
        vem_close(h);
        vem_finalize();
    }
};

// The daemon's side of the stub's two rounds: "S1", then "OK".
const std::string kTwoRounds = "request op 92\nreply " + gridMessage(93, lendata("S1")) +
                               "\nrequest op 92\nreply " + gridMessage(93, lendata("OK")) + "\n";
// Log-off answers for the close at the end of a session.
const std::string kLogoffs = "request op 94 repeat\nreply " + gridMessage(95) + "\n";

}  // namespace

TEST(VemLogonTest, TokenRoundsLogOnAndOff) {
    Session s;
    ASSERT_TRUE(s.open(kTwoRounds + "request op 94\nreply " + gridMessage(95) + "\n"));
    char *cred = strdup("old");
    ASSERT_EQ(vem_logon(s.h, "alice", "secret", &cred), 0) << vem_strerror(vemerrno);
    // The plug-in's credential (the stub hands out the user name) replaces the old.
    ASSERT_NE(cred, nullptr);
    EXPECT_STREQ(cred, "alice");
    free(cred);
    char *user = nullptr;
    ASSERT_EQ(vem_getlogonuser(s.h, &user), 0);
    EXPECT_STREQ(user, "alice");
    free(user);
    // A second logon changes nothing.
    EXPECT_EQ(vem_logon(s.h, "bob", "x", nullptr), -1);
    EXPECT_EQ(vemerrno, 50);
    ASSERT_EQ(vem_logoff(s.h), 0);
    EXPECT_EQ(s.h->secCtx, nullptr);
    auto reqs = s.peer.requests();
    ASSERT_EQ(reqs.size(), 3u);
    // Each token is the whole body: length, then opaque data with its fill.
    EXPECT_EQ(reqs[0].bytes, vqtest::hexBytes("00000006 0000005c 0000000c 00000000 00000000 00000000 00000000"
                                              "00000002 00000002 43310000"));
    EXPECT_EQ(reqs[1].bytes, gridRequest(92, lendata("C2")));
    EXPECT_EQ(reqs[2].bytes, gridRequest(94));
}

TEST(VemLogonTest, FailedLogonsLeaveTheHandleAnonymous) {
    struct Case {
        const char *name;
        std::string script;
        const char *param;
        const char *cred;
        const char *password;
        int err;
        size_t sent;  // requests the daemon saw
    } cases[] = {
        // An error reply is the cluster not answering, not the reply's number.
        {"error reply", "request op 92\nreply " + gridMessage(110, {}, 45) + "\n", "", nullptr, "pw", 25, 1},
        {"status", "request op 92\nreply " + gridMessage(93, lendata("S1"), 44) + "\n", "", nullptr, "pw", 44,
         1},
        {"no token", "request op 92\nreply " + gridMessage(93) + "\n", "", nullptr, "pw", 13, 1},
        {"bad token", "request op 92\nreply " + gridMessage(93, Wire().w(9).b) + "\n", "", nullptr, "pw", 3,
         1},
        // The stub refuses an unknown server token; the plug-in's reason is mapped.
        {"refused", "request op 92\nreply " + gridMessage(93, lendata("NO")) + "\n", "failreason=2", nullptr,
         "pw", 66, 1},
        {"clock", "request op 92\nreply " + gridMessage(93, lendata("NO")) + "\n", "failreason=3", nullptr,
         "pw", 67, 1},
        {"refused at start", "", "start=10", nullptr, "pw", 43, 0},
        // An expired credential without a password is refused before anything is sent.
        {"expired credential", "", "setcred", "EXPIRED", nullptr, 66, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.open(c.script, c.param));
        char *cred = c.cred != nullptr ? strdup(c.cred) : strdup("keep");
        char *before = cred;
        EXPECT_EQ(vem_logon(s.h, "alice", c.password, &cred), -1);
        EXPECT_EQ(vemerrno, c.err);
        EXPECT_EQ(cred, before);  // the caller's slot is untouched
        EXPECT_EQ(s.h->secCtx, nullptr);
        EXPECT_EQ(s.h->recover->userName, nullptr);
        free(cred);
        s.peer.stop();
        EXPECT_EQ(s.peer.requests().size(), c.sent);
    }
}

TEST(VemLogonTest, ExpiredCredentialWithPasswordGoesOn) {
    Session s;
    ASSERT_TRUE(s.open(kTwoRounds + kLogoffs, "setcred"));
    char *cred = strdup("EXPIRED");
    ASSERT_EQ(vem_logon(s.h, "alice", "pw", &cred), 0) << vemerrno;
    EXPECT_STREQ(cred, "alice");
    free(cred);
    EXPECT_STREQ(s.h->recover->userName, "alice");
    EXPECT_STREQ(s.h->recover->password, "pw");
}

TEST(VemLogonTest, ServiceLifetimeReachesThePlugin) {
    Session s;
    ASSERT_TRUE(s.open("request op 92\nreply " + gridMessage(93, lendata("OK")) + "\nrequest op 92\nreply " +
                           gridMessage(93, lendata("OK")) + "\nrequest op 94 repeat\nreply " +
                           gridMessage(95) + "\n",
                       "lifetoken"));
    for (int bad : {0, -5}) {
        EXPECT_EQ(vem_logon_as_service(s.h, "svc", "pw", nullptr, bad), -1);
        EXPECT_EQ(vemerrno, 1);
        EXPECT_EQ(s.h->credLifetime, 0);
    }
    // Without a service logon the plug-in hears "480"; a long lifetime is cut.
    ASSERT_EQ(vem_logon(s.h, "svc", "pw", nullptr), 0);
    ASSERT_EQ(vem_logoff(s.h), 0);
    ASSERT_EQ(vem_logon_as_service(s.h, "svc", "pw", nullptr, 6000000), 0);
    EXPECT_EQ(s.h->credLifetime, 5270400);
    auto reqs = s.peer.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].bytes, gridRequest(92, lendata("C1:480")));
    EXPECT_EQ(reqs[2].bytes, gridRequest(92, lendata("C1:5270400")));
}

TEST(VemLogonTest, FinishedAtStartSendsNothing) {
    Session s;
    ASSERT_TRUE(s.open("", "start=9"));
    EXPECT_EQ(vem_logon(s.h, "alice", "pw", nullptr), 0);
    EXPECT_NE(s.h->secCtx, nullptr);
    s.peer.stop();
    EXPECT_TRUE(s.peer.requests().empty());
}

TEST(VemLogonTest, ConfiguredPluginMissing) {
    Session s;
    ASSERT_TRUE(s.open(""));
    s.env.set("RUK_SEC_PLUGIN", "/nonexistent/sec_nothing");
    EXPECT_EQ(vem_logon(s.h, "alice", "pw", nullptr), -1);
    EXPECT_EQ(vemerrno, 137);
}

TEST(VemLogonTest, NoPluginAtAllStaysAnonymous) {
    Session s;
    ASSERT_TRUE(s.open("", nullptr));
    EXPECT_EQ(vem_logon(s.h, "alice", "pw", nullptr), 0);
    EXPECT_EQ(s.h->secCtx, nullptr);
    EXPECT_EQ(vem_logoff(s.h), 0);
    EXPECT_EQ(vem_getlogonuser(s.h, nullptr), -1);
    EXPECT_EQ(vemerrno, 45);
    s.peer.stop();
    EXPECT_TRUE(s.peer.requests().empty());
}

TEST(VemLogonTest, RefreshAndLogoffRefusal) {
    Session s;
    ASSERT_TRUE(s.open("request op 92\nreply " + gridMessage(93, lendata("OK")) + "\nrequest op 108\nreply " +
                           gridMessage(109, lendata("OK")) + "\nrequest op 94\nreply " +
                           gridMessage(95, {}, 45) + "\n" + kLogoffs,
                       "keepcred"));
    char *cred = nullptr;
    EXPECT_EQ(vem_refreshcredential(s.h, &cred), -1);
    EXPECT_EQ(vemerrno, 45);  // not logged on
    ASSERT_EQ(vem_logon(s.h, "alice", "pw", nullptr), 0);
    sec_ctx *before = s.h->secCtx;
    // Recovery running: refused, nothing changes.
    s.h->recovering = 1;
    EXPECT_EQ(vem_refreshcredential(s.h, &cred), -1);
    EXPECT_EQ(vemerrno, 64);
    EXPECT_EQ(s.h->secCtx, before);
    s.h->recovering = 0;
    // The current credential goes to the new context, which hands out its own.
    ASSERT_EQ(vem_refreshcredential(s.h, &cred), 0) << vemerrno;
    EXPECT_STREQ(cred, "alice+");
    free(cred);
    // A log-off the daemon refuses leaves the handle logged on.
    s.h->credLifetime = 7;
    EXPECT_EQ(vem_logoff(s.h), -1);
    EXPECT_EQ(vemerrno, 45);
    EXPECT_NE(s.h->secCtx, nullptr);
    EXPECT_EQ(s.h->credLifetime, 7);
    auto reqs = s.peer.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[1].bytes, gridRequest(108, lendata("C1")));
}

TEST(VemLogonTest, Helpers) {
    char buf[12];
    vem_handle h = {};
    getCredttl(&h, buf);
    EXPECT_STREQ(buf, "480");
    h.credLifetime = -3;
    getCredttl(&h, buf);
    EXPECT_STREQ(buf, "480");
    h.credLifetime = 2147483647;
    getCredttl(&h, buf);
    EXPECT_STREQ(buf, "2147483647");
    EXPECT_EQ(secreason2veme(2), 66);
    EXPECT_EQ(secreason2veme(3), 67);
    EXPECT_EQ(secreason2veme(5), 43);
}

TEST(VemLogonTest, PasswordRecord) {
    vemHeader hdr = gridtest::hdrOf(6);
    char bytes[] = "abcde";
    setpass_req req = {const_cast<char *>("bob"), 5, bytes};
    Bytes wire = gridtest::encode([&](XDR *x) { return xdr_setpass_req(x, &req, &hdr); });
    EXPECT_EQ(wire, vqtest::hexBytes("00000003 626f6200 00000005 61626364 65000000"));
    EXPECT_EQ(xdrsize_setpass_req(&req), 12 + 4 + 5);
    setpass_req back = {};
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(wire.data()), static_cast<u_int>(wire.size()), XDR_DECODE);
    ASSERT_TRUE(xdr_setpass_req(&xdrs, &back, &hdr));
    xdr_destroy(&xdrs);
    EXPECT_STREQ(back.user, "bob");
    ASSERT_EQ(back.count, 5);
    EXPECT_EQ(memcmp(back.bytes, "abcde", 5), 0);
    XDR fx;
    fx.x_op = XDR_FREE;
    xdr_setpass_req(&fx, &back, &hdr);
    EXPECT_EQ(back.bytes, nullptr);
    // A count below 1, or one the stream cannot hold, is refused.
    for (const Bytes &bad :
         {vqtest::hexBytes("00000000 00000000"), vqtest::hexBytes("00000000 7fffffff 61000000")}) {
        setpass_req r = {};
        Bytes b = bad;
        xdrmem_create(&xdrs, reinterpret_cast<char *>(b.data()), static_cast<u_int>(b.size()), XDR_DECODE);
        EXPECT_FALSE(xdr_setpass_req(&xdrs, &r, &hdr));
        xdr_destroy(&xdrs);
        EXPECT_EQ(r.user, nullptr);
        EXPECT_EQ(r.bytes, nullptr);
    }
}
