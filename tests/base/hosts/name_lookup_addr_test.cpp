/*
 * Tests turning a socket address into a host name, against a scripted resolver and a clock the
 * tests move by hand. The fixture writes a hosts file and fills in the parameters; each test
 * adjusts these if needed, calls ns_init_, then looks addresses up. Call counts in the fake
 * resolver show whether an answer came from the resolver or from the hosts file, the cache or the
 * environment. Together the cases cover expiry, failed look-ups, loopback, the registered hosts
 * file and names with a port.
 */
#include "base/hosts/name_lookup_addr.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "base/hosts/hosts_file.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/wire/sockaddr_util.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/support/test_support.h"

namespace {

// Leaves ns_init_ to each test, because some of them change params or the environment first.
class LookupByAddr : public ::testing::Test {
protected:
    void SetUp() override {
        controlSupport4IPv6(1);
        nsfake::install();
        nsfake::fixClock(1000000);
        nsfake::Resolver &r = nsfake::resolver();
        // Forward and reverse entries are scripted separately, so a test can have an address that
        // resolves only one way.
        r.byName["dns1.example.com"] = {"dns1.example.com", {"192.0.2.10"}};
        r.byAddr["192.0.2.10"] = "DNS1.Example.COM";
        r.byAddr["192.0.2.30"] = "forward-less";  // does not resolve by name
        r.byName["rega"] = {"regA", {"192.0.2.77"}};
        r.byName["regb"] = {"regB", {"192.0.2.78"}};
        r.byName["dyn1"] = {"dyn1", {"192.0.2.50"}};
        r.byAddr["192.0.2.50"] = "dyn1";
        conf = top.path() + "/conf";
        top.write("conf/hosts",
                  "10.0.0.7 node[1-3] gw\n"
                  "10.1.1.1 hostA hostB # spare\n"
                  "10.0.0.5 peer.east.com\n");
        // The pointer stays valid through the test because conf is a fixture member and is not
        // changed after this.
        params.configDir = conf.c_str();
        params.logFunc = nsfake::recordLine;
        params.stripDomain = "east.com";
    }

    // Copies the result before buf goes out of scope, and turns a null result into text, since a
    // std::string must not be built from null.
    std::string nameOf(const void *addr, int options = 0) {
        char buf[NS_HOSTNAME_AREA];
        char *got = ns_getHostNameBySockaddrEx_(nsfake::sa(addr), buf, sizeof(buf), options);
        return got == nullptr ? std::string("(null)") : std::string(got);
    }
    int addrCalls(const char *a) { return nsfake::resolver().addrCalls[a]; }

    vqtest::TempDir top;
    std::string conf;
    nsInitParams params{};
};

}  // namespace

TEST_F(LookupByAddr, HostsFileNamesTheAddressWithoutTheResolver) {
    ns_init_(&params);
    struct sockaddr_in gw = nsfake::v4("10.0.0.7", 6878);
    struct sockaddr_in a = nsfake::v4("10.1.1.1");
    // The IPv4-mapped form must find the same hosts line as plain 10.1.1.1.
    struct sockaddr_in6 mapped = nsfake::v6("::ffff:10.1.1.1");
    EXPECT_EQ(nameOf(&gw), "node1");
    EXPECT_EQ(nameOf(&a), "hosta");
    EXPECT_EQ(nameOf(&mapped), "hosta");
    EXPECT_EQ(nsfake::resolver().totalAddrCalls, 0);
    EXPECT_EQ(nsfake::resolver().totalNameCalls, 0);

    struct addrinfo *ai = ns_getAddrinfoBySockaddr_(nsfake::sa(&gw));
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "node1");
    ns_freeaddrinfo(ai);
}

TEST_F(LookupByAddr, ResolverAnswerIsNormalisedAndCached) {
    ns_init_(&params);
    struct sockaddr_in a = nsfake::v4("192.0.2.10");
    EXPECT_EQ(nameOf(&a), "dns1.example.com");
    EXPECT_EQ(nameOf(&a), "dns1.example.com");
    EXPECT_EQ(addrCalls("192.0.2.10"), 1);
    // A day later the record has expired, so the same question raises the count from 1 to 2.
    nsfake::now() += 86400;
    EXPECT_EQ(nameOf(&a), "dns1.example.com");
    EXPECT_EQ(addrCalls("192.0.2.10"), 2);
    // A refresh asks the resolver even though the record was renewed just above, hence the third
    // call.
    struct addrinfo *ai = ns_refreshEntryBySockaddr_(nsfake::sa(&a));
    ASSERT_NE(ai, nullptr);
    ns_freeaddrinfo(ai);
    EXPECT_EQ(addrCalls("192.0.2.10"), 3);

    // An address learnt from a look-up by name is named from the cache.
    char buf[64];
    ASSERT_NE(ns_getHostNameByName_("dyn1", buf, sizeof(buf)), nullptr);
    struct sockaddr_in d = nsfake::v4("192.0.2.50");
    EXPECT_EQ(nameOf(&d), "dyn1");
    EXPECT_EQ(addrCalls("192.0.2.50"), 0);
}

TEST_F(LookupByAddr, NegativeAnswersAndNamesThatDoNotResolveBack) {
    ns_init_(&params);
    struct sockaddr_in none = nsfake::v4("192.0.2.200");
    EXPECT_EQ(nameOf(&none), "(null)");
    EXPECT_EQ(ns_getLastEAI_(), EAI_NONAME);
    // A failed answer is kept for 20 clock units: at 19 the count is still 1, and one more unit
    // brings a second call.
    nsfake::now() += 19;
    EXPECT_EQ(nameOf(&none), "(null)");
    EXPECT_EQ(addrCalls("192.0.2.200"), 1);
    nsfake::now() += 1;
    EXPECT_EQ(nameOf(&none), "(null)");
    EXPECT_EQ(addrCalls("192.0.2.200"), 2);

    // The resolver does return a name here, but it is refused because it has no forward entry.
    struct sockaddr_in fl = nsfake::v4("192.0.2.30");
    EXPECT_EQ(nameOf(&fl), "(null)");
    EXPECT_EQ(addrCalls("192.0.2.30"), 1);

    struct sockaddr un{};
    un.sa_family = AF_UNIX;
    EXPECT_EQ(nameOf(&un), "(null)");
    char buf[8];
    struct sockaddr_in gw = nsfake::v4("10.0.0.7");
    // A zero-sized buffer gives null, while size 4 cuts node1 to three characters plus the
    // terminator.
    EXPECT_EQ(ns_getHostNameBySockaddr_(nsfake::sa(&gw), buf, 0), nullptr);
    ASSERT_NE(ns_getHostNameBySockaddr_(nsfake::sa(&gw), buf, 4), nullptr);
    EXPECT_STREQ(buf, "nod");
}

TEST_F(LookupByAddr, LoopbackIsTheLocalHost) {
    vqtest::EnvGuard env;
    env.set("VIRTUAL_HOSTNAME", "virt1");
    ns_init_(&params);
    // Both loopback forms take the name from VIRTUAL_HOSTNAME, with no reverse query.
    struct sockaddr_in lo = nsfake::v4("127.0.0.1");
    struct sockaddr_in6 lo6 = nsfake::v6("::1");
    EXPECT_EQ(nameOf(&lo), "virt1");
    EXPECT_EQ(nameOf(&lo6), "virt1");
    EXPECT_EQ(nsfake::resolver().totalAddrCalls, 0);
}

TEST_F(LookupByAddr, DynamicModeFallsBackToTheStoredName) {
    params.dhcpEnv = "y";
    params.logClass = LC_COMM;
    ns_init_(&params);
    struct sockaddr_in d = nsfake::v4("192.0.2.50");
    EXPECT_EQ(nameOf(&d), "dyn1");
    // With the reverse entry gone the second query fails, so the name can only come from the
    // stored record.
    nsfake::resolver().byAddr.erase("192.0.2.50");
    EXPECT_EQ(nameOf(&d), "dyn1");
    EXPECT_EQ(addrCalls("192.0.2.50"), 2);  // no hook: the record lives for no time
    EXPECT_TRUE(nsfake::logged("getNi: getnameinfo() failed for address <192.0.2.50>, using cached "
                               "entry for DHCP enviroment"));
}

TEST_F(LookupByAddr, RegisteredHostsAnswerLastAndReloadWhenChanged) {
    params.regHostCache = "y";
    ns_init_(&params);
    // The extra third field does no harm to the regA line, and the line with no address does not
    // stop the file from being used.
    const std::string reg = top.write("reghostscache", "regA 192.0.2.77 extra\nlonely\n");
    ASSERT_EQ(ns_setP4RegHostsCache(nullptr), 1);
    ASSERT_STREQ(getRegHostsCacheFilePath(), (conf + "/../reghostscache").c_str());

    struct sockaddr_in a = nsfake::v4("192.0.2.77");
    EXPECT_EQ(nameOf(&a), "rega");
    EXPECT_EQ(addrCalls("192.0.2.77"), 1);  // the resolver was asked first

    // This address is in neither the resolver's reverse table nor the file yet, and the error is
    // then NS_ERR_REGHOSTS instead of EAI_NONAME.
    struct sockaddr_in b = nsfake::v4("192.0.2.78");
    EXPECT_EQ(nameOf(&b), "(null)");
    EXPECT_EQ(ns_getLastEAI_(), NS_ERR_REGHOSTS);
    // A newer file bypasses the negative record at once.
    top.write("reghostscache", "regA 192.0.2.77\nregB 192.0.2.78\n");
    // A far-future time makes the file count as changed even if both writes fall within the same
    // second. The fake clock stands still, so the failed record has not simply expired.
    struct utimbuf later = {2000000000, 2000000000};
    ASSERT_EQ(utime(reg.c_str(), &later), 0);
    EXPECT_EQ(nameOf(&b), "regb");
}

TEST_F(LookupByAddr, PeerIsNamedWithItsPortUnlessWellKnown) {
    ns_init_(&params);
    // Port 6882 equals the well-known port passed in, so the name stays bare; 1023 differs and is
    // appended.
    struct sockaddr_in wk = nsfake::v4("10.0.0.5", 6882);
    struct sockaddr_in other = nsfake::v4("10.0.0.5", 1023);
    struct {
        const struct sockaddr_in *peer;
        const nsPeerPort *rec;
        const char *name;
    } cases[] = {
        {&wk, nullptr, "peer"},
        {&other, nullptr, "peer:1023"},
    };
    for (const auto &c : cases) {
        struct addrinfo *ai = ns_gethostbyport_(nsfake::sa(c.peer), c.rec, htons(6882));
        ASSERT_NE(ai, nullptr);
        EXPECT_STREQ(ai->ai_canonname, c.name);
        ns_freeaddrinfo(ai);
    }
    // A record's port overrides the one in the address: 6882 hides the peer's 1023, and 7000 below
    // is shown although the address has 6882. The record holds host byte order, the last argument
    // network order.
    nsPeerPort rec{6882};
    struct addrinfo *ai = ns_gethostbyport_(nsfake::sa(&other), &rec, htons(6882));
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "peer");
    ns_freeaddrinfo(ai);
    rec.port = 7000;
    ai = ns_gethostbyport_(nsfake::sa(&wk), &rec, htons(6882));
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "peer:7000");
    ns_freeaddrinfo(ai);

    // With no name for the address there is nothing to attach a port to, so the result is null and
    // the log line carries both.
    struct sockaddr_in unknown = nsfake::v4("192.0.2.201", 5000);
    EXPECT_EQ(ns_gethostbyport_(nsfake::sa(&unknown), nullptr, htons(6882)), nullptr);
    EXPECT_TRUE(nsfake::logged("ns_gethostbyport_: ns_getAddrinfoBySockaddr_() failed, for address "
                               "192.0.2.201:5000"));
}
