// The grid message header, message framing and the length-prefixed block
// against bytes written from the header's field table, plus the host-name
// equality and the millisecond sleep of the grid base.
#include <gtest/gtest.h>
#include <rpc/xdr.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid/kernel/vem_basics.h"
#include "grid/kernel/vem_header.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::hexBytes;

bool_t lendataCodec(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_lendata(xdrs, static_cast<vem_lendata *>(body), hdr);
}

// Frames a message into a fresh buffer and returns its bytes.
Bytes frame(vemHeader *hdr, void *body) {
    std::vector<char> buf(256);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), buf.size(), XDR_ENCODE);
    EXPECT_TRUE(xdr_encodemsg(&xdrs, body, hdr, lendataCodec));
    u_int len = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    return Bytes(buf.begin(), buf.begin() + len);
}

// Decodes a block from bytes; the decode result.
bool decodeBlock(const Bytes &bytes, vem_lendata *block) {
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(const_cast<unsigned char *>(bytes.data())), bytes.size(),
                  XDR_DECODE);
    bool ok = xdr_vem_lendata(&xdrs, block, nullptr);
    xdr_destroy(&xdrs);
    return ok;
}

}  // namespace

TEST(VemHeaderTest, FramesHeaderAndBody) {
    vemHeader hdr;
    hdr.status = 99;
    initheader(&hdr);
    EXPECT_EQ(hdr.status, 0);
    hdr.opcode = -2;
    EXPECT_EQ(frame(&hdr, nullptr),
              hexBytes("00000006 fffffffe 00000000 00000000 00000000 00000000 00000000"));

    vem_lendata token = {5, const_cast<char *>("hello")};
    hdr.version = 1;
    hdr.opcode = -1;
    EXPECT_EQ(frame(&hdr, &token), hexBytes("00000006 ffffffff 00000010 00000000 00000000 00000000 00000000"
                                            "00000005 00000005 68656c6c 6f000000"));
    EXPECT_EQ(hdr.length, 16);
    EXPECT_EQ(hdr.version, 6);
}

TEST(VemHeaderTest, DecodesHeaderWords) {
    Bytes bytes = hexBytes("00000006 00000064 00000008 00000000 0000001b 00000002 00000000");
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), bytes.size(), XDR_DECODE);
    vemHeader hdr = {};
    ASSERT_TRUE(xdr_header(&xdrs, &hdr));
    EXPECT_EQ(hdr.version, 6);
    EXPECT_EQ(hdr.opcode, 100);
    EXPECT_EQ(hdr.length, 8);
    EXPECT_EQ(hdr.status, 27);
    EXPECT_EQ(hdr.options, 2);
    xdr_destroy(&xdrs);
    // A header cut short fails.
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), 24, XDR_DECODE);
    EXPECT_FALSE(xdr_header(&xdrs, &hdr));
    xdr_destroy(&xdrs);
}

TEST(VemHeaderTest, BlockDecodeRefusesHostileLengths) {
    vem_lendata block = {};
    ASSERT_TRUE(decodeBlock(hexBytes("00000003 00000003 616263 00"), &block));
    ASSERT_EQ(block.len, 3);
    EXPECT_EQ(memcmp(block.data, "abc", 3), 0);
    vemHeader hdr = {};
    xdr_vemfree(lendataCodec, &block, &hdr);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.len, 0);

    struct Case {
        const char *name;
        const char *bytes;
    } cases[] = {
        {"second length above the first", "00000002 00000003 616263 00"},
        {"negative length", "ffffffff 00000000"},
        {"length beyond the stream", "7fffffff 7fffffff 616263 00"},
        {"bytes cut short", "00000008 00000008 6162"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vem_lendata b = {};
        EXPECT_FALSE(decodeBlock(hexBytes(c.bytes), &b));
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.len, 0);
    }
    EXPECT_FALSE(xdr_vem_lendata(nullptr, nullptr, nullptr));
}

TEST(VemHeaderTest, BlockSizeBound) {
    struct Case {
        int len;
        int want;
    } cases[] = {{0, 12}, {4, 16}, {5, 16}, {7, 16}, {8, 20}};
    for (const Case &c : cases) {
        vem_lendata b = {c.len, nullptr};
        EXPECT_EQ(xdrsize_vem_lendata(&b), c.want) << c.len;
    }
    EXPECT_EQ(xdrsize_vem_lendata(nullptr), 0);
}

TEST(VemBasicsTest, EqualHost) {
    struct Case {
        const char *a;
        const char *b;
        int want;
    } cases[] = {
        {"node1", "NODE1.EXAMPLE.COM", 1},
        {"node1.example.com", "Node1", 1},
        {"node1", "node10", 0},
        {"node1.a", "node1.b", 0},
        {"", "", 0},
        // An empty name is no host: it matches none, not even as a prefix.
        {"", "node1", 0},
        {"node1", "", 0},
        {nullptr, "node1", 0},
        {"node1", "node1", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(equalhost(c.a, c.b), c.want) << (c.a ? c.a : "(null)") << " / " << c.b;
}

TEST(VemBasicsTest, MilliSleep) {
    EXPECT_EQ(_millisleep_(-5), 0);
    EXPECT_EQ(_millisleep_(0), 0);
    EXPECT_EQ(_millisleep_(2), 0);
}
