// The job query failure lines: the choice by batch error number, options,
// arguments and the cluster of the job, with a test information daemon that
// names the local cluster "clA" and knows the clusters "clA" and "clB".
#include "cmd/support/job_info_err.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "batch/core/batch_errno.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/peer_fixture.h"

namespace {

// Setup has to run in this order: the port is reserved, the daemon starts on it, and the batch
// environment then gets the same port through its configuration text. A failed ASSERT leaves SetUp
// at once, and GoogleTest then skips the test body.
class JobInfoErr : public ::testing::Test {
protected:
    void SetUp() override {
        int port = vqtest::reservedPort();
        ASSERT_GT(port, 0);
        vqtest::PeerOptions o;
        o.tcp = true;
        o.udp = true;
        o.port = port;
        // The 20 given to the header equals the number of bytes listed after it, so a change to
        // the cluster names in the reply must keep the two in step.
        ASSERT_TRUE(kio_.start(bctest::kioClusterScript(port) + "request udp op 12 repeat\nreply " +
                                   bctest::kioHeader(20) +
                                   " 00 00 00 02 00 00 00 03 63 6c 41 00 00 00 00 03 63 6c 42 00\n",
                               o));
        env_ = std::make_unique<bctest::BatchEnv>("VQD_KIO_PORT=" + std::to_string(port) + "\n", false);
        ASSERT_TRUE(env_->init());
    }

    // Members are destroyed in reverse order of declaration, so env_ goes away first, while the
    // daemon it was pointed at still exists.
    vqtest::TestPeer kio_;
    std::unique_ptr<bctest::BatchEnv> env_;
};

// One call of jobInfoErr and the line it must write. err goes into vqberrno, and the other inputs
// stand in the order of the call's arguments. want has no newline, because the loop adds it; a
// null want means that the text is built from vqb_sysmsg().
struct Case {
    int err;
    int64_t jobId;
    const char *name, *user, *queue, *host;
    int options;
    const char *app, *desc, *cluster;
    int extra;
    const char *want;
};

TEST_F(JobInfoErr, ChoiceOfTheLine) {
    // The element index sits in the upper 32 bits and the job number in the lower ones: 2 *
    // 4294967296 + 123 = 8589934715, which the message shows as 123[2].
    const int64_t idx2 = (int64_t{2} << 32) | 123;
    // Rows that differ in one input show what decides the wording. Cluster "clB" turns 123 into
    // 123@clB, while the local "clA" adds nothing. In the host text "clB hostB" the known cluster
    // at the front is enough to say "in cluster". Option 0x1000 with a plain 123 reports a missing
    // array, but with 123[2] it reports that the job is no array.
    const Case cases[] = {
        {1, 123, nullptr, nullptr, nullptr, nullptr, 0x20, nullptr, nullptr, nullptr, 0,
         "Job <123> is not found"},
        {1, 0, nullptr, nullptr, nullptr, nullptr, 0x20, nullptr, nullptr, nullptr, 0,
         "No unfinished job found"},
        {1, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, "No job found"},
        {1, 0, nullptr, nullptr, "q1", nullptr, 0x40001, nullptr, nullptr, nullptr, 0,
         "No forwarded job found in queue <q1>"},
        {1, 123, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, "clB", 0,
         "Job <123@clB> is not found"},
        {1, 123, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, "clA", 0, "Job <123> is not found"},
        {1, 123, nullptr, nullptr, nullptr, nullptr, 0x40000, nullptr, nullptr, "clB", 0,
         "Job <123@clB> is not in forwarded state or does not exist."},
        {1, 123, nullptr, nullptr, "normal", "hostA", 0x40000, "p1", nullptr, nullptr, 0,
         "Forwarded job <123> is not found in queue <normal> and on host/group <hostA> and for application "
         "profile <p1>"},
        {1, 123, nullptr, nullptr, nullptr, "clB hostB", 0, nullptr, nullptr, nullptr, 0,
         "Job <123> is not found in cluster <clB hostB>"},
        {1, idx2, nullptr, nullptr, nullptr, nullptr, 0x1000, nullptr, nullptr, nullptr, 0,
         "Job <123[2]> is not a job array"},
        {1, 123, nullptr, nullptr, nullptr, nullptr, 0x1000, nullptr, nullptr, nullptr, 0,
         "Job array <123> is not found"},
        {1, 123, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1,
         "Job <123> is not a MapReduce job or there is no MapReduce information for the job"},
        {1, 0, "/", nullptr, nullptr, nullptr, 0x400, nullptr, nullptr, nullptr, 0, "Job group is not found"},
        {1, 0, "a[1]", nullptr, nullptr, nullptr, 0x1000, nullptr, nullptr, nullptr, 0,
         "Job <a[1]> is not a job array"},
        {1, 0, "big", nullptr, "q", nullptr, 0, nullptr, nullptr, nullptr, 0,
         "Job <big> is not found in queue <q>"},
        {1, 0, nullptr, nullptr, nullptr, nullptr, 0x4, nullptr, "nightly", nullptr, 0,
         "Job with description <nightly> is not found"},
        {1, 0, nullptr, nullptr, nullptr, nullptr, 0x8000000, nullptr, nullptr, nullptr, 0,
         "No running or suspended job found"},
        {18, 0, nullptr, nullptr, "q1", nullptr, 0, nullptr, nullptr, nullptr, 0, "q1: No such queue"},
        {18, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, "No such queue"},
        {16, 0, nullptr, "bob", nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, "bob: Unknown user"},
        {344, 0, nullptr, nullptr, nullptr, "h[1-", 0, nullptr, nullptr, nullptr, 0, nullptr},
        {410, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, "d", nullptr, 0, nullptr},
    };
    for (const Case &c : cases) {
        // The error number reaches jobInfoErr through this global, not as an argument. It is set
        // before the expected text is built, since vqb_sysmsg() takes no argument either.
        vqberrno = c.err;
        std::string want;
        // Rows without a fixed text need a host or a description, because one of them becomes the
        // prefix: error 344 expects "h[1-: " and then the batch message. With both null, a string
        // would be built from a null pointer.
        if (c.want != nullptr) {
            want = std::string(c.want) + "\n";
        } else {
            // The batch text with the argument as prefix.
            want = std::string(c.host != nullptr ? c.host : c.desc) + ": " + vqb_sysmsg() + "\n";
        }
        testing::internal::CaptureStderr();
        jobInfoErr(c.jobId, c.name, c.user, c.queue, c.host, c.options, c.app, c.desc, c.cluster, c.extra);
        // The whole captured text is compared, so an extra line fails as well. The error, job
        // number and options name the failing row, and EXPECT lets the later rows still run.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want)
            << c.err << " " << c.jobId << " " << c.options;
    }
}

// Here the brackets in the text decide what counts as an array under 0x1000: "12[3]" is reported
// as a missing array and "12" as no array. That is the reverse of jobInfoErr, where the plain
// number is taken for the array.
TEST_F(JobInfoErr, SummaryListingTakesTheIdentifierAsText) {
    struct Sum {
        const char *id;
        const char *host;
        int options;
        const char *want;
    } cases[] = {
        {"12[3]", nullptr, 0x1000, "Job array <12[3]> is not found\n"},
        {"12", nullptr, 0x1000, "Job <12> is not a job array\n"},
        {"12", "clB", 0, "Job <12> is not found in cluster <clB>\n"},
        // The whole description decides here.
        {"12", "clB hostB", 0, "Job <12> is not found on host/group <clB hostB>\n"},
        {nullptr, nullptr, 0x2, "No DONE/EXIT job found\n"},
    };
    for (const Sum &c : cases) {
        testing::internal::CaptureStderr();
        // The wanted texts of this table already end in a newline, so they are compared as they
        // stand.
        jobInfoErrForqzlistSum(c.id, nullptr, nullptr, nullptr, c.host, c.options, nullptr, nullptr, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want) << (c.id ? c.id : "-");
    }
}

}  // namespace
