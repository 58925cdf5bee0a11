#include "base/name_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/sockaddr_util.h"
#include "tests/support/test_support.h"

namespace {

nsInitParams noSettings() { return nsInitParams{}; }

std::string packed(const char *p) {
    std::string out;
    if (p == nullptr) return out;
    size_t n = 0;
    while (p[n] != '\0') n += 1 + static_cast<unsigned char>(p[n]);
    return std::string(p, n + 1);
}

}  // namespace

TEST(EqualHost, ComparesUpToTheShorterNameAndADot) {
    struct Case {
        const char *a, *b;
        int equal;
    } cases[] = {
        {"hostA", "hosta.east.com", 1},
        {"hosta.east.com", "HOSTA", 1},
        {"hostA", "hostA", 1},
        {"hostA", "HOSTa", 1},
        {"hostA.east.com", "hostA.west.com", 0},
        {"hostA", "hostAB", 0},
        {"hostAB", "hostA", 0},
        {"hostA", "hostA-1.east", 0},
        {"", "", 1},
        {"", "host", 0},
        {"", ".east", 1},
        {"hostA.", "hostA", 1},
        {"hostB", "hostA", 0},
        {nullptr, "hostA", 0},
        {"hostA", nullptr, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(equalHost_(c.a, c.b), c.equal)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
    }
}

TEST(NameService, StripDomainListIsPackedAndCopied) {
    EXPECT_EQ(ns_getDupOfStripDomain_(), nullptr);
    nsInitParams p = noSettings();
    p.stripDomain = ":east.com::west.com:";
    ns_init_(&p);
    char *dup = ns_getDupOfStripDomain_();
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(packed(dup), std::string("\x08" "east.com" "\x08" "west.com", 18) + std::string(1, '\0'));
    free(dup);

    p.stripDomain = nullptr;
    ns_init_(&p);
    EXPECT_EQ(ns_getDupOfStripDomain_(), nullptr);
    ns_init_(nullptr);  // does nothing
}

TEST(NameService, OfficialNameIsCutToTheArea) {
    controlSupport4IPv6(0);
    char area[1025];
    ASSERT_EQ(ns_getHostNameByName_("localhost", area, sizeof(area)), area);
    EXPECT_STREQ(area, "localhost");
    char small[4];
    ASSERT_EQ(ns_getHostNameByName_("localhost", small, sizeof(small)), small);
    EXPECT_STREQ(small, "loc");
    EXPECT_EQ(ns_getHostNameByName_("localhost", small, 0), nullptr);
    EXPECT_EQ(ns_getHostNameByName_("", area, sizeof(area)), nullptr);
    EXPECT_EQ(ns_getHostNameByName_(nullptr, area, sizeof(area)), nullptr);
    EXPECT_EQ(ns_getHostNameByName_("localhost", nullptr, 10), nullptr);
    EXPECT_EQ(ns_getHostNameByName_("no-such-host.invalid", area, sizeof(area)), nullptr);
}

TEST(NameService, AddressListIsOwnedAndNormalised) {
    nsInitParams p = noSettings();
    p.stripDomain = "localdomain";
    ns_init_(&p);
    struct addrinfo *ai = ns_getAddrinfoByName_("LOCALHOST");
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(ai->ai_canonname, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "localhost");
    ASSERT_NE(ai->ai_addr, nullptr);
    EXPECT_EQ(ai->ai_family, AF_INET);  // IPv6 support is off
    ns_freeaddrinfo(ai);
    ns_freeaddrinfo(nullptr);
    EXPECT_EQ(ns_getAddrinfoByName_(""), nullptr);
}

TEST(NameService, MyHostNameFollowsVirtualHostname) {
    vqtest::EnvGuard env;
    env.unset("VIRTUAL_HOSTNAME");
    const char *found = vq_getmyhostname2();
    ASSERT_NE(found, nullptr);  // the test host resolves its own name
    std::string first(found);
    env.set("VIRTUAL_HOSTNAME", "virt1");
    EXPECT_STREQ(vq_getmyhostname2(), "virt1");
    env.unset("VIRTUAL_HOSTNAME");
    EXPECT_EQ(std::string(vq_getmyhostname2()), first);
}

TEST(NameService, CleanupsReturnZero) {
    nsInitParams p = noSettings();
    p.configDir = "/conf";
    p.sharedDir = "/share";
    ns_init_(&p);
    EXPECT_EQ(cleanupInit(), 0);
    EXPECT_EQ(destroyDnsCache(), 0);
}

TEST(SockaddrUtil, Ipv6SwitchDecidesTheFamily) {
    EXPECT_EQ(controlSupport4IPv6(1), 1);
    EXPECT_EQ(controlSupport4IPv6(0), 0);
    struct addrinfo *res = nullptr;
    // Asked for IPv6 while support is off: IPv4 answers only.
    ASSERT_EQ(my_getaddrinfo_("localhost", 80, 0, AF_INET6, SOCK_STREAM, &res), 0);
    for (struct addrinfo *a = res; a != nullptr; a = a->ai_next) EXPECT_EQ(a->ai_family, AF_INET);
    freeaddrinfo(res);
}
