// Job status records: the version gates of the three bodies, the usage
// numbers, the per-host entries and their bounds, and the offset texts.
#include "batch/events/job_status.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batch/events/parsed_line.h"

namespace {

// Nineteen usage numbers, led by a space so the text can be appended to a body. From the third on,
// each value equals its position, so a number read from the wrong place shows up: exutime, the
// last, must come back as 19.
const std::string kRu = " 1.5 2.25 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19";

TEST(JobStatus, VersionGates) {
    // A finished status (DONE) written in the newest layout, read under
    // older heads.
    const std::string body = " 4321 64 3 4 12.5 1700000100 0 7 3 2 1 hostA 10 20 30 40 0 500 250 \"src\" 4294967297"
                             " \"dst\" 8589934593 96 5";
    // Each row tells what the same text yields under one version. Fields past that version's
    // layout keep their defaults, and the rest of the line is left unread without an error. Under
    // 6.0, for instance, exitStatus 7, idx 3 and exitInfo 2 are read but the host count after them
    // is not, so numh is 0.
    struct Case {
        const char *ver;
        int exitStatus, idx, exitInfo, numh, maxMem, masked, next;
        const char *src;
    } cases[] = {
        {"9.11", 7, 3, 2, 1, 500, 96, 5, "src"}, {"9.1", 7, 3, 2, 1, 500, 96, -1, "src"},
        {"8.0", 7, 3, 2, 1, 0, 0, -1, ""},       {"6.0", 7, 3, 2, 0, 0, 0, -1, ""},
        {"3.0", 7, 0, 0, 0, 0, 0, -1, ""},       {"2.1", 0, 0, 0, 0, 0, 0, -1, ""},
    };
    for (const Case &c : cases) {
        evtest::Parsed p(std::string("\"JOB_STATUS\" \"") + c.ver + "\" 1" + body);
        ASSERT_EQ(p.rc, 0) << c.ver << " " << p.ctx.errMsg;
        const jobStatusLog &b = p.rec.eventLog.jobStatusLog;
        EXPECT_EQ(b.exitStatus, c.exitStatus) << c.ver;
        EXPECT_EQ(b.idx, c.idx) << c.ver;
        EXPECT_EQ(b.exitInfo, c.exitInfo) << c.ver;
        EXPECT_EQ(b.numhRusage, c.numh) << c.ver;
        EXPECT_EQ(b.maxMem, c.maxMem) << c.ver;
        EXPECT_EQ(b.maskedJStatus, c.masked) << c.ver;
        // A version without this field gives -1, whereas maskedJStatus falls back to 0.
        EXPECT_EQ(b.nextStatusNo, c.next) << c.ver;
        // EXPECT_STREQ tells a null pointer from an empty string, so the rows with "" require
        // srcCluster to point at a string even when the version has no such field.
        EXPECT_STREQ(b.srcCluster, c.src) << c.ver;
    }
    // A status that is not finished passes over the per-host fields the
    // writer puts on the line anyway.
    evtest::Parsed run("\"JOB_STATUS\" \"9.11\" 1 4321 4 0 0 1.0 0 0 0 0 0 0 0 0 \"s\" 4294967297 \"d\" 2 0 7");
    ASSERT_EQ(run.rc, 0) << run.ctx.errMsg;
    // The zeros between exitInfo and "s" must be skipped in full; otherwise a 0 would land in
    // srcCluster and shift the fields after it.
    EXPECT_STREQ(run.rec.eventLog.jobStatusLog.srcCluster, "s");
    // 4294967297 is 2^32 + 1, so an id cut to 32 bits would come back as 1.
    EXPECT_EQ(run.rec.eventLog.jobStatusLog.srcJobId, 4294967297LL);
    EXPECT_EQ(run.rec.eventLog.jobStatusLog.nextStatusNo, 7);
}

TEST(JobStatus, UsageAndHostEntries) {
    // The 1 before the usage numbers is the ru flag that announces them. After them come
    // exitStatus, idx and exitInfo, then the host count 2. An entry is a name, four numbers, a
    // pair count and that many key and value pairs.
    evtest::Parsed p("\"JOB_STATUS\" \"9.11\" 1 4321 32 0 0 1.0 0 1" + kRu +
                     " 0 0 0 2 hostA 1 2 3 4 2 k1 v1 k2 v2 hostB 5 6 7 8 0 9 9 \"\" 0 \"\" 0 0 0");
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobStatusLog &b = p.rec.eventLog.jobStatusLog;
    EXPECT_EQ(b.vqdRusage.exutime, 19);
    ASSERT_EQ(b.numhRusage, 2);
    EXPECT_STREQ(b.hRusage[0].host, "hostA");
    EXPECT_EQ(b.hRusage[0].stime, 4);
    ASSERT_EQ(b.hRusage[0].extendInfo.count, 2);
    EXPECT_STREQ(b.hRusage[0].extendInfo.params[1].key, "k2");
    EXPECT_STREQ(b.hRusage[0].extendInfo.params[1].value, "v2");
    // A pair count of 0 ends the entry of hostB at once: the two 9s behind it are maxMem and
    // avgMem, not a pair.
    EXPECT_EQ(b.hRusage[1].extendInfo.count, 0);
}

TEST(JobStatus, Refusals) {
    const std::string js = "\"JOB_STATUS\" \"9.11\" 9";  // bodies start in column 23
    const std::string nbd = "\"NBD_UNREPORTED_STATUS\" \"9.11\" 9";
    // A name of 256 characters is over the limit, so its entry is refused at the first field.
    const std::string host256(256, 'h');
    // In offset[c:n], c is the column, counted from 1, where the group of fields starts, and n is
    // the place in that group of the field that failed. For " 1 2 3 4 x" this gives 23:5: x is the
    // fifth field, and the column stays that of the group although x itself stands in column 31.
    // The 9 in the texts is the event time from the head.
    evtest::expectRefusals({
        {js + " 1 2 3 4 x", 46,
         "JOB_STATUS 9 offset[23:5]: First 7 fields: jobId jStatus reason subreasons cpuTime endTime ru"},
        // Eighteen usage numbers of nineteen.
        {js + " 1 2 3 4 1.0 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", 46,
         "JOB_STATUS 9 offset[39:19]: vqdRusage 19 fields: utime stime maxrss ixrss ismrss idrss isrss minflt "
         "majflt nswap inblock oublock ioch msgsnd msgrcv nsignals nvcsw nivcsw exutime"},
        {js + " 1 64 3 4 1.0 0 0 0 0 0 x", 46, "JOB_STATUS 9 offset[46:1]: numhRusage"},
        {js + " 1 64 3 4 1.0 0 0 0 0 0 1 hostA 1 2 x", 46, "JOB_STATUS 9 offset[48:4]: host rusage"},
        {js + " 1 64 3 4 1.0 0 0 0 0 0 1 " + host256 + " 1 2 3 4 0", 46, "JOB_STATUS 9 offset[48:1]: host rusage"},
        {js + " 1 64 3 4 1.0 0 0 0 0 0 1 h 1 2 3 4 1 key", 46,
         "JOB_STATUS 9 offset[60:2]: host rusage extend info"},
        // A count that the line cannot hold allocates nothing.
        {js + " 1 64 3 4 1.0 0 0 0 0 0 2000000000 h 1 2 3 4 0", 46,
         "JOB_STATUS 9 offset[57:1]: host rusage"},
        {js + " 1 64 3 4 1.0 0 0 0 0 0 0 1", 46, "JOB_STATUS 9 offset[48:2]: 2 Fields: maxMem avgMem"},
        {js + " 1 4 3 4 1.0 0 0 0 0 0 \"s\" x", 46, "JOB_STATUS 9 offset[49:1] srcJobId"},
        {js + " 1 4 3 4 1.0 0 0 0 0 0 \"s\" 1 \"d\" 2 x", 46,
         "JOB_STATUS 9 offset[57:1]: 1 Field: maskedJStatus"},
        {nbd + " 1 2 3 4 64 5 6" + kRu + " 0 0 \"c\" \"h\" \"u\" 1 2 3 4 5 1 2 3 4 2 0 1 2 3 4 5", 46,
         "NBD_UNREPORTED_STATUS 9 offset[148:2]: 4 fields: runRusage.pidInfo[1]: pid ppid pgid jobid"},
        {nbd + " 1 2 3 4 64 5 6" + kRu + " 0 0 \"c\" \"h\" \"u\" 1 2 3 4 5 1 2 3 x", 46,
         "NBD_UNREPORTED_STATUS 9 offset[128:4]: 6 fields: mem swap utime stimg npids npgids"},
        {nbd + " 1 2 3 4 64 5 6" + kRu + " 0 0 \"c\" \"h\" \"u\" 1 2 3 4 5 1 2 3 4 0 0 0 1 hostA 1 2 3", 46,
         "NBD_UNREPORTED_STATUS 9"},
        {nbd + " 1 2 3 4 64 5 6" + kRu + " 0 0 \"c\" \"h\" \"u\" 1 2 3 4 5 1 2 3 4 0 0 0 0 1", 46,
         "NBD_UNREPORTED_STATUS 9 offset[144:2]: 2 fileds maxMem avgMem"},
    });
}

TEST(NbdJobStatus, VersionGatesAndShortBodies) {
    const std::string twelve = " 4321 32 1 2 777 9 60 3 4 5 6 3";
    // Host entries have no pair count in this record, so the 11 after the four numbers of hostA is
    // extInt. They are also read from a later version on than in JOB_STATUS: 8.0 ignores them here
    // but reads them there.
    struct Case {
        const char *ver;
        std::string rest;
        int sigValue, exitInfo, numh, extInt;
    } cases[] = {
        {"9.11", " 15 2 1 hostA 1 2 3 4 11", 15, 2, 1, 11},
        {"9.11", " 15 2 1 hostA 1 2 3 4", 15, 2, 1, 0},  // ends before its last value
        {"9.0", " 15 2", 15, 2, 0, 0},                   // ends before its count
        {"8.0", " 15 2 1 hostA 1 2 3 4", 15, 2, 0, 0},
        {"6.0", " 15 2", 15, 0, 0, 0},
        {"5.0", " 15 2", -65535, 0, 0, 0},
    };
    for (const Case &c : cases) {
        evtest::Parsed p(std::string("\"NBD_JOB_STATUS\" \"") + c.ver + "\" 1" + twelve + c.rest);
        // A body that stops before the host count or before extInt is still accepted, with 0 for
        // what is lacking; one that stops inside a host entry is refused, as checked below.
        ASSERT_EQ(p.rc, 0) << c.ver << c.rest << " " << p.ctx.errMsg;
        const nbdJobStatusLog &b = p.rec.eventLog.nbdJobStatusLog;
        EXPECT_EQ(b.sigValue, c.sigValue) << c.ver << c.rest;
        EXPECT_EQ(b.exitInfo, c.exitInfo) << c.ver << c.rest;
        EXPECT_EQ(b.numhRusage, c.numh) << c.ver << c.rest;
        EXPECT_EQ(b.extInt, c.extInt) << c.ver << c.rest;
    }
    // An entry without its numbers releases the entries read (no text).
    evtest::Parsed bad("\"NBD_JOB_STATUS\" \"9.11\" 1" + twelve + " 15 2 2 hostA 1 2 3 4 hostB 1");
    EXPECT_EQ(bad.rc, 46);
    EXPECT_STREQ(bad.ctx.errMsg, "NBD_JOB_STATUS 1");
    // Both count and pointer must be reset once hostA has been released, or code that later walks
    // the entries by their count would touch freed memory.
    EXPECT_EQ(bad.rec.eventLog.nbdJobStatusLog.numhRusage, 0);
    EXPECT_EQ(bad.rec.eventLog.nbdJobStatusLog.hRusage, nullptr);
}

// An entry without a host name cannot be read back: the writers leave it
// out and count only what they wrote.
TEST(JobStatus, WritersCountTheEntriesTheyWrite) {
    hRusage hosts[3] = {};
    char a[] = "hostA", empty[] = "";
    hosts[0].host = a;
    hosts[1].host = empty;
    hosts[2].host = nullptr;
    nbdJobStatusLog nbd{};
    nbd.jStatus = 64;
    nbd.numhRusage = 3;
    nbd.hRusage = hosts;
    jobStatusLog js{};
    // 64 is a finished status. For an unfinished one the JOB_STATUS reader passes over the host
    // entries, and there would be nothing to compare.
    js.jStatus = 64;
    js.numhRusage = 3;
    js.hRusage = hosts;
    for (int which = 0; which < 2; which++) {
        char *buf = nullptr;
        size_t size = 0;
        // The stream sets buf and size only when flushed or closed, so both are used after fclose,
        // and the buffer is then the caller's to free.
        FILE *fp = open_memstream(&buf, &size);
        ASSERT_EQ(which ? writeNbdJobStatus(fp, &nbd) : writeJobStatus(fp, &js), 0);
        fclose(fp);
        // The writers produce the body alone, so the head is put in front here. The last byte of
        // the output is left off, and the copy into a string lets buf be freed before parsing.
        std::string line = std::string(which ? "\"NBD_JOB_STATUS\"" : "\"JOB_STATUS\"") + " \"9.11\" 1" +
                           std::string(buf, size - 1);
        free(buf);
        evtest::Parsed p(line);
        ASSERT_EQ(p.rc, 0) << line << " " << p.ctx.errMsg;
        const hRusage *back = which ? p.rec.eventLog.nbdJobStatusLog.hRusage : p.rec.eventLog.jobStatusLog.hRusage;
        int n = which ? p.rec.eventLog.nbdJobStatusLog.numhRusage : p.rec.eventLog.jobStatusLog.numhRusage;
        // Had the writer put down 3, the reader would take the fields after hostA for two more
        // entries. The check is fatal because back[0] is used next.
        ASSERT_EQ(n, 1) << line;
        EXPECT_STREQ(back[0].host, "hostA");
    }
}

}  // namespace
