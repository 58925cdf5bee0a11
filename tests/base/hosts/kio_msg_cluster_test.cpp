// Cluster, shared-resource, update and announcement messages of the
// information daemon: byte layouts checked against vectors written by hand
// from the field tables, version defaults, and clean failures.
#include "base/hosts/kio_msg_cluster.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/wire/xdr_prim.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decode;
using vqtest::encode;
using vqtest::Encoded;
using vqtest::header;
using vqtest::release;
using vqtest::Wire;

// Decodes, checks, frees; every proper prefix then fails (the sanitizer
// build checks that failed decodings leave nothing allocated).
template <typename Rec>
void roundTrip(const Bytes &wire, unsigned version, bool_t (*codec)(XDR *, Rec *, RUKHeader *),
               const std::function<void(Rec &)> &check) {
    // The header carries the peer version that the codec gates its fields on, and the same one
    // serves decoding, encoding, freeing and the cut messages, so the four steps agree on which
    // fields exist.
    RUKHeader hdr = header(version);
    auto rec = std::make_unique<Rec>();
    // Decoding starts from null pointers and zero counts, because some codecs, such as the one for
    // clusterInfoReply, release what the record held before they fill it.
    memset(rec.get(), 0, sizeof(Rec));
    ASSERT_TRUE(decode(wire, [&](XDR *x) { return codec(x, rec.get(), &hdr); }));
    check(*rec);
    // Encoding the decoded record has to give the input back byte for byte, which also covers
    // fields that the caller's check does not look at. It must come before the release, while the
    // record still owns its strings and arrays.
    Encoded e = encode([&](XDR *x) { return codec(x, rec.get(), &hdr); });
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, wire);
    // Freed before the loop below, whose memset would overwrite the pointers and leak the decoded
    // storage.
    release([&](XDR *x) { return codec(x, rec.get(), &hdr); });
    // XDR items take multiples of four bytes, so the cuts fall on item boundaries. The loop starts
    // with an empty message and stops one word short of the full one: a 4-byte message is tried
    // with n = 0 alone.
    for (size_t n = 0; n < wire.size(); n += 4) {
        Bytes cut(wire.begin(), wire.begin() + static_cast<long>(n));
        // A failed decoding has to free its own partial storage. This memset on the next pass
        // wipes whatever pointers it left, so nothing could release them later.
        memset(rec.get(), 0, sizeof(Rec));
        EXPECT_FALSE(decode(cut, [&](XDR *x) { return codec(x, rec.get(), &hdr); })) << n << " bytes";
    }
}

// Fields 1 to 11 of a cluster entry: "c1" mastered by "m1", managed by
// "adm", status 1, values {10, 20, 30} sent as 20, 30, 10, masks 1, 2, 4.
Bytes entryHead(uint32_t tail0 = 0) {
    // The words 20, 30, 10 land in clusterValues[1], [2] and [0], and the masks 1 and 4 in
    // resourceMask and modelMask. tail0 becomes tailValues[0]: with 2 there, a version-11 full
    // entry also carries two names further on. The head takes 64 bytes, three strings of 8 and ten
    // words.
    return Wire().s("c1").s("m1").s("adm").w(1).w(20).w(30).w(10).w(1).w(2).w(4).w(tail0).w(0).w(0).b;
}

// A version-11 entry: one administrator, 33 resources (2 words), no type
// set, 31 models (1 word), long text and both auxiliary names.
const Bytes kShortCInfoV11 = Wire()
                                 .add(entryHead())
                                 .w(1).s("root").w(0)                  // administrators
                                 .w(33).w(0xFFFFFFFF).w(0x1)           // resource bits
                                 .w(5)                                 // extraValue
                                 .w(0)                                 // no type bits
                                 .w(31).w(0x7FFFFFFF)                  // model bits
                                 .s("lt").s("a1").s("a2")
                                 .b;

class KioMsgCluster : public ::testing::Test {
protected:
    // gtest runs this even when an ASSERT has left the test body early. The host cleanup is called
    // as well because the cluster reply and the full entry also carry the name tables of the host
    // messages.
    void TearDown() override {
        kioMsgClusterCleanup_();
        kioMsgHostCleanup_();
    }
};

}  // namespace

TEST_F(KioMsgCluster, ShortEntryLayout) {
    // The vector fills a different value into nearly every field, so two swapped fields show up in
    // the checks or in the re-encoded bytes.
    roundTrip<shortCInfo>(kShortCInfoV11, 11, xdr_shortCInfo, [](shortCInfo &c) {
        EXPECT_STREQ(c.clusterName, "c1");
        EXPECT_STREQ(c.masterName, "m1");
        EXPECT_STREQ(c.managerName, "adm");
        // The wire order is 20, 30, 10, so index 0 is the word sent last of the three.
        EXPECT_EQ(c.clusterValues[0], 10);
        EXPECT_EQ(c.clusterValues[1], 20);
        EXPECT_EQ(c.clusterValues[2], 30);
        EXPECT_EQ(c.modelMask, 4);
        ASSERT_EQ(c.nAdmins, 1);
        EXPECT_STREQ(c.admins[0], "root");
        EXPECT_EQ(c.adminIds[0], 0);
        EXPECT_EQ(c.nResBits, 33);
        // With 33 bits the last one falls into the lowest bit of the second word, hence 0x1 after
        // a full first word.
        EXPECT_EQ(c.resBits[1], 1);
        EXPECT_EQ(c.extraValue, 5);
        // A count of zero leaves the array pointer null instead of pointing at an empty block, so
        // readers must look at the count first.
        EXPECT_EQ(c.typeBits, nullptr);
        EXPECT_EQ(c.modelBits[0], 0x7FFFFFFF);
        EXPECT_STREQ(c.longText, "lt");
        EXPECT_STREQ(c.auxName2, "a2");
    });
}

// A bit set of n > 0 bits travels as n / 32 + 1 words. An exact multiple therefore gets a spare
// word: 32 gives 2, while 31 gives 1. Zero and negative counts send no words at all.
TEST_F(KioMsgCluster, BitSetWordCounts) {
    struct Case {
        int n;
        size_t words;
    } cases[] = {{33, 2}, {32, 2}, {31, 1}, {1, 1}, {0, 0}, {-1, 0}};
    RUKHeader hdr = header(11);
    // Two distinct words are enough for the largest case and show both how many words were sent
    // and in which order.
    int bits[2] = {0x11, 0x22};
    for (const Case &c : cases) {
        shortCInfo e;
        memset(&e, 0, sizeof e);
        e.nResBits = c.n;
        e.resBits = bits;
        Encoded enc = encode([&](XDR *x) { return xdr_shortCInfo(x, &e, &hdr); });
        ASSERT_TRUE(enc.ok);
        Wire expect;
        // Three empty names, then eleven zero words: the ten of the entry head and the
        // administrator count.
        expect.s("").s("").s("").w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0);
        // The count itself is sent unchanged even when no words follow, so -1 appears as
        // 0xFFFFFFFF.
        expect.w(static_cast<uint32_t>(c.n));
        for (size_t i = 0; i < c.words; i++) expect.w(static_cast<uint32_t>(bits[i]));
        // After the resource bits come extraValue, the type and model bit counts, both zero, and
        // the three empty texts.
        expect.w(0).w(0).w(0).s("").s("").s("");
        EXPECT_EQ(enc.bytes, expect.b) << c.n;
    }
}

TEST_F(KioMsgCluster, OldPeerEntriesTakeDefaults) {
    RUKHeader v2 = header(2);
    shortCInfo c;
    // The record is filled with junk instead of zeros, so the zeros, nulls and empty texts checked
    // below must have been written by the decoder.
    memset(&c, 0x5A, sizeof c);
    // The message ends after the head. Decoding at version 2 succeeds only if the codec asks for
    // nothing behind it.
    ASSERT_TRUE(decode(entryHead(), [&](XDR *x) { return xdr_shortCInfo(x, &c, &v2); }));
    EXPECT_EQ(c.nAdmins, 0);
    EXPECT_EQ(c.admins, nullptr);
    EXPECT_EQ(c.nResBits, 0);
    EXPECT_EQ(c.resBits, nullptr);
    EXPECT_EQ(c.extraValue, 0);
    EXPECT_EQ(c.nTypeBits, 0);
    EXPECT_EQ(c.modelBits, nullptr);
    EXPECT_STREQ(c.longText, "");
    EXPECT_STREQ(c.auxName1, "");
    // A field of the head still comes from the message; the defaults cover just the later fields.
    EXPECT_EQ(c.resourceMask, 1);
    // Freeing has to cope with the defaulted record, whose arrays are null.
    release([&](XDR *x) { return xdr_shortCInfo(x, &c, &v2); });
}

TEST_F(KioMsgCluster, EntryRefusesCountsBeyondTheMessage) {
    RUKHeader v11 = header(11);
    // The three messages end at or just behind the bad count. In the last one 0x7FFFFFFF bits
    // would mean 67,108,864 words, or 256 MiB, with a single word left to read, so the count has
    // to be weighed against the remaining bytes.
    const Bytes cases[] = {
        Wire().add(entryHead()).w(1000).b,                  // administrators
        Wire().add(entryHead()).w(0xFFFFFFFF).b,            // negative administrators
        Wire().add(entryHead()).w(0).w(0x7FFFFFFF).w(0).b,  // resource bits
    };
    for (const Bytes &wire : cases) {
        shortCInfo c;
        memset(&c, 0, sizeof c);
        EXPECT_FALSE(decode(wire, [&](XDR *x) { return xdr_shortCInfo(x, &c, &v11); }));
        // A refused entry must leave null pointers, so that a later release of the same record has
        // nothing stale to free.
        EXPECT_EQ(c.admins, nullptr);
        EXPECT_EQ(c.resBits, nullptr);
    }
}

namespace {

// The head is built with tailValues[0] = 2, which is why two names follow the tables. Unlike the
// short form, this entry ends with a single auxiliary name, and its name tables stand between
// extraValue and the type bits.
const Bytes kCInfoV11 = Wire()
                            .add(entryHead(2))
                            .w(0)                      // administrators
                            .w(0)                      // resource bits
                            .w(0)                      // extraValue
                            .w(1).w(0).w(0).s("r1")    // name tables, coded directly
                            .s("n1").s("n2")           // tailValues[0] names
                            .w(0).w(0)                 // type and model bits
                            .s("lt").s("a1")
                            .b;

}  // namespace

TEST_F(KioMsgCluster, FullEntryLayoutAndTextBound) {
    roundTrip<cInfo>(kCInfoV11, 11, xdr_cInfo, [](cInfo &c) {
        EXPECT_EQ(c.tables.nRes, 1);
        EXPECT_STREQ(c.tables.resNames[0], "r1");
        ASSERT_NE(c.nameList, nullptr);
        EXPECT_STREQ(c.nameList[1], "n2");
        EXPECT_STREQ(c.longText, "lt");
        EXPECT_STREQ(c.auxName1, "a1");
    });

    // The full entry bounds its long text to 40 characters, the short one to 512.
    RUKHeader hdr = header(26);
    // The rest of both records stays zero, so the length of the long text is what decides whether
    // the encodings below succeed.
    auto c = std::make_unique<cInfo>();
    memset(c.get(), 0, sizeof *c);
    shortCInfo s;
    memset(&s, 0, sizeof s);
    const std::string forty(40, 'x'), fortyOne(41, 'x');
    strcpy(c->longText, forty.c_str());
    EXPECT_TRUE(encode([&](XDR *x) { return xdr_cInfo(x, c.get(), &hdr); }).ok);
    // The field has room for 41 characters and their terminator, so the refusal comes from the
    // codec's bound and not from the size of the array.
    strcpy(c->longText, fortyOne.c_str());
    EXPECT_FALSE(encode([&](XDR *x) { return xdr_cInfo(x, c.get(), &hdr); }).ok);
    // The same 41 characters pass in the short entry, so the two codecs must not share one bound
    // for this text.
    strcpy(s.longText, fortyOne.c_str());
    EXPECT_TRUE(encode([&](XDR *x) { return xdr_shortCInfo(x, &s, &hdr); }).ok);
}

TEST_F(KioMsgCluster, FullEntryFromVersion4) {
    RUKHeader v4 = header(4);
    auto c = std::make_unique<cInfo>();
    // Junk in the record again shows that the missing fields are set by the decoder and not left
    // over.
    memset(c.get(), 0x5A, sizeof *c);
    // The two words behind the head are the administrator and resource-bit counts; version 4 sends
    // nothing more. tailValues[0] is 2 here, yet no names follow.
    ASSERT_TRUE(decode(Wire().add(entryHead(2)).w(0).w(0).b, [&](XDR *x) { return xdr_cInfo(x, c.get(), &v4); }));
    EXPECT_EQ(c->tables.nRes, 0);
    EXPECT_EQ(c->tables.nModels, 0);
    EXPECT_EQ(c->tables.resNames, nullptr);
    // The count of 2 in the head must not make the codec look for names that a version-4 peer does
    // not send.
    EXPECT_EQ(c->nameList, nullptr);
    EXPECT_EQ(c->typeBits, nullptr);
    EXPECT_EQ(c->nModelBits, 0);
    EXPECT_STREQ(c->longText, "");
    release([&](XDR *x) { return xdr_cInfo(x, c.get(), &v4); });
}

TEST_F(KioMsgCluster, ReplyKeepsEntriesUntilTheNext) {
    const Bytes tables = Wire().w(1).w(0).w(0).s("r1").b;
    // The tables are wrapped as an element of their own here, with a leading word, whereas the
    // full entry holds them inline. The reply is the cluster count, the tables, then one element
    // per cluster.
    const Bytes wire = Wire().w(1).elem(tables).elem(kShortCInfoV11).b;
    RUKHeader hdr = header(11);
    shortVqInfo t;
    memset(&t, 0, sizeof t);
    // The caller supplies the storage for the name tables and the decoder fills it; entries starts
    // as null and is set by the decoder.
    clusterInfoReply reply{0, &t, nullptr};
    ASSERT_TRUE(decode(wire, [&](XDR *x) { return xdr_clusterInfoReply(x, &reply, &hdr); }));
    ASSERT_EQ(reply.nClus, 1);
    EXPECT_STREQ(t.resNames[0], "r1");
    EXPECT_STREQ(reply.entries[0].admins[0], "root");
    EXPECT_EQ(encode([&](XDR *x) { return xdr_clusterInfoReply(x, &reply, &hdr); }).bytes, wire);

    // The next decoding releases the kept entries; a failed one keeps none.
    ASSERT_TRUE(decode(wire, [&](XDR *x) { return xdr_clusterInfoReply(x, &reply, &hdr); }));
    // The record is not cleared between passes. The first one starts with the entries of the last
    // good decoding and must drop them although the message is empty.
    for (size_t n = 0; n < wire.size(); n += 4) {
        Bytes cut(wire.begin(), wire.begin() + static_cast<long>(n));
        EXPECT_FALSE(decode(cut, [&](XDR *x) { return xdr_clusterInfoReply(x, &reply, &hdr); })) << n;
        EXPECT_EQ(reply.entries, nullptr);
    }
    // After the run of failures the same record still has to accept a good message.
    ASSERT_TRUE(decode(wire, [&](XDR *x) { return xdr_clusterInfoReply(x, &reply, &hdr); }));
    // Freeing the reply also frees the names inside the caller's tables and sets their pointer to
    // null, so t must not be read for names afterwards.
    release([&](XDR *x) { return xdr_clusterInfoReply(x, &reply, &hdr); });
    EXPECT_EQ(reply.entries, nullptr);
    EXPECT_EQ(t.resNames, nullptr);
}

TEST_F(KioMsgCluster, RequestsAndLists) {
    // The cluster count is sent ahead of the options word, and the names come last, after both.
    roundTrip<clusterInfoReq>(Wire().s("mem>1").w(1).w(7).s("c1").b, 26, xdr_clusterInfoReq,
                              [](clusterInfoReq &r) {
                                  EXPECT_STREQ(r.resReq, "mem>1");
                                  EXPECT_EQ(r.options, 7);
                                  EXPECT_STREQ(r.clusterList[0], "c1");
                              });
    roundTrip<clusterList>(Wire().w(2).s("c1").s("c2").b, 26, xdr_clusterList, [](clusterList &l) {
        ASSERT_EQ(l.count, 2);
        EXPECT_STREQ(l.names[1], "c2");
    });
    // The count 2 is followed by a separate word, then the two resource names and at the end the
    // host name.
    roundTrip<resourceInfoReq>(Wire().w(2).w(0).s("a").s("b").s("h").b, 26, xdr_resourceInfoReq,
                               [](resourceInfoReq &r) {
                                   EXPECT_STREQ(r.resourceNames[1], "b");
                                   EXPECT_STREQ(r.hostName, "h");
                               });
    // A cluster name beyond 40 characters is refused.
    clusterList l;
    RUKHeader hdr = header(26);
    // The record has no initial contents, so the null checked next must have been stored by the
    // failing decoder itself.
    EXPECT_FALSE(decode(Wire().w(1).s(std::string(41, 'c')).b, [&](XDR *x) { return xdr_clusterList(x, &l, &hdr); }));
    EXPECT_EQ(l.names, nullptr);
    // A thousand names are announced and not a single byte follows.
    EXPECT_FALSE(decode(Wire().w(1000).b, [&](XDR *x) { return xdr_clusterList(x, &l, &hdr); }));
}

TEST_F(KioMsgCluster, SharedResourceReply) {
    // Three levels are nested: the reply holds resources, a resource holds instances, and an
    // instance holds host names. The resource and the instance are wrapped as elements, the host
    // names are plain strings. The cuts in roundTrip end inside each level, so partly built inner
    // arrays must be freed too.
    const Bytes instance = Wire().s("5").w(2).s("h1").s("h2").b;
    const Bytes resource = Wire().s("lic").w(1).elem(instance).b;
    roundTrip<resourceInfoReply>(Wire().w(1).w(9).elem(resource).b, 26, xdr_resourceInfoReply,
                                 [](resourceInfoReply &r) {
                                     ASSERT_EQ(r.nResources, 1);
                                     EXPECT_EQ(r.replyWord, 9);
                                     const vqResourceInfo &ri = r.resources[0];
                                     EXPECT_STREQ(ri.resourceName, "lic");
                                     ASSERT_EQ(ri.nInstances, 1);
                                     EXPECT_STREQ(ri.instances[0].value, "5");
                                     ASSERT_EQ(ri.instances[0].nHosts, 2);
                                     EXPECT_STREQ(ri.instances[0].hosts[1], "h2");
                                 });
}

TEST_F(KioMsgCluster, UpdateRecords) {
    roundTrip<vqdUpdConf>(Wire().w(1).s("K").s("V").b, 26, xdr_vqdUpdConf, [](vqdUpdConf &u) {
        EXPECT_STREQ(u.keys[0], "K");
        EXPECT_STREQ(u.values[0], "V");
    });
    roundTrip<vqdUpdAdmins>(Wire().w(2).s("a").s("bc").b, 26, xdr_vqdUpdAdmins,
                            [](vqdUpdAdmins &u) { EXPECT_STREQ(u.admins[1], "bc"); });
    roundTrip<vqdAddHost>(Wire().s("h").w(1).s("K").s("V").b, 26, xdr_vqdAddHost, [](vqdAddHost &a) {
        EXPECT_STREQ(a.hostName, "h");
        EXPECT_STREQ(a.values[0], "V");
    });
    roundTrip<vqdRemoveHost>(Wire().s("h").b, 26, xdr_vqdRemoveHost,
                             [](vqdRemoveHost &r) { EXPECT_STREQ(r.hostName, "h"); });
    // The words 1 and 2 are enum1 and enum2, then come the text, the pair count, the key and the
    // value.
    roundTrip<vqdLiveConf>(Wire().w(1).w(2).s("t").w(1).s("K").s("V").b, 26, xdr_vqdLiveConf,
                           [](vqdLiveConf &c) {
                               EXPECT_EQ(c.enum2, 2);
                               EXPECT_STREQ(c.text, "t");
                               EXPECT_STREQ(c.keys[0], "K");
                           });
    roundTrip<rukEkioEnv>(Wire().s("x").s("yz").b, 26, xdr_rukEkioEnv,
                          [](rukEkioEnv &e) { EXPECT_STREQ(e.text2, "yz"); });
    roundTrip<rukActivate>(Wire().w(3).b, 26, xdr_rukActivate, [](rukActivate &a) { EXPECT_EQ(a.value, 3); });

    vqdLiveConf conf;
    memset(&conf, 0, sizeof conf);
    // The codec is called directly here, since roundTrip has no way to pass a null header or a
    // null record.
    XDR x;
    char buf[8];
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    EXPECT_FALSE(xdr_vqdLiveConf(&x, &conf, nullptr));
    EXPECT_FALSE(xdr_vqdLiveConf(&x, nullptr, nullptr));
    xdr_destroy(&x);
}

TEST_F(KioMsgCluster, PasswordBlocksTravelAs64Bytes) {
    char name[] = "u";
    userPasswd pw;
    memset(&pw, 0, sizeof pw);
    pw.userName = name;
    // Two bytes without a terminator; the zeros from the memset above are the remainder of the
    // block.
    memcpy(pw.passwd, "pw", 2);
    memcpy(pw.passwd2, "q", 1);
    Bytes block1(64, 0), block2(64, 0);
    block1[0] = 'p';
    block1[1] = 'w';
    block2[0] = 'q';
    // A block goes out as its length 64 and then the whole field, trailing zeros included, instead
    // of stopping at the end of the text. As 64 is a multiple of four, no fill bytes follow.
    const Bytes wire = Wire().s("u").w(64).add(block1).w(64).add(block2).b;
    RUKHeader hdr = header(26);
    EXPECT_EQ(encode([&](XDR *x) { return xdr_userPasswd(x, &pw, &hdr); }).bytes, wire);

    // Shorter blocks are accepted, longer ones refused.
    userPasswd back;
    // The 0x5A fill makes it visible whether a short block clears the bytes behind it.
    memset(&back, 0x5A, sizeof back);
    // Length 2, then 'p' (0x70), 'w' (0x77) and two bytes of XDR fill; the second block has length
    // 0 and no data.
    ASSERT_TRUE(decode(Wire().s("u").w(2).w(0x70770000).w(0).b,
                       [&](XDR *x) { return xdr_userPasswd(x, &back, &hdr); }));
    EXPECT_EQ(memcmp(back.passwd, "pw\0\0", 4), 0);
    EXPECT_EQ(back.passwd2[0], 0);
    release([&](XDR *x) { return xdr_userPasswd(x, &back, &hdr); });
    // 65 bytes are padded to 68, so the message is well formed and fails for its length alone, one
    // byte more than the field holds.
    EXPECT_FALSE(decode(Wire().s("u").w(65).add(Bytes(68, 0)).w(0).b,
                        [&](XDR *x) { return xdr_userPasswd(x, &back, &hdr); }));
    // The user name was decoded before the bad block, so the failure path has to free it and reset
    // the pointer.
    EXPECT_EQ(back.userName, nullptr);

    // With an authentication block behind it.
    pw.auth.uid = 5;
    strcpy(pw.auth.userName, "u");
    Encoded e = encode([&](XDR *x) { return xdr_userPasswdWithAuth(x, &pw, &hdr); });
    ASSERT_TRUE(e.ok);
    // The first part must equal the plain encoding, which proves that the authentication block is
    // appended and changes nothing ahead of it.
    EXPECT_EQ(Bytes(e.bytes.begin(), e.bytes.begin() + static_cast<long>(wire.size())), wire);
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_userPasswdWithAuth(x, &back, &hdr); }));
    EXPECT_EQ(back.auth.uid, 5);
    EXPECT_STREQ(back.auth.userName, "u");
    release([&](XDR *x) { return xdr_userPasswdWithAuth(x, &back, &hdr); });
}

TEST_F(KioMsgCluster, HostAnnouncement) {
    char ab[] = "ab", abcd[] = "abcd";
    char *names[] = {ab, abcd};
    kioHostAnnReq req{2, 3, names};
    // 28 is 12 plus 8 for "ab" and 8 for "abcd", each a length word and padded text. The encoded
    // message below is 24 bytes long, so the computed size is four more than what is written.
    EXPECT_EQ(xdrsize_kioHostAnnReq(&req), 28);
    EXPECT_EQ(xdrsize_kioHostAnnReq(nullptr), 0);
    char *withNull[] = {nullptr};
    kioHostAnnReq nullName{1, 0, withNull};
    // A null name counts like an empty string, as a bare length word: 12 + 4.
    EXPECT_EQ(xdrsize_kioHostAnnReq(&nullName), 16);

    roundTrip<kioHostAnnReq>(Wire().w(2).w(3).s("ab").s("abcd").b, 26, xdr_kioHostAnnReq,
                             [](kioHostAnnReq &r) {
                                 EXPECT_EQ(r.announceWord, 3);
                                 EXPECT_STREQ(r.hostNames[1], "abcd");
                             });
    RUKHeader hdr = header(26);
    EXPECT_FALSE(xdr_kioHostAnnReq(nullptr, &req, &hdr));
}

TEST_F(KioMsgCluster, LiveHostReply) {
    RUKHeader hdr = header(26);
    // With status 3 the error text follows and no host reply; with status 0 in the next case it is
    // the other way round. The pointer of the absent part must come out null.
    roundTrip<liveHostReplay>(Wire().w(3).s("bad").b, 26, xdr_liveHostReplay, [](liveHostReplay &l) {
        EXPECT_EQ(l.status, 3);
        EXPECT_EQ(l.hostReply, nullptr);
        EXPECT_STREQ(l.errMsg, "bad");
    });
    // After the status come the host count, the index count, the table counts 1, 0, 0 and the one
    // resource name.
    roundTrip<liveHostReplay>(Wire().w(0).w(0).w(0).w(1).w(0).w(0).s("r1").b, 26, xdr_liveHostReplay,
                              [](liveHostReplay &l) {
                                  ASSERT_NE(l.hostReply, nullptr);
                                  EXPECT_EQ(l.hostReply->nHost, 0);
                                  EXPECT_STREQ(l.hostReply->tables->resNames[0], "r1");
                                  EXPECT_EQ(l.errMsg, nullptr);
                              });
    liveHostReplay l;
    EXPECT_FALSE(xdr_liveHostReplay(nullptr, &l, &hdr));
}

TEST_F(KioMsgCluster, LiveConfigurationWithAuthentication) {
    char text[] = "t";
    vqdLiveConf conf;
    memset(&conf, 0, sizeof conf);
    conf.enum1 = 1;
    // The text is a local array, which is fine because conf is only encoded and never passed to a
    // release.
    conf.text = text;
    RUKHeader hdr = header(26);
    Encoded e = encode([&](XDR *x) { return xdr_vqdLiveConf_auth(x, &conf, &hdr); });
    ASSERT_TRUE(e.ok);
    // Encoding has a side effect on the process: both variables are expected in the environment
    // once it returns.
    EXPECT_STREQ(getenv("VQD_IDGATE_CLIENT"), "user");
    EXPECT_STREQ(getenv("VQD_IDGATE_SERVER"), "kio");

    // The authentication block first, then the request.
    vqdAuth auth;
    memset(&auth, 0, sizeof auth);
    vqdLiveConf back;
    memset(&back, 0, sizeof back);
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) {
        // Decoding with the two codecs in turn and then comparing the position shows that the
        // message is exactly these two parts, with nothing behind them.
        return xdr_vqdAuth(x, &auth, &hdr) && xdr_vqdLiveConf(x, &back, &hdr) &&
               xdr_getpos(x) == static_cast<u_int>(e.bytes.size());
    }));
    // The uid comes from the running process; conf holds nothing that the codec could have taken
    // it from.
    EXPECT_EQ(auth.uid, static_cast<int32_t>(getuid()));
    EXPECT_EQ(back.enum1, 1);
    EXPECT_STREQ(back.text, "t");
    // The two records were decoded by separate codecs, so each is freed with its own.
    xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, &hdr);
    xdr_vqdfree(xdrElemCodecOf<xdr_vqdLiveConf>, &back, &hdr);
}
