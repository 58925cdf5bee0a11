// Slot information request and reply, and the simulator status: bytes
// against vectors written by hand from the field tables, the version gate of
// a host entry's last value, sizes, and decodes cut short at every word
// releasing what they made.
#include "batch/objmsg/msg_slotinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hex;
using vqtest::releaseAt;

// One host with one item, then one reservation, at version 27.
const std::string kHostHex =
    "00 00 00 02 68 41 00 00"                           // "hA"
    " 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04"  // values 1-4
    " 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08"  // values 5-8
    " 00 00 00 01"                                      // numSR
    " 00 00 00 0c  00 00 00 07 ff ff ff ff";            // item: value 7, time -1
const std::string kLastValueHex = " 00 00 00 09";       // lastValue, version 24 on
const std::string kRsvHex =
    "00 00 00 01"                 // options
    " 00 00 00 02 72 31 00 00"    // rsvId "r1"
    " 00 00 00 01 75 00 00 00"    // name "u"
    " 00 00 00 00"                // no hosts
    " 00 00 00 03 31 2d 32 00"    // timeWindow "1-2"
    " 00 00 00 00"                // no jobs
    " 00 00 00 00"                // no disabled periods
    " 00 00 00 00"                // description ""
    " 00 00 00 04"                // state
    " 00 00 00 00"                // nextInstance ""
    " 00 00 00 01 63 00 00 00";   // creator "c"
const std::string kReplyHex = "00 00 00 0a  00 00 00 01  00 00 00 40 " + kHostHex + kLastValueHex +
                              "  00 00 00 01  00 00 00 40 " + kRsvHex;

TEST(SlotInfoRep, CodesTheFieldTable) {
    char host[] = "hA", id[] = "r1", user[] = "u", tw[] = "1-2", empty[] = "", creator[] = "c";
    SRInfoEnt item{7, -1};
    hostSRInfoEnt h{host, {1, 2, 3, 4, 5, 6, 7, 8}, 1, &item, 9};
    rsvInfoEnt rsv{1, id, user, 0, nullptr, tw, 0, nullptr, nullptr, empty, nullptr, 4, empty, creator};
    slotInfoRep rep{10, 1, &h, 1, &rsv};
    vqtest::Encoded e = encodeAt(27, xdr_slotInfoRep, &rep);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex(kReplyHex));
    EXPECT_EQ(xdrsize_SRInfoEnt(&item), 12);
    EXPECT_EQ(xdrsize_hostSRInfoEnt(&h), 8 + 36 + 16 + 4);
    EXPECT_EQ(xdrsize_slotInfoRep(&rep), 16 + (64 + 4) + (static_cast<int>(xdrsize_rsvInfoEnt(&rsv)) + 4));

    slotInfoRep back{};
    ASSERT_TRUE(decodeAt(hex(kReplyHex), 27, xdr_slotInfoRep, &back));
    EXPECT_EQ(back.time, 10);
    ASSERT_EQ(back.numHosts, 1);
    EXPECT_STREQ(back.hostInfo[0].hostName, "hA");
    EXPECT_EQ(back.hostInfo[0].values[7], 8);
    ASSERT_EQ(back.hostInfo[0].numSR, 1);
    EXPECT_EQ(back.hostInfo[0].SRInfo[0].value, 7);
    EXPECT_EQ(back.hostInfo[0].SRInfo[0].time, -1);
    EXPECT_EQ(back.hostInfo[0].lastValue, 9);
    ASSERT_EQ(back.numRsvs, 1);
    EXPECT_STREQ(back.rsvInfo[0].creator, "c");
    releaseAt(27, xdr_slotInfoRep, &back);
    EXPECT_EQ(back.hostInfo, nullptr);
    EXPECT_EQ(back.rsvInfo, nullptr);
}

TEST(SlotInfoRep, HostEntryOfAnOlderPeerHasNoLastValue) {
    hostSRInfoEnt h;
    memset(&h, 0xff, sizeof h);  // decoding zero-fills the entry first
    ASSERT_TRUE(decodeAt(hex(kHostHex), 23, xdr_hostSRInfoEnt, &h));
    EXPECT_EQ(h.lastValue, 0);
    EXPECT_EQ(h.values[0], 1);
    releaseAt(23, xdr_hostSRInfoEnt, &h);
    // The same bytes at version 24 lack the last value.
    EXPECT_FALSE(decodeAt(hex(kHostHex), 24, xdr_hostSRInfoEnt, &h));
    EXPECT_EQ(h.hostName, nullptr);
    EXPECT_EQ(h.SRInfo, nullptr);
}

// An encoder for an older peer leaves the last value out, as that peer reads
// the entry.
TEST(SlotInfoRep, HostEntryWritesTheLastValueFromVersion24) {
    char host[] = "hA";
    SRInfoEnt item{7, -1};
    hostSRInfoEnt h{host, {1, 2, 3, 4, 5, 6, 7, 8}, 1, &item, 9};
    for (int v : {23, 24}) {
        vqtest::Encoded e = encodeAt(v, xdr_hostSRInfoEnt, &h);
        ASSERT_TRUE(e.ok) << v;
        EXPECT_EQ(e.bytes, hex(v >= 24 ? kHostHex + kLastValueHex : kHostHex)) << v;
    }
}

TEST(SlotInfoRep, DecodeCutShortAnywhereLeavesNothing) {
    const Bytes whole = hex(kReplyHex);
    for (size_t n = 0; n < whole.size(); n += 4) {
        slotInfoRep rep{};
        EXPECT_FALSE(decodeAt(Bytes(whole.begin(), whole.begin() + n), 27, xdr_slotInfoRep, &rep)) << n;
        EXPECT_EQ(rep.hostInfo, nullptr) << n;
        EXPECT_EQ(rep.rsvInfo, nullptr) << n;
    }
    // Counts no stream of this size could carry are refused before anything
    // is allocated.
    for (const char *bad : {"00 00 00 0a  7f ff ff ff", "00 00 00 0a  ff ff ff ff",
                            "00 00 00 0a  00 00 00 00  7f ff ff ff"}) {
        slotInfoRep rep{};
        EXPECT_FALSE(decodeAt(hex(bad), 27, xdr_slotInfoRep, &rep)) << bad;
        EXPECT_EQ(rep.hostInfo, nullptr) << bad;
    }
}

TEST(SlotInfoReq, NameTravelsOnlyWithItsOptionBit) {
    char name[] = "hA", none[] = "";
    struct Case {
        slotInfoReq req;
        const char *hex;
        int size;
    } cases[] = {
        {{0, name}, "00 00 00 00", 4},
        {{SLOTINFO_OPT_NAME, none}, "00 00 00 01 00 00 00 00", 12},
        {{SLOTINFO_OPT_NAME, name}, "00 00 00 01 00 00 00 02 68 41 00 00", 12},
    };
    for (Case &c : cases) {
        vqtest::Encoded e = encodeAt(27, xdr_slotInfoReq, &c.req);
        ASSERT_TRUE(e.ok) << c.hex;
        EXPECT_EQ(e.bytes, hex(c.hex));
        EXPECT_EQ(xdrsize_slotInfoReq(&c.req), c.size) << c.hex;
    }
    slotInfoReq back{0, name};
    ASSERT_TRUE(decodeAt(hex("00 00 00 00"), 27, xdr_slotInfoReq, &back));
    EXPECT_EQ(back.name, nullptr);
    ASSERT_TRUE(decodeAt(hex(cases[2].hex), 27, xdr_slotInfoReq, &back));
    EXPECT_STREQ(back.name, "hA");
    releaseAt(27, xdr_slotInfoReq, &back);
    EXPECT_EQ(back.name, nullptr);
}

TEST(SimStatusReply, StatusThenTwoTimes) {
    simStatusReply rep{3, {100, -1}};
    vqtest::Encoded e = encodeAt(27, xdr_simStatusReply, &rep);
    ASSERT_TRUE(e.ok);
    const Bytes want = hex("00 00 00 03 00 00 00 64 ff ff ff ff");
    EXPECT_EQ(e.bytes, want);
    simStatusReply back{};
    ASSERT_TRUE(decodeAt(want, 27, xdr_simStatusReply, &back));
    EXPECT_EQ(back.status, 3);
    EXPECT_EQ(back.times[0], 100);
    EXPECT_EQ(back.times[1], -1);
    EXPECT_FALSE(decodeAt(hex("00 00 00 03 00 00 00 64"), 27, xdr_simStatusReply, &back));
}

}  // namespace
