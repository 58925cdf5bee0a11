// The older layer's hash cache of the hosts file and its line scans.
#include "base/hosts/hosts_file_cache.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/hostent_util.h"
#include "base/hosts/hosts_file.h"
#include "tests/base/hosts/marked_hosts.h"
#include "tests/base/hosts/older_layer_fixture.h"
#include "tests/support/address_limit.h"
#include "tests/support/read_fault.h"

namespace {

using hefake::addrsOf;
using hefake::aliasesOf;
using hefake::ip;
using Strings = std::vector<std::string>;

class HostsFileCache : public OlderLayer {};

const char *kHosts =
    "10.1.1.1 hostA a1\n"
    "10.2.2.2 hostA a2 a1\n"
    "10.3.3.3 a2 extra   # hostA's alias as an official name\n"
    "10.4.4.4\n"
    "10.5.5.5 HostCaps\n"
    "10.6.6.6 rack node[1-3]\n"
    "10.7.7.7 blade[1-2]\n"
    "10.8.8.8 cont \\\n"
    "   contalias\n";

TEST_F(HostsFileCache, CacheMergesLinesOfOneHost) {
    configure(kHosts);
    struct hostent *a = my_gethostbyname("hostA");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->h_name, "hostA");
    EXPECT_EQ(a->h_addrtype, AF_INET);
    EXPECT_EQ(a->h_length, 4);
    // Both lines of hostA, and the line whose official name is its alias.
    EXPECT_EQ(addrsOf(a), (Strings{"10.1.1.1", "10.2.2.2", "10.3.3.3"}));
    EXPECT_EQ(aliasesOf(a), (Strings{"a1", "a2", "extra"}));
    EXPECT_EQ(getHashCacheEnt("a2"), a);
    EXPECT_EQ(getHashCacheEnt("extra"), a);
    EXPECT_TRUE(log.has("mkHashCache(): Host alias a1 has duplicate definition"));
    EXPECT_TRUE(log.has("mkHashCache(): host hostA addr 10.1.1.1 added to hashCache"));
    // Range words: aliases expand, an official name stays literal.
    EXPECT_STREQ(getHashCacheEnt("node2")->h_name, "rack");
    EXPECT_NE(getHashCacheEnt("blade[1-2]"), nullptr);
    EXPECT_EQ(getHashCacheEnt("blade1"), nullptr);
    // The cache reads continued lines; keys keep their case.
    EXPECT_STREQ(getHashCacheEnt("contalias")->h_name, "cont");
    EXPECT_EQ(getHashCacheEnt("hostcaps"), nullptr);
}

// Alias ranges of one build stand for NS_RANGE_LOAD_MAX names together, as
// in the name cache; ordinary aliases do not count, and running out is said
// once.
TEST_F(HostsFileCache, AliasRangesShareOneBudgetPerBuild) {
    const int part = NS_RANGE_LOAD_MAX / 2 + 100;
    const std::string r = "[1-" + std::to_string(part) + "]";
    configure("10.0.0.1 big a" + r + " b" + r + " plain1 c[1-3]\n10.0.0.2 other d[1-2] plain2\n");
    vqtest::syslogSent().clear();
    struct hostent *big = my_gethostbyname("big");
    ASSERT_NE(big, nullptr);
    for (const std::string &name : Strings{"a1", "a" + std::to_string(part), "b1",
                                    "b" + std::to_string(NS_RANGE_LOAD_MAX - part), "plain1"})
        EXPECT_EQ(getHashCacheEnt(name.c_str()), big) << name;
    for (const std::string &name :
         Strings{"b" + std::to_string(NS_RANGE_LOAD_MAX - part + 1), "c1", "d1"})
        EXPECT_EQ(getHashCacheEnt(name.c_str()), nullptr) << name;
    ASSERT_NE(getHashCacheEnt("plain2"), nullptr);
    EXPECT_STREQ(getHashCacheEnt("plain2")->h_name, "other");
    const std::string said =
        "mkHashCache(): the host ranges of the hosts file stand for more than 65536 names; the names beyond are "
        "not loaded.";
    EXPECT_EQ(std::count_if(vqtest::syslogSent().begin(), vqtest::syslogSent().end(),
                            [&](const std::string &l) { return l.find(said) != std::string::npos; }),
              1);
}

// Memory that runs out while the cache is built leaves it empty with error
// 23; no exception leaves the build.
TEST_F(HostsFileCache, BuildOutOfMemoryEndsWithoutException) {
#ifdef VQ_NO_ADDRESS_LIMIT
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
#else
    const std::string r = "[1-" + std::to_string(NS_RANGE_LOAD_MAX) + "]";
    configure("10.0.0.1 big a" + r + "\n");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    logclass = 0;
    // Far less room than the aliases need (some 4 MiB).
    vqtest::AddressLimit limit(1u << 20);
    ASSERT_TRUE(limit.set());
    vqerrno = 0;
    bool thrown = false;
    try {
        mkHashCache();
    } catch (...) {
        thrown = true;
    }
    const int err = vqerrno;
    limit.lift();
    EXPECT_FALSE(thrown);
    EXPECT_EQ(err, 23);
    EXPECT_EQ(getHashCacheEnt("big"), nullptr);
    EXPECT_EQ(getHashCacheEnt("a1"), nullptr);
#endif
}

TEST_F(HostsFileCache, LineScanFindsWhatTheCacheMisses) {
    configure(kHosts);
    // Case and a domain part are ignored by the scan.
    struct hostent *caps = my_gethostbyname("hostcaps.example.com");
    ASSERT_NE(caps, nullptr);
    EXPECT_STREQ(caps->h_name, "HostCaps");
    EXPECT_EQ(addrsOf(caps), Strings{"10.5.5.5"});
    struct hostent *blade = my_gethostbyname("blade2");
    ASSERT_NE(blade, nullptr);
    EXPECT_STREQ(blade->h_name, "blade[1-2]");
    EXPECT_EQ(my_gethostbyname("nosuch"), nullptr);
    EXPECT_TRUE(log.has("my_gethostbyname(): host <nosuch> not in hostfile"));
}

// A hosts file saved with a byte-order mark names its first host through
// every reader: the cache, the scan by name (a name the cache misses by its
// case) and the scan by address; a mark elsewhere is data for all of them,
// as for the cache's line reader.
TEST_F(HostsFileCache, ByteOrderMarkAtTheStartIsNoPartOfTheFirstHost) {
    auto holds = [](const struct hostent *h, const char *addr) {
        Strings addrs = h != nullptr ? addrsOf(h) : Strings{};
        return std::find(addrs.begin(), addrs.end(), addr) != addrs.end();
    };
    for (const auto &f : hostsmark::markedFiles()) {
        configure(f.text);
        resetHostsFileCache_();
        EXPECT_EQ(holds(my_gethostbyname("first"), "10.1.1.1"), f.first) << f.name;
        EXPECT_NE(getHashCacheEnt("first"), nullptr) << f.name;
        EXPECT_EQ(holds(my_gethostbyname("FIRST"), "10.1.1.1"), f.first) << f.name;
        EXPECT_EQ(getHashCacheEnt("FIRST"), nullptr) << f.name;
        in_addr_t want = ip("10.1.1.1");
        struct hostent *byAddr = my_gethostbyaddr(&want);
        EXPECT_EQ(byAddr != nullptr ? std::string(byAddr->h_name) : "", f.first ? "first" : "") << f.name;
        // The other host is named whatever the mark.
        EXPECT_TRUE(holds(my_gethostbyname("SECOND"), "10.2.2.2")) << f.name;
        want = ip("10.2.2.2");
        byAddr = my_gethostbyaddr(&want);
        EXPECT_EQ(byAddr != nullptr ? std::string(byAddr->h_name) : "", "second") << f.name;
    }
}

TEST_F(HostsFileCache, DisableKeyWithAnyValueTurnsTheCacheOff) {
    configure(kHosts);
    env.set("VQD_HOST_CACHE_DISABLE", "n");
    struct hostent *a = my_gethostbyname("hostA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(getHashCacheEnt("hostA"), nullptr);
    // Without the cache the first line naming the host answers, alone.
    EXPECT_EQ(addrsOf(a), Strings{"10.1.1.1"});
    EXPECT_EQ(aliasesOf(a), Strings{"a1"});
}

TEST_F(HostsFileCache, LookUpByAddress) {
    configure("10.4.4.4\n10.9.9.9 h9 alias9 # comment h9x\n10.9.9.9 second\n" + std::string(kHosts));
    in_addr_t want = ip("10.9.9.9");
    struct hostent *h = my_gethostbyaddr(&want);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->h_name, "h9");
    EXPECT_EQ(aliasesOf(h), Strings{"alias9"});
    EXPECT_EQ(addrsOf(h), Strings{"10.9.9.9"});
    // A line holding only an address is no answer.
    want = ip("10.4.4.4");
    EXPECT_EQ(my_gethostbyaddr(&want), nullptr);
    EXPECT_EQ(my_gethostbyaddr(nullptr), nullptr);
}

TEST_F(HostsFileCache, TinyFileAndMissingFile) {
    configure("1.2.3.4 a\n");
    ASSERT_NE(my_gethostbyname("a"), nullptr);
    EXPECT_NE(getHashCacheEnt("a"), nullptr);
    ::unlink(dir.file("hosts").c_str());
    EXPECT_NE(my_gethostbyname("a"), nullptr);  // the cache stays
    EXPECT_EQ(my_gethostbyname("b"), nullptr);
    EXPECT_TRUE(log.has("my_gethostbyname(): failed to open " + dir.file("hosts")));
}

// A hosts file that cannot be read to its end is not cached at all: a cache
// of its first part would answer for the whole file.
TEST_F(HostsFileCache, ReadErrorLeavesNoCache) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "10.9." + std::to_string(i / 200) + "." + std::to_string(i % 200) +
                                          " padhost" + std::to_string(i) + "\n";
    configure(text + "10.1.1.1 lasthost\n");
    vqtest::ReadFault fault(3);
    my_gethostbyname("padhost1");
    EXPECT_GE(fault.calls(), 3);
    EXPECT_EQ(getHashCacheEnt("padhost1"), nullptr);
    EXPECT_TRUE(log.has("mkHashCache(): read() failed"));
}

TEST_F(HostsFileCache, FilterOrdersCachedAddressesAndPicksScannedLines) {
    configure("10.1.0.1 dual\n10.9.9.9 dual\n10.2.0.1 dual\n10.9.9.9 none\n");
    filter({"10.2.*", "10.1.*"});
    struct hostent *d = my_gethostbyname("dual");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(addrsOf(d), (Strings{"10.2.0.1", "10.1.0.1"}));
    // The hash cache keeps the record of a host whose addresses all fail.
    struct hostent *none = my_gethostbyname("none");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(addrsOf(none).empty());
}

TEST_F(HostsFileCache, FilteredScanTakesTheBestLine) {
    configure("10.1.0.1 dual\n10.2.0.1 dual\n10.9.9.9 none\n");
    env.set("VQD_HOST_CACHE_DISABLE", "y");
    filter({"172.16.*", "10.2.*", "10.1.*"});
    struct hostent *d = my_gethostbyname("dual");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(addrsOf(d), Strings{"10.2.0.1"});
    EXPECT_TRUE(
        log.has("my_gethostbyname(): set IP address 10.2.0.1 for host dual to match VQD_HOST_NET_FILTER"));
    // In the file, but no address passes.
    EXPECT_EQ(my_gethostbyname("none"), nullptr);
}

TEST_F(HostsFileCache, InsertNewAddrKeepsFilterOrder) {
    configure("");
    auto addr = [](const char *text) {
        char *a = static_cast<char *>(malloc(4));
        in_addr_t v = ip(text);
        memcpy(a, &v, 4);
        return a;
    };
    auto texts = [](char **list) {
        struct hostent he {};
        he.h_addr_list = list;
        return addrsOf(&he);
    };
    // Without a filter: appended in arrival order.
    char **plain = insertNewAddr(nullptr, 0, addr("10.3.0.1"));
    plain = insertNewAddr(plain, 1, addr("10.1.0.1"));
    EXPECT_EQ(texts(plain), (Strings{"10.3.0.1", "10.1.0.1"}));

    filter({"10.1.*", "10.2.*", "10.3.*"});
    char **list = nullptr;
    int n = 0;
    for (const char *a : {"10.3.0.1", "10.1.0.1", "10.2.0.1", "10.1.0.2", "10.9.0.1"}) {
        list = insertNewAddr(list, n, addr(a));
        ASSERT_NE(list, nullptr);
        n = hostentListCount(list);
    }
    EXPECT_EQ(texts(list), (Strings{"10.1.0.1", "10.1.0.2", "10.2.0.1", "10.3.0.1"}));
    for (char **lists : {plain, list}) {
        for (char **p = lists; *p != nullptr; ++p) free(*p);
        free(lists);
    }
}

}  // namespace
