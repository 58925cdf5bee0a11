// The job query against the loopback test daemons: the information daemon
// names the cluster and the master, the test hubd answers the query with a
// header and streams job records at the versions the masters send. Request
// bytes are checked against header, authentication block and body written
// by hand from the field tables.
#include "batch/core/job_query.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/runtime/units.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_read.h"
#include "batch/core/vqb_init.h"
#include "batch/objmsg/msg_usergroup.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/batch/jobmsg/jobinfo_wire.h"
#include "tests/support/child_output.h"
#include "tests/support/mem_growth.h"
#include "tests/support/xdr_bytes.h"

using bctest::BatchEnv;
using bctest::handshakeBlock;
using bctest::hdrHex;
using bctest::kHandshakeHex;
using jmtest::JobRec;
using jmtest::jobRecordWire;
using vqtest::Bytes;
using vqtest::hexBytes;
using vqtest::hexText;
using vqtest::Wire;

namespace {

// A packet: header with status 0, the given version and flags, then the body.
std::string packet(unsigned version, unsigned flags, const Bytes &body) {
    return bctest::replyLine(0, version, flags, body);
}

using bctest::kEndPacket;

// A header of two jobs (101 and 102) and no hosts.
Bytes twoJobHead() { return Wire().w(2).w(0).w(101).w(102).w(0).w(0).w(0).b; }

// The query block: the header reply, then the packets.
std::string queryBlock(const Bytes &head, const std::string &packets) {
    // The length in the reply header is taken from the head itself, so the two cannot disagree.
    // The packets are appended as they are and have to be complete script lines.
    return handshakeBlock() + "request\nreply " + hdrHex(0, static_cast<unsigned>(head.size())) + " " +
           hexText(head) + "\n" + packets;
}

// The body of a jobInfoReq as the opener sends it.
Bytes reqBody(const std::string &user, uint32_t jobNum, uint32_t options, const std::string &queue = "",
              const std::string &jobName = "") {
    // Only the five parameters vary; the rest is what the opener sends for fields these tests
    // leave unset. The 5 is followed by five pairs of a number, 24 to 28, and an empty string, and
    // one more empty string ends the body.
    return Wire()
        .s(user)
        .w(jobNum)
        .w(options)
        .s(queue)
        .s("")
        .s(jobName)
        .w(0)
        .s("")
        .w(5)
        .w(24)
        .s("")
        .w(25)
        .s("")
        .w(26)
        .s("")
        .w(27)
        .s("")
        .w(28)
        .s("")
        .s("")
        .b;
}

// The expected user of a query that names none. It depends on who runs the tests, so it is looked
// up and not written down.
std::string me() {
    char user[64] = "";
    getVQDUser_(user, sizeof user);
    return user;
}

// Fixture for queries through the test daemons. The open session and the records kept by the read
// and open calls outlive a single call, so the teardown closes the session first and then releases
// both, and the next test starts without them.
class JobQuery : public bctest::MasterTest {
protected:
    void TearDown() override {
        vqb_closejobinfo();
        free4readjobinfo();
        free4openjobinfo();
    }

    // One try per exchange: a refused connection fails at once.
    void start(const std::string &hubdScript) { startMaster(hubdScript, {{"VQB_NTRIES", "1"}}); }

    // The requests the test hubd received, handshakes left out.
    std::vector<Bytes> queries() { return bctest::requestsPastHandshakes(hubd); }
};

TEST_F(JobQuery, ReadsAStreamToItsEnd) {
    JobRec a, b, c;
    b.jobNum = 102;
    c.jobNum = 103;
    c.execHosts = {"hostA", "hostB"};
    // The flags of a packet say how many records are still to come, here 2, 1 and 0, and
    // vqb_readjobinfo hands that number out through its argument.
    start(queryBlock(twoJobHead(), packet(27, 2, jobRecordWire(27, a)) + packet(27, 1, jobRecordWire(27, b)) +
                                       packet(27, 0, jobRecordWire(27, c)) + kEndPacket));
    // The result is the job count of the header, 2, even though three records follow: the stream
    // is read by its own announcements.
    ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 2) << vqb_sysmsg();
    std::vector<int64_t> ids;
    std::vector<int> mores;
    jobInfoEnt *last = nullptr;
    int more = -7;
    while (jobInfoEnt *e = vqb_readjobinfo(&more)) {
        ids.push_back(e->jobId);
        mores.push_back(more);
        last = e;
    }
    EXPECT_EQ(vqberrno, VQBE_EOF);
    EXPECT_EQ(ids, (std::vector<int64_t>{101, 102, 103}));
    EXPECT_EQ(mores, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(more, 0);  // untouched by the failed call
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->numExHosts, 2);  // the last record stays readable
    EXPECT_STREQ(last->execHosts[1], "hostB");
    EXPECT_STREQ(last->submit.queue, "normal");
    EXPECT_STREQ(last->submit.network, "type=sn_all:protocol=mpi:mode=US:usage=shared:instance=1");
    EXPECT_EQ(vqbJobInfoChan_, -1);
    auto q = queries();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(hexText(q[0]), hexText(bctest::request(2, reqBody("ann", 0, 0x10))));
}

TEST_F(JobQuery, EveryMasterVersionStreams) {
    const unsigned versions[] = {3, 4, 8, 12, 13, 15, 19, 21, 23, 24, 25, 26, 27};
    const unsigned n = sizeof versions / sizeof versions[0];
    std::string packets;
    for (unsigned i = 0; i < n; i++) {
        // With 13 versions the first packet announces 12 more records and the last one 0. The
        // provisioning part is put only into records of version 25 and later.
        JobRec r;
        r.jobNum = 200 + i;
        r.vx = versions[i] >= 25;
        packets += packet(versions[i], n - 1 - i, jobRecordWire(versions[i], r));
    }
    start(queryBlock(twoJobHead(), packets + kEndPacket));
    ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 2) << vqb_sysmsg();
    for (unsigned i = 0; i < n; i++) {
        SCOPED_TRACE(versions[i]);
        int more = -1;
        jobInfoEnt *e = vqb_readjobinfo(&more);
        ASSERT_NE(e, nullptr) << vqb_sysmsg();
        EXPECT_EQ(e->jobId, 200 + i);
        EXPECT_EQ(more, static_cast<int>(n - 1 - i));
        EXPECT_STREQ(e->user, "ann");
        EXPECT_STREQ(e->execHosts[0], "hostA");
        // A field that the sender's version lacks gets a default instead of failing the record: no
        // provisioning record before version 25, and an exitInfo of -1 before version 23.
        EXPECT_EQ(e->vxInfoPtr != nullptr, versions[i] >= 25);
        EXPECT_EQ(e->exitInfo, versions[i] >= 23 ? 3 : -1);
    }
    EXPECT_EQ(vqb_readjobinfo(nullptr), nullptr);
    EXPECT_EQ(vqberrno, VQBE_EOF);
}

TEST_F(JobQuery, OptionsAndRepliesOfTheOpen) {
    // The two repeating answers serve all six opens of this test, and each query is refused with
    // status 1, which comes out as vqberrno 1.
    start("request op 1024 repeat\nreply " + hdrHex(1023) + "\nrequest op 2 repeat\nreply " + hdrHex(1) +
          "\n");
    // Pairs of the options given and the options on the wire: 0 and 0x10000 gain 0x10, 0x80 is
    // replaced by 0x10, 0x1000 gains 0x1, and 0x4 travels unchanged.
    struct Case {
        int options;
        uint32_t sent;
    } cases[] = {{0, 0x10}, {0x80, 0x10}, {0x10000, 0x10010}, {0x1000, 0x1001}, {0x4, 0x4}};
    for (const Case &c : cases) {
        EXPECT_EQ(vqb_openjobinfo(7, "j1", "ann", "q1", nullptr, c.options), -1);
        EXPECT_EQ(vqberrno, 1);  // "No matching job found"
        EXPECT_EQ(vqbJobInfoChan_, -1);
    }
    // The user fetched when none is given; 58-character queue accepted.
    std::string q58(58, 'q');
    EXPECT_EQ(vqb_openjobinfo(0, nullptr, nullptr, q58.c_str(), nullptr, 0), -1);
    EXPECT_EQ(vqberrno, 1);
    auto q = queries();
    ASSERT_EQ(q.size(), 6u);
    for (size_t i = 0; i < 5; i++)
        EXPECT_EQ(hexText(q[i]), hexText(bctest::request(2, reqBody("ann", 7, cases[i].sent, "q1", "j1"))))
            << i;
    EXPECT_EQ(hexText(q[5]), hexText(bctest::request(2, reqBody(me(), 0, 0x10, q58))));
}

TEST_F(JobQuery, ArgumentsRefusedBeforeSending) {
    start("");
    // The requests below point into these strings, so they have to live until the loop is done.
    // The queue name is one character longer than the 58 that the open accepts.
    std::string q59(59, 'q'), app61(61, 'a'), long4095(4095, 'p'), job511(511, 'j'), user512(512, 'u'),
        cl40(40, 'c'), at255 = std::string(250, 'h') + "@east";
    // Builds a request that is zero and null except for what the callback sets, so a refusal can
    // only come from that one field.
    auto with = [](auto set) {
        jobInfoReq r{};
        set(r);
        return r;
    };
    struct Case {
        jobInfoReq req;
        int err;
    } cases[] = {
        {with([&](jobInfoReq &r) { r.queueName = q59.data(); }), 18},
        {with([&](jobInfoReq &r) { r.appName = app61.data(); }), 255},
        {with([&](jobInfoReq &r) { r.projectName = long4095.data(); }), 35},
        {with([&](jobInfoReq &r) { r.jobDescription = long4095.data(); }), 410},
        {with([&](jobInfoReq &r) { r.jobName = job511.data(); }), 42},
        {with([&](jobInfoReq &r) { r.userName = user512.data(); }), 16},
        {with([&](jobInfoReq &r) { r.jobId = -1; }), 35},
        {with([&](jobInfoReq &r) { r.sourceClusterName = cl40.data(); }), 83},
        {with([&](jobInfoReq &r) { r.hostName = const_cast<char *>("h[1-600]"); }), 375},
    };
    for (Case &c : cases) {
        // Cleared for each case, so that an error code left by the case before cannot satisfy the
        // check.
        vqberrno = 0;
        EXPECT_EQ(vqb_openjobinfo_req(&c.req), nullptr);
        EXPECT_EQ(vqberrno, c.err);
    }
    EXPECT_TRUE(queries().empty());
}

TEST_F(JobQuery, OlderMastersGetTheirDefaults) {
    JobRec v12;
    JobRec v4;
    // Limits 0 and 1 get the same value on purpose: the check after the second read shows that
    // only one of them is scaled.
    v4.sub.limits[1] = 2048;
    v4.sub.limits[2] = -1;
    v4.sub.limits[0] = 2048;
    start(queryBlock(twoJobHead(), packet(12, 1, jobRecordWire(12, v12)) +
                                       packet(4, 0, jobRecordWire(4, v4)) + kEndPacket));
    ASSERT_NE(vqb_openjobinfo_a(0, nullptr, "ann", nullptr, nullptr, JOBINFO_OPT_EXT_HEAD), nullptr)
        << vqb_sysmsg();
    int more = 0;
    jobInfoEnt *e = vqb_readjobinfo(&more);
    ASSERT_NE(e, nullptr) << vqb_sysmsg();
    EXPECT_FLOAT_EQ(e->idleFactor, -1.0f);
    EXPECT_EQ(e->auxInt4, -1);
    EXPECT_EQ(e->exitInfo, -1);
    EXPECT_EQ(e->vxInfoPtr, nullptr);
    EXPECT_EQ(e->submit.options4, 0u);
    EXPECT_EQ(e->counter[3], 1);
    EXPECT_EQ(e->counter[8], 0);
    EXPECT_EQ(e->additionalInfo, nullptr);
    EXPECT_EQ(e->forceRunTime, 0);
    // The global is changed for this single read and put back before the assertion, because a
    // failing ASSERT leaves the test at once and would hand -1 to the tests after it.
    const int saved = unifiedUnit;
    unifiedUnit = -1;
    e = vqb_readjobinfo(&more);
    unifiedUnit = saved;
    ASSERT_NE(e, nullptr) << vqb_sysmsg();
    EXPECT_EQ(e->submit.rLimits[0], 2048);
    // Limit 1 is divided by 1024, so 2048 reads 2. Limit 0 is not scaled, and -1 stays -1 instead
    // of being divided.
    EXPECT_EQ(e->submit.rLimits[1], 2);
    EXPECT_EQ(e->submit.rLimits[2], -1);
    EXPECT_EQ(e->jobPriority, -1);
}

TEST_F(JobQuery, ForcedRunAndKeyedTextsAreExpanded) {
    JobRec a, b, c;
    // The bracketed part is cut out and both blanks around it stay, which gives the two blanks in
    // "pend  x". The second record lacks the closing bracket, yet its time is still read, its text
    // ends up empty and its user is null, not the "ann" of the record before.
    a.additionalInfo = "pend QZFORCEJOB[time=7:user=ann] x";
    a.queueKeyed = "select[a]";
    b.additionalInfo = "QZFORCEJOB[time=9";
    // A "-" stands for the text last sent for the same queue. Records a and b share the default
    // queue, so b reads "select[a]".
    b.queueKeyed = "-";
    c.queueKeyed = "-";
    c.sub.queue = "q2";
    start(queryBlock(twoJobHead(), packet(27, 2, jobRecordWire(27, a)) + packet(27, 1, jobRecordWire(27, b)) +
                                       packet(27, 0, jobRecordWire(27, c)) + kEndPacket));
    ASSERT_NE(vqb_openjobinfo_a_ext(0, nullptr, "ann", nullptr, nullptr, 0), nullptr) << vqb_sysmsg();
    jobInfoEnt *e = vqb_readjobinfo(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->additionalInfo, "pend  x");
    EXPECT_EQ(e->forceRunTime, 7);
    EXPECT_STREQ(e->forceRunUser, "ann");
    EXPECT_STREQ(e->queueResReq, "select[a]");
    e = vqb_readjobinfo(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->additionalInfo, "");
    EXPECT_EQ(e->forceRunTime, 9);
    EXPECT_EQ(e->forceRunUser, nullptr);
    EXPECT_STREQ(e->queueResReq, "select[a]");
    e = vqb_readjobinfo(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->queueResReq, "-");  // a queue not seen before in the stream
}

TEST_F(JobQuery, FailuresOfTheStream) {
    // A record that does not decode: 61, and the session ends.
    start(queryBlock(twoJobHead(), packet(27, 1, Wire().w(1).w(0xffffffff).b) + kEndPacket));
    ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 2);
    EXPECT_EQ(vqb_readjobinfo(nullptr), nullptr);
    EXPECT_EQ(vqberrno, VQBE_XDR);
    EXPECT_EQ(vqbJobInfoChan_, -1);
    // The failed decode has closed the session, so a further read reports 67 and does not go on to
    // the end packet still in the script.
    EXPECT_EQ(vqb_readjobinfo(nullptr), nullptr);
    EXPECT_EQ(vqberrno, 67);
}

TEST_F(JobQuery, FirstReadThatTimesOutIsNoEndOfFile) {
    start(queryBlock(twoJobHead(), "delay 3000\n"));
    ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 2);
    // Lowered only after the open, so that the opening exchange keeps its usual timeout and it is
    // the read that gives up before the delayed peer goes on.
    _vqb_recvtimeout = 1;
    EXPECT_EQ(vqb_readjobinfo(nullptr), nullptr);
    EXPECT_EQ(vqberrno, VQBE_VQDLIB);
    EXPECT_EQ(vqbJobInfoChan_, -1);
}

// The peer's reply line of a packet, its actions for a packet cut after
// `keep` bytes.
std::string cutPacket(unsigned flags, const Bytes &body, size_t keep) {
    // A packet line starts with "reply ", six characters long. They are dropped and "close-after
    // 40 ", for a keep of 40, takes their place before the same bytes.
    std::string line = packet(27, flags, body);
    return "close-after " + std::to_string(keep) + " " + line.substr(6);
}

TEST_F(JobQuery, StreamBrokenOffWhileJobsAreAnnouncedIsAnError) {
    JobRec a;
    const Bytes rec = jobRecordWire(27, a);
    // What was announced decides the error. While the header or the last record promises more, a
    // cut, a reset or an oversized length gives 53. An end packet, or a close after a record that
    // announced 0 more, is a regular end and gives 47.
    struct Case {
        const char *what;
        std::string after;  // the peer's actions after the header
        int reads;          // records read before the failure
        int err;
    } cases[] = {
        {"first record cut", cutPacket(1, rec, 40), 0, 53},
        {"reset before the first record", "reset\n", 0, 53},
        {"first record of 2 GB", "reply 0000 0000 1b00 0000 80000000 00000001\nclose\n", 0, 53},
        {"second record cut", packet(27, 1, rec) + cutPacket(0, rec, 40), 1, 53},
        {"end packet", kEndPacket, 0, 47},
        {"closed after the last record", packet(27, 0, rec) + "close\n", 1, 47},
    };
    std::string script;
    // One block per case, used up in this order, so the loop below has to open its queries in the
    // same order.
    for (const Case &c : cases) script += queryBlock(twoJobHead(), c.after);
    start(script);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 2) << vqb_sysmsg();
        int got = 0;
        while (vqb_readjobinfo(nullptr) != nullptr) got++;
        EXPECT_EQ(got, c.reads);
        EXPECT_EQ(vqberrno, c.err);
        EXPECT_EQ(vqbJobInfoChan_, -1);
    }
}

TEST_F(JobQuery, NextStreamStartsWithItsOwnCount) {
    JobRec a;
    const Bytes noJobs = Wire().w(0).w(0).w(0).b;
    // The first stream breaks off while announcing one more job; the next
    // one announces none and ends.
    start(queryBlock(twoJobHead(), packet(27, 1, jobRecordWire(27, a)) + "close\n") +
          queryBlock(noJobs, "close\n"));
    ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 2) << vqb_sysmsg();
    ASSERT_NE(vqb_readjobinfo(nullptr), nullptr) << vqb_sysmsg();
    EXPECT_EQ(vqb_readjobinfo(nullptr), nullptr);
    EXPECT_EQ(vqberrno, 53);
    // A header without jobs opens with 0, not -1. If the one job still announced by the broken
    // stream carried over, the close would be taken for a broken stream and give 53 instead of the
    // end of file.
    ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 0) << vqb_sysmsg();
    EXPECT_EQ(vqb_readjobinfo(nullptr), nullptr);
    EXPECT_EQ(vqberrno, VQBE_EOF);
}

// Counts the descriptors of this process. The one the directory iterator itself holds is counted
// in each call alike, so the figure is only good for comparing two calls.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) n++;
    return n;
}

TEST_F(JobQuery, NewQueryEndsTheStreamStillOpen) {
    JobRec a;
    // The record announces one more that is not sent, so the stream is still open whenever the
    // next query starts.
    start("request op 1024 repeat\nreply " + hdrHex(1023) + "\nrequest op 2 repeat\nreply " +
          hdrHex(0, static_cast<unsigned>(twoJobHead().size())) + " " + hexText(twoJobHead()) + "\n" +
          packet(27, 1, jobRecordWire(27, a)));
    ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 2) << vqb_sysmsg();
    ASSERT_NE(vqb_readjobinfo(nullptr), nullptr) << vqb_sysmsg();
    // Taken while the first stream is open, so the figure already includes one session. After 20
    // more opens it has to be the same; a stream left behind by each open would add to it.
    const int before = openDescriptors();
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, nullptr, 0), 2) << i << vqb_sysmsg();
        ASSERT_NE(vqb_readjobinfo(nullptr), nullptr) << i << vqb_sysmsg();
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(JobReadKeyedTexts, WhatAStreamKeepsIsBounded) {
    // In a child, so that the peak size is this stream's: 20,000 records of
    // new queues with 4,000-byte texts, between records of two queues.
    const std::string out = vqtest::childOutput([] {
        // Texts kept from earlier reads are dropped before the measurement starts, so that the
        // growth comes from the records below alone.
        jobReadResetCaches_();
        const vqtest::MemGrowth growth;
        // Encodes one record and decodes it directly, without daemons or a session, and returns a
        // copy of the queue text, so the result outlasts the next decode.
        auto decode = [](const std::string &queue, const std::string &text) -> std::string {
            JobRec r;
            r.sub.queue = queue;
            r.queueKeyed = text;
            Bytes rec = jobRecordWire(27, r);
            VQDHeader hdr{};
            hdr.version = 27;
            bool ok = false;
            jobInfoEnt *e = jobReadDecode_(reinterpret_cast<char *>(rec.data()), static_cast<u_int>(rec.size()),
                                           &hdr, nullptr, &ok);
            return e == nullptr ? "(failed)" : e->queueResReq == nullptr ? "(none)" : e->queueResReq;
        };
        std::string got = decode("q0", "select[q0]") + ",";
        const std::string big(4000, 'x');
        // 20,000 texts of 4,000 bytes are 80,000,000 bytes, about 78,000 kB. Keeping them all
        // would go far beyond the 32,768 kB allowed below.
        for (int i = 1; i <= 20000; i++) decode("q" + std::to_string(i), big);
        got += decode("q0", "-") + ",";      // kept before the bound
        got += decode("q20000", "-") + ",";  // past the bound: reads as never seen
        const long grown = growth.kb();
        got += grown < 32 * 1024 ? "bounded" : "grew by " + std::to_string(grown) + " kB";
        free4readjobinfo();
        return got;
    });
    EXPECT_EQ(out, "select[q0],select[q0],-,bounded");
}

// The information daemon also knows the clusters "clA" and "clB".
class JobQueryHosts : public JobQuery {
protected:
    // The body is a count of 2 and two names, each with its length 3 and one padding byte: 4 + 8 +
    // 8 = 20 bytes, the length given to the header. A change to the names has to change that
    // number too.
    std::string kioExtra() override {
        return "request udp op 12 repeat\nreply " + bctest::kioHeader(20) +
               " 00 00 00 02 00 00 00 03 63 6c 41 00 00 00 00 03 63 6c 42 00\n";
    }
};

TEST_F(JobQueryHosts, ClusterNamesAndKeptNames) {
    start("");
    char *cluster = nullptr, *hosts = nullptr;
    int options = JOBINFO_OPT_HOSTS_TYPED;
    // A single word that is a known cluster name goes to the cluster output, and the host list
    // becomes an empty text, not null. Both are heap memory that the caller frees.
    processHostname("clB", &options, &cluster, &hosts);
    EXPECT_STREQ(cluster, "clB");
    EXPECT_STREQ(hosts, "");
    free(cluster);
    free(hosts);
    // Both pointers were just freed. They are set back to null so that the check below can tell
    // that the next call left the cluster alone.
    cluster = hosts = nullptr;
    processHostname("a@east b@east", &options, &cluster, &hosts);
    EXPECT_EQ(cluster, nullptr);
    EXPECT_STREQ(hosts, "a@east b@east ");
    EXPECT_EQ(options & JOBINFO_OPT_HOSTS_TYPED, 0);
    free(hosts);
    // A name kept as typed may have 254 characters.
    std::string at255 = std::string(250, 'h') + "@east";
    // 250 letters and "@east" make 255 characters, one too many, so the open fails with 23 before
    // a request goes out.
    EXPECT_EQ(vqb_openjobinfo(0, nullptr, "ann", nullptr, at255.c_str(), 0), -1);
    EXPECT_EQ(vqberrno, 23);
    EXPECT_TRUE(queries().empty());
}

// Groups are tried in their order, and "-" matches none of these hosts. hostB is listed in hgB,
// which comes before hgAll; hostC is listed nowhere and falls to "all"; hostD@east passes over
// "all", although it comes first, and is taken by "allremote".
TEST(ReplaceHostsWithGroups, FirstMatchingGroupWins) {
    groupInfoEnt g[4] = {};
    char n0[] = "hgDash", m0[] = "-", n1[] = "hgB", m1[] = "hostB", n2[] = "hgAll", m2[] = "all",
         n3[] = "hgRemote", m3[] = "allremote";
    char *names[] = {n0, n1, n2, n3}, *members[] = {m0, m1, m2, m3};
    for (int i = 0; i < 4; i++) {
        g[i].group = names[i];
        g[i].memberList = members[i];
        g[i].flags = 0x2;
    }
    groupInfoReply reply{4, g};
    jobInfoHeadExt ext{nullptr, &reply, 0};
    std::vector<std::string> in = {"hostB", "hostC", "hostD@east"};
    char *hosts[3];
    // The entries are heap copies because names are replaced in place and the loop at the end
    // frees whatever each slot then holds.
    for (int i = 0; i < 3; i++) hosts[i] = strdup(in[i].c_str());
    replaceHostsWithGroups(3, hosts, &ext);
    EXPECT_STREQ(hosts[0], "hgB");
    EXPECT_STREQ(hosts[1], "hgAll");
    EXPECT_STREQ(hosts[2], "hgRemote");
    // Without a header there are no groups to look in, so the names stay as the first call left
    // them.
    replaceHostsWithGroups(3, hosts, nullptr);
    EXPECT_STREQ(hosts[0], "hgB");
    for (char *h : hosts) free(h);
}

}  // namespace
