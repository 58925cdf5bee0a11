// The older layer's host entry cache and the look-ups built on it.
#include "base/hosts/host_entry_cache.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/hosts/host_entry_lookup.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/base/hosts/older_layer_fixture.h"

namespace {

using hefake::addrsOf;
using hefake::ip;
using Strings = std::vector<std::string>;

// Every load and use time expected below is an offset from this fixed start, so no result depends
// on the real clock.
const time_t kT0 = 2000000;

// The cache table, the attribute hook and the time source outlive a single test. SetUp pins the
// clock before any look-up stamps an entry, and TearDown undoes all three, or entries and answers
// would carry over into the next test.
class HostEntryCache : public OlderLayer {
protected:
    void SetUp() override {
        OlderLayer::SetUp();
        nsfake::fixClock(kT0);
    }
    void TearDown() override {
        cleanupHostCache();
        getHostAttribFuncP = nullptr;
        vq_setTimeSource_(nullptr);
        OlderLayer::TearDown();
    }
    // Holds only for a hostent that is the he member of a cache slot, which the cast takes to lie
    // at the start of the entry. A null pointer stays null, so callers check the result.
    static hostNSCacheEnt *entryOf(struct hostent *he) { return reinterpret_cast<hostNSCacheEnt *>(he); }
    // A slot counts as used once its h_name is set, so one handed out zeroed under
    // HOST_OPT_NO_FILL is left out. Without a table nSlots is 0, and so is the answer.
    static int usedSlots() {
        int n = 0;
        for (int i = 0; i < hostNSCache_.nSlots; ++i) n += hostNSCache_.slots[i].he.h_name != nullptr;
        return n;
    }
    int dnsCalls() { return static_cast<int>(hefake::calls().size()); }
};

// Attribute hook answers of the tests: name -> bits.
std::map<std::string, int> &hookAnswers() {
    static std::map<std::string, int> m;
    return m;
}
int hookCalls = 0;
// Answers a null host from the "*" entry and a name by exact match, else -1. The keys must be
// lower case, since the cache asks with the unified name: a look-up of "Laptop" is answered by
// "laptop".
int testHook(const char *host, int) {
    ++hookCalls;
    if (host == nullptr) return hookAnswers().count("*") ? hookAnswers()["*"] : -1;
    auto it = hookAnswers().find(host);
    return it == hookAnswers().end() ? -1 : it->second;
}

TEST_F(HostEntryCache, NamesAreStoredUnifiedAndFoundInAnyForm) {
    configure("10.0.0.1 HostA.East.COM hA\n10.0.0.2 east.com\n", "VQD_STRIP_DOMAIN=east.com\n");
    struct hostent *a = Gethostbyname_("hosta");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->h_name, "hosta");
    EXPECT_EQ(addrsOf(a), Strings{"10.0.0.1"});
    EXPECT_EQ(Gethostbyname_("HOSTA.EAST.COM"), a);
    EXPECT_EQ(getHostEntryByName_("ha"), a);
    EXPECT_STREQ(getHostOfficialByName_("ha"), "hosta");
    // A name equal to the suffix itself stays whole.
    EXPECT_STREQ(getHostOfficialByName_("east.com"), "east.com");
    // Five look-ups under four spellings have filled two slots, one for hosta and one for
    // east.com.
    EXPECT_EQ(usedSlots(), 2);
    EXPECT_EQ(isValidHost_("hA"), 1);
    EXPECT_EQ(*reinterpret_cast<in_addr_t *>(getHostFirstAddr_("hosta")), ip("10.0.0.1"));
}

TEST_F(HostEntryCache, UnknownHostsLeaveTheTableUnchanged) {
    configure("10.0.0.1 hostA\n");
    vqerrno = 0;
    EXPECT_EQ(getHostOfficialByName_("nosuch"), nullptr);
    EXPECT_EQ(vqerrno, 46);
    EXPECT_EQ(usedSlots(), 0);
    EXPECT_EQ(isValidHost_("nosuch"), 0);
    // The name went to DNS, in this process (no time-out guard).
    ASSERT_FALSE(hefake::calls().empty());
    EXPECT_EQ(hefake::calls()[0], std::make_pair(static_cast<int>(getpid()), std::string("name nosuch")));

    // A name of 128 characters is refused before the table is even made.
    cleanupHostCache();
    vqerrno = 0;
    EXPECT_EQ(Gethostbyname_ex_(std::string(128, 'h').c_str(), 0), nullptr);
    EXPECT_EQ(vqerrno, 46);
    EXPECT_EQ(hostNSCache_.slots, nullptr);
    EXPECT_EQ(getHostNSEntByName(nullptr, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);
}

TEST_F(HostEntryCache, DnsAnswersWhenTheFileHasNone) {
    configure("10.0.0.1 hostA\n");
    hefake::resolver().byName["dnshost"] = {"DnsHost.example.org", {"dalias"}, {"192.0.2.9", "192.0.2.10"}};
    // Hosts file only: no DNS.
    EXPECT_EQ(getHostNSEntByName("dnshost", HOST_OPT_FILE_ONLY), nullptr);
    EXPECT_EQ(dnsCalls(), 0);
    // The variable is read at each look-up: setting it stops DNS at once and unsetting it brings
    // DNS back, with no new configure.
    env.set("DISABLE_HNAME_SERVER", "1");
    EXPECT_EQ(Gethostbyname_("dnshost"), nullptr);
    EXPECT_EQ(dnsCalls(), 0);
    env.unset("DISABLE_HNAME_SERVER");
    struct hostent *d = Gethostbyname_("dnshost");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->h_name, "dnshost.example.org");
    EXPECT_EQ(addrsOf(d), (Strings{"192.0.2.9", "192.0.2.10"}));
    EXPECT_EQ(hefake::aliasesOf(d), Strings{"dalias"});
}

TEST_F(HostEntryCache, LeastRecentlyUsedEntryGivesWayWhenFull) {
    std::string hosts;
    for (int i = 0; i <= HOST_CACHE_SLOTS; ++i)
        hosts += "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                 std::to_string(i % 256) + " h" + std::to_string(i) + "\n";
    configure(hosts);
    for (int i = 0; i < HOST_CACHE_SLOTS; ++i) {
        // One second apart, so no two entries share a last use and the choice of the oldest is
        // settled.
        nsfake::now() = kT0 + i;
        ASSERT_NE(Gethostbyname_(("h" + std::to_string(i)).c_str()), nullptr) << i;
    }
    EXPECT_EQ(usedSlots(), HOST_CACHE_SLOTS);
    nsfake::now() = kT0 + HOST_CACHE_SLOTS;
    struct hostent *h0 = Gethostbyname_("h0");  // h1 is now the least recently used
    EXPECT_EQ(h0, &hostNSCache_.slots[0].he);
    struct hostent *last = Gethostbyname_(("h" + std::to_string(HOST_CACHE_SLOTS)).c_str());
    // The new host takes over the slot h1 had. A pointer returned for h1 earlier now shows another
    // host, so results must not be kept across later look-ups.
    EXPECT_EQ(last, &hostNSCache_.slots[1].he);
    EXPECT_STREQ(hostNSCache_.slots[0].he.h_name, "h0");
    EXPECT_EQ(usedSlots(), HOST_CACHE_SLOTS);
}

TEST_F(HostEntryCache, EntriesRenewAfterTheirTimeToLive) {
    configure("10.0.0.1 hostA\n");
    hostNSCacheEnt *e = entryOf(Gethostbyname_("hosta"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->loadTime, kT0);
    // The limit is inclusive: at an age of exactly HOST_CACHE_TTL the entry is still served and
    // only lastUse moves; one second more and it is loaded anew.
    nsfake::now() = kT0 + HOST_CACHE_TTL;
    ASSERT_EQ(entryOf(Gethostbyname_("hosta")), e);
    EXPECT_EQ(e->loadTime, kT0);
    EXPECT_EQ(e->lastUse, kT0 + HOST_CACHE_TTL);
    nsfake::now() = kT0 + HOST_CACHE_TTL + 1;
    Gethostbyname_("hosta");
    EXPECT_EQ(e->loadTime, kT0 + HOST_CACHE_TTL + 1);
    // A forced renewal.
    nsfake::now() += 5;
    refreshHostAddr_("hosta");
    EXPECT_EQ(e->loadTime, nsfake::now());
    // A renewal no source answers keeps the entry.
    time_t loaded = e->loadTime;
    dir.write("hosts", "");
    resetHostsFileCache_();
    env.set("DISABLE_HNAME_SERVER", "1");
    nsfake::now() += HOST_CACHE_TTL + 1;
    EXPECT_EQ(entryOf(getHostEntryByName_("hosta")), e);
    EXPECT_EQ(e->loadTime, loaded);
    // Neither time moves on a failed renewal, though the entry is returned. It was loaded at kT0 +
    // HOST_CACHE_TTL + 6 and keeps that, so it still counts as expired.
    EXPECT_EQ(e->lastUse, loaded);
    // Option 8 returns a found entry unchanged, a missing one as a zeroed slot.
    EXPECT_EQ(getHostNSEntByName("hosta", HOST_OPT_NO_FILL | HOST_OPT_FORCE_RENEW), e);
    hostNSCacheEnt *reserved = getHostNSEntByName("other", HOST_OPT_NO_FILL);
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(reserved->he.h_name, nullptr);
}

TEST_F(HostEntryCache, DhcpModeRenewsOnlyWhenAsked) {
    configure("10.0.0.1 hostA\n", "VQD_DHCP_ENV=n\n");
    hostNSCacheEnt *e = getHostNSEntByName("hostA", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(isInDHCPEnv(), 1);
    // With a short time-to-live of 0 an entry is past its age after one second, yet the plain
    // look-up at kT0 + 1 leaves loadTime alone; only the look-up with option 2 acts on the age.
    EXPECT_EQ(hostNSCache_.shortTtl, 0);
    nsfake::now() = kT0 + 1;
    EXPECT_EQ(getHostNSEntByName("hostA", 0), e);
    EXPECT_EQ(e->loadTime, kT0);
    Gethostbyname_("hostA");  // always adds option 2
    EXPECT_EQ(e->loadTime, kT0 + 1);
}

TEST_F(HostEntryCache, DhcpClientsWithoutAddress) {
    configure("10.0.0.1 hostA\n", "VQD_DHCP_ENV=y\n");
    env.set("DISABLE_HNAME_SERVER", "1");
    getHostAttribFuncP = testHook;
    hookAnswers() = {{"laptop", HOST_ATTR_DHCP_CLIENT},
                     {"fixed", HOST_ATTR_DHCP_CLIENT | HOST_ATTR_FIXED},
                     {"hosta", HOST_ATTR_LONG_TTL}};
    EXPECT_EQ(Gethostbyname_("Laptop"), nullptr);
    EXPECT_TRUE(log.has("Gethostbyname_ex_: host <laptop> is a DHCP client without addr"));
    // The null result above did not mean that nothing was stored: the client has an entry with an
    // empty address list, and a look-up that returns cache entries hands it out.
    hostNSCacheEnt *l = getHostNSEntByName("laptop", 0);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->he.h_name, "laptop");
    EXPECT_TRUE(addrsOf(&l->he).empty());
    EXPECT_EQ(l->attributes, HOST_ATTR_DHCP_CLIENT);
    EXPECT_EQ(isValidHost_("laptop"), 1);
    EXPECT_EQ(getHostFirstAddr_("laptop"), nullptr);
    // HOST_ATTR_FIXED cancels the exception for DHCP clients, so a fixed host without an address
    // fails like an unknown one and takes no slot.
    EXPECT_EQ(getHostNSEntByName("fixed", 0), nullptr);
    EXPECT_EQ(getHostNSEntByName("unknown", 0), nullptr);
    EXPECT_EQ(usedSlots(), 1);
    // The long time-to-live for the hook's bit 1.
    hostNSCacheEnt *a = getHostNSEntByName("hostA", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->attributes, HOST_ATTR_LONG_TTL);
    nsfake::now() = kT0 + 10;
    Gethostbyname_("hostA");
    EXPECT_EQ(a->loadTime, kT0);

    // The daily refresh asks the hook for every entry, once a day.
    hookAnswers()["*"] = 0;
    hookAnswers()["laptop"] = 0;
    nsfake::now() = kT0 + HOST_CACHE_TTL;
    updateHostCacheAttrib_();
    EXPECT_EQ(l->attributes, 0);
    hookAnswers()["laptop"] = 2;
    // Zeroed after the refresh that was due, so the 0 further down shows that the second call, 100
    // seconds later, ended before it asked anyone. The new answer 2 therefore stays unseen.
    hookCalls = 0;
    nsfake::now() += 100;
    updateHostCacheAttrib_();
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(l->attributes, 0);
}

TEST_F(HostEntryCache, LookUpByAddressConfirmsTheNameForward) {
    configure("10.0.0.1 hostA\n10.0.0.2 hostA\n");
    hefake::resolver().byAddr["192.0.2.50"] = {"rev", {}, {"192.0.2.50"}};
    hefake::resolver().byName["rev"] = {"rev", {}, {"192.0.2.51"}};
    hefake::resolver().byAddr["192.0.2.60"] = {"gone", {}, {"192.0.2.60"}};
    in_addr_t a2 = ip("10.0.0.2");
    struct hostent *h = Gethostbyaddr_(&a2, 4, AF_INET);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->h_name, "hosta");
    // Both addresses, in file order, though only the second was asked for: the entry is filled
    // from the look-up of the name.
    EXPECT_EQ(addrsOf(h), (Strings{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(Gethostbyname_("hostA"), h);
    EXPECT_TRUE(log.has("Gethostbyaddr_: a 0 0 2 len 4"));
    // The queried address is added when the forward answer lacks it.
    in_addr_t r = ip("192.0.2.50");
    ASSERT_NE(getHostOfficialByAddr_(&r), nullptr);
    EXPECT_EQ(addrsOf(getHostEntryByAddr_(&r)), (Strings{"192.0.2.51", "192.0.2.50"}));
    // A name that does not resolve back gives no entry.
    in_addr_t g = ip("192.0.2.60");
    vqerrno = 0;
    EXPECT_EQ(refreshHostName_(&g), nullptr);
    EXPECT_EQ(vqerrno, 46);
    EXPECT_EQ(getHostNSEntByAddr(nullptr, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);
}

TEST_F(HostEntryCache, StoringAnEntryFromOutside) {
    configure("", "VQD_STRIP_DOMAIN=east.com\n");
    env.set("DISABLE_HNAME_SERVER", "1");
    in_addr_t v = ip("10.7.7.7");
    char *addrs[] = {reinterpret_cast<char *>(&v), nullptr};
    char alias[] = "ext1";
    char *aliases[] = {alias, nullptr};
    char name[] = "Ext.East.Com";
    struct hostent given = {name, aliases, AF_INET, 4, addrs};
    struct hostent *stored = setHostEntry_(&given);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->h_name, "ext");
    EXPECT_EQ(Gethostbyname_("ext1"), stored);
    EXPECT_EQ(addrsOf(stored), Strings{"10.7.7.7"});
    // The cache's own record given back, then without addresses.
    EXPECT_EQ(setHostEntry_(stored), stored);
    EXPECT_STREQ(stored->h_name, "ext");
    // The name leads back to the same slot, and its old address is dropped instead of kept. The
    // entry stays, but Gethostbyname_ then answers null for want of an address.
    given.h_addr_list = nullptr;
    EXPECT_EQ(setHostEntry_(&given), stored);
    EXPECT_TRUE(addrsOf(stored).empty());
    EXPECT_EQ(Gethostbyname_("ext"), nullptr);
}

TEST_F(HostEntryCache, PeerNamesWithPorts) {
    configure("10.0.0.1 hostA\n");
    struct sockaddr_in sin = nsfake::v4("10.0.0.1", 7000);
    // Kept in network order, as sin_port is. A port equal to base is left out of the name; others
    // are appended in host order, so 7000 gives hosta:7000.
    int base = htons(6881);
    struct hostent *h = Gethostbyport_(&sin, nullptr, base);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->h_name, "hosta:7000");
    sin.sin_port = static_cast<in_port_t>(base);
    EXPECT_STREQ(Gethostbyport_(&sin, nullptr, base)->h_name, "hosta");
    // The alternate port is in host order and takes the place of sin_port: 6881 matches base
    // although sin_port is 9, and 5 gives hosta:5.
    nsPeerPort alt{6881};
    sin.sin_port = htons(9);
    EXPECT_STREQ(Gethostbyport_(&sin, &alt, base)->h_name, "hosta");
    alt.port = 5;
    EXPECT_STREQ(Gethostbyport_(&sin, &alt, base)->h_name, "hosta:5");
    sin = nsfake::v4("10.9.9.9", 1);
    env.set("DISABLE_HNAME_SERVER", "1");
    EXPECT_EQ(Gethostbyport_(&sin, nullptr, base), nullptr);
}

TEST_F(HostEntryCache, LocalHostName) {
    char sys[256] = "";
    ASSERT_EQ(gethostname(sys, sizeof(sys) - 1), 0);
    configure("127.0.0.1 " + std::string(sys) + "\n");
    env.set("VIRTUAL_HOSTNAME", "virt1");
    EXPECT_STREQ(vq_getmyhostname(), "virt1");
    env.unset("VIRTUAL_HOSTNAME");
    std::string lower = sys;
    for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    char *mine = vq_getmyhostname();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(std::string(mine), lower.substr(0, HOST_NAME_MAX_LEN));
    cleanupHostCache();
    EXPECT_EQ(vq_getmyhostname(), mine);  // kept once found
}

TEST_F(HostEntryCache, CleanupReleasesTheTable) {
    configure("10.0.0.1 hostA\n", "VQD_DHCP_ENV=y\n");
    ASSERT_NE(Gethostbyname_("hostA"), nullptr);
    EXPECT_EQ(cleanupHostCache(), 0);
    EXPECT_EQ(hostNSCache_.slots, nullptr);
    EXPECT_EQ(hostNSCache_.nSlots, 0);
    EXPECT_EQ(hostNSCache_.longTtl, 0);
    // The mode comes from the configuration, not from the table, so the cleanup leaves it on.
    EXPECT_EQ(isInDHCPEnv(), 1);
    // The next look-up makes a new table (from the hash cache, which stays).
    ::unlink(dir.file("hosts").c_str());
    ASSERT_NE(getHostNSEntByName("hostA", 0), nullptr);
    EXPECT_EQ(hostNSCache_.nSlots, HOST_CACHE_SLOTS);
}

}  // namespace
