// The whole submission road against a loopback test master: the request the
// master receives (header by hand, body through the request codec), the
// notice, the master's refusals and the pending-job threshold loop, and the
// refusals of request building, which send nothing.
#include "batch/submit/submit_entry.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <string>

#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "tests/batch/submit/submit_env.h"

using subtest::answer;
using subtest::Record;
using subtest::replyBody;
using subtest::Sent;

namespace {

// Submits job records through vqb_submit to a loopback master and checks both ends: result, error
// number, notice and changed record on the caller's side, and the decoded request on the master's.
// Each test first calls start with a script of answers, then submits, and where it looks at the
// requests calls sent last, because that stops the master. Submitting can write defaults into the
// caller's record and reallocate its command, so submissions here use a fresh Record. Cases
// refused while the request is built are recognised by their absence from the recorded requests.
class Road : public subtest::Master {
protected:
    // The plain record of the examples: queue "normal", two command lines.
    void plain(Record &rec, bool queue = true) {
        // The line break matters: the request's command field joins the lines as "sleep 10;echo
        // done", while the job file keeps them apart.
        rec.command("sleep 10\necho done\n");
        if (queue) {
            rec.r.options |= SUB_QUEUE;
            rec.r.queue = rec.str("normal");
        }
    }
};

}  // namespace

TEST_F(Road, AcceptedJobAndWhatTheMasterReceived) {
    start(answer(0, replyBody(1234, 0, "normal", "")));
    Record rec;
    plain(rec);
    submitReply reply{};
    vqtest::CaptureFd out(1);
    EXPECT_EQ(vqb_submit(&rec.r, &reply), 1234) << vqb_sysmsg();
    EXPECT_EQ(out.text(), "Job <1234> is submitted to queue <normal>.\n");
    EXPECT_STREQ(reply.queue, "normal");

    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 1u);
    const auto &b = reqs[0].bytes;
    ASSERT_GE(b.size(), 16u);
    // The header is read by hand in network byte order, so code 1 arrives as the bytes 00 01.
    EXPECT_EQ(vqtest::hexText({b.begin(), b.begin() + 2}), "00 01");  // request code 1
    EXPECT_EQ(b[4], 0x1b);                                            // version 27
    Sent s(b);
    ASSERT_TRUE(s.ok);
    EXPECT_STREQ(s.r.command, "sleep 10;echo done");
    EXPECT_STREQ(s.r.queue, "normal");
    // The record names no processor count, so the request carries 1 and 1 together with the flag
    // that marks them as defaults.
    EXPECT_EQ(s.r.numProcessors, 1);
    EXPECT_EQ(s.r.maxNumProcessors, 1);
    EXPECT_EQ(s.r.options2 & SUB2_DEFAULT_PROCESSORS, SUB2_DEFAULT_PROCESSORS);
    EXPECT_NE(rec.r.options2 & SUB2_DEFAULT_PROCESSORS, 0u);  // also in the caller's record
    for (int l : s.r.rLimits) EXPECT_EQ(l, -1);
    EXPECT_NE(s.r.cwd[0], '\0');
    // The job file travels in the request: text, NUL, no filter output.
    ASSERT_GT(s.r.jobFileData.len, 0);
    const std::string jf(s.r.jobFileData.data, static_cast<size_t>(s.r.jobFileData.len));
    EXPECT_EQ(jf.rfind("#! /bin/sh\n\n", 0), 0u);
    EXPECT_NE(jf.find("# VQBATCH: User input\nsleep 10\necho done\n\nExitStat=$?"), std::string::npos);
    // The tail is 20 bytes long and ends in a NUL. The explicit length keeps that NUL, which a
    // string built from the bare literal would lose. The 0 before it is the length of the filter
    // output.
    EXPECT_EQ(jf.substr(jf.size() - 20), std::string("# VQBATCH: edata\n0\n\0", 20));
}

TEST_F(Road, NoticeFormsAndWhereTheyGo) {
    // The repeated block answers all four submissions, so only the queue option and the
    // environment differ between cases.
    start(answer(0, replyBody(1234, 0, "normal", ""), true));
    struct Case {
        bool queue;
        const char *var;  // set to "" for the case
        const char *out, *err;
    } cases[] = {
        {true, nullptr, "Job <1234> is submitted to queue <normal>.\n", ""},
        {false, nullptr, "Job <1234> is submitted to default queue <normal>.\n", ""},
        {true, "QZPOST_STDERR", "", "Job <1234> is submitted to queue <normal>.\n"},
        {true, "QZPOST_QUIET", "", ""},
    };
    for (const Case &c : cases) {
        vqtest::EnvGuard g;
        // An empty value is enough: the variable's presence switches the notice, not its content.
        if (c.var) g.set(c.var, "");
        Record rec;
        plain(rec, c.queue);
        submitReply reply{};
        vqtest::CaptureFd out(1), err(2);
        EXPECT_EQ(vqb_submit(&rec.r, &reply), 1234);
        EXPECT_EQ(out.text(), c.out);
        EXPECT_EQ(err.text(), c.err);
    }
}

TEST_F(Road, MasterAnswersThatAreNoJob) {
    // Four bytes hold just the job number, 1; the body ends before the index, so decoding fails.
    const subtest::Bytes garbage = {0, 0, 0, 1};
    // The blocks are used up in order, one per submission, so they must stay in the same order as
    // the cases below.
    start(answer(0, replyBody(0, 0, "normal", "")) + answer(18, replyBody(0, 3, "", "nosuch")) + answer(0) +
          answer(0, garbage));
    struct Case {
        int64_t result;
        int err;
        const char *text;
    } cases[] = {
        {0, 60, ""},         // accepted, no job id
        {-1, 18, "nosuch"},  // refused: the master's text and index reach the caller
        {-1, 0, ""},         // a header without a body
        {-1, 61, ""},        // a body that does not decode
    };
    for (const Case &c : cases) {
        Record rec;
        plain(rec);
        submitReply reply{};
        // Starts at a value no answer carries, so that a 0 afterwards proves the call overwrote
        // it.
        reply.jobId = 99;
        vqtest::CaptureFd out(1);
        EXPECT_EQ(vqb_submit(&rec.r, &reply), c.result) << c.err;
        EXPECT_EQ(vqberrno, c.err);
        // After a body that does not decode, the reply's fields are not checked; only the result
        // and the error number are.
        if (c.err != 61) {
            EXPECT_STREQ(reply.errorText, c.text);
            EXPECT_EQ(reply.jobId, 0);
        }
        if (c.err == 18) {
            EXPECT_EQ(reply.rejectIndex, 3);
        }
        EXPECT_EQ(out.text(), "");
    }
}

TEST_F(Road, PendingThresholdWaitsTheMastersSecondsForVqbNtriesTries) {
    // For error 229 the index field of the reply carries the seconds to wait, here 1, and the text
    // becomes the start of the notice.
    start(answer(229, replyBody(0, 1, "", "busy"), true));
    for (bool quiet : {false, true}) {
        vqtest::EnvGuard g;
        // Must follow start, which unsets this variable.
        g.set("VQB_NTRIES", "2");
        if (quiet) g.set("QZPOST_QUIET_INFO", "");
        // The recorded sleeps outlive a round, so they are cleared before each one.
        bctest::sleeps().clear();
        Record rec;
        plain(rec);
        submitReply reply{};
        vqtest::CaptureFd err(2);
        EXPECT_EQ(vqb_submit(&rec.r, &reply), -1);
        EXPECT_EQ(vqberrno, 229);
        EXPECT_EQ(err.text(), quiet ? "" : "busy: Pending job threshold reached. Retrying in 1 seconds...\n");
        // Two tries have one wait between them: 1 second is recorded as 1000 milliseconds, and no
        // wait follows the last try. Silencing the notice does not change this.
        EXPECT_EQ(bctest::sleeps(), std::vector<int>{1000});
    }
    EXPECT_EQ(sent().size(), 4u);  // two sends each
}

TEST_F(Road, NegativeWaitFromTheMasterIsNoWait) {
    start(answer(229, replyBody(0, -5, "", "busy"), true));
    vqtest::EnvGuard g;
    g.set("VQB_NTRIES", "2");
    g.set("QZPOST_QUIET_INFO", "");
    bctest::sleeps().clear();
    Record rec;
    plain(rec);
    submitReply reply{};
    EXPECT_EQ(vqb_submit(&rec.r, &reply), -1);
    // The wait still takes place once, with -5 raised to 0, so the list holds a single zero
    // instead of being empty.
    EXPECT_EQ(bctest::sleeps(), std::vector<int>{0});
}

TEST_F(Road, RequestBuildingRefusalsSendNothing) {
    // The master would accept everything, so a failure below comes from the library and not from
    // an answer.
    start(answer(0, replyBody(5, 0, "normal", ""), true));
    const std::string longHost(300, 'x');
    struct Case {
        const char *what;
        // The setters are plain function pointers, whose lambdas cannot capture; the long host
        // name is therefore handed in as an argument.
        void (*set)(Record &, const std::string &);
        int err;  // 0: accepted
        int sysErr = 0;
    } cases[] = {
        {"long host",
         [](Record &r, const std::string &h) {
             // Static because the record keeps only the pointer and uses it after the lambda has
             // returned. The strings themselves belong to the Record.
             static char *hosts[2];
             hosts[0] = r.str("h1");
             hosts[1] = r.str(h);
             r.r.options |= SUB_HOSTS;
             r.r.numAskedHosts = 2;
             r.r.askedHosts = hosts;
         },
         23},
        {"long host with a range",
         [](Record &r, const std::string &h) {
             static char *hosts[1];
             // The same excessive length passes once the name contains a bracketed range.
             hosts[0] = r.str("h[1-2]" + h);
             r.r.options |= SUB_HOSTS;
             r.r.numAskedHosts = 1;
             r.r.askedHosts = hosts;
         },
         0},
        {"processors 4,2",
         [](Record &r, const std::string &) { r.r.numProcessors = 4, r.r.maxNumProcessors = 2; }, 35},
        {"project 60",
         [](Record &r, const std::string &) {
             r.r.options |= SUB_PROJECT_NAME;
             // One character past the limit: 60 is refused with ENAMETOOLONG, while 59 in the next
             // case is accepted.
             r.r.projectName = r.str(std::string(60, 'p'));
         },
         35, ENAMETOOLONG},
        {"project 59",
         [](Record &r, const std::string &) {
             r.r.options |= SUB_PROJECT_NAME;
             r.r.projectName = r.str(std::string(59, 'p'));
         },
         0},
        {"chkpnt 4001",
         [](Record &r, const std::string &) {
             r.r.options |= SUB_CHKPNT_DIR;
             r.r.chkpntDir = r.str(std::string(4001, 'c'));
         },
         54, ENAMETOOLONG},
        {"chkpnt 4000",
         [](Record &r, const std::string &) {
             r.r.options |= SUB_CHKPNT_DIR;
             r.r.chkpntDir = r.str(std::string(4000, 'c'));
         },
         0},
        {"login shell 59",
         [](Record &r, const std::string &) {
             r.r.options |= SUB_LOGIN_SHELL;
             // The limit is tighter than for a project name, where 59 characters still pass.
             r.r.loginShell = r.str(std::string(59, 's'));
         },
         35},
        {"command >x", [](Record &r, const std::string &) { r.command(">x"); }, 40},
        {"command tab", [](Record &r, const std::string &) { r.command("\tls"); }, 40},
        {"command blank", [](Record &r, const std::string &) { r.command(" ls"); }, 0},
        {"times", [](Record &r, const std::string &) { r.r.beginTime = 200, r.r.termTime = 100; }, 37},
        {"no queue text",
         [](Record &r, const std::string &) {
             r.r.options |= SUB_QUEUE;
             // The option bit claims a queue but the pointer is null, which is refused as error 18
             // and not replaced by a default.
             r.r.queue = nullptr;
         },
         18},
        {"job group",
         [](Record &r, const std::string &) {
             r.r.options2 |= SUB2_JOB_GROUP;
             r.r.jobGroup = r.str("a/b");
         },
         129},
        {"warning action",
         [](Record &r, const std::string &) {
             r.r.options2 |= SUB_JOB_WARNING_ACTION;
             r.r.warningAction = r.str("NOSUCHSIG");
         },
         224},
        {"extsched off",
         [](Record &r, const std::string &) {
             r.r.options2 |= SUB_EXTSCHED_PARAM;
             r.r.extsched = r.str("SLURM[nodes=1]");
         },
         225},
    };
    size_t accepted = 0;
    for (const Case &c : cases) {
        Record rec;
        rec.command("sleep 1");
        rec.r.options |= SUB_QUEUE;
        rec.r.queue = rec.str("normal");
        // Runs after the common command and queue are in place, so that a case can replace either
        // of them.
        c.set(rec, longHost);
        submitReply reply{};
        // Neither 0 nor a valid index, so the 1 expected for the long host must have been written
        // by the call.
        reply.rejectIndex = -1;
        // Cleared so that a leftover value cannot pass for the system error a case expects.
        errno = 0;
        vqtest::CaptureFd out(1), err(2);
        const int64_t cc = vqb_submit(&rec.r, &reply);
        if (c.err == 0) {
            EXPECT_EQ(cc, 5) << c.what << ": " << vqb_sysmsg();
            accepted++;
            continue;
        }
        EXPECT_EQ(cc, -1) << c.what;
        EXPECT_EQ(vqberrno, c.err) << c.what;
        if (c.sysErr) {
            EXPECT_EQ(errno, c.sysErr) << c.what;
        }
        if (c.err == 23) {
            // The index counts from zero: "h1" is entry 0 and the long name entry 1.
            EXPECT_EQ(reply.rejectIndex, 1);
        }
    }
    // Only the four accepted cases may have reached the master.
    EXPECT_EQ(sent().size(), accepted);
}

TEST_F(Road, LimitsScaledToKilobytesUnlessOneIsTooLarge) {
    start(answer(0, replyBody(5, 0, "normal", ""), true));
    // The two values straddle the int range: 2097151 * 1024 = 2147482624 still fits, while 2097152
    // * 1024 = 2147483648 is one more than the largest int.
    for (int rss : {2097151, 2097152}) {
        Record rec;
        rec.command("sleep 1");
        rec.r.rLimits[VQ_RLIMIT_RSS] = rss;
        rec.r.rLimits[VQ_RLIMIT_DATA] = 10;
        rec.r.rLimits[VQ_RLIMIT_CPU] = 60;
        rec.r.rLimits[VQ_RLIMIT_SWAP] = -2;  // a reset travels as not given
        submitReply reply{};
        vqtest::CaptureFd out(1);
        ASSERT_EQ(vqb_submit(&rec.r, &reply), 5);
    }
    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 2u);
    Sent small(reqs[0].bytes), big(reqs[1].bytes);
    ASSERT_TRUE(small.ok && big.ok);
    EXPECT_EQ(small.r.rLimits[VQ_RLIMIT_RSS], 2147482624);
    EXPECT_EQ(small.r.rLimits[VQ_RLIMIT_DATA], 10240);
    EXPECT_EQ(small.r.options & SUB_RLIMIT_UNIT_SET, 0u);
    // One limit that cannot be scaled keeps the others unscaled too: data stays 10 instead of
    // becoming 10240, and the unit flag tells the receiver which form it has.
    EXPECT_EQ(big.r.rLimits[VQ_RLIMIT_RSS], 2097152);
    EXPECT_EQ(big.r.rLimits[VQ_RLIMIT_DATA], 10);
    EXPECT_EQ(big.r.options & SUB_RLIMIT_UNIT_SET, SUB_RLIMIT_UNIT_SET);
    for (Sent *s : {&small, &big}) {
        // The CPU limit is not a size, so it stays 60 in both requests.
        EXPECT_EQ(s->r.rLimits[VQ_RLIMIT_CPU], 60);
        EXPECT_EQ(s->r.rLimits[VQ_RLIMIT_SWAP], -1);
    }
}

TEST_F(Road, EnvironmentDefaultsAndChecks) {
    start(answer(0, replyBody(7, 0, "night", ""), true), "VQB_QZPOST_REJECT_COMMA=y\n");
    vqtest::EnvGuard g;
    // These are set after start, which unsets all three.
    g.set("VQB_DEFAULTQUEUE", "night");
    g.set("QZPOST_CHK_RESREQ", "");
    g.set("QZPOST_QUIET", "");
    Record rec;
    rec.command("sleep 1");
    submitReply reply{};
    EXPECT_EQ(vqb_submit(&rec.r, &reply), 7);
    // The default queue is written into the caller's own record, along with its option bit, as if
    // the caller had asked for it.
    EXPECT_STREQ(rec.r.queue, "night");
    EXPECT_NE(rec.r.options & SUB_QUEUE, 0u);
    EXPECT_NE(rec.r.options3 & SUB3_QZPOST_CHK_RESREQ, 0u);

    // A comma in the select section is refused before anything is sent; one
    // in another section passes.
    Record comma;
    comma.command("sleep 1");
    comma.r.options |= SUB_RES_REQ;
    comma.r.resReq = comma.str("select[x,y]");
    EXPECT_EQ(vqb_submit(&comma.r, &reply), -1);
    EXPECT_EQ(vqberrno, 95);
    Record other;
    other.command("sleep 1");
    other.r.options |= SUB_RES_REQ;
    other.r.resReq = other.str("rusage[x=1,y=2]");
    EXPECT_EQ(vqb_submit(&other.r, &reply), 7);

    // VQB_SUCCESS_EXIT_VALUES: tested, refused before the send.
    struct Case {
        std::string value;
        int err;  // 0: passes
        std::string msg;
    } cases[] = {
        {"0 255", 0, ""},
        {"256", 296, "256: "},
        {"3 x", 296, "x: "},
        {"3 3", 297, "3: "},
        {"   ", 298, "   : "},
        {std::string(512, '1'), -1, std::string(512, '1') + ": VQB_SUCCESS_EXIT_VALUES is too long"},
    };
    // Three submissions get through: the first record, the one with the comma in its rusage
    // section, and the case "0 255".
    const size_t before = 3;
    for (const Case &c : cases) {
        vqtest::EnvGuard e;
        e.set("VQB_SUCCESS_EXIT_VALUES", c.value);
        Record r;
        r.command("sleep 1");
        // Preset so that an error number left by the previous case cannot satisfy the check.
        vqberrno = -1;
        vqtest::CaptureFd err(2);
        const int64_t cc = vqb_submit(&r.r, &reply);
        EXPECT_EQ(cc, c.err == 0 ? 7 : -1) << c.value;
        if (c.err > 0) {
            EXPECT_EQ(vqberrno, c.err) << c.value;
        }
        EXPECT_EQ(err.text(), c.msg) << c.value;
    }
    EXPECT_EQ(sent().size(), before);
}

TEST_F(Road, CallerSettingsAroundTheCall) {
    start(answer(0, replyBody(8, 0, "normal", ""), true));
    vqtest::EnvGuard g;
    g.set("QZPOST_QUIET", "");
    g.set("VQB_DEFAULTQUEUE", "night");
    // An ignored SIGCHLD is the default for the length of the call (the
    // library's children are waited for) and comes back afterwards.
    struct sigaction ign {
    }, old{}, now{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGCHLD, &ign, &old);
    Record rec;
    rec.command("sleep 1");
    submitReply reply{};
    EXPECT_EQ(vqb_submit(&rec.r, &reply), 8) << vqb_sysmsg();
    // One call does both jobs: it puts the original handler back and returns the one in force
    // after the submission.
    sigaction(SIGCHLD, &old, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);

    // A ticket asked to be forwarded but not obtainable: submitted without.
    bctest::setParam(BP_VQB_KRB_TGT_FWD, "Y");
    Record krb;
    krb.command("sleep 1");
    EXPECT_EQ(vqb_submit(&krb.r, &reply), 8);
    bctest::setParam(BP_VQB_KRB_TGT_FWD, nullptr);

    // A restart never takes the default queue.
    Record restart;
    restart.command("/chk/dir");
    // Assigned, not added, so the restart bit is the only option set and no queue bit can come
    // from elsewhere.
    restart.r.options = SUB_RESTART;
    vqb_submit(&restart.r, &reply);
    EXPECT_EQ(restart.r.queue, nullptr);
    EXPECT_EQ(restart.r.options & SUB_QUEUE, 0u);

    const auto reqs = sent();
    // The restart adds no request: only the first two submissions reached the master, so entry 1
    // is the one with ticket forwarding on.
    ASSERT_EQ(reqs.size(), 2u);
    Sent s(reqs[1].bytes);
    ASSERT_TRUE(s.ok);
    // Length 0 means that the request carries no ticket.
    EXPECT_EQ(s.r.userTgt.len, 0);
    EXPECT_STREQ(s.r.queue, "night");
}
