// Provisioning add-on messages and the job provisioning record: layouts
// against bytes written from the wire tables, version gates, job identifier
// words, size bounds, and release after failed decodes.
#include "batch/objmsg/msg_provision.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/extras/provision_free.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexText;
using vqtest::releaseAt;
using vqtest::Wire;

// flag 1, times 10 and 20, two vm hosts, one host, reqId "r1".
const Bytes kVxInfo = Wire().w(1).w(10).w(20).w(2).w(1).s("r1").s("vm1").s("vm2").s("h1").b;

vxInfo *newInfo() { return static_cast<vxInfo *>(calloc(1, sizeof(vxInfo))); }

TEST(VxInfo, CodesTheRecordFromVersion25) {
    vxInfo *info = newInfo();
    ASSERT_TRUE(decodeAt(kVxInfo, 25, xdr_vxInfo, info));
    EXPECT_EQ(info->flag, 1);
    EXPECT_EQ(info->provStartTime, 10);
    EXPECT_EQ(info->provEndTime, 20);
    EXPECT_STREQ(info->reqId, "r1");
    ASSERT_EQ(info->numVmHosts, 2);
    EXPECT_STREQ(info->vmHosts[1], "vm2");
    ASSERT_EQ(info->numHosts, 1);
    EXPECT_STREQ(info->hosts[0], "h1");
    vqtest::Encoded e = encodeAt(27, xdr_vxInfo, info);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(hexText(e.bytes), hexText(kVxInfo));
    // S("r1") + 92 + S per vm host + 4 + S per host: 8 + 92 + 2 * 12 + 4 + 8.
    EXPECT_EQ(xdrsize_vxInfo(info), 136u);
    EXPECT_EQ(xdrsize_vxInfo(nullptr), 0u);
    releaseAt(27, xdr_vxInfo, info);  // releases the record itself

    // A version-24 master sends nothing: no host lists, the rest untouched.
    info = newInfo();
    info->flag = 7;
    info->numVmHosts = 3;
    u_int pos = 99;
    ASSERT_TRUE(decodeAt(kVxInfo, 24, xdr_vxInfo, info, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(info->flag, 7);
    EXPECT_EQ(info->numVmHosts, 0);
    EXPECT_EQ(info->vmHosts, nullptr);
    EXPECT_EQ(info->numHosts, 0);
    freeVxInfo(info);
}

TEST(VxInfo, AFailedDecodeReleasesTheRecord) {
    // Each of these must fail; the sanitizer build checks that the record
    // and everything in it was released.
    std::vector<Bytes> bad = {
        Bytes(kVxInfo.begin(), kVxInfo.end() - 4),            // second list cut
        Bytes(kVxInfo.begin(), kVxInfo.begin() + 30),         // first list cut
        Wire().w(1).w(10).w(20).w(0x7fffffff).w(0).s("r").b,  // hosts it cannot carry
        Wire().w(1).w(10).w(20).w(0x7fffffff).w(0x7fffffff).s("r").b,
        Wire().w(1).w(10).w(20).w(0xffffffff).w(0).s("r").b,  // negative count
        Wire().w(1).w(10).b,
    };
    for (const Bytes &in : bad) EXPECT_FALSE(decodeAt(in, 27, xdr_vxInfo, newInfo()));
}

TEST(ProvisionReply, ActionsRequestsAndTheirFailures) {
    // The action's second enum travels after its third text.
    Wire action = Wire().w(1).w(2).w(3).w(4).s("t1").s("t2").s("t3").w(5).s("t4");
    Wire request = Wire().s("a").s("b").s("c").w(100).w(200).w(6).w(1).s("n1").w(1).elem(action);
    Bytes in = Wire().w(1).elem(request).w(2).s("x").s("y").b;
    vxProvisionReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_vxProvisionReply, &r));
    ASSERT_EQ(r.numRequests, 1);
    const vxProvisionInfoEnt &q = r.requests[0];
    EXPECT_STREQ(q.text3, "c");
    EXPECT_EQ(q.time2, 200);
    ASSERT_EQ(q.numActions, 1);
    EXPECT_EQ(q.actions[0].kind2, 5);
    EXPECT_STREQ(q.actions[0].text3, "t3");
    EXPECT_STREQ(q.actions[0].text4, "t4");
    ASSERT_EQ(r.numNames, 2);
    vqtest::Encoded e = encodeAt(27, xdr_vxProvisionReply, &r);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(hexText(e.bytes), hexText(in));
    // S of four texts + 24; all four null gives 56.
    EXPECT_EQ(xdrsize_vxProvisionItem(&q.actions[0]), 4 * 8 + 24u);
    vxActionInfoEnt blank{};
    EXPECT_EQ(xdrsize_vxProvisionItem(&blank), 56u);
    EXPECT_GE(xdrsize_vxProvisionReply(&r), e.bytes.size());
    releaseAt(27, xdr_vxProvisionReply, &r);
    EXPECT_EQ(r.requests, nullptr);

    // Failures leave an empty reply.
    std::vector<Bytes> bad = {
        Bytes(in.begin(), in.end() - 3),
        Wire().w(1).elem(Wire().s("a").s("b").s("c").w(1).w(2).w(3).w(0x7fffffff)).w(0).b,
        Wire().w(0x40000000).b,
    };
    for (const Bytes &b : bad) {
        vxProvisionReply f{};
        EXPECT_FALSE(decodeAt(b, 27, xdr_vxProvisionReply, &f));
        EXPECT_EQ(f.numRequests, 0);
        EXPECT_EQ(f.requests, nullptr);
        EXPECT_EQ(f.names, nullptr);
    }
}

TEST(ProvisionReply, ParameterDataHasItsSeventhTextFrom27) {
    Wire w = Wire().s("p1").s("p2");
    for (int i = 1; i <= 12; i++) w.w(static_cast<uint32_t>(i));
    w.s("p3").w(13).s("p4").w(14).s("p5").w(15).w(16).s("p6").w(17).w(18);
    Bytes v26 = w.b;
    Bytes v27 = vqtest::cat({v26, Wire().s("p7").b});
    vxParameterDataReply r{};
    u_int pos = 0;
    ASSERT_TRUE(decodeAt(v27, 26, xdr_vxParameterDataReply, &r, &pos));
    EXPECT_EQ(pos, v26.size());
    EXPECT_EQ(r.text7, nullptr);
    EXPECT_EQ(r.values17[1], 18);
    releaseAt(26, xdr_vxParameterDataReply, &r);
    ASSERT_TRUE(decodeAt(v27, 27, xdr_vxParameterDataReply, &r));
    EXPECT_STREQ(r.text7, "p7");
    EXPECT_EQ(r.value14, 14);
    vqtest::Encoded e = encodeAt(27, xdr_vxParameterDataReply, &r);
    EXPECT_EQ(hexText(e.bytes), hexText(v27));
    EXPECT_EQ(xdrsize_vxParameterDataReply(&r), 7 * 8 + 72u);
    releaseAt(27, xdr_vxParameterDataReply, &r);
}

Wire hostEntry() {
    Wire w = Wire().s("h1").s("h2").w(1).w(2).w(3).s("h3").s("h4").s("h5").w(4).w(5).w(6);
    for (int i = 6; i <= 12; i++) w.s("h" + std::to_string(i));
    // Two jobs, one name, third long, three times, fourth integer, then the
    // job words (job 1234 with index 5, and -1) and the name.
    w.w(2).w(1).w(7).w(100).w(200).w(300).w(8).w(1234).w(5).w(0xffffffff).w(0).s("n");
    return w;
}

TEST(HostDataReply, JobWordsAndTheTrailingInteger) {
    Bytes v25 = Wire().w(1).elem(hostEntry()).b;
    Bytes v26 = vqtest::cat({v25, Wire().w(9).b});
    vxHostDataReply r{};
    ASSERT_TRUE(decodeAt(v26, 25, xdr_vxHostDataReply, &r));
    EXPECT_EQ(r.last, -1);
    ASSERT_EQ(r.numHosts, 1);
    const vxHostDataEnt &h = r.hosts[0];
    EXPECT_STREQ(h.texts[11], "h12");
    EXPECT_EQ(h.long3, 7);
    EXPECT_EQ(h.time3, 300);
    ASSERT_EQ(h.numJobs, 2);
    EXPECT_EQ(h.jobIds[0], (int64_t{5} << 32) | 1234);
    EXPECT_EQ(h.jobIds[1], -1);
    EXPECT_STREQ(h.names[0], "n");
    releaseAt(25, xdr_vxHostDataReply, &r);
    ASSERT_TRUE(decodeAt(v26, 26, xdr_vxHostDataReply, &r));
    EXPECT_EQ(r.last, 9);
    vqtest::Encoded e = encodeAt(27, xdr_vxHostDataReply, &r);
    EXPECT_EQ(hexText(e.bytes), hexText(v26));
    // Texts h1-h9 of 8 and h10-h12 of 12, 2 jobs, 52, one name (8 + 4), 24;
    // then 4 + (entry + 4) + 4.
    EXPECT_EQ(xdrsize_vxHostDataEnt(&r.hosts[0]), 9 * 8 + 3 * 12 + 16 + 52 + 12 + 24u);
    EXPECT_EQ(xdrsize_vxHostDataReply(&r), xdrsize_vxHostDataEnt(&r.hosts[0]) + 12u);
    releaseAt(27, xdr_vxHostDataReply, &r);

    Bytes cut(v26.begin(), v26.end() - 10);
    vxHostDataReply f{};
    EXPECT_FALSE(decodeAt(cut, 26, xdr_vxHostDataReply, &f));
    EXPECT_EQ(f.hosts, nullptr);
}

TEST(TemplateReply, SecondNameListFromVersion25) {
    Wire t = Wire().w(3).s("t3").s("t2").w(1).s("t1").s("t4").s("t5").s("t6").s("t7").w(2).w(1).s("a");
    Bytes v24 = Wire().w(1).elem(t).b;
    Bytes v25 = Wire().w(1).elem(Wire(t).w(2).s("b").s("c")).b;
    vxTemplateDataReply r{};
    ASSERT_TRUE(decodeAt(v24, 24, xdr_vxTemplateDataReply, &r));
    ASSERT_EQ(r.numTemplates, 1);
    EXPECT_STREQ(r.templates[0].text1, "t1");
    EXPECT_STREQ(r.templates[0].text3, "t3");
    EXPECT_EQ(r.templates[0].numNames2, 0);
    EXPECT_EQ(r.templates[0].names2, nullptr);
    releaseAt(24, xdr_vxTemplateDataReply, &r);
    ASSERT_TRUE(decodeAt(v25, 25, xdr_vxTemplateDataReply, &r));
    ASSERT_EQ(r.templates[0].numNames2, 2);
    EXPECT_STREQ(r.templates[0].names2[1], "c");
    vqtest::Encoded e = encodeAt(27, xdr_vxTemplateDataReply, &r);
    EXPECT_EQ(hexText(e.bytes), hexText(v25));
    EXPECT_EQ(xdrsize_vxTemplateInfoEnt(&r.templates[0]), 7 * 8 + 16 + 12 + 4 + 24u);
    releaseAt(27, xdr_vxTemplateDataReply, &r);
    EXPECT_EQ(r.templates, nullptr);
}

}  // namespace
