// qzrevive end to end: a checkpoint directory with its log
// (tests/data/qzrevive/ckpt/123/chklog: the job's JOB_NEW and JOB_START
// records) restarted against the test cluster, the request the master
// receives, and the lines its answers produce.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/submit/submit_rec.h"
#include "tests/batch/submit/submit_env.h"
#include "tests/cmd/program_peer.h"
#include "tests/cmd/qzrevive/sample_checkpoint.h"

namespace {

const int kSubmit = 1;  // request code of submissions and restarts

using qzrevivetest::Checkpoint;

struct Restart : progtest::Cluster {
    qzt::Result revive(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
        return run("qzrevive", args, env);
    }
};

}  // namespace

TEST(QzreviveRoad, RestartedJobAndWhatTheMasterReceived) {
    Checkpoint ck;
    Restart c;
    ASSERT_TRUE(c.start(kSubmit, 0, subtest::replyBody(124, 0, "normal", "")));
    qzt::Result r = c.revive({"-f", ck.path, "123"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Job <124> is submitted to queue <normal>.\n");
    EXPECT_EQ(r.status, 0);

    c.peer->stop();
    std::vector<vqtest::PeerRequest> sent;
    for (const auto &q : c.peer->requests())
        if (q.proto == "tcp" && q.bytes.size() > 16 && ((q.bytes[0] << 8) | q.bytes[1]) == kSubmit)
            sent.push_back(q);
    ASSERT_EQ(sent.size(), 1u);
    subtest::Sent s(sent[0].bytes);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.r.options & (SUB_RESTART | SUB_RESTART_FORCE | SUB_CHKPNT_DIR),
              static_cast<uint32_t>(SUB_RESTART | SUB_RESTART_FORCE | SUB_CHKPNT_DIR));
    EXPECT_STREQ(s.r.chkpntDir, (ck.path + "/123").c_str());
    // What the job was submitted with comes from its log.
    EXPECT_STREQ(s.r.command, "sleep 10");
    EXPECT_STREQ(s.r.jobName, "job1");
    EXPECT_STREQ(s.r.queue, "normal");
    EXPECT_EQ(s.r.restartPid, 1234);
    EXPECT_STREQ(s.r.fromHost, "hostA");
}

TEST(QzreviveRoad, SingleArgumentNamesTheJobDirectory) {
    Checkpoint ck;
    Restart c;
    ASSERT_TRUE(c.start(kSubmit, 0, subtest::replyBody(125, 0, "normal", "")));
    qzt::Result r = c.revive({ck.path + "/123"});
    EXPECT_EQ(r.out, "Job <125> is submitted to queue <normal>.\n");
    EXPECT_EQ(r.status, 0);
}

TEST(QzreviveRoad, RefusalsOfTheMaster) {
    Checkpoint ck;
    const struct {
        int status;
        int jobId, index;
        const char *text;
        std::vector<std::string> args, env;
        std::string err;
        int exit;
    } cases[] = {
        {1,
         123,
         0,
         "",
         {ck.path, "123"},
         {},
         ck.path + "/123: No matching job found. Job not submitted.\n",
         255},
        {39,
         0,
         9,
         "",
         {"-W", "10", ck.path, "123"},
         {},
         "RUNLIMIT: Cannot exceed queue's hard limit(s). Job not submitted.\n",
         255},
        {38,
         0,
         0,
         "",
         {"-W", "10", ck.path, "123"},
         {},
         "Run time limit (qzpost -W) is too large. Job not submitted.\n",
         255},
        // The site's silencing of filter aborts applies to submissions only.
        {120, 0, 0, "", {ck.path, "123"}, {}, "Request aborted by esift. Job not submitted.\n", 255},
        {328,
         0,
         0,
         "",
         {ck.path, "123"},
         {"QZPOST_CHK_RESREQ=y"},
         "Resource requirement string is valid.\n",
         0},
        {18,
         0,
         0,
         "",
         {"-q", "night", ck.path, "123"},
         {},
         "night: No such queue. Job not submitted.\n",
         255},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.err);
        Restart c;
        ASSERT_TRUE(c.start(kSubmit, k.status, subtest::replyBody(k.jobId, k.index, "", k.text)));
        if (k.status == 120) {
            std::string conf = vqtest::readFile(c.site->dir.file("vqd.conf")).value_or("");
            c.site->dir.write("vqd.conf", conf + "VQB_MUTE_ESIFT=y\n");
        }
        qzt::Result r = c.revive(k.args, k.env);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(r.status, k.exit);
        EXPECT_EQ(c.count(kSubmit), 1u);
    }
}

TEST(QzreviveRoad, CheckpointLogMissingSendsNothing) {
    Checkpoint ck;
    Restart c;
    ASSERT_TRUE(c.start(kSubmit, 0, subtest::replyBody(126, 0, "normal", "")));
    // Element 4 of job 123 has no checkpoint directory; neither has job 9.
    for (const auto &args :
         {std::vector<std::string>{ck.path, "123[4]"}, std::vector<std::string>{ck.path, "9"}}) {
        qzt::Result r = c.revive(args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Checkpoint log is not found or is corrupted. Job not submitted.\n");
        EXPECT_EQ(r.status, 255);
    }
    EXPECT_EQ(c.count(kSubmit), 0u);
}

// A checkpoint log that is a named pipe (or any other special file) is
// refused at once as a missing one; nobody writing into it does not hold the
// restart.
TEST(QzreviveRoad, CheckpointLogThatIsNoFileIsRefusedAtOnce) {
    Checkpoint ck;
    Restart c;
    ASSERT_TRUE(c.start(kSubmit, 0, subtest::replyBody(126, 0, "normal", "")));
    const std::string log = ck.path + "/123/chklog";
    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
    qzt::Result r = c.revive({ck.path, "123"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Checkpoint log is not found or is corrupted. Job not submitted.\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(c.count(kSubmit), 0u);
}

TEST(QzreviveRoad, AcceptanceWithoutJobIsARefusal) {
    // The master answers "accepted" but names no job: a protocol error that
    // a script must see as a failure, not as a silent success.
    Checkpoint ck;
    Restart c;
    ASSERT_TRUE(c.start(kSubmit, 0, subtest::replyBody(0, 0, "normal", "")));
    qzt::Result r = c.revive({ck.path, "123"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Batch protocol error. Job not submitted.\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(c.count(kSubmit), 1u);
}
