// The query by query text and the column fetch against the loopback test
// daemons: the information daemon names the cluster and the master, the test
// hubd answers request code 91 with a query header and streams
// column-selected records. Request bytes are checked against header,
// authentication block and body written by hand from the field tables.
#include "batch/core/job_query_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/runtime/units.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_fetch.h"
#include "batch/core/job_query.h"
#include "batch/core/job_read.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

using bctest::handshakeBlock;
using bctest::hdrHex;
using bctest::kHandshakeHex;
using bctest::replyLine;
using vqtest::Bytes;
using vqtest::hexBytes;
using vqtest::hexText;
using vqtest::Wire;

namespace {

using bctest::kEndPacket;

// A header naming jobs 101 and 102 on host "h1", no named lists.
Bytes head2() { return Wire().w(2).w(1).w(101).w(102).s("h1").w(0).w(0).w(0).b; }

// The body of a jobInfoQuery: the column words, the text, an empty set.
Bytes queryBody(const std::vector<int64_t> &cols, const std::string &text) {
    Wire w;
    w.w(static_cast<uint32_t>(cols.size()));
    for (int64_t c : cols) w.w(static_cast<uint32_t>(c));
    return w.s(text).w(0).b;
}

const std::vector<int64_t> kDefault = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};

// One record of the default columns, as a version-27 master sends it.
Bytes defaultRecord(uint32_t jobNum, const std::vector<std::string> &hosts) {
    Wire w;
    w.w(jobNum).w(0).s("ann").w(4).elem(Wire().s("j1").s("normal").s("hA").w(1000));
    w.w(static_cast<uint32_t>(hosts.size()));
    for (const auto &h : hosts) w.s(h);
    return w.w(7).w(0).w(0).s("c1").w(0).b;
}

class QueryText : public bctest::MasterTest {
protected:
    void TearDown() override {
        vqb_closejobinfo();
        free4fetchjobinfo();
        free4queryjobinfo();
        free4readjobinfo();
        free4openjobinfo();
    }
    void start(const std::string &hubdScript) { startMaster(hubdScript, {{"VQB_NTRIES", "1"}}); }
    // The query block: the header reply at `version`, then the packets.
    std::string queryBlock(const Bytes &head, const std::string &packets = "", unsigned version = 27) {
        return handshakeBlock() + "request\n" + replyLine(0, version, 0, head) + packets;
    }
    // The requests the test hubd received, handshakes left out.
    std::vector<Bytes> queries() { return bctest::requestsPastHandshakes(hubd); }
};

TEST_F(QueryText, QuerySendsColumnsAndTextAndFetchesToTheEnd) {
    start(queryBlock(Wire().add(head2()).w(9).b, replyLine(0, 27, 1, defaultRecord(101, {"hostA", "hostB"})) +
                                                     replyLine(0, 27, 0, defaultRecord(102, {"hostC"})) +
                                                     kEndPacket));
    int64_t cols[10];
    std::copy(kDefault.begin(), kDefault.end(), cols);
    char text[] = "user=(ann) ";
    jobInfoHeadExt *ext = vqb_queryjobinfo_ext(10, cols, text);
    ASSERT_NE(ext, nullptr) << vqb_sysmsg();
    ASSERT_NE(ext->head, nullptr);
    EXPECT_EQ(ext->head->numJobs, 2);
    EXPECT_EQ(ext->head->jobIds[1], 102);
    EXPECT_STREQ(ext->head->hostNames[0], "h1");
    EXPECT_EQ(ext->groupReply, nullptr);
    EXPECT_EQ(ext->tailValue, 9);
    EXPECT_GE(vqbJobInfoChan_, 0);  // the session stays open for the fetch

    std::vector<int64_t> ids;
    std::vector<int> mores;
    jobInfoEnt *last = nullptr;
    int more = -1;
    while (jobInfoEnt *e = vqb_fetchjobinfo(&more, 10, cols, text)) {
        ids.push_back(e->jobId);
        mores.push_back(more);
        EXPECT_STREQ(e->user, "ann");
        EXPECT_EQ(e->jStatus, 4);
        EXPECT_STREQ(e->submit.jobName, "j1");
        EXPECT_STREQ(e->submit.queue, "normal");
        EXPECT_STREQ(e->fromHost, "hA");
        EXPECT_EQ(e->submitTime, 1000);
        EXPECT_EQ(e->reasons, 7);
        EXPECT_STREQ(e->srcCluster, "c1");
        last = e;
    }
    EXPECT_EQ(vqberrno, VQBE_EOF);
    EXPECT_EQ(more, 0);  // set to 0 on entry of the failing call
    EXPECT_EQ(ids, (std::vector<int64_t>{101, 102}));
    EXPECT_EQ(mores, (std::vector<int>{1, 0}));
    ASSERT_NE(last, nullptr);  // the last record stays readable
    ASSERT_EQ(last->numExHosts, 1);
    EXPECT_STREQ(last->execHosts[0], "hostC");
    EXPECT_EQ(vqbJobInfoChan_, -1);
    // A fetch after the end fails again with the end of file.
    EXPECT_EQ(vqb_fetchjobinfo(nullptr, 10, cols, text), nullptr);
    EXPECT_EQ(vqberrno, VQBE_EOF);

    auto q = queries();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(hexText(q[0]), hexText(bctest::request(91, queryBody(kDefault, "user=(ann) "))));
}

TEST_F(QueryText, NoMatchingJob) {
    start("request op 1024 repeat\nreply " + hdrHex(1023) + "\nrequest op 91 repeat\nreply " + hdrHex(1) +
          "\n");
    int64_t cols[] = {0, 1};
    char text[] = " options=4 ";
    // The plain count form reports the failure ...
    EXPECT_EQ(vqb_queryjobinfo(2, cols, text), -1);
    EXPECT_EQ(vqberrno, 1);
    EXPECT_EQ(vqbJobInfoChan_, -1);
    // ... while the header form returns a header of no jobs.
    jobInfoHeadExt *ext = vqb_queryjobinfo_ext(2, cols, text);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(vqberrno, 1);
    ASSERT_NE(ext->head, nullptr);
    EXPECT_EQ(ext->head->numJobs, 0);
    EXPECT_EQ(vqbJobInfoChan_, -1);
    jobInfoQuery query{2, cols, text, nullptr};
    EXPECT_EQ(vqb_queryjobinfo_2(&query, nullptr), -1);
    auto q = queries();
    ASSERT_EQ(q.size(), 3u);
    for (const Bytes &b : q)
        EXPECT_EQ(hexText(b), hexText(bctest::request(91, queryBody({0, 1}, " options=4 "))));
}

TEST_F(QueryText, CountsAndFailuresCloseTheSession) {
    start(handshakeBlock() + "request\n" + replyLine(0, 27, 0, Wire().add(head2()).w(0).b) +
          handshakeBlock() + "request\n" + replyLine(16, 27, 0, {}) + handshakeBlock() + "request\n" +
          replyLine(0, 27, 0, Wire().w(5).b));  // a header cut short
    int64_t cols[] = {1};
    char text[] = "";
    EXPECT_EQ(vqb_queryjobinfo(1, cols, text), 2);
    EXPECT_GE(vqbJobInfoChan_, 0);
    EXPECT_EQ(vqb_queryjobinfo_ext(1, cols, text), nullptr);  // the next query closes the open one first
    EXPECT_EQ(vqberrno, 16);
    EXPECT_EQ(vqbJobInfoChan_, -1);
    EXPECT_EQ(vqb_queryjobinfo_ext(1, cols, text), nullptr);
    EXPECT_EQ(vqberrno, VQBE_XDR);
    EXPECT_EQ(vqbJobInfoChan_, -1);
    EXPECT_EQ(vqb_queryjobinfo_ext(1, cols, nullptr), nullptr);  // no text to encode
    EXPECT_EQ(vqberrno, VQBE_XDR);
    EXPECT_EQ(queries().size(), 3u);
}

TEST_F(QueryText, ExtendedHeaderOnlyFromVersion24) {
    const Bytes extHead = Wire().add(head2()).w(0).w(4).b;  // head, no groups, tail
    const Bytes plainHead = Wire().add(head2()).w(6).b;
    start(queryBlock(extHead, "", 24) + queryBlock(plainHead, "", 23) + queryBlock(plainHead, "", 27));
    int64_t cols[] = {0};
    char ext[] = " options=2097152 ";
    char plain[] = " options=16 ";
    jobInfoHeadExt *h = vqb_queryjobinfo_ext(1, cols, ext);
    ASSERT_NE(h, nullptr) << vqb_sysmsg();
    EXPECT_NE(h->groupReply, nullptr);
    EXPECT_EQ(h->tailValue, 4);
    EXPECT_EQ(h->head->numJobs, 2);
    // A version-23 master gets the plain header even when the text asks.
    h = vqb_queryjobinfo_ext(1, cols, ext);
    ASSERT_NE(h, nullptr) << vqb_sysmsg();
    EXPECT_EQ(h->groupReply, nullptr);
    EXPECT_EQ(h->tailValue, 6);
    h = vqb_queryjobinfo_ext(1, cols, plain);
    ASSERT_NE(h, nullptr) << vqb_sysmsg();
    EXPECT_EQ(h->groupReply, nullptr);
    EXPECT_EQ(h->head->numJobs, 2);
}

TEST_F(QueryText, FetchBrokenOffBeforeTheFirstRecordIsAnError) {
    start(queryBlock(Wire().add(head2()).w(0).b, "reset\n") +
          queryBlock(Wire().add(head2()).w(0).b, replyLine(0, 27, 0, defaultRecord(101, {})) + "close\n"));
    int64_t cols[10];
    std::copy(kDefault.begin(), kDefault.end(), cols);
    char text[] = "";
    ASSERT_EQ(vqb_queryjobinfo(10, cols, text), 2) << vqb_sysmsg();
    EXPECT_EQ(vqb_fetchjobinfo(nullptr, 10, cols, text), nullptr);
    EXPECT_EQ(vqberrno, 53);
    EXPECT_EQ(vqbJobInfoChan_, -1);
    // Once the master said no more follow, a closed session is the end.
    ASSERT_EQ(vqb_queryjobinfo(10, cols, text), 2) << vqb_sysmsg();
    ASSERT_NE(vqb_fetchjobinfo(nullptr, 10, cols, text), nullptr) << vqb_sysmsg();
    EXPECT_EQ(vqb_fetchjobinfo(nullptr, 10, cols, text), nullptr);
    EXPECT_EQ(vqberrno, VQBE_EOF);
}

TEST_F(QueryText, BadColumnClosesTheSession) {
    start(queryBlock(Wire().add(head2()).w(0).b, replyLine(0, 27, 1, Wire().w(101).w(0).w(4).b) +
                                                     replyLine(0, 27, 0, Wire().w(102).w(0).b) + kEndPacket));
    int64_t cols[] = {0, 1};
    char text[] = "";
    ASSERT_EQ(vqb_queryjobinfo(2, cols, text), 2) << vqb_sysmsg();
    int more = -1;
    jobInfoEnt *e = vqb_fetchjobinfo(&more, 2, cols, text);
    ASSERT_NE(e, nullptr) << vqb_sysmsg();
    EXPECT_EQ(e->jobId, 101);
    EXPECT_EQ(more, 1);
    int64_t bad[] = {0, 65};
    EXPECT_EQ(vqb_fetchjobinfo(&more, 2, bad, text), nullptr);
    EXPECT_EQ(vqberrno, VQBE_XDR);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(vqbJobInfoChan_, -1);
}

TEST_F(QueryText, FetchKeepsWhatTheStreamReadWouldChange) {
    // Version 4: limits in bytes-per-1024 units; then a done job's usage.
    Wire lim;
    lim.w(12);
    for (int i = 0; i < 12; i++) lim.w(i == 0 ? 2048u : (i == 1 ? 4096u : 0xffffffffu));
    const Bytes v4 = Wire().w(101).w(0).w(0x40).add(lim.b).b;
    Wire usage;
    usage.w(102).w(0).w(0x40).w(300).w(400).w(static_cast<uint32_t>(-5)).w(7).w(0).w(0);
    const Bytes v27 = usage.b;
    start(queryBlock(Wire().add(head2()).w(0).b,
                     replyLine(0, 4, 1, v4) + replyLine(0, 27, 0, v27) + kEndPacket));
    int64_t cols4[] = {0, 1, 55};
    int64_t cols27[] = {0, 1, 58};
    char text[] = "";
    ASSERT_EQ(vqb_queryjobinfo(3, cols4, text), 2) << vqb_sysmsg();
    const int saved = unifiedUnit;
    unifiedUnit = 1;
    jobInfoEnt *e = vqb_fetchjobinfo(nullptr, 3, cols4, text);
    unifiedUnit = saved;
    ASSERT_NE(e, nullptr) << vqb_sysmsg();
    EXPECT_EQ(e->submit.rLimits[0], 2048);  // not a size limit
    EXPECT_EQ(e->submit.rLimits[1], 4);     // divided even with a configured unit
    EXPECT_EQ(e->submit.rLimits[2], -1);
    e = vqb_fetchjobinfo(nullptr, 3, cols27, text);
    ASSERT_NE(e, nullptr) << vqb_sysmsg();
    EXPECT_EQ(e->jobId, 102);
    EXPECT_EQ(e->jStatus, 0x40);
    EXPECT_EQ(e->runRusage.mem, 300);  // kept for a done job
    EXPECT_EQ(e->runRusage.swap, 400);
    EXPECT_EQ(e->runRusage.utime, 0);  // a negative time reads 0
    EXPECT_EQ(e->runRusage.stime, 7);
    EXPECT_EQ(vqb_fetchjobinfo(nullptr, 3, cols27, text), nullptr);
    EXPECT_EQ(vqberrno, VQBE_EOF);
}

}  // namespace
