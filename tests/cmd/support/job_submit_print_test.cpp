// Submission details of the long job display: the submission sentence, the
// directory forms, files and transfers, the option pieces and time events.
#include "cmd/support/job_submit_print.h"

#include <string>

#include <gtest/gtest.h>

#include "base/runtime/units.h"
#include "batch/submit/submit_rec.h"
#include "tests/cmd/support/job_record.h"

namespace {

using jdtest::JobRecord;
using jdtest::out;

// The sentence is expected without a closing ";" or newline, so that the other submission details
// can follow on the same line.
TEST(JobSubmitSentence, HoldQueueAndSpecifiedTimes) {
    JobRecord r;
    r.job.submitTime = 60;
    r.job.submit.options2 = SUB_HOLD;
    // The start time is one hour after the epoch. Unlike the time at the front of the sentence, it
    // is written with its year.
    r.job.submit.beginTime = 3600;
    EXPECT_EQ(out([&] { prtJobSubmit(&r.job, 0, 0); }),
              "Thu Jan  1 00:01:00: Submitted from host <hostS> with hold, Specified Start Tim\n"
              "                     e <Thu Jan  1 01:00:00 1970>");
    // A second record keeps the hold option and the start time out of this case. Its submission
    // time is still zero, hence 00:00:00.
    JobRecord q;
    EXPECT_EQ(out([&] { prtJobSubmit(&q.job, 1, 1); }),
              "Thu Jan  1 00:00:00: Job <101> submitted from host <hostS>, to Queue <normal>");
}

// A relative directory is shown under $HOME. One that starts with a slash, a backslash or a drive
// letter counts as absolute and is shown unchanged.
TEST(JobFileNames, DirectoryForms) {
    struct Case {
        const char *cwd;
        const char *shown;
    } cases[] = {{"work/a", "$HOME/work/a"},
                 {"", "$HOME"},
                 {"/abs", "/abs"},
                 {"\\share", "\\share"},
                 {"C:\\dir", "C:\\dir"}};
    for (const Case &c : cases) {
        JobRecord r;
        r.job.cwd = r.s(c.cwd);
        EXPECT_EQ(out([&] { prtFileNames(&r.job, 1); }), std::string(", CWD <") + c.shown + ">") << c.cwd;
    }
}

// The directory in subcwd is printed as the effective one, and cwd follows as the specified one,
// still in its $HOME form.
TEST(JobFileNames, EffectiveAndSpecifiedDirectoriesFilesAndTransfers) {
    JobRecord r;
    r.job.subcwd = r.s("/run/dir");
    r.job.cwd = r.s("spec");
    r.job.submit.options3 = SUB3_CWD;
    // The plain and the spool option each print a piece of their own, so the one input file name
    // appears twice. The overwrite option changes the wording of the output piece instead.
    r.job.submit.options = SUB_IN_FILE | SUB_OUT_FILE;
    r.job.submit.options2 = SUB2_IN_FILE_SPOOL | SUB2_OUT_FILE_OVERWRITE;
    r.job.submit.inFile = r.s("in");
    r.job.submit.outFile = r.s("o");
    // Bits 0x1 and 0x4 together give the operator ">>" between the two names.
    xferFile xf[1] = {{r.s("a"), r.s("b"), 0x1 | 0x4}};
    r.job.submit.nxf = 1;
    r.job.submit.xf = xf;
    EXPECT_EQ(out([&] { prtFileNames(&r.job, 1); }),
              ", CWD </run/dir>, Specified CWD <$HOME/spec>, Input File <in>, Input File(Spool\n"
              "                     ed) <in>, Output File (overwrite) <o>, Copy Files \"a >> b\"");
    // Without the CWD option only the effective directory shows.
    r.job.submit.options3 = 0;
    // The file names and the transfer array stay in the record. Clearing the option bits and the
    // count is enough to drop their pieces, so the printer goes by those and not by the pointers.
    r.job.submit.options = 0;
    r.job.submit.options2 = 0;
    r.job.submit.nxf = 0;
    EXPECT_EQ(out([&] { prtFileNames(&r.job, 1); }), ", CWD </run/dir>");
}

// Bit 0x1 gives ">" and bit 0x2 gives "<"; 0x4 and 0x8 double the sign of their direction. With no
// bit set the result is an empty string and not null, so it can be printed directly.
TEST(JobFileNames, TransferOperators) {
    EXPECT_STREQ(xfOpStr(0x1), ">");
    EXPECT_STREQ(xfOpStr(0x1 | 0x4), ">>");
    EXPECT_STREQ(xfOpStr(0x2 | 0x8), "<<");
    EXPECT_STREQ(xfOpStr(0x2), "<");
    EXPECT_STREQ(xfOpStr(0), "");
}

TEST(JobSubDetails, OptionPieces) {
    unifiedUnit = 0;
    JobRecord r;
    r.job.jobId = 4242;
    submit &s = r.job.submit;
    s.options = SUB_NOTIFY_BEGIN | SUB_NOTIFY_END | SUB_CHKPNT_DIR | SUB_RESTART;
    // The period is kept in seconds and shown in whole minutes, rounded down: 119 / 60 gives 1.
    s.chkpntPeriod = 119;
    // The last part of the path is replaced by the number of this job, so /ckpt/old/7 is shown as
    // /ckpt/old/4242.
    s.chkpntDir = r.s("/ckpt/old/7");
    s.numProcessors = 2;
    s.maxNumProcessors = 2;
    s.dependCond = r.s("done(1)");
    // The text starts with a comma because it continues the submission sentence, and it ends that
    // sentence with ";" and a newline.
    EXPECT_EQ(out([&] { prtSubDetails(&r.job, nullptr, 0.0f); }),
              ", Notify when job begins/ends, Restart, Checkpoint period 1 minute(s), Checkpoi\n"
              "                     nt directory </ckpt/old/4242>, 2 Processors Requested, Dep\n"
              "                     endency Condition <done(1)>;\n");
}

// Equal counts print one number and different counts a range. A request for exactly one processor
// prints nothing, which leaves just the closing ";".
TEST(JobSubDetails, ProcessorRangesAndHosts) {
    struct Case {
        int lo, hi;
        const char *piece;
    } cases[] = {{2, 2, ", 2 Processors Requested"}, {1, 4, ", 1-4 Processors Requested"}, {1, 1, ""}};
    for (const Case &c : cases) {
        JobRecord r;
        r.job.submit.numProcessors = c.lo;
        r.job.submit.maxNumProcessors = c.hi;
        EXPECT_EQ(out([&] { prtSubDetails(&r.job, nullptr, 0.0f); }), std::string(c.piece) + ";\n");
    }
    // The processor counts of this record stay 0, and that adds no processor piece either.
    JobRecord r;
    r.job.submit.askedHosts = r.names({"h1", "h2"});
    r.job.submit.numAskedHosts = 2;
    // These are independent bits: one shows the template name from vcTmpls, the other prints the
    // machine type as the fixed word "pm".
    r.job.submit.options4 = SUB4_VC_TEMPLATE | SUB4_VC_MTYPE_PM;
    r.job.submit.vcTmpls = r.s("t1");
    EXPECT_EQ(out([&] { prtSubDetails(&r.job, nullptr, 0.0f); }),
              ", Specified Hosts <h1>, <h2>, Requested machine template <t1>, Requested machin\n"
              "                     e type <pm>;\n");
}

TEST(JobTimeEvent, LastRemainAndNext) {
    JobRecord r;
    r.job.submit.timeEvent = r.s("ev");
    // An event name alone prints nothing while the times are still zero.
    EXPECT_EQ(out([&] { prtTimeEvent(&r.job); }), "");
    r.job.lastEventTime = 60;
    r.job.timeRemaining = 90;
    EXPECT_EQ(
        out([&] { prtTimeEvent(&r.job); }),
        " Last time event <Thu Jan  1 00:01:00 1970>\n Remain <1.50> minutes\n Next time event <none>\n");
}

}  // namespace
