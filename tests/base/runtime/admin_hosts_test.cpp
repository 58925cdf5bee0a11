// Administrators, host types and command paths: command words, token
// splitting, directory parts and display rewriting as tables; administrator
// and cross-platform decisions against the loopback information daemon.
#include "base/runtime/admin_hosts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/wire/auth_block.h"
#include "base/conf/env_file.h"
#include "base/hosts/kio_call.h"
#include "base/hosts/kio_msg_cluster.h"
#include "base/hosts/kio_msg_host.h"
#include "base/runtime/log.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/sysconf_dir.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

class AdminHostsTest : public ::testing::Test {
protected:
    void TearDown() override { resetAdminHosts_(); }
    vqtest::EnvGuard env_;
};

TEST_F(AdminHostsTest, CommandWordOfALine) {
    struct Case {
        const char *line;
        size_t offset;  // where the word starts
        const char *word;
    } cases[] = {
        {"  \"/bin/my cmd\" -x", 3, "/bin/my cmd"},
        {"cat -n|wc", 0, "cat"},
        {"a>out", 0, "a"},
        {"\t\n ls;pwd", 3, "ls"},
        {"x&y", 0, "x"},
        {"b<in", 0, "b"},
        {"'/opt/no close", 1, "/opt/no close"},
        {"  'q'", 3, "q"},
        {"\"mixed' \"", 1, "mixed' "},
        {"   ", 3, ""},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        int len = -1;
        char *w = getCmdPathName_(c.line, &len);
        ASSERT_NE(w, nullptr) << c.line;
        EXPECT_EQ(w, c.line + c.offset) << c.line;
        EXPECT_EQ(std::string(w, static_cast<size_t>(len)), c.word) << c.line;
    }
    int len = 5;
    EXPECT_EQ(getCmdPathName_(nullptr, &len), nullptr);
    EXPECT_EQ(len, 0);
}

TEST_F(AdminHostsTest, ReplacingTheCommandWordKeepsItsSurroundings) {
    struct Case {
        const char *line;
        const char *other;
        const char *result;
    } cases[] = {
        {"old -x", "new2 -y", "new2 -x"},
        {"  \"/bin/old prog\" -x > out", "'/usr/new' -q", "  \"/usr/new\" -x > out"},
        {"longname a", "b", "b a"},
        {"old", "   ", ""},
        {"cat|wc", "tac -s", "tac|wc"},
    };
    for (const Case &c : cases) {
        char buf[64];
        ASSERT_EQ(replace1stCmd_(c.line, c.other, buf, sizeof(buf)), 0) << c.line;
        EXPECT_STREQ(buf, c.result);
    }

    // 'old -x' becomes 7 characters: it needs 8 bytes with the terminator.
    char buf[16];
    memset(buf, '#', sizeof(buf));
    EXPECT_EQ(replace1stCmd_("old -x", "new2 -y", buf, 7), -1);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(replace1stCmd_("old -x", "new2 -y", buf, 8), 0);
    EXPECT_STREQ(buf, "new2 -x");
    EXPECT_EQ(buf[8], '#');

    EXPECT_EQ(replace1stCmd_(nullptr, "a", buf, 8), -1);
    EXPECT_EQ(replace1stCmd_("a", nullptr, buf, 8), -1);
    EXPECT_EQ(replace1stCmd_("a", "b", nullptr, 8), -1);
    EXPECT_EQ(replace1stCmd_("a", "b", buf, 0), -1);
}

std::vector<std::string> takeTokens(char **tokens, int n, int extra) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) {
        out.emplace_back(tokens[i]);
        free(tokens[i]);
    }
    for (int i = 0; i < extra; i++) EXPECT_EQ(tokens[n + i], nullptr);
    free(tokens);
    return out;
}

TEST_F(AdminHostsTest, TokensHonourSingleQuotes) {
    struct Case {
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"  a 'p q'  d", {"a", "p q", "d"}},
        {"ssh -p 22", {"ssh", "-p", "22"}},
        {"ab'cd ef'gh", {"ab", "cd ef", "gh"}},
        {"''", {""}},
        {"\t\n one", {"one"}},
        {"x\ty", {"x\ty"}},  // only a blank ends an unquoted word
    };
    for (const Case &c : cases) {
        char **tokens = nullptr;
        int count = -1;
        ASSERT_EQ(parseString2Tokens(c.text, 0, &tokens, &count), static_cast<int>(c.words.size()))
            << c.text;
        EXPECT_EQ(count, static_cast<int>(c.words.size()));
        EXPECT_EQ(takeTokens(tokens, count, 0), c.words) << c.text;
    }
}

TEST_F(AdminHostsTest, TokensWithSpareSlotsAndFailures) {
    char **tokens = nullptr;
    int count = 0;
    ASSERT_EQ(parseString2Tokens("rsh -n", 3, &tokens, &count), 2);
    EXPECT_EQ(takeTokens(tokens, count, 3), (std::vector<std::string>{"rsh", "-n"}));

    for (const char *bad : {"a 'open", "   ", "", "'"}) {
        tokens = reinterpret_cast<char **>(0x1);
        count = 77;
        EXPECT_EQ(parseString2Tokens(bad, 0, &tokens, &count), -2) << bad;
        EXPECT_EQ(tokens, reinterpret_cast<char **>(0x1));
        EXPECT_EQ(count, 77);
    }
    EXPECT_EQ(parseString2Tokens(nullptr, 0, &tokens, &count), -1);
    EXPECT_EQ(parseString2Tokens("a", 0, nullptr, &count), -1);
    EXPECT_EQ(parseString2Tokens("a", 0, &tokens, nullptr), -1);
}

TEST_F(AdminHostsTest, DirectoryPartOfAPath) {
    struct Case {
        const char *path;
        const char *dir;  // null: none
    } cases[] = {
        {"/usr/bin/cat", "/usr/bin"},
        {"C:\\dir\\f", "C:\\dir"},
        {"a\\b/c", "a\\b"},
        {"a/b\\c", "a/b"},
        {"dir/", "dir"},
        {"cat", nullptr},
        {"/cat", nullptr},
        {"\\cat", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const char *d = getLowestDir_(c.path);
        if (c.dir == nullptr)
            EXPECT_EQ(d, nullptr) << c.path;
        else
            EXPECT_STREQ(d, c.dir) << c.path;
    }
    EXPECT_EQ(getLowestDir_(nullptr), nullptr);
}

TEST_F(AdminHostsTest, DirectoryPartMustFitItsBuffer) {
    const std::string fits(4095, 'd');
    EXPECT_EQ(std::string(getLowestDir_((fits + "/f").c_str())), fits);
    const std::string tooLong(4096, 'd');
    EXPECT_EQ(getLowestDir_((tooLong + "/f").c_str()), nullptr);
}

TEST_F(AdminHostsTest, LocalDisplayNamesTheHost) {
    env_.set("VIRTUAL_HOSTNAME", "hostA");
    struct Case {
        const char *entry;
        const char *result;  // null: returned unchanged
    } cases[] = {
        {"DISPLAY=:0.0", "DISPLAY=hostA:0.0"},
        {"DISPLAY=unix:0.0", "DISPLAY=hostA:0.0"},
        {"DISPLAY=localhost:10.1", "DISPLAY=hostA:10.1"},
        {"DISPLAY=:", "DISPLAY=hostA:"},
        {"DISPLAY=hostB:0.0", nullptr},
        {"DISPLAY=unix", nullptr},
        {"DISPLAY=localhostx:0", nullptr},
        {"DISPLAY=", nullptr},
        {"TERM=:0", nullptr},
    };
    for (const Case &c : cases) {
        std::string entry = c.entry;
        char *r = chDisplay_(entry.data());
        if (c.result == nullptr)
            EXPECT_EQ(r, entry.data()) << c.entry;
        else
            EXPECT_STREQ(r, c.result) << c.entry;
        EXPECT_EQ(entry, c.entry);
    }
    EXPECT_EQ(chDisplay_(nullptr), nullptr);
}

TEST_F(AdminHostsTest, DisplayRewriteMustFitItsBuffer) {
    // "DISPLAY=" + host + ":0" in 266 bytes: a host of 255 characters fits.
    const std::string host(255, 'h');
    env_.set("VIRTUAL_HOSTNAME", host);
    char entry[] = "DISPLAY=:0";
    EXPECT_EQ(std::string(chDisplay_(entry)), "DISPLAY=" + host + ":0");
    char longer[] = "DISPLAY=:0.0";
    EXPECT_EQ(chDisplay_(longer), longer);
    EXPECT_STREQ(longer, "DISPLAY=:0.0");
}

TEST_F(AdminHostsTest, DisplayUnchangedWithoutTheLocalName) {
    env_.unset("VIRTUAL_HOSTNAME");
    nsfake::install();  // resolves nothing
    char entry[] = "DISPLAY=:0";
    EXPECT_EQ(chDisplay_(entry), entry);
    EXPECT_STREQ(entry, "DISPLAY=:0");
}

TEST_F(AdminHostsTest, AllowCross) {
    EXPECT_EQ(isAllowCross("NO"), 0);
    EXPECT_EQ(isAllowCross("no"), 0);
    EXPECT_EQ(isAllowCross("nO"), 0);
    EXPECT_EQ(isAllowCross("N"), 1);
    EXPECT_EQ(isAllowCross("yes"), 1);
    EXPECT_EQ(isAllowCross("NOT"), 1);
    EXPECT_EQ(isAllowCross(""), 1);
    EXPECT_EQ(isAllowCross(nullptr), 1);
}

TEST_F(AdminHostsTest, RootIsAdministratorWithoutAsking) {
    vqdAuth auth;
    memset(&auth, 0, sizeof(auth));
    strcpy(auth.userName, "root");
    EXPECT_EQ(isVQDAdmin(&auth), 1);
    auth.uid = 500;
    strcpy(auth.userName, "alice");
    EXPECT_EQ(isVQDAdmin(&auth), 0);  // no daemon: the list stays empty
    EXPECT_EQ(isVQDAdmin(nullptr), 0);
    EXPECT_EQ(isVQDAdmin_(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Against the loopback information daemon (UDP and TCP on one port). This
// host is "hostl", the master "hostm"; both resolve to the daemon. Reply
// bodies are built with the message codecs, whose own tests check their
// bytes; these tests are about the decisions taken on the answers.

template <typename T>
std::string replyLine(bool_t (*codec)(XDR *, T *, RUKHeader *), T *body, int code = 1) {
    std::vector<char> buf(65536);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    RUKHeader h;
    memset(&h, 0, sizeof(h));
    h.version = 26;
    EXPECT_TRUE(codec(&x, body, &h));
    const size_t n = xdr_getpos(&x);
    xdr_destroy(&x);
    char head[64];
    snprintf(head, sizeof(head), "reply %02x %02x req:2:2 1a 00 00 00 %02x %02x %02x %02x 00 00 00 00 ",
             (code >> 8) & 0xff, code & 0xff, static_cast<unsigned>(n >> 24) & 0xff,
             static_cast<unsigned>(n >> 16) & 0xff, static_cast<unsigned>(n >> 8) & 0xff,
             static_cast<unsigned>(n) & 0xff);
    return head + vqtest::hexText(std::vector<uint8_t>(buf.begin(), buf.begin() + static_cast<long>(n))) +
           "\n";
}

// Reply code 6: the daemon refuses the request.
const char *const kRefusal = "reply 00 06 req:2:2 1a 00 00 00 00 00 00 00 00 00 00 00\n";

class AdminPeerTest : public AdminHostsTest {
protected:
    void SetUp() override {
        vqSysConfDir_ = sys_.path().c_str();
        for (const confParamEnt *e = genParams_; e->paramName; e++) env_.unset(e->paramName);
        for (const char *k : {"VQD_ENVDIR", "RUK_ENVDIR", "TMPDIR"}) env_.unset(k);
        env_.set("VQD_ENVDIR", conf_.path());
        env_.set("VIRTUAL_HOSTNAME", "hostl");
        nsfake::install();
        nsfake::resolver().byName["hostl"] = {"hostl", {"127.0.0.1"}};
        nsfake::resolver().byName["hostm"] = {"hostm", {"127.0.0.1"}};
    }
    void TearDown() override {
        resetKioCall_();
        AdminHostsTest::TearDown();
    }

    // Starts the daemon: code 5 (master) is always answered with hostm and
    // the daemon's port, code 12 (cluster names) with "clA"; then come the
    // given blocks.
    void start(const std::string &blocks, const std::string &moreConf = "", bool masterKnown = true) {
        vqtest::PeerOptions o;
        o.tcp = true;
        o.udp = true;
        // The master reply names the daemon's own port, so the port is chosen
        // before the daemon starts.
        const int port = vqtest::reservedPort();
        ASSERT_GT(port, 0);
        o.port = port;
        masterInfo m;
        memset(&m, 0, sizeof(m));
        strcpy(m.hostName, "hostm");
        m.port = htons(static_cast<uint16_t>(port));
        char clA[] = "clA";
        char *names[] = {clA};
        clusterList cl;
        memset(&cl, 0, sizeof(cl));
        cl.count = 1;
        cl.names = names;
        // Reply code 8: the daemon does not know the master.
        const std::string master = masterKnown ? replyLine(xdr_masterInfo, &m)
                                               : "reply 00 08 req:2:2 1a 00 00 00 00 00 00 00 00 00 00 00\n";
        ASSERT_TRUE(peer_.start("request udp op 5 repeat\n" + master + "request udp op 12 repeat\n" +
                                    replyLine(xdr_clusterList, &cl) + blocks,
                                o));
        conf_.write("vqd.conf", "VQD_CONFDIR=" + conf_.path() + "\nVQD_SERVERDIR=/srv\n" +
                                    "VQD_ENABLE_RUK=N\nVQD_API_RECVTIMEOUT=1\nVQD_KIO_PORT=" +
                                    std::to_string(port) + "\n" + moreConf);
    }

    // Requests of the given code the daemon received.
    size_t requestsOf(int code) {
        size_t n = 0;
        for (const vqtest::PeerRequest &r : peer_.requests())
            if (r.bytes.size() >= 2 && ((r.bytes[0] << 8) | r.bytes[1]) == code) n++;
        return n;
    }

    vqtest::TempDir sys_;
    vqtest::TempDir conf_;
    vqtest::TestPeer peer_;
};

// The local cluster's record with the administrators "alice" and "DOM\bob".
std::string clusterReply() {
    shortVqInfo tables;
    memset(&tables, 0, sizeof(tables));
    shortCInfo c;
    memset(&c, 0, sizeof(c));
    strcpy(c.clusterName, "clA");
    strcpy(c.masterName, "hostm");
    c.status = 1;
    char alice[] = "alice";
    char bob[] = "DOM\\bob";
    char *admins[] = {alice, bob};
    int ids[] = {1001, 1002};
    c.nAdmins = 2;
    c.admins = admins;
    c.adminIds = ids;
    clusterInfoReply r;
    memset(&r, 0, sizeof(r));
    r.nClus = 1;
    r.tables = &tables;
    r.entries = &c;
    return replyLine(xdr_clusterInfoReply, &r);
}

// One host record of the given type.
std::string hostTypeReply(const char *name, const char *type) {
    shortVqInfo tables;
    memset(&tables, 0, sizeof(tables));
    tables.nTypes = 1;
    tables.hostTypes[0] = const_cast<char *>(type);
    shortHInfo h;
    memset(&h, 0, sizeof(h));
    snprintf(h.hostName, sizeof(h.hostName), "%s", name);
    char windows[] = "-";
    h.windows = windows;
    h.hostModelIndex = KIO_MAX_MODELS;
    h.pairValues[0] = 2;
    h.pairValues[1] = 1;
    h.tripleValues[0] = -1;
    h.tripleValues[1] = 1;
    h.tripleValues[2] = -1;
    hostInfoReply r;
    memset(&r, 0, sizeof(r));
    r.nHost = 1;
    r.tables = &tables;
    r.hosts = &h;
    return replyLine(xdr_hostInfoReply, &r);
}

vqdAuth user(const char *name, int uid = 1001) {
    vqdAuth a;
    memset(&a, 0, sizeof(a));
    a.uid = uid;
    snprintf(a.userName, sizeof(a.userName), "%s", name);
    return a;
}

TEST_F(AdminPeerTest, AdministratorsComeFromTheClusterRecord) {
    start("request tcp op 9 repeat\n" + clusterReply());
    struct Case {
        const char *name;
        int admin;
    } cases[] = {{"alice", 1}, {"DOM\\bob", 1}, {"bob", 0}, {"DOM\\alice", 0}, {"Alice", 0}, {"carol", 0}};
    for (const Case &c : cases) {
        vqdAuth a = user(c.name);
        EXPECT_EQ(isVQDAdmin(&a), c.admin) << c.name;
        EXPECT_EQ(isVQDAdmin_(c.name), c.admin) << c.name;
    }
    // Every non-root test asks again; root asks nothing.
    EXPECT_EQ(requestsOf(9), 6u);
    vqdAuth root = user("nobody", 0);
    EXPECT_EQ(isVQDAdmin(&root), 1);
    EXPECT_EQ(requestsOf(9), 6u);
}

TEST_F(AdminPeerTest, UserDomainIsStrippedOnBothSides) {
    start("request tcp op 9 repeat\n" + clusterReply(), "VQD_USER_DOMAIN=DOM\n");
    struct Case {
        const char *name;
        int admin;
    } cases[] = {{"DOM\\alice", 1}, {"alice", 1}, {"bob", 1}, {"DOM\\bob", 1}, {"OTHER\\alice", 0}, {"carol", 0}};
    for (const Case &c : cases) {
        vqdAuth a = user(c.name);
        EXPECT_EQ(isVQDAdmin(&a), c.admin) << c.name;
    }
}

TEST_F(AdminPeerTest, FailedRefreshKeepsTheList) {
    start("request tcp op 9\n" + clusterReply() + "request tcp op 9 repeat\n" + kRefusal);
    vqdAuth a = user("alice");
    EXPECT_EQ(isVQDAdmin(&a), 1);
    EXPECT_EQ(isVQDAdmin(&a), 1);
    EXPECT_EQ(requestsOf(9), 2u);
}

struct CrossCase {
    const char *master;
    const char *local;
    int cross;
};

// CTest names a case by what this prints, not by the record's bytes (its
// pointers change from build to build).
void PrintTo(const CrossCase &c, std::ostream *os) { *os << c.master << ' ' << c.local; }

class CrossPlatformTest : public AdminPeerTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(CrossPlatformTest, ByTheFirstTwoLettersOfTheTypes) {
    const CrossCase &c = GetParam();
    start("request tcp op 6\n" + hostTypeReply("hostm", c.master) + "request tcp op 6\n" +
          hostTypeReply("hostl", c.local));
    EXPECT_EQ(isMasterCrossPlatform(), c.cross);
    // The answer is kept: no further questions.
    const size_t asked = peer_.requests().size();
    EXPECT_EQ(isMasterCrossPlatform(), c.cross);
    EXPECT_EQ(peer_.requests().size(), asked);
}

INSTANTIATE_TEST_SUITE_P(Types, CrossPlatformTest,
                         ::testing::Values(CrossCase{"NTX86", "sparc", 1}, CrossCase{"ntx86", "NTALPHA", 0},
                                           CrossCase{"linux", "sparc", 0}, CrossCase{"sparc", "Nt4", 1},
                                           CrossCase{"N", "T", 0}),
                         [](const ::testing::TestParamInfo<CrossCase> &info) {
                             return std::string(info.param.master) + "_" + info.param.local;
                         });

TEST_F(AdminPeerTest, CrossPlatformFailureIsLoggedAndNotKept) {
    start("request tcp op 6\n" + std::string(kRefusal) + "request tcp op 6\n" +
          hostTypeReply("hostm", "NTX86") + "request tcp op 6\n" + hostTypeReply("hostl", "linux"));
    _vq_openlog("admintest", nullptr, 1, "LOG_ERR");
    {
        vqtest::CaptureFd err(2);
        EXPECT_EQ(isMasterCrossPlatform(), 0);
        EXPECT_NE(err.text().find("isMasterCrossPlatform(): vq_gethosttype() failed. "), std::string::npos)
            << err.text();
    }
    EXPECT_EQ(isMasterCrossPlatform(), 1);
}

TEST_F(AdminPeerTest, CrossPlatformWithoutAMasterIsLogged) {
    start("", "", false);
    _vq_openlog("admintest", nullptr, 1, "LOG_ERR");
    vqtest::CaptureFd err(2);
    EXPECT_EQ(isMasterCrossPlatform(), 0);
    EXPECT_NE(err.text().find("isMasterCrossPlatform(): vq_getmastername() failed. "), std::string::npos)
        << err.text();
}

}  // namespace
