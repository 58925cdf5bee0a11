// The container, allocation and linger records against byte vectors written
// from their wire tables: the fresh description, limit counts, the
// sub-demand placeholders of the API level, and the name tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "grid/kernel/vem_allocreq.h"
#include "grid/kernel/vem_container.h"
#include "grid/kernel/vem_linger.h"
#include "grid/kernel/vem_xdr.h"
#include "tests/grid/kernel/grid_codec.h"
#include "tests/support/xdr_bytes.h"

using vqtest::Bytes;
using vqtest::Wire;

namespace {

using vqtest::decode;

using gridtest::encode;
using gridtest::hdrOf;

// A description with empty texts and the given limits (all -1).
Wire specWire(int limitCount) {
    Wire w;
    w.w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(static_cast<uint32_t>(limitCount));
    for (int i = 0; i < limitCount; i++) w.w(20).w(0xffffffff).w(0xffffffff).w(0xffffffff).w(0xffffffff);
    return w;
}

struct ApiLevel {
    explicit ApiLevel(uint32_t level) : saved(vem_header_version) { vem_header_version = level; }
    ~ApiLevel() { vem_header_version = saved; }
    uint32_t saved;
};

}  // namespace

TEST(VemContainerSpecTest, FreshSpecificationIs192BytesWithBound208) {
    vem_container_spec *spec = vem_create_containerSpec();
    ASSERT_NE(spec, nullptr);
    vemHeader h = hdrOf(6);
    Bytes got = encode([&](XDR *x) { return xdr_vem_container_spec(x, &spec, &h); });
    EXPECT_EQ(got, specWire(8).b);
    EXPECT_EQ(got.size(), 192u);
    EXPECT_EQ(xdrsize_vem_container_spec(spec), 208);
    vem_free_containerSpec(spec);
}

TEST(VemContainerSpecTest, FieldsTravelInWireOrderAndLimitCountsAreBounded) {
    // command, jobController, controlWaitPeriod, specText1, specValue,
    // specText2, the texts, then three limits.
    Wire w;
    w.s("run").s("jc").w(120).s("t1").w(7).s("t2").w(2).s("a").s("b").w(3);
    for (int i = 0; i < 3; i++) w.w(20).w(static_cast<uint32_t>(i + 1)).w(0).w(0xfffffffe).w(0xffffffff);
    vem_container_spec *spec = nullptr;
    vemHeader h = hdrOf(6);
    ASSERT_TRUE(decode(w.b, [&](XDR *x) { return xdr_vem_container_spec(x, &spec, &h); }));
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(spec->command, "run");
    EXPECT_STREQ(spec->jobController, "jc");
    EXPECT_EQ(spec->controlWaitPeriod, 120);
    EXPECT_EQ(spec->specValue, 7);
    ASSERT_EQ(spec->numSpecTexts, 2);
    EXPECT_STREQ(spec->specTexts[1], "b");
    EXPECT_EQ(spec->rlimits[2].rlim_cur, 3);
    EXPECT_EQ(spec->rlimits[2].rlim_max, -2);
    EXPECT_EQ(spec->rlimits[3].rlim_cur, -1);  // not sent: unlimited
    vem_free_containerSpec(spec);

    vem_container_spec *untouched = reinterpret_cast<vem_container_spec *>(0x1);
    EXPECT_FALSE(decode(specWire(9).b, [&](XDR *x) { return xdr_vem_container_spec(x, &untouched, &h); }));
    EXPECT_EQ(untouched, reinterpret_cast<vem_container_spec *>(0x1));
    // A hostile text count fails without a huge allocation.
    Wire hostile;
    hostile.w(0).w(0).w(0).w(0).w(0).w(0).w(0x7fffffff);
    vem_container_spec *none = nullptr;
    EXPECT_FALSE(decode(hostile.b, [&](XDR *x) { return xdr_vem_container_spec(x, &none, &h); }));
}

TEST(VemContainerTest, UsageBoundsAndNameTables) {
    vem_container_rusage u;
    vem_init_containerRusage(&u);
    u.npids = 2;
    u.npgids = 3;
    EXPECT_EQ(xdrsize_vem_container_rusage(&u), 92);
    struct {
        const char *got;
        const char *want;
    } names[] = {
        {containerstate2str(6), "ZOMBIE"},
        {containerstate2str(7), "unknown state"},
        {vem_strexitreason(0), "None"},
        {vem_strexitreason(21), "Failed to set container priority"},
        {vem_strexitreason(22), "UNKNOWN REASON"},
        {vem_strexitreason(-1), "UNKNOWN REASON"},
        {rlimit2str(8), "unknown limit"},
        {lingerstate2str(3), "CLEANUP"},
        {lingerstate2str(4), "unknown state"},
    };
    for (auto &n : names) EXPECT_STREQ(n.got, n.want);
    EXPECT_EQ(rlimit2index("VEM_RLIMIT_AS"), 7);
    EXPECT_EQ(rlimit2index("vem_rlimit_as"), -1);
    EXPECT_EQ(rlimit2index(nullptr), -1);
}

TEST(VemAllocreqTest, SubDemandPlaceholdersFollowTheApiLevel) {
    vem_alloc_sub_demand sd = {};
    sd.slots = 2;
    sd.subText1 = const_cast<char *>("s1");
    sd.subText2 = const_cast<char *>("");
    sd.subValue = 5;
    vem_lingertag tag = {const_cast<char *>("a"), const_cast<char *>("b")};
    vem_lingertag *tags[] = {&tag};
    sd.numLingerTags = 1;
    sd.lingerTags = tags;
    sd.subText3 = const_cast<char *>("t3");
    vem_alloc_sub_demand *sds[] = {&sd};
    vem_allocreq req = {};
    req.consumer = const_cast<char *>("c");
    req.minSlots = 1;
    req.maxSlots = 2;
    req.flags = VEM_ALLOC_SUBDEMANDS;
    req.numSubDemands = 1;
    req.subDemands = sds;
    Wire head;
    head.w(0).s("c").w(0).w(0).w(1).w(2).w(8).w(0).w(1);

    {
        ApiLevel level(0x10000);
        vemHeader h = hdrOf(6);
        Bytes got = encode([&](XDR *x) { return xdr_vem_allocreq(x, &req, &h); });
        Wire sub;
        sub.w(2).s("s1").w(0).w(5).w(0).w(0);  // placeholders: int 0, empty string
        EXPECT_EQ(got, Wire(head).elem(sub).b);
        EXPECT_EQ(h.options, 0);  // put back
    }
    {
        ApiLevel level(0x10206);
        vemHeader h = hdrOf(6);
        Bytes got = encode([&](XDR *x) { return xdr_vem_allocreq(x, &req, &h); });
        Wire sub;
        sub.w(2).s("s1").w(0).w(5).w(1).elem(Wire().s("a").s("b")).s("t3");
        EXPECT_EQ(got, Wire(head).elem(sub).b);
    }
    {
        // A peer's record under version 5: the base fields only.
        vemHeader h = hdrOf(5);
        Bytes got = encode([&](XDR *x) { return xdr_vem_allocreq(x, &req, &h); });
        EXPECT_EQ(got, Wire(head).elem(Wire().w(2).s("s1").w(0).w(5)).b);
    }
    // Without flag 8 the sub-demands do not travel.
    req.flags = 0;
    vemHeader h = hdrOf(6);
    Bytes plain = encode([&](XDR *x) { return xdr_vem_allocreq(x, &req, &h); });
    EXPECT_EQ(plain, Wire().w(0).s("c").w(0).w(0).w(1).w(2).w(0).w(0).b);
}

TEST(VemAllocreqTest, DecodeRoundTripAndFailureReleases) {
    ApiLevel level(0x10206);
    Wire w;
    w.s("l").s("c").s("").s("").w(1).w(3).w(8).w(0).w(1);
    w.elem(Wire().w(3).s("x").s("y").w(0).w(1).elem(Wire().s("p").s("q")).s("z"));
    vemHeader h = hdrOf(6);
    vem_allocreq req;
    ASSERT_TRUE(decode(w.b, [&](XDR *x) { return xdr_vem_allocreq(x, &req, &h); }));
    ASSERT_EQ(req.numSubDemands, 1);
    EXPECT_STREQ(req.subDemands[0]->lingerTags[0]->tagText2, "q");
    EXPECT_STREQ(req.subDemands[0]->subText3, "z");
    auto *heap = static_cast<vem_allocreq *>(malloc(sizeof(vem_allocreq)));
    *heap = req;
    vem_free_allocreq(heap);

    Bytes cut(w.b.begin(), w.b.end() - 4);
    vem_allocreq broken;
    EXPECT_FALSE(decode(cut, [&](XDR *x) { return xdr_vem_allocreq(x, &broken, &h); }));
    EXPECT_EQ(broken.subDemands, nullptr);
    EXPECT_EQ(broken.consumer, nullptr);
}
