// The JOB_FANOUT_INFO record: the body written after the head reads back
// equal through the record reader, each record is one line, a line with the
// head alone fails with 54, and copies and releases own their host spec.
#include "batch/events/job_fanout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "batch/events/event_writer.h"
#include "tests/support/test_support.h"
#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

// Has no trailing space, since a body begins with its own. The version and time must match those
// set in the records below, because whole lines are compared.
const std::string kHead = "\"JOB_FANOUT_INFO\" \"10.1\" 1700000000";

TEST(JobFanout, WrittenRecordReadsBack) {
    uint16_t cpus[] = {4, 5};
    taskAffSpec spec{1, 0, 2, 1, 2, cpus};
    keyVal kv[] = {{const_cast<char *>("k"), const_cast<char *>("v w")}};
    fanoutHostSpec host{const_cast<char *>("hostA"), 1, &spec, 1, kv};
    // The job id is 2 * 2^32 + 1234 = 8589935826. The line carries it as two numbers, low half
    // first: "1234 2".
    fanoutInfoEntry e{(int64_t{2} << 32) | 1234, 5, &host, 1, 2, 3};
    eventRec rec{};
    snprintf(rec.version, sizeof rec.version, "10.1");
    rec.type = EVENT_JOB_FANOUT_INFO;
    rec.eventTime = 1700000000;
    rec.eventLog.fanoutInfoEntry = e;
    char *text = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&text, &size);
    ASSERT_EQ(vqb_puteventrec(fp, &rec), 0);
    // Writing the record twice shows that each one closes its own line, so that the next starts
    // cleanly.
    ASSERT_EQ(vqb_puteventrec(fp, &rec), 0);
    fclose(fp);
    std::string all(text, size);
    free(text);
    // Each string follows its length: 5 "hostA", 1 "k", 3 "v w". The length lets a value hold a
    // space. Lists follow their count, as in "2 4 5" for the two cpus.
    const std::string line =
        kHead + " 1234 2 5 1 2 3 5 \"hostA\" 1 1 0 2 1 2 4 5 1 1 \"k\" 3 \"v w\" \n";
    EXPECT_EQ(all, line + line);

    Parsed p(line.substr(0, line.size() - 1));
    ASSERT_EQ(p.rc, 0);
    const fanoutInfoEntry &r = p.rec.eventLog.fanoutInfoEntry;
    EXPECT_EQ(r.jobId, e.jobId);
    EXPECT_EQ(r.auxInt2, 2);
    ASSERT_NE(r.hostSpec, nullptr);
    EXPECT_STREQ(r.hostSpec->hostName, "hostA");
    ASSERT_EQ(r.hostSpec->numKeyVal, 1);
    EXPECT_STREQ(r.hostSpec->keyVal[0].value, "v w");

    // A copy owns its own host spec: both release cleanly.
    eventRec copy{};
    ASSERT_EQ(cpEventRecord(&copy, &p.rec), 0);
    ASSERT_NE(copy.eventLog.fanoutInfoEntry.hostSpec, nullptr);
    EXPECT_NE(copy.eventLog.fanoutInfoEntry.hostSpec, r.hostSpec);
    // The check goes down to the cpu array, as a copy that shared an inner array would be released
    // twice.
    EXPECT_EQ(copy.eventLog.fanoutInfoEntry.hostSpec->taskAffSpec[0].cpus[1], 5);
    freeLogRec(&copy);
    // The release also clears the pointer, so a released record does not keep the address of freed
    // memory.
    EXPECT_EQ(copy.eventLog.fanoutInfoEntry.hostSpec, nullptr);
}

TEST(JobFanout, BadLinesGive54WithoutHostSpec) {
    // The third line promises two cpus and gives one; the fourth claims 50 characters for a name
    // of 5. Both fail after part of the host data was met, yet hostSpec must be null, so a caller
    // never sees a half-read spec.
    for (const std::string &line : {kHead, kHead + " ", kHead + " 1 0 5 1 2 3 5 \"hostA\" 1 1 0 2 1 2 4",
                                    kHead + " 1 0 5 1 2 3 50 \"hostA\" 0 0"}) {
        Parsed p(line);
        EXPECT_EQ(p.rc, 54) << line;
        EXPECT_EQ(p.rec.eventLog.fanoutInfoEntry.hostSpec, nullptr) << line;
    }
    fanoutInfoEntry e{};
    EXPECT_EQ(readJobFanoutInfo("", &e), 54);
    EXPECT_EQ(e.hostSpec, nullptr);
    // Arrays may be null when their counts are 0; the writer then puts out the counts alone.
    fanoutHostSpec host{const_cast<char *>("h"), 0, nullptr, 0, nullptr};
    fanoutInfoEntry w{1, 0, &host, 0, 0, 0};
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobFanoutInfo, w), 54);
    EXPECT_EQ(evtest::writtenBy(writeJobFanoutInfo, w), " 1 0 0 0 0 0 1 \"h\" 0 0 \n");
}

TEST(JobFanout, StringWithALineEndIsNotWritten) {
    // A value (or host name) that would end the line and forge a record of
    // its own behind it.
    const char forged[] = "ok\n\"LOG_SWITCH\" \"10.1\" 1700000000 4242 ";
    // The line end is tried inside a value, inside a host name and as the last character of a host
    // name.
    struct Case {
        const char *host, *value;
    } cases[] = {{"hostA", forged}, {forged, "v"}, {"hostA\n", "v"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        keyVal kv[] = {{const_cast<char *>("k"), const_cast<char *>(c.value)}};
        fanoutHostSpec host{const_cast<char *>(c.host), 0, nullptr, 1, kv};
        eventRec rec{};
        snprintf(rec.version, sizeof rec.version, "10.1");
        rec.type = EVENT_JOB_FANOUT_INFO;
        rec.eventTime = 1700000000;
        rec.eventLog.fanoutInfoEntry = fanoutInfoEntry{1234, 5, &host, 1, 0, 0};

        // Each case gets a fresh directory and a log with one valid record, so the check that
        // nothing was appended does not depend on the cases before.
        vqtest::TempDir dir;
        const std::string path = dir.write("vqb.events", "\"LOG_SWITCH\" \"10.1\" 1 5 \n");
        FILE *fp = fopen(path.c_str(), "a");
        ASSERT_NE(fp, nullptr);
        // Cleared first, so that the 54 below can only come from this call. The record writer
        // returns -1 and leaves the code in vqberrno, while the body writers return the code
        // itself.
        vqberrno = 0;
        EXPECT_EQ(vqb_puteventrec(fp, &rec), -1);
        EXPECT_EQ(vqberrno, 54);
        fclose(fp);
        // Nothing reached the file: it reads back as the one record it held.
        EXPECT_EQ(vqtest::readFile(path).value_or(""), "\"LOG_SWITCH\" \"10.1\" 1 5 \n");
        fp = fopen(path.c_str(), "r");
        ASSERT_NE(fp, nullptr);
        int line = 0;
        eventRec *r = vqb_geteventrecord(fp, &line);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->eventLog.logSwitchLog.lastJobId, 5);
        EXPECT_EQ(vqb_geteventrecord(fp, &line), nullptr);
        EXPECT_EQ(vqberrno, 47);
        fclose(fp);
    }
}

}  // namespace
