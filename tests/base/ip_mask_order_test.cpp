#include "base/ip_mask_order.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>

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
