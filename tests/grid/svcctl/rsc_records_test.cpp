// Service records against byte vectors written from their wire tables: the
// instance location's modes and version gate, the version gates of a
// service, the control request, and the state names.
#include <gtest/gtest.h>

#include <functional>

#include "grid/svcctl/rsc_records.h"
#include "tests/grid/kernel/grid_codec.h"
#include "tests/support/xdr_bytes.h"

using vqtest::Bytes;
using vqtest::Wire;

namespace {

using vqtest::decode;

using gridtest::encode;
using gridtest::hdrOf;

// An empty context: two texts, six words, no definitions, an empty request.
Wire emptyContext() {
    // The nine zero words are two empty texts, six plain words and a zero count of definitions.
    // The request follows as an element of its own with eight zero words.
    Wire w;
    w.w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0);
    return w.elem(Wire().w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0));
}

}  // namespace

// One record is coded under each mode. The mode goes out first and decides which of the three
// texts and the word follow, so fields the mode leaves out may hold anything. Mode 3 also depends
// on the version: the trailing word 2 is written for version 6 but not for 4. An unknown mode such
// as 9 writes the mode word alone.
TEST(RscLocationTest, ModeSelectsTheFields) {
    rsc_service_instance_location loc = {const_cast<char *>("h1"), const_cast<char *>("noded"),
                                         const_cast<char *>("k"), 2};
    struct {
        int mode;
        int version;
        Wire want;
    } cases[] = {
        {0, 6, Wire().w(0).s("h1").w(2)},
        {1, 6, Wire().w(1).s("h1").s("noded").w(2)},
        {2, 6, Wire().w(2).s("noded")},
        {3, 6, Wire().w(3).s("noded").s("k").w(2)},
        {3, 4, Wire().w(3).s("noded").s("k")},
        {4, 6, Wire().w(4).s("h1").s("noded").w(2)},
        {9, 6, Wire().w(9)},
    };
    for (auto &c : cases) {
        vemHeader h = hdrOf(c.version);
        int32_t mode = c.mode;
        Bytes got = encode([&](XDR *x) { return xdr_rsc_service_instance_location(x, &loc, &mode, &h); });
        EXPECT_EQ(got, c.want.b) << c.mode << "/" << c.version;
        // The computed size is an upper bound, not the exact length: a buffer of that size must
        // hold the encoding.
        EXPECT_GE(xdrsize_rsc_service_instance_location(&loc, c.mode, &h), static_cast<int>(got.size()));
    }
}

// The third word on the wire is the request's mode, and with mode 1 the location's two texts and
// its word follow. The location's null text is not coded in this mode.
TEST(RscLocationTest, ControlRequestCodesLocationsByItsMode) {
    rsc_service_instance_location a = {const_cast<char *>("h"), const_cast<char *>("s"), nullptr, 1};
    rsc_service_instance_location *locs[] = {&a};
    rsc_service_instance_control_req req = {5, 1, 1, locs};
    vemHeader h = hdrOf(6);
    EXPECT_EQ(encode([&](XDR *x) { return xdr_rsc_service_instance_control_req(x, &req, &h); }),
              Wire().w(5).w(1).w(1).s("h").s("s").w(1).b);
    // Under an unknown mode the count stays 1, yet no location field follows the mode word.
    req.mode = 7;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_rsc_service_instance_control_req(x, &req, &h); }),
              Wire().w(5).w(1).w(7).b);
}

TEST(RscServiceInfoTest, VersionGatesOfAServiceReply) {
    // Version 1: context, state, instances and nothing more.
    Wire v1;
    // One service: its context, state 3 and a count of one instance, whose element holds the words
    // 1 and 2, two texts and a last word 3.
    v1.w(1).elem(Wire().elem(emptyContext()).w(3).w(1).elem(Wire().w(1).w(2).s("i1").s("i2").w(3)));
    vemHeader h1 = hdrOf(1);
    rsc_service_info_reply r;
    ASSERT_TRUE(decode(v1.b, [&](XDR *x) { return xdr_rsc_service_info_reply(x, &r, &h1); }));
    ASSERT_EQ(r.numServices, 1);
    EXPECT_EQ(r.services[0].state, 3);
    // Version 1 carries no policy, so the start type must come out as zero, which is the value
    // named AUTOMATIC.
    EXPECT_EQ(r.services[0].policy.startType, 0);
    EXPECT_STREQ(servicestarttype2str(r.services[0].policy.startType), "AUTOMATIC");
    EXPECT_EQ(r.services[0].text, nullptr);
    EXPECT_STREQ(r.services[0].instances[0].text2, "i2");
    EXPECT_EQ(r.services[0].instances[0].word2, 2);
    // The record is used again for the next decodes, so what this one allocated is released first.
    rsc_clear_serviceInfoReply(&r);
    EXPECT_EQ(r.numServices, 0);

    // Version 2: policy (start type 1, one dependency), allocation without
    // texts, the text; version 3 adds the allocation's texts.
    Wire policy = Wire().w(1).w(0).w(0).w(0).w(0).w(1).s("dep");
    Wire alloc2 = Wire().s("a").w(1).elem(Wire().s("x").s("y").w(4));
    for (int version : {2, 3}) {
        Wire alloc = alloc2;
        // Only version 3 has the count and the texts after the hosts. The version 2 bytes go
        // straight on to the service's text, so a wrong gate would misread "txt".
        if (version == 3) alloc.w(1).s("t");
        Wire v;
        v.w(1).elem(Wire().elem(emptyContext()).w(5).w(0).elem(policy).elem(alloc).s("txt"));
        vemHeader h = hdrOf(version);
        ASSERT_TRUE(decode(v.b, [&](XDR *x) { return xdr_rsc_service_info_reply(x, &r, &h); })) << version;
        const rsc_service_info &s = r.services[0];
        EXPECT_STREQ(servicestate2str(s.state), "ERROR");
        EXPECT_EQ(s.policy.startType, 1);
        EXPECT_STREQ((*s.policy.dependencies)->names[0], "dep");
        EXPECT_EQ(s.alloc.hosts[0].word, 4);
        EXPECT_EQ(s.alloc.numTexts, version == 3 ? 1 : 0);
        EXPECT_STREQ(s.text, "txt");
        rsc_clear_serviceInfoReply(&r);
    }

    // A cut reply leaves the record empty.
    Bytes cut(v1.b.begin(), v1.b.end() - 4);
    // The four missing bytes belong to the end of the instance, so the decode fails after the
    // service and its context have been read. Both the count and the pointer must be reset then,
    // or a later clear would walk a half-built record.
    ASSERT_FALSE(decode(cut, [&](XDR *x) { return xdr_rsc_service_info_reply(x, &r, &h1); }));
    EXPECT_EQ(r.numServices, 0);
    EXPECT_EQ(r.services, nullptr);
}

// Each table has its own range: 8 is unknown as a service state but is HOLD as an instance state.
// The second argument of sinstanceop2str picks the finished form, migrated, over migrate.
TEST(RscNamesTest, StateTables) {
    struct {
        const char *got;
        const char *want;
    } cases[] = {
        {servicestate2str(2), "ALLOCATING"},     {servicestate2str(8), "unknown state"},
        {servicestate2str(-1), "unknown state"}, {servicestarttype2str(2), "unknown service start type"},
        {sinstancestate2str(8), "HOLD"},         {sinstanceop2str(1, 1), "migrated"},
        {sinstanceop2str(1, 0), "migrate"},      {sinstanceop2str(3, 1), "unknown state"},
    };
    for (auto &c : cases) EXPECT_STREQ(c.got, c.want);
}
