// The record writer over every body it writes: hand-written lines of the
// newest layout read and written back byte for byte, a deep copy that
// outlives its source, the codes that are skipped or refused, appended raw
// lines, and a write that fails part-way on a real file.
#include "batch/events/event_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A negative list count (remote control results, networks) is written as
// it stands, with no entries, and reads back unchanged: each line of a body
// with such a count is written back byte for byte.
TEST(EventWriter, NegativeListCountsWrittenAsTheyStand) {
    using Count = int32_t *(*)(eventLog &);
    const std::string h = " \"9.11\" 1700000000";
    auto changed = [](std::string line, const std::string &from, const std::string &to) {
        const size_t at = line.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? line : line.replace(at, from.size(), to);
    };
    std::string modify2, provision;
    for (const std::string &l : evtest::newestLines())
        if (l.rfind("\"JOB_MODIFY2\"", 0) == 0) modify2 = l;
    for (const std::string &l : evtest::newestLinesMore())
        if (l.rfind("\"JOB_PROVISION_START\"", 0) == 0 && provision.empty()) provision = l;
    struct Case {
        std::string line;
        Count count;
        int32_t want;
    } cases[] = {
        {"\"JOB_SWITCH\"" + h +
             " 1001 4321 \"normal\" 3 \"user1\" \"src\" 4294967297 \"dst\" 8589934593 2 -5",
         [](eventLog &b) { return &b.jobSwitchLog.numRmtCtrlResult; }, -5},
        {"\"JOB_SWITCH2\"" + h +
             " 1001 4321 \"normal\" \"user1\" 2 1 10 1 20 30 2 \"src\" 4294967297 \"dst\" 8589934593 1 -3",
         [](eventLog &b) { return &b.jobSwitch2Log.numRmtCtrlResult; }, -3},
        {"\"JOB_MOVE\"" + h + " 1001 4321 2 1 3 \"user1\" 1 -1",
         [](eventLog &b) { return &b.jobMoveLog.numRmtCtrlResult; }, -1},
        {"\"JOB_SIGACT\"" + h + " 4321 60 777 4 5 6 1 \"SIG\" 3 2 -2",
         [](eventLog &b) { return &b.jobSigactLog.numRmtCtrlResult; }, -2},
        {"\"JOB_FORCE\"" + h + " 4321 1001 3 16 2 \"hostA\" \"hostB\" \"user1\" \"run\" 2 -4",
         [](eventLog &b) { return &b.jobForceLog.numRmtCtrlResult; }, -4},
        {changed(modify2, " 2 1 \"rc\" \"ctl\" 1 4294967297 1 8589934593 3 ", " 2 -1 "),
         [](eventLog &b) { return &b.jobModify2Log.numRmtCtrl; }, -1},
        {"\"JOB_START\"" + h +
             " 123 4 1234 1235 1.5 3 \"hA\" \"hA\" \"h\"\"B\" \"pre\" \"post\" 7 \"ug\" 3 \"ai\" 100 8 "
             "\"select[x]\""
             " \"src\" 12345678901 \"dst\" 42 -2 \"\" 17",
         [](eventLog &b) { return &b.jobStartLog.num_network; }, -2},
        {changed(provision, " 1 \"net\"\"1\" 2 ", " -1 "),
         [](eventLog &b) { return &b.jobProvisionStartLog.jobStartLog.num_network; }, -1},
        {"\"JOB_FINISH\"" + h +
             " 101 500 0 2 1700000000 1700000010 0 1700000020 \"alice\" \"normal\" \"\" \"\" \"\" \"hostA\" "
             "\"/\""
             " \"\" \"\" \"\" \"j\" 0 1 \"h\" 64 1.0 \"myjob\" \"c\" 1.500000 0.250000 100 0 0 0 0 0 0 0 0 0 "
             "-1 -1 -1"
             " -1 -1 -1 -1 \"me\" \"proj\" 9 4 \"/bin/sh\" \"ev\" 3 1024 2048 \"in\" \"cmd\" \"rsv1\" "
             "\"sla1\" 8"
             " \"more\" 5 \"warn\" 30 \"saap\" \"lic\" \"app1\" \"post\" 120 \"/grp\" \"1 2\" 16 \"notify\""
             " 1700000050 \"\" \"desc\" 0 0 600 32 50 \"eff\" \"src\" 12345678901 \"dst\" 42 1700000030 "
             "\"flow\""
             " 5 6 \"/out\" 30 \"/sub\" -3 \"\"",
         [](eventLog &b) { return &b.jobFinishLog.num_network; }, -3},
    };
    for (const Case &c : cases) {
        evtest::Parsed p(c.line);
        ASSERT_EQ(p.rc, 0) << c.line << "\n" << p.ctx.errMsg;
        EXPECT_EQ(*c.count(p.rec.eventLog), c.want) << c.line;
        Written w = writeToMemory(&p.rec);
        ASSERT_EQ(w.rc, 0) << c.line;
        EXPECT_EQ(w.text, c.line + "\n");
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
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit rl = {limit, old.rlim_max};  // the soft limit, restored below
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
    setrlimit(RLIMIT_FSIZE, &old);

    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), one + one + "\"JOB_CLEAN\" \"9.11\" 1 2 3\n");
}

}  // namespace

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

eventRec cleanRecord(int jobId) {
    eventRec rec{};
    strcpy(rec.version, "9.11");
    rec.type = EVENT_JOB_CLEAN;
    rec.eventTime = 1700000000;
    rec.eventLog.jobCleanLog = {jobId, 3};
    return rec;
}

std::string cleanLine(int jobId) {
    return "\"JOB_CLEAN\" \"9.11\" 1700000000 " + std::to_string(jobId) + " 3\n";
}

// Appends the record from a process of its own, as another writer would.
void appendFromAnotherProcess(const std::string &path, int jobId) {
    pid_t pid = fork();
    if (pid == 0) {
        eventSetWriteSeam_(nullptr);
        FILE *fp = fopen(path.c_str(), "a");
        eventRec rec = cleanRecord(jobId);
        int rc = fp != nullptr ? vqb_puteventrec(fp, &rec) : -1;
        if (fp != nullptr) fclose(fp);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The soft file-size limit while it lives.
struct FileSizeLimit {
    struct rlimit old {};
    explicit FileSizeLimit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit rl = {bytes, old.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &rl), 0);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// A write that fails part-way is cut back to the file's end as it was when
// the write began: the records already there stay, those of another
// appending process included, and on a read-and-append stream that has not
// written yet too.
TEST(EventWriter, FailedAppendLeavesEveryEarlierRecord) {
    vqtest::TempDir dir;
    const std::string path = dir.path() + "/vqb.events";
    eventRec rec = cleanRecord(1);
    FILE *fp = fopen(path.c_str(), "a");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(vqb_puteventrec(fp, &rec), 0);  // 37 bytes
    appendFromAnotherProcess(path, 2);
    {
        FileSizeLimit limit(100);
        EXPECT_EQ(vqb_puteventrec(fp, &rec), -1);  // would end at 111
        EXPECT_EQ(vqberrno, 54);
    }
    EXPECT_EQ(slurp(path), cleanLine(1) + cleanLine(2));
    ASSERT_EQ(vqb_puteventrec(fp, &rec), 0);
    fclose(fp);
    EXPECT_EQ(slurp(path), cleanLine(1) + cleanLine(2) + cleanLine(1));

    // A stream opened to read and append, whose position is still 0.
    fp = fopen(path.c_str(), "a+");
    ASSERT_NE(fp, nullptr);
    {
        FileSizeLimit limit(120);
        EXPECT_EQ(vqb_puteventrec(fp, &rec), -1);
        EXPECT_EQ(vqberrno, 54);
    }
    fclose(fp);
    EXPECT_EQ(slurp(path), cleanLine(1) + cleanLine(2) + cleanLine(1));
}

// The write-fault seam: the next write puts half its bytes in the file, as
// a disk that fills up does, and the write after it fails; optionally
// another process appends a record right after the half; the cut back fails
// when `refuseCut`.
struct Fault {
    int armed = 0;  // 1: the next write is cut short; 2: the next one fails
    bool refuseCut = false;
    std::string otherPath;  // set: another process appends after the torn bytes
};
Fault gFault;

ssize_t faultyWrite(int fd, const void *buf, size_t n) {
    if (gFault.armed == 0) return write(fd, buf, n);
    if (gFault.armed == 2) {
        gFault.armed = 0;
        errno = ENOSPC;
        return -1;
    }
    gFault.armed = 2;
    ssize_t half = write(fd, buf, n / 2);
    if (half > 0 && !gFault.otherPath.empty()) appendFromAnotherProcess(gFault.otherPath, 9);
    return half;
}

int faultyTruncate(int fd, off_t length) {
    if (!gFault.refuseCut) return ftruncate(fd, length);
    errno = EPERM;
    return -1;
}

// The records and bad lines a sequential read finds: job ids, or "!err".
std::vector<std::string> readBack(const std::string &path) {
    std::vector<std::string> got;
    FILE *fp = fopen(path.c_str(), "r");
    int line = 0;
    for (;;) {
        eventRec *r = vqb_geteventrecord(fp, &line);
        if (r == nullptr && vqberrno == VQBE_EOF) break;
        got.push_back(r != nullptr ? std::to_string(r->eventLog.jobCleanLog.jobId)
                                   : "!" + std::to_string(vqberrno));
    }
    fclose(fp);
    return got;
}

// When torn bytes stay (the cut is refused, or another writer appended
// after them), the next record starts on a line of its own and is reported
// written only when it is whole; the torn bytes read as one bad line. A
// stream that can read the file adds no line end when the other writer's
// record already ended the line.
TEST(EventWriter, TornRecordThatStaysIsFollowedOnALineOfItsOwn) {
    struct Case {
        const char *mode;
        bool refuseCut;
        bool other;
        std::string after;  // what follows the first record and the torn half
    } cases[] = {
        {"a", true, false, "\n" + cleanLine(3) + cleanLine(4)},
        {"a+", true, false, "\n" + cleanLine(3) + cleanLine(4)},
        {"a", false, true, cleanLine(9) + "\n" + cleanLine(3) + cleanLine(4)},
        {"a+", false, true, cleanLine(9) + cleanLine(3) + cleanLine(4)},
    };
    const eventWriteSeam_ seam = {faultyWrite, faultyTruncate};
    eventSetWriteSeam_(&seam);
    for (const Case &c : cases) {
        vqtest::TempDir dir;
        const std::string path = dir.path() + "/vqb.events";
        gFault = Fault{0, c.refuseCut, c.other ? path : ""};
        FILE *fp = fopen(path.c_str(), c.mode);
        ASSERT_NE(fp, nullptr);
        eventRec rec = cleanRecord(1);
        ASSERT_EQ(vqb_puteventrec(fp, &rec), 0);
        gFault.armed = 1;
        rec = cleanRecord(2);
        EXPECT_EQ(vqb_puteventrec(fp, &rec), -1) << c.mode;
        EXPECT_EQ(vqberrno, 54);
        const std::string torn = cleanLine(2).substr(0, cleanLine(2).size() / 2);
        rec = cleanRecord(3);
        EXPECT_EQ(vqb_puteventrec(fp, &rec), 0) << c.mode;
        rec = cleanRecord(4);
        EXPECT_EQ(vqb_puteventrec(fp, &rec), 0) << c.mode;
        fclose(fp);
        EXPECT_EQ(slurp(path), cleanLine(1) + torn + c.after) << c.mode << " " << c.other;
        std::vector<std::string> want = {"1", "!46"};
        if (c.other && std::string(c.mode) == "a") want.push_back("!46");  // the empty line
        want.insert(want.end(), {"3", "4"});
        EXPECT_EQ(readBack(path), want) << c.mode << " " << c.other;
    }
    // A line end cannot be written either: the record is not reported written.
    vqtest::TempDir dir;
    const std::string path = dir.path() + "/vqb.events";
    gFault = Fault{1, true, ""};
    FILE *fp = fopen(path.c_str(), "a");
    eventRec rec = cleanRecord(2);
    EXPECT_EQ(vqb_puteventrec(fp, &rec), -1);
    {
        FileSizeLimit limit(19);  // the torn half and the line end, no more
        rec = cleanRecord(3);
        EXPECT_EQ(vqb_puteventrec(fp, &rec), -1);
        EXPECT_EQ(vqberrno, 54);
    }
    fclose(fp);
    eventSetWriteSeam_(nullptr);
}

}  // namespace
