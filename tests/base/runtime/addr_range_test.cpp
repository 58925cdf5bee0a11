// Address-range patterns: validation, matching and "::" expansion.
#include "base/runtime/addr_range.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

namespace {

TEST(AddrRange, WithinTable) {
    struct {
        const char *list;
        const char *addr;
        int want;
    } cases[] = {
        {"10.1.*.* 192.168.1.1-20", "192.168.1.7", 1},
        {"10.1.*.* 192.168.1.1-20", "10.1.200.3", 1},
        {"10.1.*.* 192.168.1.1-20", "192.168.1.21", 0},
        {"10.1", "10.1.2.3", 1},
        {"10.1.2.3.4", "10.1.2.3", 1},
        {"10.2", "10.1.2.3", 0},
        {"fe80::1-ff", "fe80::a", 1},
        {"fe80::1-ff", "fe80:0:0:0:0:0:0:ff", 1},
        {"fe80::1-ff", "fe80::100", 0},
        {"fe80::1-ff", "10.0.0.1", 0},  // other family: not compared
        {"::ffff:10.0.0.*", "10.0.0.5", 1},
        {"::ffff:10.0.0.*", "::FFFF:10.0.0.5", 1},
        {"*", "10.0.0.5", 1},   // no separator: takes the address's family
        {"ff", "10.0.0.5", 0},  // a hex-only word is IPv6
        {"ff", "ff::1", 1},
        {"1-*.*", "200.3.4.5", 1},
        {"", "10.0.0.1", 0},
        {"10.*", "", 0},
        {"10.*", "host", 0},  // no separator: no known form
    };
    for (const auto &c : cases)
        EXPECT_EQ(withinAddrRange(c.list, c.addr), c.want) << c.list << " / " << c.addr;
    EXPECT_EQ(withinAddrRange(nullptr, "10.0.0.1"), 1);
    EXPECT_EQ(withinAddrRange("10.*", nullptr), 0);
}

TEST(AddrRange, ValidateTable) {
    struct {
        const char *list;
        int want;
    } cases[] = {
        {"1.2.3.4.5", 0},
        {"1.2.3.256", 0},
        {"1::2::3", 0},
        {"5-3", 0},
        {"1-", 0},
        {"g", 0},
        {"1.*x.3.4", 0},
        {"1:2:3:4:5:6:7:8:9", 0},
        {"1::2:3:4:5:6:7:8", 0},
        {"1.2.3.*", 1},
        {"::1", 1},
        {"fe80::1-ff", 1},
        {"1.2.3.", 1},
        {"", 1},
        {"300", 1},
        {"-5", 1},
        {"::ffff:1.2.3.*", 1},
        {"10.1.*.* 192.168.1.1-20", 1},
        {"10.1.*.* 1.2.3.4.5", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(validateAddrRange(c.list), c.want) << c.list;
    EXPECT_EQ(validateAddrRange(nullptr), 1);
}

TEST(AddrRange, FieldValues) {
    EXPECT_EQ(validateAddrValue("255", ADDR_FAMILY_IPV4), 1);
    EXPECT_EQ(validateAddrValue("256", ADDR_FAMILY_IPV4), 0);
    EXPECT_EQ(validateAddrValue("ffff", ADDR_FAMILY_IPV6), 1);
    EXPECT_EQ(validateAddrValue("10000", ADDR_FAMILY_IPV6), 0);
    EXPECT_EQ(validateAddrValue("*-*", ADDR_FAMILY_IPV4), 1);
    EXPECT_EQ(validateAddrValue("5", 3), 0);
    EXPECT_EQ(compareAddrValues("1-20", "20", ADDR_FAMILY_IPV4), 1);
    EXPECT_EQ(compareAddrValues("1-20", "21", ADDR_FAMILY_IPV4), 0);
    EXPECT_EQ(compareAddrValues("*", "99999", ADDR_FAMILY_IPV4), 1);
    EXPECT_EQ(compareAddrValues("a-f", "c", ADDR_FAMILY_IPV6), 1);
    EXPECT_EQ(compareAddrValues("1", "-1", ADDR_FAMILY_IPV4), 0);
}

TEST(AddrRange, CompressZeros) {
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"fe80::1", "fe80:0:0:0:0:0:0:1"}, {"::1", "0:0:0:0:0:0:0:1"}, {"1::", "1:0:0:0:0:0:0:0"},
        {"::", "0:0:0:0:0:0:0:0"},         {"1:2:3", "1:2:3"},
    };
    for (const auto &c : cases) {
        std::string text = c.in;
        ASSERT_NE(convertCompressZeros(text.data()), nullptr);
        EXPECT_STREQ(convertCompressZeros(std::string(c.in).data()), c.out) << c.in;
    }
    EXPECT_EQ(convertCompressZeros(nullptr), nullptr);
}

TEST(AddrRange, ExpansionBeyondBufferIsNoMatch) {
    // A long word with few groups would grow past 2047 characters.
    std::string word = std::string(2040, '1') + "::1";
    EXPECT_EQ(convertCompressZeros(word.data()), nullptr);
    std::string list = std::string(2040, '1') + "::1";
    EXPECT_EQ(withinAddrRange(list.c_str(), "::1"), 0);
    std::string addr = std::string(2040, 'a') + "::1";
    EXPECT_EQ(withinAddrRange("*", addr.c_str()), 0);
}

TEST(AddrRange, LongListIsExaminedWhole) {
    // Filler words up to where a listed address starts at character 2042: a
    // list cut at 2047 characters would end in "10.20", a prefix that matches
    // every 10.20.x.y, and lose the words after it.
    std::string list;
    for (int i = 0; list.size() + 16 <= 2042; ++i) list += "192.168." + std::to_string(i % 250) + ".1 ";
    list.resize(2042, ' ');
    const std::string head = list;
    list += "10.20.30.40 172.16.5.5";
    ASSERT_EQ(list.substr(2042, 5), "10.20");
    struct {
        const char *addr;
        int want;
    } cases[] = {{"10.20.30.40", 1}, {"10.20.99.99", 0}, {"172.16.5.5", 1}, {"172.16.5.6", 0}, {"192.168.3.1", 1}};
    for (const auto &c : cases) EXPECT_EQ(withinAddrRange(list.c_str(), c.addr), c.want) << c.addr;
    EXPECT_EQ(validateAddrRange(list.c_str()), 1);
    EXPECT_EQ(validateAddrRange((head + "10.20.30.400").c_str()), 0);
    EXPECT_EQ(isAddressRangeAvaileble4Family(list.c_str(), AF_INET6), 0);
    EXPECT_EQ(isAddressRangeAvaileble4Family((head + "fe80::1").c_str(), AF_INET6), 1);
}

TEST(AddrRange, FamilyTestsAndAvailability) {
    std::string mapped = "::FFFF:1.2.3.4";
    EXPECT_EQ(hasIPv4Separator(mapped.data()), 0);
    EXPECT_EQ(mapped, "::ffff:1.2.3.4");  // lower-cased in place
    EXPECT_EQ(isIPv4MappedIPv6Format(mapped.data()), 1);
    EXPECT_EQ(hasIPv6Separator(nullptr), 0);

    EXPECT_EQ(isAddressRangeAvaileble4Family("fe80::*", AF_INET), 0);
    EXPECT_EQ(isAddressRangeAvaileble4Family("fe80::* 10.*", AF_INET), 1);
    EXPECT_EQ(isAddressRangeAvaileble4Family("10.*", AF_INET6), 0);
    EXPECT_EQ(isAddressRangeAvaileble4Family("*", AF_INET6), 1);
    EXPECT_EQ(isAddressRangeAvaileble4Family("*", AF_INET), 1);
    EXPECT_EQ(isAddressRangeAvaileble4Family("*", AF_UNIX), 0);
    EXPECT_EQ(isAddressRangeAvaileble4Family("", AF_INET), 0);
}

}  // namespace
