#include "base/hosts/ip_mask_order.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <string>
#include <vector>

TEST(IpMask, Validation) {
    struct Case {
        const char *text;
        int result;
    } cases[] = {
        {nullptr, 0},
        {"10.0.0.0/8", 0},
        {"10.0.0.0/", 0},
        {"10.0.0.0/32 192.168.1.0/24", 0},
        {"", -1},
        {"10.0.0.0", -1},
        {"10.0/8", -1},
        {"10.0.0.0/33", -1},
        {"10.0.0.0/8x", -1},
        {"10.0.0.0/8 ", -1},
        {"10.0.0.0/8  192.168.1.0/24", -1},
        {"10.0.0.0/8 bad/8", -1},
    };
    for (const Case &c : cases) EXPECT_EQ(twc_validatemask(c.text), c.result) << (c.text ? c.text : "(null)");
}

TEST(IpMask, ParsesValidIpv4ItemsUntilAnEmptyOne) {
    ipMaskList *list = nullptr;
    ASSERT_EQ(twc_init_ip_mask_list("10.0.0.0/8 junk 192.168.1.0/24 10/8 fe80::/10  172.16.0.0/12", &list), 0);
    ASSERT_NE(list, nullptr);
    // "junk" and "fe80::/10" are left out; "10/8" is a short form that the
    // parser takes as inet_aton reads it; the empty item ends the reading.
    ASSERT_EQ(list->count, 3);
    const char *addrs[] = {"10.0.0.0", "192.168.1.0", "0.0.0.10"};
    int bits[] = {8, 24, 8};
    for (int i = 0; i < 3; ++i) {
        auto *sin = reinterpret_cast<const sockaddr_in *>(&list->items[i].addr);
        EXPECT_EQ(sin->sin_family, AF_INET);
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &sin->sin_addr, text, sizeof(text));
        EXPECT_STREQ(text, addrs[i]) << i;
        EXPECT_EQ(list->items[i].maskBits, bits[i]) << i;
    }
    EXPECT_EQ(twc_free_ip_mask_list(list), 0);
}

TEST(IpMask, NullAndEmptyTexts) {
    ipMaskList *list = reinterpret_cast<ipMaskList *>(0x1);
    EXPECT_EQ(twc_init_ip_mask_list(nullptr, &list), 0);
    EXPECT_EQ(list, reinterpret_cast<ipMaskList *>(0x1));  // untouched
    EXPECT_EQ(twc_init_ip_mask_list("10.0.0.0/8", nullptr), -1);

    list = nullptr;
    ASSERT_EQ(twc_init_ip_mask_list("", &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(twc_free_ip_mask_list(list), 0);
    EXPECT_EQ(twc_free_ip_mask_list(nullptr), -1);
}

TEST(IpMask, OverlongItemReadsAsEmpty) {
    std::string longItem(47, '1');
    ipMaskList *list = nullptr;
    ASSERT_EQ(twc_init_ip_mask_list((longItem + " 10.0.0.0/8").c_str(), &list), 0);
    EXPECT_EQ(list->count, 0);
    twc_free_ip_mask_list(list);
}

namespace {

// A hostent over IPv4 addresses given as text; owns its storage.
struct HostEnt {
    std::vector<in_addr> addrs;
    std::vector<char *> list;
    hostent he{};
    explicit HostEnt(std::initializer_list<const char *> texts) {
        for (const char *t : texts) {
            in_addr a{};
            inet_pton(AF_INET, t, &a);
            addrs.push_back(a);
        }
        for (auto &a : addrs) list.push_back(reinterpret_cast<char *>(&a));
        list.push_back(nullptr);
        he.h_addrtype = AF_INET;
        he.h_length = 4;
        he.h_addr_list = list.data();
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (int i = 0; he.h_addr_list[i] != nullptr; ++i) {
            char t[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, he.h_addr_list[i], t, sizeof(t));
            out.push_back(t);
        }
        return out;
    }
};

// An addrinfo chain built by hand (the way the name service builds its own):
// records and canonical names are heap memory, released by freeChain.
addrinfo *record(const char *text, const char *canon = nullptr) {
    auto *ai = static_cast<addrinfo *>(calloc(1, sizeof(addrinfo)));
    auto *ss = static_cast<sockaddr_storage *>(calloc(1, sizeof(sockaddr_storage)));
    if (strchr(text, ':') != nullptr) {
        auto *s6 = reinterpret_cast<sockaddr_in6 *>(ss);
        s6->sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &s6->sin6_addr);
        ai->ai_addrlen = sizeof(sockaddr_in6);
    } else {
        auto *s4 = reinterpret_cast<sockaddr_in *>(ss);
        s4->sin_family = AF_INET;
        inet_pton(AF_INET, text, &s4->sin_addr);
        ai->ai_addrlen = sizeof(sockaddr_in);
    }
    ai->ai_family = ss->ss_family;
    ai->ai_socktype = SOCK_STREAM;
    ai->ai_addr = reinterpret_cast<sockaddr *>(ss);
    ai->ai_canonname = canon ? strdup(canon) : nullptr;
    return ai;
}

addrinfo *chain(std::initializer_list<const char *> texts) {
    addrinfo *head = nullptr, **tail = &head;
    for (const char *t : texts) {
        *tail = record(t);
        tail = &(*tail)->ai_next;
    }
    return head;
}

void freeChain(addrinfo *ai) {
    while (ai != nullptr) {
        addrinfo *next = ai->ai_next;
        free(ai->ai_canonname);
        free(ai->ai_addr);
        free(ai);
        ai = next;
    }
}

std::vector<std::string> order(const addrinfo *ai) {
    std::vector<std::string> out;
    for (; ai != nullptr; ai = ai->ai_next) {
        char t[INET6_ADDRSTRLEN];
        const void *a = ai->ai_family == AF_INET
                            ? static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr)
                            : static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(ai->ai_addr)->sin6_addr);
        inet_ntop(ai->ai_family, a, t, sizeof(t));
        out.push_back(t);
    }
    return out;
}

using Order = std::vector<std::string>;

}  // namespace

TEST(IpMask, HostentSwapsTheFirstMatchToTheFront) {
    struct Case {
        const char *masks;
        int result;
        Order want;
    } cases[] = {
        {"192.168.1.0/24", 1, {"192.168.1.5", "172.16.0.1", "10.1.1.1"}},
        // The first address that matches any item wins, whatever the item order.
        {"192.168.1.0/24 172.16.0.0/12", 1, {"172.16.0.1", "10.1.1.1", "192.168.1.5"}},
        {"0.0.0.0/0", 1, {"10.1.1.1", "172.16.0.1", "192.168.1.5"}},
        {"bad 192.168.1.0/24", 1, {"192.168.1.5", "172.16.0.1", "10.1.1.1"}},  // bad item passed over
        {"11.0.0.0/8  192.168.1.0/24", 0, {"10.1.1.1", "172.16.0.1", "192.168.1.5"}},  // empty item ends
        {"192.168.2.0/24", 0, {"10.1.1.1", "172.16.0.1", "192.168.1.5"}},
        {"10.1.1.1/32", 1, {"10.1.1.1", "172.16.0.1", "192.168.1.5"}},
    };
    for (const Case &c : cases) {
        HostEnt h{"10.1.1.1", "172.16.0.1", "192.168.1.5"};
        EXPECT_EQ(twc_reorderaddrlistbymask(&h.he, c.masks), c.result) << c.masks;
        EXPECT_EQ(h.order(), c.want) << c.masks;

        HostEnt h2{"10.1.1.1", "172.16.0.1", "192.168.1.5"};
        ipMaskList *list = nullptr;
        ASSERT_EQ(twc_init_ip_mask_list(c.masks, &list), 0);
        EXPECT_EQ(twc_reorderaddrlistbymask2(&h2.he, list), c.result) << c.masks;
        EXPECT_EQ(h2.order(), c.want) << c.masks;
        twc_free_ip_mask_list(list);
    }
    HostEnt one{"10.1.1.1"};
    EXPECT_EQ(twc_reorderaddrlistbymask(&one.he, "192.168.0.0/16"), 2);
    EXPECT_EQ(twc_reorderaddrlistbymask(&one.he, nullptr), 3);
    EXPECT_EQ(twc_reorderaddrlistbymask2(&one.he, nullptr), 3);
}

TEST(IpMask, AddrinfoMovesTheFirstMatchToTheHead) {
    struct Case {
        const char *masks;
        int result;
        Order want;
    } cases[] = {
        {"192.168.1.0/24", 1, {"192.168.1.5", "10.1.1.1", "172.16.0.1"}},
        {"192.168.1.0/24 172.16.0.0/12", 1, {"172.16.0.1", "10.1.1.1", "192.168.1.5"}},
        {"192.168.2.0/24", 0, {"10.1.1.1", "172.16.0.1", "192.168.1.5"}},
        {"11.0.0.0/8  192.168.1.0/24", 0, {"10.1.1.1", "172.16.0.1", "192.168.1.5"}},
    };
    for (const Case &c : cases) {
        addrinfo *ai = chain({"10.1.1.1", "172.16.0.1", "192.168.1.5"});
        EXPECT_EQ(twc_reorderaddrinfobymask(&ai, c.masks), c.result) << c.masks;
        EXPECT_EQ(order(ai), c.want) << c.masks;
        freeChain(ai);

        ai = chain({"10.1.1.1", "172.16.0.1", "192.168.1.5"});
        ipMaskList *list = nullptr;
        ASSERT_EQ(twc_init_ip_mask_list(c.masks, &list), 0);
        EXPECT_EQ(twc_reorderaddrinfobymask2(&ai, list), c.result) << c.masks;
        EXPECT_EQ(order(ai), c.want) << c.masks;
        twc_free_ip_mask_list(list);
        freeChain(ai);
    }
    addrinfo *one = chain({"10.1.1.1"});
    ipMaskList *list = nullptr;
    ASSERT_EQ(twc_init_ip_mask_list("192.168.0.0/16", &list), 0);
    EXPECT_EQ(twc_reorderaddrinfobymask2(&one, list), 2);
    EXPECT_EQ(twc_reorderaddrinfobymask2(&one, nullptr), 3);
    EXPECT_EQ(twc_reorderaddrinfobymask(&one, nullptr), 0);
    twc_free_ip_mask_list(list);
    freeChain(one);
}

TEST(IpMask, TextOrderingTakesIpv6Items) {
    addrinfo *ai = chain({"10.1.1.1", "fe80::1", "2001:db8::7"});
    // IPv6 items work in the text form only, with prefix lengths up to 32.
    EXPECT_EQ(twc_reorderaddrinfobymask(&ai, "2001:db8::/32"), 1);
    EXPECT_EQ(order(ai), (Order{"2001:db8::7", "10.1.1.1", "fe80::1"}));
    EXPECT_EQ(twc_reorderaddrinfobymask(&ai, "fe80::/64"), 0);  // length above 32 refused
    ipMaskList *list = nullptr;
    ASSERT_EQ(twc_init_ip_mask_list("2001:db8::/32", &list), 0);
    EXPECT_EQ(list->count, 0);
    twc_free_ip_mask_list(list);
    freeChain(ai);
}

TEST(IpMask, FamilyOrderKeepsGroupsAndMovesTheCanonicalName) {
    // This host has IPv4 and (with the switch off) no usable IPv6, so IPv4
    // comes first whatever the option.
    for (int options : {0, 1}) {
        addrinfo *ai = record("2001:db8::1", "node1");
        ai->ai_next = record("10.0.0.2");
        ai->ai_next->ai_next = record("2001:db8::3");
        ai->ai_next->ai_next->ai_next = record("10.0.0.4");
        addrinfo *first = ai;
        twc_reorderByOptions(&ai, options);
        EXPECT_EQ(order(ai), (Order{"10.0.0.2", "10.0.0.4", "2001:db8::1", "2001:db8::3"}));
        ASSERT_NE(ai->ai_canonname, nullptr);
        EXPECT_STREQ(ai->ai_canonname, "node1");
        ASSERT_NE(first->ai_canonname, nullptr);
        EXPECT_STREQ(first->ai_canonname, "node1");  // the carrier keeps its copy
        freeChain(ai);
    }
    addrinfo *none = nullptr;
    twc_reorderByOptions(&none, 0);
    twc_reorderByOptions(nullptr, 0);
    EXPECT_EQ(none, nullptr);
}

TEST(IpMask, ResolverWrappersOrderTheirResults) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    ASSERT_EQ(twc_getaddrinfoex("10.1.1.1", nullptr, &hints, &res, "10.0.0.0/8", 0), 0);
    EXPECT_EQ(order(res), (Order{"10.1.1.1"}));
    twc_freeaddrinfo(res);
    EXPECT_NE(twc_getaddrinfoex("not an address", nullptr, &hints, &res, nullptr, 0), 0);
    twc_freeaddrinfo(nullptr);
}
