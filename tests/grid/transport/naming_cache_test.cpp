// The grid naming cache: its own instance of the name service (settings,
// hosts file and caches apart from the batch library's), the settings
// record's rules, and the grid forms of the look-ups. The system resolver is
// replaced by the table-driven one of the name-service tests.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

#include "base/hosts/name_service.h"
#include "base/runtime/log_mask.h"
#include "base/wire/sockaddr_util.h"
#include "grid/transport/naming_cache.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/support/test_support.h"

namespace {

class NamingCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        controlSupport4IPv6(0);
        nsfake::install();
        nsfake::fixClock(1000000);
        nsfake::resolver().byName["dns1"] = {"DNS1.Example.COM", {"192.0.2.10"}};
    }

    std::string official(const char *name, int size = 256) {
        std::string buf(static_cast<size_t>(size > 0 ? size : 1), 'x');
        char *got = rukns_getHostNameByName_(name, buf.data(), size);
        return got == nullptr ? std::string("(null)") : std::string(got);
    }
    int calls(const char *name) { return nsfake::resolver().nameCalls[name]; }
    static bool loggedPart(const std::string &part) {
        for (const nsfake::Line &l : nsfake::lines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }

    vqtest::TempDir dir;
};

}  // namespace

TEST_F(NamingCacheTest, WorksBeforeInitAndCutsNames) {
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(official("dns1", 5), "dns1");
    EXPECT_EQ(official("dns1", 0), "(null)");
    EXPECT_EQ(official("unknown-host"), "(null)");
    EXPECT_EQ(official(""), "(null)");
    EXPECT_EQ(rukns_isValidHost_("dns1"), 1);
    EXPECT_EQ(rukns_getLastEAI_(), 0);
    EXPECT_EQ(rukns_getDupOfStripDomain_(), nullptr);
    EXPECT_EQ(rukns_init_(nullptr), 0);
}

// The grid hosts file goes into the grid instance only.
TEST_F(NamingCacheTest, OwnHostsFileAndCaches) {
    dir.write("hosts", "10.1.2.3 gridnode1\n");
    rukns_settings s = {};
    s.confDir = dir.path().c_str();
    EXPECT_EQ(rukns_init_(&s), 0);
    struct addrinfo *ai = rukns_getAddrinfoByName_("gridnode1");
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "gridnode1");
    EXPECT_EQ(ntohl(reinterpret_cast<struct sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr), 0x0a010203u);
    rukns_freeaddrinfo(ai);
    EXPECT_EQ(ns_getAddrinfoByName_("gridnode1"), nullptr);

    // A second init forgets the directory but keeps what the file gave.
    rukns_settings empty = {};
    rukns_init_(&empty);
    EXPECT_EQ(official("gridnode1"), "gridnode1");
    // Look-ups of the grid instance are cached there, not in the batch one.
    official("dns1");
    official("dns1");
    EXPECT_EQ(calls("dns1"), 1);
    struct addrinfo *batch = ns_getAddrinfoByName_("dns1");
    EXPECT_NE(batch, nullptr);
    ns_freeaddrinfo(batch);
    EXPECT_EQ(calls("dns1"), 2);
}

TEST_F(NamingCacheTest, LifetimeTexts) {
    struct Case {
        const char *pttl;
        int wantPttl;
        int lookups;  // resolver calls for two look-ups
    } cases[] = {{"abc", 86400, 1}, {"-5", 86400, 1}, {"0", 0, 2}, {"30x", 30, 1}, {"", 86400, 1}};
    int before = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pttl);
        // Each case starts from the defaults.
        rukns_settings reset = {};
        rukns_init_(&reset);
        rukns_settings s = {};
        s.hostCachePttl = c.pttl;
        s.logFunc = nsfake::recordLine;
        s.logClass = LC_TRACE;
        rukns_init_(&s);
        nsfake::lines().clear();
        rukns_logIPv6Options();
        EXPECT_TRUE(loggedPart("hostCachePttl = <" + std::to_string(c.wantPttl) + ">"));
        nsfake::now() += 100000;  // whatever was cached has expired
        official("dns1");
        official("dns1");
        EXPECT_EQ(calls("dns1") - before, c.lookups);
        before = calls("dns1");
    }
}

TEST_F(NamingCacheTest, SwitchesAndMask) {
    rukns_settings s = {};
    s.stripDomain = "example.com";
    s.preferredIPMask = "not a mask";
    s.logFunc = nsfake::recordLine;
    nsfake::lines().clear();
    rukns_init_(&s);
    EXPECT_TRUE(nsfake::lines().empty());
    EXPECT_EQ(official("dns1"), "dns1");
    char *strip = rukns_getDupOfStripDomain_();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(std::string(strip), std::string("\x0b") + "example.com");
    free(strip);
}

// With the DHCP environment on and no host-attribute callback, answers of
// the resolver count as expired at once; hosts-file entries are still served.
TEST_F(NamingCacheTest, DhcpEnvironmentExpiresResolvedNames) {
    dir.write("hosts", "10.1.2.3 gridnode1\n");
    rukns_settings s = {};
    s.confDir = dir.path().c_str();
    s.dhcpEnv = "y";
    rukns_init_(&s);
    official("dns1");
    official("dns1");
    EXPECT_EQ(calls("dns1"), 2);
    EXPECT_EQ(official("gridnode1"), "gridnode1");
    EXPECT_EQ(calls("gridnode1"), 0);
}
