// Host replies: the byte layout against a vector written by hand from the
// field table, the bitmap and threshold interleaving, version gates on both
// sides, reuse of the library's storage, and decoders that refuse what the
// message cannot carry.
#include "batch/objmsg/msg_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/host_topology.h"
#include "base/runtime/log.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "tests/support/child_output.h"
#include "tests/support/mem_growth.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::header;
using vqtest::hexBytes;
using vqtest::Wire;

// One host for a peer of `version`: bitmaps of `words` words per bitmap,
// `nIdx` thresholds and load values. With `encodeForm` the fields an encoder
// always writes are present whatever the version.
Wire hostWire(const std::string &name, int nIdx, int words, int version, bool encodeForm = false, int seed = 0) {
    Wire w;
    w.s(name).f(1.5f).s("win").w(4).w(8).w(3).w(2).w(1).w(0).w(0x20).w(0x4).w(10);
    // The words of the two bitmaps alternate, with stop values 99 above the schedule values.
    // `seed` shifts both, so that one host's words cannot pass for another's.
    for (int k = 0; k < words; k++) w.w(seed + 1 + k).w(seed + 100 + k);
    for (int k = 0; k < nIdx; k++) w.f(k + 0.5f).f(k + 1.5f);
    if (encodeForm || version >= 4) {
        for (int k = 0; k < nIdx; k++) w.f(k + 2.5f).f(k + 3.5f);
        w.w(5);
    }
    if (encodeForm || version >= 11)
        for (int j = 0; j < 5; j++) w.f(10.0f + j);
    // This part ignores encodeForm because the encoder too leaves it out below version 13. The
    // network list that follows is the opposite case: it is written at any version but read only
    // from 27.
    if (version >= 13) w.f(0.5f).f(2.0f).s("msg");
    if (encodeForm || version >= 27) w.w(1).elem(Wire().s("eth0").w(1).w(2).w(3));
    if (version >= 27) w.s("aff").w(0);
    return w;
}

// The bad host is -1 throughout. Each host goes in as an element with its own length word, and the
// flag closes the message from version 5 on.
Wire replyWire(const std::vector<Wire> &hosts, int nIdx, int version, int flag = 0) {
    Wire w;
    w.w(static_cast<uint32_t>(hosts.size())).w(-1).w(nIdx);
    for (const Wire &h : hosts) w.elem(h);
    if (version >= 5) w.w(flag);
    return w;
}

// The number of bytes read is kept beside the result, since a decoder that reads a field the peer
// did not send, or skips one that it did, may still succeed.
struct Decoded {
    bool ok;
    size_t consumed;
};

Decoded decodeReply(hostDataReply *reply, const Bytes &in, unsigned version) {
    VQDHeader h = header(version);
    u_int pos = 0;
    bool ok = vqtest::decode(in, [&](XDR *x) { return xdr_hostDataReply(x, reply, &h); }, &pos);
    return {ok, pos};
}

// The extra parameters serve xdr_hostInfoEnt, which needs a pointer to the index count because it
// cannot take the array lengths from the record.
template <typename T, typename... Extra>
bool encode(bool_t (*codec)(XDR *, T *, VQDHeader *, Extra...), T *rec, unsigned version, Bytes *out,
            Extra... extra) {
    VQDHeader h = header(version);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return codec(x, rec, &h, extra...); }, 16384);
    *out = e.bytes;
    return e.ok;
}

void releaseHostStorage() {
    // A free pass without a record or a header releases the storage that the library keeps for
    // decoded replies. It does not touch a record the caller owns.
    vqtest::release([](XDR *x) { return xdr_hostDataReply(x, nullptr, nullptr); });
}

// A host record of the caller's own, with arrays for nIdx 2.
struct OwnHost {
    char name[256] = "hA";
    char windows[512] = "";
    // One word per bitmap is enough, as the record is used with at most two load indices.
    int32_t schedBusy[1] = {0x1};
    int32_t stopBusy[1] = {0x2};
    float loadSched[2] = {1.0f, 0.5f};
    float loadStop[2] = {2.0f, 4.0f};
    float realLoads[2] = {3.0f, -1.0f};
    float loads[2] = {0.25f, 8.0f};
    char message[3] = "ok";
    char identifier[5] = "eth0";
    char affinity[1] = "";
    networkInfoEnt net{identifier, 1, 2, 3};
    hostInfoEnt ent;
    OwnHost() {
        memset(&ent, 0, sizeof ent);
        // The pointers lead into this same object, so an OwnHost has to be used where it was
        // built; a copy would still point at the arrays of the first.
        ent.host = name;
        ent.windows = windows;
        ent.schedBusy = schedBusy;
        ent.stopBusy = stopBusy;
        ent.loadSched = loadSched;
        ent.loadStop = loadStop;
        ent.realLoads = realLoads;
        ent.loads = loads;
        ent.cpuFactor = 1.5f;
        ent.userJobLimit = 4;
        ent.maxJobs = 8;
        ent.numJobs = 3;
        ent.numRun = 2;
        ent.numSsusp = 1;
        ent.numUsusp = 0;
        ent.status = 0x20;
        ent.attributes = 0x4;
        ent.migThreshold = 10;
        ent.numReserved = 5;
        ent.chkpntSignal = -2;  // not on the wire
        const float figures[5] = {1.0f, 2.0f, 3.0f, 4.0f, 0.0f};
        memcpy(ent.reportedValues, figures, sizeof figures);
        ent.maxJobExitRate = 0.5f;
        ent.reportedValue = 2.0f;
        ent.hostMessage = message;
        ent.numNetwork = 1;
        ent.networks = &net;
        ent.affinity = affinity;
    }
};

// The reply of OwnHost, nIdx 2, flag 1, written word by word from the tables.
const char *const kReplyHex =
    "00000001 00000000 00000002"  // numHosts, badHost, nIdx
    "000000ac"                    // element length: 172 bytes with the word
    "00000002 68410000 3fc00000 00000000"  // "hA", CPU factor 1.5, windows ""
    "00000004 00000008 00000003 00000002 00000001 00000000"  // JL/U, MXJ, four counters
    "00000020 00000004 0000000a"                             // status, attributes, MIG
    "00000001 00000002"                                      // schedBusy[0], stopBusy[0]
    "3f800000 40000000 3f000000 40800000"  // loadSched/loadStop of index 0, then 1
    "40400000 3e800000 bf800000 41000000"  // realLoads/loads of index 0, then 1
    "00000005"                             // reserved slots
    "3f800000 40000000 40400000 40800000 00000000"  // the five figures
    "3f000000 40000000 00000002 6f6b0000"           // EXIT_RATE, second float, "ok"
    "00000001 00000018 00000004 65746830 00000001 00000002 00000003"  // one network
    "00000000 00000000"                                               // affinity "", no tree
    "00000001";                                                       // flag

class HostReply : public ::testing::Test {
protected:
    // Decoded hosts live in storage that outlasts the reply, so it is released after each test to
    // keep one test from running on another's memory.
    void TearDown() override { releaseHostStorage(); }
};

TEST_F(HostReply, EncodesTheFieldTable) {
    OwnHost own;
    // The record holds the bad host before the host count, while the wire has the count first. The
    // first two initialisers are therefore the reverse of the first two words in the vector.
    hostDataReply reply{0, 1, 2, 1, &own.ent};
    Bytes out;
    ASSERT_TRUE(encode(xdr_hostDataReply, &reply, 27, &out));
    EXPECT_EQ(vqtest::hexText(out), vqtest::hexText(hexBytes(kReplyHex)));
    EXPECT_EQ(own.ent.numLoadIndices, 2);  // stored in every mode
}

TEST_F(HostReply, DecodesTheFieldTableIntoLibraryStorage) {
    // Decoding copies the reply's flag into this global, so it is cleared first to show that the 1
    // comes from this message.
    vqbSharedResConfigured_ = 0;
    hostDataReply reply;
    // Filling the reply with ff bytes proves that the decoder sets each field checked below and
    // does not rely on the hosts pointer it finds.
    memset(&reply, 0xff, sizeof reply);
    Bytes in = hexBytes(kReplyHex);
    Decoded d = decodeReply(&reply, in, 27);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.consumed, in.size());
    EXPECT_EQ(reply.numHosts, 1);
    EXPECT_EQ(reply.badHost, 0);
    EXPECT_EQ(reply.nIdx, 2);
    EXPECT_EQ(reply.flag, 1);
    EXPECT_EQ(vqbSharedResConfigured_, 1);
    const hostInfoEnt &h = reply.hosts[0];
    EXPECT_STREQ(h.host, "hA");
    EXPECT_STREQ(h.windows, "");
    // "hA" and its terminator take three bytes, so the next text starts at offset 3. These texts
    // are not separate allocations and must not be freed one by one.
    EXPECT_EQ(h.windows, h.host + 3);  // the texts one after another in the text block
    EXPECT_FLOAT_EQ(h.cpuFactor, 1.5f);
    EXPECT_EQ(h.numLoadIndices, 2);
    EXPECT_EQ(h.userJobLimit, 4);
    EXPECT_EQ(h.maxJobs, 8);
    EXPECT_EQ(h.numJobs, 3);
    EXPECT_EQ(h.numRun, 2);
    EXPECT_EQ(h.numSsusp, 1);
    EXPECT_EQ(h.numUsusp, 0);
    EXPECT_EQ(h.status, 0x20);
    EXPECT_EQ(h.attributes, 0x4);
    EXPECT_EQ(h.migThreshold, 10);
    EXPECT_EQ(h.schedBusy[0], 1);
    EXPECT_EQ(h.stopBusy[0], 2);
    EXPECT_FLOAT_EQ(h.loadSched[1], 0.5f);
    EXPECT_FLOAT_EQ(h.loadStop[1], 4.0f);
    EXPECT_FLOAT_EQ(h.realLoads[0], 3.0f);
    EXPECT_FLOAT_EQ(h.loads[0], 0.25f);
    EXPECT_FLOAT_EQ(h.realLoads[1], -1.0f);
    EXPECT_FLOAT_EQ(h.loads[1], 8.0f);
    EXPECT_EQ(h.numReserved, 5);
    EXPECT_FLOAT_EQ(h.reportedValues[3], 4.0f);
    EXPECT_FLOAT_EQ(h.maxJobExitRate, 0.5f);
    EXPECT_FLOAT_EQ(h.reportedValue, 2.0f);
    EXPECT_STREQ(h.hostMessage, "ok");
    ASSERT_EQ(h.numNetwork, 1);
    EXPECT_STREQ(h.networks[0].identifier, "eth0");
    EXPECT_EQ(h.networks[0].value3, 3);
    EXPECT_STREQ(h.affinity, "");
    EXPECT_EQ(h.topology, nullptr);
}

// nIdx / 32 + 1 words per bitmap: one for 31 indices, two for 32. The words
// of the two bitmaps alternate, and host 1's slices follow host 0's.
TEST_F(HostReply, BitmapWordsFollowTheIndexCount) {
    struct Case {
        int nIdx;
        int words;
    };
    // 31 / 32 + 1 is 1 and 32 / 32 + 1 is 2. With no indices at all the formula still gives 1, so
    // one pair of bitmap words travels even then.
    for (Case c : {Case{31, 1}, Case{32, 2}, Case{0, 1}}) {
        SCOPED_TRACE(c.nIdx);
        Bytes in = replyWire({hostWire("h0", c.nIdx, c.words, 3, false, 0), hostWire("h1", c.nIdx, c.words, 3, false, 50)},
                             c.nIdx, 3)
                       .b;
        hostDataReply reply{};
        Decoded d = decodeReply(&reply, in, 3);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.consumed, in.size());
        ASSERT_EQ(reply.numHosts, 2);
        const hostInfoEnt *h = reply.hosts;
        // The bitmaps of all hosts share one array, so the distance between two neighbouring hosts
        // is exactly the number of words per bitmap.
        EXPECT_EQ(h[1].schedBusy - h[0].schedBusy, c.words);
        for (int w = 0; w < c.words; w++) {
            EXPECT_EQ(h[0].schedBusy[w], 1 + w);
            EXPECT_EQ(h[0].stopBusy[w], 100 + w);
            EXPECT_EQ(h[1].schedBusy[w], 51 + w);
            EXPECT_EQ(h[1].stopBusy[w], 150 + w);
        }
        if (c.nIdx > 0) {
            EXPECT_FLOAT_EQ(h[1].loadSched[c.nIdx - 1], c.nIdx - 1 + 0.5f);
            EXPECT_FLOAT_EQ(h[1].loadStop[c.nIdx - 1], c.nIdx - 1 + 1.5f);
            EXPECT_EQ(h[1].loadSched - h[0].loadSched, c.nIdx);
        }
        // Released inside the loop so that each index count starts without storage and not with
        // slices sized for the case before.
        releaseHostStorage();
    }
}

TEST_F(HostReply, SecondSmallerReplyReusesTheStorage) {
    std::vector<Wire> ten;
    for (int i = 0; i < 10; i++) ten.push_back(hostWire("first" + std::to_string(i), 2, 1, 27));
    hostDataReply reply{};
    ASSERT_TRUE(decodeReply(&reply, replyWire(ten, 2, 27).b, 27).ok);
    ASSERT_EQ(reply.numHosts, 10);
    // These addresses are kept to compare with the second decode. Reuse also means that the hosts
    // of the first reply are overwritten, so a caller must copy what it wants to keep.
    hostInfoEnt *storage = reply.hosts;
    char *text = reply.hosts[0].host;

    std::vector<Wire> four;
    for (int i = 0; i < 4; i++) four.push_back(hostWire("second" + std::to_string(i), 2, 1, 27));
    ASSERT_TRUE(decodeReply(&reply, replyWire(four, 2, 27).b, 27).ok);
    EXPECT_EQ(reply.numHosts, 4);
    EXPECT_EQ(reply.hosts, storage);
    EXPECT_EQ(reply.hosts[0].host, text);
    EXPECT_STREQ(reply.hosts[3].host, "second3");
    EXPECT_STREQ(reply.hosts[3].hostMessage, "msg");
}

TEST_F(HostReply, NoHostsReadsTheHeadAndTheFlag) {
    hostDataReply reply{};
    // The words are host count 0, bad host 7, index count 11 and flag 0. Version 5 takes all 16
    // bytes, and version 4 stops after 12.
    Bytes in = hexBytes("00000000 00000007 0000000b 00000000");
    Decoded d = decodeReply(&reply, in, 5);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.consumed, 16u);
    EXPECT_EQ(reply.numHosts, 0);
    EXPECT_EQ(reply.badHost, 7);
    EXPECT_EQ(reply.nIdx, 11);
    // Below version 5 the flag is not read.
    d = decodeReply(&reply, in, 4);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.consumed, 12u);
    EXPECT_EQ(reply.flag, 0);
}

// Each gate decoded from a peer one version below it and from one at it; a
// record decoded first from a v27 reply is reused, so defaults must replace
// its values.
TEST_F(HostReply, VersionGatesOnDecode) {
    // The versions stand in pairs around the gates at 4, 11, 13 and 27, with the highest version
    // that lacks a part before the first that has it.
    for (int version : {3, 4, 10, 11, 12, 13, 26, 27}) {
        SCOPED_TRACE(version);
        hostDataReply reply{};
        ASSERT_TRUE(decodeReply(&reply, replyWire({hostWire("full", 2, 1, 27)}, 2, 27).b, 27).ok);
        Bytes in = replyWire({hostWire("h", 2, 1, version)}, 2, version).b;
        Decoded d = decodeReply(&reply, in, version);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.consumed, in.size());
        const hostInfoEnt &h = reply.hosts[0];
        if (version >= 4) {
            ASSERT_NE(h.loads, nullptr);
            EXPECT_FLOAT_EQ(h.realLoads[1], 3.5f);
            EXPECT_FLOAT_EQ(h.loads[1], 4.5f);
            EXPECT_EQ(h.numReserved, 5);
        } else {
            // An older peer leaves the load arrays null, not filled with zeros, so code that reads
            // them has to test the pointer first.
            EXPECT_EQ(h.loads, nullptr);
            EXPECT_EQ(h.realLoads, nullptr);
            EXPECT_EQ(h.numReserved, 0);
        }
        // The fifth figure is written as 10 + 4, so 14 shows that the whole group was read; below
        // version 11 it must be reset to 0.
        EXPECT_FLOAT_EQ(h.reportedValues[4], version >= 11 ? 14.0f : 0.0f);
        if (version >= 13) {
            EXPECT_STREQ(h.hostMessage, "msg");
            EXPECT_FLOAT_EQ(h.maxJobExitRate, 0.5f);
        } else {
            // Message and affinity are null when the peer is too old to send them, while an empty
            // text means that it sent one without characters.
            EXPECT_EQ(h.hostMessage, nullptr);
            EXPECT_FLOAT_EQ(h.maxJobExitRate, 0.0f);
            EXPECT_FLOAT_EQ(h.reportedValue, 0.0f);
        }
        if (version >= 27) {
            ASSERT_EQ(h.numNetwork, 1);
            EXPECT_STREQ(h.networks[0].identifier, "eth0");
            EXPECT_STREQ(h.affinity, "aff");
        } else {
            EXPECT_EQ(h.numNetwork, 0);
            EXPECT_EQ(h.networks, nullptr);
            EXPECT_EQ(h.affinity, nullptr);
        }
        EXPECT_EQ(h.topology, nullptr);
        releaseHostStorage();
    }
}

// Plain gates are always written; "both ways" gates (13 and the v27 affinity
// and tree) follow the encoder's header.
TEST(HostInfoEnt, VersionGatesOnEncode) {
    // Below 13 the expected bytes have no exit rate and no message, yet they still contain the
    // loads, the five figures and the network list.
    for (int version : {3, 12, 13, 26, 27}) {
        SCOPED_TRACE(version);
        OwnHost own;
        // Values as hostWire writes them.
        strcpy(own.name, "h");
        strcpy(own.windows, "win");
        for (int k = 0; k < 2; k++) {
            own.loadSched[k] = k + 0.5f;
            own.loadStop[k] = k + 1.5f;
            own.realLoads[k] = k + 2.5f;
            own.loads[k] = k + 3.5f;
        }
        own.schedBusy[0] = 1;
        own.stopBusy[0] = 100;
        for (int j = 0; j < 5; j++) own.ent.reportedValues[j] = 10.0f + j;
        static char msg[] = "msg";
        static char aff[] = "aff";
        own.ent.hostMessage = msg;
        own.ent.affinity = aff;
        // The index count is not read from the record, and it has to match the arrays: a larger
        // one would make the encoder read past them.
        int nIdx = 2;
        Bytes out;
        ASSERT_TRUE(encode(xdr_hostInfoEnt, &own.ent, version, &out, &nIdx));
        EXPECT_EQ(vqtest::hexText(out), vqtest::hexText(hostWire("h", 2, 1, version, true).b));
    }
}

TEST(HostInfoEnt, TopologyTreeTravelsBehindItsPresenceWord) {
    OwnHost own;
    own.ent.numNetwork = 0;
    own.ent.networks = nullptr;
    own.ent.hostMessage = own.message;
    xtree *tree = static_cast<xtree *>(calloc(1, sizeof(xtree)));
    ASSERT_EQ(xtree_init(tree), 0);
    tree->type = XTREE_HOST;
    own.ent.topology = tree;
    // With no load indices the threshold and load arrays are passed over, so the message stays
    // short in front of the part under test.
    int nIdx = 0;
    Bytes out;
    ASSERT_TRUE(encode(xdr_hostInfoEnt, &own.ent, 27, &out, &nIdx));
    // ... numNetwork 0, affinity "", presence 1, node: type 2, index 0, no
    // attributes, no children.
    Bytes tail(out.end() - 28, out.end());
    // The seven words are the 28 bytes taken from the end. The presence word 1 is what tells a
    // decoder to go on and read a tree.
    EXPECT_EQ(vqtest::hexText(tail),
              vqtest::hexText(hexBytes("00000000 00000000 00000001 00000002 00000000 00000000 00000000")));

    // Decoding into a record of the caller's own makes a tree of its own.
    OwnHost back;
    // These pointers lead into the object's own arrays. They are nulled so that the decoder
    // allocates the texts, which makes the calls to free() below valid. Name and windows keep
    // their buffers and are decoded in place.
    back.ent.hostMessage = nullptr;
    back.ent.affinity = nullptr;
    back.ent.numNetwork = 0;
    back.ent.networks = nullptr;
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char *>(out.data()), static_cast<u_int>(out.size()), XDR_DECODE);
    VQDHeader h = header(27);
    ASSERT_TRUE(xdr_hostInfoEnt(&x, &back.ent, &h, &nIdx));
    EXPECT_EQ(xdr_getpos(&x), out.size());
    xdr_destroy(&x);
    ASSERT_NE(back.ent.topology, nullptr);
    // The trees are equal in content but separate in memory, so each one has to be destroyed on
    // its own.
    EXPECT_EQ(xtree_compare(back.ent.topology, tree), 0);
    xtree_destroy(back.ent.topology);
    back.ent.topology = nullptr;
    free(back.ent.hostMessage);
    free(back.ent.affinity);
    xtree_destroy(tree);
}

TEST(HostInfoEnt, NamesBeyondTheirBuffersFailBothWays) {
    OwnHost own;
    int nIdx = 2;
    Bytes out;
    std::string longName(256, 'n');
    // 255 characters and the terminator exactly fill the 256 bytes of the name buffer, the longest
    // name that still passes.
    strcpy(own.name, std::string(255, 'n').c_str());
    EXPECT_TRUE(encode(xdr_hostInfoEnt, &own.ent, 27, &out, &nIdx));
    own.ent.host = longName.data();
    EXPECT_FALSE(encode(xdr_hostInfoEnt, &own.ent, 27, &out, &nIdx));

    hostDataReply reply{};
    EXPECT_FALSE(decodeReply(&reply, replyWire({hostWire(longName, 2, 1, 27)}, 2, 27).b, 27).ok);
    // One character more than the 511 that fit beside the terminator in a 512-byte buffer. The
    // host's wire form ends here, as the decoder should get no further.
    std::string longWindows(512, 'w');
    Wire host;
    host.s("h").f(1.0f).s(longWindows);
    EXPECT_FALSE(decodeReply(&reply, replyWire({host}, 2, 3).b, 3).ok);
    releaseHostStorage();
}

// Counts the message cannot carry, truncations and bad elements: FALSE with
// nothing left but the library's consistent storage, which a good decode
// then reuses.
TEST_F(HostReply, RefusesHostileCountsAndTruncations) {
    // The version 13 form ends right where a version 27 decoder expects the network count, so each
    // case can append a count of its own.
    Wire badNetworkCount = hostWire("h", 2, 1, 13);
    badNetworkCount.w(-1);
    Wire hugeNetworkCount = hostWire("h", 2, 1, 13);
    hugeNetworkCount.w(0x7fffffff).elem(Wire().s("eth0").w(1).w(2).w(3));
    Bytes good = replyWire({hostWire("a", 2, 1, 27), hostWire("b", 2, 1, 27)}, 2, 27).b;
    // The last 16 bytes are the second host's affinity and tree word and the reply's flag. Cutting
    // 30 thus ends the message inside that host's network element, after the first host was
    // decoded in full.
    Bytes truncated(good.begin(), good.end() - 30);
    Wire shortElement;
    shortElement.w(2).w(-1).w(2).elem(hostWire("a", 2, 1, 27));
    Bytes second = hostWire("b", 2, 1, 27).b;
    // A length of 8 includes its own word and leaves four bytes for the host, while the fields
    // that follow take far more.
    shortElement.w(8);  // the second element claims less than its fields take
    shortElement.add(second);
    shortElement.w(0);
    struct Case {
        const char *what;
        Bytes in;
    };
    const Case cases[] = {
        {"negative host count", hexBytes("ffffffff 00000000 00000002 00000000")},
        {"host count beyond the message", hexBytes("7fffffff 00000000 00000002 00000000")},
        {"negative index count", hexBytes("00000001 00000000 ffffffff 00000000")},
        {"index count beyond the message", replyWire({hostWire("h", 2, 1, 27)}, 0x7fffffff, 27).b},
        {"index count times hosts overflows",
         Wire().w(0x7fffffff).w(0).w(0x7fffffff).b},
        {"negative network count", replyWire({badNetworkCount}, 2, 27).b},
        {"network count beyond the message", replyWire({hugeNetworkCount}, 2, 27).b},
        {"truncated second host", truncated},
        {"element shorter than its fields", shortElement.b},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hostDataReply reply{};
        // A good decode comes first, so the failure meets storage that is already in use and must
        // reset a reply that had two hosts.
        ASSERT_TRUE(decodeReply(&reply, good, 27).ok);
        Decoded d = decodeReply(&reply, c.in, 27);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(reply.numHosts, 0);
        EXPECT_EQ(reply.hosts, nullptr);
        // Decoding again without a release shows that the failure left the storage usable.
        Decoded again = decodeReply(&reply, good, 27);
        ASSERT_TRUE(again.ok);
        EXPECT_STREQ(reply.hosts[1].host, "b");
    }
}

TEST(HostReplyMemory, HostsCostInProportionToTheirBytes) {
    // In a child, so that the peak size is this decode's: 200,000 hosts of a
    // version-3 master with empty texts and no load indices, 60 bytes each;
    // the records themselves take some four times that.
    const std::string out = vqtest::childOutput([] {
        constexpr int kHosts = 200000;
        Wire host;
        // Three words for the empty name, the factor and the empty windows, nine plain words and
        // one pair of bitmap words make 56 bytes; the element's length word brings it to 60.
        host.s("").f(1.0f).s("").w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0);
        Wire reply;
        reply.w(kHosts).w(-1).w(0);
        for (int i = 0; i < kHosts; i++) reply.elem(host);
        const long bytesKb = static_cast<long>(reply.b.size() / 1024);
        // Measuring starts after the message is built, so the 12 MB of input do not count as
        // growth.
        const vqtest::MemGrowth growth;
        hostDataReply r{};
        if (!decodeReply(&r, reply.b, 3).ok || r.numHosts != kHosts || r.hosts[kHosts - 1].host[0] != '\0')
            return std::string("refused");
        const long grown = growth.kb();
        releaseHostStorage();
        // The message is about 11,700 kB, so the limit is near 94 MB. That leaves room above the
        // fourfold size of the records while still catching storage that grows faster than the
        // input.
        return grown < 8 * bytesKb ? std::string("bounded")
                                   : "grew by " + std::to_string(grown) + " kB for " + std::to_string(bytesKb) +
                                         " kB";
    });
    EXPECT_EQ(out, "bounded");
}

TEST_F(HostReply, FailedNetworkElementIsLogged) {
    // Standard error is captured before the log is opened, so that the decoder's message is
    // caught.
    vqtest::CaptureFd err(2);
    _vq_openlog("hostmsg", nullptr, 1, "LOG_DEBUG");
    Wire host = hostWire("h", 2, 1, 13);
    // The count is 1 and the element's length is 4, which covers the length word and nothing else.
    host.w(1).w(4).s("x").w(1).w(2);  // an element length below what its fields take
    hostDataReply reply{};
    EXPECT_FALSE(decodeReply(&reply, replyWire({host}, 2, 27).b, 27).ok);
    const std::string out = err.text();
    EXPECT_NE(out.find("xdr_hostInfoEnt: xdr_arrayElement/networks() failed."), std::string::npos) << out;
}

TEST(NetworkInfoEnt, SizeEstimate) {
    struct Case {
        const char *identifier;
        int size;
    };
    // Twelve bytes for the three values plus 8, and then the length + 1 rounded down to four.
    // "eth10" gives 6, so 4, and "bond0.1" gives 8, so the estimate steps up at seven characters
    // and not at five.
    for (Case c : {Case{nullptr, 20}, Case{"", 20}, Case{"abc", 24}, Case{"eth0", 24}, Case{"eth10", 24},
                   Case{"bond0.1", 28}}) {
        SCOPED_TRACE(c.identifier ? c.identifier : "(null)");
        networkInfoEnt e{const_cast<char *>(c.identifier), 0, 0, 0};
        EXPECT_EQ(xdrsize_networkInfoEnt(&e), c.size);
    }
    EXPECT_EQ(xdrsize_networkInfoEnt(nullptr), 0);
}

}  // namespace
