// The five programs run with standard output on a full device (/dev/full)
// against the test cluster. Each case runs twice: once with its output
// captured, which gives what the program prints, says and ends with, and
// once on the full device. A run that printed something then says so in one
// more line on standard error; a listing ends with 255, a change the daemon
// has made keeps its status. A run that prints nothing has nothing to report.
// A program started with standard output closed reports its loss the same
// way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/batch/objmsg/queue_wire.h"
#include "tests/batch/submit/submit_env.h"
#include "tests/cmd/program_peer.h"
#include "tests/cmd/qzctl/admin_peer.h"
#include "tests/cmd/qzrevive/sample_checkpoint.h"

namespace {

using progtest::countedReply;
using qzt::answer;
using vqtest::Wire;

const std::string kFull = "/dev/full";

std::string writeFailed(const std::string &prog) {
    return prog + ": write(stdout) failed, No space left on device.\n";
}

// What a run is: a listing, a change, or either printing nothing.
enum Job { kListing, kChange, kNothing };

// What the run on the full device must give beside the run captured.
void expectOnFull(const qzt::Result &ref, const qzt::Result &full, const std::string &prog, Job job) {
    EXPECT_EQ(ref.out.empty(), job == kNothing) << ref.out;
    if (job == kNothing) {
        EXPECT_EQ(full.err, ref.err);
        EXPECT_EQ(full.status, ref.status);
        return;
    }
    EXPECT_EQ(full.err, ref.err + writeFailed(prog));
    EXPECT_EQ(full.status, job == kListing ? 255 : ref.status);
}

// A reservation on two hosts with two jobs.
Wire reservation() {
    Wire e;
    e.w(0x1).s("user1#0").s("user1").w(2);
    e.elem(Wire().s("hostA").w(2).w(0).w(8).w(8).w(1)).elem(Wire().s("hostB").w(2).w(0).w(8).w(8).w(0));
    e.s("1735682400-1735696800");
    e.w(2).w(1234).w(0).w(0x04).w(1235).w(3).w(0x01);
    e.w(0).s("weekly maintenance").w(4).s("").s("admin");
    return e;
}

// `n` policies: far more text than one buffer of standard output holds.
vqtest::Bytes policies(int n) {
    Wire r;
    r.w(static_cast<uint32_t>(n)).w(0);
    for (int i = 0; i < n; i++)
        r.elem(Wire().s("policy" + std::to_string(i)).s("u1 u2").s("hostA").s("8:00-18:00"));
    return r.b;
}

// One host partition with a group account and a user below it.
vqtest::Bytes partitions() {
    auto account = [](const char *name) { return Wire().s(name).w(5).w(1).f(0.75f).f(1.0f).w(0).w(10).f(0); };
    Wire hp;
    hp.s("hpA").s("hostA hostB").w(2).elem(account("/hpA/g1/")).elem(account("/hpA/g1/u1"));
    return Wire().w(1).w(0).elem(hp).b;
}

using qzrevivetest::Checkpoint;

TEST(StdoutCheck, ListingAndChangeProgramsOnAFullDevice) {
    const struct {
        const char *what;
        const char *program;
        std::vector<std::string> args;
        int op;
        int opStatus;
        vqtest::Bytes body;
        Job job;
    } cases[] = {
        {"reservation list", "qzbook", {}, 47, 0, countedReply({reservation()}), kListing},
        {"long reservation list", "qzbook", {"-l"}, 47, 0, countedReply({reservation()}), kListing},
        {"no reservation", "qzbook", {}, 47, 0, Wire().w(0).b, kListing},
        {"policies beyond a buffer", "qzbook", {"-c"}, 48, 0, policies(200), kListing},
        {"unknown policy: nothing printed", "qzbook", {"-c", "gold"}, 48, 208, Wire().w(0).w(1).b, kNothing},
        {"partitions with every group", "qzzones", {"-r"}, 18, 0, partitions(), kListing},
        {"unknown partition: nothing printed", "qzzones", {"hpX"}, 18, 26, Wire().w(0).w(1).b, kNothing},
        {"release taken", "qzgrow", {"release", "hostA", "101"}, 127, 0, {}, kChange},
        {"release refused: nothing printed", "qzgrow", {"release", "hostA", "101"}, 127, 17, {}, kNothing},
        {"cancel taken", "qzgrow", {"cancel", "101"}, 128, 0, {}, kChange},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        progtest::Cluster cl;
        ASSERT_TRUE(cl.start(c.op, c.opStatus, c.body));
        qzt::Result ref = cl.run(c.program, c.args, {"TZ=UTC"});
        qzt::Result full = cl.run(c.program, c.args, {"TZ=UTC"}, kFull);
        expectOnFull(ref, full, c.program, c.job);
    }
}

TEST(StdoutCheck, RestartedJobStandsOnAFullDevice) {
    progtest::Cluster cl;
    ASSERT_TRUE(cl.start(1, 0, subtest::replyBody(124, 0, "normal", "")));
    Checkpoint one, two;
    qzt::Result ref = cl.run("qzrevive", {"-f", one.path, "123"});
    EXPECT_EQ(ref.out, "Job <124> is submitted to queue <normal>.\n");
    qzt::Result full = cl.run("qzrevive", {"-f", two.path, "123"}, {}, kFull);
    expectOnFull(ref, full, "qzrevive", kChange);
    EXPECT_EQ(cl.count(1), 2u);
}

// Started with standard output closed (a script's ">&-"): the stand-in the
// program puts there fails every write, so the loss is named as on a full
// device, a listing ends with 255 and a change keeps its status. Started
// with standard error closed, the output is whole and the status stands.
TEST(StdoutCheck, ProgramsStartedWithAStandardDescriptorClosed) {
    std::string events = "#version 10.1\n";
    for (int i = 0; i < 200; i++)
        events += "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(60 * i) + " 2 \"normal\" 0 \"root\" \"m\"\n";
    const struct {
        const char *what;
        const char *program;
        std::vector<std::string> args;  // "@" stands for the event file
        int op;
        int opStatus;
        vqtest::Bytes body;
        int closedFd;
        Job job;
    } cases[] = {
        {"history", "qzctl", {"hist", "-f", "@"}, 47, 0, {}, 1, kListing},
        {"reservation list", "qzbook", {}, 47, 0, countedReply({reservation()}), 1, kListing},
        {"policies beyond a buffer", "qzbook", {"-c"}, 48, 0, policies(200), 1, kListing},
        {"partitions with every group", "qzzones", {"-r"}, 18, 0, partitions(), 1, kListing},
        {"release taken", "qzgrow", {"release", "hostA", "101"}, 127, 0, {}, 1, kChange},
        {"history, standard error closed", "qzctl", {"hist", "-f", "@"}, 47, 0, {}, 2, kListing},
        {"reservation list, standard error closed", "qzbook", {}, 47, 0, countedReply({reservation()}), 2,
         kListing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        progtest::Cluster cl;
        ASSERT_TRUE(cl.start(c.op, c.opStatus, c.body));
        const std::string ev = cl.site->dir.write("events", events);
        std::vector<std::string> args;
        for (const auto &a : c.args) args.push_back(a == "@" ? ev : a);
        const qzt::Result ref = cl.run(c.program, args, {"TZ=UTC"});
        ASSERT_FALSE(ref.out.empty());
        const qzt::Result r = cl.run(c.program, args, {"TZ=UTC"}, "", c.closedFd);
        if (c.closedFd == 1) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, ref.err + c.program + ": write(stdout) failed, Bad file descriptor.\n");
            EXPECT_EQ(r.status, c.job == kListing ? 255 : ref.status);
        } else {
            EXPECT_EQ(r.out, ref.out);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, ref.status);
        }
    }
}

// qzctl's sub-commands in one-shot mode, through an alias name, and in the
// prompt loop, each against a fresh master.
TEST(StdoutCheck, AdministrationSubCommandsOnAFullDevice) {
    std::string events = "#version 10.1\n";
    for (int i = 0; i < 200; i++)
        events += "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(60 * i) + " 2 \"normal\" 0 \"root\" \"m\"\n";
    queuewire::QueueSpec queue1, queue2;
    queue1.q = 1;
    queue2.q = 2;
    const std::string queues = vqtest::hexText(queuewire::reply({queue1}, 2).b);
    const std::string twoQueues = vqtest::hexText(queuewire::reply({queue1, queue2}, 2).b);
    const struct {
        const char *what;
        std::vector<std::string> args;  // "@" stands for the event file
        std::string master;             // the master's blocks
        std::string input;
        std::string alias;  // the alias name the program runs under; empty: qzctl
        Job job;
    } cases[] = {
        {"queue history", {"qhist", "-f", "@", "normal"}, "", "", "", kListing},
        {"every history", {"hist", "-f", "@"}, "", "", "", kListing},
        {"history without a match: nothing printed", {"qhist", "-f", "@", "other"}, "", "", "", kNothing},
        {"performance view",
         {"perfmon", "view"},
         answer(121, 0, qzt::xint(0) + qzt::xint(60) + qzt::xint(0) + qzt::xint(30)),
         "",
         "",
         kListing},
        {"performance sampling stopped", {"perfmon", "stop"}, answer(120, 0), "", "", kChange},
        {"queue closed", {"qclose", "queue1"}, answer(6, 0, queues) + answer(8, 0), "", "", kChange},
        {"queue close refused for one of two",
         {"qclose", "all"},
         answer(6, 0, twoQueues) + answer(8, 17) + answer(8, 0),
         "",
         "",
         kChange},
        {"queue closed through the alias",
         {"-d", "queue1"},
         answer(6, 0, queues) + answer(8, 0),
         "",
         "qzqctl",
         kChange},
        // The prompt loop prints its prompts: it ends with 255 whatever ran.
        {"history in the prompt loop", {}, "", "qhist -f @ normal\nquit\n", "", kListing},
        {"queue closed in the prompt loop",
         {},
         answer(6, 0, queues) + answer(8, 0),
         "qclose queue1\nquit\n",
         "",
         kListing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vqtest::TempDir links;
        const std::string prog = c.alias.empty() ? qzt::kQzctl : qzt::alias(links, c.alias);
        qzt::Result runs[2];
        for (int i = 0; i < 2; i++) {
            vqtest::TestPeer master;
            vqtest::PeerOptions both;
            both.udp = true;
            ASSERT_TRUE(master.start(qzt::masterPreamble() + c.master, both));
            qzt::Site site(master.port());
            const std::string ev = site.dir.write("events", events);
            std::vector<std::string> args;
            for (const auto &a : c.args) args.push_back(a == "@" ? ev : a);
            std::string input = c.input;
            if (size_t at = input.find('@'); at != std::string::npos) input.replace(at, 1, ev);
            runs[i] = qzt::run(site, args, input, {"TZ=UTC"}, prog, {}, "", i == 0 ? "" : kFull);
        }
        expectOnFull(runs[0], runs[1], prog, c.job);
    }
}

}  // namespace
