// Opening kernel client handles: master fail-over with the failed-connection
// markers and the master cache, proxies, and the marker files' safety.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "base/wire/sockaddr_util.h"
#include "grid/kernel/vem_addr.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_lifetime.h"
#include "grid/transport/naming_cache.h"
#include "tests/grid/kernel/corekd_fixture.h"

using corekdtest::markerExists;
using corekdtest::markerPath;

namespace {

// A corekd behind a proxy: proxy.conf sends delta:7869 to it. The proxy
// table is read once per process, so this peer starts before any open.
vqtest::TestPeer *proxied = nullptr;

class ProxyEnvironment : public testing::Environment {
public:
    void SetUp() override {
        proxied = new vqtest::TestPeer;
        ASSERT_TRUE(corekdtest::startCorekd(*proxied, ""));
        corekdtest::confDir().write("proxy.conf",
                                    "127.0.0.1:" + std::to_string(proxied->port()) + " delta:7869\n");
    }
    void TearDown() override { delete proxied; }
};

testing::Environment *const kProxyEnv = testing::AddGlobalTestEnvironment(new ProxyEnvironment);

}  // namespace

TEST(VemOpenTest, FailOverOrderMarkersAndMasterCache) {
    vqtest::TestPeer alpha;  // only alpha answers
    ASSERT_TRUE(corekdtest::startCorekd(alpha, "", "127.0.0.2"));
    int port = alpha.port();
    corekdtest::removeMarkers(port);
    std::string conf = corekdtest::writeConf("failover.conf", "alpha beta gamma", port);

    setHostConnStatus(port, "alpha", 0);
    ASSERT_TRUE(markerExists("alpha", port));
    vem_handle *h = corekdtest::openWith(conf);
    ASSERT_NE(h, nullptr) << vem_strerror(vemerrno);
    // alpha was deferred: beta and gamma were tried (and refused) first.
    EXPECT_TRUE(markerExists("beta", port));
    EXPECT_TRUE(markerExists("gamma", port));
    EXPECT_FALSE(markerExists("alpha", port));
    EXPECT_EQ(sockaddr_getport(h->peerAddr), htons(static_cast<uint16_t>(port)));
    vem_close(h);

    // The next open tries the remembered alpha first: beta and gamma are not
    // tried again.
    unlink(markerPath("beta", port).c_str());
    unlink(markerPath("gamma", port).c_str());
    h = corekdtest::openWith(conf);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(markerExists("beta", port));
    EXPECT_FALSE(markerExists("gamma", port));
    vem_close(h);

    // Nobody answers: 25, and every host is marked.
    alpha.stop();
    vemerrno = 0;
    EXPECT_EQ(corekdtest::openWith(conf), nullptr);
    EXPECT_EQ(vemerrno, 25);
    for (const char *host : {"alpha", "beta", "gamma"}) EXPECT_TRUE(markerExists(host, port)) << host;

    // After vem_finalize the cache is gone; with alpha back and marked last,
    // the walk reaches it after the others.
    EXPECT_EQ(vem_finalize(), 0);
    vqtest::TestPeer again;
    vqtest::PeerOptions opts;
    opts.addr = "127.0.0.2";
    opts.port = port;
    opts.headerLen = 28;
    ASSERT_TRUE(again.start("", opts));
    h = corekdtest::openWith(conf);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(markerExists("alpha", port));
    vem_close(h);
    corekdtest::removeMarkers(port);
}

TEST(VemOpenTest, UnresolvableHostIsSkippedWithoutMarker) {
    vqtest::TestPeer alpha;
    ASSERT_TRUE(corekdtest::startCorekd(alpha, "", "127.0.0.2"));
    int port = alpha.port();
    std::string conf = corekdtest::writeConf("unresolved.conf", "nohost.invalid alpha", port);
    vem_handle *h = corekdtest::openWith(conf);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(markerExists("nohost", port));
    vem_close(h);
    corekdtest::removeMarkers(port);
}

TEST(VemOpenTest, ProxyCarriesTheConnection) {
    // delta itself has no listener; proxy.conf names the peer for delta:7869.
    unlink(markerPath("delta", 7869).c_str());
    std::string conf = corekdtest::writeConf("proxy.conf.ruk", "delta", 7869);
    vem_handle *h = corekdtest::openWith(conf);
    ASSERT_NE(h, nullptr) << vem_strerror(vemerrno);
    EXPECT_EQ(sockaddr_getport(h->peerAddr), htons(static_cast<uint16_t>(proxied->port())));
    EXPECT_FALSE(markerExists("delta", 7869));
    vem_close(h);
}

TEST(VemOpenTest, MarkerFiles) {
    char a[1024], b[1024], c[1024];
    ASSERT_TRUE(getConnPath(7869, "Alpha.example", a));
    ASSERT_TRUE(getConnPath(7869, "alpha", b));
    EXPECT_STREQ(a, b);
    EXPECT_EQ(std::string(a), markerPath("alpha", 7869));
    // Nothing but name characters reaches the path.
    ASSERT_TRUE(getConnPath(7869, "a/b..c", c));
    EXPECT_EQ(std::string(c), markerPath("a_b", 7869));
    EXPECT_FALSE(getConnPath(7869, std::string(1100, 'x').c_str(), c));

    // A planted symbolic link is neither followed nor taken for a marker.
    vqtest::TempDir dir;
    std::string target = dir.file("victim");
    std::string path = markerPath("linkhost", 7870);
    unlink(path.c_str());
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_FALSE(hostConnFailed(7870, "linkhost"));
    setHostConnStatus(7870, "linkhost", 0);
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    setHostConnStatus(7870, "linkhost", 1);  // not a regular file: left alone
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    unlink(path.c_str());

    // A FIFO planted at the path (by anyone, mode 0666) neither hangs the
    // marker's creation nor is taken for a marker. Should the open block,
    // opening the FIFO for reading releases it and the test fails.
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    chmod(path.c_str(), 0666);
    auto marking = std::async(std::launch::async, [] { setHostConnStatus(7870, "linkhost", 0); });
    if (marking.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "creating the marker waits on a FIFO";
        int r = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        marking.wait();
        if (r >= 0) close(r);
    }
    EXPECT_FALSE(hostConnFailed(7870, "linkhost"));
    setHostConnStatus(7870, "linkhost", 1);
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    unlink(path.c_str());

    // Another user's regular file is no marker, and success leaves it.
    if (geteuid() == 0) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        close(fd);
        EXPECT_FALSE(hostConnFailed(7870, "linkhost"));
        setHostConnStatus(7870, "linkhost", 0);
        setHostConnStatus(7870, "linkhost", 1);
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_size, 0);
        unlink(path.c_str());
    }

    // A real marker is created 0600 and removed on success.
    setHostConnStatus(7870, "linkhost", 0);
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(hostConnFailed(7870, "LINKHOST.example"));
    setHostConnStatus(7870, "linkhost", 1);
    EXPECT_FALSE(hostConnFailed(7870, "linkhost"));
}

TEST(VemOpenTest, OpenByNameChecksEveryEntryFirst) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(corekdtest::startCorekd(peer, ""));
    char good[] = "corehost";
    vem_libconf_t confs[2] = {};
    confs[0].masterList = good;
    confs[0].port = 0;  // bad: ends the call before the good second entry
    confs[1].masterList = good;
    confs[1].port = peer.port();
    vemerrno = 0;
    EXPECT_EQ(vem_openbyname(2, confs), nullptr);
    EXPECT_EQ(vemerrno, 1);
    EXPECT_EQ(vem_openbyname(0, confs), nullptr);
    EXPECT_EQ(vemerrno, 1);
    vem_handle *h = vem_openbyname(1, &confs[1]);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->conf->connTimeout, 5);  // values below 1 take the defaults
    EXPECT_EQ(h->conf->readTimeout, 60);
    EXPECT_EQ(vem_usetls(h), 0);
    EXPECT_EQ(vem_usetls(h), 0);
    vem_close(h);
    vem_close(nullptr);
    vem_free_handle(nullptr);
}

TEST(VemOpenTest, HostAddresses) {
    char buf[256];
    EXPECT_EQ(gethostaddrex(nullptr, "alpha"), -1);
    ASSERT_EQ(gethostaddrex(buf, nullptr), 0);
    EXPECT_EQ(sockaddr_isaddrspecial(reinterpret_cast<struct sockaddr *>(buf), SOCKADDR_LOOPBACK), 1);
    corekdtest::confDir();
    struct addrinfo *ai = vem_getAddrinfoByName("beta");
    ASSERT_NE(ai, nullptr);
    rukns_freeaddrinfo(ai);
    ASSERT_EQ(gethostaddrex(buf, "gamma"), 0);
    auto *sin = reinterpret_cast<struct sockaddr_in *>(buf);
    ASSERT_EQ(sin->sin_family, AF_INET);
    EXPECT_EQ(ntohl(sin->sin_addr.s_addr), 0x7f000004u);
    EXPECT_EQ(gethostaddr(nullptr, nullptr), htonl(INADDR_LOOPBACK));
}
