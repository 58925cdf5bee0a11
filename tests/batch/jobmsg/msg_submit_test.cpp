// The submission request: the field table written out by hand at the
// protocol versions where fields appear, long values in the id-keyed set,
// transfer entries, the modification and pack forms, and the checks of
// what a peer's set may hold.
#include "batch/jobmsg/msg_submit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_generic.h"
#include "tests/batch/jobmsg/submit_wire.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::header;
using vqtest::Wire;

using jmtest::block;
using jmtest::Fields;
using jmtest::Set;
using jmtest::submitWire;

// A request record with its buffers and every text set, released at the end.
struct Req {
    submitReq r{};
    Req() {
        EXPECT_EQ(allocSubmitReqBuffers_(&r), 0);
        for (char **f : {&r.jobName,        &r.queue,       &r.resReq,         &r.dependCond,
                         &r.timeEvent,      &r.command,     &r.preExecCmd,     &r.mailUser,
                         &r.projectName,    &r.loginShell,  &r.schedHostType,  &r.userGroup,
                         &r.exceptList,     &r.rsvId,       &r.extsched,       &r.warningAction,
                         &r.jobGroup,       &r.sla,         &r.licenseProject, &r.app,
                         &r.apsString,      &r.postExecCmd, &r.requeueEValues, &r.notifyCmd,
                         &r.jobDescription, &r.flow_id,     &r.subcwd,         &r.outdir,
                         &r.vcTmpls,        &r.vcVmActions})
            *f = strdup("");
        for (int &l : r.rLimits) l = -1;
    }
    ~Req() {
        VQDHeader h = header(27);
        vqtest::release([&](XDR *x) { return xdr_submitReq(x, &r, &h); });
        freeSubmitReqTransfers_(&r);
        freeSubmitReqBuffers_(&r);
    }
    static void set(char **field, const std::string &v) {
        free(*field);
        *field = strdup(v.c_str());
    }
    static void put(char *buf, const std::string &v) { snprintf(buf, SUBMITREQ_BUF_LEN, "%s", v.c_str()); }
};

// The request that submitWire(27, Fields{}) describes.
void fill(Req &q) {
    submitReq &r = q.r;
    r.options = 0x10;
    Req::set(&r.queue, "normal");
    Req::set(&r.jobName, "j1");
    Req::set(&r.command, "sleep 1");
    Req::set(&r.preExecCmd, "pre");
    Req::put(r.fromHost, "hA");
    Req::put(r.cwd, "/home/u");
    Req::put(r.subHomeDir, "/home/u");
    r.numProcessors = 2;
    r.maxNumProcessors = 4;
    r.submitTime = 1000;
    r.umask = 022;
    Req::set(&r.mailUser, "mail");
    Req::set(&r.projectName, "proj");
    r.userPriority = -1;
    Req::set(&r.rsvId, "rsv1");
    Req::set(&r.jobGroup, "/grp");
    r.warningTimePeriod = -1;
    static char jf[] = "#!/bin/sh\n";
    r.jobFileData = lenData{10, strdup(jf)};
    Req::set(&r.app, "app1");
    Req::set(&r.postExecCmd, "post");
    r.runtimeEstimation = 60;
    Req::set(&r.requeueEValues, "3");
    r.migThreshold = 5;
    Req::set(&r.notifyCmd, "notify");
    r.options4 = 0x200;
    r.numAskedClusters = 1;
    r.askedClusters = static_cast<char **>(calloc(1, sizeof(char *)));
    r.askedClusters[0] = strdup("c1");
    Req::set(&r.flow_id, "flow");
    Req::set(&r.subcwd, "/sub");
    Req::set(&r.outdir, "/out");
    r.network = networkReq{7, 1, 1, strdup("mpi")};
}

Bytes encodeReq(submitReq *r, bool *ok = nullptr, unsigned version = 27) {
    VQDHeader h = header(version);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return xdr_submitReq(x, r, &h); }, 65536);
    if (ok != nullptr) *ok = e.ok;
    return e.bytes;
}

bool decodeReq(submitReq *r, const Bytes &in, unsigned version) {
    VQDHeader h = header(version);
    return vqtest::decode(in, [&](XDR *x) { return xdr_submitReq(x, r, &h); });
}

TEST(SubmitReq, EncodesTheFieldTableAtVersion27) {
    Req q;
    fill(q);
    bool ok = false;
    EXPECT_EQ(encodeReq(&q.r, &ok), submitWire(27, Fields{}));
    EXPECT_TRUE(ok);
    // The peer version setting between 1 and 20 puts chkpntDir first.
    setHbdClientHdrVersion(20);
    EXPECT_EQ(encodeReq(&q.r), submitWire(27, Fields{}, true));
    setHbdClientHdrVersion(-1);
}

TEST(SubmitReq, DecodesEachVersionWithItsDefaults) {
    struct Case {
        unsigned version;
        const char *mailUser;
        int maxProc;
        int userPriority;
        const char *jobGroup;
        const char *app;
        const char *notifyCmd;
        int migThreshold;
        int options4;
        int numClusters;
        const char *subcwd;
        int network;
    };
    const Case cases[] = {
        {3, "mail", 2, -1, "", "", "", -1, 0, 0, "/home/u", 0},
        {5, "mail", 4, -1, "", "", "", -1, 0, 0, "/home/u", 0},
        {8, "mail", 4, -1, "", "", "", -1, 0, 0, "/home/u", 0},
        {13, "mail", 4, -1, "/grp", "", "", -1, 0, 0, "/home/u", 0},
        {17, "mail", 4, -1, "/grp", "app1", "", -1, 0, 0, "/home/u", 0},
        {20, "mail", 4, -1, "/grp", "app1", "", 5, 0, 0, "/home/u", 0},
        {21, "mail", 4, -1, "/grp", "app1", "notify", 5, 0, 0, "/home/u", 0},
        {25, "mail", 4, -1, "/grp", "app1", "notify", 5, 0x200, 0, "/home/u", 0},
        {26, "mail", 4, -1, "/grp", "app1", "notify", 5, 0x200, 1, "/sub", 0},
        {27, "mail", 4, -1, "/grp", "app1", "notify", 5, 0x200, 1, "/sub", 7},
    };
    for (const Case &c : cases) {
        Fields f;
        f.options3 = SUB3_RESIZE_NOTIFY | SUB3_JOB_DESCRIPTION;
        f.set = {{24, "described"}};
        Req q;
        ASSERT_TRUE(decodeReq(&q.r, submitWire(c.version, f, c.version < 21), c.version)) << c.version;
        const submitReq &r = q.r;
        EXPECT_STREQ(r.queue, "normal") << c.version;
        EXPECT_STREQ(r.cwd, "/home/u") << c.version;
        EXPECT_STREQ(r.subHomeDir, "/home/u") << c.version;
        EXPECT_STREQ(r.mailUser, c.mailUser) << c.version;
        EXPECT_EQ(r.maxNumProcessors, c.maxProc) << c.version;
        EXPECT_EQ(r.userPriority, c.userPriority) << c.version;
        EXPECT_STREQ(r.jobGroup, c.jobGroup) << c.version;
        EXPECT_STREQ(r.app, c.app) << c.version;
        EXPECT_STREQ(r.notifyCmd, c.notifyCmd) << c.version;
        EXPECT_EQ(r.migThreshold, c.migThreshold) << c.version;
        EXPECT_EQ(r.options4, c.options4) << c.version;
        EXPECT_EQ(r.numAskedClusters, c.numClusters) << c.version;
        EXPECT_STREQ(r.subcwd, c.subcwd) << c.version;
        EXPECT_EQ(r.network.options, c.network) << c.version;
        EXPECT_EQ(r.network.protocols == nullptr, c.version < 27) << c.version;
        // The resize notification bit needs notifyCmd (21), the description
        // bit and text the set's entry 24 (23).
        EXPECT_EQ((r.options3 & SUB3_RESIZE_NOTIFY) != 0, c.version >= 21) << c.version;
        EXPECT_EQ((r.options3 & SUB3_JOB_DESCRIPTION) != 0, c.version >= 23) << c.version;
        EXPECT_STREQ(r.jobDescription, c.version >= 23 ? "described" : "") << c.version;
        EXPECT_STREQ(r.requeueEValues, c.version >= 20 ? "3" : "") << c.version;
        EXPECT_EQ(r.jobFileData.len, c.version >= 17 ? 10 : 0) << c.version;
    }
}

TEST(SubmitReq, LongValuesTravelInTheSet) {
    const std::string name300(300, 'n');
    Req q;
    fill(q);
    Req::set(&q.r.jobName, name300);
    Req::set(&q.r.userGroup, std::string(60, 'g'));
    Fields f;
    f.jobName = "";
    f.userGroup = "";
    f.set = {{11, name300}, {23, std::string(60, 'g')}, {24, ""}};
    EXPECT_EQ(encodeReq(&q.r), submitWire(27, f));

    Req::set(&q.r.userGroup, std::string(59, 'g'));
    f.userGroup = std::string(59, 'g');
    f.set = {{11, name300}, {24, ""}};
    const Bytes v27 = submitWire(27, f);
    EXPECT_EQ(encodeReq(&q.r), v27);

    Req back;
    ASSERT_TRUE(decodeReq(&back.r, v27, 27));
    EXPECT_EQ(back.r.jobName, name300);
    ASSERT_TRUE(decodeReq(&back.r, submitWire(17, f), 17));
    EXPECT_EQ(back.r.jobName, name300);
    // An encoder at version 16 codes no set (nor the other fields both sides
    // code from 17 on): the long name is lost, the rest goes out.
    bool ok = false;
    const Bytes enc16 = encodeReq(&q.r, &ok, 16);
    EXPECT_TRUE(ok);
    EXPECT_EQ(enc16, submitWire(27, f, false, 16));
    // Version 16 carries no set: the name arrives empty.
    ASSERT_TRUE(decodeReq(&back.r, submitWire(16, f), 16));
    EXPECT_STREQ(back.r.jobName, "");

    // Buffer fields from the set get a buffer of their own.
    const std::string cwd400 = "/" + std::string(399, 'c');
    f.cwd = "";
    f.set = {{4, cwd400}, {22, "/ck/" + std::string(3000, 'k')}, {24, ""}};
    ASSERT_TRUE(decodeReq(&back.r, submitWire(27, f), 27));
    EXPECT_EQ(back.r.cwd, cwd400);
    EXPECT_EQ(strlen(back.r.chkpntDir), 3004u);
    // Decoding again into the same record reuses those buffers.
    ASSERT_TRUE(decodeReq(&back.r, submitWire(27, Fields{}), 27));
    EXPECT_STREQ(back.r.cwd, "/home/u");
}

TEST(SubmitReq, SetLimitsAndBadEntries) {
    // jobDescription (24) plus 30 extension pairs: 31 entries cannot go out.
    Req q;
    fill(q);
    for (int i = 0; i < 30; i++) add_pair2submit_ext(&q.r.submitExt, 2000 + i, "v");
    bool ok = true;
    encodeReq(&q.r, &ok);
    EXPECT_FALSE(ok);
    remove_pairFromSubmit_ext(&q.r.submitExt, 2000);
    encodeReq(&q.r, &ok);
    EXPECT_TRUE(ok);

    struct Case {
        const char *what;
        Set set;
        bool ok;
    };
    const Case cases[] = {
        {"transfer index beyond the list", {{8, "3 /x"}}, false},
        {"negative transfer index", {{9, "-1 /x"}}, false},
        {"transfer text without a name", {{8, "1"}}, false},
        {"over-long transfer name", {{8, "0 /" + std::string(4095, 'x')}}, false},
        {"over-long checkpoint directory", {{22, "/" + std::string(4095, 'x')}}, false},
        {"unknown id dropped", {{5, "x"}, {24, ""}}, true},
    };
    for (const Case &c : cases) {
        Fields f;
        f.set = c.set;
        Req back;
        vqberrno = 0;
        EXPECT_EQ(decodeReq(&back.r, submitWire(27, f), 27), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(vqberrno, 61) << c.what;
        }
    }
    // 31 entries on the wire are refused.
    Fields f;
    f.set.assign(31, {5, "x"});
    Req back;
    EXPECT_FALSE(decodeReq(&back.r, submitWire(27, f), 27));
}

TEST(SubmitReq, LimitCountsAndTransfers) {
    Fields f;
    f.limits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    Req back;
    ASSERT_TRUE(decodeReq(&back.r, submitWire(27, f), 27));
    EXPECT_EQ(back.r.rLimits[11], 12);
    f.limits = {1, 2, 3};
    ASSERT_TRUE(decodeReq(&back.r, submitWire(27, f), 27));
    EXPECT_EQ(back.r.rLimits[2], 3);
    EXPECT_EQ(back.r.rLimits[3], -1);
    EXPECT_EQ(back.r.rLimits[11], -1);
    f.limits = {};
    ASSERT_TRUE(decodeReq(&back.r, submitWire(27, f), 27));
    EXPECT_EQ(back.r.rLimits[0], -1);

    // A long submission-side name at index 0 travels in the request's set;
    // entries 8 and 9 of the request's set name entries by index.
    const std::string long300 = "/" + std::string(299, 'f');
    Req q;
    fill(q);
    q.r.nxf = 3;
    q.r.xf = static_cast<xFile *>(calloc(3, sizeof(xFile)));
    q.r.xf[0] = {strdup(long300.c_str()), strdup("e0"), XF_OP_SUB2EXEC};
    q.r.xf[1] = {strdup("s1"), strdup("e1"), XF_OP_BOTH};
    q.r.xf[2] = {strdup("s2"), strdup("e2"), XF_OP_EXEC2SUB_APPEND};
    Fields t;
    t.xf = {Wire().s("").s("e0").w(1).w(0).b, Wire().s("s1").s("e1").w(3).w(0).b,
            Wire().s("s2").s("e2").w(10).w(0).b};
    t.set = {{8, "0 " + long300}, {24, ""}};
    const Bytes want = submitWire(27, t);
    EXPECT_EQ(encodeReq(&q.r), want);

    ASSERT_TRUE(decodeReq(&back.r, want, 27));
    ASSERT_EQ(back.r.nxf, 3);
    EXPECT_EQ(back.r.xf[0].subFn, long300);
    EXPECT_STREQ(back.r.xf[2].execFn, "e2");
    freeSubmitReqTransfers_(&back.r);
    t.set = {{9, "2 /new/path"}, {5, "dropped"}, {1007, "ext"}, {1010, "ten"}};
    ASSERT_TRUE(decodeReq(&back.r, submitWire(27, t), 27));
    EXPECT_STREQ(back.r.xf[2].execFn, "/new/path");
    EXPECT_STREQ(get_pairFromSubmit_ext(back.r.submitExt, 1007), "ext");
    EXPECT_STREQ(get_pairFromSubmit_ext(back.r.submitExt, 1010), "ten");
    EXPECT_EQ(get_pairFromSubmit_ext(back.r.submitExt, 5), nullptr);
}

TEST(SubmitReq, EachDecodedRecordOwnsItsLists) {
    Fields a;
    a.askedHosts = {"h1", "h2"};
    Fields b;
    b.askedHosts = {"h9"};
    const Bytes pack = Wire().w(2).elem(submitWire(27, a)).elem(submitWire(27, b)).b;
    VQDHeader h = header(27);
    auto *p = static_cast<packSubmitReq *>(calloc(1, sizeof(packSubmitReq)));
    ASSERT_TRUE(vqtest::decode(pack, [&](XDR *x) { return xdr_packSubmitReq(x, p, &h); }));
    ASSERT_EQ(p->numReqs, 2);
    ASSERT_EQ(p->reqs[0]->numAskedHosts, 2);
    EXPECT_STREQ(p->reqs[0]->askedHosts[1], "h2");  // still alive after the second element
    EXPECT_STREQ(p->reqs[1]->askedHosts[0], "h9");
    EXPECT_STREQ(p->reqs[1]->askedClusters[0], "c1");
    freePackSubmitReqRecords_(p, &h);
    free(p);

    // A pack whose second element is cut short leaves nothing behind.
    Bytes cut = Wire().w(2).elem(submitWire(27, a)).w(400).w(0).b;
    p = static_cast<packSubmitReq *>(calloc(1, sizeof(packSubmitReq)));
    EXPECT_FALSE(vqtest::decode(cut, [&](XDR *x) { return xdr_packSubmitReq(x, p, &h); }));
    EXPECT_EQ(p->reqs, nullptr);
    free(p);
}

TEST(SubmitReq, ModificationAndShortForms) {
    Fields f;
    const Bytes inner = submitWire(5, f);
    modifyReq m{};
    ASSERT_EQ(allocSubmitReqBuffers_(&m.submitReq), 0);
    VQDHeader v5 = header(5);
    ASSERT_TRUE(
        vqtest::decode(Wire().w(77).w(0x4).elem(inner).b, [&](XDR *x) { return xdr_modifyReq(x, &m, &v5); }));
    EXPECT_STREQ(m.jobIdStr, "77");
    EXPECT_EQ(m.jobId, 77);
    EXPECT_EQ(m.delOptions, 4);
    VQDHeader v27 = header(27);
    const Bytes full = Wire().w(77).w(0x4).elem(submitWire(27, f)).s("77[2]").w(8).w(2).w(16).w(32).b;
    ASSERT_TRUE(vqtest::decode(full, [&](XDR *x) { return xdr_modifyReq(x, &m, &v27); }));
    EXPECT_EQ(m.jobId, (int64_t{2} << 32) | 77);
    EXPECT_STREQ(m.jobIdStr, "77[2]");
    EXPECT_EQ(m.delOptions2, 8);
    EXPECT_EQ(m.delOptions4, 32);
    vqtest::release([&](XDR *x) { return xdr_modifyReq(x, &m, &v27); });
    freeSubmitReqTransfers_(&m.submitReq);
    freeSubmitReqBuffers_(&m.submitReq);

    submitReq s{};
    s.jobName = strdup("j");
    s.queue = strdup("q");
    s.fromHost = strdup("h");
    s.submitTime = 5;
    const Bytes shortWire = Wire().s("j").s("q").s("h").w(5).b;
    EXPECT_EQ(vqtest::encode([&](XDR *x) { return xdr_submitReq_short(x, &s); }).bytes, shortWire);
    ASSERT_TRUE(vqtest::decode(shortWire, [&](XDR *x) { return xdr_submitReq_short(x, &s); }));
    vqtest::release([&](XDR *x) { return xdr_submitReq_short(x, &s); });
    EXPECT_EQ(s.fromHost, nullptr);
}

TEST(SubmitReq, SizeRoutines) {
    Req q;
    EXPECT_EQ(xdrIdVarStrSubSize(&q.r), 968);
    Req::put(q.r.cwd, std::string(254, 'c'));
    EXPECT_EQ(xdrIdVarStrSubSize(&q.r), 968);
    free(q.r.inFile);
    q.r.inFile = strdup(std::string(300, 'i').c_str());
    EXPECT_EQ(xdrIdVarStrSubSize(&q.r), 968 + 308);

    EXPECT_EQ(xdrsize_submit_ext(nullptr), 0);
    submit_ext *ext = nullptr;
    add_pair2submit_ext(&ext, 1007, "abcde");
    add_pair2submit_ext(&ext, 1008, "");
    EXPECT_EQ(xdrsize_submit_ext(ext), ((4 + 12 + 4 + 8) & ~3) + 4);
    freeSubmitExt(&ext);
}

}  // namespace
