// Host messages of the information daemon: byte layouts checked against
// vectors written by hand from the field tables, version gates and their
// defaults, and the refusal of counts the storage cannot hold.
#include "base/hosts/kio_msg_host.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/hosts/host_topology.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/xdr_prim.h"
#include "tests/support/test_support.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decode;
using vqtest::encode;
using vqtest::Encoded;
using vqtest::header;
using vqtest::release;
using vqtest::Wire;

// Every proper prefix of a good message fails to decode (the sanitizer
// build checks that nothing is left allocated).
void expectPrefixesFail(const Bytes &good, const std::function<bool_t(XDR *)> &code) {
    // Cuts fall on word boundaries, from the empty message to one word short of the good one. The
    // callable runs once per cut, so a record it captures is reused and must survive a failed
    // decoding.
    for (size_t n = 0; n < good.size(); n += 4) {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_FALSE(decode(cut, code)) << "prefix of " << n << " bytes";
    }
}

// Storage for decoding one host entry outside a reply.
struct EntryRoom {
    // The entry codec writes the window text, thresholds and bit sets through pointers, so the
    // storage has to exist before decoding. These arrays provide it where no reply does.
    char windows[KIO_WINDOW_LEN + 1];
    float thresholds[4];
    int bits[8];
    int bits2[8];
    xtree tree;
    shortHInfo h;
    // The entry points into the arrays and the tree of this same object. A copy would still point
    // at the original, so an EntryRoom must stay where it was built.
    EntryRoom() {
        // Clears the whole entry, so it has to run before the pointers below are set.
        memset(&h, 0, sizeof h);
        xtree_init(&tree);
        h.windows = windows;
        h.loadThreshold = thresholds;
        h.resBits = bits;
        h.resBits2 = bits2;
        // Must match the length of both bit arrays, since the decoder takes it as the most words
        // it may store.
        h.bitsRoom = 8;
        h.tree = &tree;
    }
    // Releases what a decoding has put into the tree; the arrays need no such step.
    ~EntryRoom() { xtree_fini(&tree); }
};

class KioMsgHost : public ::testing::Test {
protected:
    // Runs after each test, also when an ASSERT has ended it early. Several tests finish without
    // releasing the reply they decoded, and this call is the one step left after them.
    void TearDown() override { kioMsgHostCleanup_(); }
};

}  // namespace

// ---- Host entries ----

TEST_F(KioMsgHost, TypeAndModelIndicesAreBoundedByVersion) {
    // The word holds the type in its upper half and the model in its lower half. Version 5 bounds
    // them to 25 and 30, version 10 to 128 and 128, version 26 to 128 and 1,026. An index beyond
    // the bound or below zero is sent as the bound: 200 and 2000 at version 5 give 0x0019 and
    // 0x001E.
    struct Case {
        int type, model;
        unsigned version;
        uint32_t word;  // the type-model word on the wire
    } cases[] = {
        {200, 2000, 5, 0x0019001E},   // 25, 30
        {200, 2000, 10, 0x00800080},  // 128, 128
        {200, 2000, 26, 0x00800402},  // 128, 1,026
        {-1, -1, 26, 0x00800402},     // negative: the bound
        {128, 1026, 26, 0x00800402},  // the bounds themselves pass
        {7, 9, 5, 0x00070009},
    };
    for (const Case &c : cases) {
        char none[] = "-";
        shortHInfo h;
        memset(&h, 0, sizeof h);
        strcpy(h.hostName, "h");
        h.hostTypeIndex = c.type;
        h.hostModelIndex = c.model;
        // A window of "-" stands for no window, which keeps the top bit of the type-model word
        // clear. That bit shares the upper half with the type.
        h.windows = none;
        RUKHeader hdr = header(c.version);
        // The threshold count is passed in by the caller; zero means that no thresholds are read
        // from the entry, whose pointer is null here.
        int nIndex = 0;
        Encoded e = encode([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, &nIndex); });
        ASSERT_TRUE(e.ok);
        Bytes expect = Wire().s("h").w(c.word).b;
        ASSERT_GE(e.bytes.size(), expect.size());
        // The first 12 bytes are compared, 8 for the host name and 4 for the type-model word,
        // because what follows depends on the version.
        EXPECT_EQ(Bytes(e.bytes.begin(), e.bytes.begin() + 12), expect) << c.type << "/" << c.model << " v" << c.version;
    }
}

namespace {

// Entry "h1" at version 26: type 3, model 5 with a window, hostValues
// {5, 70000, 2, 3, 4}, one threshold 1.5, flags 5, one bit-set word each.
const Bytes kEntryV26 = Wire()
                            .s("h1")
                            .w(0x80030005)  // window bit | type 3, model 5
                            .w(0x11700005)  // low 16 bits of 70000, then 5
                            .w(9)           // resourceMask
                            .s("w")         // window text
                            .w(0x3FC00000)  // threshold 1.5
                            .w(5)           // flags
                            .w(7)           // entryValues[0]
                            .w(4)           // hostValues[4]
                            .w(2)           // hostValues[2]
                            .w(3)           // hostValues[3]
                            .w(1)           // nWords
                            .w(0xA)         // resBits
                            .w(8)           // entryValues[1]
                            .w(0xB)         // resBits2
                            .w(0)           // no tree
                            .b;

}  // namespace

TEST_F(KioMsgHost, EntryEncodesInWireOrder) {
    EntryRoom r;
    shortHInfo &h = r.h;
    strcpy(h.hostName, "h1");
    h.hostTypeIndex = 3;
    h.hostModelIndex = 5;
    // 70000 is 0x11170 and does not fit the 16 bits it gets in the entry; 0x1170 is what goes out,
    // sharing a word with the 5 of hostValues[0].
    int hv[5] = {5, 70000, 2, 3, 4};
    memcpy(h.hostValues, hv, sizeof hv);
    h.resourceMask = 9;
    strcpy(r.windows, "w");
    r.thresholds[0] = 1.5f;
    h.flags = 5;
    h.entryValues[0] = 7;
    h.entryValues[1] = 8;
    h.nWords = 1;
    r.bits[0] = 0xA;
    r.bits2[0] = 0xB;
    // One threshold is sent. The entry does not carry this number, so encoder and decoder must be
    // given the same one.
    int nIndex = 1;
    RUKHeader hdr = header(26);
    // Cleared first, so that the 1 expected after encoding is known to come from this call. The
    // variable is global and keeps its value between tests.
    sharedResConfigured_ = 0;

    // The tree was initialised but given no type, so the extended form ends with a zero flag and
    // no tree.
    Encoded e = encode([&](XDR *x) { return xdr_shortHInfoEx(x, &h, &hdr, &nIndex); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, kEntryV26);
    EXPECT_EQ(sharedResConfigured_, 1);

    // The plain form never carries the tree flag; below 24 no resBits2,
    // below 4 no bit set at all.
    e = encode([&](XDR *x) { return xdr_shortHInfo(x, &h, &hdr, &nIndex); });
    // Four bytes less: just the tree flag is gone.
    EXPECT_EQ(e.bytes, Bytes(kEntryV26.begin(), kEntryV26.end() - 4));
    hdr = header(23);
    e = encode([&](XDR *x) { return xdr_shortHInfoEx(x, &h, &hdr, &nIndex); });
    // Eight bytes less: at version 23 the extended form drops the tree flag together with
    // resBits2.
    EXPECT_EQ(e.bytes, Bytes(kEntryV26.begin(), kEntryV26.end() - 8));
    hdr = header(3);
    e = encode([&](XDR *x) { return xdr_shortHInfoEx(x, &h, &hdr, &nIndex); });
    // Twenty bytes less: nWords, resBits, entryValues[1], resBits2 and the tree flag, a word each.
    // entryValues[1] thus goes away with the bit sets, while entryValues[0] stays.
    EXPECT_EQ(e.bytes, Bytes(kEntryV26.begin(), kEntryV26.end() - 20));
}

TEST_F(KioMsgHost, EntryDecodesHalvesAndWindow) {
    EntryRoom r;
    // Has to be the count used for encoding. With 0 the threshold 1.5 would be read as the flags
    // word and the fields behind it would shift.
    int nIndex = 1;
    RUKHeader hdr = header(26);
    ASSERT_TRUE(decode(kEntryV26, [&](XDR *x) { return xdr_shortHInfoEx(x, &r.h, &hdr, &nIndex); }));
    EXPECT_STREQ(r.h.hostName, "h1");
    EXPECT_EQ(r.h.hostTypeIndex, 3);
    EXPECT_EQ(r.h.hostModelIndex, 5);
    EXPECT_EQ(r.h.hostValues[0], 5);
    EXPECT_EQ(r.h.hostValues[1], 4464);  // 70000 cut to 16 bits inside the entry
    EXPECT_EQ(r.h.hostValues[2], 2);
    EXPECT_EQ(r.h.hostValues[3], 3);
    EXPECT_EQ(r.h.hostValues[4], 4);
    EXPECT_STREQ(r.windows, "w");
    EXPECT_EQ(r.thresholds[0], 1.5f);
    EXPECT_EQ(r.h.nWords, 1);
    EXPECT_EQ(r.bits[0], 0xA);
    EXPECT_EQ(r.bits2[0], 0xB);
    EXPECT_EQ(r.h.entryValues[0], 7);
    EXPECT_EQ(r.h.entryValues[1], 8);

    // No window bit: the window becomes "-".
    Bytes noWindow = Wire().s("h1").w(0x00030005).w(0).w(0).w(0).w(0).w(0).w(0).w(0).b;
    EntryRoom r2;
    RUKHeader v3 = header(3);
    int none = 0;
    ASSERT_TRUE(decode(noWindow, [&](XDR *x) { return xdr_shortHInfo(x, &r2.h, &v3, &none); }));
    EXPECT_STREQ(r2.windows, "-");
    EXPECT_EQ(r2.h.nWords, 0);
    // The decoder replaces the pointer to the caller's array by null when the peer sends no bit
    // set, so code using the entry has to test it.
    EXPECT_EQ(r2.h.resBits, nullptr);
}

TEST_F(KioMsgHost, EntryRefusesMoreWordsThanItsRoom) {
    EntryRoom r;
    // The arrays are still there, but the entry claims no room, and the message brings one word.
    // The decoder must go by bitsRoom, since it has no other way to know the size of the storage.
    r.h.bitsRoom = 0;
    int nIndex = 1;
    RUKHeader hdr = header(26);
    EXPECT_FALSE(decode(kEntryV26, [&](XDR *x) { return xdr_shortHInfoEx(x, &r.h, &hdr, &nIndex); }));
}

TEST_F(KioMsgHost, EntryWithTreeSendsFlagAndTree) {
    EntryRoom r;
    strcpy(r.h.hostName, "h");
    strcpy(r.windows, "-");
    // Giving the tree a type is what turns the flag from 0 to 1; compare the entry without a type
    // in the encoding test above.
    r.tree.type = XTREE_HOST;
    r.tree.index = 4;
    int nIndex = 0;
    RUKHeader hdr = header(26);
    Encoded e = encode([&](XDR *x) { return xdr_shortHInfoEx(x, &r.h, &hdr, &nIndex); });
    ASSERT_TRUE(e.ok);
    Bytes tail = Wire().w(1).w(2).w(4).w(0).w(0).b;  // flag, then type, index, no attributes, no children
    ASSERT_GE(e.bytes.size(), tail.size());
    // Compared from the end, because the flag and the tree are the last part of the extended
    // entry.
    EXPECT_EQ(Bytes(e.bytes.end() - static_cast<long>(tail.size()), e.bytes.end()), tail);

    // A second room receives the tree, so the values checked cannot be left over from the encoded
    // one.
    EntryRoom back;
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_shortHInfoEx(x, &back.h, &hdr, &nIndex); }));
    EXPECT_EQ(back.tree.type, XTREE_HOST);
    EXPECT_EQ(back.tree.index, 4);
}

TEST_F(KioMsgHost, EntryTraceLine) {
    // Standard error is captured before the log is opened, so that the trace line ends up in the
    // buffer searched at the end.
    vqtest::CaptureFd err(2);
    _vq_openlog("kiotest", nullptr, 1, "LOG_DEBUG3");
    // Trace output depends on this global mask, which is set back to 0 right after the call so
    // that later tests do not trace.
    logclass = LC_TRACE;
    EntryRoom r;
    strcpy(r.h.hostName, "hx");
    strcpy(r.windows, "-");
    r.h.hostTypeIndex = 200;
    r.h.hostModelIndex = 6;
    int nIndex = 0;
    RUKHeader hdr = header(26);
    ASSERT_TRUE(encode([&](XDR *x) { return xdr_shortHInfo(x, &r.h, &hdr, &nIndex); }).ok);
    logclass = 0;
    // The line shows the bounded type 128 and not the 200 stored in the record, so the trace
    // reports what was sent. The model 6 is within its bound and appears as it is.
    EXPECT_NE(err.text().find("xdr_shortHInfo: host <hx>  type = 128, model = 6"), std::string::npos);
}

// ---- Host information reply ----

namespace {

Bytes tablesOneEach() {
    // The three counts come first, then the names in the same order, then one factor per model.
    // That makes 40 bytes, which the offset in the reply test relies on through size().
    return Wire().w(1).w(1).w(1).s("r1").s("t1").s("m1").w(0x40000000).b;  // factor 2.0
}

// A version-26 reply: one host "h1" with a tree, every group present.
Bytes replyV26() {
    // Two values are deliberately sent twice with different contents. hostValues[1] has its low
    // half 0x1170 here and the full 70000 in group 5; resBits2 is 0xB here and 0xC in group 6. The
    // decoded record tells which copy won.
    Bytes entry = Wire()
                      .s("h1")
                      .w(0x00000000)  // type 0, model 0, no window
                      .w(0x11700000)  // hostValues[1] low half, hostValues[0] 0
                      .w(1)           // resourceMask
                      .w(1)           // flags: server
                      .w(0).w(0).w(0).w(0)
                      .w(1).w(0x1)    // nWords, resBits
                      .w(0)           // entryValues[1]
                      .w(0xB)         // resBits2 (group 6 wins)
                      .w(1)           // tree follows
                      .w(2).w(0).w(0).w(0)
                      .b;
    // The groups stand behind the host entries and not inside them, so the decoder has to come
    // back to the host records after the entries are read.
    return Wire()
        .w(1)  // nHost
        .w(0)  // nIndex
        .add(tablesOneEach())
        .elem(entry)
        .w(70000)         // group 5
        .w(0xC)           // group 6
        .w(3).w(4)        // group 7
        .s("10.1.2.3")    // group 8
        .w(5).w(6).w(7)   // group 9
        .b;
}

// A version-13 reply (no name tables): groups 6 to 9 are absent.
Bytes replyV13(bool withGroup5, uint32_t nWords = 1) {
    // The entry stops after entryValues[1]: at these versions neither resBits2 nor a tree flag
    // follows. nWords is a parameter so that a test can send more bit words than a host record has
    // room for, with the words really present.
    Wire entry;
    entry.s("h1").w(0x00010002).w(0x11700000).w(0).w(1).w(0).w(0).w(0).w(0).w(nWords);
    for (uint32_t i = 0; i < nWords; i++) entry.w(1);
    entry.w(0);
    Wire reply;
    // One host, no indices and three empty name tables, so with no resources the room for bit
    // words is at its smallest.
    reply.w(1).w(0).w(0).w(0).w(0).elem(entry.b);
    // Versions 7 and 13 send the full hostValues[1] here, version 6 does not.
    if (withGroup5) reply.w(70000);
    return reply.b;
}

// The reply does not own its tables structure: the caller has to supply it, and r.tables points at
// the neighbouring member. Copying a Reply would leave the copy using the tables of the original.
struct Reply {
    shortVqInfo tables;
    hostInfoReply r;
    Reply() {
        memset(&tables, 0, sizeof tables);
        memset(&r, 0, sizeof r);
        r.tables = &tables;
    }
};

}  // namespace

TEST_F(KioMsgHost, ReplyV26DecodesAllGroupsAndEncodesBack) {
    Reply rep;
    RUKHeader hdr = header(26);
    const Bytes wire = replyV26();
    ASSERT_TRUE(decode(wire, [&](XDR *x) { return xdr_hostInfoReply(x, &rep.r, &hdr); }));
    ASSERT_EQ(rep.r.nHost, 1);
    EXPECT_EQ(rep.tables.nRes, 1);
    EXPECT_STREQ(rep.tables.resNames[0], "r1");
    EXPECT_STREQ(rep.tables.hostTypes[0], "t1");
    EXPECT_STREQ(rep.tables.hostModels[0], "m1");
    // The slot behind the last type name is null, so the array can be walked without the count.
    EXPECT_EQ(rep.tables.hostTypes[1], nullptr);
    EXPECT_EQ(rep.tables.cpuFactors[0], 2.0f);
    const shortHInfo &h = rep.r.hosts[0];
    // The full value of group 5 has replaced the 16-bit remainder 4464 from the entry.
    EXPECT_EQ(h.hostValues[1], 70000);
    EXPECT_EQ(h.resBits[0], 1);
    // The copy from group 6 wins over the 0xB decoded earlier from the entry.
    EXPECT_EQ(h.resBits2[0], 0xC);
    EXPECT_EQ(h.pairValues[0], 3);
    EXPECT_EQ(h.pairValues[1], 4);
    EXPECT_EQ(h.tripleValues[0], 5);
    EXPECT_EQ(h.tripleValues[2], 7);
    EXPECT_STREQ(h.windows, "-");
    ASSERT_EQ(h.address.ss_family, AF_INET);
    // Both sides are in network byte order, so no conversion is needed.
    EXPECT_EQ(reinterpret_cast<const sockaddr_in &>(h.address).sin_addr.s_addr, inet_addr("10.1.2.3"));
    ASSERT_NE(h.tree, nullptr);
    EXPECT_EQ(h.tree->type, XTREE_HOST);

    // Encoding the decoded reply gives the same bytes, except that the entry
    // carries the kept resBits2 (0xC) in place of the first copy.
    Bytes expect = wire;
    // The offset adds up to 107: 8 for the two counts, 40 for the tables, 4 for the word that
    // leads an element, 8 for "h1", 44 for the eleven words before resBits2, and 3 to reach the
    // low byte of the big-endian word. A field added to the entry ahead of resBits2 changes the
    // factor 11.
    expect[8 + tablesOneEach().size() + 4 + 8 + 4 * 11 + 3] = 0xC;
    Encoded e = encode([&](XDR *x) { return xdr_hostInfoReply(x, &rep.r, &hdr); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, expect);
    release([&](XDR *x) { return xdr_hostInfoReply(x, &rep.r, &hdr); });
    EXPECT_EQ(rep.r.hosts, nullptr);
    // Freeing the reply also frees the names in the caller's tables, although the tables structure
    // itself stays with the caller.
    EXPECT_EQ(rep.tables.resNames, nullptr);
}

TEST_F(KioMsgHost, ReplyDefaultsOfOlderPeers) {
    struct Case {
        unsigned version;
        bool group5;
        int value1;
    } cases[] = {{13, true, 70000}, {7, true, 70000}, {6, false, 4464}};
    for (const Case &c : cases) {
        Reply rep;
        RUKHeader hdr = header(c.version);
        ASSERT_TRUE(decode(replyV13(c.group5), [&](XDR *x) { return xdr_hostInfoReply(x, &rep.r, &hdr); }))
            << c.version;
        const shortHInfo &h = rep.r.hosts[0];
        EXPECT_EQ(h.hostTypeIndex, 1);
        EXPECT_EQ(h.hostModelIndex, 2);
        EXPECT_EQ(h.hostValues[1], c.value1) << c.version;
        EXPECT_EQ(h.resBits[0], 1);
        // The peer sent no second bit set, so the decoder must clear its words instead of leaving
        // them unset.
        EXPECT_EQ(h.resBits2[0], 0);
        // These are the values a peer without groups 7 and 9 is given: the pair 2, 1 and the
        // triple -1, a copy of the second pair value, -1. The copy has to be made after the pair
        // is settled.
        EXPECT_EQ(h.pairValues[0], 2);
        EXPECT_EQ(h.pairValues[1], 1);
        EXPECT_EQ(h.tripleValues[0], -1);
        EXPECT_EQ(h.tripleValues[1], h.pairValues[1]);
        EXPECT_EQ(h.tripleValues[2], -1);
        EXPECT_EQ(h.address.ss_family, 0);
        // The tree pointer is set even when no tree was sent; a type of 0 marks the tree as
        // absent.
        EXPECT_EQ(h.tree->type, 0);
    }
}

TEST_F(KioMsgHost, ReplyRefusesWhatItsStorageCannotHold) {
    RUKHeader v26 = header(26), v13 = header(13);
    // Builds a reply without hosts that consists of name tables alone. A type takes one word, its
    // empty name; a model takes two, name and factor. For 1,026 models that makes 2,052 zero
    // words, so the message is complete and just the count can be at fault.
    auto tablesOnly = [](uint32_t nTypes, uint32_t nModels) {
        Wire w;
        w.w(0).w(0).w(0).w(nTypes).w(nModels);
        for (uint32_t i = 0; i < nTypes + 2 * nModels; i++) w.w(0);  // empty names, zero factors
        return w.b;
    };
    struct Case {
        const char *what;
        Bytes wire;
        RUKHeader *hdr;
        bool ok;
    } cases[] = {
        {"128 types", tablesOnly(128, 0), &v26, true},
        {"129 types", tablesOnly(129, 0), &v26, false},
        {"1,026 models", tablesOnly(0, 1026), &v26, true},
        {"1,027 models", tablesOnly(0, 1027), &v26, false},
        {"words within the room", replyV13(true, 2), &v13, true},
        {"more words than the room", replyV13(true, 3), &v13, false},
        {"negative host count", Wire().w(0xFFFFFFFF).w(0).w(0).w(0).w(0).b, &v26, false},
        {"host count beyond the message", Wire().w(1000).w(0).w(0).w(0).w(0).b, &v26, false},
        {"negative index count", Wire().w(0).w(0xFFFFFFFF).w(0).w(0).w(0).b, &v26, false},
    };
    // Tables of 128 types and 1,026 models are the largest accepted. The entry with three bit
    // words is refused although the words are in the message: with no resources in the tables, two
    // fit a host record. The count of 1000 hosts has no bytes behind it.
    for (Case &c : cases) {
        Reply rep;
        EXPECT_EQ(decode(c.wire, [&](XDR *x) { return xdr_hostInfoReply(x, &rep.r, c.hdr); }), c.ok) << c.what;
        // Checked for refused replies only, where hosts must be null so that nobody reads or frees
        // a half-built array.
        if (!c.ok) {
            EXPECT_EQ(rep.r.hosts, nullptr) << c.what;
        }
    }

    // An address text that does not convert fails the reply.
    Bytes bad = replyV26();
    const std::string addr = "10.1.2.3";
    // The text is searched for instead of addressed by offset. Replacing its first character keeps
    // the length at 8, so the message still parses and the conversion of the address is what
    // fails.
    auto at = std::search(bad.begin(), bad.end(), addr.begin(), addr.end());
    ASSERT_NE(at, bad.end());
    *at = 'x';
    Reply rep;
    EXPECT_FALSE(decode(bad, [&](XDR *x) { return xdr_hostInfoReply(x, &rep.r, &v26); }));
    EXPECT_EQ(rep.r.hosts, nullptr);
}

TEST_F(KioMsgHost, ReplyPrefixesFailCleanly) {
    Reply rep;
    RUKHeader hdr = header(26);
    // One record serves all the cuts without being cleared in between, so each failure has to
    // leave it fit for the next decoding.
    expectPrefixesFail(replyV26(), [&](XDR *x) { return xdr_hostInfoReply(x, &rep.r, &hdr); });
}

TEST_F(KioMsgHost, NameTablesRoundTripAndBounds) {
    char r1[] = "r1", r2[] = "r2", t1[] = "t1";
    char *res[] = {r1, r2};
    shortVqInfo t;
    memset(&t, 0, sizeof t);
    t.nRes = 2;
    // resNames is a pointer to an array of the caller, while hostTypes is an array inside the
    // record. The count of types therefore has a fixed limit that the codec must enforce.
    t.resNames = res;
    t.nTypes = 1;
    t.hostTypes[0] = t1;
    RUKHeader hdr = header(26);
    Encoded e = encode([&](XDR *x) { return xdr_shortVqInfo(x, &t, &hdr); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, Wire().w(2).w(1).w(0).s("r1").s("r2").s("t1").b);

    // The names behind the limit do not exist, so encoding has to refuse the count before it walks
    // the array.
    t.nTypes = KIO_MAX_TYPES + 1;
    EXPECT_FALSE(encode([&](XDR *x) { return xdr_shortVqInfo(x, &t, &hdr); }).ok);
    // Set back to a valid count, so that the next refusal can come from nothing but the long name.
    t.nTypes = 0;
    char longName[] = "0123456789012345678901234567890123456789x";  // 41 characters
    res[1] = longName;
    EXPECT_FALSE(encode([&](XDR *x) { return xdr_shortVqInfo(x, &t, &hdr); }).ok);
    // The limit of 40 characters also holds when decoding, where the name comes from the peer.
    EXPECT_FALSE(decode(Wire().w(1).w(0).w(0).s(longName).b,
                        [&](XDR *x) { return xdr_shortVqInfo(x, &t, &hdr); }));
}

// Each record keeps its own names: decoding the tables of another reply
// (another record) leaves them valid; decoding into the same record again,
// or freeing it, replaces them.
TEST_F(KioMsgHost, NameTablesOfDifferentRecordsStayApart) {
    RUKHeader hdr = header(26);
    shortVqInfo hostTables, clusterTables;
    memset(&hostTables, 0, sizeof hostTables);
    memset(&clusterTables, 0, sizeof clusterTables);
    // Counts (2 resources, 1 type, 1 model), the names, the factor's bits.
    const Bytes first = Wire().w(2).w(1).w(1).s("r0").s("r1").s("linux").s("m0").w(0x40000000).b;
    const Bytes second = Wire().w(2).w(1).w(1).s("x9").s("x8").s("aix_6").s("m9").w(0x3f800000).b;
    ASSERT_TRUE(decode(first, [&](XDR *x) { return xdr_shortVqInfo(x, &hostTables, &hdr); }));
    // Both records are decoded before either is checked. Storage shared between them would show
    // the names of the second message in the first record.
    ASSERT_TRUE(decode(second, [&](XDR *x) { return xdr_shortVqInfo(x, &clusterTables, &hdr); }));
    EXPECT_STREQ(hostTables.resNames[0], "r0");
    EXPECT_STREQ(hostTables.resNames[1], "r1");
    EXPECT_STREQ(hostTables.hostTypes[0], "linux");
    EXPECT_STREQ(hostTables.hostModels[0], "m0");
    EXPECT_STREQ(clusterTables.resNames[0], "x9");
    EXPECT_STREQ(clusterTables.hostTypes[0], "aix_6");
    EXPECT_FLOAT_EQ(clusterTables.cpuFactors[0], 1.0f);

    // Decoding into a filled record again replaces its names; r1 becomes x8.
    ASSERT_TRUE(decode(second, [&](XDR *x) { return xdr_shortVqInfo(x, &hostTables, &hdr); }));
    EXPECT_STREQ(hostTables.resNames[1], "x8");
    // Freeing touches no stream data, so setting the operation is enough and no buffer is
    // attached.
    XDR freeing;
    freeing.x_op = XDR_FREE;
    EXPECT_TRUE(xdr_shortVqInfo(&freeing, &hostTables, &hdr));
    EXPECT_EQ(hostTables.resNames, nullptr);
    // The cluster tables were decoded from the same message as the host tables just freed, and
    // must still hold their own copy.
    EXPECT_STREQ(clusterTables.resNames[1], "x8");
    EXPECT_TRUE(xdr_shortVqInfo(&freeing, &clusterTables, &hdr));
}

// ---- Placement ----

TEST_F(KioMsgHost, DecisionRequestLayout) {
    char a[] = "a", bb[] = "bb";
    char *names[] = {a, bb};
    decisionReq req;
    memset(&req, 0, sizeof req);
    req.scope = 1;
    req.options = 0x20;
    strcpy(req.hostField, " ");
    req.numHosts = 99999;
    strcpy(req.resReq, "mem>1");
    req.nameCount = 2;
    req.names = names;
    RUKHeader hdr = header(26);
    // The name count follows the resource text and stands directly ahead of the names.
    const Bytes wire = Wire().w(1).w(0x20).s(" ").w(99999).s("mem>1").w(2).s("a").s("bb").b;
    Encoded e = encode([&](XDR *x) { return xdr_decisionReq(x, &req, &hdr); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, wire);

    decisionReq back;
    // Junk instead of zeros: this decoder must not read or free what the record held before. The
    // reply records in the tests below are zeroed first, because decoding into them replaces the
    // earlier contents.
    memset(&back, 0xAB, sizeof back);
    ASSERT_TRUE(decode(wire, [&](XDR *x) { return xdr_decisionReq(x, &back, &hdr); }));
    EXPECT_EQ(back.numHosts, 99999);
    EXPECT_STREQ(back.hostField, " ");
    EXPECT_STREQ(back.resReq, "mem>1");
    ASSERT_EQ(back.nameCount, 2);
    EXPECT_STREQ(back.names[1], "bb");
    release([&](XDR *x) { return xdr_decisionReq(x, &back, &hdr); });
    EXPECT_EQ(back.names, nullptr);

    expectPrefixesFail(wire, [&](XDR *x) {
        // A new record for each cut. If a cut were accepted, the record would be freed here, so a
        // failed expectation does not turn into a leak as well.
        decisionReq tmp;
        bool_t ok = xdr_decisionReq(x, &tmp, &hdr);
        if (ok) xdr_vqdfree(xdrElemCodecOf<xdr_decisionReq>, &tmp, &hdr);
        return ok;
    });
}

TEST_F(KioMsgHost, PlacementReplyAndJobTransfer) {
    // Each host is an element of its own, made of the name and the task count. The placement reply
    // and the job transfer use the same list.
    const Bytes entries = Wire().elem(Wire().s("h1").w(2).b).elem(Wire().s("h2").w(1).b).b;
    const Bytes wire = Wire().w(2).add(entries).b;
    RUKHeader hdr = header(26);
    placeReply reply;
    memset(&reply, 0, sizeof reply);
    ASSERT_TRUE(decode(wire, [&](XDR *x) { return xdr_placeReply(x, &reply, &hdr); }));
    ASSERT_EQ(reply.nHost, 2);
    EXPECT_STREQ(reply.entries[0].hostName, "h1");
    EXPECT_EQ(reply.entries[0].taskCount, 2);
    EXPECT_EQ(reply.entries[1].taskCount, 1);
    Encoded e = encode([&](XDR *x) { return xdr_placeReply(x, &reply, &hdr); });
    EXPECT_EQ(e.bytes, wire);

    // A second decoding replaces the first block.
    ASSERT_TRUE(decode(Wire().w(0).b, [&](XDR *x) { return xdr_placeReply(x, &reply, &hdr); }));
    // A count of zero frees the two earlier entries and leaves a null pointer.
    EXPECT_EQ(reply.entries, nullptr);
    // Three hosts are announced and two are present, so decoding fails in the middle of the list
    // and must drop the two it has read.
    EXPECT_FALSE(decode(Wire().w(3).add(entries).b, [&](XDR *x) { return xdr_placeReply(x, &reply, &hdr); }));
    EXPECT_EQ(reply.entries, nullptr);

    jobXfer xfer;
    memset(&xfer, 0, sizeof xfer);
    // The resource text stands between the count and the entries, so the count cannot be read
    // together with the list.
    const Bytes xferWire = Wire().w(2).s("r").add(entries).b;
    ASSERT_TRUE(decode(xferWire, [&](XDR *x) { return xdr_jobXfer(x, &xfer, &hdr); }));
    EXPECT_STREQ(xfer.resReq, "r");
    EXPECT_STREQ(xfer.entries[1].hostName, "h2");
    EXPECT_EQ(encode([&](XDR *x) { return xdr_jobXfer(x, &xfer, &hdr); }).bytes, xferWire);
    release([&](XDR *x) { return xdr_jobXfer(x, &xfer, &hdr); });
    EXPECT_EQ(xfer.entries, nullptr);
}

// ---- Load ----

TEST_F(KioMsgHost, LoadReplyLayoutAndGates) {
    const Bytes host = Wire().s("h1").w(1).w(2).w(0x3FC00000).b;  // two status words, one value 1.5
    // Host count, index count, index names, hosts, then the two flag words. The number of values
    // per host follows from the index count, which therefore has to come before the hosts.
    const Bytes v13 = Wire().w(1).w(1).s("r15s").elem(host).w(5).w(6).b;
    RUKHeader hdr = header(13);
    loadReply reply;
    memset(&reply, 0, sizeof reply);
    ASSERT_TRUE(decode(v13, [&](XDR *x) { return xdr_loadReply(x, &reply, &hdr); }));
    EXPECT_STREQ(reply.indexNames[0], "r15s");
    // The name array ends with a null pointer, one slot more than the index count.
    EXPECT_EQ(reply.indexNames[1], nullptr);
    EXPECT_STREQ(reply.hosts[0].hostName, "h1");
    EXPECT_EQ(reply.hosts[0].status[1], 2);
    EXPECT_EQ(reply.hosts[0].values[0], 1.5f);
    EXPECT_EQ(reply.flags, 5);
    EXPECT_EQ(reply.flags2, 6u);
    EXPECT_EQ(encode([&](XDR *x) { return xdr_loadReply(x, &reply, &hdr); }).bytes, v13);

    // A version-4 peer sends neither flag word; more indices grow the array.
    RUKHeader v4 = header(4);
    const Bytes two = Wire().w(0).w(2).s("a").s("b").b;
    // The record still holds the one name of the previous decoding, so the array has to grow from
    // one name to two and get a new null at the end.
    ASSERT_TRUE(decode(two, [&](XDR *x) { return xdr_loadReply(x, &reply, &v4); }));
    EXPECT_STREQ(reply.indexNames[1], "b");
    EXPECT_EQ(reply.indexNames[2], nullptr);
    // The flags were 5 and 6 from the version-13 message. They must be reset when the peer does
    // not send them, or the old values would pass for new ones.
    EXPECT_EQ(reply.flags, 0);
    EXPECT_EQ(reply.flags2, 0u);
    release([&](XDR *x) { return xdr_loadReply(x, &reply, &hdr); });
    EXPECT_EQ(reply.indexNames, nullptr);

    expectPrefixesFail(v13, [&](XDR *x) { return xdr_loadReply(x, &reply, &hdr); });
    // Freeing after a row of failed decodings has to work on whatever state the last one left.
    release([&](XDR *x) { return xdr_loadReply(x, &reply, &hdr); });
}

// ---- Resource and model table ----

namespace {

Bytes vqInfoWire(bool withArch, uint32_t nModels = 1) {
    Wire w;
    // The resource is an element with two texts and four words, of which the third, 6, is its
    // flags word.
    w.w(1).elem(Wire().s("mem").s("d").w(1).w(2).w(6).w(0).b);
    w.w(1).s("t1").w(nModels);
    for (uint32_t i = 0; i < nModels; i++) w.s("m1");
    // countB travels ahead of countA, so 3 belongs to B and 4 to A.
    w.w(3).w(4);
    for (uint32_t i = 0; i < nModels; i++) w.w(0x40000000);
    // The last two lists come from version 8 on, one architecture name and one value per model.
    // They are two separate lists and not pairs.
    if (withArch) {
        for (uint32_t i = 0; i < nModels; i++) w.s("x86");
        for (uint32_t i = 0; i < nModels; i++) w.w(9);
    }
    return w.b;
}

}  // namespace

TEST_F(KioMsgHost, ResourceTableAndModelDefaults) {
    auto info = std::make_unique<vqInfo>();
    memset(info.get(), 0, sizeof *info);
    RUKHeader v8 = header(8), v7 = header(7);
    ASSERT_TRUE(decode(vqInfoWire(true), [&](XDR *x) { return xdr_vqInfo(x, info.get(), &v8); }));
    ASSERT_EQ(info->nRes, 1);
    EXPECT_STREQ(info->resTable[0].name, "mem");
    EXPECT_EQ(info->resTable[0].flags, 6);
    EXPECT_STREQ(info->hostTypes[0], "t1");
    EXPECT_EQ(info->countB, 3);
    EXPECT_EQ(info->countA, 4);
    EXPECT_EQ(info->cpuFactors[0], 2.0f);
    EXPECT_STREQ(info->archNames[0], "x86");
    EXPECT_EQ(info->modelValues[0], 9);
    // Encoding at version 8 has to write these two lists again in the same order.
    EXPECT_EQ(encode([&](XDR *x) { return xdr_vqInfo(x, info.get(), &v8); }).bytes, vqInfoWire(true));
    release([&](XDR *x) { return xdr_vqInfo(x, info.get(), &v8); });
    EXPECT_EQ(info->resTable, nullptr);

    ASSERT_TRUE(decode(vqInfoWire(false), [&](XDR *x) { return xdr_vqInfo(x, info.get(), &v7); }));
    // A version-7 peer gets an empty architecture name and a value of 1 for its models. The record
    // held "x86" and 9 before, so the defaults must be written and not assumed.
    EXPECT_STREQ(info->archNames[0], "");
    EXPECT_EQ(info->modelValues[0], 1);
    release([&](XDR *x) { return xdr_vqInfo(x, info.get(), &v7); });

    // 1,026 models are the largest table accepted. The message with 1,027 is complete as well, so
    // it is the count that gets it refused.
    EXPECT_TRUE(decode(vqInfoWire(true, 1026), [&](XDR *x) { return xdr_vqInfo(x, info.get(), &v8); }));
    release([&](XDR *x) { return xdr_vqInfo(x, info.get(), &v8); });
    EXPECT_FALSE(decode(vqInfoWire(true, 1027), [&](XDR *x) { return xdr_vqInfo(x, info.get(), &v8); }));
    EXPECT_EQ(info->resTable, nullptr);
    // The resource table precedes the model count and was already decoded, so the refusal has to
    // undo it, count included.
    EXPECT_EQ(info->nRes, 0);
    expectPrefixesFail(vqInfoWire(true), [&](XDR *x) { return xdr_vqInfo(x, info.get(), &v8); });
}

// ---- Host lock and master ----

TEST_F(KioMsgHost, LockLayoutAndOldPeerUser) {
    kioLock lock;
    memset(&lock, 0, sizeof lock);
    lock.lockWord = 1;
    lock.time = 100;
    // Cast because the field is a signed int; on the wire the uid is the same 32-bit word.
    lock.uid = static_cast<int>(getuid());
    strcpy(lock.userName, "u1");
    RUKHeader v9 = header(9), v8 = header(8);
    const Bytes wire = Wire().w(1).w(100).w(getuid()).s("u1").b;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_kioLock(x, &lock, &v9); }).bytes, wire);

    kioLock back;
    memset(&back, 0, sizeof back);
    // Twelve bytes are the three words without the name. For a version-8 peer the decoder looks
    // the name up from the uid, so the result depends on the user database of the receiving host.
    ASSERT_TRUE(decode(Bytes(wire.begin(), wire.begin() + 12), [&](XDR *x) { return xdr_kioLock(x, &back, &v8); }));
    const passwd *pw = getpwuid(getuid());
    // The test needs the user running it to have an entry in that database.
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(back.userName, pw->pw_name);

    // An old peer's uid without a user fails the decoding.
    const Bytes unknown = Wire().w(1).w(100).w(0x7FFFFFF0).b;
    EXPECT_FALSE(decode(unknown, [&](XDR *x) { return xdr_kioLock(x, &back, &v8); }));
}

TEST_F(KioMsgHost, MasterLayout) {
    masterInfo m;
    memset(&m, 0, sizeof m);
    strcpy(m.hostName, "m1");
    const unsigned char addr[4] = {10, 0, 0, 1};
    memcpy(&m.addr, addr, 4);
    // Address and port are kept in network byte order in the record, as the socket calls want
    // them.
    m.port = htons(6879);
    RUKHeader hdr = header(26);
    Bytes wire = Wire().s("m1").w(4).w(0x0A000001).w(2).w(0x1ADF0000).b;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_masterInfo(x, &m, &hdr); }).bytes, wire);
    masterInfo back;
    ASSERT_TRUE(decode(wire, [&](XDR *x) { return xdr_masterInfo(x, &back, &hdr); }));
    EXPECT_STREQ(back.hostName, "m1");
    // The port comes back in network order, so it has to be converted before it is compared with
    // the number.
    EXPECT_EQ(ntohs(back.port), 6879);
    EXPECT_EQ(memcmp(&back.addr, addr, 4), 0);
}
