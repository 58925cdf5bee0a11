// Job identifiers that come from a job query: getJobIds with its selection
// and option rules, and the open index range of getSpecJobIds, against the
// loopback test hubd. Request bodies and reply headers are written by hand
// from the field tables:
//   header reply  numJobs, numHosts, each job number, each array index,
//                 numNamedLists
//   jobInfoReq    userName, job number, options, queue, host, jobName,
//                 array index, appName, the id-keyed set (24-28), cluster
#include "cmd/support/jobid_list.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "batch/core/job_query.h"
#include "batch/core/job_read.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/batch/jobmsg/jobinfo_wire.h"
#include "tests/support/xdr_bytes.h"

using jmtest::JobRec;
using jmtest::jobRecordWire;
using vqtest::Bytes;
using vqtest::hexText;
using vqtest::Wire;

namespace {

int64_t id(int number, int index) { return (static_cast<int64_t>(index) << 32) | number; }

Bytes reqBody(const std::string &user, uint32_t jobNum, uint32_t options, const std::string &queue = "") {
    return Wire()
        .s(user).w(jobNum).w(options).s(queue).s("").s("").w(0).s("")
        .w(5).w(24).s("").w(25).s("").w(26).s("").w(27).s("").w(28).s("")
        .s("")
        .b;
}

// A header naming the jobs (number, index), without hosts or lists.
Bytes head(const std::vector<std::pair<uint32_t, uint32_t>> &jobs) {
    Wire w;
    w.w(static_cast<uint32_t>(jobs.size())).w(0);
    for (auto &j : jobs) w.w(j.first);
    for (auto &j : jobs) w.w(j.second);
    return w.w(0).b;
}

// Every connection: the handshake, then the query answered by `headBytes`
// and the records.
std::string queryScript(const Bytes &headBytes, const std::vector<JobRec> &records = {}) {
    std::string s = "request op 1024 repeat\nreply " + bctest::hdrHex(1023) + "\nrequest op 2 repeat\nreply " +
                    bctest::hdrHex(0, static_cast<unsigned>(headBytes.size())) + " " + hexText(headBytes) + "\n";
    for (size_t i = 0; i < records.size(); i++)
        s += bctest::replyLine(0, 27, static_cast<unsigned>(records.size() - 1 - i), jobRecordWire(27, records[i]));
    return s;
}

JobRec rec(uint32_t number, const std::string &group, uint32_t submitTime = 1000, const std::string &sla = "") {
    JobRec r;
    r.jobNum = number;
    r.sub.jobGroup = group;
    r.sub.sla = sla;
    r.sub.submitTime = submitTime;
    return r;
}

struct Words {
    std::vector<std::string> w;
    std::vector<char *> argv;
    explicit Words(std::vector<std::string> words) : w(std::move(words)) {
        for (auto &s : w) argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(w.size()); }
};

class JobIds : public bctest::MasterTest {
protected:
    void TearDown() override {
        vqb_closejobinfo();
        free4readjobinfo();
        free4openjobinfo();
    }
    void start(const std::string &script) { startMaster(script, {{"VQB_NTRIES", "1"}}); }
    std::vector<Bytes> queries() { return bctest::requestsPastHandshakes(hubd); }
};

TEST_F(JobIds, OperandsWinAndTheSelectionOptionsFollowTheRules) {
    start(queryScript(head({{101, 0}, {102, 3}})));
    // Operands: no query at all.
    Words ops({"prog", "12", "12[1-2]"});
    optind = 1;
    int64_t *ids = nullptr;
    ASSERT_EQ(getJobIds(ops.argc(), ops.argv.data(), nullptr, "ann", nullptr, nullptr, &ids, 0, nullptr, nullptr,
                        nullptr),
              3);
    EXPECT_EQ(std::vector<int64_t>(ids, ids + 3), (std::vector<int64_t>{12, id(12, 1), id(12, 2)}));

    // No operands: the header's identifiers; only the option word differs.
    struct Case {
        std::vector<std::string> words;
        int options;
        uint32_t sent;
    } cases[] = {
        {{"prog"}, 0, 0xa0},            // the newest unfinished job, identifiers only
        {{"prog", "0"}, 0, 0x90},       // operand 0: all unfinished jobs
        {{"prog"}, 0x2, 0x2},           // finished jobs need the records
        {{"/bin/qzmove"}, 0x10, 0xc8},  // running and suspended, not all unfinished
        {{"qzredo"}, 0x4, 0xa4},
        {{"qzredo"}, 0x40, 0xc0},       // its own bits are taken as they are
        {{"prog"}, 0x800, 0xa0},        // job-name groups without a name or the groups bit
    };
    for (const Case &c : cases) {
        Words w(c.words);
        optind = 1;
        ids = nullptr;
        ASSERT_EQ(getJobIds(w.argc(), w.argv.data(), nullptr, "ann", nullptr, nullptr, &ids, c.options, nullptr,
                            nullptr, nullptr),
                  2)
            << c.words[0];
        EXPECT_EQ(std::vector<int64_t>(ids, ids + 2), (std::vector<int64_t>{101, id(102, 3)}));
    }
    // One query per case: the operands asked nothing.
    auto q = queries();
    ASSERT_EQ(q.size(), std::size(cases));
    for (size_t i = 0; i < q.size(); i++)
        EXPECT_EQ(hexText(q[i]), hexText(bctest::request(2, reqBody("ann", 0, cases[i].sent)))) << i;
}

TEST_F(JobIds, JobGroupAndServiceClassKeepTheirOwnJobs) {
    const std::vector<JobRec> records = {rec(101, "/g1"), rec(102, "/g2", 5000), rec(103, "/g1", 1000, "gold")};
    start(queryScript(head({{101, 0}, {102, 0}, {103, 0}}), records));
    Words w({"prog"});
    int64_t *ids = nullptr;

    // Every job of the group.
    optind = 1;
    ASSERT_EQ(getJobIds(w.argc(), w.argv.data(), nullptr, "ann", nullptr, nullptr, &ids, 0x1, "/g1", nullptr,
                        nullptr),
              2);
    EXPECT_EQ(std::vector<int64_t>(ids, ids + 2), (std::vector<int64_t>{101, 103}));

    // The default: only the newest of the group; at an equal submission
    // time the later identifier.
    optind = 1;
    ASSERT_EQ(getJobIds(w.argc(), w.argv.data(), nullptr, "ann", nullptr, nullptr, &ids, 0, "/g1", nullptr,
                        nullptr),
              1);
    EXPECT_EQ(ids[0], 103);

    optind = 1;
    ASSERT_EQ(getJobIds(w.argc(), w.argv.data(), nullptr, "ann", nullptr, nullptr, &ids, 0x1, nullptr, "gold",
                        nullptr),
              1);
    EXPECT_EQ(ids[0], 103);

    vqtest::CaptureFd err(2);
    optind = 1;
    EXPECT_EQ(getJobIds(w.argc(), w.argv.data(), nullptr, "ann", nullptr, nullptr, &ids, 0x1, nullptr, "silver",
                        nullptr),
              0);
    EXPECT_EQ(err.text(), "No job found in service class silver\n");

    auto q = queries();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(hexText(q[0]), hexText(bctest::request(2, reqBody("ann", 0, 0x1))));
    EXPECT_EQ(hexText(q[1]), hexText(bctest::request(2, reqBody("ann", 0, 0x10))));
}

TEST_F(JobIds, OpenIndexRangeTakesTheElementsTheMasterKnows) {
    start(queryScript(head({{7, 1}, {7, 2}, {7, 5}})));
    Words w({"prog", "7[2-]"});
    optind = 1;
    int64_t *ids = nullptr;
    ASSERT_EQ(getSpecJobIds(w.argc(), w.argv.data(), &ids, nullptr, nullptr), 2);
    EXPECT_EQ(std::vector<int64_t>(ids, ids + 2), (std::vector<int64_t>{id(7, 2), id(7, 5)}));
    auto q = queries();
    ASSERT_EQ(q.size(), 1u);
    char user[64] = "";
    getVQDUser_(user, sizeof user);
    EXPECT_EQ(hexText(q[0]), hexText(bctest::request(2, reqBody(user, 7, 0x10))));
}

using JobIdsDeathTest = JobIds;

TEST_F(JobIdsDeathTest, QueryFailuresEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start("request op 1024 repeat\nreply " + bctest::hdrHex(1023) + "\nrequest op 2 repeat\nreply " +
          bctest::hdrHex(1) + "\n");
    Words sel({"prog"});
    int64_t *ids = nullptr;
    optind = 1;
    EXPECT_EXIT(getJobIds(sel.argc(), sel.argv.data(), nullptr, "ann", "normal", nullptr, &ids, 0x1, nullptr,
                          nullptr, nullptr),
                testing::ExitedWithCode(255), "^No job found in queue <normal>\n$");
    Words open({"prog", "7[9-]"});
    optind = 1;
    EXPECT_EXIT(getSpecJobIds(open.argc(), open.argv.data(), &ids, nullptr, nullptr),
                testing::ExitedWithCode(255), "^Job <7> is not found\n$");
}

}  // namespace
