// The live-reconfiguration history read back record by record: fields and
// result entries in order, quoted texts, the explained refusals with their
// columns, the end of the file and read errors.
#include "batchconf/liveconf/live_hist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/core/batch_errno.h"
#include "batchconf/liveconf/live_send.h"
#include "tests/support/read_fault.h"

namespace {

// One record on one line: version, time, user, action, kind, identity, key values, comments, done
// and the number of results, here 2. Then come five fields for each result (kind, identity,
// action, key values, file) and last the reserved text. A quote inside a text is doubled.
const char kGood[] =
    "\"9.1\" 1700000000 \"ali\"\"ce\" 2 1 \"q1\" \"PRIORITY=3\" \"\" 1 2 1 \"q1\" 2 \"PRIORITY=3\" "
    "\"lsb.queues\" 6 \"h1\" 3 \"A=1; B=2\" \"lsb.hosts\" \"r\"";

// What one read gave. It does not free the record, so each test releases a record before it reads
// the next into the same variable.
struct Read {
    qzliveHistRec *rec = nullptr;
    int err = 0;
    std::string msg;
};

Read next(FILE *fp, int *counter) {
    Read r;
    char *msg = nullptr;
    r.rec = vqb_getQzliveHistRec(fp, counter, &msg);
    // The code is saved at once, before another call can change the global. The message is
    // expected on every outcome, even success, and is the caller's to free.
    r.err = vqberrno;
    EXPECT_NE(msg, nullptr);
    r.msg = msg != nullptr ? msg : "";
    free(msg);
    return r;
}

// Two steps in this order: the contents are cleared through the record, then the record itself is
// freed.
void release(qzliveHistRec *rec) {
    LiC_clearLogRec(rec);
    free(rec);
}

FILE *fileOf(const std::string &text) {
    // The temporary file disappears when it is closed. The rewind puts the position back at the
    // start and is also what allows reading after writing on one stream.
    FILE *fp = tmpfile();
    fputs(text.c_str(), fp);
    rewind(fp);
    return fp;
}

TEST(LiveHist, RecordsInOrderThenTheEnd) {
    FILE *fp = fileOf(std::string("# history\n") + kGood + "\n#\n\"9.1\" 5 \"bob\" 0 3 \"g\" \"\" \"x\" 2 1 3 \"g\" 0 \"\" \"f\" \"\"\n");
    int counter = 0;
    Read r = next(fp, &counter);
    ASSERT_NE(r.rec, nullptr) << r.msg;
    EXPECT_EQ(r.err, 0);
    EXPECT_STREQ(r.rec->version, "9.1");
    EXPECT_EQ(r.rec->time, 1700000000);
    EXPECT_STREQ(r.rec->user, "ali\"ce");
    EXPECT_EQ(r.rec->request->actions, 2);
    EXPECT_EQ(r.rec->request->object_type, 1);
    EXPECT_STREQ(r.rec->request->identity, "q1");
    EXPECT_STREQ(r.rec->request->key_value, "PRIORITY=3");
    EXPECT_STREQ(r.rec->request->comments, "");
    // The line holds no sequence number, so the field stays 0.
    EXPECT_EQ(r.rec->request->seq_number, 0);
    EXPECT_EQ(r.rec->done, 1);
    ASSERT_EQ(r.rec->numResult, 2);
    EXPECT_EQ(r.rec->results[0].object, 1);
    EXPECT_STREQ(r.rec->results[0].impactedFile, "lsb.queues");
    EXPECT_EQ(r.rec->results[1].object, 6);
    EXPECT_STREQ(r.rec->results[1].identity, "h1");
    EXPECT_EQ(r.rec->results[1].actions, 3);
    // The blank and the semicolon lie inside quotes and do not end the field.
    EXPECT_STREQ(r.rec->results[1].keyValues, "A=1; B=2");
    EXPECT_STREQ(r.rec->reserved, "r");
    release(r.rec);

    r = next(fp, &counter);
    ASSERT_NE(r.rec, nullptr) << r.msg;
    EXPECT_STREQ(r.rec->user, "bob");
    EXPECT_EQ(r.rec->done, 2);
    release(r.rec);

    // Comment lines only, then nothing: the end, counted once.
    r = next(fp, &counter);
    EXPECT_EQ(r.rec, nullptr);
    EXPECT_EQ(r.err, VQBE_EOF);
    EXPECT_EQ(r.msg, "");
    // Two records and the end make 3, although the file has four lines: comment lines are not
    // counted one by one.
    EXPECT_EQ(counter, 3);
    fclose(fp);

    fp = fileOf("# only\n# comments\n");
    // The reader adds to the caller's counter and does not restart it, so 10 becomes 11 after two
    // comment lines and the end.
    counter = 10;
    r = next(fp, &counter);
    EXPECT_EQ(r.err, VQBE_EOF);
    EXPECT_EQ(counter, 11);
    fclose(fp);
}

// The first number is the column, counted from 1, where the field that could not be read begins.
// In the second row "9.1" with its quotes fills columns 1 to 5, so x is at 7. When the line stops
// too early it is the last column: the row without comments ends at 23.
TEST(LiveHist, MalformedLinesAreExplainedWithTheirColumn) {
    struct Case {
        std::string line;
        std::string msg;
    } cases[] = {
        {"9.1 5", "Offset[1:1]: version"},
        {"\"9.1\" x \"u\"", "Offset[7:1]: time"},
        {"\"9.1\" 5", "Offset[7:1]: user"},
        {"\"9.1\" 5 \"u", "Offset[9:1]: user"},
        {"\"9.1\" 5 \"u\" 2", "Offset[13:2]: actions object_type"},
        {"\"9.1\" 5 \"u\" 2 1 q", "Offset[17:1]: identity"},
        {"\"9.1\" 5 \"u\" 2 1 \"q\" \"k\"", "Offset[23:1]: comments"},
        {"\"9.1\" 5 \"u\" 2 1 \"q\" \"k\" \"c\" x", "Offset[29:1]: done"},
        {"\"9.1\" 5 \"u\" 2 1 \"q\" \"k\" \"c\" 1 0 \"r\"", "Offset[31:2]: numResult"},
        {"\"9.1\" 5 \"u\" 2 1 \"q\" \"k\" \"c\" 1 -4 \"r\"", "Offset[31:2]: numResult"},
        {"\"9.1\" 5 \"u\" 2 1 \"q\" \"k\" \"c\" 1 1 1 \"g\" \"kv\" \"f\" \"r\"", "Offset[39:1] : object"},
        {"\"9.1\" 5 \"u\" 2 1 \"q\" \"k\" \"c\" 1 1 1 \"g\" 3 \"kv\"", "Offset[44:1]: impactedFile"},
        {"\"9.1\" 5 \"u\" 2 1 \"q\" \"k\" \"c\" 1 1 1 \"g\" 3 \"kv\" \"f\"", "Offset[48:1]: reserved"},
        // A count no line could hold is refused before anything is
        // allocated.
        {"\"9.1\" 5 \"u\" 2 1 \"q\" \"k\" \"c\" 1 2000000000 1 \"g\" 3 \"kv\" \"f\" \"r\"", "Offset[42:1] : object"},
    };
    for (const Case &c : cases) {
        FILE *fp = fileOf(c.line + "\n");
        int counter = 0;
        Read r = next(fp, &counter);
        EXPECT_EQ(r.rec, nullptr) << c.line;
        // Every malformed line gives the same code, 46, so only the message names the field.
        EXPECT_EQ(r.err, 46) << c.line;
        EXPECT_EQ(r.msg, c.msg) << c.line;
        fclose(fp);
    }
}

TEST(LiveHist, ArgumentsAndReadErrors) {
    char msg[4096] = "";
    // Has to be null before the call: a pointer that already holds a record is refused with 35, as
    // the second read of the good line shows, so the first record is not lost.
    qzliveHistRec *rec = nullptr;
    EXPECT_EQ(readQzliveHistRecord(nullptr, &rec, msg), 35);
    EXPECT_EQ(readQzliveHistRecord(kGood, nullptr, msg), 35);
    EXPECT_EQ(readQzliveHistRecord(kGood, &rec, nullptr), 35);
    ASSERT_EQ(readQzliveHistRecord(kGood, &rec, msg), 0);
    EXPECT_EQ(readQzliveHistRecord(kGood, &rec, msg), 35);
    release(rec);

    // A read error is no end of file.
    FILE *fp = vqtest::failingStream(std::string("# h\n") + kGood + "\n", 20);
    int counter = 0;
    Read r = next(fp, &counter);
    EXPECT_EQ(r.rec, nullptr);
    // The code differs from that of the end, so a caller that reads until the end does not take a
    // history cut short for a whole one.
    EXPECT_EQ(r.err, VQBE_SYS_CALL);
    fclose(fp);
}

}  // namespace
