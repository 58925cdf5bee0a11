// The job-id index file and the history walk by job id over real files:
// the index layout, its extension and its refusal, the reader of its
// sections, and the walk over a file set with and without the index,
// following a job that came from another cluster.
#include "batch/events/jobid_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/events/event_file_set.h"
#include "batch/events/event_job_walk.h"
#include "batch/events/event_record.h"
#include "batch/events/event_writer.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

void put(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

// The index reader as a walk sets it up: the stream past the first line,
// and the number of history files.
bool openIndex(const std::string &path, int files, jobIdIndexS *x) {
    x->fp = fopen(path.c_str(), "r");
    char first[128];
    if (x->fp == nullptr || fgets(first, sizeof first, x->fp) == nullptr) return false;
    x->fileCount = files;
    return true;
}

std::string clean(int jobId) { return "\"JOB_CLEAN\" \"9.11\" 1 " + std::to_string(jobId) + " 0\n"; }

struct History : ::testing::Test {
    vqtest::TempDir tmp;
    std::string dir = tmp.path();
    std::string events = dir + "/vqb.events";
    std::string index = dir + "/vqb.events.index";

    // History file 3 holds jobs 1 to 25 (and a queue record), file 2 job
    // 100 and a switch of job 7, file 1 nothing; the current file job 200.
    void SetUp() override {
        std::string f3 = "#100\n\"QUEUE_CTRL\" \"9.11\" 1 1 \"q\" 0 \"u\" \"\"\n";
        for (int j = 25; j >= 1; j--) f3 += clean(j);
        put(events + ".3", f3);
        put(events + ".2", "#200\n" + clean(100) + "\"JOB_SWITCH\" \"9.11\" 2 0 7 \"q\" 0 \"u\" \"\" 0 \"\" 0 -1 0\n");
        put(events + ".1", "#300\n");
        put(events, "#3\n" + clean(200));
    }

    // A handle on the whole file set, from history file 3 on.
    eventLogHandle *openAll(int *lineNum) {
        eventLogFile w{};
        snprintf(w.dir, sizeof w.dir, "%s", dir.c_str());
        w.beginTime = 0;
        w.endTime = 1000;
        return vqb_openelog(&w, lineNum);
    }
};

TEST_F(History, IndexLayout) {
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), events.c_str(), 3), 0) << vqberrno;
    std::vector<std::string> l = lines(slurp(index));
    ASSERT_GE(l.size(), 1u);
    EXPECT_EQ(l[0].rfind("#VQD_JOBID_INDEX_FILE 9.11 3 ", 0), 0u) << l[0];
    EXPECT_EQ(l[0].size(), 79u);
    std::vector<std::string> want = {
        "#100 25 1 25", "25 24 23 22 21 20 19 18 17 16", "15 14 13 12 11 10 9 8 7 6", "5 4 3 2 1",
        "#200 2 7 100", "100 7", "#300 0 0 0",
    };
    EXPECT_EQ(std::vector<std::string>(l.begin() + 1, l.end()), want);
    struct stat st;
    ASSERT_EQ(stat(index.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // One more history file: one more section, for the newest.
    put(events + ".4", slurp(events + ".3"));
    put(events + ".3", slurp(events + ".2"));
    put(events + ".2", slurp(events + ".1"));
    put(events + ".1", "#400\n" + clean(300));
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), events.c_str(), 4), 0);
    l = lines(slurp(index));
    EXPECT_EQ(l[0].rfind("#VQD_JOBID_INDEX_FILE 9.11 4 ", 0), 0u) << l[0];
    EXPECT_EQ(l.back(), "300");
    EXPECT_EQ(l[l.size() - 2], "#400 1 300 300");

    // Another tag: removed, 149.
    put(index, "#SOMETHING_ELSE 9.11 3 0\n");
    EXPECT_EQ(updateJobIdIndexFile(index.c_str(), events.c_str(), 4), -1);
    EXPECT_EQ(vqberrno, 149);
    EXPECT_NE(access(index.c_str(), F_OK), 0);
}

TEST_F(History, IndexReaderNamesTheFiles) {
    ASSERT_EQ(updateJobIdIndexFile(index.c_str(), events.c_str(), 3), 0);
    struct Case {
        int64_t job;
        std::vector<int> files;
    } cases[] = {{13, {3, 0}}, {7, {3, 2, 0}}, {100, {2, 0}}, {999, {0}}};
    for (const Case &c : cases) {
        jobIdIndexS x{};
        ASSERT_TRUE(openIndex(index, 3, &x));
        std::vector<int> got;
        for (int n = 1; n != 0 && got.size() < 5;) {
            n = getNextFileNumFromIndexS(&x, 1, &c.job, nullptr);
            got.push_back(n);
        }
        EXPECT_EQ(got, c.files) << c.job;
        freeJobIdIndexS(&x);
    }
}

TEST_F(History, WalkFindsTheEventsOfWantedJobs) {
    struct Case {
        std::vector<int64_t> jobs;
        std::vector<int> types;
    } cases[] = {
        {{7}, {37, 4}},
        {{(5LL << 32) | 200, 13}, {37, 37}},  // the job number, not the index, is matched
        {{}, {}},                           // filled below: every job event
    };
    for (Case &c : cases) {
        int lineNum = 0;
        eventLogHandle *h = openAll(&lineNum);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->curOpenFile, 3);
        std::vector<int> types;
        while (eventRec *rec = vqbGetNextJobEvent(h, &lineNum, static_cast<int>(c.jobs.size()), c.jobs.data(),
                                                  nullptr, nullptr, nullptr, nullptr))
            types.push_back(rec->type);
        EXPECT_EQ(vqberrno, 47);
        if (c.jobs.empty()) {
            EXPECT_EQ(types.size(), 25u + 1 + 1 + 1);  // every job event, no queue record
        } else {
            EXPECT_EQ(types, c.types);
        }
        vqb_closeelog(h);
        free(h);
    }
}

// History file 2 vanishes while the walk reads file 3: the call that moves
// to it fails with 54, and the next calls go on with file 1 and the current
// file.
TEST_F(History, WalkGoesOnPastAFileThatCannotBeOpened) {
    int lineNum = 0;
    eventLogHandle *h = openAll(&lineNum);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->curOpenFile, 3);
    eventRec *rec = vqbGetNextJobEvent(h, &lineNum, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(unlink((events + ".2").c_str()), 0);
    std::vector<std::string> got;
    for (int calls = 0; calls < 40; calls++) {
        rec = vqbGetNextJobEvent(h, &lineNum, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (rec == nullptr && vqberrno == VQBE_EOF) break;
        got.push_back(rec != nullptr ? std::to_string(rec->eventLog.jobCleanLog.jobId)
                                     : "!" + std::to_string(vqberrno));
    }
    std::vector<std::string> want;
    for (int j = 24; j >= 1; j--) want.push_back(std::to_string(j));
    want.push_back("!54");
    want.push_back("200");
    EXPECT_EQ(got, want);
    EXPECT_EQ(h->curOpenFile, 0);
    vqb_closeelog(h);
    free(h);
}

// A current file whose first line cannot be read (a directory: it opens,
// and every read of it fails) ends the walk with 54 once, as a file that
// cannot be opened does; the walk does not read it from its start.
TEST_F(History, WalkEndsAtACurrentFileThatCannotBeRead) {
    ASSERT_EQ(unlink(events.c_str()), 0);
    ASSERT_EQ(mkdir(events.c_str(), 0755), 0);
    int lineNum = 0;
    eventLogHandle *h = openAll(&lineNum);
    ASSERT_NE(h, nullptr);
    std::vector<std::string> got;
    for (int calls = 0; calls < 40; calls++) {
        eventRec *rec = vqbGetNextJobEvent(h, &lineNum, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (rec == nullptr && vqberrno == VQBE_EOF) break;
        got.push_back(rec != nullptr ? "r" : "!" + std::to_string(vqberrno));
    }
    // The 25 jobs of file 3, the two job events of file 2, then the failure.
    std::vector<std::string> want(27, "r");
    want.push_back("!54");
    EXPECT_EQ(got, want);
    EXPECT_EQ(h->curOpenFile, 0);
    EXPECT_EQ(h->fp, nullptr);
    free(h);
}

// A stream that fails within a line: 54, and the cut line is not read as a
// bad record first.
TEST_F(History, ReadErrorWithinALineIsAnError) {
    const std::string text = clean(1) + clean(2) + clean(3);
    FILE *fp = vqtest::failingStream(text, clean(1).size() + 8);
    int lineNum = 0;
    eventRec *rec = vqbGetNextJobRecFromFile(fp, &lineNum, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->eventLog.jobCleanLog.jobId, 1);
    EXPECT_EQ(vqbGetNextJobRecFromFile(fp, &lineNum, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(vqberrno, VQBE_SYS_CALL);
    fclose(fp);
}

// A job asked for in another cluster is known here by the local id its
// JOB_NEW record gives; later records of that local job match.
TEST_F(History, WalkFollowsAForwardedJob) {
    eventRec nr{};
    strcpy(nr.version, "9.11");
    nr.type = EVENT_JOB_NEW;
    nr.eventTime = 1;
    jobNewLog &b = nr.eventLog.jobNewLog;
    b.jobId = 555;
    strcpy(b.userName, "u");
    strcpy(b.queue, "q");
    strcpy(b.fromHost, "h");
    char remote[] = "remote";
    b.srcCluster = remote;
    b.srcJobId = 42;
    FILE *fp = tmpfile();
    ASSERT_EQ(vqb_puteventrec(fp, &nr), 0) << vqberrno;
    fputs((clean(555) + clean(42)).c_str(), fp);
    rewind(fp);
    eventSetLocalCluster_("here");
    int64_t wanted = 42;
    char work[64] = "";
    char req[] = "remote";
    char *works[] = {work};
    char *reqs[] = {req};
    jobIdList fwd{};
    std::vector<int> got;
    int lineNum = 0;
    while (eventRec *rec = vqbGetNextJobRecFromFile(fp, &lineNum, 1, &wanted, works, &fwd, reqs)) {
        got.push_back(rec->type == 37 ? rec->eventLog.jobCleanLog.jobId : -rec->type);
    }
    fclose(fp);
    ASSERT_EQ(fwd.count, 1) << vqbEventErrMsg;
    EXPECT_EQ(fwd.ids[0], 555);
    EXPECT_EQ(got, (std::vector<int>{-1, 555}));
    free(fwd.ids);
}

// Heads of other jobs' records are read as the lines stand; a record that
// is read further is first made what the line reader hands out, so white
// space and error columns are those of the plain readers.
// Job 5 has records in history files 3 and 2 and in the current file; an
// index whose sections do not read as written (a count that does not match
// its numbers, numbers out of order or outside their range) is given up at
// once, and the walk reads every file down to the current one: it finds
// exactly what a walk without index finds, never skipping file 2.
TEST(JobWalk, MalformedIndexSectionNeverSkipsAFile) {
    vqtest::TempDir tmp;
    const std::string dir = tmp.path(), events = dir + "/vqb.events", index = dir + "/vqb.events.index";
    auto rec = [](int time, int job) {
        return "\"JOB_CLEAN\" \"9.11\" " + std::to_string(time) + " " + std::to_string(job) + " 0\n";
    };
    put(events + ".3", "#100\n" + rec(110, 5) + rec(120, 8));
    put(events + ".2", "#200\n" + rec(310, 5));
    put(events + ".1", "#300\n" + rec(410, 9));
    put(events, "#3\n" + rec(510, 5));
    const std::string head = std::string(JOBID_INDEX_TAG) + " 9.11 3 0\n";
    const std::string file2 = "#200 1 5 5\n5\n", file1 = "#300 1 9 9\n9\n";
    struct Case {
        const char *what;
        std::string sections;
        bool usable;
    } cases[] = {
        {"well formed", "#100 2 5 8\n8 5\n" + file2 + file1, true},
        {"a count of 1 holding two numbers", "#100 1 5 8\n8 5\n" + file2 + file1, false},
        {"a count of 0 followed by numbers", "#100 0 5 8\n8 5\n" + file2 + file1, false},
        {"a count above its numbers", "#100 3 5 8\n8 5\n" + file2 + file1, false},
        {"numbers in ascending order", "#100 2 5 8\n8 5\n#200 2 3 5\n3 5\n" + file1, false},
        {"a range that excludes a listed number", "#100 2 5 8\n8 5\n#200 1 6 9\n5\n" + file1, false},
        {"a number past the int range", "#100 2 5 8\n8 5\n#200 1 5 4294967301\n4294967301\n" + file1, false},
    };
    const int64_t wanted = 5;
    auto walk = [&](jobIdIndexS *x) {
        eventLogFile w{};
        snprintf(w.dir, sizeof w.dir, "%s", dir.c_str());
        w.beginTime = 0;
        w.endTime = 1000;
        int lineNum = 0;
        eventLogHandle *h = vqb_openelog(&w, &lineNum);
        EXPECT_NE(h, nullptr);
        // The walk starts at the oldest file, which the index's first
        // section names (or the index is given up there already).
        if (x != nullptr) {
            const int first = getNextFileNumFromIndexS(x, 1, &wanted, nullptr);
            EXPECT_TRUE(first == 3 || first == -1) << first;
        }
        std::vector<int> times;
        while (h != nullptr) {
            eventRec *r = vqbGetNextJobEvent(h, &lineNum, 1, &wanted, x, nullptr, nullptr, nullptr);
            if (r == nullptr) break;
            times.push_back(static_cast<int>(r->eventTime));
        }
        EXPECT_EQ(vqberrno, 47);
        vqb_closeelog(h);
        free(h);
        return times;
    };
    const std::vector<int> plain = walk(nullptr);
    ASSERT_EQ(plain, (std::vector<int>{110, 310, 510}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put(index, head + c.sections);
        jobIdIndexS x{};
        ASSERT_TRUE(openIndex(index, 3, &x));
        EXPECT_EQ(walk(&x), plain);
        if (!c.usable) {
            // Closed at the bad section; every later call fails with 54.
            EXPECT_EQ(x.fp, nullptr);
            EXPECT_EQ(getNextFileNumFromIndexS(&x, 1, &wanted, nullptr), -1);
            EXPECT_EQ(vqberrno, 54);
        }
        freeJobIdIndexS(&x);
    }
}

TEST(JobWalk, LinesAreReadAsTheLineReaderHandsThemOut) {
    FILE *fp = tmpfile();
    fputs("\"JOB_CLEAN\"\t\"9.11\" 1 8\t0\n"
          "\"JOB_CLEAN\"\t\"9.11\" 1 7\t3   \n"
          "   \n"
          "\"JOB_CLEAN\" \"9.11\" 2 7\n"
          "\"QUEUE_CTRL\" \"bad\" x\n"
          "\"JOB_CLEAN\" \"9.11\" 3 7 4\n",
          fp);
    rewind(fp);
    int64_t wanted = 7;
    int lineNum = 0;
    eventRec *rec = vqbGetNextJobRecFromFile(fp, &lineNum, 1, &wanted, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->eventLog.jobCleanLog.idx, 3);
    EXPECT_EQ(vqbGetNextJobRecFromFile(fp, &lineNum, 1, &wanted, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 46);
    EXPECT_STREQ(vqbEventErrMsg, "JOB_CLEAN 2 offset[22:2]: jobId idx");
    rec = vqbGetNextJobRecFromFile(fp, &lineNum, 1, &wanted, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->eventTime, 3);
    EXPECT_EQ(lineNum, 6);
    EXPECT_EQ(vqbGetNextJobRecFromFile(fp, &lineNum, 1, &wanted, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 47);
    fclose(fp);
}

}  // namespace
