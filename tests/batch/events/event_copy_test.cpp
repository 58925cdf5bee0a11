// Record copies: a copy owns every part of its body, so that it writes the
// same text after the source has been released (the sanitizer build finds a
// part shared by both); the types that are not copied leave the copy alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/batch/events/parsed_line.h"

namespace {

// When 0 or more: the number of strdup calls that still succeed before one
// fails as if memory had run out.
int gStrdupFailIn = -1;

}  // namespace

// Stands in for the C library's strdup in this test program, so that a copy
// can be made to run out of memory at each of its duplications in turn.
extern "C" char *strdup(const char *s) noexcept {
    if (gStrdupFailIn >= 0 && gStrdupFailIn-- == 0) return nullptr;
    const size_t n = strlen(s) + 1;
    auto *p = static_cast<char *>(malloc(n));
    if (p != nullptr) memcpy(p, s, n);
    return p;
}

namespace {

std::string bodyText(const eventRec &rec) {
    char *text = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&text, &size);
    eventRec copy = rec;  // the writers of JOB_NEW take away newlines: none here
    switch (rec.type) {
        case 1:
        case 17:
            writeJobNew(fp, &copy.eventLog.jobNewLog);
            break;
        case 2:
        case 14:
            writeJobStart(fp, &rec.eventLog.jobStartLog);
            break;
        case 10:
            writeJobFinish(fp, &rec.eventLog.jobFinishLog);
            break;
        case 47:
            writeJobExternalMsg(fp, &rec.eventLog.jobExternalMsgLog);
            break;
        case 48:
            writeJobAttaData(fp, &rec.eventLog.jobExternalMsgLog);
            break;
        default:
            break;
    }
    fclose(fp);
    std::string out(text, size);
    free(text);
    return out;
}

// One record of each type whose body is copied part by part.
const char *const kCopied[] = {
    "\"JOB_NEW\" \"9.11\" 1 77 1000 67108864 2 1700000000 1700000100 1700000200 15 600 0 \"alice\" 10 "
    "2048 -1 -1 "
    "-1 -1 -1 -1 -1 -1 -1 \"hs\" 1.50 18 \"night\" \"r\" \"hostX\" \"/h\" \"/ck\" \"in\" \"out\" \"err\" "
    "\"/h\" "
    "\"/tmp/j\" 2 \"hA\" \"hB\" \"d\" \"pre\" \"arr\" \"run.sh\" 1 \"s\" \"e\" 3 \"mu\" \"proj\" 4000 4 "
    "\"sht\" "
    "\"/bin/sh\" \"te\" \"ug\" \"ex\" 0 5 \"ins\" \"cms\" \"/spool\" 9 64 120 17 \"app\" \"post\" 50 \"1 "
    "2\" 5 "
    "60 \"ncmd\" \"desc\" 1 3 \"v3\" 128 1 \"c1\" \"src\" 12 \"dst\" 42 \"flow\" \"/sub\" \"/out\" "
    "\"vt\" \"va\" "
    "1 2 3 \"mpi(2)\"",
    "\"JOB_START\" \"9.11\" 1 123 4 1234 1235 1.5 2 \"hA\" \"hB\" \"pre\" \"post\" 7 \"ug\" 3 \"ai\" 100 "
    "8 "
    "\"select[x]\" \"src\" 12 \"dst\" 42 2 \"n1\" 4 \"n2\" 5 \"\" 17",
    "\"JOB_FINISH\" \"2.1\" 1700000100 101 500 0 2 1700000000 1700000010 0 1700000020 \"alice\" "
    "\"normal\" "
    "\"select[mem>1]\" \"\" \"\" \"hostA\" \"/home/alice\" \"\" \"out.txt\" \"\" \"job.sh\" 1 \"hostC\" "
    "2 "
    "\"hostB\" \"hostB\" 64 1.0 \"myjob\" \"sleep 10\" 1.500000 0.250000 100 0 0 0 0 0 0 0 0 0 -1 -1 -1 "
    "-1 -1 "
    "-1 -1",
    "\"JOB_EXT_MSG\" \"9.11\" 2 123 0 1 1000 0 1700000002 0 \"-ext\" \"alice\" 0 4",
    "\"JOB_ATTA_DATA\" \"9.11\" 3 123 0 1 4 2 \"/tmp/f\"",
};

TEST(EventCopy, CopiesOwnTheirBodies) {
    for (const char *line : kCopied) {
        evtest::Parsed src(line);
        ASSERT_EQ(src.rc, 0) << line << " " << src.ctx.errMsg;
        const std::string before = bodyText(src.rec);
        eventRec copy{};
        ASSERT_EQ(cpEventRecord(&copy, &src.rec), 0) << line;
        freeLogRec(&src.rec);
        EXPECT_EQ(bodyText(copy), before) << line;
        EXPECT_EQ(copy.type, src.rec.type);
        EXPECT_STREQ(copy.version, src.rec.version);
        freeLogRec(&copy);
    }
}

// A copy that runs out of memory part way reports 55 and still owns every
// part it holds: releasing it leaves the source whole.
TEST(EventCopy, CopyOutOfMemoryOwnsWhatItHolds) {
    for (const char *line : kCopied) {
        for (int failAt = 0;; failAt++) {
            evtest::Parsed src(line);
            ASSERT_EQ(src.rc, 0) << line;
            const std::string before = bodyText(src.rec);
            eventRec copy{};
            gStrdupFailIn = failAt;
            const int rc = cpEventRecord(&copy, &src.rec);
            const bool failed = gStrdupFailIn < 0;
            gStrdupFailIn = -1;
            EXPECT_EQ(rc, failed ? 55 : 0) << line << " at " << failAt;
            freeLogRec(&copy);
            EXPECT_EQ(bodyText(src.rec), before) << line << " at " << failAt;
            if (!failed) break;
        }
    }
}

TEST(EventCopy, TypesNotCopied) {
    eventRec copy{};
    EXPECT_EQ(cpEventRecord(&copy, nullptr), -1);
    evtest::Parsed ctrl("\"QUEUE_CTRL\" \"10.1\" 5 1 \"q\" 0 \"u\" \"\"");
    ASSERT_EQ(ctrl.rc, 0);
    EXPECT_EQ(cpEventRecord(nullptr, &ctrl.rec), -1);
    EXPECT_EQ(cpEventRecord(&copy, &ctrl.rec), -1);
    EXPECT_EQ(copy.type, 0);
    // A job event without a body here is copied by its head.
    evtest::Parsed status("\"JOB_STATUS2\" \"9.11\" 1700000000");
    ASSERT_EQ(status.rc, 0);
    EXPECT_EQ(cpEventRecord(&copy, &status.rec), 0);
    EXPECT_EQ(copy.type, 70);
    EXPECT_EQ(copy.eventTime, 1700000000);
}

}  // namespace
