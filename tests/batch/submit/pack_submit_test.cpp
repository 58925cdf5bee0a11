// Pack submission against the loopback test master: what one request of
// code 134 carries (header by hand, records through the request codec), the
// "Line#" report in pack-file order with the front end's refused lines, the
// reply record, the culprit printer, short and refused replies, and the
// refusals made before anything is sent.
#include "batch/submit/pack_submit.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "tests/batch/submit/submit_env.h"
#include "tests/support/child_output.h"
#include "tests/support/std_gaps.h"

using subtest::Record;
using subtest::replyBody;

namespace {

// One entry of a packSubmitHbdReply body.
struct Entry {
    int job;
    const char *queue;
    int index;
    const char *text;
    int error;
};

// The reply body: count, the entries as elements, then each error number
// as an element.
vqtest::Bytes packBody(const std::vector<Entry> &entries) {
    vqtest::Wire w;
    w.w(static_cast<uint32_t>(entries.size()));
    for (const Entry &e : entries) w.elem(replyBody(e.job, e.index, e.queue, e.text));
    for (const Entry &e : entries) w.elem(vqtest::Wire().w(static_cast<uint32_t>(e.error)));
    return w.b;
}

std::string packAnswer(int status, const std::vector<Entry> &entries, bool repeat = false) {
    const vqtest::Bytes body = entries.empty() ? vqtest::Bytes{} : packBody(entries);
    return std::string("request op 134") + (repeat ? " repeat" : "") + "\nreply " +
           bctest::hdrHex(status, static_cast<unsigned>(body.size())) + " " + vqtest::hexText(body) + "\n";
}

// The decoded pack a test master recorded.
struct SentPack {
    packSubmitReq pack{};
    vqdAuth auth{};
    VQDHeader hdr{};
    bool ok = false;
    size_t countAt = 0;  // where the record count begins, after the block
    explicit SentPack(const std::vector<uint8_t> &bytes) {
        if (bytes.size() < 16) return;
        hdr.opCode = static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
        hdr.version = bytes[4];
        XDR x;
        xdrmem_create(&x, reinterpret_cast<char *>(const_cast<uint8_t *>(bytes.data())) + 16,
                      static_cast<u_int>(bytes.size() - 16), XDR_DECODE);
        ok = xdr_vqdAuth(&x, &auth, &hdr);
        countAt = 16 + XDR_GETPOS(&x);
        ok = ok && xdr_packSubmitReq(&x, &pack, &hdr);
        xdr_destroy(&x);
    }
    ~SentPack() {
        freePackSubmitReqRecords_(&pack, &hdr);
        XDR x;
        xdrmem_create(&x, nullptr, 0, XDR_FREE);
        xdr_vqdAuth(&x, &auth, &hdr);
        xdr_destroy(&x);
    }
};

std::string sysmsg(int err) {
    const int saved = vqberrno;
    vqberrno = err;
    std::string t = vqb_sysmsg();
    vqberrno = saved;
    return t;
}

class Pack : public subtest::Master {
protected:
    // The master also answers the handshake that opens every pack request.
    void startPacks(const std::string &script) {
        start("request op 1024 repeat\nreply " + bctest::hdrHex(1023) + "\n" + script);
    }
    // The pack requests the master recorded (handshakes left out).
    std::vector<vqtest::PeerRequest> packsSent() {
        std::vector<vqtest::PeerRequest> packs;
        for (const auto &r : sent())
            if (r.bytes.size() >= 2 && r.bytes[0] == 0 && r.bytes[1] == 134) packs.push_back(r);
        return packs;
    }
    // n records "sleep <k>" without a queue.
    void jobs(int n) {
        recs.clear();
        for (int k = 0; k < n; k++) {
            recs.push_back(std::make_unique<Record>());
            recs.back()->command("sleep " + std::to_string(k + 1));
        }
        ptrs.clear();
        for (auto &r : recs) ptrs.push_back(&r->r);
        ptrs.push_back(nullptr);
        pack = packSubmit{n, ptrs.data()};
    }
    void lines(std::vector<int32_t> nums, std::vector<const char *> errs) {
        lineNums = std::move(nums);
        lineErrs.clear();
        for (const char *e : errs) lineErrs.push_back(const_cast<char *>(e));
        req2line = lineNums.data();
        err4Reqs = lineErrs.data();
    }
    void TearDown() override {
        req2line = nullptr;
        err4Reqs = nullptr;
        subtest::Master::TearDown();
    }
    // Runs the pack, capturing both streams.
    int run(packSubmitReply *reply = nullptr) {
        vqtest::CaptureFd o(1), e(2);
        const int cc = vqb_submitPack(&pack, reply, &nSub, &nNot);
        out = o.text();
        err = e.text();
        return cc;
    }

    std::vector<std::unique_ptr<Record>> recs;
    std::vector<submit *> ptrs;
    packSubmit pack{};
    std::vector<int32_t> lineNums;
    std::vector<char *> lineErrs;
    int nSub = 99, nNot = 99;
    std::string out, err;
};

}  // namespace

TEST_F(Pack, LinesInFileOrderWithTheFrontEndsRefusal) {
    startPacks(packAnswer(0, {{11, "normal", 0, "", 0}, {12, "normal", 0, "", 0}}));
    skipErrorLine = 1;
    jobs(2);
    lines({1, 2, 3, 0}, {nullptr, "bad option", nullptr});
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(out,
              "Line#1 Job <11> is submitted to default queue <normal>.\n"
              "Line#3 Job <12> is submitted to default queue <normal>.\n");
    EXPECT_EQ(err, "Line#2 bad option. Job not submitted.\n");
    EXPECT_EQ(nSub, 2);
    EXPECT_EQ(nNot, 1);
    EXPECT_EQ(packMode, 0);

    const auto reqs = packsSent();
    ASSERT_EQ(reqs.size(), 1u);
    const auto &b = reqs[0].bytes;
    ASSERT_GE(b.size(), 16u);
    EXPECT_EQ(vqtest::hexText({b.begin(), b.begin() + 8}), "00 86 00 00 1b 00 00 00");  // code 134, version 27
    SentPack s(b);
    ASSERT_TRUE(s.ok);
    // The length word counts what follows the header; the records follow
    // their count as elements.
    EXPECT_EQ(vqtest::hexText({b.begin() + 8, b.begin() + 12}), vqtest::hexText(vqtest::Wire().w(
                                                                     static_cast<uint32_t>(b.size() - 16)).b));
    ASSERT_GE(b.size(), s.countAt + 8);
    EXPECT_EQ(vqtest::hexText({b.begin() + static_cast<long>(s.countAt), b.begin() + static_cast<long>(s.countAt) + 4}),
              "00 00 00 02");
    ASSERT_EQ(s.pack.numReqs, 2);
    EXPECT_STREQ(s.pack.reqs[0]->command, "sleep 1");
    EXPECT_STREQ(s.pack.reqs[1]->command, "sleep 2");
    EXPECT_GT(s.pack.reqs[1]->jobFileData.len, 0);
}

TEST_F(Pack, ReplyRecordAndShortReply) {
    startPacks(packAnswer(0, {{11, "normal", 0, "", 0}, {12, "normal", 0, "", 0}}, true));
    skipErrorLine = 1;
    jobs(2);
    packSubmitReply reply{};
    EXPECT_EQ(run(&reply), 1);
    EXPECT_EQ(out + err, "");
    ASSERT_EQ(reply.numReplies, 2);  // the arrays exist only when the reply came
    for (int j = 0; j < 2; j++) {
        EXPECT_EQ(reply.errors[j], 0);
        ASSERT_NE(reply.replies[j], nullptr);
        EXPECT_EQ(reply.replies[j]->jobId, 11 + j);
        EXPECT_STREQ(reply.replies[j]->queue, "normal");
    }
    freePackSubmitReply(&reply, 2);

    // Two results for three jobs: two are reported, the third is not known
    // to be submitted, and later packs stop at their first bad line.
    jobs(3);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(out,
              "Job <11> is submitted to default queue <normal>.\n"
              "Job <12> is submitted to default queue <normal>.\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(nSub, 2);
    EXPECT_EQ(nNot, 1);
    EXPECT_EQ(skipErrorLine, 0);
}

TEST_F(Pack, CulpritsInFrontOfTheBatchMessage) {
    startPacks(packAnswer(0, {{0, "", 1, "", 39}}) + packAnswer(0, {{0, "", 12, "", 39}}) +
          packAnswer(0, {{0, "", -1, "", 39}}) + packAnswer(0, {{0, "", 1, "", 23}}) +
          packAnswer(0, {{0, "", -3, "", 341}}) + packAnswer(0, {{0, "night", 0, "", 18}}) +
          packAnswer(0, {{0, "", 0, "master says", 229}}));
    const std::string t39 = sysmsg(39);
    struct Case {
        bool hosts;
        std::string err;
    } cases[] = {
        {false, "Line#1 FILELIMIT: " + t39 + ". Job not submitted.\n"},
        {false, "Line#1 " + t39 + ". Job not submitted.\n"},
        {false, "Line#1 " + t39 + ". Job not submitted.\n"},  // a negative index names nothing
        {true, "Line#1 hb2: " + sysmsg(23) + ". Job not submitted.\n"},
        {true, "Line#1 " + sysmsg(341) + ". Job not submitted.\n"},
        {false, "Line#1 night: " + sysmsg(18) + ". Job not submitted.\n"},
        {false, "Line#1 master says: " + sysmsg(229) + ". Job not submitted.\n"},
    };
    for (const Case &c : cases) {
        jobs(1);
        char *hosts[2];
        if (c.hosts) {
            hosts[0] = recs[0]->str("ha");
            hosts[1] = recs[0]->str("hb[1-3]");
            recs[0]->r.options |= SUB_HOSTS;
            recs[0]->r.numAskedHosts = 2;
            recs[0]->r.askedHosts = hosts;
        }
        lines({1, 0}, {nullptr});
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(out, "");
        EXPECT_EQ(nNot, 1);
    }
}

TEST_F(Pack, RefusedBeforeSending) {
    startPacks(packAnswer(0, {{21, "normal", 0, "", 0}}, true));
    const std::string bad = sysmsg(35) + ". Job not submitted.\n";
    // An interactive job is refused with 35; without skipping, the jobs
    // after it are neither sent nor printed.
    for (int skip : {0, 1}) {
        skipErrorLine = skip;
        jobs(2);
        recs[0]->r.options |= SUB_INTERACTIVE;
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(err, bad);
        EXPECT_EQ(out, skip ? "Job <21> is submitted to default queue <normal>.\n" : "");
        EXPECT_EQ(nNot, 1);
        EXPECT_EQ(nSub, skip);
    }
    // A refusal kept in a reply record: 23 keeps the request builder's index.
    skipErrorLine = 1;
    jobs(2);
    static char *hosts[2];
    hosts[0] = recs[0]->str("h1");
    hosts[1] = recs[0]->str(std::string(300, 'x'));
    recs[0]->r.options |= SUB_HOSTS;
    recs[0]->r.numAskedHosts = 2;
    recs[0]->r.askedHosts = hosts;
    packSubmitReply reply{};
    EXPECT_EQ(run(&reply), -1);
    EXPECT_EQ(out + err, "");
    ASSERT_EQ(reply.numReplies, 2);
    EXPECT_EQ(reply.errors[0], 23);
    ASSERT_NE(reply.replies[0], nullptr);
    EXPECT_EQ(reply.replies[0]->rejectIndex, 1);
    EXPECT_EQ(reply.errors[1], 0);
    freePackSubmitReply(&reply, 2);

    EXPECT_EQ(packsSent().size(), 2u);  // the skipping interactive pack and the reply-record pack
}

// The exit-value setting is checked while the pack's authentication is
// not yet done: by the first pack of the process, and by every pack with
// VQB_IDGATE_EACH_SUBPACK.
TEST_F(Pack, ExitValueSettingBeforeAnythingIsSent) {
    startPacks(packAnswer(0, {{21, "normal", 0, "", 0}}, true));
    vqtest::EnvGuard g;
    const std::string tooLong(600, '1');
    g.set("VQB_SUCCESS_EXIT_VALUES", tooLong);
    jobs(1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(err, tooLong + ": VQB_SUCCESS_EXIT_VALUES is too long");
    EXPECT_EQ(nSub, -1);
    EXPECT_EQ(nNot, -1);

    g.set("VQB_SUCCESS_EXIT_VALUES", "0 1");
    EXPECT_EQ(run(), 1);  // authenticates, and later packs do not look again
    g.set("VQB_SUCCESS_EXIT_VALUES", tooLong);
    EXPECT_EQ(run(), 1);
    bctest::setParam(BP_VQB_IDGATE_EACH_SUBPACK, "Y");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(err, tooLong + ": VQB_SUCCESS_EXIT_VALUES is too long");
    EXPECT_EQ(packsSent().size(), 2u);
}

TEST_F(Pack, ResourceCheckOnlyAndRefusedPacks) {
    startPacks(packAnswer(0, {{0, "", 0, "select ok", 328}, {0, "", 0, "bad select", 329}}) + packAnswer(2, {}));
    skipErrorLine = 1;
    {
        vqtest::EnvGuard g;
        g.set("QZPOST_CHK_RESREQ", "");
        jobs(2);
        lines({4, 7, 0}, {nullptr, nullptr});
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(err, "Line#4 select ok.\nLine#7 bad select. Job cannot be submitted.\n");
        EXPECT_EQ(nSub, 1);
        EXPECT_EQ(nNot, 1);
    }
    // The master refuses the whole request: nothing printed, counts -1.
    jobs(1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(vqberrno, 2);
    EXPECT_EQ(out + err, "");
    EXPECT_EQ(nSub, -1);
    EXPECT_EQ(nNot, -1);
}

TEST(PackExt, FilterMethodOfOneJob) {
    Record rec;
    setEsiftAdditonal4PackJob(&rec.r, "m1 m2");
    setEsiftAdditonal4PackJob(&rec.r, "m3");
    EXPECT_STREQ(get_pairFromSubmit_ext(rec.r.submitExt, 1004), "m3");
    freeSubmitExt(&rec.r.submitExt);
}

// Refused lines after the last job: all of them while skipping, else only
// the first; a pack of refused lines alone sends nothing.
TEST_F(Pack, RefusedLinesAfterTheLastJob) {
    startPacks(packAnswer(0, {{31, "normal", 0, "", 0}}, true));
    for (int skip : {0, 1}) {
        skipErrorLine = skip;
        jobs(1);
        lines({1, 2, 3, 0}, {nullptr, "e2", "e3"});
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(out, "Line#1 Job <31> is submitted to default queue <normal>.\n");
        EXPECT_EQ(err, skip ? "Line#2 e2. Job not submitted.\nLine#3 e3. Job not submitted.\n"
                            : "Line#2 e2. Job not submitted.\n");
        EXPECT_EQ(nSub, 1);
        EXPECT_EQ(nNot, skip ? 2 : 1);
    }
    jobs(0);
    lines({5, 0}, {"bad"});
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(err, "Line#5 bad. Job not submitted.\n");
    EXPECT_EQ(nSub, 0);
    EXPECT_EQ(nNot, 1);
    EXPECT_EQ(packsSent().size(), 2u);
}

// With the filter on for packs, every job gets modification files of its
// own: the filter's changes reach each job, and nothing is left in the
// temporary directory afterwards.
TEST_F(Pack, FilterChangesReachEveryJob) {
    startPacks(packAnswer(0, {{11, "night", 0, "", 0}, {12, "night", 0, "", 0}, {13, "night", 0, "", 0}}));
    env->dir.write("esift", "", 0644);
    // Each job's own name, from the parameter file, comes back in the job's
    // environment; every job is moved to queue night.
    env->dir.write("mesift",
                   "#!/bin/sh\necho 'VQB_SUB_QUEUE=\"night\"' > \"$VQB_SUB_MODIFY_FILE\"\n"
                   "sed -n 's/^VQB_SUB_JOB_NAME=/PACK_NAME=/p' \"$VQB_SUB_PARM_FILE\" > "
                   "\"$VQB_SUB_MODIFY_ENVFILE\"\n",
                   0755);
    jobs(3);
    for (int i = 0; i < 3; i++) {
        recs[i]->r.options |= SUB_JOB_NAME;
        recs[i]->r.jobName = recs[i]->str("j" + std::to_string(i + 1));
    }
    vqtest::EnvGuard g;
    g.unset("PACK_NAME");
    EXPECT_EQ(run(), 1) << err;
    const auto reqs = packsSent();
    ASSERT_EQ(reqs.size(), 1u);
    SentPack s(reqs[0].bytes);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.pack.numReqs, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(s.pack.reqs[i]->queue, "night") << "job " << i;
        const std::string jf(s.pack.reqs[i]->jobFileData.data, static_cast<size_t>(s.pack.reqs[i]->jobFileData.len));
        const std::string own = "PACK_NAME='j" + std::to_string(i + 1) + "'; export PACK_NAME";
        EXPECT_NE(jf.find(own), std::string::npos) << "job " << i;
    }
    for (auto &r : recs) {
        if (r->r.queue != nullptr) free(r->r.queue);  // the filter's changes are the caller's
    }
    // No modification file of this process is left behind.
    const char *tmp = vqTmpDir_ != nullptr ? vqTmpDir_ : "/tmp";
    const std::string mine = "." + std::to_string(getpid()) + ".";
    DIR *d = opendir(tmp);
    ASSERT_NE(d, nullptr);
    std::string left;
    while (struct dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.rfind(".vqbsub", 0) == 0 && n.find(mine) != std::string::npos) left += n + " ";
    }
    closedir(d);
    EXPECT_EQ(left, "");
}

// A library caller may have closed any of its standard descriptors: with
// the site filter on, the user-information child's socket pair and the
// /dev/null that the filter's run takes as its output and error stay
// apart, so the pack reaches the master whichever are closed, and the
// filter starts with an open standard error (else it refuses the job).
TEST_F(Pack, FilterRunWithStandardDescriptorsClosed) {
    startPacks(packAnswer(0, {{41, "normal", 0, "", 0}}, true));
    env->dir.write("esift", "", 0644);
    env->dir.write("mesift", "#!/bin/sh\necho seen >&2 || exit 97\n", 0755);
    for (int closedSet = 0; closedSet < 8; ++closedSet) {
        SCOPED_TRACE(vqtest::gapsText(closedSet));
        jobs(1);
        const std::string got = vqtest::childOutput([&] {
            if (!vqtest::standardGaps(closedSet)) return std::string("gaps");
            const int cc = vqb_submitPack(&pack, nullptr, &nSub, &nNot);
            std::string r = std::to_string(cc) + " " + std::to_string(nSub) + " " + std::to_string(nNot);
            return cc == 1 ? r : r + " vqberrno " + std::to_string(vqberrno);
        });
        EXPECT_EQ(got, "1 1 0");
    }
    EXPECT_EQ(packsSent().size(), 8u);
}
