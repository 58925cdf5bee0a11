// The parallel pass over an event file gives exactly what a sequential read
// gives: the same records in the same order and the same malformed lines at
// the same line numbers, across block boundaries and with lines longer than
// a block.
#include "batch/events/event_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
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

TEST(EventScan, SameAsTheSequentialRead) {
    vqtest::TempDir dir;
    std::string text = "#version\n";
    const std::string pad(300, 'x');
    for (int i = 0; i < 60000; i++) {
        switch (i % 7) {
            case 0:
                text += "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(i) + " 1 \"q" + std::to_string(i) +
                        "\" 0 \"u\" \"\"\n";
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
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::vector<std::string> got;
        EXPECT_EQ(scanEventFile_(fd, keepQueues, collect, &got, threads), 0);
        close(fd);
        EXPECT_EQ(got, want) << threads << " threads";
    }
}

}  // namespace
