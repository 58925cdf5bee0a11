// The service controller client against a loopback ruksc and corekd: the
// address look-up through the kernel daemon, the query, instance control
// with a token logon through the stand-in plug-in, the subscription, and a
// reply trickled over TLS (tests/peers/tlscorekd as the controller).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "grid/svcctl/rsc_conn.h"
#include "grid/svcctl/rsc_errno.h"
#include "grid/svcctl/rsc_ops.h"
#include "tests/grid/svcctl/rsc_fixture.h"
#include "tests/grid/tls_cert.h"
#include "tests/grid/tls_corekd.h"
#include "tests/support/setid_run.h"
#include "tests/support/trusted_dir.h"

using rsctest::message;
using rsctest::request;
using rsctest::token;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

// The stand-in plug-in by the name rsc_logon formats ("<name>.so").
std::string pluginConf(const std::string &param = "setcred") {
    // The logon adds the .so ending itself, so the last three characters are cut off here; leaving
    // them would make it look for a name ending in .so.so.
    std::string stub = vqtest::loadable(VQ_SEC_STUB);
    return "RUK_SEC_PLUGIN=" + stub.substr(0, stub.size() - 3) + "\nRUK_SEC_CONF=\"" + param + "\"\n";
}

// The logon takes two round trips with the same opcode: the client's first token is answered with
// S1, its second with OK. A reply carries the opcode of its request plus one, here 12 and 13.
const std::string kLogon = "request op 12\nreply " + message(13, token("S1")) + "\nrequest op 12\nreply " +
                           message(13, token("OK")) + "\n";
const std::string kLogoff = "request op 14\nreply " + message(15) + "\n";

}  // namespace

// Only the form name=host:port with a nonzero port is accepted. Refused are a text without name=,
// one without a port, port 0, and one with a colon ahead of the equals sign.
TEST(RscAddrTest, LocationTextsFromTheKernel) {
    struct {
        const char *text;
        int rc;
    } cases[] = {
        {"name=hostA:6000", 0}, {"hostA:6000", -1},   {"name=hostA", -1},
        {"name=hostA:0", -1},   {"a:b=hostA:60", -1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        vqtest::TestPeer corekd;
        // One entry of three strings; the location is the third.
        Bytes body = Wire().w(1).elem(Wire().s("RUK_SERVICE_CONTROLLER").s("").s(c.text)).b;
        ASSERT_TRUE(corekdtest::startCorekd(corekd, "request op 49\nreply " + message(50, body) + "\n"));
        corekdtest::confDir().write(
            "ruk.conf", "RUK_MASTER_LIST=\"corehost\"\nRUK_KD_PORT=" + std::to_string(corekd.port()) +
                            "\nRUK_CONNECT_TIMEOUT=5\n");
        // A successful getRSCAddr writes both variables itself, so the guard has to cover the call
        // as well as the settings made here.
        vqtest::EnvGuard env;
        env.set("RUK_SC_HOST", "stale");  // without a port the kernel is asked
        env.unset("RUK_SC_PORT");
        char *host = nullptr;
        int port = 0;
        EXPECT_EQ(getRSCAddr(&host, &port, 0), c.rc);
        if (c.rc == 0) {
            EXPECT_STREQ(host, "hostA");
            EXPECT_EQ(port, 6000);
            EXPECT_STREQ(getenv("RUK_SC_HOST"), "hostA");
            EXPECT_STREQ(getenv("RUK_SC_PORT"), "6000");
        } else {
            EXPECT_EQ(rscerrno, RSCE_NO_SC);
        }
        // One request in each case shows that the stale host was not taken as an answer and that a
        // bad location is not asked for again.
        EXPECT_EQ(corekd.requests().size(), 1u);
    }
    // A location whose host does not fit the environment assignment.
    vqtest::TestPeer corekd;
    // The text has the right form and a valid port, so nothing but the length of the host can make
    // it fail.
    std::string longText = "name=" + std::string(200, 'h') + ":6000";
    Bytes body = Wire().w(1).elem(Wire().s("x").s("").s(longText)).b;
    ASSERT_TRUE(corekdtest::startCorekd(corekd, "request op 49\nreply " + message(50, body) + "\n"));
    corekdtest::confDir().write("ruk.conf", "RUK_MASTER_LIST=\"corehost\"\nRUK_KD_PORT=" +
                                                std::to_string(corekd.port()) + "\nRUK_CONNECT_TIMEOUT=5\n");
    char *host = nullptr;
    int port = 0;
    EXPECT_EQ(getRSCAddr(&host, &port, 1), -1);
    EXPECT_EQ(rscerrno, RSCE_NO_SC);

    // No kernel daemon answers at all.
    corekdtest::confDir().write("ruk.conf", "RUK_MASTER_LIST=\"delta\"\nRUK_KD_PORT=" +
                                                std::to_string(corekd.port()) + "\nRUK_CONNECT_TIMEOUT=1\n");
    EXPECT_EQ(getRSCAddr(&host, &port, 1), -1);
    // The error differs from the cases above: RSCE_NO_SC means that a kernel daemon answered
    // without a usable location, RSCE_NO_MASTER that none could be reached.
    EXPECT_EQ(rscerrno, RSCE_NO_MASTER);
    EXPECT_EQ(getRSCAddr(nullptr, &port, 0), -1);
    EXPECT_EQ(rscerrno, RSCE_SYSTEM);
}

// A run with raised rights (here a set-group-ID one, which the kernel does
// not mark secure without an exec) takes the controller's address from no
// environment of its invoker's.
TEST(RscAddrTest, PrivilegedRunTakesNoAddressFromTheEnvironment) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    vqtest::EnvGuard env;
    env.set("RUK_SC_HOST", "evil.example");
    env.set("RUK_SC_PORT", "9999");
    // The check runs in a child process, where a failed expectation would not reach this test, so
    // the verdict travels back as the exit code. Whether the look-up succeeds does not matter; 1
    // is returned only if the host from the environment came through.
    const int rc = vqtest::runAsSetIdChild(vqtest::kSetGid, [] {
        char *host = nullptr;
        int port = 0;
        getRSCAddr(&host, &port, 0);
        return host != nullptr && strcmp(host, "evil.example") == 0 ? 1 : 0;
    });
    EXPECT_EQ(rc, 0);
}

// Missing settings give 5 and 60 seconds. A negative value falls back to the default, so -3
// becomes 5, while 0 is kept as 0.
TEST(RscAddrTest, TimeoutsFromTheGridEnvironmentFile) {
    struct {
        const char *conf;
        int conn, read;
    } cases[] = {
        {"", 5, 60},
        {"RUK_CONNECT_TIMEOUT=-3\nRUK_READ_TIMEOUT=7\n", 5, 7},
        {"RUK_CONNECT_TIMEOUT=0\nRUK_READ_TIMEOUT=0\n", 0, 0},
    };
    vqtest::EnvGuard env;
    // Removed so that the values can come only from the file written below or from the defaults.
    env.unset("RUK_ENVDIR");
    env.unset("RUK_CONNECT_TIMEOUT");
    env.unset("RUK_READ_TIMEOUT");
    for (auto &c : cases) {
        corekdtest::confDir().write("ruk.conf", c.conf);
        EXPECT_EQ(getTimeoutConf(), 0);
        EXPECT_EQ(connTimeout, c.conn) << c.conf;
        EXPECT_EQ(readTimeout, c.read) << c.conf;
    }
}

TEST(RscQueryTest, RequestBytesAndReplies) {
    // The leading 1 is the number of services. The last word is the text length, and it is this
    // word that the cut-short case drops, so decoding fails at the very end of an otherwise good
    // body.
    const Bytes service = Wire()
                              .w(1)
                              .elem(Wire()
                                        .elem(Wire().w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).elem(
                                            Wire().w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0)))
                                        .w(3)
                                        .w(0)
                                        .elem(Wire().w(0).w(0).w(0).w(0).w(0).w(0))  // policy: automatic
                                        .elem(Wire().w(0).w(0).w(0))                 // allocation
                                        .w(0))                                       // text
                              .b;
    // A nonzero status in the reply becomes rscerrno as it is (6). A reply with opcode 11 instead
    // of 9 counts as a socket error, and a body that ends too early as a decoding error.
    struct {
        const char *name;
        std::string reply;
        int rc;
        int err;
    } cases[] = {
        {"found", message(9, service), 0, 0},
        {"no such service", message(9, {}, 6), -1, 6},
        {"wrong opcode", message(11, service), -1, RSCE_SOCKET},
        {"cut short", message(9, Bytes(service.begin(), service.end() - 4)), -1, RSCE_XDR},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        vqtest::TestPeer peer;
        vqtest::EnvGuard env;
        ASSERT_TRUE(rsctest::startRuksc(peer, env, "request op 8\nreply " + c.reply + "\n"));
        rsc_service_info_reply reply = {};
        EXPECT_EQ(rsc_queryservice("noded", &reply), c.rc);
        EXPECT_EQ(rscerrno, c.err);
        if (c.rc == 0) {
            ASSERT_EQ(reply.numServices, 1);
            EXPECT_STREQ(servicestate2str(reply.services[0].state), "STARTED");
        } else {
            // A failed query must leave the reply empty, even when decoding had already gone
            // through most of the service; the clear call below runs on it in both outcomes.
            EXPECT_EQ(reply.numServices, 0);
            EXPECT_EQ(reply.services, nullptr);
        }
        rsc_clear_serviceInfoReply(&reply);
        auto reqs = peer.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].bytes, request(8, Wire().s("noded").b));
    }
    EXPECT_EQ(rsc_queryservice("x", nullptr), -1);
    EXPECT_EQ(rscerrno, RSCE_BAD_ARGS);
}

// The first word of the body tells how the instance is addressed: 1 for host and service, 2 for
// the service alone, 4 for a host with flag 2. Forms 1 and 4 end with the flags, form 2 carries
// neither host nor flags. A null key and an empty one both leave no trace in the body.
TEST(RscControlTest, ModesFlagsAndLogon) {
    struct {
        const char *name;
        const char *host, *service, *key;
        int flags;
        int status;  // of the control reply
        int rc, err;
        Bytes body;  // of request 18; empty: none is sent
    } cases[] = {
        {"on host", "h1", "noded", nullptr, 2, 0, 0, 0, Wire().w(4).s("h1").s("noded").w(2).b},
        {"host and service", "h1", "noded", "", 0, 0, 0, 0, Wire().w(1).s("h1").s("noded").w(0).b},
        {"service only", nullptr, "noded", nullptr, 0, 0, 0, 0, Wire().w(2).s("noded").b},
        {"already running", "h1", "noded", nullptr, 2, 30, -1, 30, Wire().w(4).s("h1").s("noded").w(2).b},
        {"flag 4 not allowed", nullptr, "noded", nullptr, 4, 0, -1, RSCE_BAD_ARGS, {}},
        {"nothing to address", nullptr, "", nullptr, 0, 0, -1, RSCE_BAD_ARGS, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = kLogon;
        // The status is handed to the caller unchanged: 30 in the reply makes the call return -1
        // with rscerrno 30.
        if (!c.body.empty()) script += "request op 18\nreply " + message(19, {}, c.status) + "\n";
        script += kLogoff;
        vqtest::TestPeer peer;
        vqtest::EnvGuard env;
        ASSERT_TRUE(rsctest::startRuksc(peer, env, script, pluginConf()));
        // The structure takes plain char pointers, so literals are cast; nothing may write through
        // them.
        rsc_service_instance_location loc = {const_cast<char *>(c.host), const_cast<char *>(c.service),
                                             const_cast<char *>(c.key), c.flags};
        // The credential starts out null and may be filled by the logon. It then belongs to the
        // caller, which is why each round frees it.
        rsc_user_info user = {const_cast<char *>("admin"), const_cast<char *>("pw"), nullptr};
        EXPECT_EQ(rsc_controlinstance(&loc, &user), c.rc);
        EXPECT_EQ(rscerrno, c.err);
        auto reqs = peer.requests();
        // Bad arguments of this kind are found only after the logon. The two token requests and
        // the logoff are therefore still sent, which makes three requests without a control
        // request and four with one.
        ASSERT_EQ(reqs.size(), c.body.empty() ? 3u : 4u);
        EXPECT_EQ(reqs[0].bytes, request(12, token("C1")));
        EXPECT_EQ(reqs[1].bytes, request(12, token("C2")));
        if (!c.body.empty()) {
            EXPECT_EQ(reqs[2].bytes, request(18, c.body));
        }
        // The logoff must come last in every case, also after a refused or failed control request,
        // and it has to leave the earlier error in rscerrno.
        EXPECT_EQ(reqs.back().bytes, request(14));
        free(user.credential);
    }
    // Two flags at once: refused before any connection.
    rsc_service_instance_location loc = {const_cast<char *>("h"), const_cast<char *>("s"), nullptr, 0x5};
    rsc_user_info user = {};
    vqtest::EnvGuard env;
    env.set("RUK_SC_HOST", "127.0.0.1");
    env.set("RUK_SC_PORT", "1");
    EXPECT_EQ(rsc_controlinstance(&loc, &user), -1);
    EXPECT_EQ(rscerrno, RSCE_FLAG_CONFLICT);
}

// Each way to fail has its own error: a token reply without a body breaks the protocol, a status
// such as 21 is passed on as it is, a token the plug-in does not accept is an authentication
// error, and a connection closed without a reply counts as no controller.
TEST(RscControlTest, LogonFailuresCloseTheConnection) {
    struct {
        const char *name;
        std::string script;
        int err;
    } cases[] = {
        {"bodiless token reply", "request op 12\nreply " + message(13) + "\n", RSCE_BAD_PROTOCOL},
        {"refused", "request op 12\nreply " + message(13, {}, 21) + "\n", 21},
        {"wrong server token", "request op 12\nreply " + message(13, token("XX")) + "\n", RSCE_AUTH},
        {"silent close", "request op 12\nclose\n", RSCE_NO_SC},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        vqtest::TestPeer peer;
        vqtest::EnvGuard env;
        ASSERT_TRUE(rsctest::startRuksc(peer, env, c.script, pluginConf()));
        rsc_user_info user = {const_cast<char *>("admin"), const_cast<char *>("pw"), nullptr};
        EXPECT_EQ(rsc_enableservice("noded", &user), -1);
        EXPECT_EQ(rscerrno, c.err);
    }
    // An expired stored credential without a password: nothing is sent.
    vqtest::TestPeer peer;
    vqtest::EnvGuard env;
    ASSERT_TRUE(rsctest::startRuksc(peer, env, "", pluginConf()));
    // With the password null there is nothing to log on with afresh once the stored credential is
    // found expired. The text is allocated because the credential is released with free below.
    rsc_user_info expired = {const_cast<char *>("admin"), nullptr, strdup("EXPIRED")};
    EXPECT_EQ(rsc_enableservice("noded", &expired), -1);
    EXPECT_EQ(rscerrno, RSCE_CRED_EXPIRED);
    EXPECT_TRUE(peer.requests().empty());
    free(expired.credential);

    rsc_user_info user = {};
    EXPECT_EQ(rsc_enableservice(nullptr, &user), -1);
    EXPECT_EQ(rscerrno, RSCE_BAD_ARGS);
    EXPECT_EQ(rsc_enableservice("x", nullptr), -1);
}

namespace {

// Atomic because the callbacks run on the listener's thread while the test reads the counters from
// its own.
std::atomic<int> g_serviceNotices{0};
std::atomic<int> g_instanceNotices{0};
// A notice is counted only if its fields hold the expected values, so one that is decoded wrongly
// shows up as a missing count.
void onService(rsc_service_statechange *c) {
    if (c->word1 == 3 && strcmp(c->text2, "b") == 0) g_serviceNotices++;
}
// The fourth text is the last field of the body, so a match means that everything before it was
// read with the right lengths.
void onInstance(rsc_service_instance_statechange *c) {
    if (strcmp(c->text4, "d") == 0) g_instanceNotices++;
}

}  // namespace

TEST(RscSubscribeTest, NoticesReachTheCallbacksUntilTheControllerCloses) {
    vqtest::TestPeer peer;
    vqtest::EnvGuard env;
    // Both notices follow the subscription reply directly, with a message of the unknown opcode 99
    // between them. The listener must skip that one by its length; if it stopped or lost its
    // place, the instance notice behind it would not be counted.
    std::string script = "request op 16\nreply " + message(17) + " " +
                         message(20, Wire().s("a").w(3).w(4).s("b").b) + " " + message(99, Wire().w(1).b) +
                         " " + message(21, Wire().s("a").w(1).s("b").w(2).w(3).s("c").s("d").b) + "\nclose\n";
    ASSERT_TRUE(rsctest::startRuksc(peer, env, script));
    rsc_notification_callbacks cb = {onService, onInstance};
    rsc_handle *sub = rsc_subscribe(&cb);
    ASSERT_NE(sub, nullptr);
    // Waits at most 100 times 50 ms, about 5 s. The look returns 0 while the subscription lives
    // and -1 once it has ended; as the close comes last in the script, the counters are read only
    // after both notices were handled.
    for (int i = 0; i < 100 && rsc_checknotification(sub) == 0; i++) usleep(50 * 1000);
    EXPECT_EQ(rsc_checknotification(sub), -1);
    EXPECT_EQ(g_serviceNotices.load(), 1);
    EXPECT_EQ(g_instanceNotices.load(), 1);
    // Still needed after the controller has closed: the end of the listener does not release the
    // handle.
    rsc_unsubscribe(sub);
    EXPECT_EQ(rsc_subscribe(nullptr), nullptr);
    EXPECT_EQ(rscerrno, RSCE_BAD_ARGS);
}

// In a process holding more than 1024 descriptors the listener's socket lies
// beyond any fd_set; the listener still waits on it and delivers.
TEST(RscSubscribeTest, AListenerOnADescriptorAbove1023) {
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    // Only the soft limit is raised, and only if the hard limit allows it. The old values stay in
    // rl and are put back at the end, because the limit holds for the whole process and so for
    // later tests.
    if (rl.rlim_cur < 1200 && rl.rlim_max >= 1200) {
        struct rlimit raised = rl;
        raised.rlim_cur = 1200;
        setrlimit(RLIMIT_NOFILE, &raised);
    }
    struct rlimit now;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    if (now.rlim_cur < 1200) GTEST_SKIP() << "fewer than 1200 descriptors allowed";
    std::vector<int> held;
    // open returns the lowest free number, so once it reaches 1100 all lower ones are taken and
    // the sockets opened next lie above 1023. The gap up to 1200 leaves room for the descriptors
    // of the peer and the subscription.
    for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && fd < 1100;
         fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
        held.push_back(fd);
    vqtest::TestPeer peer;
    vqtest::EnvGuard env;
    std::string script = "request op 16\nreply " + message(17) + " " +
                         message(20, Wire().s("a").w(3).w(4).s("b").b) + " " +
                         message(21, Wire().s("a").w(1).s("b").w(2).w(3).s("c").s("d").b) + "\nclose\n";
    ASSERT_TRUE(rsctest::startRuksc(peer, env, script));
    // The counters are shared with the test above and would otherwise still hold its notices.
    g_serviceNotices = 0;
    g_instanceNotices = 0;
    rsc_notification_callbacks cb = {onService, onInstance};
    rsc_handle *sub = rsc_subscribe(&cb);
    ASSERT_NE(sub, nullptr);
    // Makes sure the set-up worked: with a lower descriptor the rest would pass without testing
    // anything new.
    EXPECT_GE(sub->sock, 1024);
    for (int i = 0; i < 100 && rsc_checknotification(sub) == 0; i++) usleep(50 * 1000);
    EXPECT_EQ(rsc_checknotification(sub), -1);
    EXPECT_EQ(g_serviceNotices.load(), 1);
    EXPECT_EQ(g_instanceNotices.load(), 1);
    rsc_unsubscribe(sub);
    for (int fd : held) close(fd);
    setrlimit(RLIMIT_NOFILE, &rl);
}

namespace {

// A counter of its own, raised by any service notice, since the test below needs to know only that
// the first callback ran.
std::atomic<int> g_firstNotices{0};
void onFirstService(rsc_service_statechange *) { g_firstNotices++; }

}  // namespace

// A controller that stops in the middle of a notice: the listener is held in
// its read, yet the owner's look at the subscription answers at once and a
// stop ends the listener. The interleaving is forced: the first notice and
// the start of the second arrive in one write, so once the first one's
// callback ran the listener is reading the second, and once the socket holds
// no unread byte it waits in mid-header.
TEST(RscSubscribeTest, AStalledNoticeHoldsNeitherTheLookNorTheStop) {
    vqtest::TestPeer peer;
    vqtest::EnvGuard env;
    std::string first = message(20, Wire().s("a").w(3).w(4).s("b").b);
    std::string second = message(21, Wire().s("a").w(1).s("b").w(2).w(3).s("c").s("d").b);
    // Each byte is written as two digits and a space, but the last has no space after it, so n
    // bytes take 3n - 1 characters. For 16 bytes that is 47, and (47 + 1) / 3 gives 16 again.
    size_t firstBytes = (first.size() + 1) / 3;  // "hh " per byte
    // The peer sends the whole first notice and 10 bytes of the second, then stops without
    // closing. The 10 bytes must stay fewer than a header holds for the listener to wait in
    // mid-header.
    std::string script = "request op 16\nreply " + message(17) + "\nstall-after " + std::to_string(firstBytes + 10) +
                         " " + first + " " + second + "\n";
    ASSERT_TRUE(rsctest::startRuksc(peer, env, script));
    // The read time-out of 50 s lies far above the 10 s each call gets below, so a call that
    // waited for the listener's read would clearly miss its deadline.
    corekdtest::confDir().write("ruk.conf", "RUK_CONNECT_TIMEOUT=5\nRUK_READ_TIMEOUT=50\n");
    rsc_notification_callbacks cb = {onFirstService, nullptr};
    g_firstNotices = 0;
    rsc_handle *sub = rsc_subscribe(&cb);
    ASSERT_NE(sub, nullptr);
    for (int i = 0; i < 5000 && g_firstNotices.load() == 0; i++) usleep(2000);
    ASSERT_EQ(g_firstNotices.load(), 1);
    int unread = -1;
    // FIONREAD reports the bytes received but not yet read. Starting at -1 keeps a failing ioctl
    // from passing for an empty socket.
    for (int i = 0; i < 5000 && (ioctl(sub->sock, FIONREAD, &unread) != 0 || unread != 0); i++) usleep(2000);
    ASSERT_EQ(unread, 0);

    // Each call gets a deadline far below the read time-out the listener
    // would otherwise hold the lock for.
    auto look = std::async(std::launch::async, [sub] { return rsc_checknotification(sub); });
    bool looked = look.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(looked) << "the look at the subscription waits for the listener's read";
    // A stalled notice is no end of the subscription, so the answer is 0. Fetching the result also
    // makes sure the look is over before the stop below releases the handle it uses.
    EXPECT_EQ(look.get(), 0);
    auto stop = std::async(std::launch::async, [sub] { rsc_unsubscribe(sub); });
    EXPECT_EQ(stop.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the stop waits for the listener's read";
    // After a missed deadline the stop is still running, so it is waited for here while the peer
    // and the environment are still in place.
    stop.wait();
}

// Over TLS the read time-out bounds the whole reply: a controller that sends
// it one byte per record, each well within the time-out, fails the call with
// a socket error once the time-out ran out (the reply would take 11 s); one
// that trickles fast enough is answered.
TEST(RscTlsTest, ReadTimeOutBoundsATrickledReply) {
    // At 400 ms a byte only about five bytes arrive within the 2 s limit. At 20 ms the same reply
    // takes a twentieth of the 11 s, roughly 0.55 s, far below the 10 s allowed.
    struct {
        const char *trickleMs;
        int readTimeout;
        int err;  // 0: answered
    } cases[] = {
        {"400", 2, RSCE_SOCKET},
        {"20", 10, 0},
    };
    vqtest::TempDir dir;
    vqtest::makeTlsCert(dir, "ruksc");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("trickle ") + c.trickleMs);
        vqtest::TlsCorekd peer;
        ASSERT_TRUE(peer.start(dir, {"--trickle", c.trickleMs}));
        vqtest::EnvGuard env;
        corekdtest::confDir().write(
            "ruk.conf", "RUK_CONNECT_TIMEOUT=5\nRUK_READ_TIMEOUT=" + std::to_string(c.readTimeout) +
                            "\nRUK_TRANSPORT_SECURITY=SSL\n");
        // With both host and port given, no kernel daemon has to be asked, so only the call to the
        // controller is timed.
        env.set("RUK_SC_HOST", "127.0.0.1");
        env.set("RUK_SC_PORT", std::to_string(peer.port));
        Bytes req = request(8);
        vemHeader hdr = {};
        char *body = nullptr;
        // Cleared because the answered case expects 0 here, and an earlier call may have left its
        // error behind.
        rscerrno = 0;
        // The 9 is the opcode the reply must carry, matching request 8. The reply has no body, so
        // the pointer stays null whether the call succeeds or runs out of time.
        int rc = callrsc(reinterpret_cast<const char *>(req.data()), static_cast<int>(req.size()), &hdr,
                         &body, 9, nullptr);
        EXPECT_EQ(rc, c.err == 0 ? 0 : -1);
        EXPECT_EQ(rscerrno, c.err);
        EXPECT_EQ(body, nullptr);
        free(body);
    }
}
