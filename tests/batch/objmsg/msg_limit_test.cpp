// Resource-limit messages: value types, the usage record's trailing integer
// and its _MG twin, the limit table, the version-15 resource table, the list
// form, size bounds and release after failures.
#include "batch/objmsg/msg_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexBytes;
using vqtest::hexText;
using vqtest::releaseAt;
using vqtest::Wire;

TEST(LimitMsg, ResourceValuesByType) {
    struct Case {
        Bytes wire;
        int32_t type;
        unsigned size;
    };
    // The wire holds the name, one integer, the type and then the value, whose form the type
    // selects: integer, float or string. The expected size is an upper bound, not the encoded
    // length: the first row encodes to 8 + 4 + 4 + 4 = 20 bytes against a bound of 28.
    const Case cases[] = {
        {Wire().s("mem").w(1).w(0).w(1).b, 0, 12 + 8 + 4 + 4},
        {Wire().s("mem").w(1).w(1).f(2.5f).b, 1, 12 + 8 + 4 + 4},
        {Wire().s("mem").w(1).w(2).s("abc").b, 2, 12 + 8 + 12 + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Limit_RsrcInfo v{};
        ASSERT_TRUE(decodeAt(c.wire, 27, xdr_Limit_RsrcInfo, &v));
        EXPECT_EQ(v.type, c.type);
        if (c.type == 1) {
            EXPECT_FLOAT_EQ(v.value.f, 2.5f);
        } else if (c.type == 2) {
            EXPECT_STREQ(v.value.s, "abc");
        }
        EXPECT_EQ(encodeAt(27, xdr_Limit_RsrcInfo, &v).bytes, c.wire);
        EXPECT_EQ(xdrsize_Limit_RsrcInfo(&v), c.size);
        Limit_RsrcInfo_clear(&v);
        EXPECT_EQ(v.name, nullptr);
    }
    Limit_RsrcInfo v{};
    // Type 3 is unknown and is refused after the name was read, so the name must be released and
    // nulled on the way out.
    EXPECT_FALSE(decodeAt(Wire().s("mem").w(1).w(3).w(0).b, 27, xdr_Limit_RsrcInfo, &v));
    EXPECT_EQ(v.name, nullptr);
    // A null value has size 0 and clearing null must simply return. The usage record's size
    // functions answer null differently, with 0xffffffff.
    EXPECT_EQ(xdrsize_Limit_RsrcInfo(nullptr), 0u);
    Limit_RsrcInfo_clear(nullptr);
}

// One item "u1" with one float value.
Wire usageItems() { return Wire().w(1).elem(Wire().s("u1").w(1).elem(Wire().s("r").w(0).w(1).f(1.5f))); }

TEST(LimitMsg, TheUsageRecordsTrailingInteger) {
    Bytes items = usageItems().b;
    Bytes with = vqtest::cat({items, Wire().w(42).b});
    Limit_RL_RsrcUsage u{};
    ASSERT_TRUE(decodeAt(with, 24, xdr_Limit_RL_RsrcUsage, &u));
    EXPECT_EQ(u.last, 42);
    ASSERT_EQ(u.numItems, 1);
    EXPECT_STREQ(u.items[0].name, "u1");
    EXPECT_FLOAT_EQ(u.items[0].set->values[0].value.f, 1.5f);
    // Encoding depends on the request being answered, zero here.
    EXPECT_EQ(encodeAt(27, xdr_Limit_RL_RsrcUsage, &u).bytes, items);
    // The encoder consults this global request header, not the version 27 header passed to it.
    // Setting 24 here is what makes the trailing 42 appear.
    clientReqHdr.version = 24;
    EXPECT_EQ(encodeAt(27, xdr_Limit_RL_RsrcUsage, &u).bytes, with);
    // The _MG form never carries it.
    EXPECT_EQ(encodeAt(27, xdr_Limit_RL_RsrcUsage_MG, &u).bytes, items);
    // The global outlives this test, and a leftover 24 would add the integer to the records
    // encoded in later tests. The checks since it was set are EXPECTs, so a failure among them
    // still reaches this reset.
    clientReqHdr.version = 0;
    releaseAt(24, xdr_Limit_RL_RsrcUsage, &u);
    EXPECT_EQ(u.items, nullptr);

    u_int pos = 0;
    ASSERT_TRUE(decodeAt(with, 27, xdr_Limit_RL_RsrcUsage_MG, &u, &pos));
    // The position shows that the _MG reader stops before the integer even at version 27, leaving
    // those four bytes to whatever reads next.
    EXPECT_EQ(pos, items.size());
    releaseAt(27, xdr_Limit_RL_RsrcUsage_MG, &u);
    ASSERT_TRUE(decodeAt(items, 23, xdr_Limit_RL_RsrcUsage, &u, &pos));
    // The ordinary reader at version 23 does not look for the integer either, so a message that
    // ends with the items is complete.
    EXPECT_EQ(pos, items.size());
    releaseAt(23, xdr_Limit_RL_RsrcUsage, &u);
    EXPECT_EQ(xdrsize_Limit_RL_RsrcUsage(nullptr), 0xffffffffu);
    EXPECT_EQ(xdrsize_Limit_RL_RsrcUsageItem(nullptr), 0xffffffffu);

    // The first input loses the integer and two more bytes before it. The second has an impossible
    // item count, and the third an impossible value count inside an item that was already begun,
    // so partly built items must be released too.
    for (const Bytes &bad : {Bytes(with.begin(), with.end() - 6), Wire().w(0x7fffffff).b,
                             Wire().w(1).elem(Wire().s("u").w(0x7fffffff)).b}) {
        EXPECT_FALSE(decodeAt(bad, 24, xdr_Limit_RL_RsrcUsage, &u));
        EXPECT_EQ(u.items, nullptr);
        EXPECT_EQ(u.numItems, 0);
    }
}

// Two rows, one consumer column, `k` resource columns.
Wire table(int k) {
    // The header gives rows, consumer columns and resource columns, followed by the column titles.
    // With k = 0 there are neither resource titles nor floats.
    Wire w = Wire().w(2).w(1).w(static_cast<uint32_t>(k)).s("USERS");
    for (int i = 0; i < k; i++) w.s("mem");
    for (int r = 0; r < 2; r++) w.elem(Wire().w(1).s("u" + std::to_string(r)).s("x"));
    // Each float is row plus column, so a swapped row and column still agree, but values[1][1]
    // must be 1 + 1 = 2.
    for (int r = 0; r < 2; r++)
        for (int i = 0; i < k; i++) w.f(static_cast<float>(r + i));
    // The row texts travel column by column: both of the first text, then both of the second. That
    // makes rowTexts2[1] "b1".
    w.s("a0").s("a1").s("b0").s("b1");
    return w;
}

TEST(LimitMsg, TheLimitTable) {
    Limit_RL_Reference t{};
    ASSERT_TRUE(decodeAt(table(0).b, 27, xdr_Limit_RL_Reference, &t));
    EXPECT_EQ(t.values, nullptr);  // no resource columns: no float rows
    EXPECT_STREQ(t.refs[1][0].names[0], "u1");
    EXPECT_STREQ(t.rowTexts2[1], "b1");
    EXPECT_EQ(encodeAt(27, xdr_Limit_RL_Reference, &t).bytes, table(0).b);
    releaseAt(27, xdr_Limit_RL_Reference, &t);

    ASSERT_TRUE(decodeAt(table(2).b, 27, xdr_Limit_RL_Reference, &t));
    EXPECT_FLOAT_EQ(t.values[1][1], 2.0f);
    EXPECT_EQ(hexText(encodeAt(27, xdr_Limit_RL_Reference, &t).bytes), hexText(table(2).b));
    releaseAt(27, xdr_Limit_RL_Reference, &t);

    // Eight bytes are exactly the encoded "b1" (length word plus two characters and padding), so
    // decoding fails at the very last field with everything else already allocated.
    Bytes cut = table(2).b;
    cut.resize(cut.size() - 8);
    // Each count may look plausible alone, so their product needs checking as well: 0x10000 rows
    // times 0x10000 columns is 2^32, which wraps to 0 in 32 bits. 0xffffffff is a column count of
    // -1.
    for (const Bytes &bad : {cut, Wire().w(0x7fffffff).w(0x7fffffff).w(0).b, Wire().w(2).w(0xffffffff).w(0).b,
                             Wire().w(0x10000).w(0x10000).w(0x10000).b}) {
        EXPECT_FALSE(decodeAt(bad, 27, xdr_Limit_RL_Reference, &t));
        EXPECT_EQ(t.refs, nullptr);
    }
}

// At version 14: value, an empty table, an empty usage (the group lists
// travel from 15 both ways, the resource table from 15).
Bytes infoHead() { return Wire().w(7).w(0).w(0).w(0).w(0).b; }

TEST(LimitMsg, InformationRecordAndList) {
    Limit_RL_Info info{};
    info.resTable.nRes = 3;  // untouched below version 15
    u_int pos = 0;
    ASSERT_TRUE(decodeAt(infoHead(), 14, xdr_Limit_RL_Info, &info, &pos));
    EXPECT_EQ(pos, infoHead().size());
    EXPECT_EQ(info.value, 7);
    EXPECT_EQ(info.resTable.nRes, 3);
    // rounded(table 16 + usage 12 + both group bounds) + 195736 + 312 per resource.
    groupInfoReply none{};
    // An empty group reply still has a nonzero bound, and the record holds two of them, hence the
    // doubling.
    unsigned groups = 2 * static_cast<unsigned>(xdrsize_groupInfoReply(&none));
    EXPECT_EQ(xdrsize_Limit_RL_Info(&info), ((16 + 12 + groups) & ~3u) + 195736 + 3 * 312);
    // The 3 was only a marker with no resources behind it. It has to go back to zero before
    // encoding, which writes the resource table.
    info.resTable.nRes = 0;
    // Encoding writes the resource table whatever the version.
    vqtest::Encoded e = encodeAt(14, xdr_Limit_RL_Info, &info);
    ASSERT_TRUE(e.ok);
    EXPECT_GT(e.bytes.size(), infoHead().size());
    Bytes head = infoHead();
    EXPECT_TRUE(std::equal(head.begin(), head.end(), e.bytes.begin()));
    // Round trip for a version-23 peer: groups and table, no trailing integer.
    e = encodeAt(27, xdr_Limit_RL_Info, &info);
    Limit_RL_Info back{};
    // The reader runs at version 23 because the global request version is 0, so the encoder left
    // out the trailing integer that a version 24 reader would expect.
    ASSERT_TRUE(decodeAt(e.bytes, 23, xdr_Limit_RL_Info, &back, &pos));
    EXPECT_EQ(pos, e.bytes.size());
    EXPECT_EQ(back.value, 7);
    releaseAt(27, xdr_Limit_RL_Info, &back);

    // A list of one record, then a list whose entry fails.
    vqtest::Encoded mg = encodeAt(27, xdr_Limit_RL_Info_MG, &info);
    // A list is the count, the names, then the records in their _MG form, which is why the record
    // was encoded with that codec.
    Bytes list = Wire().w(1).s("L1").elem(mg.bytes).b;
    Limit_RL_Info_List l{};
    ASSERT_TRUE(decodeAt(list, 27, xdr_Limit_RL_Info_List, &l));
    ASSERT_EQ(l.numEntries, 1);
    EXPECT_STREQ(l.names[0], "L1");
    EXPECT_EQ(l.infos[0]->value, 7);
    EXPECT_EQ(encodeAt(27, xdr_Limit_RL_Info_List, &l).bytes, list);
    EXPECT_GT(xdrsize_Limit_RL_info_List(&l), 195736u);
    releaseAt(27, xdr_Limit_RL_Info_List, &l);
    EXPECT_EQ(l.infos, nullptr);
    // Twelve bytes cover only three of the record's leading words, so the entry fails after the
    // name "L1" was read. Both parallel arrays must then be released, not just the one in
    // progress.
    Bytes bad = Wire().w(1).s("L1").elem(Bytes(mg.bytes.begin(), mg.bytes.begin() + 12)).b;
    EXPECT_FALSE(decodeAt(bad, 27, xdr_Limit_RL_Info_List, &l));
    EXPECT_EQ(l.names, nullptr);
    EXPECT_EQ(l.infos, nullptr);
    EXPECT_FALSE(decodeAt(Wire().w(0x7fffffff).b, 27, xdr_Limit_RL_Info_List, &l));
}

TEST(LimitMsg, RequestAndConsumerLayout) {
    char lim[] = "L", n1[] = "u1";
    limitConsumer c{3, n1};
    limitInfoReq req{lim, 1, &c};
    Bytes want = Wire().s("L").w(1).elem(Wire().w(3).s("u1")).b;
    EXPECT_EQ(encodeAt(27, xdr_limitInfoReq, &req).bytes, want);
    limitInfoReq out{};
    ASSERT_TRUE(decodeAt(want, 27, xdr_limitInfoReq, &out));
    EXPECT_EQ(out.consumers[0].type, 3);
    releaseAt(27, xdr_limitInfoReq, &out);
    // S(L) + 8 + (S(u1) + 12 + 4), rounded, + 4.
    EXPECT_EQ(xdrsize_limitInfoReq(&req), ((8 + 8 + 8 + 12 + 4) & ~3u) + 4);
}

}  // namespace
