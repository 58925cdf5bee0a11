// The record writer over every body it writes: hand-written lines of the
// newest layout read and written back byte for byte, a deep copy that
// outlives its source, the codes that are skipped or refused, appended raw
// lines, and a write that fails part-way on a real file.
#include "batch/events/event_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/event_types.h"
#include "tests/batch/events/newest_lines.h"
#include "tests/batch/events/newest_lines_more.h"
#include "tests/batch/events/parsed_line.h"
#include "tests/support/test_support.h"

namespace {

// What the writer puts on a memory stream: its result and the text.
struct Written {
    int rc;
    std::string text;
};

Written writeToMemory(eventRec *rec) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&buf, &size);
    int rc = vqb_puteventrec(fp, rec);
    fclose(fp);
    Written w{rc, std::string(buf, size)};
    free(buf);
    return w;
}

TEST(EventWriter, EveryBodyReadsAndWritesBackByteForByte) {
    for (const std::string &line : evtest::newestLines()) {
        evtest::Parsed p(line);
        ASSERT_EQ(p.rc, 0) << line << "\n" << p.ctx.errMsg;
        Written w = writeToMemory(&p.rec);
        ASSERT_EQ(w.rc, 0) << line;
        EXPECT_EQ(w.text, line + "\n");

        // A deep copy outlives its source and writes the same line; the
        // sanitizer build checks that each part is freed exactly once.
        eventRec copy{};
        int kind = getEventKind(p.rec.type);
        int rc = cpEventRecord(&copy, &p.rec);
        const bool copied = kind == 1 || p.rec.type == 11 || p.rec.type == 39 || p.rec.type == 40 ||
                            p.rec.type == 41 || p.rec.type == 45;
        if (!copied) {
            EXPECT_EQ(rc, -1) << line;
            continue;
        }
        ASSERT_EQ(rc, 0) << line;
        freeLogRec(&p.rec);
        memset(&p.rec.eventLog, 0, sizeof p.rec.eventLog);
        Written again = writeToMemory(&copy);
        EXPECT_EQ(again.text, line + "\n");
        freeLogRec(&copy);
    }
}

TEST(EventWriter, ForwardingSignalForceAndProvisionLinesWrittenBack) {
    // The same round trip for the forwarding, signal, message, forced-start
    // and provisioning records, which are all job events and copied.
    for (const std::string &line : evtest::newestLinesMore()) {
        evtest::Parsed p(line);
        ASSERT_EQ(p.rc, 0) << line << "\n" << p.ctx.errMsg;
        Written w = writeToMemory(&p.rec);
        ASSERT_EQ(w.rc, 0) << line;
        EXPECT_EQ(w.text, line + "\n");
        eventRec copy{};
        ASSERT_EQ(cpEventRecord(&copy, &p.rec), 0) << line;
        freeLogRec(&p.rec);
        memset(&p.rec.eventLog, 0, sizeof p.rec.eventLog);
        Written again = writeToMemory(&copy);
        EXPECT_EQ(again.text, line + "\n");
        freeLogRec(&copy);
    }
}

// The bodies whose writers live beside their readers go through the same
// writer and the same deep copy; a TASK_FINISH copy keeps its job part and
// task name.
TEST(EventWriter, TaskResizeOccupyAndSmallBodiesWriteAndCopy) {
    const std::string h = " \"9.11\" 1700000000";
    const std::vector<std::string> lines = {
        "\"TASK_FINISH\"" + h +
            " 101 500 0 2 1700000000 1700000010 0 1700000020 \"alice\" \"\" \"select[mem>1]\" \"\" \"pre\""
            " \"hostA\" \"/home/alice\" \"\" \"out\" \"\" \"/tmp/j\" 1 \"hostC\" 2 \"hostB\" \"hostB\" 64 1.0"
            " \"myjob\" \"sleep \"\"10\"\"\" 1.500000 0.250000 100 0 0 0 0 0 0 0 0 0 -1 -1 -1 -1 -1 -1 -1"
            " \"me\" \"proj\" 9 4 \"/bin/sh\" \"ev\" 3 1024 2048 \"in.spool\" \"cmd.spool\" \"rsv1\" \"sla1\" 8"
            " \"more\" 5 \"warn\" 30 \"saap\" \"lic\" \"app1\" 11 2 \"t \"\"one\"\"\" 16 3",
        "\"JOB_RESIZE_NOTIFY_ACCEPT\"" + h + " 1234 5 7 4242 4240 0 21",
        "\"JOB_RESIZE_CANCEL\"" + h + " 1234 5 1000 \"\" 23",
        "\"CPUPROFILE_STATUS\"" + h + " \"sp\" 8 8 3 4",
        "\"EVENT_ADRSV_FINISH\"" + h + " 1700000000 0 100 \"r#1\" \"u\" \"\" \"u\" 3600 2 \"h1\" 4 \"h2\" 2",
        "\"JOB_OCCUPY_REQ\"" + h + " 7 100 2 clA 1001 3 h1 h2 h3 clB 1002 0 0 \"alice\"",
        "\"JOB_VACATED\"" + h + " 7 100 0 \"alice\"",
    };
    for (const std::string &line : lines) {
        evtest::Parsed p(line);
        ASSERT_EQ(p.rc, 0) << line << "\n" << p.ctx.errMsg;
        Written w = writeToMemory(&p.rec);
        ASSERT_EQ(w.rc, 0) << line;
        EXPECT_EQ(w.text, line + "\n");
        eventRec copy{};
        if (getEventKind(p.rec.type) != 1) {
            EXPECT_EQ(cpEventRecord(&copy, &p.rec), -1) << line;  // not a copied kind
            continue;
        }
        ASSERT_EQ(cpEventRecord(&copy, &p.rec), 0) << line;
        freeLogRec(&p.rec);
        memset(&p.rec.eventLog, 0, sizeof p.rec.eventLog);
        EXPECT_EQ(writeToMemory(&copy).text, line + "\n");
        freeLogRec(&copy);
    }
}

TEST(EventWriter, SkippedAndRefusedCodesWriteNothing) {
    struct Case {
        int type;
        int rc;
        int err;
    } cases[] = {
        {70, 0, 0}, {55, 0, 0}, {57, 0, 0}, {68, 0, 0}, {71, 0, 0},   // no body: skipped
        {58, -1, 45}, {0, -1, 45}, {31, -1, 45}, {66, -1, 45}, {77, -1, 45}, {-3, -1, 45},
    };
    for (const Case &c : cases) {
        eventRec rec{};
        strcpy(rec.version, "9.11");
        rec.type = c.type;
        vqberrno = 99;
        Written w = writeToMemory(&rec);
        EXPECT_EQ(w.rc, c.rc) << c.type;
        EXPECT_EQ(vqberrno, c.err) << c.type;
        EXPECT_EQ(w.text, "") << c.type;
    }
}

TEST(EventWriter, HeadCarriesTheLowBitsOfTheTime) {
    eventRec rec{};
    strcpy(rec.version, "9.11");
    rec.type = EVENT_JOB_CLEAN;
    rec.eventTime = (static_cast<time_t>(1) << 32) + 0xFFFFFFFF;  // low word -1
    rec.eventLog.jobCleanLog = {4321, 3};
    Written w = writeToMemory(&rec);
    ASSERT_EQ(w.rc, 0);
    EXPECT_EQ(w.text, "\"JOB_CLEAN\" \"9.11\" -1 4321 3\n");
    evtest::Parsed back(w.text.substr(0, w.text.size() - 1));
    ASSERT_EQ(back.rc, 0);
    EXPECT_EQ(back.rec.eventTime, -1);
}

TEST(EventWriter, RawLines) {
    struct Case {
        const char *line;
        const char *out;
    } cases[] = {
        {"\"JOB_CLEAN\" \"9.11\" 1 2 3\n", "\"JOB_CLEAN\" \"9.11\" 1 2 3\n"},
        {"\"JOB_CLEAN\" \"9.11\" 1 2 3", "\"JOB_CLEAN\" \"9.11\" 1 2 3\n"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case &c : cases) {
        char *buf = nullptr;
        size_t size = 0;
        FILE *fp = open_memstream(&buf, &size);
        EXPECT_EQ(vqb_puteventrecRaw(fp, nullptr, c.line), 0);
        fclose(fp);
        EXPECT_EQ(std::string(buf, size), c.out);
        free(buf);
    }
}

// A file that may not grow past `limit` bytes fails a write part-way: the
// file still ends with the last complete record, and the stream goes on.
TEST(EventWriter, FailedWriteLeavesTheLastCompleteRecord) {
    vqtest::TempDir dir;
    const std::string path = dir.path() + "/vqb.events";
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = 100;
    struct rlimit rl = {limit, limit};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &rl), 0);

    FILE *fp = fopen(path.c_str(), "a");
    ASSERT_NE(fp, nullptr);
    eventRec rec{};
    strcpy(rec.version, "9.11");
    rec.type = EVENT_JOB_CLEAN;
    rec.eventTime = 1700000000;
    rec.eventLog.jobCleanLog = {4321, 3};
    const std::string one = "\"JOB_CLEAN\" \"9.11\" 1700000000 4321 3\n";  // 37 bytes
    ASSERT_EQ(vqb_puteventrec(fp, &rec), 0);
    ASSERT_EQ(vqb_puteventrec(fp, &rec), 0);
    EXPECT_EQ(vqb_puteventrec(fp, &rec), -1);  // would end at 111
    EXPECT_EQ(vqberrno, 54);
    EXPECT_EQ(vqb_puteventrecRaw(fp, nullptr, std::string(40, 'x').c_str()), -1);
    // A short record still fits after the cut.
    EXPECT_EQ(vqb_puteventrecRaw(fp, nullptr, "\"JOB_CLEAN\" \"9.11\" 1 2 3"), 0);
    fclose(fp);

    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), one + one + "\"JOB_CLEAN\" \"9.11\" 1 2 3\n");
}

}  // namespace
