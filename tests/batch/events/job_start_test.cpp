// The job start record body: hand-written lines of several versions, the
// compressed host lists and their bounds, the writer's exact text, and the
// refusals.
#include "batch/events/job_start.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "tests/batch/events/parsed_line.h"
#include "batch/events/host_list.h"

namespace {

// Adds a shortcut to the start record, which is meaningful only for JOB_START lines. The
// constructors are inherited, so parsing still happens on construction.
struct Parsed : evtest::Parsed {
    using evtest::Parsed::Parsed;
    const jobStartLog &b() const { return rec.eventLog.jobStartLog; }
};

// Joins the hosts with a comma after each. A null entry shows as "-", so a hole in the list turns
// up as a readable mismatch.
std::string hostsOf(const jobStartLog &b) {
    std::string s;
    for (int i = 0; i < b.numExHosts; i++) s += std::string(b.execHosts[i] ? b.execHosts[i] : "-") + ",";
    return s;
}

TEST(JobStart, VersionsAndCompressedHosts) {
    // One body serves the four versions, and an older layout simply leaves the fields it doesn't
    // know unread. The event time is part of this text, so only the type and version go before it.
    const std::string body =
        " 1700000000 123 4 1234 1234 1.0 2 \"3*hostA\" \"hostB\" \"pre\" \"post\" 7 \"ug\" 3 \"ai\" 0";
    // Of these versions only 7.0 expands "3*hostA"; the others keep it as a host name. Where the
    // duration isn't read it is INT_MAX, while 7.0 takes the 0 from the line.
    struct Case {
        const char *ver;
        const char *hosts;
        int jFlags, idx, duration;
        const char *userGroup;
    } cases[] = {
        {"7.0", "hostA,hostA,hostA,hostB,", 7, 3, 0, "ug"},
        {"5.1", "3*hostA,hostB,", 7, 3, INT_MAX, "ug"},
        {"3.0", "3*hostA,hostB,", 7, 0, INT_MAX, ""},
        {"2.1", "3*hostA,hostB,", 0, 0, INT_MAX, ""},
    };
    for (const Case &c : cases) {
        Parsed p(std::string("\"JOB_START\" \"") + c.ver + "\"" + body);
        ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
        const jobStartLog &b = p.b();
        EXPECT_EQ(b.jobPGid, 1234);
        EXPECT_EQ(hostsOf(b), c.hosts) << c.ver;
        EXPECT_EQ(b.jFlags, c.jFlags) << c.ver;
        EXPECT_EQ(b.idx, c.idx) << c.ver;
        EXPECT_EQ(b.duration4PreemptBackfill, c.duration) << c.ver;
        EXPECT_STREQ(b.userGroup, c.userGroup) << c.ver;
        // The versions are compared as text, which orders the ones in the table correctly but
        // would place "10.1" before "2.2".
        EXPECT_STREQ(b.queuePreCmd, strcmp(c.ver, "2.2") >= 0 ? "pre" : "") << c.ver;
        EXPECT_STREQ(b.srcCluster, "");
        EXPECT_EQ(b.nextStatusNo, -1);
        EXPECT_EQ(b.networks, nullptr);
    }
    // Entries that only look like repeats are host names.
    Parsed odd(
        "\"JOB_START\" \"7.0\" 1 1 4 1 1 1.0 5 \"0*x\" \"*x\" \"x*\" \"-2*x\" \"2x*y\" \"\" \"\" 0 \"\" 0 "
        "\"\" 0");
    ASSERT_EQ(odd.rc, 0) << odd.ctx.errMsg;
    EXPECT_EQ(hostsOf(odd.b()), "0*x,*x,x*,-2*x,2x*y,");
}

// A repeat is found wherever its '*' stands in the entry, after any other
// entry and however much of the line follows.
TEST(JobStart, RepeatFoundAtEveryPlace) {
    // Leading zeros move the '*' without changing the count, so "0002*h" still means two hosts.
    // With 20 of them the number has 21 digits, which shows that a long number isn't refused for
    // its length alone.
    for (int zeros = 0; zeros <= 20; zeros++) {
        const std::string entry = std::string(static_cast<size_t>(zeros), '0') + "2*h";
        for (const char *before : {"", "\"hostA\" "}) {
            for (const char *after :
                 {" \"\" \"\" 0 \"\" 0 \"\" 0", " \"pre\" \"post\" 7 \"ug\" 3 \"ai\" 0"}) {
                // The count in the line is that of the quoted entries, so it is 2 with hostA in
                // front although three hosts result.
                const int count = before[0] != '\0' ? 2 : 1;
                const std::string line = "\"JOB_START\" \"7.0\" 1 1 4 1 1 1.0 " + std::to_string(count) +
                                         " " + before + "\"" + entry + "\"" + after;
                Parsed p(line);
                ASSERT_EQ(p.rc, 0) << line << " " << p.ctx.errMsg;
                EXPECT_EQ(hostsOf(p.b()), std::string(count == 2 ? "hostA," : "") + "h,h,") << line;
            }
        }
    }
}

// A list whose names take 64 MiB exactly, each with its terminator, is
// expanded.
TEST(JobStart, HostListUpToTheByteBoundExpands) {
    // 1023 characters and a terminator are 1024 bytes, and 65536 times 1024 is 67108864, exactly
    // 64 MiB.
    const std::string name(1023, 'n');
    Parsed p("\"JOB_START\" \"7.0\" 1 1 4 1 1 1.0 1 \"65536*" + name + "\" \"\" \"\" 0 \"\" 0 \"\" 0");
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    ASSERT_EQ(p.b().numExHosts, 65536);
    EXPECT_EQ(p.b().execHosts[65535], name);
}

// Three kinds of bad count are told apart: 46 for zero or for more entries than the line can hold,
// 55 for a negative one, and 35 for an expansion that is too large. The limits hold for the list
// as a whole: 600000 and 600000 are added up, and a single "h" in front of a list of exactly 64
// MiB puts it two bytes over.
TEST(JobStart, Refusals) {
    const std::string head = "\"JOB_START\" \"7.0\" 9";  // the body starts in column 21
    evtest::expectRefusals({
        {head + " 123 4 1234 x", 46,
         "JOB_START 9 offset[21:4]: First 6 fields: jobId jStatus jobPid jobPGid hostFactor numExHosts"},
        {head + " 123 4 1 1 1.0 0 \"\" \"\" 0 \"\" 0 \"\" 0", 46, "JOB_START 9"},
        {head + " 123 4 1 1 1.0 -3 \"a\"", 55, "JOB_START 9"},
        {head + " 123 4 1 1 1.0 2000000000 \"a\"", 46, "JOB_START 9 offset[46:1]: execHosts[0]"},
        {head + " 123 4 1 1 1.0 2 \"a\" b", 46, "JOB_START 9 offset[41:1]: execHosts[1]"},
        // A repeat count that would expand past any cluster is refused.
        {head + " 123 4 1 1 1.0 1 \"9999999999*h\" \"\" \"\" 0 \"\" 0 \"\" 0", 35, "JOB_START 9"},
        {head + " 123 4 1 1 1.0 2 \"600000*h\" \"600000*g\" \"\" \"\" 0 \"\" 0 \"\" 0", 35, "JOB_START 9"},
        // So is one whose names would pass 64 MiB, with few of them.
        {head + " 123 4 1 1 1.0 1 \"1048576*" + std::string(1000, 'n') + "\" \"\" \"\" 0 \"\" 0 \"\" 0", 35,
         "JOB_START 9"},
        {head + " 123 4 1 1 1.0 2 \"h\" \"65536*" + std::string(1023, 'n') + "\" \"\" \"\" 0 \"\" 0 \"\" 0",
         35, "JOB_START 9"},
        {head + " 123 4 1 1 1.0 1 \"h\" \"\" \"\" x", 46, "JOB_START 9 offset[47:1]: jFlags"},
        {head + " 123 4 1 1 1.0 1 \"h\" \"\"", 46, "JOB_START 9 offset[42:1]: queuePostCmd"},
    });
}

TEST(JobStart, NewestLayoutWrittenAndReadBack) {
    const std::string body =
        " 123 4 1234 1235 1.5 3 \"hA\" \"hA\" \"h\"\"B\" \"pre\" \"post\" 7 \"ug\" 3 \"ai\" 100 8 "
        "\"select[x]\" \"src\" "
        "12345678901 \"dst\" 42 2 \"n1\" 4 \"n2\" 5 \"\" 17";
    Parsed p("\"JOB_START\" \"9.11\" 1700000000" + body);
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobStartLog &b = p.b();
    EXPECT_EQ(hostsOf(b), "hA,hA,h\"B,");
    EXPECT_EQ(b.duration4PreemptBackfill, 100);
    EXPECT_EQ(b.jFlags2, 8);
    EXPECT_STREQ(b.effectiveResReq, "select[x]");
    EXPECT_EQ(b.srcJobId, 12345678901LL);
    ASSERT_EQ(b.num_network, 2);
    EXPECT_STREQ(b.networks[1].networkID, "n2");
    EXPECT_EQ(b.networks[1].num_window, 5);
    // An empty affinity text gives a null pointer, and the writer turns it back into an empty
    // quoted field.
    EXPECT_EQ(b.affinity, nullptr);
    EXPECT_EQ(b.nextStatusNo, 17);

    // With 2 set, neighbouring equal hosts are written as one entry and the count falls from 3 to
    // 2; with 0 each host is written out. Reading either text gives the same three hosts.
    for (int flags : {0, 2}) {
        setVqdHpcExtension(flags);
        char *text = nullptr;
        size_t size = 0;
        FILE *fp = open_memstream(&text, &size);
        ASSERT_EQ(writeJobStart(fp, &b), 0);
        // The stream must be closed before text and size are used, as they are only brought up to
        // date by a flush or close. The buffer then belongs to the caller and is freed below.
        fclose(fp);
        std::string out(text, size);
        free(text);
        const std::string hosts = flags ? " 2 \"2*hA\" \"h\"\"B\"" : " 3 \"hA\" \"hA\" \"h\"\"B\"";
        EXPECT_EQ(out, " 123 4 1234 1235 1.5" + hosts + body.substr(body.find(" \"pre\"")) + "\n");
        Parsed again("\"JOB_START\" \"9.11\" 1" + out.substr(0, out.size() - 1));
        ASSERT_EQ(again.rc, 0) << again.ctx.errMsg;
        EXPECT_EQ(hostsOf(again.b()), "hA,hA,h\"B,");
    }
    // The setting outlasts the test, so it is put back to 0 for the ones that run after it.
    setVqdHpcExtension(0);
}

// No time is measured, so a reader that scans the rest of the line for each entry would show only
// as a slow test.
TEST(JobStart, WideHostListReadsLinearly) {
    // A list of many distinct names, and one entry standing for many.
    std::string body = " 1 4 1 1 1.0 50000";
    for (int i = 0; i < 50000; i++) body += " \"host" + std::to_string(i) + "\"";
    body += " \"\" \"\" 0 \"\" 0 \"\" 0";
    Parsed p("\"JOB_START\" \"7.0\" 1" + body);
    ASSERT_EQ(p.rc, 0);
    ASSERT_EQ(p.b().numExHosts, 50000);
    EXPECT_STREQ(p.b().execHosts[49999], "host49999");
    Parsed many("\"JOB_START\" \"7.0\" 1 1 4 1 1 1.0 1 \"100000*h\" \"\" \"\" 0 \"\" 0 \"\" 0");
    ASSERT_EQ(many.rc, 0);
    EXPECT_EQ(many.b().numExHosts, 100000);
}

}  // namespace
