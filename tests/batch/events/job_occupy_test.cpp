// The occupy and vacate record bodies: the request queue in line order and
// its searches, the version gates with the user-name look-up, the writer's
// refusal of a queue that does not match its count, the copy of the queue,
// and the refusals (the sanitizer build finds a request left unreleased).
#include "batch/events/job_occupy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "batch/events/event_release.h"
#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"
#include "tests/support/log_record.h"

namespace {

using evtest::Parsed;

// Builds a request on the heap, strings and host array included, because the queue it is appended
// to takes it over and releases it through occupyReqDestroy. The request's jobId stays 0, as the
// written line has no place for it.
occupyReq *request(const char *cluster, int64_t execJid, std::initializer_list<const char *> hosts) {
    auto *r = static_cast<occupyReq *>(calloc(1, sizeof(occupyReq)));
    r->execCluster = strdup(cluster);
    r->execJid = execJid;
    r->numOccupyHosts = static_cast<int32_t>(hosts.size());
    // Without hosts the array stays null from the calloc above, which is how clB is built.
    if (hosts.size() > 0) r->occupyHosts = static_cast<char **>(calloc(hosts.size(), sizeof(char *)));
    int j = 0;
    for (const char *h : hosts) r->occupyHosts[j++] = strdup(h);
    return r;
}

// Positions count from 0, and a position past the end gives null, which the tests use to find the
// end of the queue. The request still belongs to the queue.
const occupyReq *nth(const vqQueue *q, int n) { return static_cast<const occupyReq *>(vqQueueDataGet_(n, const_cast<vqQueue *>(q))); }

// Cuts the last character, so the body has to end in a newline as the writer leaves it; a body
// without one would lose part of its last field.
std::string lineOf(const char *ver, const char *name, const std::string &body) {
    return std::string("\"") + name + "\" \"" + ver + "\" 5" + body.substr(0, body.size() - 1);
}

// Job id 7, user id 100 and two requests, each with cluster, execJid, host count and hosts. The
// two zeros after 1002 are clB's host count and then the record's idx. Cluster and host names
// stand bare; the user name is quoted.
const std::string kTwo = " 7 100 2 clA 1001 3 h1 h2 h3 clB 1002 0 0 \"alice\"\n";

TEST(JobOccupy, WrittenReadSearchedAndCopied) {
    jobOccupyReqLog b{};
    b.userId = 100;
    b.jobId = 7;
    b.numOccupyRequests = 2;
    strcpy(b.userName, "alice");
    // The compare function given here serves the searches and the destroy function the release, so
    // the queue needs both before requests go in.
    ASSERT_EQ(vqQueueInit_(&b.occupyReqQueue, occupyReqCompare, occupyReqDestroy), 0);
    vqQueueDataAppend_(request("clA", 1001, {"h1", "h2", "h3"}), b.occupyReqQueue);
    vqQueueDataAppend_(request("clB", 1002, {}), b.occupyReqQueue);
    EXPECT_EQ(evtest::writtenBy(writeJobOccupyReq, b), kTwo);
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobOccupyReq, b), 54);
    // A count the queue does not hold is refused before anything is written.
    b.numOccupyRequests = 3;
    int rc = 0;
    EXPECT_EQ(evtest::writtenBy(writeJobOccupyReq, b, &rc), "");
    EXPECT_EQ(rc, 50);
    // Releases the queue together with its requests and clears the pointer, so nothing is left to
    // release by hand.
    free_jobOccupyReqLog(&b);
    EXPECT_EQ(b.occupyReqQueue, nullptr);

    Parsed p(lineOf("9.11", "JOB_OCCUPY_REQ", kTwo));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobOccupyReqLog &r = p.rec.eventLog.jobOccupyReqLog;
    EXPECT_EQ(r.jobId, 7);
    EXPECT_EQ(r.userId, 100);
    EXPECT_STREQ(r.userName, "alice");
    ASSERT_NE(nth(r.occupyReqQueue, 1), nullptr);
    EXPECT_STREQ(nth(r.occupyReqQueue, 0)->occupyHosts[2], "h3");
    // The line gives no job id per request; the reader puts in the record's own 7.
    EXPECT_EQ(nth(r.occupyReqQueue, 0)->jobId, 7);
    EXPECT_STREQ(nth(r.occupyReqQueue, 1)->execCluster, "clB");
    EXPECT_EQ(nth(r.occupyReqQueue, 2), nullptr);
    EXPECT_EQ(evtest::writtenBy(writeJobOccupyReq, r), kTwo);

    // The first argument chooses what is compared: 0 means execJid, with the number itself passed
    // in the pointer rather than its address, and 1 means the cluster name, passed as a string.
    vqQueueEntry *byJob = vqQueueSearch_(0, reinterpret_cast<void *>(intptr_t{1002}), r.occupyReqQueue);
    ASSERT_NE(byJob, nullptr);
    EXPECT_EQ(byJob->data, nth(r.occupyReqQueue, 1));
    vqQueueEntry *byCluster = vqQueueSearch_(1, const_cast<char *>("clA"), r.occupyReqQueue);
    ASSERT_NE(byCluster, nullptr);
    EXPECT_EQ(byCluster->data, nth(r.occupyReqQueue, 0));
    // A selector other than 0 and 1 finds nothing, even with a cluster name that is in the queue.
    EXPECT_EQ(vqQueueSearch_(2, const_cast<char *>("clA"), r.occupyReqQueue), nullptr);
    // A missing request compares as different instead of being dereferenced.
    EXPECT_EQ(occupyReqCompare(const_cast<char *>("clA"), nullptr, 1), 1);

    // The copy has a queue of its own, in the same order.
    eventRec copy{};
    ASSERT_EQ(cpEventRecord(&copy, &p.rec), 0);
    const vqQueue *cq = copy.eventLog.jobOccupyReqLog.occupyReqQueue;
    ASSERT_NE(cq, r.occupyReqQueue);
    EXPECT_EQ(evtest::writtenBy(writeJobOccupyReq, copy.eventLog.jobOccupyReqLog), kTwo);
    EXPECT_NE(nth(cq, 0)->occupyHosts, nth(r.occupyReqQueue, 0)->occupyHosts);
    freeLogRec(&copy);
    // Read after the copy is gone: had the two records shared a request, this string would already
    // be released.
    EXPECT_STREQ(nth(r.occupyReqQueue, 0)->occupyHosts[0], "h1");
}

TEST(JobOccupy, NoRequestsAndVacated) {
    Parsed p(lineOf("9.11", "JOB_OCCUPY_REQ", " 7 100 0 3 \"bob\"\n"));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    // A count of 0 still gives a queue, just an empty one, so the writer can compare it with the
    // count.
    ASSERT_NE(p.rec.eventLog.jobOccupyReqLog.occupyReqQueue, nullptr);
    EXPECT_EQ(nth(p.rec.eventLog.jobOccupyReqLog.occupyReqQueue, 0), nullptr);
    EXPECT_EQ(evtest::writtenBy(writeJobOccupyReq, p.rec.eventLog.jobOccupyReqLog), " 7 100 0 3 \"bob\"\n");

    // The struct starts with the user id, the line with the job id: 100, 7 here becomes 7 100.
    jobVacatedLog v{100, 7, 0, "alice"};
    const std::string text = evtest::writtenBy(writeJobVacated, v);
    EXPECT_EQ(text, " 7 100 0 \"alice\"\n");
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobVacated, v), 54);
    Parsed pv(lineOf("9.11", "JOB_VACATED", text));
    ASSERT_EQ(pv.rc, 0) << pv.ctx.errMsg;
    EXPECT_EQ(evtest::writtenBy(writeJobVacated, pv.rec.eventLog.jobVacatedLog), text);
}

// Records of 3.0 and older carry no index; records of 4.0 and older no user
// name, which is the user id's.
TEST(JobOccupy, VersionGates) {
    // The user id is 0 in each row, so a look-up gives root; alice in the 4.01 row shows that a
    // name on the line is taken instead.
    struct Case {
        const char *ver;
        const char *body;
        int idx;
        const char *user;
    } cases[] = {
        {"3.0", " 7 0", 0, "root"},
        {"4.0", " 7 0 2", 2, "root"},
        {"4.01", " 7 0 2 \"alice\"", 2, "alice"},
    };
    for (const Case &c : cases) {
        Parsed v(std::string("\"JOB_VACATED\" \"") + c.ver + "\" 5" + c.body);
        ASSERT_EQ(v.rc, 0) << c.ver << " " << v.ctx.errMsg;
        EXPECT_EQ(v.rec.eventLog.jobVacatedLog.idx, c.idx) << c.ver;
        EXPECT_STREQ(v.rec.eventLog.jobVacatedLog.userName, c.user) << c.ver;
        // The occupy line already has job id and user id, so the first four characters of the
        // body, " 7 0", are skipped. What remains follows the request: nothing for 3.0, " 2" for
        // 4.0, and the index and name for 4.01.
        Parsed o(std::string("\"JOB_OCCUPY_REQ\" \"") + c.ver + "\" 5 7 0 1 clA 9 1 h1" + (c.body + 4));
        ASSERT_EQ(o.rc, 0) << c.ver << " " << o.ctx.errMsg;
        EXPECT_EQ(o.rec.eventLog.jobOccupyReqLog.idx, c.idx) << c.ver;
        EXPECT_STREQ(o.rec.eventLog.jobOccupyReqLog.userName, c.user) << c.ver;
    }
    // A user id without a name fails the read, logged.
    vqtest::SyslogRecorder log;
    // The test needs a user id that has no account on the machine it runs on. The fields
    // themselves are well formed, so the 53 comes from the look-up and the message carries no
    // offset.
    Parsed v("\"JOB_VACATED\" \"4.0\" 5 7 2147480001 2");
    EXPECT_EQ(v.rc, 53);
    EXPECT_STREQ(v.ctx.errMsg, "JOB_VACATED 5");
    EXPECT_TRUE(log.has("readJobVacated: getVQDUserByUid_() failed."));
    Parsed o("\"JOB_OCCUPY_REQ\" \"3.0\" 5 7 2147480001 0");
    EXPECT_EQ(o.rc, 53);
    EXPECT_TRUE(log.has("readJobOccupyReq: getVQDUserByUid_() failed."));
}

TEST(JobOccupy, Refusals) {
    const std::string head = "\"JOB_OCCUPY_REQ\" \"9.11\" 5";  // the body starts in column 27
    // 1,023 and 1,024 characters lie on either side of the token bound, tried for cluster and host
    // names alike.
    const std::string t1023(1023, 'c'), t1024(1024, 'c');
    // Within a request's three leading fields the number behind the colon is the one that failed:
    // "clA 9 x" gives 35:3, "clA x" 35:2, and a line ending before the cluster 34:1. A negative
    // host count is a different error, 55, without an offset.
    evtest::expectRefusals({
        {head + " 7 100", 46, "JOB_OCCUPY_REQ 5 offset[27:3]: First 3 fields: jobId userId numOccupyRequests"},
        {head + " 7 100 1 clA 9 x", 46, "JOB_OCCUPY_REQ 5 offset[35:3]: execCluster execJid numOccupyHosts"},
        {head + " 7 100 1 clA x", 46, "JOB_OCCUPY_REQ 5 offset[35:2]: execCluster execJid numOccupyHosts"},
        {head + " 7 100 1", 46, "JOB_OCCUPY_REQ 5 offset[34:1]: execCluster execJid numOccupyHosts"},
        {head + " 7 100 1 clA 9 2 h1", 46, "JOB_OCCUPY_REQ 5 offset[45:1]: occupyHosts[1]"},
        // Tokens are at most 1,023 characters.
        {head + " 7 100 1 " + t1024 + " 9 0 0 \"u\"", 46,
         "JOB_OCCUPY_REQ 5 offset[35:1]: execCluster execJid numOccupyHosts"},
        {head + " 7 100 1 clA 9 1 " + t1024 + " 0 \"u\"", 46, "JOB_OCCUPY_REQ 5 offset[43:1]: occupyHosts[0]"},
        // A host count beyond the line makes no large array.
        {head + " 7 100 1 clA 9 2000000000 h1 h2", 46, "JOB_OCCUPY_REQ 5 offset[57:1]: occupyHosts[2]"},
        {head + " 7 100 1 clA 9 -1 0 \"u\"", 55, "JOB_OCCUPY_REQ 5"},
        {head + " 7 100 1 clA 9 0", 46, "JOB_OCCUPY_REQ 5 offset[42:1]: idx"},
        {head + " 7 100 1 clA 9 0 0", 46, "JOB_OCCUPY_REQ 5 offset[43:1]: userName"},
        {head + " 7 100 1 clA 9 0 0 \"\"", 46, "JOB_OCCUPY_REQ 5 offset[47:1]: userName"},
        {"\"JOB_VACATED\" \"9.11\" 5 7", 46, "JOB_VACATED 5 offset[24:2]: jobId userId"},
        {"\"JOB_VACATED\" \"9.11\" 5 7 1 x", 46, "JOB_VACATED 5 offset[28:1]: idx"},
    });
    Parsed ok(head + " 7 100 1 " + t1023 + " 9 1 " + t1023 + " 0 \"u\"");
    ASSERT_EQ(ok.rc, 0) << ok.ctx.errMsg;
    // The full length shows that a token at the bound is kept whole.
    EXPECT_EQ(strlen(nth(ok.rec.eventLog.jobOccupyReqLog.occupyReqQueue, 0)->occupyHosts[0]), 1023u);
    // Requests read whole stay; the one that failed is released by the reader.
    Parsed part(head + " 7 100 2 clA 9 1 h1 clB 10 2 h2");
    EXPECT_EQ(part.rc, 46);
    EXPECT_NE(nth(part.rec.eventLog.jobOccupyReqLog.occupyReqQueue, 0), nullptr);
    // clB announces two hosts and brings one, so it was not put in the queue and clA stays the
    // sole entry.
    EXPECT_EQ(nth(part.rec.eventLog.jobOccupyReqLog.occupyReqQueue, 1), nullptr);
}

}  // namespace
