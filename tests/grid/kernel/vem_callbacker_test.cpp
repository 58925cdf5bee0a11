// The background thread of a registered client against loopback corekds:
// notices delivered to the callbacks, the fail-over from one master to the
// next with re-registration and the reconstruction of missed notices, the
// keep-alive of a quiet connection (on a clock the test steps), and closing
// during recovery. Every wait has a deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "grid/kernel/vem_alloc.h"
#include "grid/kernel/vem_callbacker.h"
#include "grid/kernel/vem_clock.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_logon.h"
#include "grid/kernel/vem_register.h"
#include "grid/transport/thread_prims.h"
#include "tests/grid/kernel/corekd_fixture.h"
#include "tests/grid/kernel/corekd_script.h"
#include "tests/grid/kernel/grid_codec.h"
#include "tests/support/trusted_dir.h"

using corekdtest::gridMessage;
using corekdtest::gridRequest;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

// What the callbacks saw, in order, one line per call.
std::mutex eventsMutex;
std::vector<std::string> events;

void note(const std::string &line) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.push_back(line);
}

std::vector<std::string> seen() {
    std::lock_guard<std::mutex> lock(eventsMutex);
    return events;
}

bool waitFor(const std::string &line, int ms = 15000) {
    for (int waited = 0; waited < ms; waited += 20) {
        for (const std::string &e : seen())
            if (e == line) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string hostList(int n, const vem_host *hosts) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += std::string(i ? "," : "") + hosts[i].host + "/" + std::to_string(hosts[i].slots);
    return out;
}

vem_callbacks recordingCallbacks() {
    vem_callbacks cb = {};
    cb.allocReply = [](vem_allocreply *r) {
        note("alloc " + std::string(r->allocId) + " " + hostList(r->numHosts, r->hosts));
    };
    cb.reclaim = [](vem_allocreclaim *r) {
        std::string line = "reclaim";
        for (int i = 0; i < r->numReclaims; i++)
            line += " " + std::string(r->reclaims[i].allocId) + ":" +
                    hostList(r->reclaims[i].numHosts, r->reclaims[i].hosts) + ":" +
                    std::to_string(r->reclaims[i].wholeAllocation);
        note(line);
    };
    cb.containerState = [](vem_containerstatechg *c) {
        note("container " + std::string(c->containerId) + " " + std::to_string(c->state));
    };
    cb.hostState = [](vem_hoststatechange *c) {
        note("host " + std::string(c->host) + " " + c->allocId + " " + std::to_string(c->state) + " " +
             std::to_string(c->slots));
    };
    cb.connectionLost = [](char *name) { note(std::string("lost ") + name); };
    cb.recovered = [](char *name) { note(std::string("recovered ") + name); };
    cb.recoveryFailed = [](char *name, int err) {
        note(std::string("failed ") + name + " " + std::to_string(err));
    };
    cb.reclaimExt = [](vem_allocreclaim_ext *) { note("reclaim-ext"); };
    cb.clientData = [](vem_datachgnotify *d) { note("data " + std::to_string(d->dataKind)); };
    return cb;
}

struct Alloc {
    const char *id;
    std::vector<std::pair<const char *, int>> hosts;
};

Bytes allocationList(const std::vector<Alloc> &allocs) {
    Wire w;
    w.w(static_cast<uint32_t>(allocs.size()));
    for (const Alloc &a : allocs) {
        Wire one;
        one.s(a.id)
            .s("")
            .s("")
            .elem(Wire().s("").s("cons").s("").s("").w(1).w(9).w(0).w(0))
            .w(static_cast<uint32_t>(a.hosts.size()));
        for (auto &h : a.hosts) one.elem(Wire().s(h.first).w(static_cast<uint32_t>(h.second)));
        for (size_t i = 0; i < a.hosts.size(); i++) one.elem(Wire().w(0));
        one.w(0);
        w.elem(one);
    }
    return w.b;
}

// The container list in the daemon's form, framed by the client's codec.
Bytes containerList(const std::vector<std::pair<const char *, int>> &containers) {
    vem_container_info_reply reply = {};
    std::vector<vem_container> cs(containers.size());
    for (size_t i = 0; i < containers.size(); i++) {
        memset(&cs[i], 0, sizeof(vem_container));
        cs[i].containerId = const_cast<char *>(containers[i].first);
        cs[i].state = containers[i].second;
        cs[i].containerText = const_cast<char *>("txt");
        cs[i].spec = vem_create_containerSpec();
        vem_init_containerRusage(&cs[i].usage);
    }
    reply.numContainers = static_cast<int32_t>(cs.size());
    reply.containers = cs.data();
    vemHeader hdr = gridtest::hdrOf(6);
    Bytes out = gridtest::encode([&](XDR *x) { return xdr_vem_container_info_reply(x, &reply, &hdr); });
    for (vem_container &c : cs) vem_free_containerSpec(c.spec);
    return out;
}

Bytes registerReply(int flags, const std::vector<Alloc> &allocs,
                    const std::vector<std::pair<const char *, int>> &containers) {
    return Wire()
        .elem(Wire().s("cli").s("").w(static_cast<uint32_t>(flags)).w(0))
        .elem(allocationList(allocs))
        .elem(containerList(containers))
        .b;
}

Bytes hostInfoReply(const std::vector<std::pair<const char *, int>> &hosts) {
    Wire w;
    w.w(0).w(static_cast<uint32_t>(hosts.size()));
    for (auto &h : hosts) w.elem(Wire().s(h.first).w(static_cast<uint32_t>(h.second)));
    return w.b;
}

struct Registered {
    vqtest::TestPeer a, b;
    vem_handle *h = nullptr;
    vem_callbacks cb = recordingCallbacks();
    ~Registered() {
        vem_close(h);
        vem_set_clock(nullptr);
    }
    // Master A on alpha (127.0.0.2), master B on beta (127.0.0.3), one port.
    std::string confPath;
    int port = 0;
    bool start(const std::string &scriptA, const std::string &scriptB, int readTimeout = 3,
               const std::string &masters = "alpha beta") {
        events.clear();
        port = vqtest::reservedPort();
        if (port == 0) return false;
        corekdtest::removeMarkers(port);
        vqtest::PeerOptions opts;
        opts.headerLen = 28;
        opts.timeLimit = 60;
        opts.port = port;
        opts.addr = "127.0.0.2";
        corekdtest::confDir();
        if (!a.start(scriptA, opts)) return false;
        if (!scriptB.empty()) {
            opts.addr = "127.0.0.3";
            if (!b.start(scriptB, opts)) return false;
        }
        confPath = corekdtest::writeConf("callbacker.conf", masters, port, readTimeout);
        h = corekdtest::openWith(confPath);
        return h != nullptr;
    }
    int registerWith(int flags) {
        vem_registerreq req = {const_cast<char *>("cli"), nullptr, &cb, flags, 0};
        vem_allocation_info_reply allocs;
        vem_container_info_reply containers;
        int rc = vem_register(h, &req, &allocs, &containers);
        if (rc == 0) {
            vem_clear_allocationInfoReply(&allocs);
            vem_clear_containerInfoReply(&containers);
        }
        return rc;
    }
};

const std::vector<Alloc> kBefore = {{"a1", {{"h1", 4}, {"h2", 2}}}};

// How many requests of an opcode (the second header word) a master took.
size_t requestsWithOp(const vqtest::TestPeer &peer, uint8_t op) {
    size_t n = 0;
    for (const auto &req : peer.requests())
        if (req.bytes.size() >= 8 && req.bytes[4] == 0 && req.bytes[5] == 0 && req.bytes[6] == 0 &&
            req.bytes[7] == op)
            n++;
    return n;
}

}  // namespace

TEST(VemCallbackerTest, NoticesReachTheCallbacks) {
    Registered r;
    Bytes hostNotice = Wire().s("h2").w(1).s("a1").s("cli").s("cons").w(2).b;
    Bytes grant = Wire().s("a1").s("cons").w(1).elem(Wire().s("h5").w(1)).elem(Wire().w(0)).s("cli").w(0).b;
    ASSERT_TRUE(r.start("request op 4\nreply " + gridMessage(5, registerReply(0, kBefore, {})) + " " +
                            gridMessage(52, hostNotice) + " " + gridMessage(27, grant) + " " +
                            gridMessage(210, Wire().w(3).b) + "\n",
                        ""));
    // Slot 8 is taken only with flag value 8.
    ASSERT_EQ(r.registerWith(8), 0) << vem_strerror(vemerrno);
    ASSERT_TRUE(waitFor("data 3"));
    EXPECT_EQ(seen(), (std::vector<std::string>{"host h2 a1 1 2", "alloc a1 h5/1", "data 3"}));
}

TEST(VemCallbackerTest, FailOverDeliversWhatWasMissed) {
    Registered r;
    // After the fail-over a1 is listed with h1 (4), h2 (5), h3 (1); h1 has
    // changed state; c1 runs on, c2 finished, c3 is gone.
    std::string scriptB =
        "request op 4\nreply " +
        gridMessage(5,
                    registerReply(0, {{"a1", {{"h1", 4}, {"h2", 5}, {"h3", 1}}}}, {{"c1", 2}, {"c2", 4}})) +
        "\nrequest op 35\nreply " + gridMessage(36, hostInfoReply({{"h1", 1}, {"h2", 0}})) + "\n";
    ASSERT_TRUE(r.start("request op 4\nreply " +
                            gridMessage(5, registerReply(20, kBefore, {{"c1", 2}, {"c2", 2}, {"c3", 2}})) +
                            "\n",
                        scriptB));
    ASSERT_EQ(r.registerWith(4 | 16), 0) << vem_strerror(vemerrno);
    r.a.stop();  // master A goes away
    ASSERT_TRUE(waitFor("recovered cli"));
    EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli", "host h1 a1 1 4", "container c2 4",
                                                "container c3 0", "alloc a1 h2/3,h3/1", "recovered cli"}));
    // The registration went again without flag value 4, which the kept record keeps.
    ASSERT_TRUE(r.b.waitForRequests(2));
    EXPECT_EQ(r.b.requests().at(0).bytes, gridRequest(4, Wire().s("cli").s("").w(16).w(0).b));
    EXPECT_EQ(r.h->registration->flags, 20);
    EXPECT_EQ(hashlookup(r.h->recover->containerBackup, "c3"), nullptr);
}

TEST(VemCallbackerTest, FailOverReclaimsWhatWasLost) {
    Registered r;
    std::string scriptB = "request op 4\nreply " +
                          gridMessage(5, registerReply(0, {{"a1", {{"h1", 1}}}}, {})) +
                          "\nrequest op 35\nreply " + gridMessage(36, hostInfoReply({})) + "\n";
    ASSERT_TRUE(r.start(
        "request op 4\nreply " +
            gridMessage(5, registerReply(0, {{"a1", {{"h1", 4}, {"h2", 2}}}, {"a2", {{"h9", 1}}}}, {})) +
            "\n",
        scriptB));
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    r.a.stop();
    ASSERT_TRUE(waitFor("recovered cli"));
    auto got = seen();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "lost cli");
    // One reclaim: what a1 lost, and a2 (no longer listed) whole. Table
    // order decides the entries' order, so both orders are accepted.
    EXPECT_TRUE(got[1] == "reclaim a1:h1/3,h2/2:0 a2:h9/1:1" || got[1] == "reclaim a2:h9/1:1 a1:h1/3,h2/2:0")
        << got[1];
    EXPECT_EQ(got[2], "recovered cli");
}

namespace {
std::atomic<time_t> fakeNow{1000000};
time_t fakeClock() { return fakeNow.load(); }
}  // namespace

TEST(VemCallbackerTest, KeepAliveThenRecoveryAndCloseDuringIt) {
    vem_set_clock(fakeClock);
    Registered r;
    // Master A answers the registration, then nothing: not the keep-alive,
    // not the registration sent again after recovery starts.
    ASSERT_TRUE(r.start("request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) + "\n", "", 2));
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    // One read time-out of quiet: a keep-alive goes out. (The clock steps
    // again only if the thread had not yet taken its first look at it.)
    bool sent = false;
    for (int i = 0; i < 5 && !sent; i++) {
        fakeNow += 2;
        sent = r.a.waitForRequests(2, 2000);
    }
    ASSERT_TRUE(sent);
    EXPECT_EQ(r.a.requests().at(1).bytes,
              vqtest::hexBytes("00000006 0000006a 00000000 00000000 00000000 00000000 00000000"));
    EXPECT_TRUE(seen().empty());
    // Another read time-out without an answer: recovery begins.
    fakeNow += 2;
    ASSERT_TRUE(waitFor("lost cli"));
    // Closing during recovery ends the thread without slot 5 or 6.
    vem_close(r.h);
    r.h = nullptr;
    EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli"}));
}

TEST(VemCallbackerTest, RegisterAgainJoinsTheEarlierThread) {
    Registered r;
    ASSERT_TRUE(r.start("request op 4 repeat\nreply " + gridMessage(5, registerReply(0, {}, {})) +
                            "\nrequest op 6\nreply " + gridMessage(7) + "\n",
                        ""));
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    ASSERT_EQ(vem_unregister(r.h), 0);
    // At once, while the first thread may not have seen the closing flag yet.
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    EXPECT_EQ(r.h->threadStarted, 1);
    EXPECT_EQ(r.h->closing, 0);
}

TEST(VemCallbackerTest, MasterListIsReadAgainAfterTenPasses) {
    Registered r;
    ASSERT_TRUE(r.start("request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) + "\n",
                        "request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) +
                            "\nrequest op 35\nreply " + gridMessage(36, hostInfoReply({})) + "\n",
                        3, "alpha"));
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    // The configuration now names beta only; alpha goes away.
    corekdtest::writeConf("callbacker.conf", "beta", r.port, 3);
    r.a.stop();
    ASSERT_TRUE(waitFor("recovered cli", 30000));
    EXPECT_STREQ(r.h->conf->masterList, "beta");
    EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli", "recovered cli"}));
}

TEST(VemCallbackerTest, OwnReleasesAreNotReclaimedAfterFailOver) {
    Registered r;
    std::string scriptB = "request op 4\nreply " +
                          gridMessage(5, registerReply(0, {{"a1", {{"h1", 4}}}}, {})) +
                          "\nrequest op 35\nreply " + gridMessage(36, hostInfoReply({})) + "\n";
    ASSERT_TRUE(r.start(
        "request op 4\nreply " +
            gridMessage(5, registerReply(0, {{"a1", {{"h1", 4}, {"h2", 2}}}, {"a2", {{"h9", 1}}}}, {})) +
            "\nrequest op 47\nreply " + gridMessage(48, {}, 18) + "\nrequest op 10\nreply " +
            gridMessage(11) + "\n",
        scriptB));
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    // The client gives h2 back (a release answered with status 18 still
    // counts) and frees a2; the daemon then fails over.
    vem_host given[] = {{const_cast<char *>("H2"), 2}};
    vem_releasereq rel = {};
    rel.allocId = const_cast<char *>("a1");
    rel.numHosts = 1;
    rel.hosts = given;
    EXPECT_EQ(vem_release(r.h, &rel), -1);
    EXPECT_EQ(vemerrno, 18);
    char *id = const_cast<char *>("a2");
    ASSERT_EQ(vem_allocfree(r.h, &id), 0);
    r.a.stop();
    ASSERT_TRUE(waitFor("recovered cli"));
    // Nothing was missed: what the daemon lists is what the client kept.
    EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli", "recovered cli"}));
}

namespace {

// The stub security plug-in as the process's plug-in, with a parameter text.
void useStubPlugin(vqtest::EnvGuard &env, const std::string &param) {
    std::string path = vqtest::loadable(VQ_SEC_STUB);
    env.set("RUK_SEC_PLUGIN", path.substr(0, path.size() - 3));
    env.set("RUK_SEC_CONF", param);
}

}  // namespace

TEST(VemCallbackerTest, FailOverLogsOnAgain) {
    vqtest::EnvGuard env;
    useStubPlugin(env, "");
    Registered r;
    std::string logon = "request op 92\nreply " + gridMessage(93, corekdtest::lendata("OK")) + "\n";
    ASSERT_TRUE(r.start(logon + "request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) + "\n",
                        logon + "request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) +
                            "\nrequest op 35\nreply " + gridMessage(36, hostInfoReply({})) + "\n"));
    ASSERT_EQ(vem_logon(r.h, "alice", "pw", nullptr), 0) << vem_strerror(vemerrno);
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    r.a.stop();
    ASSERT_TRUE(waitFor("recovered cli"));
    ASSERT_TRUE(r.b.waitForRequests(3));
    auto reqs = r.b.requests();
    EXPECT_EQ(reqs[0].bytes, gridRequest(92, corekdtest::lendata("C1")));
    EXPECT_EQ(reqs[1].bytes, gridRequest(4, Wire().s("cli").s("").w(0).w(0).b));
    EXPECT_NE(r.h->secCtx, nullptr);
}

TEST(VemCallbackerTest, ExpiredCredentialWithoutPasswordEndsRecovery) {
    vqtest::EnvGuard env;
    useStubPlugin(env, "setcred");
    Registered r;
    // The stub's credential is the user name: "EXPIRED", which the new
    // master's plug-in context refuses, and no password is kept.
    std::string logon = "request op 92\nreply " + gridMessage(93, corekdtest::lendata("OK")) + "\n";
    ASSERT_TRUE(
        r.start(logon + "request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) + "\n", logon));
    ASSERT_EQ(vem_logon(r.h, "EXPIRED", nullptr, nullptr), 0) << vem_strerror(vemerrno);
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    r.a.stop();
    ASSERT_TRUE(waitFor("failed cli 43"));
    EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli", "failed cli 43"}));
    r.b.stop();
    EXPECT_TRUE(r.b.requests().empty());  // refused before anything was sent
}

TEST(VemCallbackerTest, SlotsSevenAndEightOnlyWhenAskedFor) {
    Registered r;
    Bytes reclaim = Wire().w(1).s("a1").s("cons").w(1).w(0).s("cli").w(0).b;
    ASSERT_TRUE(r.start("request op 4\nreply " + gridMessage(5, registerReply(0, kBefore, {})) + " " +
                            gridMessage(210, Wire().w(3).b) + " " + gridMessage(26, reclaim) + "\n",
                        ""));
    // A plain registration without flag value 8: the table's slots 7 and 8
    // are never called; the reclaim goes to slot 1.
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    ASSERT_TRUE(waitFor("reclaim a1::1"));
    EXPECT_EQ(seen(), (std::vector<std::string>{"reclaim a1::1"}));
}

// One backup per allocation: a registration after an earlier one on the same
// handle, or a daemon that lists an allocation twice, leaves a single
// record, so a fail-over that still lists it reclaims nothing, and after the
// client frees it a host change for it is only logged. The fail-over to
// beta then lists nothing: the freed allocation is not reclaimed either.
TEST(VemCallbackerTest, OneBackupPerAllocation) {
    std::string reg = gridMessage(5, registerReply(0, {{"a1", {{"h1", 4}}}}, {}));
    std::string twice = gridMessage(5, registerReply(0, {{"a1", {{"h1", 4}}}, {"a1", {{"h1", 4}}}}, {}));
    Bytes hostNotice = Wire().s("h1").w(1).s("a1").s("cli").s("cons").w(4).b;
    std::string freeAndNotice = "request op 10\nreply " + gridMessage(11) + " " + gridMessage(52, hostNotice) + "\n";
    struct {
        const char *name;
        std::string scriptA;
        bool again;
    } cases[] = {
        {"registered again", "request op 4\nreply " + reg + "\nrequest op 6\nreply " + gridMessage(7) +
                                 "\nrequest op 4\nreply " + reg + "\n",
         true},
        {"listed twice", "request op 4\nreply " + twice + "\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Registered r;
        std::string scriptB = "request op 4\nreply " + reg + "\nrequest op 35\nreply " +
                              gridMessage(36, hostInfoReply({})) + "\n" + freeAndNotice;
        ASSERT_TRUE(r.start(c.scriptA, scriptB));
        ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
        if (c.again) {
            ASSERT_EQ(vem_unregister(r.h), 0) << vem_strerror(vemerrno);
            ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
        }
        r.a.stop();
        ASSERT_TRUE(waitFor("recovered cli"));
        EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli", "recovered cli"}));
        // The thread touched the backup last before the callback just seen.
        EXPECT_EQ(r.h->recover->allocBackup->nent, 1);
        char *id = const_cast<char *>("a1");
        ASSERT_EQ(vem_allocfree(r.h, &id), 0) << vem_strerror(vemerrno);
        ASSERT_TRUE(waitFor("host h1 a1 1 4"));
        EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli", "recovered cli", "host h1 a1 1 4"}));
        EXPECT_EQ(r.h->recover->allocBackup->nent, 0);
    }
}

namespace {

// Holds the background thread at the re-registration until the test lets
// it go on; every wait has a deadline.
std::mutex seamMutex;
std::condition_variable seamCv;
int seamStage = 0;  // 1: the thread is held; 2: it may go on

void holdAtReregister(vem_handle *) {
    std::unique_lock<std::mutex> lock(seamMutex);
    seamStage = 1;
    seamCv.notify_all();
    seamCv.wait_for(lock, std::chrono::seconds(20), [] { return seamStage == 2; });
}

void releaseSeam() {
    std::lock_guard<std::mutex> lock(seamMutex);
    seamStage = 2;
    seamCv.notify_all();
}

struct SeamInstalled {
    SeamInstalled() {
        seamStage = 0;
        vemBeforeReregister_ = holdAtReregister;
    }
    ~SeamInstalled() { vemBeforeReregister_ = nullptr; }  // after the handle and its thread are gone
};

struct SeamReleased {
    ~SeamReleased() { releaseSeam(); }
};

}  // namespace

// An unregistration whose answer came just before a recovery began drops
// the kept registration while the thread is past its last look at the
// closing flag: the thread, held there, goes on only once the record is
// gone, then ends without registering again and without slot 5 or 6.
TEST(VemCallbackerTest, UnregisteringWhileRecoveryRegistersAgain) {
    SeamInstalled seam;
    Registered r;
    SeamReleased released;
    ASSERT_TRUE(r.start("request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) + "\n",
                        "request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) +
                            "\nrequest op 35\nreply " + gridMessage(36, hostInfoReply({})) + "\n"));
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    r.a.stop();
    {
        std::unique_lock<std::mutex> lock(seamMutex);
        ASSERT_TRUE(seamCv.wait_for(lock, std::chrono::seconds(20), [] { return seamStage == 1; }));
    }
    releaseRegistration(r.h);
    releaseSeam();
    vem_thread_join(r.h->thread, nullptr);
    r.h->threadStarted = 0;
    EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli"}));
    EXPECT_EQ(requestsWithOp(r.b, 4), 0u) << "registered again";
}

// A master that accepts and then breaks every re-registration: each failed
// pass waits and counts, so after ten the list is read again and names
// beta. Alpha sees the first registration and exactly ten more.
TEST(VemCallbackerTest, FailedRegistrationPassesCount) {
    Registered r;
    ASSERT_TRUE(r.start("request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) +
                            "\nclose\nrequest op 4 repeat\nclose\n",
                        "request op 4\nreply " + gridMessage(5, registerReply(0, {}, {})) +
                            "\nrequest op 35\nreply " + gridMessage(36, hostInfoReply({})) + "\n",
                        3, "alpha"));
    corekdtest::writeConf("callbacker.conf", "beta", r.port, 3);
    ASSERT_EQ(r.registerWith(0), 0) << vem_strerror(vemerrno);
    ASSERT_TRUE(waitFor("recovered cli", 40000));
    EXPECT_EQ(seen(), (std::vector<std::string>{"lost cli", "recovered cli"}));
    EXPECT_EQ(requestsWithOp(r.a, 4), 11u);
}
