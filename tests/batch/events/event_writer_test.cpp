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

const char *kRusage = " 1.500000 2.250000 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19";

// One line per record code in the newest layout, every field filled: quotes
// inside strings, job ids above 2^32, lists of more than one entry.
std::vector<std::string> newestLines() {
    const std::string h = " \"9.11\" 1700000000";
    const std::string modify2 =
        " \"4321[3]\" 1652493887 3990402 0 1001 \"user1\" 1700000000 18 4 0 0 15 0 \"job\"\"name\" \"normal\" 2"
        " \"hostA\" \"hostB\" \"select[mem>1]\" 1 2 3 4 5 6 7 8 9 10 -1 \"hs\" \"done(1)\" \"te\" \"/home/u\""
        " \"in\" \"out\" \"err\" \"cmd\" 600 \"/chk\" 1 \"sub\"\"f\" \"exec\" 3 \"jobfile\" \"hostA\" \"/cwd\""
        " \"pre\" \"mail\" \"proj\" 0 8 \"/bin/sh\" \"sht\" \"ug\" \"exc\" 0 \"inspool\" \"cmdspool\" 50"
        " \"rsv1\" \"/jg\" \"sla1\" \"ext\" \"warnact\" 30 \"lic\" 3733 0 \"app1\" \"sps\" \"post\" 3600 64"
        " \"1 2\" 120 10 \"notify\" \"desc\" 2 5 \"v5\" 7 \"v7\" \"src\" 4294967297 \"dst\" 8589934593 128 0"
        " 1 \"clusterA\" 2 1 \"rc\" \"ctl\" 1 4294967297 1 8589934593 3 \"/out\" \"tmpl\" \"vmact\" 1 2 3"
        " \"mpi(2)\"";
    return {
        "\"JOB_STATUS\"" + h + " 4294967 64 3 4 12.5000 1700000100 1" + kRusage +
            " 0 7 3 2 hostA 10 20 30 40 0 hostB 1 2 3 4 0 500 250 \"src\"\"c\" 4294967297 \"dst\" 8589934593 96 5",
        "\"JOB_SWITCH\"" + h +
            " 1001 4321 \"normal\" 3 \"user\"\"1\" \"src\" 4294967297 \"dst\" 8589934593 2 2 \"rc\" \"ctl1\" 2"
            " 4294967297 5 1 8589934593 12 \"\" \"\" 0 0",
        "\"JOB_MOVE\"" + h + " 1001 4321 2 1 3 \"user1\" 1 1 \"rc\" \"id\" 0 0",
        "\"QUEUE_CTRL\"" + h + " 2 \"normal\" 0 \"root\" \"closed for \"\"maintenance\"\"\"",
        "\"HOST_CTRL\"" + h + " 1 \"hostA\" 0 \"admin\" \"msg\"",
        "\"HBD_DIE\"" + h + " \"master1\" 12 202 \"reconfig\"",
        "\"UNFULFILL\"" + h + " 4321 1 2 3 4 60 0 7",
        "\"LOAD_INDEX\"" + h + " 3 \"r15s\" \"r1m\" \"u\"\"t\"",
        "\"CHKPNT\"" + h + " 4321 600 777 1 2 3 \"src\" 4294967297 \"dst\" 8589934593",
        "\"MIG\"" + h + " 4321 2 \"hostA\" \"hostB\" 1001 3 \"user1\" 4 5 \"src\" 4294967297 \"dst\" 8589934593",
        "\"CAL_NEW\"" + h + " 1001 7 \"cal1\" \"desc \"\"q\"\"\" \"(* * * 8:00-17:00)\"",
        "\"CAL_MODIFY\"" + h + " 1001 7 \"cal1\" \"\" \"x\"",
        "\"CAL_DELETE\"" + h + " 1001 0 \"cal1\" \"\" \"\"",
        "\"JOB_EXECUTE\"" + h +
            " 4321 1001 555 \"/home/u/w\" \"/home/u\" \"user1\" 556 3 \"info\" 3600 \"mem=10\" 2 100 \"src\""
            " 4294967297 \"dst\" 8589934593 \"/out\" 9",
        "\"JOB_REQUEUE\"" + h + " 4321 3",
        "\"JOB_SIGACT\"" + h + " 4321 60 777 4 5 6 1 \"SIG_\"\"CHKPNT\" 3 2 0",
        "\"NBD_JOB_STATUS\"" + h + " 4321 32 1 2 777 9 60 3 4 5 6 3 15 2 2 hostA 1 2 3 4 hostB 5 6 7 8 11",
        "\"JOB_START_ACCEPT\"" + h + " 4321 777 776 3 \"src\" 4294967297 \"dst\" 8589934593 9",
        "\"CAL_UNDELETE\"" + h + " 1001 0 \"cal1\" \"d\" \"e\"",
        "\"JOB_CLEAN\"" + h + " 4321 3",
        "\"JOB_EXCEPTION\"" + h + " 4321 1 2 1700000050 4 3",
        "\"GRP_ADD\"" + h + " 1001 1700000000 131072 \"/grp/a\" \"/grp/b\" \"user1\" \"done(1)\" \"\" 1 2 \"sla1\" 100 2",
        "\"GRP_MOD\"" + h + " 1001 -5 0 \"/grp/a\" \"/grp/\"\"c\" \"user1\" \"\" \"t\" 0 0 \"\" -1 1",
        "\"GRP_CTRL\"" + h + " 1001 1 2 \"/grp/a\" \"user1\"",
        "\"JOB_MODIFY2\"" + h + modify2,
        "\"GRP_STATUS\"" + h + " \"/grp/a\" 2 1",
        "\"NBD_UNREPORTED_STATUS\"" + h + " 4321 777 778 779 64 1 2" + kRusage +
            " 1001 0 \"/cwd\" \"/home\" \"user1\" 5 6 7 8 3 100 200 10 20 2 1 1 2 3 4321 4 5 6 4321 777 3 1 hostA"
            " 1 2 3 4 500 250 \"/out\"",
        "\"EVENT_HGHOST_CTRL\"" + h + " 1 \"hostA\" \"grp1\" 0 \"admin\" \"msg\"",
        "\"JOB_SWITCH2\"" + h +
            " 1001 4321 \"normal\" \"user1\" 2 1 10 1 20 30 2 \"src\" 4294967297 \"dst\" 8589934593 1 1 \"rc\""
            " \"id\" 1 4294967297 0",
    };
}

TEST(EventWriter, EveryBodyReadsAndWritesBackByteForByte) {
    for (const std::string &line : newestLines()) {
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

TEST(EventWriter, SkippedAndRefusedCodesWriteNothing) {
    struct Case {
        int type;
        int rc;
        int err;
    } cases[] = {
        {70, 0, 0}, {55, 0, 0}, {57, 0, 0}, {68, 0, 0}, {71, 0, 0},   // no body: skipped
        {58, -1, 45}, {0, -1, 45}, {31, -1, 45}, {66, -1, 45}, {77, -1, 45}, {-3, -1, 45},
        {18, -1, 45},  // a body this library does not write yet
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
