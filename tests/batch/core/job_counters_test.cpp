// The job slot counters and the key-value job query against a test hubd on
// loopback: request bytes are compared with a key-value list written by hand
// from the request table, replies are written the same way.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_counters.h"
#include "batch/core/job_query.h"
#include "batch/core/job_query_kv.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

using bctest::handshakeBlock;
using bctest::replyBlock;
using bctest::request;
using vqtest::Bytes;
using vqtest::hexText;
using vqtest::Wire;

namespace {

// One list entry: flags (1 with a value), key, value.
Bytes entry(const std::string &key, const char *value) {
    Wire e;
    e.w(value != nullptr ? 1 : 0).s(key);
    if (value != nullptr) e.s(value);
    return Wire().elem(e).b;
}

// A key-value list named "r": its count, then the entries.
Bytes replyList(const std::vector<std::pair<std::string, const char *>> &entries) {
    Wire w;
    w.w(static_cast<uint32_t>(entries.size())).s("r");
    for (const auto &[k, v] : entries) w.add(entry(k, v));
    return w.b;
}

std::string replyScript(int status, const Bytes &body) {
    return handshakeBlock() + replyBlock(status, hexText(body), static_cast<unsigned>(body.size()));
}

const Bytes kRunPend = replyList({{"Slots of run jobs", "4"}, {"Slots of PEND jobs", "2"}});

// Descriptors the process holds.
int openFds() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) n++;
        closedir(d);
    }
    return n;
}

std::vector<int> values(const jobCounters *c) {
    return {c->runSlots,  c->ssuspSlots,   c->ususpSlots, c->unknownSlots,
            c->pendSlots, c->fwdpendSlots, c->provSlots};
}

class JobCounters : public bctest::MasterTest {
protected:
    void TearDown() override {
        free(errorMsg);
        errorMsg = nullptr;
    }
};

TEST_F(JobCounters, RequestListTravelsInTableOrder) {
    startMaster(replyScript(0, kRunPend));
    char ann[] = "ann", q[] = "normal", c1[] = "c1", c3[] = "c3";
    // A job id without a source cluster adds neither name nor separator.
    char *clusters[] = {c1, nullptr, c3};
    int64_t ids[] = {12, (int64_t{2} << 32) | 13, 14};
    queryInfo info{};
    info.jobListNum = 3;
    info.jobList = ids;
    info.options = 0x4;
    info.userName = ann;
    info.queueName = q;
    info.sourceClusterName = clusters;
    jobCounters *c = vqb_queryjobcounters(&info);
    ASSERT_NE(c, nullptr) << vqb_sysmsg();
    // Job ids given: the option word selects nothing.
    EXPECT_EQ(values(c), (std::vector<int>{4, 0, 0, 0, 2, 0, 0}));
    free(c);
    EXPECT_EQ(vqbJobInfoChan_, -1);
    EXPECT_STREQ(info.userName, "ann");

    Bytes sent = bctest::requestAfterHandshake(hubd);
    // The list's name is the local time as ctime writes it: 24 characters
    // and a newline, taken from what was sent.
    const size_t nameAt = 16 + bctest::plainAuth().size() + 4;
    ASSERT_GT(sent.size(), nameAt + 32);
    ASSERT_EQ(hexText(Bytes(sent.begin() + nameAt, sent.begin() + nameAt + 4)), "00 00 00 19");
    std::string name(sent.begin() + nameAt + 4, sent.begin() + nameAt + 4 + 25);
    EXPECT_EQ(name.back(), '\n');
    Wire body;
    body.w(14).s(name);
    for (const auto &[k, v] :
         std::vector<std::pair<std::string, const char *>>{{"jobListNum", "3"},
                                                           {"jobList", "12,13[2],14"},
                                                           {"options", "4"},
                                                           {"userName", "ann"},
                                                           {"jobName", nullptr},
                                                           {"queueName", "normal"},
                                                           {"hostName", nullptr},
                                                           {"appName", nullptr},
                                                           {"jobGroupName", nullptr},
                                                           {"projectName", nullptr},
                                                           {"licenseProjectName", nullptr},
                                                           {"serviceClassName", nullptr},
                                                           {"jobDescription", nullptr},
                                                           {"sourceClusterName", "c1,c3"}})
        body.add(entry(k, v));
    EXPECT_EQ(hexText(sent), hexText(request(161, body.b)));
}

TEST_F(JobCounters, StateSelectionByOptionWord) {
    const struct {
        int options;
        std::vector<int> want;
    } cases[] = {{0, {4, 0, 0, 0, 2, 0, 0}},          {0x4, {-1, -1, -1, 0, 2, 0, 0}},
                 {0x40, {4, -1, -1, 0, 2, 0, 0}},     {0x8, {-1, 0, 0, -1, -1, -1, 0}},
                 {0x4 | 0x8, {-1, 0, 0, 0, 2, 0, 0}}, {0x4 | 0x8 | 0x40, {4, 0, 0, 0, 2, 0, 0}}};
    std::string script;
    for (size_t i = 0; i < std::size(cases); i++) script += replyScript(0, kRunPend);
    startMaster(script);
    char all[] = "all";
    for (const auto &t : cases) {
        queryInfo info{};
        info.userName = all;
        info.options = t.options;
        jobCounters *c = vqb_queryjobcounters(&info);
        ASSERT_NE(c, nullptr) << t.options << ": " << vqb_sysmsg();
        EXPECT_EQ(values(c), t.want) << "options " << t.options;
        EXPECT_EQ(vqberrno, 0);
        free(c);
    }
    // "all" sends the user key with no value.
    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 2 * std::size(cases));
    std::string text = hexText(reqs[1].bytes);
    EXPECT_NE(text.find(hexText(entry("userName", nullptr))), std::string::npos);
    EXPECT_NE(text.find(hexText(entry("sourceClusterName", ""))), std::string::npos);
}

TEST_F(JobCounters, ReplyStatusesAndErrorText) {
    Bytes withError = replyList({{"Error Message", "first"}, {"Slots of PROV jobs", "7"}, {"odd", "1"}});
    Bytes second = replyList({{"Error Message", "second"}, {"Slots of SSUSP jobs", nullptr}});
    startMaster(replyScript(0, withError) + replyScript(463, second) + replyScript(50, kRunPend) +
                handshakeBlock() + "request\nreply " + bctest::hdrHex(0, 12) +
                " 00 00 00 05 00 00 00 00 00 00 00 00\n");
    char all[] = "all";
    queryInfo info{};
    info.userName = all;
    jobCounters *c = vqb_queryjobcounters(&info);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(values(c), (std::vector<int>{0, 0, 0, 0, 0, 0, 7}));
    EXPECT_STREQ(errorMsg, "first");
    free(c);
    // 463: the counters it carries still come back.
    c = vqb_queryjobcounters(&info);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(vqberrno, 463);
    EXPECT_STREQ(errorMsg, "second");
    free(c);
    // Another status: zero counters, the status kept.
    c = vqb_queryjobcounters(&info);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(values(c), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(vqberrno, 50);
    free(c);
    // A reply that does not decode: null with 61, the session closed.
    EXPECT_EQ(vqb_queryjobcounters(&info), nullptr);
    EXPECT_EQ(vqberrno, 61);
    EXPECT_EQ(vqbJobInfoChan_, -1);
}

TEST_F(JobCounters, BadConditionsSendNothing) {
    startMaster("");
    std::string longUser(512, 'u'), longCluster(40, 'c');
    char *cl[] = {longCluster.data()};
    int64_t id = 1;
    queryInfo info{};
    info.userName = longUser.data();
    EXPECT_EQ(vqb_queryjobcounters(&info), nullptr);
    EXPECT_EQ(vqberrno, 16);
    info.userName = nullptr;
    info.jobListNum = 1;
    info.jobList = &id;
    info.sourceClusterName = cl;
    EXPECT_EQ(vqb_queryjobcounters(&info), nullptr);
    EXPECT_EQ(vqberrno, 83);
    EXPECT_EQ(vqb_queryjobcounters(nullptr), nullptr);
    EXPECT_EQ(vqberrno, 35);
    hubd.stop();
    EXPECT_TRUE(hubd.requests().empty());
}

TEST_F(JobCounters, KeyValueQueryEmptiesTheListOnOtherStatuses) {
    startMaster(replyScript(12, kRunPend) + replyScript(463, kRunPend));
    PKVPs list{};
    list.name = strdup("x");
    EXPECT_EQ(vqb_queryjobinfo2(&list, nullptr), 1);
    EXPECT_EQ(vqberrno, 12);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.name, nullptr);
    vqb_closejobinfo();
    list.name = strdup("y");
    EXPECT_EQ(vqb_queryjobinfo2(&list, nullptr), 1);
    EXPECT_EQ(vqberrno, 463);
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.params[1].key, "Slots of PEND jobs");
    EXPECT_STREQ(list.params[1].value, "2");
    free_PKVPs(&list);
    vqb_closejobinfo();
    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 4u);
    // The empty list named "x".
    EXPECT_EQ(hexText(reqs[1].bytes), hexText(request(161, Wire().w(0).s("x").b)));
}

TEST_F(JobCounters, KeyValueQueryClosesASessionLeftOpen) {
    startMaster(replyScript(0, kRunPend) + replyScript(0, kRunPend) + replyScript(0, kRunPend));
    PKVPs list{};
    list.name = strdup("x");
    ASSERT_EQ(vqb_queryjobinfo2(&list, nullptr), 1) << vqb_sysmsg();
    free_PKVPs(&list);
    vqb_closejobinfo();
    const int before = openFds();
    // The caller leaves the first session open; the next query must not
    // drop its connection without closing it.
    list.name = strdup("x");
    ASSERT_EQ(vqb_queryjobinfo2(&list, nullptr), 1) << vqb_sysmsg();
    free_PKVPs(&list);
    list.name = strdup("x");
    ASSERT_EQ(vqb_queryjobinfo2(&list, nullptr), 1) << vqb_sysmsg();
    free_PKVPs(&list);
    vqb_closejobinfo();
    EXPECT_EQ(openFds(), before);
}

}  // namespace
