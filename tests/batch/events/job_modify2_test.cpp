// The job modification record: fields selected by option bits and version,
// the defaults of older records, the lists and their counts, the extension
// pairs, the offset texts, and the newline removal of the writer.
#include "batch/events/job_modify2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batch/events/event_record.h"
#include "tests/batch/events/parsed_line.h"

namespace {

// A record with the given options words and the fields after
// schedHostType; the fields between carry no option bit here.
std::string line(const char *ver, int options, int options2, const std::string &tail) {
    return std::string("\"JOB_MODIFY2\" \"") + ver + "\" 1 \"1234[5]\" " + std::to_string(options) + " " +
           std::to_string(options2) + " 0 1001 \"u\" 1 2 3 4 5 6 7 1 2 3 4 5 6 7 8 9 10 11 \"/home\" \"jf\" \"fh\""
           " \"/cwd\" 0 1 \"sht\"" + tail;
}

TEST(JobModify2, OptionBitsAndVersionGates) {
    // Version 3.1 with rsvId's bit: nothing of the later fields is read.
    evtest::Parsed v31(line("3.1", 0, 0x8000 | 0x200, " 50"));
    ASSERT_EQ(v31.rc, 0) << v31.ctx.errMsg;
    const jobModify2Log &a = v31.rec.eventLog.jobModify2Log;
    EXPECT_STREQ(a.jobIdStr, "1234[5]");
    EXPECT_EQ(a.delOptions2, 0);
    EXPECT_EQ(a.userPriority, 50);
    EXPECT_EQ(a.rsvId, nullptr);
    EXPECT_EQ(a.jobGroup, nullptr);
    EXPECT_EQ(a.rLimits[10], 11);

    struct Case {
        const char *ver;
        int options2, options3;
        std::string tail;
        const char *license, *sps;
        int thread;
    } cases[] = {
        {"6.0", 0x200000, 0, " 0", "", nullptr, 0},
        {"6.1", 0x200000, 0, " 0 \"lic\"", "lic", nullptr, 0},
        {"7.0", 0, 0x4, " 0 4 0", "", "", -1},
        {"7.009999", 0, 0x4, " 0 4 0 \"sps\"", "", "sps", -1},
        {"7.02", 0, 0x4, " 0 4 0 \"sps\" 64", "", "sps", 64},
    };
    for (const Case &c : cases) {
        evtest::Parsed p(line(c.ver, 0, c.options2, c.tail));
        ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
        const jobModify2Log &b = p.rec.eventLog.jobModify2Log;
        EXPECT_STREQ(b.licenseProject, c.license) << c.ver;
        if (c.sps != nullptr) {
            EXPECT_STREQ(b.spsString, c.sps) << c.ver;
        }
        if (c.thread != 0) {
            EXPECT_EQ(b.rLimits[VQD_RLIMIT_THREAD], c.thread) << c.ver;
        }
        EXPECT_EQ(b.warningTimePeriod, -1);
    }

    // 9.1 ends after the add-on texts: no network requirement.
    const std::string v91tail = " 0 0 0 -1 \"\" \"\" 0 \"s\" 1 \"d\" 2 128 0 1 \"cA\" -1 0 \"o\" \"t\" \"v\"";
    evtest::Parsed v91(line("9.1", 0, 0, v91tail));
    ASSERT_EQ(v91.rc, 0) << v91.ctx.errMsg;
    const jobModify2Log &n = v91.rec.eventLog.jobModify2Log;
    ASSERT_EQ(n.numAskedClusters, 1);
    EXPECT_STREQ(n.askedClusters[0], "cA");
    EXPECT_EQ(n.network.protocols, nullptr);
    EXPECT_EQ(n.network.options, 0);
    EXPECT_STREQ(n.vcVmActions, "v");
}

TEST(JobModify2, ListsAndExtensionPairs) {
    // Keys 5, 7, 5: two pairs, the second 5 replacing the first.
    evtest::Parsed ext(line("7.06", 0, 0, " 0 0 0 -1 \"n\" \"d\" 3 5 \"a\" 7 \"b\" 5 \"c\""));
    ASSERT_EQ(ext.rc, 0) << ext.ctx.errMsg;
    const submit_ext *e = ext.rec.eventLog.jobModify2Log.submitExt;
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->count, 2);
    EXPECT_EQ(e->keys[0], 5);
    EXPECT_STREQ(e->values[0], "c");

    // A negative file-transfer count reads no entries and is kept.
    std::string base = std::string("\"JOB_MODIFY2\" \"9.11\" 1 \"1\" ");
    evtest::Parsed xf(base + std::to_string(0x80000) +
                      " 0 0 1 \"u\" 1 2 3 4 5 6 7 1 2 3 4 5 6 7 8 9 10 11 \"/h\" -2 \"jf\" \"fh\" \"/c\" 0 1 \"s\"");
    ASSERT_EQ(xf.rc, 46);  // the 9.11 fields are missing, but what was read stays
    EXPECT_EQ(xf.rec.eventLog.jobModify2Log.nxf, -2);
    EXPECT_EQ(xf.rec.eventLog.jobModify2Log.xf, nullptr);
}

TEST(JobModify2, Refusals) {
    const std::string pre = "\"JOB_MODIFY2\" \"9.11\" 9 \"1\" ";
    const std::string nums = " 1 \"u\" 1 2 3 4 5 6 7";
    evtest::expectRefusals({
        {pre + "4 0 0 1 \"u\" 1 2 3 4 5 6 7 -1", 55, "JOB_MODIFY2 9"},
        {pre + "4 0 0" + nums + " 2 \"a\"", 46, "JOB_MODIFY2 9 offset[58:1]: askedHosts[i]"},
        {pre + "4 0 0" + nums + " x", 46, "JOB_MODIFY2 9 offset[54:1] numAskedHosts"},
        {pre + "0 0 0" + nums + " 1 2 x", 46, "JOB_MODIFY2 9 offset[58:1] rLimits[2]"},
        {pre + "0 0 0 1 \"u\" 1 2 3", 46,
         "JOB_MODIFY2 9 offset[40:4] Field[6-12]: submitTime umask numProcessors beginTime termTime sigValue "
         "restartPid"},
        {pre + "0 0", 46, "JOB_MODIFY2 9 offset[28:3]: First 4 fields: options options2 delOptions userId"},
    });
    // A 7.0 line that ends after schedHostType fails at delOptions2.
    evtest::Parsed cut(line("7.0", 0, 0, ""));
    EXPECT_EQ(cut.rc, 46);
    EXPECT_NE(std::string(cut.ctx.errMsg).find(":1]: delOptions2"), std::string::npos) << cut.ctx.errMsg;
}

TEST(JobModify2, WriterRemovesNewlines) {
    jobModify2Log b{};
    b.options = 0x20000;  // dependCond on the line
    char dep[] = "done(1)\n&& ended(2)";
    b.dependCond = dep;
    char *buf = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&buf, &size);
    ASSERT_EQ(writeJobModify2(fp, &b), 0);
    fclose(fp);
    EXPECT_STREQ(b.dependCond, "done(1)&& ended(2)");
    std::string body(buf, size - 1);
    free(buf);
    evtest::Parsed p("\"JOB_MODIFY2\" \"9.11\" 1" + body);
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    EXPECT_STREQ(p.rec.eventLog.jobModify2Log.dependCond, "done(1)&& ended(2)");
    EXPECT_STREQ(p.rec.eventLog.jobModify2Log.network.protocols, "");
}

}  // namespace
