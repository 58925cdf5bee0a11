// The host network filter and the older layer's guarded hostent look-ups.
#include "base/hosts/filtered_lookup.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/base/hosts/older_layer_fixture.h"

namespace {

using hefake::addrsOf;
using hefake::aliasesOf;
using hefake::ip;
using Strings = std::vector<std::string>;

class FilteredLookup : public OlderLayer {
protected:
    void SetUp() override {
        OlderLayer::SetUp();
        configure("");
        hefake::Resolver &r = hefake::resolver();
        r.byName["multi"] = {"multi.example.org", {"m1"}, {"10.9.0.1", "192.168.1.5", "10.1.0.7"}};
        r.byName["fast"] = {"fast", {}, {"192.0.2.1"}};
        r.byAddr["192.0.2.1"] = {"fast", {}, {"192.0.2.1"}};
    }
    void TearDown() override {
        libHostLookupTimeout = -1;
        timinglevel = 0;
        OlderLayer::TearDown();
    }
    // True when a line with exactly this text was logged.
    static bool hasLine(const std::string &text) {
        for (const std::string &line : vqtest::syslogSent())
            if (line.substr(line.find(' ') + 1) == text) return true;
        return false;
    }
    // True when some logged line holds the text.
    static bool anyLineHas(const std::string &part) {
        for (const std::string &line : vqtest::syslogSent())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Process ids other than ours that called the resolver.
    std::set<int> childPids() {
        std::set<int> out;
        for (const auto &c : hefake::calls())
            if (c.first != getpid()) out.insert(c.first);
        return out;
    }
};

TEST_F(FilteredLookup, FilterPositions) {
    EXPECT_EQ(matchAddrWithVqdHostNetFilter(""), 0);
    EXPECT_EQ(matchAddrWithVqdHostNetFilter("1.2.3.4"), 0);
    filter({"10.1.*", nullptr, "192.168.1.1-20 172.16.*"});
    const struct {
        const char *addr;
        int pos;
    } cases[] = {{"10.1.2.3", 0},      {"192.168.1.7", 2}, {"172.16.0.9", 2},
                 {"192.168.1.21", -1}, {"8.8.8.8", -1},    {"", -1}};
    for (const auto &c : cases) EXPECT_EQ(matchAddrWithVqdHostNetFilter(c.addr), c.pos) << c.addr;
    EXPECT_EQ(matchAddrWithVqdHostNetFilter(nullptr), -1);
    EXPECT_TRUE(log.has("matchAddrWithVqdHostNetFilter: VQD_HOST_NET_FILTER[1] is NULL"));
    EXPECT_TRUE(
        log.has("matchAddrWithVqdHostNetFilter: 192.168.1.7 matched the filter 192.168.1.1-20 172.16.*, "
                "preferencial order is 2"));
    EXPECT_TRUE(
        log.has("matchAddrWithVqdHostNetFilter: Cannot find a match of 8.8.8.8 in VQD_HOST_NET_FILTER"));
}

TEST_F(FilteredLookup, FilterKeepsTheBestAddressAlone) {
    struct hostent *plain = filteredGetHostByName("multi");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, &hefake::resolver().he);  // the resolver's own answer
    EXPECT_EQ(addrsOf(plain).size(), 3U);

    filter({"10.1.*", "192.168.*"});
    struct hostent *h = filteredGetHostByName("multi");
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, &hefake::resolver().he);
    EXPECT_STREQ(h->h_name, "multi.example.org");
    EXPECT_EQ(aliasesOf(h), Strings{"m1"});
    EXPECT_EQ(addrsOf(h), Strings{"10.1.0.7"});
    EXPECT_TRUE(
        log.has("filteredGetHostByName(): set IP address 10.1.0.7 for host multi.example.org to match "
                "VQD_HOST_NET_FILTER"));
    filter({"172.16.*", "192.168.*"});
    EXPECT_EQ(addrsOf(filteredGetHostByName("multi")), Strings{"192.168.1.5"});

    filter({"172.16.*"});
    EXPECT_EQ(filteredGetHostByName("multi"), nullptr);
    EXPECT_TRUE(
        log.has("filteredGetHostByName(): host multi.example.org does not contain an IP to match "
                "VQD_HOST_NET_FILTER"));
    EXPECT_EQ(filteredGetHostByName("nosuch"), nullptr);
}

TEST_F(FilteredLookup, FilteredAnswerIsBounded) {
    hefake::Host many{std::string(200, 'n'), {}, {"10.1.0.1"}};
    for (int i = 0; i < 40; ++i) many.aliases.push_back("alias" + std::to_string(i) + std::string(150, 'x'));
    hefake::resolver().byName["many"] = many;
    filter({"10.1.*"});
    struct hostent *h = filteredGetHostByName("many");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(h->h_name), std::string(127, 'n'));
    Strings aliases = aliasesOf(h);
    ASSERT_EQ(aliases.size(), 35U);
    EXPECT_EQ(aliases[34], many.aliases[34].substr(0, 127));
}

TEST_F(FilteredLookup, WithoutTimeOutNoChildRuns) {
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);  // the clock-tick rate
    timinglevel = 1;
    ASSERT_NE(nb_gethostbyname("fast"), nullptr);
    in_addr_t a = ip("192.0.2.1");
    ASSERT_NE(nb_gethostbyaddr(&a), nullptr);
    EXPECT_TRUE(childPids().empty());
    EXPECT_EQ(hefake::calls().size(), 2U);
    // Only the look-up behind the guard is timed.
    EXPECT_FALSE(log.has("L0 gethostbyname rtime "));
    EXPECT_FALSE(log.has("L0 gethostbyaddr rtime "));
    libHostLookupTimeout = 5000;
    ASSERT_NE(nb_gethostbyname("fast"), nullptr);
    ASSERT_NE(nb_gethostbyaddr(&a), nullptr);
    EXPECT_TRUE(log.has("L0 gethostbyname rtime "));
    EXPECT_TRUE(log.has("L0 gethostbyaddr rtime "));
}

TEST_F(FilteredLookup, GuardedLookUpsAndTimeOut) {
    libHostLookupTimeout = 5000;
    ASSERT_NE(nb_gethostbyname("fast"), nullptr);
    std::set<int> first = childPids();
    ASSERT_EQ(first.size(), 1U);  // the child asked too, then this process
    EXPECT_EQ(hefake::calls().back(), std::make_pair(static_cast<int>(getpid()), std::string("name fast")));
    in_addr_t a = ip("192.0.2.1");
    ASSERT_NE(nb_gethostbyaddr(&a), nullptr);
    EXPECT_EQ(childPids(), first);  // the same child served both

    // Failed in time: null, and the resolver is not asked here.
    size_t before = hefake::calls().size();
    EXPECT_EQ(nb_gethostbyname("nosuch"), nullptr);
    EXPECT_EQ(hefake::calls().size(), before + 1);
    EXPECT_TRUE(log.has("resolveHostByDNS: host <nosuch> resolution failed, in time"));

    // Too slow: null, and a new child for the next look-up.
    libHostLookupTimeout = 200;
    EXPECT_EQ(libResolveHostByDNS("slowhost", 1, libHostLookupTimeout), 2);
    EXPECT_EQ(nb_gethostbyname("slowhost"), nullptr);
    EXPECT_TRUE(log.has("resolveHostByDNS: failed to resolve host <slowhost>: communication timeout"));
    int stopped = *first.begin();
    EXPECT_TRUE(kill(stopped, 0) != 0 && errno == ESRCH);
    libHostLookupTimeout = 5000;
    ASSERT_NE(nb_gethostbyname("fast"), nullptr);
    std::set<int> now = childPids();
    EXPECT_EQ(now.size(), 3U);  // the first, the slow one, a fresh one

    // Back to no time-out: the child is stopped.
    libHostLookupTimeout = -1;
    ASSERT_NE(nb_gethostbyname("fast"), nullptr);
    for (int pid : now) EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << pid;
}

TEST_F(FilteredLookup, DeadChildIsReplaced) {
    libHostLookupTimeout = 5000;
    ASSERT_NE(nb_gethostbyname("fast"), nullptr);
    std::set<int> first = childPids();
    ASSERT_EQ(first.size(), 1U);
    int pid = *first.begin();
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // Wait for it to go: its reply pipe then reads end of file.
    for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(2000);
    ASSERT_NE(nb_gethostbyname("fast"), nullptr);
    EXPECT_TRUE(hasLine("rd_select_: got exception"));
    EXPECT_EQ(childPids().size(), 2U);
}

TEST_F(FilteredLookup, GuardWritesTheLayersOwnLines) {
    libHostLookupTimeout = 5000;
    ASSERT_NE(nb_gethostbyname("fast"), nullptr);
    EXPECT_TRUE(hasLine("resolveHostByDNS: b_write_fix <fast> ok"));
    // A resolution that fails in time is logged whatever the log class.
    logclass = 0;
    EXPECT_EQ(nb_gethostbyname("nosuch"), nullptr);
    EXPECT_TRUE(hasLine("resolveHostByDNS: host <nosuch> resolution failed, in time"));

    // No descriptor left for the pipes: the guard is not usable.
    libStopResolverChild();
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    struct rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    int r = libResolveHostByDNS("fast", 1, 5000);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(r, 3);
    EXPECT_TRUE(hasLine("resolveHostByDNS: pipe(in)() failed, " + std::string(strerror(EMFILE)) + "."));
    // None of the name service's own texts.
    EXPECT_FALSE(anyLineHas("my_b_write_fix"));
    EXPECT_FALSE(anyLineHas("my_rd_select_"));
}

}  // namespace
