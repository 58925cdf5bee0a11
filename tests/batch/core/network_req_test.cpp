// Network requirement and allocation texts: parsing, the canonical text,
// the error numbers, copies.
#include "batch/core/network_req.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(NetworkReq, ParsesAndPrintsCanonically) {
    struct Case {
        const char *text;
        const char *printed;
        const char *protocols;
        int total;
    };
    const Case cases[] = {
        {"", "type=sn_all:protocol=mpi:mode=US:usage=shared:instance=1", "mpi", 1},
        {"mode=IP", "protocol=mpi:mode=IP:usage=shared", "mpi", 1},
        {"type=sn_single:mode=ip", "type=sn_single:protocol=mpi:mode=IP:usage=shared", "mpi", 1},
        {" Type = SN_ALL :: protocol = mpi ( 2 ) , lapi ",
         "type=sn_all:protocol=mpi(2),lapi:mode=US:usage=shared:instance=1", "mpi(2),lapi", 3},
        {"protocol=mpi(2", "type=sn_all:protocol=mpi(2:mode=US:usage=shared:instance=1", "mpi(2", 1},
        {"protocol=mpi(128)", "type=sn_all:protocol=mpi(128):mode=US:usage=shared:instance=1", "mpi(128)",
         128},
        {"protocol=mpi,", "type=sn_all:protocol=mpi:mode=US:usage=shared:instance=1", "mpi", 1},
        {"instance=4:usage=dedicated:protocol=a:protocol=b(3)",
         "type=sn_all:protocol=b(3):mode=US:usage=dedicated:instance=4", "b(3)", 3},
    };
    for (const Case &c : cases) {
        networkReq req{};
        ASSERT_EQ(getNetworkReqFromString(c.text, &req), 0) << c.text;
        EXPECT_STREQ(getNetworkReqAsString(&req), c.printed) << c.text;
        EXPECT_STREQ(req.protocols, c.protocols) << c.text;
        EXPECT_EQ(req.protocolCount, c.total) << c.text;
        freeNetworkReq(&req);
        EXPECT_EQ(req.protocols, nullptr);
    }
}

TEST(NetworkReq, RefusesWithBatchErrorNumbers) {
    const std::pair<const char *, int> cases[] = {
        {"protocol=mpi(129)", 591},
        {"protocol=mpi(0)", 591},
        {"protocol=mpi(x)", 613},
        {"protocol=mpi()", 613},
        {"protocol=mp i", 586},
        {"protocol=mpi,,lapi", 586},
        {"protocol=,mpi", 586},
        {"protocol=(2)", 586},
        {"instance=0", 589},
        {"instance=2:mode=IP", 587},
        {"mode=IP:instance=2", 587},
        {"usage=dedicated:mode=IP", 593},
        {"mode=IP:usage=dedicated", 593},
        {"type=all", 585},
        {"foo=1", 584},
        {"type", 584},
        {"type=", 584},
        {" = x", 584},
        {"mode=TCP", 592},
        {"usage=some", 588},
        {"instance=2147483647", 589},
    };
    for (const auto &c : cases) {
        networkReq req{};
        EXPECT_EQ(getNetworkReqFromString(c.first, &req), c.second) << c.first;
        EXPECT_EQ(req.protocols, nullptr) << c.first;  // released on every error
    }
    networkReq req{};
    EXPECT_EQ(getNetworkReqFromString(nullptr, &req), 35);
    char *list = nullptr;
    int total = 0;
    EXPECT_EQ(parseNetworkProtocols("", &list, &total), 586);
    EXPECT_EQ(parseNetworkProtocols(nullptr, &list, &total), 35);
}

TEST(NetworkReq, PrintsNothingWithoutARequirementAndCopies) {
    networkReq none{0x7, -1, 0, nullptr};
    EXPECT_STREQ(getNetworkReqAsString(&none), "");
    EXPECT_STREQ(getNetworkReqAsString(nullptr), "");

    networkReq src{0x7, 2, 0, nullptr};
    networkReq dst{};
    ASSERT_EQ(copyNetworkReq(&dst, &src), 0);
    EXPECT_STREQ(dst.protocols, "");  // a null list copies as an empty one
    EXPECT_EQ(dst.instance, 2);
    freeNetworkReq(&dst);
    EXPECT_EQ(copyNetworkReq(nullptr, &src), -1);

    // The canonical text is cut at 510 characters.
    std::string big = "protocol=" + std::string(600, 'p');
    networkReq req{};
    ASSERT_EQ(getNetworkReqFromString(big.c_str(), &req), 0);
    EXPECT_EQ(std::string(getNetworkReqAsString(&req)).size(), 510u);
    freeNetworkReq(&req);
}

TEST(NetworkAlloc, ParsesPrintsAndCopies) {
    char text[] = "2:net1,4:net2,4";
    int count = -1;
    networkAlloc *allocs = nullptr;
    ASSERT_EQ(getNetworkAllocFromString(text, &count, &allocs), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(allocs[1].networkId, "net2");
    EXPECT_EQ(allocs[1].windows, 4);
    EXPECT_STREQ(text, "2:net1,4:net2,4");
    EXPECT_STREQ(getNetworkAllocAsString(count, allocs), "2:net1,4:net2,4");
    networkAlloc *copy = copyNetworkAlloc(count, allocs);
    freeNetworkAlloc(count, allocs);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy[0].networkId, "net1");
    freeNetworkAlloc(count, copy);
    EXPECT_EQ(copyNetworkAlloc(0, copy), nullptr);

    for (const char *bad : {"0:net1,4", "net1,4", "1:net1", "2:net1,4"}) {
        std::string t = bad;
        count = -1;
        allocs = reinterpret_cast<networkAlloc *>(1);
        EXPECT_EQ(getNetworkAllocFromString(t.data(), &count, &allocs), -1) << bad;
        EXPECT_EQ(count, 0) << bad;
        EXPECT_EQ(allocs, nullptr) << bad;
    }
    char empty[] = "";
    ASSERT_EQ(getNetworkAllocFromString(empty, &count, &allocs), 0);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(getNetworkAllocAsString(0, nullptr), "");
    EXPECT_EQ(getNetworkAllocAsString(1, nullptr), nullptr);
}

}  // namespace
