// The event file set by time window over real files in a temporary
// directory: the choice of the first and the last file, the move from file
// to file, the current file's offset and line counter, header-only files,
// and the time of an accounting file.
#include "batch/events/event_file_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "tests/support/log_record.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

void put(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string clean(int jobId) { return "\"JOB_CLEAN\" \"9.11\" 1 " + std::to_string(jobId) + " 0\n"; }

// Job ids of the records read through the handle, up to the end.
std::vector<int> readAll(eventLogHandle *h, int *lineNum, int *err) {
    std::vector<int> ids;
    while (eventRec *rec = vqb_getelogrec(h, lineNum)) ids.push_back(rec->eventLog.jobCleanLog.jobId);
    *err = vqberrno;
    return ids;
}

struct FileSet : ::testing::Test {
    vqtest::TempDir tmp;
    // A directory whose own name holds "vqb.events".
    std::string dir = tmp.path() + "/vqb.events.d";
    void SetUp() override { mkdir(dir.c_str(), 0755); }
    eventLogFile window(time_t begin, time_t end) {
        eventLogFile w{};
        snprintf(w.dir, sizeof w.dir, "%s", dir.c_str());
        w.beginTime = begin;
        w.endTime = end;
        return w;
    }
};

TEST_F(FileSet, WindowChoosesFilesOldestFirst) {
    put(dir + "/vqb.events.1", "#300\n" + clean(11));
    put(dir + "/vqb.events.2", "#200\n" + clean(21) + clean(22));
    put(dir + "/vqb.events.3", "#100\n" + clean(31));
    const std::string cur = clean(99);
    put(dir + "/vqb.events", "#3\n" + cur);
    struct Case {
        time_t begin, end;
        int open, last;
        std::vector<int> ids;
    } cases[] = {
        {150, 250, 3, 1, {31, 21, 22, 11}},
        {50, 60, 3, -1, {31}},
        {350, 400, 1, 0, {11, 99}},  // history file 1 and on into the current file
        {250, 400, 2, 0, {21, 22, 11, 99}},
    };
    for (const Case &c : cases) {
        eventLogFile w = window(c.begin, c.end);
        int lineNum = 0;
        eventLogHandle *h = vqb_openelog(&w, &lineNum);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->curOpenFile, c.open) << c.begin;
        EXPECT_EQ(h->lastOpenFile, c.last) << c.begin;
        int err = 0;
        EXPECT_EQ(readAll(h, &lineNum, &err), c.ids) << c.begin;
        EXPECT_EQ(err, 47);
        vqb_closeelog(h);
        vqb_closeelog(h);  // harmless
        free(h);
    }
}

TEST_F(FileSet, CurrentFileStartsAtItsOffsetAndCountsLines) {
    const std::string old = clean(1) + clean(2);
    // The offset counts the header line too ("#NN\n", four characters).
    const std::string header = "#" + std::to_string(4 + old.size()) + "\n";
    ASSERT_EQ(header.size(), 4u);
    put(dir + "/vqb.events", header + old + clean(3));
    eventLogFile w = window(0, 1000);
    int lineNum = 0;
    eventLogHandle *h = vqb_openelog(&w, &lineNum);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->curOpenFile, 0);
    EXPECT_EQ(h->lastOpenFile, -1);
    EXPECT_EQ(lineNum, 3);  // the header line and the two lines before the offset
    int err = 0;
    EXPECT_EQ(readAll(h, &lineNum, &err), std::vector<int>{3});
    vqb_closeelog(h);
    free(h);
}

TEST_F(FileSet, HeaderOnlyHistoryFileIsPassedOver) {
    put(dir + "/vqb.events.1", "#300\n" + clean(11));
    put(dir + "/vqb.events.2", "#200\n");
    put(dir + "/vqb.events.3", "#100\n" + clean(31));
    put(dir + "/vqb.events", "#0\n" + clean(99));
    eventLogFile w = window(150, 1000);
    int lineNum = 0;
    eventLogHandle *h = vqb_openelog(&w, &lineNum);
    ASSERT_NE(h, nullptr);
    int err = 0;
    EXPECT_EQ(readAll(h, &lineNum, &err), (std::vector<int>{31, 11, 99}));
    EXPECT_EQ(err, 47);
    vqb_closeelog(h);
    free(h);
}

// A history file whose stream fails after its fourth record, at a line end
// or within the fifth line: the walk reports 54 and does not go on with the
// newer files as if the file had ended; the cut line is not read.
TEST_F(FileSet, ReadErrorEndsTheWalkWithAnError) {
    std::string one = "#300\n";
    for (int id = 1; id <= 10; id++) one += clean(id);
    put(dir + "/vqb.events.1", one);
    put(dir + "/vqb.events", "#3\n" + clean(99));
    const size_t fourth = 5 + 4 * clean(1).size();
    for (size_t failAt : {fourth, fourth + 10}) {
        eventLogFile w = window(350, 400);
        int lineNum = 0;
        eventLogHandle *h = vqb_openelog(&w, &lineNum);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->curOpenFile, 1);
        fclose(h->fp);
        h->fp = vqtest::failingStream(one, failAt);
        int err = 0;
        EXPECT_EQ(readAll(h, &lineNum, &err), (std::vector<int>{1, 2, 3, 4})) << failAt;
        EXPECT_EQ(err, VQBE_SYS_CALL) << failAt;
        EXPECT_EQ(h->curOpenFile, 1);
        EXPECT_EQ(vqb_getelogrec(h, &lineNum), nullptr);
        EXPECT_EQ(vqberrno, VQBE_SYS_CALL);
        vqb_closeelog(h);
        free(h);
    }
}

// A first line that cannot be read is an error, not a first line of the
// old form: the open fails with 54 rather than leaving the older history
// files out, and a walk that reaches such a current file ends with 54. The
// unreadable files are directories: they open, and every read of them fails.
TEST_F(FileSet, UnreadableFirstLineIsAnError) {
    put(dir + "/vqb.events.1", "#300\n" + clean(11));
    put(dir + "/vqb.events.3", "#100\n" + clean(31));
    put(dir + "/vqb.events", "#3\n" + clean(99));
    vqtest::SyslogRecorder log;
    int lineNum = 0;

    // History file 2, on the way to the window's oldest file.
    ASSERT_EQ(mkdir((dir + "/vqb.events.2").c_str(), 0755), 0);
    eventLogFile w = window(50, 60);
    vqberrno = 0;
    EXPECT_EQ(vqb_openelog(&w, &lineNum), nullptr);
    EXPECT_EQ(vqberrno, VQBE_SYS_CALL);
    EXPECT_TRUE(log.has("fscanf(" + dir + "/vqb.events.2) failed"));

    // A first line of the old form still ends the history there.
    rmdir((dir + "/vqb.events.2").c_str());
    put(dir + "/vqb.events.2", clean(21));
    eventLogHandle *h = vqb_openelog(&w, &lineNum);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->curOpenFile, 1);
    vqb_closeelog(h);
    free(h);
    EXPECT_TRUE(log.has("old event file format"));
    log.clear();

    // The current file, opened first or reached from history file 1.
    unlink((dir + "/vqb.events").c_str());
    ASSERT_EQ(mkdir((dir + "/vqb.events").c_str(), 0755), 0);
    vqtest::TempDir only;
    ASSERT_EQ(mkdir((only.path() + "/vqb.events").c_str(), 0755), 0);
    eventLogFile current{};
    snprintf(current.dir, sizeof current.dir, "%s", only.path().c_str());
    current.endTime = 1000;
    vqberrno = 0;
    EXPECT_EQ(vqb_openelog(&current, &lineNum), nullptr);
    EXPECT_EQ(vqberrno, VQBE_SYS_CALL);

    w = window(350, 400);
    h = vqb_openelog(&w, &lineNum);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->curOpenFile, 1);
    int err = 0;
    EXPECT_EQ(readAll(h, &lineNum, &err), std::vector<int>{11});
    EXPECT_EQ(err, VQBE_SYS_CALL);
    EXPECT_EQ(h->fp, nullptr);
    EXPECT_EQ(vqb_getelogrec(h, &lineNum), nullptr);
    EXPECT_EQ(vqberrno, VQBE_EOF);
    free(h);
    EXPECT_FALSE(log.has("old event file format"));
}

// The current file's first line and the lines before its offset: a read
// that fails at the start, within the first line or while the lines are
// counted is an error; a good first line and one of the old form are not.
TEST(SeekCurrentFile, ReadErrorIsNoOldFormat) {
    // "#10\n" and two lines before the offset, one after it.
    const std::string text = "#10\nab\ncd\nef\n";
    for (size_t failAt : {0, 2, 6}) {
        FILE *fp = vqtest::failingStream(text, failAt);
        int lineNum = 0;
        EXPECT_EQ(eventSeekCurrentFile_(fp, "cur", &lineNum, LOG_ERR, "test", "%s: %s old"), -1) << failAt;
        fclose(fp);
    }
    struct Case {
        std::string text;
        int lineNum;
        long at;
    } cases[] = {{text, 3, 10}, {"ab\ncd\n", 0, 0}};
    for (Case &c : cases) {
        FILE *fp = fmemopen(c.text.data(), c.text.size(), "r");
        int lineNum = 0;
        EXPECT_EQ(eventSeekCurrentFile_(fp, "cur", &lineNum, LOG_ERR, "test", "%s: %s old"), 0) << c.text;
        EXPECT_EQ(lineNum, c.lineNum) << c.text;
        EXPECT_EQ(ftell(fp), c.at) << c.text;
        fclose(fp);
    }
}

TEST_F(FileSet, AccountingFileTime) {
    const std::string empty = dir + "/empty", comments = dir + "/comments", mixed = dir + "/mixed";
    put(empty, "");
    put(comments, "#1\n#2\n");
    put(mixed, "\"JOB_CLEAN\" \"9.11\" 5 x\n\"JOB_CLEAN\" \"9.11\" 1700000000 1 2\n");
    struct stat st;
    ASSERT_EQ(stat(empty.c_str(), &st), 0);
    EXPECT_EQ(vqb_getAcctFileTime(empty.c_str()), st.st_mtime);
    EXPECT_EQ(vqb_getAcctFileTime(comments.c_str()), -1);
    EXPECT_EQ(vqb_getAcctFileTime(mixed.c_str()), 1700000000);
    EXPECT_EQ(vqb_getAcctFileTime((dir + "/none").c_str()), -1);
    // A file every read of which fails (a directory opens, and its reads fail).
    EXPECT_EQ(vqb_getAcctFileTime(dir.c_str()), -1);
    EXPECT_EQ(vqb_getAcctFileTime(nullptr), -1);
}

TEST(CountLineNum, StopsAtTheOffsetOrTheEnd) {
    struct Case {
        long offset;
        int count;
    } cases[] = {{0, 0}, {-5, 0}, {2, 1}, {3, 1}, {4, 2}, {1000, 3}};
    for (const Case &c : cases) {
        FILE *fp = fmemopen(const_cast<char *>("a\nb\nc\n"), 6, "r");
        int n = 0;
        countLineNum(fp, c.offset, &n);
        EXPECT_EQ(n, c.count) << c.offset;
        fclose(fp);
    }
}

// The line ends counted from the stream's position up to the offset, and
// where the stream is left: right after the offset's last byte before it,
// at the end of a file that ends first, or one byte on when it stands at
// the offset or past it already. A stream without a position (a pipe) is
// counted to its end.
TEST(CountLineNum, CountAndPositionForEveryOffset) {
    const std::string text = "ab\ncd\r\nef";  // no line end at the end
    struct Case {
        long start;   // bytes read before the count
        long offset;
        int lines;    // line ends counted
        long at;      // the stream's position after
        int next;     // the byte the next read gives
        bool atEnd;   // the end-of-file indicator is set
    } cases[] = {
        {0, 0, 0, 0, 'a', false},     {0, -5, 0, 0, 'a', false},    {0, 1, 0, 1, 'b', false},
        {0, 2, 0, 2, '\n', false},    {0, 3, 1, 3, 'c', false},     {0, 6, 1, 6, '\n', false},
        {0, 7, 2, 7, 'e', false},     {0, 9, 2, 9, EOF, false},     {0, 1000, 2, 9, EOF, true},
        {3, 7, 1, 7, 'e', false},     {3, 3, 0, 4, 'd', false},     {5, 3, 0, 6, '\n', false},
        {9, 20, 0, 9, EOF, true},
    };
    vqtest::TempDir dir;
    const std::string path = dir.write("cur", text);
    for (const Case &c : cases) {
        for (bool inMemory : {false, true}) {
            FILE *fp = inMemory ? fmemopen(const_cast<char *>(text.data()), text.size(), "r") : fopen(path.c_str(), "r");
            ASSERT_NE(fp, nullptr);
            for (long i = 0; i < c.start; i++) getc(fp);
            int n = 10;
            countLineNum(fp, c.offset, &n);
            const std::string what = std::to_string(c.start) + " to " + std::to_string(c.offset) +
                                     (inMemory ? " in memory" : " in a file");
            EXPECT_EQ(n, 10 + c.lines) << what;
            EXPECT_EQ(ftell(fp), c.at) << what;
            EXPECT_EQ(feof(fp) != 0, c.atEnd) << what;
            EXPECT_FALSE(ferror(fp)) << what;
            EXPECT_EQ(getc(fp), c.next) << what;
            fclose(fp);
        }
    }

    // Many blocks: every line end before the offset, none after it.
    std::string big;
    for (int i = 0; i < 30000; i++) big += "line " + std::to_string(100000 + i) + "\n";  // 12 bytes a line
    const long offset = 12L * 20000 + 5;
    const std::string bigPath = dir.write("big", big);
    FILE *fp = fopen(bigPath.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int n = 0;
    countLineNum(fp, offset, &n);
    EXPECT_EQ(n, 20000);
    EXPECT_EQ(ftell(fp), offset);
    EXPECT_EQ(getc(fp), '1');
    fclose(fp);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    fp = fdopen(ends[0], "r");
    ASSERT_NE(fp, nullptr);
    n = 0;
    countLineNum(fp, 3, &n);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(feof(fp));
    fclose(fp);
}

// The line ends before a large offset are counted in blocks: the stream's
// position is asked a few times, not once for every byte.
TEST(CountLineNum, PositionIsNotAskedForEveryByte) {
    struct Text {
        std::string bytes;
        size_t pos = 0;
        int seeks = 0;
    } t;
    for (int i = 0; i < 10000; i++) t.bytes += "0123456789\n";
    cookie_io_functions_t io{};
    io.read = [](void *cookie, char *buf, size_t size) -> ssize_t {
        auto *s = static_cast<Text *>(cookie);
        size_t n = std::min(size, s->bytes.size() - s->pos);
        memcpy(buf, s->bytes.data() + s->pos, n);
        s->pos += n;
        return static_cast<ssize_t>(n);
    };
    io.seek = [](void *cookie, off64_t *where, int whence) -> int {
        auto *s = static_cast<Text *>(cookie);
        s->seeks++;
        off64_t to = whence == SEEK_SET ? *where : whence == SEEK_CUR ? static_cast<off64_t>(s->pos) + *where
                                                                        : static_cast<off64_t>(s->bytes.size()) + *where;
        if (to < 0) return -1;
        s->pos = static_cast<size_t>(to);
        *where = to;
        return 0;
    };
    FILE *fp = fopencookie(&t, "r", io);
    ASSERT_NE(fp, nullptr);
    int n = 0;
    countLineNum(fp, 11L * 9000, &n);
    EXPECT_EQ(n, 9000);
    EXPECT_EQ(ftell(fp), 11L * 9000);
    fclose(fp);
    EXPECT_LT(t.seeks, 10);
}

TEST(FileSetArgs, NullWindowGivesNull) {
    int lineNum = 0;
    EXPECT_EQ(vqb_openelog(nullptr, &lineNum), nullptr);
    EXPECT_EQ(vqb_getelogrec(nullptr, &lineNum), nullptr);
}

}  // namespace
