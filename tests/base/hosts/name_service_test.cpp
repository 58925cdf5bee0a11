/*
 * Runs the host-name service against a resolver table in memory, a clock that moves when a test
 * moves it, and a hosts file in a temporary directory. A test adjusts the fixture's parameters,
 * calls start() to hand them to ns_init_, asks through official(), and reads calls() to tell a
 * cached answer from a new query. An option set after start() needs another ns_init_. Calls
 * without a state argument share one default state. The fake's counters are process-wide and SetUp
 * does not clear them, so absolute counts expect a process in which no earlier test has asked.
 */
#include "base/hosts/name_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_lookup_addr.h"
#include "base/wire/sockaddr_util.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/support/test_support.h"

namespace {

// The bracket stands for node1, node2 and node3. The cache gives each of the three its own
// official name and ties gw to the last, node3, while a plain scan of the file answers node1, the
// first name, for node2 and gw alike. The tests use this difference to see which path answered.
const char *kHosts =
    "10.0.0.7 node[1-3] gw\n"
    "10.1.1.1 hostA hostB # spare\n";

// Copies a list of length-prefixed strings, ended by a zero length byte, into a string that can be
// compared whole. For two 8-letter entries n goes 0, 9, 18 and stops at the zero, and the result
// has 19 bytes, the end byte included. A null list gives an empty string.
std::string packed(const char *p) {
    std::string out;
    if (p == nullptr) return out;
    // The cast keeps a length above 127 from turning negative where char is signed, which would
    // move n backwards.
    size_t n = 0;
    while (p[n] != '\0') n += 1 + static_cast<unsigned char>(p[n]);
    return std::string(p, n + 1);
}

class NameService : public ::testing::Test {
protected:
    void SetUp() override {
        controlSupport4IPv6(0);
        nsfake::install();
        nsfake::fixClock(1000000);
        nsfake::Resolver &r = nsfake::resolver();
        // The mixed case lets a test see that the official name comes back in lower case.
        r.byName["dns1"] = {"DNS1.Example.COM", {"192.0.2.10"}};
        r.byName["dns2"] = {"dns2", {"192.0.2.11"}};
        char sys[NS_HOSTNAME_AREA] = "";
        // One byte is held back because gethostname need not end a name it had to cut; the
        // zero-filled array then ends it.
        gethostname(sys, sizeof(sys) - 1);
        myName = sys;
        // The machine's own name is in the table too, so looking it up does not depend on real
        // name servers.
        r.byName[myName] = {myName, {"192.0.2.99"}};
        params.logFunc = nsfake::recordLine;
    }

    // Starts the service on the temporary configuration directory.
    void start(bool withHosts = true) {
        // Without the file no name is known locally, and look-ups have to go to the resolver.
        if (withHosts) dir.write("hosts", kHosts);
        params.configDir = dir.path().c_str();
        ns_init_(&params);
    }

    // Turns the C interface into a string, with "(null)" for a refusal. The buffer is filled with
    // 'x' so that an end byte the service failed to write shows up as extra letters. It has at
    // least one byte, so a size of 0 is tested with a real pointer.
    std::string official(const char *name, int size = NS_HOSTNAME_AREA) {
        std::string buf(static_cast<size_t>(size > 0 ? size : 1), 'x');
        char *got = ns_getHostNameByName_(name, buf.data(), size);
        return got == nullptr ? std::string("(null)") : std::string(got);
    }

    // Counts are kept by the exact spelling the resolver was asked for; a name it was not asked
    // for reads as 0.
    int calls(const char *name) { return nsfake::resolver().nameCalls[name]; }
    void advance(time_t seconds) { nsfake::now() += seconds; }

    vqtest::TempDir dir;
    nsInitParams params{};
    std::string myName;
};

}  // namespace

// The comparison ignores case and needs the longer name to go on with a dot where the shorter one
// ends: "hostA" equals "hosta.east.com", but in "hostA-1.east" the next character is '-'. The
// relation is not transitive: "hostA" equals both an east.com and a west.com name that differ from
// each other.
TEST(EqualHost, ComparesUpToTheShorterNameAndADot) {
    struct Case {
        const char *a, *b;
        int equal;
    } cases[] = {
        {"hostA", "hosta.east.com", 1},
        {"hosta.east.com", "HOSTA", 1},
        {"hostA", "HOSTa", 1},
        {"hostA.east.com", "hostA.west.com", 0},
        {"hostA", "hostAB", 0},
        {"hostAB", "hostA", 0},
        {"hostA", "hostA-1.east", 0},
        {"", "", 1},
        {"", "host", 0},
        {"hostA.", "hostA", 1},
        {nullptr, "hostA", 0},
        {"hostA", nullptr, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(equalHost_(c.a, c.b), c.equal)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
    }
}

TEST_F(NameService, StripDomainListIsPackedAndNamesNormalised) {
    EXPECT_EQ(ns_getDupOfStripDomain_(), nullptr);
    // The doubled and outer colons make empty entries, which must not reach the packed list.
    params.stripDomain = ":east.com::west.com:";
    start();
    char *dup = ns_getDupOfStripDomain_();
    ASSERT_NE(dup, nullptr);
    // The length is given because the literal ends in a zero byte that belongs to the value: 1 + 8
    // + 1 + 8 + 1 = 19. The literals are split because "\x08east" would take the 'e' and 'a' as
    // further hex digits.
    EXPECT_EQ(packed(dup), std::string("\x08" "east.com" "\x08" "west.com" "\x00", 19));
    // The list is a heap copy that belongs to the caller.
    free(dup);

    struct Case {
        const char *in, *out;
    } cases[] = {
        {"Node2.WEST.COM", "node2"},
        {"NODE7.east.com", "node7"},
        {"east.com", "east.com"},  // a suffix as long as the name is not stripped
        {"host.north.com", "host.north.com"},
    };
    for (const Case &c : cases) {
        // The name is lower-cased and a listed domain is cut off together with its dot; the result
        // is heap memory for the caller to free.
        char *got = unifyOfficialName(c.in);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.out) << c.in;
        free(got);
    }
    // Through the cache of the hosts file.
    EXPECT_EQ(official("Node2.WEST.COM"), "node2");
    EXPECT_EQ(nsfake::resolver().totalNameCalls, 0);

    params.stripDomain = nullptr;
    // A second initialisation replaces the earlier list, here with none.
    ns_init_(&params);
    EXPECT_EQ(ns_getDupOfStripDomain_(), nullptr);
    ns_init_(nullptr);  // does nothing
}

TEST_F(NameService, HostsFileAnswersFromTheCache) {
    start();
    EXPECT_EQ(official("node2"), "node2");
    EXPECT_EQ(official("gw"), "node3");
    // hostA comes first on its line, so it is the official name of hostB, in lower case.
    EXPECT_EQ(official("HOSTB"), "hosta");
    // The domain is not in the file; the name matches node1 because it goes on with a dot after
    // it.
    EXPECT_EQ(official("node1.east.com"), "node1");
    EXPECT_EQ(nsfake::resolver().totalNameCalls, 0);

    // A hosts-file name never expires, and a refresh returns it unchanged.
    advance(10 * 86400);
    EXPECT_EQ(official("node2"), "node2");
    struct addrinfo *ai = ns_refreshEntryByName_("gw");
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "node3");
    // The refresh hands out a list that the caller has to release.
    ns_freeaddrinfo(ai);
    EXPECT_EQ(nsfake::resolver().totalNameCalls, 0);
}

TEST_F(NameService, DisabledCacheScansTheHostsFileEveryTime) {
    params.hostCacheDisable = "y";
    start();
    // A scan takes the first name on the matching line, so node2 gives node1 here, where the cache
    // would give node2.
    EXPECT_EQ(official("node2"), "node1");
    EXPECT_EQ(official("gw"), "node1");
    // Read afresh: a changed file shows at once.
    dir.write("hosts", "10.0.0.8 gw other\n");
    EXPECT_EQ(official("gw"), "gw");
    EXPECT_EQ(nsfake::resolver().totalNameCalls, 0);
    // Resolver answers are still cached.
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    // The option turns off caching for the hosts file alone: two questions, one query.
    EXPECT_EQ(calls("dns1"), 1);
    EXPECT_EQ(official("nosuch"), "(null)");
    EXPECT_EQ(ns_getLastEAI_(), EAI_NONAME);
}

TEST_F(NameService, CacheLifetimes) {
    start();
    // Negative answers are trusted for 20 s.
    EXPECT_EQ(official("nosuch"), "(null)");
    advance(19);
    EXPECT_EQ(official("nosuch"), "(null)");
    // An answer served from the negative cache still leaves the resolver's error code to be read.
    EXPECT_EQ(ns_getLastEAI_(), EAI_NONAME);
    EXPECT_EQ(calls("nosuch"), 1);
    advance(1);
    EXPECT_EQ(official("nosuch"), "(null)");
    // The limit is exclusive: an answer 19 s old is used, one 20 s old is not. The read at 19 s
    // did not prolong its life.
    EXPECT_EQ(calls("nosuch"), 2);

    // Positive ones for 86400 s.
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    advance(86399);
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(calls("dns1"), 1);
    advance(1);
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    // The same edge for a positive answer: used at 86399 s, asked again at 86400 s.
    EXPECT_EQ(calls("dns1"), 2);

    // Hosts-file names never.
    advance(100 * 86400);
    EXPECT_EQ(official("hostb"), "hosta");
    EXPECT_EQ(calls("hostb"), 0);

    // A refresh skips a fresh entry.
    struct addrinfo *ai = ns_refreshEntryByName_("dns1");
    ASSERT_NE(ai, nullptr);
    ns_freeaddrinfo(ai);
    // By now dns1 is a hundred days old, far past 86400 s, so this refresh makes a query and the
    // count goes from 2 to 3.
    EXPECT_EQ(calls("dns1"), 3);
}

// Text that is no number and a negative number are both ignored, leaving 86400 s in force. The
// clock steps on both sides of that limit prove it.
TEST_F(NameService, BadPositiveLifetimeKeepsTheDefault) {
    for (const char *text : {"abc", "-5"}) {
        params.hostCachePttl = text;
        start();
        const std::string host = std::string("dns1");
        // The counter runs on through both rounds, so each round measures from its own starting
        // value.
        const int before = calls("dns1");
        // Drops what the previous round cached, so that the next question is certain to make a
        // query.
        ns_deleteEntryByName_("dns1");
        EXPECT_EQ(official(host.c_str()), "dns1.example.com");
        advance(86399);
        EXPECT_EQ(official(host.c_str()), "dns1.example.com");
        EXPECT_EQ(calls("dns1"), before + 1) << text;
        advance(1);
        EXPECT_EQ(official(host.c_str()), "dns1.example.com");
        EXPECT_EQ(calls("dns1"), before + 2) << text;
    }
}

// With a lifetime of 0 a positive answer has expired as soon as it is stored, so round i ends with
// i queries. Hosts-file names and negative answers do not follow this lifetime.
TEST_F(NameService, ZeroPositiveLifetimeAsksTheResolverEveryTime) {
    params.hostCachePttl = "0";
    start();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(official("dns1"), "dns1.example.com");
        EXPECT_EQ(calls("dns1"), i);
    }
    EXPECT_EQ(official("gw"), "node3");
    EXPECT_EQ(calls("gw"), 0);
    // Negative answers are still cached.
    EXPECT_EQ(official("nosuch"), "(null)");
    EXPECT_EQ(official("nosuch"), "(null)");
    EXPECT_EQ(calls("nosuch"), 1);
}

TEST_F(NameService, OfficialNameIsCutToTheBuffer) {
    start();
    // The size includes the end byte, so 4 leaves room for three letters of "dns1.example.com".
    EXPECT_EQ(official("dns1", 4), "dns");
    // Room for the end byte alone is a success with an empty name, while a size of 0 is refused.
    EXPECT_EQ(official("node2", 1), "");
    EXPECT_EQ(official("node2", 0), "(null)");
    EXPECT_EQ(official(""), "(null)");
    EXPECT_EQ(official(nullptr), "(null)");
    EXPECT_EQ(ns_getHostNameByName_("node2", nullptr, 10), nullptr);
    EXPECT_EQ(ns_isValidHost_("gw"), 1);
    EXPECT_EQ(ns_isValidHost_("nosuch"), 0);
    EXPECT_EQ(ns_isValidHost_(nullptr), 0);

    // With the check switched off a name passes unresolved.
    EXPECT_EQ(ns_getIgnoreHostNameCheck(), 0);
    ns_setIgnoreHostNameCheck();
    EXPECT_EQ(ns_getIgnoreHostNameCheck(), 1);
    // The name is copied as typed, capitals kept, and cut to four letters and the end byte.
    EXPECT_EQ(official("Unknown.Host", 5), "Unkn");
    EXPECT_EQ(calls("Unknown.Host"), 0);
}

TEST_F(NameService, NoCacheLookupScansFileThenResolver) {
    start();
    char buf[NS_HOSTNAME_AREA];
    ASSERT_NE(ns_getHostNameByNameNoCache_("gw", buf, sizeof(buf)), nullptr);
    // The file is scanned as with the cache disabled, hence node1 and not the cache's node3.
    EXPECT_STREQ(buf, "node1");
    ASSERT_NE(ns_getHostNameByNameNoCache_("dns1", buf, sizeof(buf)), nullptr);
    ASSERT_NE(ns_getHostNameByNameNoCache_("dns1", buf, sizeof(buf)), nullptr);
    EXPECT_STREQ(buf, "dns1.example.com");
    // Two questions make two queries, since this path neither reads nor stores a cached answer.
    EXPECT_EQ(calls("dns1"), 2);
    EXPECT_EQ(ns_getHostNameByNameNoCache_("nosuch", buf, sizeof(buf)), nullptr);
    EXPECT_EQ(ns_getLastEAI_(), EAI_NONAME);
}

TEST_F(NameService, NamesSharingAShortNameLiveInOneKey) {
    nsfake::Resolver &r = nsfake::resolver();
    // The two full names differ after the first dot, so they do not match each other and get an
    // entry each, though both are filed under node9.
    r.byName["node9.east.com"] = {"node9.east.com", {"192.0.2.21"}};
    r.byName["node9.west.com"] = {"node9.west.com", {"192.0.2.22"}};
    start();
    EXPECT_EQ(official("node9.east.com"), "node9.east.com");
    EXPECT_EQ(official("node9.west.com"), "node9.west.com");
    // The short name matches the first entry of the key.
    EXPECT_EQ(official("node9"), "node9.east.com");
    // The table has no plain node9, so a query would have failed; the answer came from the cached
    // entry.
    EXPECT_EQ(calls("node9"), 0);

    // Deleting works on the short name only, and takes both entries.
    params.logClass = 0;
    ns_deleteEntryByName_("node9.east.com");
    EXPECT_TRUE(nsfake::logged("ns_deleteEntryByName_: entry for host node9.east.com doesn't exist in cache"));
    EXPECT_EQ(official("node9.west.com"), "node9.west.com");
    // The failed deletion left both entries alone, so this name still has its single query.
    EXPECT_EQ(calls("node9.west.com"), 1);
    ns_deleteEntryByName_("node9");
    EXPECT_EQ(official("node9.west.com"), "node9.west.com");
    EXPECT_EQ(official("node9.east.com"), "node9.east.com");
    EXPECT_EQ(calls("node9.west.com"), 2);
    // One deletion by short name removed both entries, and each name had to be asked for once
    // more.
    EXPECT_EQ(calls("node9.east.com"), 2);
}

TEST_F(NameService, CacheMasterNameFlagOffBypassesTheCache) {
    start();
    EXPECT_EQ(getCacheMasterNameFlag(), 1);
    setCacheMasterNameFlag(0);
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(calls("dns1"), 2);
    setCacheMasterNameFlag(1);
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    // The third query shows that answers fetched with the flag off were not stored: the first
    // question after switching it on had to ask, and the second found the entry.
    EXPECT_EQ(calls("dns1"), 3);
}

TEST_F(NameService, SetHostEntryStoresAList) {
    start();
    struct addrinfo *given = nullptr;
    ASSERT_EQ(nsfake::fakeGetaddrinfo("dns2", -1, 0, 0, 0, &given), 0);
    // freeaddrinfo releases the canonical name along with the list, so the old name is freed and
    // the new one is put on the heap.
    free(given->ai_canonname);
    given->ai_canonname = strdup("Manual.Host");
    struct addrinfo *ai = ns_setHostEntry_(given);
    // Freeing the input before the result is read checks that the service made its own copy.
    freeaddrinfo(given);
    ASSERT_NE(ai, nullptr);
    // Stored under the normal form, the list kept as given.
    EXPECT_STREQ(ai->ai_canonname, "Manual.Host");
    ns_freeaddrinfo(ai);
    // The result was freed as well, so the cache holds yet another copy. The search ignores case,
    // but the name comes back as it was given.
    EXPECT_EQ(official("MANUAL.host"), "Manual.Host");
    EXPECT_EQ(nsfake::resolver().totalNameCalls, 1);  // the fake call above only
    EXPECT_EQ(ns_setHostEntry_(nullptr), nullptr);
}

TEST_F(NameService, AddressListIsOwnedOrderedAndNormalised) {
    nsfake::resolver().byName["multi"] = {"Multi.Host", {"10.1.1.1", "172.16.0.1", "192.168.1.5"}};
    params.preferredIPMask = "192.168.1.0/24";
    start();
    EXPECT_EQ(getLasLogMsg(), nullptr);
    // The fake table is case-sensitive and holds "multi", so an answer shows that the name was
    // lower-cased before the query.
    struct addrinfo *ai = ns_getAddrinfoByName_("MULTI");
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "multi.host");
    char text[64];
    ASSERT_NE(sockaddr_ntop_address(ai->ai_addr, text, sizeof(text), 0), nullptr);
    EXPECT_STREQ(text, "192.168.1.5");
    int n = 0;
    for (struct addrinfo *a = ai; a != nullptr; a = a->ai_next) ++n;
    // Moving an address to the front must not lose the others.
    EXPECT_EQ(n, 3);
    ns_freeaddrinfo(ai);
    ns_freeaddrinfo(nullptr);
    EXPECT_EQ(ns_getAddrinfoByName_(""), nullptr);
    EXPECT_EQ(ns_getAddrinfoByName_(nullptr), nullptr);

    // A malformed mask is dropped with a notice.
    params.preferredIPMask = "10.0/8";
    ns_init_(&params);
    EXPECT_STREQ(getLasLogMsg(), "RUK_PREFERRED_IP_MASK is malformed/not valid");
}

TEST_F(NameService, MyHostNameFollowsVirtualHostname) {
    vqtest::EnvGuard env;
    env.unset("VIRTUAL_HOSTNAME");
    start(false);
    const char *found = vq_getmyhostname2();
    ASSERT_NE(found, nullptr);
    // A copy, so that the later comparison does not depend on what happens to the returned
    // storage.
    std::string first(found);
    env.set("VIRTUAL_HOSTNAME", "virt1");
    // The variable is read at each of these calls, so it wins at once over the name already held,
    // and that name returns when it is unset.
    EXPECT_STREQ(vq_getmyhostname2(), "virt1");
    env.unset("VIRTUAL_HOSTNAME");
    EXPECT_EQ(std::string(vq_getmyhostname2()), first);
    EXPECT_EQ(calls(myName.c_str()), 1);  // held after the first success
    ns_setVirtualCluster_(1, "vc-host");
    EXPECT_STREQ(vq_getmyhostname2(), "vc-host");
}

TEST_F(NameService, HostAttributeHookInDynamicMode) {
    // Static variables can be used without a capture, and a lambda must have none to convert to a
    // plain function pointer.
    static int answer = -1;
    static int asked = 0;
    ns_setGetHostAttribFuncPointer_([](const char *, int) {
        ++asked;
        return answer;
    });
    params.dhcpEnv = "y";
    start(false);
    EXPECT_EQ(isInDHCPEnv2(), 1);
    EXPECT_EQ(getHostAttrib("x", 1), -1);

    // Bit 2 without bit 8: the entry lives for no time at all.
    answer = NS_HATTR_DYNAMIC;
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    // The first answer had expired when it was stored, so the second question asked again.
    EXPECT_EQ(calls("dns1"), 2);
    // With bit 8 as well it is cached as usual.
    answer = NS_HATTR_DYNAMIC | NS_HATTR_FIXED;
    EXPECT_EQ(official("dns2"), "dns2");
    EXPECT_EQ(official("dns2"), "dns2");
    EXPECT_EQ(calls("dns2"), 1);

    // The refresh asks the hook again only once the positive time has passed.
    asked = 0;
    ns_updateCache();
    EXPECT_EQ(asked, 1);  // the probe only
    advance(86400);
    ns_updateCache();
    // The counter was not reset between the refreshes: 1 from the first, then 1 probe and 2
    // entries from the second, 4 in all.
    EXPECT_EQ(asked, 1 + 1 + 2);  // probe, then dns1 and dns2
}

TEST_F(NameService, LinesGoThroughTheHookByClass) {
    params.logClass = LC_TRACE | LC_COMM;
    start(false);
    ns_getHostNameByName_("nosuch", nullptr, 0);  // refused before any line
    char buf[64];
    ns_getHostNameByName_("dns2", buf, sizeof(buf));
    EXPECT_TRUE(nsfake::logged("ns_getAddrinfoByNameEx_: entering...for dns2"));
    EXPECT_TRUE(nsfake::logged("ns_getAddrinfoByNameEx_: Address returned for host dns2"));
    // The numbers are platform values: the fake clears the flags and requests a stream socket, so
    // an IPv4 address gives AF_INET 2, SOCK_STREAM 1, TCP 6 and a 16-byte sockaddr_in.
    EXPECT_TRUE(nsfake::logged("ns_getAddrinfoByNameEx_: ai_flags=<0> ai_family=<2> ai_socktype=<1> "
                               "ai_protocol=<6> ai_addrlen=<16> ai_addr=<192.0.2.11> ai_canonname=<dns2>"));
    EXPECT_TRUE(nsfake::logged("putAiInNameCache: host dns2 is added to namecache"));
    ns_getHostNameByName_("nosuch", buf, sizeof(buf));
    EXPECT_TRUE(nsfake::logged(std::string("getAi: failed to get address for host nosuch, ") +
                               gai_strerror(EAI_NONAME)));

    nsfake::lines().clear();
    ns_setLogClass(0);
    ns_getHostNameByName_("dns1", buf, sizeof(buf));
    // A name not asked before, so the failure comes from the resolver and would be logged if a
    // class were on.
    ns_getHostNameByName_("nosuch2", buf, sizeof(buf));
    EXPECT_TRUE(nsfake::lines().empty());

    // This dump is written even with class 0, and the "%s" in its text stays as it is.
    dumpAddrinfo(nullptr, nullptr, LOG_INFO, "a %s b");
    ASSERT_EQ(nsfake::lines().size(), 2u);
    EXPECT_EQ(nsfake::lines()[0].text, "dumpAddrinfo: a %s b");
    EXPECT_EQ(nsfake::lines()[1].text, "dumpAddrinfo: struct addrinfo pointer is NULL");
    EXPECT_EQ(nsfake::lines()[1].level, LOG_INFO);
}

// Two states live side by side, each with its own hosts file and domain list. Setting up, asking
// or resetting one must leave the other's answers unchanged.
TEST_F(NameService, SecondInstanceKeepsItsOwnState) {
    start();
    vqtest::TempDir other;
    other.write("hosts", "10.9.9.9 gw\n");
    nsState grid;
    nsInitParams gp{};
    gp.configDir = other.path().c_str();
    gp.stripDomain = "grid.org";
    ns_init_(&grid, &gp);
    char buf[64];
    // "GW.grid.org" becomes gw through this state's own strip domain.
    ASSERT_NE(ns_getHostNameByName_(&grid, "GW.grid.org", buf, sizeof(buf)), nullptr);
    EXPECT_STREQ(buf, "gw");
    EXPECT_EQ(official("gw"), "node3");
    EXPECT_EQ(ns_getDupOfStripDomain_(), nullptr);
    nsResetState_(&grid);
    EXPECT_EQ(grid.initFlag, 0);
    EXPECT_EQ(grid.myStripDomain, nullptr);
    EXPECT_EQ(official("gw"), "node3");
}

TEST_F(NameService, CleanupsEmptyTheCaches) {
    start();
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(destroyDnsCache(), 0);
    EXPECT_EQ(official("dns1"), "dns1.example.com");
    EXPECT_EQ(calls("dns1"), 2);
    // The hosts file is not loaded a second time.
    EXPECT_EQ(official("gw"), "(null)");
    EXPECT_EQ(cleanupInit(), 0);
}

// An address becomes text made of its 32-bit words, so a cache can look it up as a string. Bytes
// 10, 0, 0, 1 read little-endian give 1 * 16777216 + 10 = 16777226.
TEST(SockaddrKey, KeysByAddressWords) {
    // Words are the address bytes read as a native (little-endian) unsigned.
    struct sockaddr_in a = nsfake::v4("10.0.0.1");
    struct sockaddr_in6 m = nsfake::v6("::ffff:10.0.0.1");
    struct sockaddr_in6 l = nsfake::v6("::1");
    struct sockaddr un{};
    un.sa_family = AF_UNIX;
    char key[64];
    ASSERT_EQ(sockaddrKey(nsfake::sa(&a), key, sizeof(key)), 0);
    EXPECT_STREQ(key, "_ADDR_=16777226");
    ASSERT_EQ(sockaddrKey(nsfake::sa(&m), key, sizeof(key)), 0);
    // An IPv4 address mapped into IPv6 gets the plain IPv4 key, so both forms find the same entry.
    EXPECT_STREQ(key, "_ADDR_=16777226");
    ASSERT_EQ(sockaddrKey(nsfake::sa(&l), key, sizeof(key)), 0);
    EXPECT_STREQ(key, "_ADDR_=0 0 0 16777216");
    // A family without an IP address has no key and is refused, as is a null pointer.
    EXPECT_EQ(sockaddrKey(&un, key, sizeof(key)), -1);
    EXPECT_EQ(sockaddrKey(nullptr, key, sizeof(key)), -1);
}
