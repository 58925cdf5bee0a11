/*
 * Checks the socket-address helpers: comparing, classifying, printing, parsing and converting IPv4
 * and IPv6 addresses, probing for IPv6, resolving, and taking a port out of host:port text. Inputs
 * are mostly built by addr(), which does not depend on the IPv6 switch, and reach the library
 * through the cast in sa(). Several tests expect the switch off when they start and turn it on
 * part-way with controlSupport4IPv6(1). No test here turns it off again, so the initial state has
 * to come from outside the test bodies.
 */
#include "base/wire/sockaddr_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "tests/support/log_record.h"

namespace {

// What the library sent to the system log.
std::vector<std::string> &g_sent = vqtest::syslogSent();

// A zeroed address parsed from text (either family, independent of the
// switch), with a port given in host order.
sockaddr_storage addr(const char *text, int port = 0) {
    sockaddr_storage ss;
    // Clears the padding as well: the parsing test compares a whole sockaddr_in with memcmp, so
    // stray bytes in sin_zero would make equal addresses differ.
    memset(&ss, 0, sizeof(ss));
    if (strchr(text, ':') != nullptr) {
        auto *s6 = reinterpret_cast<sockaddr_in6 *>(&ss);
        s6->sin6_family = AF_INET6;
        // EXPECT rather than ASSERT, because a gtest ASSERT returns void and cannot be used in a
        // function with a result. A mistyped literal is reported and the address stays zero.
        EXPECT_EQ(inet_pton(AF_INET6, text, &s6->sin6_addr), 1) << text;
        s6->sin6_port = htons(static_cast<uint16_t>(port));
    } else {
        auto *s4 = reinterpret_cast<sockaddr_in *>(&ss);
        s4->sin_family = AF_INET;
        EXPECT_EQ(inet_pton(AF_INET, text, &s4->sin_addr), 1) << text;
        s4->sin_port = htons(static_cast<uint16_t>(port));
    }
    return ss;
}

// Takes a reference so that the setters under test write into the caller's own storage. The
// pointer is good only while that variable lives.
sockaddr *sa(sockaddr_storage &ss) { return reinterpret_cast<sockaddr *>(&ss); }

}  // namespace

TEST(Sockaddr, CompareAddresses) {
    // a and b differ only in the port, a and c only in the last address byte, and m is a's address
    // in IPv4-mapped form.
    auto a = addr("10.1.2.3", 1), b = addr("10.1.2.3", 2), c = addr("10.1.2.4");
    auto m = addr("::ffff:10.1.2.3", 7), v6 = addr("::1"), v6b = addr("::1", 9);
    EXPECT_EQ(sockaddr_cmpaddr(sa(a), sa(b)), 0);  // ports ignored
    EXPECT_LT(sockaddr_cmpaddr(sa(a), sa(c)), 0);
    EXPECT_EQ(sockaddr_cmpaddr(sa(v6), sa(v6b)), 0);
    EXPECT_EQ(sockaddr_cmpaddr(sa(a), sa(m)), -1);  // families differ
    EXPECT_EQ(sockaddr_cmpaddr(nullptr, sa(a)), -1);
    // Unlike sockaddr_cmpaddr, this one finds an IPv4 address equal to its mapped form, whichever
    // side the mapped one is on.
    EXPECT_EQ(sockaddr_cmpaddr2(sa(a), sa(m)), 0);
    EXPECT_EQ(sockaddr_cmpaddr2(sa(m), sa(a)), 0);
    EXPECT_NE(sockaddr_cmpaddr2(sa(c), sa(m)), 0);
    EXPECT_EQ(sockaddr_cmpaddr2(sa(a), nullptr), -1);

    EXPECT_EQ(sockaddr_cmpport(sa(a), sa(a)), 0);
    // The result 1 means "different", not "greater": port 1 against port 2 gives 1 although 1 is
    // the smaller.
    EXPECT_EQ(sockaddr_cmpport(sa(a), sa(b)), 1);
    EXPECT_EQ(sockaddr_cmpport(sa(a), sa(m)), -1);
    sockaddr_storage unix_{};
    unix_.ss_family = AF_UNIX;
    // A family other than IPv4 and IPv6 gives -1 even when an address is compared with itself.
    EXPECT_EQ(sockaddr_cmpaddr(sa(unix_), sa(unix_)), -1);
    EXPECT_EQ(sockaddr_cmpport(sa(unix_), sa(unix_)), -1);
}

TEST(Sockaddr, SpecialAddresses) {
    struct Case {
        const char *text;
        int kind;
        int result;
    } cases[] = {
        {"127.0.0.1", 1, 1}, {"127.0.0.2", 1, 0},      {"::1", 1, 1},      {"::ffff:127.0.0.1", 1, 1},
        {"0.0.0.0", 2, 1},   {"::", 2, 1},             {"::ffff:0.0.0.0", 2, 0},
        {"0.0.0.0", 1, 0},   {"127.0.0.1", 3, 0},
    };
    for (const Case &c : cases) {
        auto a = addr(c.text);
        EXPECT_EQ(sockaddr_isaddrspecial(sa(a), c.kind), c.result) << c.text << " kind " << c.kind;
    }
    EXPECT_EQ(sockaddr_isaddrspecial(nullptr, 1), 0);

    // Setting a special address replaces the address bytes only; port 99 has to survive it.
    auto a = addr("10.0.0.1", 99);
    ASSERT_EQ(sockaddr_setaddrspecial(sa(a), 1), 0);
    EXPECT_EQ(sockaddr_isaddrspecial(sa(a), 1), 1);
    EXPECT_EQ(reinterpret_cast<sockaddr_in *>(&a)->sin_port, htons(99));
    auto b = addr("fe80::1", 5);
    ASSERT_EQ(sockaddr_setaddrspecial(sa(b), 2), 0);
    EXPECT_EQ(sockaddr_isaddrspecial(sa(b), 2), 1);
    EXPECT_EQ(sockaddr_setaddrspecial(sa(b), 0), -1);
    EXPECT_EQ(sockaddr_setaddrspecial(nullptr, 1), -1);
}

TEST(Sockaddr, PortsAndSizes) {
    auto a = addr("10.0.0.1", 6879);
    // Ports go in and out in network byte order, so the caller applies htons() and the functions
    // do not swap.
    EXPECT_EQ(sockaddr_getport(sa(a)), htons(6879));
    EXPECT_EQ(sockaddr_setport(sa(a), -1), -1);
    EXPECT_EQ(sockaddr_getport(sa(a)), htons(6879));  // unchanged
    EXPECT_EQ(sockaddr_setport(sa(a), 0x12345), 0);   // low 16 bits kept
    // 0x12345 & 0xffff is 0x2345, and since nothing is swapped on the way the same number comes
    // back on a host of either byte order.
    EXPECT_EQ(sockaddr_getport(sa(a)), 0x2345);
    auto b = addr("::1");
    EXPECT_EQ(sockaddr_setport(sa(b), htons(80)), 0);
    EXPECT_EQ(reinterpret_cast<sockaddr_in6 *>(&b)->sin6_port, htons(80));
    EXPECT_EQ(sockaddr_getport(nullptr), -1);
    EXPECT_EQ(sockaddr_size(sa(a)), static_cast<int>(sizeof(sockaddr_in)));
    EXPECT_EQ(sockaddr_size(sa(b)), static_cast<int>(sizeof(sockaddr_in6)));
    EXPECT_EQ(sockaddr_size(nullptr), -1);
}

TEST(Sockaddr, NumericText) {
    struct Case {
        const char *addr;
        int port;
        int size;
        int withPort;
        const char *text;  // null: no result
    } cases[] = {
        {"10.0.0.1", 6879, 64, 1, "10.0.0.1:6879"},
        {"10.0.0.1", 6879, 64, 0, "10.0.0.1"},
        {"10.0.0.1", 0, 64, 1, "10.0.0.1"},
        {"10.0.0.1", 6879, 12, 1, "10.0.0.1"},      // suffix does not fit
        {"10.0.0.1", 6879, 14, 1, "10.0.0.1:6879"},  // just fits
        {"10.0.0.1", 6879, 13, 1, "10.0.0.1"},
        {"fe80::1", 22, 64, 1, "fe80::1:22"},       // no brackets
        {"10.0.0.1", 1, 8, 0, nullptr},             // address does not fit
        {"10.0.0.1", 1, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        auto a = addr(c.addr, c.port);
        char buf[64];
        // Filler without a zero byte, so that a result lacking its terminator cannot pass the
        // string comparison by luck.
        memset(buf, 'x', sizeof(buf));
        char *r = sockaddr_ntop_address(sa(a), buf, c.size, c.withPort);
        if (c.text == nullptr) {
            EXPECT_EQ(r, nullptr) << c.addr << " size " << c.size;
        } else {
            ASSERT_EQ(r, buf) << c.addr << " size " << c.size;
            EXPECT_STREQ(buf, c.text);
        }
    }
    char buf[32];
    EXPECT_EQ(sockaddr_ntop_address(nullptr, buf, 32, 1), nullptr);
    auto a = addr("10.0.0.1");
    EXPECT_EQ(sockaddr_ntop_address(sa(a), nullptr, 32, 1), nullptr);

    auto b = addr("10.1.2.3", 6878);
    EXPECT_STREQ(sockAdd2Str_(reinterpret_cast<sockaddr_in *>(&b)), "10.1.2.3:6878");
    // The longest text an IPv4 address and port can give: 15 + 1 + 5 = 21 characters and the
    // terminator.
    auto c = addr("255.255.255.255", 65535);
    EXPECT_STREQ(sockAdd2Str_(reinterpret_cast<sockaddr_in *>(&c)), "255.255.255.255:65535");
}

TEST(Sockaddr, ParseTextFollowsTheIpv6Switch) {
    sockaddr_storage ss{};
    // The shortened form that inet_aton() would accept is refused; four parts are required.
    EXPECT_EQ(sockaddr_pton(sa(ss), "10.1"), -1);
    EXPECT_EQ(sockaddr_pton(sa(ss), "::1"), -1);  // switch off
    // Set before the parse, so that the comparison below shows the parse writing family and
    // address without touching the port.
    reinterpret_cast<sockaddr_in *>(&ss)->sin_port = htons(42);
    ASSERT_EQ(sockaddr_pton(sa(ss), "192.168.1.5"), 0);
    auto want = addr("192.168.1.5", 42);
    EXPECT_EQ(memcmp(&ss, &want, sizeof(sockaddr_in)), 0);  // port left alone

    controlSupport4IPv6(1);
    sockaddr_storage s6{};
    ASSERT_EQ(sockaddr_pton(sa(s6), "::1"), 0);
    EXPECT_EQ(s6.ss_family, AF_INET6);
    EXPECT_EQ(sockaddr_isaddrspecial(sa(s6), 1), 1);
    // Only numeric text is parsed; a host name is not looked up.
    EXPECT_EQ(sockaddr_pton(sa(s6), "hostA"), -1);
    EXPECT_EQ(sockaddr_pton(nullptr, "::1"), -1);

    EXPECT_EQ(straddr_isIPv4("10.0.0.1"), 1);
    EXPECT_EQ(straddr_isIPv4("10.1"), 0);
    EXPECT_EQ(straddr_isIPv4(nullptr), 0);
    EXPECT_EQ(straddr_isIPv6("::ffff:1.2.3.4"), 1);
    EXPECT_EQ(straddr_isIPv6("10.0.0.1"), 0);
    EXPECT_EQ(straddr_isIPv6(nullptr), 0);
}

TEST(Sockaddr, MappedConversions) {
    auto a = addr("10.1.2.3", 6878);
    sockaddr *m = convertToIPv4MappedIPv6(sa(a));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sa_family, AF_INET6);
    // The mapped layout: ten zero bytes, two 0xff bytes, then the four IPv4 bytes in their usual
    // order.
    const unsigned char want[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 1, 2, 3};
    auto *m6 = reinterpret_cast<sockaddr_in6 *>(m);
    EXPECT_EQ(memcmp(m6->sin6_addr.s6_addr, want, 16), 0);
    EXPECT_EQ(m6->sin6_port, htons(6878));

    // m is passed on again below and must still be IPv6 then, so converting back may not overwrite
    // the first result.
    sockaddr *back = convertFromIPv4MappedIPv6(m);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sa_family, AF_INET);
    EXPECT_EQ(sockaddr_cmpaddr(back, sa(a)), 0);
    EXPECT_EQ(sockaddr_cmpport(back, sa(a)), 0);

    EXPECT_EQ(convertToIPv4MappedIPv6(m), nullptr);
    EXPECT_EQ(convertFromIPv4MappedIPv6(sa(a)), nullptr);
    EXPECT_EQ(convertToIPv4MappedIPv6(nullptr), nullptr);
}

TEST(Sockaddr, GlobalIpv6Addresses) {
    struct Case {
        const char *text;
        // The link-local test covers ten bits: febf::1 has second byte 0xbf, and 0xbf & 0xc0 is
        // 0x80, so it is link-local like fe80::1. For fec0::1 the same bits give 0xc0, site-local,
        // which is not global either. fe00::1 matches neither, and fd00::1 counts as global here.
        int global;
    } cases[] = {
        {"::", 0},          {"::1", 0},       {"ff02::1", 0},          {"fe80::1", 0}, {"febf::1", 0},
        {"fec0::1", 0},     {"::ffff:1.2.3.4", 0}, {"::1.2.3.4", 0},  {"2001:db8::1", 1},
        {"fd00::1", 1},     {"fe00::1", 1},
    };
    for (const Case &c : cases) {
        auto a = addr(c.text);
        EXPECT_EQ(isGlobalIPv6Address(reinterpret_cast<sockaddr_in6 *>(&a)), c.global) << c.text;
    }
    EXPECT_EQ(isGlobalIPv6Address(nullptr), 0);
}

TEST(Sockaddr, Probes) {
    EXPECT_EQ(ipv6enabled(), 0);  // switch off: nothing probed
    EXPECT_EQ(ipv4enabled(), 1);
    controlSupport4IPv6(1);
    int v6 = ipv6enabled();
    EXPECT_TRUE(v6 == 1 || v6 == 0 || v6 == -1);
    // Whether the host has IPv6 is unknown to the test. An answer of 0 or 1 must be repeated by
    // the next call; -1 carries no such promise.
    if (v6 != -1) {
        EXPECT_EQ(ipv6enabled(), v6);  // settled
    }
}

TEST(Sockaddr, ResolverCallHonoursTheSwitch) {
    addrinfo *res = nullptr;
    // Switch off: the IPv6 family asked for is replaced by IPv4.
    EXPECT_NE(my_getaddrinfo_("::1", 1, AI_NUMERICHOST, AF_INET6, SOCK_STREAM, &res), 0);
    // A port of -1 leaves the port in the result at 0, while 6879 below is taken in host order and
    // stored in network order. AI_NUMERICHOST keeps name servers out of it.
    ASSERT_EQ(my_getaddrinfo_("127.0.0.1", -1, AI_NUMERICHOST, AF_INET6, SOCK_STREAM, &res), 0);
    EXPECT_EQ(res->ai_family, AF_INET);
    EXPECT_EQ(reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_port, 0);
    freeaddrinfo(res);
    ASSERT_EQ(my_getaddrinfo_("127.0.0.1", 6879, AI_NUMERICHOST, AF_INET, SOCK_STREAM, &res), 0);
    EXPECT_EQ(reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_port, htons(6879));
    freeaddrinfo(res);

    controlSupport4IPv6(1);
    ASSERT_EQ(my_getaddrinfo_("::1", 1, AI_NUMERICHOST, AF_INET6, SOCK_STREAM, &res), 0);
    EXPECT_EQ(res->ai_family, AF_INET6);
    freeaddrinfo(res);
}

TEST(Sockaddr, PortOfHostAndPortText) {
    vqtest::recordSyslog();
    setCurLogMask_(0x7ff);
    EXPECT_EQ(Getportbyhost_("hostA:6881", 0), 6881);
    // The service ID is added to the port in the text: 6881 + 2 = 6883.
    EXPECT_EQ(Getportbyhost_("hostA:6881", 2), 6883);
    EXPECT_EQ(Getportbyhost_("hostA:6881", 3), 6884);
    EXPECT_EQ(Getportbyhost_("hostA", 1), -1);
    EXPECT_EQ(Getportbyhost_(nullptr, 1), -1);
    // Twenty nines exceed even a 64-bit integer, so the overflow must be noticed rather than
    // wrapped into some port.
    EXPECT_EQ(Getportbyhost_("hostA:99999999999999999999", 0), -1);
    EXPECT_EQ(Getportbyhost_(("hostA:" + std::string(600, '1')).c_str(), 0), -1);
    EXPECT_TRUE(g_sent.empty());
    // An unknown ID is not an error to the caller: the port comes back with nothing added and one
    // message is logged.
    EXPECT_EQ(Getportbyhost_("hostA:6881", 7), 6881);
    // Taken out before the ASSERT below, which would leave the function early with the recorder
    // still installed.
    vq_setSyslogSeam_(nullptr);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_NE(g_sent[0].find("Getportbyhost_(): Invalid service ID 7"), std::string::npos) << g_sent[0];
    EXPECT_EQ(g_sent[0].rfind("3 ", 0), 0u) << g_sent[0];  // LOG_ERR
}
