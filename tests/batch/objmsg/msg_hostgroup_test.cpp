// The host-group change and its reply: byte layouts against vectors written
// by hand from the field tables, decoding into empty records, and refusal of
// counts the rest of the message cannot carry.
#include "batch/objmsg/msg_hostgroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::hexBytes;

// Runs the codec in one direction under a header of version 27: decodes
// *bytes, encodes into *bytes, or frees (bytes unused).
template <typename T>
bool run(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, Bytes *bytes, xdr_op op) {
    VQDHeader h = vqtest::header(27);
    // Binding the record and the header here leaves a callable that takes just the stream, which
    // is the shape the fixture helpers accept for a codec of any record type.
    auto code = [&](XDR *x) { return codec(x, rec, &h); };
    if (op == XDR_DECODE) return vqtest::decode(*bytes, code);
    // This return has to come before the encoding below, which writes through bytes. Callers that
    // free pass a null pointer for it.
    if (op == XDR_FREE) return vqtest::freeWith(code);
    // *bytes is replaced even when encoding fails, so a caller has to look at the result before
    // trusting the output.
    vqtest::Encoded e = vqtest::encode(code, 4096);
    *bytes = e.bytes;
    return e.ok;
}

// An XDR string is a length word, the characters, then zeros up to a multiple of four. "hg1" takes
// 4 + 3 + 1 = 8 bytes and "host2" takes 4 + 5 + 3 = 12, so the whole request is 44 bytes.
const char kReqHex[] =
    "00 00 00 01"                    // opCode: add
    "  00 00 00 03 68 67 31 00"      // "hg1"
    "  00 00 00 02"                  // numHosts
    "  00 00 00 02 68 31 00 00"      // "h1"
    "  00 00 00 05 68 6f 73 74 32 00 00 00"  // "host2"
    "  00 00 00 01 6d 00 00 00";     // "m"

TEST(HgCtrlReq, EncodesTheFieldTable) {
    char g[] = "hg1", h1[] = "h1", h2[] = "host2", m[] = "m";
    char *hosts[] = {h1, h2};
    hgCtrlReq req{HGCTRL_ADD, g, 2, hosts, m};
    Bytes out;
    ASSERT_TRUE(run(xdr_hgCtrlReq, &req, &out, XDR_ENCODE));
    EXPECT_EQ(vqtest::hexText(out), vqtest::hexText(hexBytes(kReqHex)));

    // With a count of zero the null host array is accepted, and the message text follows the zero
    // count directly.
    hgCtrlReq none{HGCTRL_REMOVE, g, 0, nullptr, m};
    ASSERT_TRUE(run(xdr_hgCtrlReq, &none, &out, XDR_ENCODE));
    EXPECT_EQ(out, hexBytes("00 00 00 02 00 00 00 03 68 67 31 00 00 00 00 00 00 00 00 01 6d 00 00 00"));

    // The message text is required even when everything else is valid, so a null pointer fails
    // instead of going out as an empty string.
    hgCtrlReq noMsg{HGCTRL_ADD, g, 2, hosts, nullptr};
    EXPECT_FALSE(run(xdr_hgCtrlReq, &noMsg, &out, XDR_ENCODE));
    // Here the count promises two hosts with no array behind it, in contrast to the null array
    // with a zero count above.
    hgCtrlReq noHosts{HGCTRL_ADD, g, 2, nullptr, m};
    EXPECT_FALSE(run(xdr_hgCtrlReq, &noHosts, &out, XDR_ENCODE));
}

TEST(HgCtrlReq, DecodesAndFrees) {
    Bytes in = hexBytes(kReqHex);
    // Decoding starts from a zeroed record, because XDR decoders take a null pointer as the
    // request to allocate and a non-null one as storage to fill.
    hgCtrlReq req{};
    ASSERT_TRUE(run(xdr_hgCtrlReq, &req, &in, XDR_DECODE));
    EXPECT_EQ(req.opCode, 1);
    EXPECT_STREQ(req.groupName, "hg1");
    ASSERT_EQ(req.numHosts, 2);
    EXPECT_STREQ(req.hosts[0], "h1");
    EXPECT_STREQ(req.hosts[1], "host2");
    EXPECT_STREQ(req.message, "m");
    // Freeing also has to null the pointers and zero the count, so that the record can be decoded
    // into again or freed twice without touching released memory.
    ASSERT_TRUE(run(xdr_hgCtrlReq, &req, nullptr, XDR_FREE));
    EXPECT_EQ(req.numHosts, 0);
    EXPECT_EQ(req.hosts, nullptr);
    EXPECT_EQ(req.groupName, nullptr);
    EXPECT_EQ(req.message, nullptr);
}

TEST(HgCtrlReq, RefusesBadCountsAndShortMessages) {
    Bytes whole = hexBytes(kReqHex);
    // The first two hold an empty group name and then a count of 2147483647 or -2. Dropping 8
    // bytes removes exactly the encoded "m". Keeping 20 leaves the opCode (4), the group name (8),
    // the count (4) and the length word of "h1", without its characters.
    std::vector<Bytes> bad = {
        hexBytes("00 00 00 01 00 00 00 00 7f ff ff ff 00 00 00 00"),  // huge count
        hexBytes("00 00 00 01 00 00 00 00 ff ff ff fe 00 00 00 00"),  // negative count
        Bytes(whole.begin(), whole.end() - 8),                        // no comment
        Bytes(whole.begin(), whole.begin() + 20),                     // cut inside the hosts
    };
    for (Bytes &b : bad) {
        hgCtrlReq req{};
        EXPECT_FALSE(run(xdr_hgCtrlReq, &req, &b, XDR_DECODE)) << vqtest::hexText(b);
        // No free call follows a failed decode, so the codec itself must release what it had
        // already read. In each of these inputs that includes the group name, and in the last two
        // the host array as well.
        EXPECT_EQ(req.hosts, nullptr);
        EXPECT_EQ(req.numHosts, 0);
        EXPECT_EQ(req.groupName, nullptr);
        EXPECT_EQ(req.message, nullptr);
    }
}

TEST(HgCtrlReply, DecodesOnlyTheArraysItsCountsAskFor) {
    // Both counts come first, 2 done and 0 refused, and then the two names that were done.
    Bytes done = hexBytes("00 00 00 02 00 00 00 00  00 00 00 02 68 31 00 00  00 00 00 02 68 32 00 00");
    hgCtrlReply r{};
    ASSERT_TRUE(run(xdr_hgCtrlReply, &r, &done, XDR_DECODE));
    ASSERT_EQ(r.numSucc, 2);
    EXPECT_EQ(r.numFail, 0);
    EXPECT_STREQ(r.succHosts[0], "h1");
    EXPECT_STREQ(r.succHosts[1], "h2");
    // A zero failure count must leave both failure arrays null, since no names or reasons follow
    // on the wire.
    EXPECT_EQ(r.failHosts, nullptr);
    EXPECT_EQ(r.failReasons, nullptr);
    // The same record is decoded into again below, so it must be back to null pointers and zero
    // counts first.
    run(xdr_hgCtrlReply, &r, nullptr, XDR_FREE);
    EXPECT_EQ(r.succHosts, nullptr);
    EXPECT_EQ(r.numSucc, 0);

    // One done, two refused: names done, names refused, then the reasons.
    Bytes mixed = hexBytes(
        "00 00 00 01 00 00 00 02  00 00 00 02 68 31 00 00"
        "  00 00 00 02 68 32 00 00  00 00 00 02 68 33 00 00  00 00 00 ee 00 00 00 17");
    ASSERT_TRUE(run(xdr_hgCtrlReply, &r, &mixed, XDR_DECODE));
    ASSERT_EQ(r.numFail, 2);
    EXPECT_STREQ(r.succHosts[0], "h1");
    EXPECT_STREQ(r.failHosts[0], "h2");
    EXPECT_STREQ(r.failHosts[1], "h3");
    // Reasons are plain integers in the order of the refused names: 0xee is 238 for "h2" and 0x17
    // is 23 for "h3".
    EXPECT_EQ(r.failReasons[0], 238);
    EXPECT_EQ(r.failReasons[1], 23);

    Bytes again;
    ASSERT_TRUE(run(xdr_hgCtrlReply, &r, &again, XDR_ENCODE));
    EXPECT_EQ(again, mixed);
    run(xdr_hgCtrlReply, &r, nullptr, XDR_FREE);
    EXPECT_EQ(r.failHosts, nullptr);
    EXPECT_EQ(r.failReasons, nullptr);
    EXPECT_EQ(r.numFail, 0);
}

TEST(HgCtrlReply, RefusesCountsTheStreamCannotCarry) {
    Bytes mixed = hexBytes(
        "00 00 00 01 00 00 00 01  00 00 00 02 68 31 00 00  00 00 00 02 68 32 00 00  00 00 00 ee");
    // 0x40000000 failures would need 2^32 bytes at four bytes each, which wraps to 0 in 32 bits,
    // so the count must be refused before any such product is used. 0xffffffff is a count of -1.
    // The last input fails only after both name lists were read, so both have to be released.
    std::vector<Bytes> bad = {
        hexBytes("7f ff ff ff 00 00 00 00 00 00 00 00"),
        hexBytes("00 00 00 00 40 00 00 00 00 00 00 00"),
        hexBytes("00 00 00 00 ff ff ff ff"),
        Bytes(mixed.begin(), mixed.end() - 4),  // the reason is missing
    };
    for (Bytes &b : bad) {
        hgCtrlReply r{};
        EXPECT_FALSE(run(xdr_hgCtrlReply, &r, &b, XDR_DECODE)) << vqtest::hexText(b);
        EXPECT_EQ(r.succHosts, nullptr);
        EXPECT_EQ(r.failHosts, nullptr);
        EXPECT_EQ(r.failReasons, nullptr);
        EXPECT_EQ(r.numSucc, 0);
        EXPECT_EQ(r.numFail, 0);
    }
}

}  // namespace
