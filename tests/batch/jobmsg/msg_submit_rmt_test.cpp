// The forwarded submission form: its field table written out by hand at the
// versions where fields appear, the two commands in place or in the sets,
// the fields gated by option bits, and what a decode keeps of the sets.
#include "batch/jobmsg/msg_submit_rmt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "batch/core/submit_ext.h"
#include "tests/batch/jobmsg/submit_wire.h"
#include "tests/support/xdr_bytes.h"

namespace {

using jmtest::block;
using jmtest::Set;
using vqtest::Bytes;
using vqtest::header;
using vqtest::Wire;

// The values as they travel.
struct RmtFields {
    std::string jobName = "j1", inFile, preExec = "pre", chkpntDir = "/ck", cwd = "/home/u", post = "post";
    int32_t options3 = SUB3_APP | SUB3_POST_EXEC | SUB3_RUNTIME_EST | SUB3_MIG_THRESHOLD;
    int32_t nxf = 0;
    std::vector<Bytes> xf;
    Set set = {{24, "desc"}};
    Set second;
};

// The form's field table, written out for a message of version v. `both` is
// the version that decides the fields both sides code only from their version
// on (a decoder's view: v; an encoder's: v is 27, both the header's).
Bytes rmtWire(unsigned v, const RmtFields &f, unsigned both = 0) {
    if (both == 0) both = v;
    Wire w;
    // 1-14
    w.w(0x10).s("normal").s("").w(2).s("hA").s("").s(f.jobName).s("sleep 1").s("");
    w.s(f.inFile).s("").s("").s(f.preExec).s("");
    // 15-16: no asked hosts, twelve limits
    w.w(0).w(12);
    for (int i = 0; i < 12; i++) w.w(static_cast<uint32_t>(-1));
    // 17-23
    w.w(1000).w(0).w(0).w(022).w(0).w(0).w(0);
    // 24-28: chkpntDir before subHomeDir, cwd, transfers, no AFS tokens
    w.s(f.chkpntDir).s("/home/u").s(f.cwd).w(static_cast<uint32_t>(f.xf.size()));
    for (const Bytes &e : f.xf) w.elem(e);
    w.w(0);
    if (v >= 3) w.s("mail").s("proj");
    if (v >= 4) w.w(0).w(4).s("").s("");
    if (v >= 5) w.s("").s("ug").s("").w(0);
    if (both >= 8) w.s("").s("");
    if (v >= 8) w.w(static_cast<uint32_t>(-1));
    if (v >= 11) w.s("rsv1");
    // Extension part.
    if (v >= 13) w.s("ext").s("warn").w(30);
    if (v >= 14) w.s("lp");
    if (v >= 17) {
        w.w(static_cast<uint32_t>(f.options3));
        if (f.options3 & SUB3_APP) w.s("app1");
    }
    if (both >= 17) {
        w.w(static_cast<uint32_t>(f.set.size()));
        for (const auto &[id, text] : f.set) w.w(static_cast<uint32_t>(id)).s(text);
    }
    if (v >= 19) {
        if (f.options3 & SUB3_POST_EXEC) w.s(f.post);
        if (f.options3 & SUB3_RUNTIME_EST) w.w(60);
    }
    if (v >= 20) {
        w.s("3").w(0).w(0);
        if (f.options3 & SUB3_MIG_THRESHOLD) w.w(5);
    }
    if (both >= 21) {
        w.w(static_cast<uint32_t>(f.second.size()));
        for (const auto &[id, text] : f.second) w.w(static_cast<uint32_t>(id)).s(text);
    }
    if (v >= 21) w.s("notify");
    if (v >= 25) w.w(0x200);
    if (both >= 26) w.add(block(""));
    if (v >= 26) w.s("/sub").s("/out").s("").s("");
    if (v >= 27) w.w(7).w(1).w(1).s("mpi");
    return w.b;
}

struct Rec {
    submitReq r{};
    Rec() {
        EXPECT_EQ(allocSubmitReq4RmtBuffers_(&r), 0);
        for (char **f :
             {&r.queue,      &r.resReq,         &r.dependCond,     &r.jobName,       &r.command,
              &r.mailUser,   &r.projectName,    &r.loginShell,     &r.schedHostType, &r.timeEvent,
              &r.userGroup,  &r.exceptList,     &r.rsvId,          &r.jobGroup,      &r.sla,
              &r.extsched,   &r.warningAction,  &r.licenseProject, &r.app,           &r.requeueEValues,
              &r.notifyCmd,  &r.jobDescription, &r.subcwd,         &r.outdir,        &r.vcTmpls,
              &r.vcVmActions})
            *f = strdup("");
    }
    ~Rec() {
        VQDHeader h = header(27);
        vqtest::release([&](XDR *x) { return xdr_submitReq4Rmt(x, &r, &h); });
        freeSubmitReqTransfers_(&r);
        freeSubmitReq4RmtBuffers_(&r);
    }
    static void set(char **field, const std::string &v) {
        free(*field);
        *field = strdup(v.c_str());
    }
    static void put(char *buf, const std::string &v, size_t room = SUBMITREQ_BUF_LEN) {
        snprintf(buf, room, "%s", v.c_str());
    }
};

// The record rmtWire(v, RmtFields{}) describes, with fields that do not
// travel in this form set as well.
void fill(Rec &q) {
    submitReq &r = q.r;
    r.options = 0x10;
    Rec::set(&r.queue, "normal");
    Rec::set(&r.resReq, "");
    Rec::set(&r.dependCond, "");
    Rec::set(&r.jobName, "j1");
    Rec::set(&r.command, "sleep 1");
    Rec::put(r.preExecCmd, "pre", SUBMITRMT_EXEC_BUF_LEN);
    Rec::put(r.postExecCmd, "post", SUBMITRMT_EXEC_BUF_LEN);
    Rec::put(r.fromHost, "hA");
    Rec::put(r.chkpntDir, "/ck");
    Rec::put(r.cwd, "/home/u");
    Rec::put(r.subHomeDir, "/home/u");
    for (int &l : r.rLimits) l = -1;
    r.numProcessors = 2;
    r.maxNumProcessors = 4;
    r.submitTime = 1000;
    r.umask = 022;
    Rec::set(&r.mailUser, "mail");
    Rec::set(&r.projectName, "proj");
    Rec::set(&r.userGroup, "ug");
    r.userPriority = -1;
    Rec::set(&r.rsvId, "rsv1");
    Rec::set(&r.jobGroup, "/grp");  // does not travel
    Rec::set(&r.sla, "sla1");       // does not travel
    Rec::set(&r.extsched, "ext");
    Rec::set(&r.warningAction, "warn");
    r.warningTimePeriod = 30;
    Rec::set(&r.licenseProject, "lp");
    r.options3 = SUB3_APP | SUB3_POST_EXEC | SUB3_RUNTIME_EST | SUB3_MIG_THRESHOLD;
    Rec::set(&r.app, "app1");
    Rec::set(&r.jobDescription, "desc");
    r.runtimeEstimation = 60;
    Rec::set(&r.requeueEValues, "3");
    r.migThreshold = 5;
    Rec::set(&r.notifyCmd, "notify");
    r.options4 = 0x200;
    Rec::set(&r.subcwd, "/sub");
    Rec::set(&r.outdir, "/out");
    r.network = networkReq{7, 1, 1, strdup("mpi")};
}

Bytes encodeRmt(submitReq *r, unsigned version = 27, bool *ok = nullptr) {
    VQDHeader h = header(version);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return xdr_submitReq4Rmt(x, r, &h); }, 65536);
    if (ok != nullptr) *ok = e.ok;
    return e.bytes;
}

bool decodeRmt(submitReq *r, const Bytes &in, unsigned version) {
    VQDHeader h = header(version);
    return vqtest::decode(in, [&](XDR *x) { return xdr_submitReq4Rmt(x, r, &h); });
}

TEST(SubmitReq4Rmt, EncodesTheFieldTable) {
    Rec q;
    fill(q);
    submit_ext *ext = nullptr;
    add_pair2submit_ext(&ext, 1010, "x");
    q.r.submitExt = ext;
    RmtFields f;
    f.set = {{24, "desc"}, {1010, "x"}};
    bool ok = false;
    EXPECT_EQ(encodeRmt(&q.r, 27, &ok), rmtWire(27, f));
    EXPECT_TRUE(ok);
    // Without the option bits, app, the post-execution command, the run time
    // estimate and the migration threshold are not sent.
    q.r.options3 = 0;
    f.options3 = 0;
    EXPECT_EQ(encodeRmt(&q.r), rmtWire(27, f));
    // Encoders write every field of a later version, but not the fields
    // both sides code from their version: below 23 no description entry
    // joins the set; below 17 there is none, below 21 no second set.
    f.set = {};
    EXPECT_EQ(encodeRmt(&q.r, 20), rmtWire(27, f, 20));
    EXPECT_EQ(encodeRmt(&q.r, 12), rmtWire(27, f, 12));
}

TEST(SubmitReq4Rmt, LongCommandsTravelInTheSets) {
    Rec q;
    fill(q);
    const std::string longPre(600, 'p'), longPost(512, 'q'), longIn(300, 'i');
    Rec::put(q.r.preExecCmd, longPre, SUBMITRMT_EXEC_BUF_LEN);
    Rec::put(q.r.postExecCmd, longPost, SUBMITRMT_EXEC_BUF_LEN);
    Rec::put(q.r.inFile, std::string(255, 'i'));
    RmtFields f;
    f.preExec = "";
    f.post = "";
    f.inFile = std::string(255, 'i');
    f.set = {{16, std::string(512, 'p')}, {24, "desc"}};
    f.second = {{15, longPost}};
    // A 600-character command is cut to the buffer's 512 by the fill above.
    EXPECT_EQ(encodeRmt(&q.r), rmtWire(27, f));
    // 400 characters stay in place.
    Rec::put(q.r.preExecCmd, std::string(400, 'p'), SUBMITRMT_EXEC_BUF_LEN);
    f.preExec = std::string(400, 'p');
    f.set = {{24, "desc"}};
    EXPECT_EQ(encodeRmt(&q.r), rmtWire(27, f));

    // Decoding: the set entries replace their buffers and texts.
    f.preExec = "";
    f.inFile = "";
    f.jobName = "";
    f.set = {{16, longPre},  {1, longIn},    {11, "long job"}, {24, "desc"},
             {1007, "kept"}, {1010, "gone"}, {23, "ug2"}};
    Rec d;
    ASSERT_TRUE(decodeRmt(&d.r, rmtWire(27, f), 27));
    EXPECT_EQ(std::string(d.r.preExecCmd), longPre);
    EXPECT_EQ(std::string(d.r.postExecCmd), longPost);
    EXPECT_EQ(std::string(d.r.inFile), longIn);
    EXPECT_STREQ(d.r.jobName, "long job");
    EXPECT_STREQ(d.r.userGroup, "ug");
    EXPECT_STREQ(d.r.jobDescription, "desc");
    ASSERT_NE(d.r.submitExt, nullptr);
    ASSERT_EQ(d.r.submitExt->count, 1);
    EXPECT_EQ(d.r.submitExt->keys[0], 1007);
    // A version-20 decoder reads the post-execution command but no second
    // set: a long one arrives empty.
    Rec old;
    f.set = {};
    ASSERT_TRUE(decodeRmt(&old.r, rmtWire(20, f), 20));
    EXPECT_STREQ(old.r.postExecCmd, "");
    EXPECT_STREQ(old.r.preExecCmd, "");
    EXPECT_STREQ(old.r.jobDescription, "");
}

TEST(SubmitReq4Rmt, DecodesEachVersionWithItsDefaults) {
    struct Case {
        unsigned version;
        const char *extsched;
        int warningTimePeriod;
        int options3;
        const char *app;
        const char *post;
        int runtime;
        int migThreshold;
        const char *notifyCmd;
        const char *subcwd;
    };
    const int all = SUB3_APP | SUB3_POST_EXEC | SUB3_RUNTIME_EST | SUB3_MIG_THRESHOLD;
    const Case cases[] = {
        {12, "", -1, 0, "", "", -1, -1, "", "/home/u"},
        {13, "ext", 30, 0, "", "", -1, -1, "", "/home/u"},
        {17, "ext", 30, all, "app1", "", -1, -1, "", "/home/u"},
        {19, "ext", 30, all, "app1", "post", 60, -1, "", "/home/u"},
        {20, "ext", 30, all, "app1", "post", 60, 5, "", "/home/u"},
        {27, "ext", 30, all, "app1", "post", 60, 5, "notify", "/sub"},
    };
    for (const Case &c : cases) {
        RmtFields f;
        f.set = {};
        Rec q;
        // A job group from an earlier decode is not kept.
        Rec::set(&q.r.jobGroup, "/old");
        ASSERT_TRUE(decodeRmt(&q.r, rmtWire(c.version, f), c.version)) << c.version;
        const submitReq &r = q.r;
        EXPECT_STREQ(r.queue, "normal") << c.version;
        EXPECT_STREQ(r.chkpntDir, "/ck") << c.version;
        EXPECT_STREQ(r.subHomeDir, "/home/u") << c.version;
        EXPECT_STREQ(r.rsvId, "rsv1") << c.version;
        EXPECT_STREQ(r.extsched, c.extsched) << c.version;
        EXPECT_EQ(r.warningTimePeriod, c.warningTimePeriod) << c.version;
        EXPECT_EQ(r.options3, c.options3) << c.version;
        EXPECT_STREQ(r.app, c.app) << c.version;
        EXPECT_STREQ(r.postExecCmd, c.post) << c.version;
        EXPECT_EQ(r.runtimeEstimation, c.runtime) << c.version;
        EXPECT_EQ(r.migThreshold, c.migThreshold) << c.version;
        EXPECT_STREQ(r.notifyCmd, c.notifyCmd) << c.version;
        EXPECT_STREQ(r.subcwd, c.subcwd) << c.version;
        EXPECT_STREQ(r.jobGroup, "") << c.version;
        EXPECT_STREQ(r.sla, "") << c.version;
        EXPECT_EQ(r.options2 & SUB2_JOB_GROUP, 0) << c.version;
        EXPECT_EQ(r.apsString, nullptr) << c.version;
        EXPECT_EQ(r.numAskedClusters, 0) << c.version;
    }
}

TEST(SubmitReq4Rmt, BadSetEntriesAndCutMessages) {
    RmtFields f;
    // Transfer name for entry 3 of a request with one transfer entry.
    f.xf = {Wire().s("a").s("b").w(1).w(0).b};
    f.set = {{8, "3 name"}};
    Rec q;
    EXPECT_FALSE(decodeRmt(&q.r, rmtWire(27, f), 27));
    EXPECT_EQ(q.r.nxf, 0);
    EXPECT_EQ(q.r.xf, nullptr);
    // Entry 0 is taken.
    f.set = {{8, "0 long-name"}};
    ASSERT_TRUE(decodeRmt(&q.r, rmtWire(27, f), 27));
    ASSERT_EQ(q.r.nxf, 1);
    EXPECT_STREQ(q.r.xf[0].subFn, "long-name");
    // A message cut anywhere fails and leaves no list behind.
    Bytes full = rmtWire(27, f);
    for (size_t cut : {size_t{8}, size_t{140}, full.size() / 2, full.size() - 4}) {
        Rec c;
        EXPECT_FALSE(decodeRmt(&c.r, Bytes(full.begin(), full.begin() + static_cast<long>(cut)), 27)) << cut;
        EXPECT_EQ(c.r.askedHosts, nullptr) << cut;
        EXPECT_EQ(c.r.xf, nullptr) << cut;
    }
}

}  // namespace

namespace {

TEST(SubmitReq4Rmt, FailingEncodeReleasesTheSet) {
    // A long input file joins the set; the error file then fails to code:
    // the first part gives back the set emptied.
    Rec q;
    fill(q);
    std::string longIn(300, 'i');
    char *inFile = q.r.inFile, *errFile = q.r.errFile;
    q.r.inFile = longIn.data();
    q.r.errFile = nullptr;
    VarStringSet set{};
    VQDHeader h = header(27);
    vqtest::Encoded e =
        vqtest::encode([&](XDR *x) { return xdr_submitReq4Rmt_pre60(x, &q.r, &h, &set); }, 65536);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(set.count, 0);
    freeId_VarStringSet(&set);
    q.r.inFile = inFile;
    q.r.errFile = errFile;
}

}  // namespace
