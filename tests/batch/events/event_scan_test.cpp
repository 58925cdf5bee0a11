// The parallel pass over an event file gives exactly what a sequential read
// gives: the same records in the same order and the same malformed lines at
// the same line numbers, across block boundaries and with lines longer than
// a block, for every record type (the thread-sanitizer build runs this
// program: the readers the workers call keep no state outside the call).
#include "batch/events/event_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/events/event_writer.h"
#include "tests/batch/events/newest_lines.h"
#include "tests/batch/events/newest_lines_more.h"
#include "tests/support/test_support.h"

namespace {

// "time:queue" of every QUEUE_CTRL record, "!line:err:text" of every failure.
bool keepQueues(const eventRec *rec, std::vector<std::string> *pieces, void *) {
    if (rec->type != EVENT_QUEUE_CTRL) return false;
    pieces->push_back(std::to_string(rec->eventTime) + ":" + rec->eventLog.queueCtrlLog.queue);
    return true;
}

void collect(const eventScanOut &out, void *arg) {
    auto *got = static_cast<std::vector<std::string> *>(arg);
    if (out.err == 0)
        got->push_back(out.pieces.at(0));
    else
        got->push_back("!" + std::to_string(out.lineNum) + ":" + std::to_string(out.err) + ":" +
                       out.pieces.at(0));
}

std::vector<std::string> sequential(const std::string &path) {
    std::vector<std::string> got;
    FILE *fp = fopen(path.c_str(), "r");
    int line = 0;
    for (;;) {
        eventRec *r = vqb_geteventrecord(fp, &line);
        if (r == nullptr && vqberrno == 47) break;
        if (r == nullptr) {
            got.push_back("!" + std::to_string(line) + ":" + std::to_string(vqberrno) + ":" + vqbEventErrMsg);
            continue;
        }
        if (r->type == EVENT_QUEUE_CTRL)
            got.push_back(std::to_string(r->eventTime) + ":" + r->eventLog.queueCtrlLog.queue);
    }
    fclose(fp);
    return got;
}

bool queuesOnly(int type) { return type == EVENT_QUEUE_CTRL; }

// Job records that read, and cuts of them that do not.
const std::string kJobLines[] = {
    "\"JOB_NEW\" \"2.1\" 1700000000 123 1000 0 1 1700000000 0 0 0 0 0 \"alice\" -1 -1 -1 -1 -1 -1 -1 -1 -1 "
    "-1 "
    "-1 \"\" 1.00 18 \"normal\" \"\" \"hostX\" \"/home/alice\" \"\" \"\" \"\" \"\" \"/home/alice\" "
    "\"/tmp/j\" 0 "
    "\"\" \"\" \"job1\" \"sleep 10\" 0",
    "\"JOB_START\" \"7.0\" 1700000000 123 4 1234 1234 1.0 2 \"3*hostA\" \"hostB\" \"pre\" \"post\" 7 \"ug\" "
    "3 "
    "\"ai\" 0",
    "\"JOB_FINISH\" \"2.1\" 1 101 500 0 2 1 1 0 1 \"alice\" \"normal\" \"\" \"\" \"\" \"hostA\" \"/\" \"\" "
    "\"\" \"\" "
    "\"j\" 0 1 \"h\" 64 1.0 \"myjob\" \"c\" 1.5 0.25 1e5 0 -0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
};

TEST(EventScan, SameAsTheSequentialRead) {
    vqtest::TempDir dir;
    std::string text = "#version\n";
    const std::string pad(300, 'x');
    for (int i = 0; i < 60000; i++) {
        if (i % 29 == 0) {
            const std::string &job = kJobLines[i % 3];
            text += (i % 4 == 0 ? job.substr(0, job.size() * (i % 100) / 100) : job) + "\n";
            continue;
        }
        switch (i % 7) {
            case 0:
                // Now and then with white space other than blanks, in the
                // queue name too, and blanks at the end.
                text += i % 3 == 0 ? "\"QUEUE_CTRL\"\t\"10.1\"\v" + std::to_string(i) + "\f1 \"q\t" +
                                         std::to_string(i) + "\" 0 \"u\" \"\" \t\r\n"
                                   : "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(i) + " 1 \"q" +
                                         std::to_string(i) + "\" 0 \"u\" \"\"\n";
                break;
            case 1:
                text += "\"JOB_NEW\" \"10.1\" " + std::to_string(i) + " \"" + pad + "\"\n";
                break;
            case 2:
                text += i % 5 == 0 ? "\"QUEUE_CTRL\" \"10.1\" 3 x\n" : "\"LOG_SWITCH\" \"10.1\" 1 2 \n";
                break;
            case 3:
                text += i % 11 == 0 ? "\n" : "# comment\n";
                break;
            case 4:
                text += i % 13 == 0 ? "\"NOPE\" \"1\" 1\n" : "\"HBD_DIE\" \"10.1\" 1 \"m\" 0 201 \"\"\n";
                break;
            default:
                text += "\"HOST_CTRL\" \"10.1\" 9 2 \"h\" 0 \"u\" \"\"\n";
                break;
        }
    }
    // A line longer than a block, then a last line without its line end.
    text += "\"QUEUE_CTRL\" \"10.1\" 77 1 \"big\" 0 \"u\" \"" + std::string(5 << 20, 'c') + "\"\n";
    text += "\"QUEUE_CTRL\" \"10.1\" 78 1 \"last\" 0 \"u\" \"\"";
    std::string path = dir.write("ev", text);
    std::vector<std::string> want = sequential(path);
    ASSERT_GT(want.size(), 10000u);
    for (int threads : {1, 3, 8}) {
        for (eventScanWants wants : {static_cast<eventScanWants>(nullptr), queuesOnly}) {
            int fd = open(path.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            std::vector<std::string> got;
            EXPECT_EQ(scanEventFile_(fd, keepQueues, collect, &got, threads, wants), 0);
            close(fd);
            EXPECT_EQ(got, want) << threads << " threads";
        }
    }
}

// Every record as the writer writes it back, "!line:err" of every failure.
// The writers are for one thread at a time: only the readers run at once.
bool asWritten(const eventRec *rec, std::vector<std::string> *pieces, void *) {
    static std::mutex writing;
    std::lock_guard<std::mutex> hold(writing);
    char *text = nullptr;
    size_t len = 0;
    int rc = eventFormatRecord_(const_cast<eventRec *>(rec), &text, &len);
    pieces->push_back(rc == 0 && text != nullptr ? std::string(text, len) : "rc " + std::to_string(rc));
    free(text);
    return true;
}

void collectWritten(const eventScanOut &out, void *arg) {
    auto *got = static_cast<std::vector<std::string> *>(arg);
    got->push_back(out.err == 0 ? out.pieces.at(0)
                                : "!" + std::to_string(out.lineNum) + ":" + std::to_string(out.err));
}

// A log of three blocks and more holding every record type the writer
// writes, most of all JOB_FANOUT_INFO records, whose reader once kept its
// stream in process-wide variables: workers reading such records at once
// crashed or failed well-formed lines.
TEST(EventScan, EveryRecordTypeOnEveryThreadAsTheSequentialRead) {
    vqtest::TempDir dir;
    std::vector<std::string> kinds = evtest::newestLines();
    for (const std::string &l : evtest::newestLinesMore()) kinds.push_back(l);
    std::string text = "#0\n";
    for (int i = 0; text.size() < (size_t{3} << 23) + (1 << 20); i++) {
        if (i % 2000 == 0) text += "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(i) + " 1 \"q\" 0 \"u\" \"\"\n";
        if (i % 997 == 0) text += kinds[(i / 997) % kinds.size()] + "\n";
        if (i % 1499 == 0)
            text += "\"JOB_FANOUT_INFO\" \"10.1\" 1 " + std::to_string(i) + " 0\n";  // cut short
        text += "\"JOB_FANOUT_INFO\" \"10.1\" 1700000000 " + std::to_string(i) +
                " 2 5 1 2 3 5 \"hostA\" 2 1 0 2 1 2 4 5 0 0 1 1 1 7 1 1 \"k\" 3 \"v w\" \n";
    }
    const std::string path = dir.write("ev", text);

    std::vector<std::string> want;
    FILE *fp = fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    for (int line = 0;;) {
        eventRec *r = vqb_geteventrecord(fp, &line);
        if (r == nullptr && vqberrno == VQBE_EOF) break;
        if (r == nullptr) {
            want.push_back("!" + std::to_string(line) + ":" + std::to_string(vqberrno));
            continue;
        }
        std::vector<std::string> one;
        asWritten(r, &one, nullptr);
        want.push_back(one.at(0));
    }
    fclose(fp);
    ASSERT_GT(want.size(), 100000u);
    for (int threads : {1, 2, 4}) {
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::vector<std::string> got;
        EXPECT_EQ(scanEventFile_(fd, asWritten, collectWritten, &got, threads), 0);
        close(fd);
        ASSERT_EQ(got.size(), want.size()) << threads << " threads";
        for (size_t i = 0; i < want.size(); i++)
            ASSERT_EQ(got[i], want[i]) << threads << " threads, record " << i;
    }
}

std::vector<std::string> scanned(const std::string &path, int threads) {
    std::vector<std::string> got;
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(scanEventFile_(fd, keepQueues, collect, &got, threads, queuesOnly), 0);
    close(fd);
    return got;
}

// A line longer than any record (a run of NUL bytes a crash left) is one
// malformed line, reported once, and the records around it are all found;
// a comment line of that length is passed over. A line of the longest
// length read is read.
TEST(EventScan, OverlongLineIsOneBadLine) {
    vqtest::TempDir dir;
    auto queue = [](int t) {
        return "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(t) + " 1 \"q\" 0 \"u\" \"\"\n";
    };
    std::string records;
    std::vector<std::string> want;
    for (int t = 0; t < 40000; t++) {
        records += queue(t);
        want.push_back(std::to_string(t) + ":q");
    }
    const std::string tooLong =
        "!40001:46:line longer than " + std::to_string(EVENT_SCAN_LINE_MAX) + " characters";
    std::string text = records + std::string(20 << 20, '\0') + "\n" + "#" +
                       std::string(EVENT_SCAN_LINE_MAX, 'c') + "\n" + records;
    std::vector<std::string> all = want;
    all.push_back(tooLong);
    for (int t = 0; t < 40000; t++) all.push_back(std::to_string(t) + ":q");
    std::string path = dir.write("ev", text);
    for (int threads : {1, 3, 8}) EXPECT_EQ(scanned(path, threads), all) << threads << " threads";

    // At the end of the file without a line end, and at the longest length
    // read (a record of a type without a body, kept by no filter).
    const std::string head = "\"JOB_STATUS2\" \"10.1\" 5 ";
    const std::string longest = head + std::string(EVENT_SCAN_LINE_MAX - head.size(), 'x');
    path = dir.write("end", records + longest + "\n" + queue(7) + longest + "y");
    std::vector<std::string> tail = want;
    tail.push_back("7:q");
    tail.push_back("!40003:46:line longer than " + std::to_string(EVENT_SCAN_LINE_MAX) + " characters");
    for (int threads : {1, 4}) EXPECT_EQ(scanned(path, threads), tail) << threads << " threads";
}

}  // namespace
