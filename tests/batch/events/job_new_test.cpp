// The job submission record body: lines written by hand for the old and
// the newest layouts, the version and option-bit gates, the limit units, the
// writer's exact text, and the refusals with their offset texts.
#include "batch/events/job_new.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/units.h"
#include "tests/batch/events/parsed_line.h"

namespace {

// A record line parsed whole; the record is released with the object.
struct Parsed : evtest::Parsed {
    using evtest::Parsed::Parsed;
    const jobNewLog &b() const { return rec.eventLog.jobNewLog; }
};

const char kOld[] =
    "\"JOB_NEW\" \"2.1\" 1700000000 123 1000 0 1 1700000000 0 0 0 0 0 \"alice\" -1 -1 -1 -1 -1 -1 -1 -1 -1 "
    "-1 -1 "
    "\"\" 1.00 18 \"normal\" \"\" \"hostX\" \"/home/alice\" \"\" \"\" \"\" \"\" \"/home/alice\" \"/tmp/j\" 0 "
    "\"\" "
    "\"\" \"job1\" \"sleep 10\" 0";

// A body of the newest layout with every optional row present: options
// 0x4000000 (tiosPort in row 36), options2 0x4 | 0x8000 | 0x40000 | 0x80000 |
// 0x100000 | 0x4000 | 0x2000 | 0x200000 = 0x3ce004, options4 0x80.
const char kNewBody[] =
    " 77 1000 67108864 2 1700000000 1700000100 1700000200 15 600 0 \"alice\" 10 2048 -1 -1 -1 -1 -1 -1 -1 -1 "
    "-1"
    " \"hs\" 1.50 18 \"night\" \"select[mem>1]\" \"hostX\" \"/home/alice\" \"/ck\" \"in\" \"out\" \"err\" "
    "\"/home/alice\" \"/tmp/j\" 2 \"hA\" \"hB\" \"done(1)\" \"pre\" \"arr[1-10]\" \"run.sh \"\"x\"\"\" 1 "
    "\"s\" \"e\" "
    "3 \"mu\" \"proj\" 4000 4 \"sht\" \"/bin/sh\" \"te\" \"ug\" \"ex\" 3989508 5 4001 \"ins\" \"cms\" "
    "\"/spool\" 9 "
    "\"rsv\" \"/grp\" \"sla\" 64 \"ext\" \"USR1\" 30 120 \"lic\" 17 \"app\" \"post\" 50 \"1 2\" 5 60 "
    "\"ncmd\" "
    "\"desc\" 2 3 \"v3\" 3 \"v3b\" 128 1 \"c1\" \"src\" 12345678901 \"dst\" 42 \"flow\" \"/sub\" \"/out\" "
    "\"vt\" "
    "\"va\" 1 2 3 \"mpi(2)\"";

TEST(JobNew, OldestLayoutGetsTheDefaults) {
    unifiedUnit = -1;
    Parsed p(kOld);
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobNewLog &b = p.b();
    EXPECT_EQ(p.rec.type, 1);
    EXPECT_EQ(b.jobId, 123);
    EXPECT_STREQ(b.userName, "alice");
    EXPECT_EQ(b.nxf, 0);
    EXPECT_EQ(b.maxNumProcessors, 1);
    EXPECT_STREQ(b.subcwd, "/home/alice");
    EXPECT_STREQ(b.jobName, "job1");
    EXPECT_STREQ(b.command, "sleep 10");
    for (int v : {b.userPriority, b.rLimits[JOBNEW_LIMIT_THREAD], b.warningTimePeriod, b.SLArunLimit,
                  b.runtimeEstimation, b.migThreshold})
        EXPECT_EQ(v, -1);
    for (int v : {b.tiosPort, b.idx, b.options2, b.options3, b.options4, b.initChkpntPeriod}) EXPECT_EQ(v, 0);
    EXPECT_EQ(b.srcJobId, 0);
    EXPECT_EQ(b.submitExt, nullptr);
    EXPECT_EQ(b.askedClusters, nullptr);
    EXPECT_EQ(b.network.options, 0);
    EXPECT_EQ(b.network.instance, 0);
    EXPECT_EQ(b.network.protocols, nullptr);
    for (const char *s :
         {b.mailUser, b.loginShell, b.jobSpoolDir, b.rsvId, b.app, b.jobDescription, b.outdir})
        EXPECT_STREQ(s, "");
}

TEST(JobNew, NewestLayoutReadsEveryRow) {
    unifiedUnit = -1;
    Parsed p(std::string("\"JOB_NEW\" \"9.11\" 1700000000") + kNewBody);
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobNewLog &b = p.b();
    EXPECT_EQ(b.rLimits[0], 10);
    EXPECT_EQ(b.rLimits[1], 2);  // kilobytes: no unit configured
    EXPECT_EQ(b.rLimits[JOBNEW_LIMIT_THREAD], 64);
    EXPECT_STREQ(b.hostSpec, "hs");
    EXPECT_FLOAT_EQ(b.hostFactor, 1.5f);
    EXPECT_STREQ(b.queue, "night");
    ASSERT_EQ(b.numAskedHosts, 2);
    EXPECT_STREQ(b.askedHosts[1], "hB");
    EXPECT_STREQ(b.command, "run.sh \"x\"");
    ASSERT_EQ(b.nxf, 1);
    EXPECT_STREQ(b.xf[0].subFn, "s");
    EXPECT_STREQ(b.xf[0].execFn, "e");
    EXPECT_EQ(b.xf[0].options, 3);
    EXPECT_EQ(b.maxNumProcessors, 4);
    EXPECT_EQ(b.options2, 0x3ce004);
    EXPECT_EQ(b.idx, 5);
    EXPECT_EQ(b.tiosPort, 4001);  // the second place wins
    EXPECT_EQ(b.userPriority, 9);
    EXPECT_STREQ(b.rsvId, "rsv");
    EXPECT_STREQ(b.jobGroup, "/grp");
    EXPECT_STREQ(b.sla, "sla");
    EXPECT_STREQ(b.extsched, "ext");
    EXPECT_STREQ(b.warningAction, "USR1");
    EXPECT_EQ(b.warningTimePeriod, 30);
    EXPECT_EQ(b.SLArunLimit, 120);
    EXPECT_STREQ(b.licenseProject, "lic");
    EXPECT_EQ(b.options3, 17);
    EXPECT_EQ(b.runtimeEstimation, 50);
    EXPECT_EQ(b.initChkpntPeriod, 5);
    EXPECT_EQ(b.migThreshold, 60);
    // Two pairs with the same key read as one holding the later value.
    ASSERT_NE(b.submitExt, nullptr);
    ASSERT_EQ(b.submitExt->count, 1);
    EXPECT_STREQ(b.submitExt->values[0], "v3b");
    EXPECT_EQ(b.options4, 128);
    ASSERT_EQ(b.numAskedClusters, 1);
    EXPECT_STREQ(b.askedClusters[0], "c1");
    EXPECT_EQ(b.srcJobId, 12345678901LL);
    EXPECT_EQ(b.dstJobId, 42);
    EXPECT_STREQ(b.vcVmActions, "va");
    EXPECT_EQ(b.network.protocolCount, 3);
    EXPECT_STREQ(b.network.protocols, "mpi(2)");
}

TEST(JobNew, VersionGates) {
    unifiedUnit = -1;
    struct Case {
        const char *ver;
        bool timeEvent;  // rows 40-44
        int options4;
    } cases[] = {
        {"3.0", false, 0}, {"3.01", true, 0}, {"8.2", true, 128}, {"8.3", true, 0}, {"9.1", true, 128},
    };
    for (const Case &c : cases) {
        // The newest body under an older head reads as that older layout;
        // 8.2 and 8.3 lines carry no transfer-free tail shift, so only the
        // gate itself is looked at.
        Parsed p(std::string("\"JOB_NEW\" \"") + c.ver + "\" 1" + kNewBody);
        ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
        EXPECT_EQ(p.b().maxNumProcessors, 4) << c.ver;  // row 37, from 3.0
        EXPECT_STREQ(p.b().schedHostType, "sht") << c.ver;
        EXPECT_STREQ(p.b().timeEvent, c.timeEvent ? "te" : "") << c.ver;
        EXPECT_EQ(p.b().idx, c.timeEvent ? 5 : 0) << c.ver;
        if (strcmp(c.ver, "8.2") >= 0) {
            EXPECT_EQ(p.b().options4, c.options4) << c.ver;
        }
    }
}

TEST(JobNew, WriterTextAndReadBack) {
    unifiedUnit = -1;
    Parsed p(std::string("\"JOB_NEW\" \"9.11\" 1700000000") + kNewBody);
    ASSERT_EQ(p.rc, 0);
    jobNewLog &b = p.rec.eventLog.jobNewLog;
    b.hostFactor = 1.456f;
    free(b.resReq);
    b.resReq = strdup("select[a]\norder[b]");
    char *text = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&text, &size);
    ASSERT_EQ(writeJobNew(fp, &b), 0);
    fclose(fp);
    std::string out(text, size);
    free(text);
    // Limits back in their logged unit, two decimals in six characters, the
    // newline gone from the body too, the line end last.
    EXPECT_EQ(out.find(" 77 1000 67108864 2 1700000000 1700000100 1700000200 15 600 0 \"alice\" 10 2048 -1"),
              0u);
    EXPECT_NE(out.find("\"hs\"   1.46 18 \"night\" \"select[a]order[b]\""), std::string::npos) << out;
    EXPECT_STREQ(b.resReq, "select[a]order[b]");
    EXPECT_NE(out.find("\"run.sh \"\"x\"\"\""), std::string::npos);
    EXPECT_NE(out.find("\"desc\" 1 3 \"v3b\" 128 1 \"c1\""), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');

    Parsed again("\"JOB_NEW\" \"9.11\" 1700000000" + out.substr(0, out.size() - 1));
    ASSERT_EQ(again.rc, 0) << again.ctx.errMsg;
    const jobNewLog &r = again.b();
    EXPECT_FLOAT_EQ(r.hostFactor, 1.46f);
    EXPECT_EQ(r.rLimits[1], 2);
    EXPECT_EQ(r.tiosPort, 4001);
    EXPECT_STREQ(r.command, "run.sh \"x\"");
    EXPECT_EQ(r.submitExt->count, 1);
    EXPECT_STREQ(r.askedClusters[0], "c1");
    EXPECT_STREQ(r.network.protocols, "mpi(2)");
    EXPECT_EQ(r.dstJobId, 42);
}

TEST(JobNew, LimitUnits) {
    struct Case {
        int unit;
        int options;
        int logged, read;
    } cases[] = {
        {-1, 0, 2048, 2},   {0, 0, 1000, 0}, {-1, 0, -1, -1}, {-1, static_cast<int>(0x80000000u), 2048, 2048},
        {3, 0, 2048, 2048},
    };
    for (const Case &c : cases) {
        unifiedUnit = c.unit;
        std::string line =
            "\"JOB_NEW\" \"2.1\" 1 1 1 " + std::to_string(c.options) + " 1 1 0 0 0 0 0 \"u\" -1 " +
            std::to_string(c.logged) +
            " -1 -1 -1 -1 -1 -1 -1 -1 -1 \"\" 1.00 18 \"q\" \"\" \"h\" \"\" \"\" \"\" \"\" \"\" \"\" "
            "\"\" 0 \"\" \"\" \"\" \"\" 0";
        Parsed p(line);
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        EXPECT_EQ(p.b().rLimits[1], c.read) << c.unit << " " << c.logged;
    }
    unifiedUnit = -1;
}

TEST(JobNew, RefusalsAndTheirTexts) {
    unifiedUnit = -1;
    const std::string head = "\"JOB_NEW\" \"2.1\" 5";  // the body starts in column 19
    const std::string ten = " 1 1 0 1 1 0 0 0 0 0";
    const std::string limits = " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1";
    const std::string upToQueue = head + ten + " \"u\"" + limits + " \"\" 1.00 18";
    const std::string upToHosts = upToQueue + " \"q\" \"\" \"h\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"";
    const std::string name60(60, 'n');
    evtest::expectRefusals({
        {head + " 1 2 3", 46,
         "JOB_NEW 5 offset[19:4]: First 10 fields: jobId userId options numProcessors subTime beginTime "
         "termTime sigValue chkpntPeriod restartPid"},
        {head + ten + " \"" + name60 + "\"" + limits, 46, "JOB_NEW 5 offset[102:1]: userName"},
        {head + ten + " \"u\" -1 -1 x", 46, "JOB_NEW 5 offset[49:1]: rlimits[2]"},
        {upToQueue + " \"\"", 46, "JOB_NEW 5 offset[89:1]: queue"},
        {upToHosts + " 2000000000 \"a\"", 46, "JOB_NEW 5 offset[130:1]: askedHosts[0]"},
        {upToHosts + " 2 \"a\" b", 46, "JOB_NEW 5 offset[125:1]: askedHosts[1]"},
        {upToHosts + " 0 \"\" \"\" \"\" \"\" 1 \"s\" \"e\" 3", 46, "JOB_NEW 5 offset[143:1] xf[0].options"},
        // A string missing at the end of the line counts its column from 0.
        {upToHosts + " 0 \"\" \"\"", 46, "JOB_NEW 5 offset[125:1]: jobName"},
        {upToHosts + " 0 \"\" \"\" x", 46, "JOB_NEW 5 offset[127:1]: jobName"},
    });

    // With the second tiosPort's bit (options2 0x4), the position moves to
    // the end of options2 and idx: a line that ends there misses the next
    // string at the end of the line (column counted from 0).
    std::string v4 = upToHosts + " 0 \"\" \"\" \"\" \"\" 0 \"\" \"\" 1 \"\" \"\" \"\" \"\" \"\" 4 0";
    v4.replace(11, 3, "4.0");
    const std::string v4Text = "JOB_NEW 5 offset[" + std::to_string(v4.size()) + ":1]: inFileSpool";
    evtest::expectRefusals({{v4, 46, v4Text.c_str()}});
}

TEST(JobNew, StripDigit) {
    int v = 0, len = 0;
    EXPECT_EQ(stripDigit4JobNew("  12 \"x\"", &v, &len), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(stripDigit4JobNew(" 12", &v, &len), -1);  // nothing after the number
    EXPECT_EQ(stripDigit4JobNew("   ", &v, &len), -1);
    EXPECT_EQ(stripDigit4JobNew("7\"", &v, &len), 0);
    EXPECT_EQ(len, 1);
}

}  // namespace
