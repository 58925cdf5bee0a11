// The job query reply headers against their wire tables written by hand.
#include "batch/jobmsg/msg_jobinfo_head.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batch/objmsg/msg_usergroup.h"
#include "tests/batch/jobmsg/codec_run.h"
#include "tests/support/child_output.h"
#include "tests/support/mem_growth.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::Wire;

// Two jobs (7, and 8 with index 3), one host, from version 11 one named list
// "east" of two hosts.
Bytes headWire(unsigned v) {
    Wire w;
    w.w(2).w(1).w(7).w(8).s("hostA");
    if (v >= 8) w.w(0).w(3);
    if (v >= 11) w.w(1).s("east").w(2).s("r1").s("r2");
    return w.b;
}

TEST(JobInfoHead, DecodesAndEncodesTheWireTable) {
    for (unsigned v : {7u, 10u, 11u, 27u}) {
        SCOPED_TRACE(v);
        jobInfoHead h{};
        ASSERT_TRUE(jmtest::dec(xdr_jobInfoHead, &h, headWire(v), v));
        ASSERT_EQ(h.numJobs, 2);
        EXPECT_EQ(h.jobIds[0], 7);
        EXPECT_EQ(h.jobIds[1], v >= 8 ? ((3LL << 32) | 8) : 8);
        EXPECT_STREQ(h.hostNames[0], "hostA");
        ASSERT_EQ(h.numNamedLists, v >= 11 ? 1 : 0);
        if (v >= 11) {
            EXPECT_STREQ(h.listNames[0], "east");
            ASSERT_EQ(h.listSizes[0], 2);
            EXPECT_STREQ(h.listEntries[0][1], "r2");
            EXPECT_EQ(jmtest::enc(xdr_jobInfoHead, &h, v), headWire(v));
        }
        jmtest::rel(xdr_jobInfoHead, &h);
    }
}

TEST(JobInfoHead, OldHeaderKeepsTheListsAndBuffersGrow) {
    jobInfoHead h{};
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoHead, &h, headWire(27)));
    // A version-10 header carries no lists: the previous ones stay.
    Bytes bigger = Wire().w(3).w(2).w(1).w(2).w(3).s("x").s("y").w(0).w(0).w(0).b;
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoHead, &h, bigger, 10));
    EXPECT_EQ(h.numJobs, 3);
    EXPECT_STREQ(h.hostNames[1], "y");
    ASSERT_EQ(h.numNamedLists, 1);
    EXPECT_STREQ(h.listNames[0], "east");
    jmtest::rel(xdr_jobInfoHead, &h);
}

TEST(JobInfoHead, RefusesBadCountsAndLongNames) {
    const Bytes bad[] = {
        Wire().w(0xffffffff).w(0).b,                   // negative job count
        Wire().w(100000).w(0).w(1).b,                  // more jobs than bytes
        Wire().w(0).w(1).s(std::string(256, 'h')).b,   // a host name past its buffer
        Wire().w(0).w(0).w(1).s("e").w(0x7fffffff).b,  // a list the bytes cannot hold
    };
    for (const Bytes &in : bad) {
        jobInfoHead h{};
        EXPECT_FALSE(jmtest::dec(xdr_jobInfoHead, &h, in));
        jmtest::rel(xdr_jobInfoHead, &h);
    }
    jobInfoHead ok{};
    EXPECT_TRUE(jmtest::dec(xdr_jobInfoHead, &ok, Wire().w(0).w(1).s(std::string(255, 'h')).w(0).b));
    jmtest::rel(xdr_jobInfoHead, &ok);
}

TEST(JobInfoHead, HostNamesCostWhatTheyHold) {
    // In a child, so that the peak size is this decode's: 1,000 names of
    // 30 characters, then a header of 4 MB that names 1,048,576 hosts with
    // empty names.
    const std::string out = vqtest::childOutput([] {
        std::string got;
        Wire named;
        named.w(0).w(1000);
        for (int i = 0; i < 1000; i++) named.s("host" + std::string(22, 'n') + std::to_string(1000 + i));
        jobInfoHead h{};
        if (!jmtest::dec(xdr_jobInfoHead, &h, named.w(0).b)) return std::string("named header refused");
        for (int i = 0; i < 1000; i++)
            if (h.hostNames[i] != "host" + std::string(22, 'n') + std::to_string(1000 + i)) got += "wrong name ";
        constexpr int kHosts = 1 << 20;
        Bytes empty = Wire().w(0).w(kHosts).b;
        empty.resize(empty.size() + 4u * kHosts + 4u);  // every name's length word 0, no lists
        const vqtest::MemGrowth growth;
        if (!jmtest::dec(xdr_jobInfoHead, &h, empty)) return got + "empty names refused";
        const long grown = growth.kb();
        if (h.numHosts != kHosts || h.hostNames[kHosts - 1][0] != '\0') got += "wrong empty names ";
        jmtest::rel(xdr_jobInfoHead, &h);
        return got + (grown < 32 * 1024 ? "bounded" : "grew by " + std::to_string(grown) + " kB");
    });
    EXPECT_EQ(out, "bounded");
}

TEST(JobInfoHead, ExtendedAndQueryWrappers) {
    // Head, a group reply of one group, the tail word; the tail may be absent.
    Bytes group = Wire().w(1).elem(Wire().s("hg1").s("hostA hostB").w(0).w(2).s("").w(0).w(0)).b;
    Bytes withTail = vqtest::cat({headWire(27), group, Wire().w(9).b});
    jobInfoHeadExt ext{};
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoHeadExt, &ext, withTail));
    EXPECT_EQ(ext.tailValue, 9);
    ASSERT_EQ(ext.groupReply->numGroups, 1);
    EXPECT_STREQ(ext.groupReply->groups[0].group, "hg1");
    jmtest::rel(xdr_jobInfoHeadExt, &ext);
    jobInfoHead4Query q{};
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoHead4Query, &q, headWire(27)));
    EXPECT_EQ(q.tailValue, 0);
    EXPECT_EQ(q.head->numJobs, 2);
    jmtest::rel(xdr_jobInfoHead4Query, &q);
}

TEST(JobInfoHead, SizeAllowances) {
    int64_t ids[3] = {1, 2, 3};
    jobInfoHead three{3, ids, 0, nullptr, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(xdrsize_jobInfoHead(&three), 88u);
    EXPECT_EQ(xdrsize_jobInfoHead(nullptr), ~0u);
    // 20 + 100, name "hg1" 4 + 4, members "a b" 4 + 4, no administrators 8.
    groupInfoEnt g{};
    g.group = const_cast<char *>("hg1");
    g.memberList = const_cast<char *>("a b");
    groupInfoReply one{1, &g};
    EXPECT_EQ(sizeofGroupInfoReply(&one), 144u);
}

}  // namespace
