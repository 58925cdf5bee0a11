/*
 * Checks the JOB_FINISH body reader and writer against hand-written text. A table of field groups,
 * each with the version that introduced it, is joined into a body for a chosen version; Read puts
 * a record head before it, runs the reader and owns the result, and written() turns the result
 * back into text. The tests then compare fields, round trips, defaults for older versions and the
 * ends of error messages. Most of the failing bodies are made by replacing one group in a valid
 * body, so the tests depend on the exact text of the table.
 */
#include "batch/events/job_finish.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/extras/affinity_string.h"

namespace {

// The groups of a JOB_FINISH body, written by hand, with the first record
// version that carries each.
struct Group {
    double from;
    const char *text;
};
// The order here is the order of the fields in the line, and each text starts with the space that
// parts it from the one before. Tests find groups by their literal text, so a change here must be
// repeated there.
const Group kGroups[] = {
    {0, " 101 500 0 2 1700000000 1700000010 0 1700000020"},
    {0,
     " \"alice\" \"normal\" \"select[mem>1]\" \"\" \"\" \"hostA\" \"/home/alice\" \"\" \"out.txt\" \"\" "
     "\"job.sh\""},
    {0, " 1 \"hostC\""},
    {0, " 2 \"hostB\" \"hostB\""},
    {0, " 64 1.0 \"myjob\" \"sleep \"\"10\"\"\""},
    {0, " 1.500000 0.250000 100 0 0 0 0 0 0 0 0 0 -1 -1 -1 -1 -1 -1 -1"},
    {2.2, " \"me\" \"proj\" 9"},
    {3.0, " 4 \"/bin/sh\" \"ev\" 3 1024 2048"},
    {4.0, " \"in.spool\" \"cmd.spool\""},
    {5.0, " \"rsv1\""},
    {6.0, " \"sla1\" 8 \"more\" 5 \"warn\" 30 \"saap\" \"lic\""},
    {7.0, " \"app1\""},
    {7.02, " \"post\" 120 \"/grp\""},
    {7.03, " \"1 2\""},
    {7.04, " 16 \"notify\" 1700000050"},
    {7.05, " \"\""},
    {7.06, " \"desc\" 1 7 \"v\""},
    {8.0, " 1 hostB 100 200 3 4 0"},
    {8.3, " 600 32"},
    {9.1, " 50 \"eff\" \"src\" 12345678901 \"dst\" 42 1700000030 \"flow\" 5 6 \"/out\" 30 \"/sub\""},
    {9.11, " 1 \"net1\" 2 \"{c;1;[512.00;hostB(0;/0/0/0:c:o:1;)]}\""},
};

std::string bodyOf(double ver) {
    std::string body;
    for (const Group &g : kGroups)
        if (g.from <= ver + 1e-9) body += g.text;
    return body;
}

// Reads `body` as the body of a record of version `ver`; the head is kept in
// front so that columns count from the line start.
struct Read {
    // Starts zeroed, so that the destructor finds null pointers for what a failed read never
    // reached.
    jobFinishLog b{};
    eventParseCtx ctx{};
    int rc = 0;
    std::string line;

    Read(const char *ver, const std::string &body) {
        std::string head = std::string("\"JOB_FINISH\" \"") + ver + "\" 1700000100";
        line = head + body;
        ctx.version = verStr2Float(ver);
        // Error columns are counted from here. The context points into the member string, which
        // must therefore stay unchanged during the read.
        ctx.lineStart = line.c_str();
        // The reader adds its offset text behind this beginning; a failure without such a text
        // leaves it as it is.
        snprintf(ctx.errMsg, sizeof ctx.errMsg, "JOB_FINISH 1700000100");
        const char *text = line.c_str() + head.size() + 1;
        rc = readJobFinishCtx_(text, line.c_str() + line.size(), &b, 1700000100, &ctx);
    }
    // The two cluster names are released separately here, so free_jobFinishLog must not release
    // them too.
    ~Read() {
        free(b.srcCluster);
        free(b.dstCluster);
        free_jobFinishLog(&b);
    }
    std::string err() const { return ctx.errMsg; }
};

std::string written(const jobFinishLog &b) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_EQ(writeJobFinish(fp, &b), 0);
    // The buffer and its length are only certain once the stream is flushed or closed; the buffer
    // itself is then the caller's to free.
    fclose(fp);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(JobFinish, NewestLineReadsAndWritesBackExactly) {
    std::string body = bodyOf(9.11);
    Read r("9.11", body);
    ASSERT_EQ(r.rc, 0) << r.err();
    const jobFinishLog &b = r.b;
    EXPECT_EQ(b.jobId, 101);
    EXPECT_EQ(b.startTime, 1700000020);
    // The end time is no field of the body: it is the event time from the record head, handed to
    // the reader as an argument.
    EXPECT_EQ(b.endTime, 1700000100);
    EXPECT_STREQ(b.userName, "alice");
    EXPECT_STREQ(b.fromHost, "hostA");
    ASSERT_EQ(b.numAskedHosts, 1);
    EXPECT_STREQ(b.askedHosts[0], "hostC");
    ASSERT_EQ(b.numExHosts, 2);
    EXPECT_STREQ(b.execHosts[1], "hostB");
    EXPECT_EQ(b.jStatus, 64);
    EXPECT_STREQ(b.command, "sleep \"10\"");
    // The body has two parts, 1.5 and 0.25, which the reader adds up.
    EXPECT_FLOAT_EQ(b.cpuTime, 1.75f);
    EXPECT_EQ(b.exitInfo, 5);
    EXPECT_STREQ(b.rsvId, "rsv1");
    ASSERT_NE(b.submitExt, nullptr);
    EXPECT_EQ(b.submitExt->count, 1);
    ASSERT_EQ(b.numhRusage, 1);
    EXPECT_STREQ(b.hostRusage[0].host, "hostB");
    EXPECT_EQ(b.hostRusage[0].stime, 4);
    EXPECT_EQ(b.srcJobId, 12345678901LL);
    EXPECT_EQ(b.dstJobId, 42);
    EXPECT_EQ(b.runTime, 30);
    ASSERT_EQ(b.num_network, 1);
    EXPECT_STREQ(b.networks[0].networkID, "net1");
    EXPECT_EQ(b.networks[0].num_window, 2);
    ASSERT_NE(b.affinity, nullptr);
    EXPECT_STREQ(b.affinity->resReqs[0]->hosts[0].hostName, "hostB");
    // Exact equality works because the table already uses the writer's own forms, such as six
    // decimals for times and doubled quotes within strings.
    EXPECT_EQ(written(b), body + "\n");
}

// Each version reads exactly the groups it carries and gives the others
// their values for older records.
TEST(JobFinish, VersionGates) {
    const struct {
        const char *ver;
        double num;
    } versions[] = {{"2.1", 2.1},   {"2.5", 2.5},   {"3.0", 3.0},   {"4.0", 4.0},
                    {"5.0", 5.0},   {"6.0", 6.0},   {"7.0", 7.0},   {"7.02", 7.02},
                    {"7.03", 7.03}, {"7.04", 7.04}, {"7.05", 7.05}, {"7.06", 7.06},
                    {"8.0", 8.0},   {"8.3", 8.3},   {"9.1", 9.1},   {"9.11", 9.11}};
    // A string the version lacks must be "" and not null, as EXPECT_STREQ tells the two apart.
    // Structures such as submitExt, networks and affinity do stay null.
    for (const auto &v : versions) {
        SCOPED_TRACE(v.ver);
        Read r(v.ver, bodyOf(v.num));
        ASSERT_EQ(r.rc, 0) << r.err();
        const jobFinishLog &b = r.b;
        bool has22 = v.num >= 2.2, has30 = v.num >= 3.0;
        EXPECT_STREQ(b.mailUser, has22 ? "me" : "");
        EXPECT_STREQ(b.projectName, has22 ? "proj" : "");
        EXPECT_EQ(b.exitStatus, has22 ? 9 : 0);
        // An older record has no maximum of its own and takes the number of processors, here 2.
        EXPECT_EQ(b.maxNumProcessors, has30 ? 4 : b.numProcessors);
        EXPECT_STREQ(b.loginShell, has30 ? "/bin/sh" : "");
        EXPECT_EQ(b.maxRSwap, has30 ? 2048 : 0);
        EXPECT_STREQ(b.commandSpool, v.num >= 4.0 ? "cmd.spool" : "");
        EXPECT_STREQ(b.rsvId, v.num >= 5.0 ? "rsv1" : "");
        EXPECT_EQ(b.warningTimePeriod, v.num >= 6.0 ? 30 : -1);
        EXPECT_STREQ(b.licenseProject, v.num >= 6.0 ? "lic" : "");
        EXPECT_STREQ(b.app, v.num >= 7.0 ? "app1" : "");
        EXPECT_EQ(b.runtimeEstimation, v.num >= 7.02 ? 120 : -1);
        EXPECT_STREQ(b.requeueEValues, v.num >= 7.03 ? "1 2" : "");
        EXPECT_EQ(b.lastResizeTime, v.num >= 7.04 ? 1700000050 : 0);
        EXPECT_STREQ(b.jobDescription, v.num >= 7.06 ? "desc" : "");
        EXPECT_EQ(b.submitExt != nullptr, v.num >= 7.06);
        EXPECT_EQ(b.numhRusage, v.num >= 8.0 ? 1 : 0);
        EXPECT_EQ(b.options3, v.num >= 8.3 ? 32 : 0);
        EXPECT_EQ(b.avgMem, v.num >= 9.1 ? 50 : 0);
        EXPECT_STREQ(b.subcwd, v.num >= 9.1 ? "/sub" : "");
        EXPECT_EQ(b.num_network, v.num >= 9.11 ? 1 : 0);
        EXPECT_EQ(b.networks != nullptr, v.num >= 9.11);
        EXPECT_EQ(b.affinity != nullptr, v.num >= 9.11);
    }
}

// The id has two places in the line. Up to 119 characters it goes into the older one and the newer
// is written as ""; from 120 on it is the other way round. The reader must find it in either.
TEST(JobFinish, ReservationIdTravelsByLength) {
    for (size_t len : {119u, 120u}) {
        Read r("9.11", bodyOf(9.11));
        ASSERT_EQ(r.rc, 0);
        free(r.b.rsvId);
        r.b.rsvId = strdup(std::string(len, 'r').c_str());
        std::string out = written(r.b);
        std::string quoted = " \"" + std::string(len, 'r') + "\"";
        // Group 30 follows the command spool file, group 47 the resize time.
        size_t at30 = out.find(" \"cmd.spool\"") + strlen(" \"cmd.spool\"");
        size_t at47 = out.find(" 1700000050") + strlen(" 1700000050");
        // The 3 is the length of a space and two quotes, the form of an empty string in the line.
        EXPECT_EQ(out.compare(at30, len < 120 ? quoted.size() : 3, len < 120 ? quoted : " \"\""), 0) << len;
        EXPECT_EQ(out.compare(at47, len < 120 ? 3 : quoted.size(), len < 120 ? " \"\"" : quoted), 0) << len;
        // Read expects a line without its newline.
        out.pop_back();
        Read back("9.11", out);
        ASSERT_EQ(back.rc, 0) << back.err();
        EXPECT_EQ(std::string(back.b.rsvId), std::string(len, 'r'));
    }
}

TEST(JobFinish, RepeatedExtensionKeyKeepsLastValue) {
    std::string body = bodyOf(9.11);
    size_t at = body.find(" 1 7 \"v\"");
    body.replace(at, strlen(" 1 7 \"v\""), " 2 7 \"first\" 7 \"second\"");
    Read r("9.11", body);
    ASSERT_EQ(r.rc, 0) << r.err();
    // The line announces two pairs, but both have key 7, so the count falls to the one distinct
    // key.
    ASSERT_EQ(r.b.submitExt->count, 1);
    EXPECT_STREQ(r.b.submitExt->values[0], "second");
}

// Both parts of the time are -1, so a plain sum would give -2; the reader gives 0 and still
// accepts the line.
TEST(JobFinish, NegativeCpuTimeIsZero) {
    std::string body = bodyOf(9.11);
    body.replace(body.find(" 1.500000 0.250000"), strlen(" 1.500000 0.250000"), " -1.000000 -1.000000");
    Read r("9.11", body);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.b.cpuTime, 0.0f);
}

// Bodies that do not read: the result, the end of the error text, and what
// stays in the body.
TEST(JobFinish, BadBodies) {
    const std::string full = bodyOf(9.11);
    // Replaces the first match only. The searched text must occur in the full body, otherwise find
    // gives npos and replace throws.
    auto with = [&](const char *from, const std::string &to) {
        std::string b = full;
        b.replace(b.find(from), strlen(from), to);
        return b;
    };
    const std::string longHost(256, 'h');
    const std::string longKey(512, 'k');
    const struct {
        std::string body;
        int rc;
        std::string errEnd;
    } cases[] = {
        {with("\"alice\"", "\"" + std::string(60, 'u') + "\""), 46, "]: userName"},
        {with("\"alice\"", "\"" + std::string(59, 'u') + "\""), 0, "JOB_FINISH 1700000100"},
        {with("\"hostA\"", "\"\""), 46, "]: fromHost"},
        {with(" 2 \"hostB\" \"hostB\"", " -1"), 35, "JOB_FINISH 1700000100"},
        {" 101 500 0 2 1700000000", 46,
         "offset[32:6]: First 8 fields: jobId userId options numProcessors submitTime beginTime termTime "
         "startTime"},
        {with(" 64 1.0", " 64 x"), 46, ": jStatus hostFactor"},
        {with(" 1 hostB 100 200 3 4 0", " 1 " + longHost + " 100 200 3 4 0"), 46,
         ":1] host name mem swap utime stime"},
        {with(" 1 hostB 100 200 3 4 0", " 1 hostB 100 200 3 4 1 " + longKey + " v"), 46,
         ":1] hostExtendInfo"},
        {with(" 1 hostB 100 200 3 4 0", " 1 hostB 100 200 3 4 1 k v"), 0, "JOB_FINISH 1700000100"},
        {with("{c;1;[512.00;hostB(0;/0/0/0:c:o:1;)]}", "{c;1;}"), 46, "JOB_FINISH 1700000100"},
        {with(" 1 \"net1\" 2", " 1 \"net1\" x"), 46, "] num_window"},
        {with(" 1 \"net1\" 2", " 2000000000 \"net1\" 2"), 46, ": networkID[i]"},
        {with(" 1 \"hostC\"", " 2000000000 \"hostC\""), 46, "askedHosts[0]"},
    };
    // Only the end of the message is compared, as columns shift with each body. An expected end of
    // "JOB_FINISH 1700000100" means that nothing was added, which is so for the readable bodies
    // but also for the host count -1 and the affinity text "{c;1;}". A count of 2000000000 is
    // refused at the first entry, although that entry is there.
    for (const auto &c : cases) {
        Read r("9.11", c.body);
        EXPECT_EQ(r.rc, c.rc) << c.errEnd;
        std::string err = r.err();
        ASSERT_GE(err.size(), c.errEnd.size()) << err;
        EXPECT_EQ(err.substr(err.size() - c.errEnd.size()), c.errEnd) << err;
    }
}

TEST(JobFinish, AskedHostsCutAtTheFailingEntry) {
    // The groups of version 0 are enough for a 9.11 line here, because the read fails before it
    // gets to a later group.
    std::string head = bodyOf(0);
    std::string body = head.substr(0, head.find(" 1 \"hostC\"")) + " 3 \"h1\" \"h2\"";
    Read r("9.11", body);
    EXPECT_EQ(r.rc, 46);
    EXPECT_EQ(r.err().substr(r.err().size() - strlen("askedHosts[2]")), "askedHosts[2]");
    // Three hosts are announced and two are there; the count is lowered to 2, so it covers only
    // entries that were read.
    EXPECT_EQ(r.b.numAskedHosts, 2);
}

TEST(JobFinish, EndedLineNamesTheStringAtItsLength) {
    std::string head = bodyOf(0);
    std::string body = head.substr(0, head.find(" \"alice\""));
    Read r("9.11", body);
    EXPECT_EQ(r.rc, 46);
    // The column is that of the last character: 30 for the head and 47 for the eight numbers give
    // offset[77:1].
    EXPECT_EQ(r.err(), "JOB_FINISH 1700000100 offset[" + std::to_string(r.line.size()) + ":1]: userName");
}

TEST(JobFinish, CompressedHostsExpandAfter51) {
    std::string body = bodyOf(9.11);
    body.replace(body.find(" 2 \"hostB\" \"hostB\""), strlen(" 2 \"hostB\" \"hostB\""),
                 " 2 \"3*hostB\" \"hostD\"");
    Read r("9.11", body);
    ASSERT_EQ(r.rc, 0) << r.err();
    // The line counts 2 entries; "3*hostB" becomes three slots and "hostD" adds one.
    ASSERT_EQ(r.b.numExHosts, 4);
    EXPECT_STREQ(r.b.execHosts[2], "hostB");
    EXPECT_STREQ(r.b.execHosts[3], "hostD");
    // At 5.1 the same form is still an ordinary name and stays as it is. The groups of 5.0 serve
    // because none starts between 5.0 and 5.1, and 18 is the length of the replaced text.
    Read old("5.1", bodyOf(5.0).replace(bodyOf(5.0).find(" 2 \"hostB\" \"hostB\""), 18, " 1 \"3*hostB\""));
    ASSERT_EQ(old.rc, 0) << old.err();
    ASSERT_EQ(old.b.numExHosts, 1);
    EXPECT_STREQ(old.b.execHosts[0], "3*hostB");
}

}  // namespace
