// The sequential readers and their record families: comment and blank
// lines, the line counter, the line handed back to the caller, the bounded
// stream's byte limit, the copying reader, the reader of one line given as
// text, and a submission or acceptance line given as a string.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/event_writer.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

const char kMsgA[] = "\"JOB_EXT_MSG\" \"10.1\" 1 3 0 1 0 11 1 2 \"first\" \"u\" 0 4";
const char kMsgB[] = "\"JOB_EXT_MSG\" \"10.1\" 2 4 0 1 0 11 1 2 \"second\" \"u\" 0 4";
const char kSwitch[] = "\"LOG_SWITCH\" \"10.1\" 3 77";
const char kAccept[] = "\"JOB_ACCEPT\" \"9.1\" 5 12 17179869307 \"cA\" 4 8 \"cB\" 17179869308";

// A file of the test's own, open for reading.
struct File {
    vqtest::TempDir dir;
    std::string path;
    FILE *fp;
    explicit File(const std::string &text) : path(dir.write("ev", text)), fp(fopen(path.c_str(), "r")) {}
    ~File() {
        if (fp != nullptr) fclose(fp);
    }
};

// The three stream families read through one call shape.
enum Reader { Rec, Record, Bounded };

struct Stream {
    File f;
    fileHandler *h = nullptr;
    Reader r;
    Stream(const std::string &text, Reader reader) : f(text), r(reader) {
        if (r == Bounded) h = _openfile_(f.path.c_str(), "r", 0, 0, 0);
    }
    ~Stream() { _closefile_(h); }
    eventRec *next(int *line) {
        switch (r) {
            case Rec:
                return vqb_geteventrec(f.fp, line);
            case Record:
                return vqb_geteventrecord(f.fp, line);
            default:
                return vqb_geteventrecord2(h, line);
        }
    }
};

// One expected result of one call: a record of the type and time, or the
// error (with the parse-error text, when given).
struct Step {
    int type;  // 0: a failure
    int time;
    int err;
    const char *errMsg;
};

struct FileCase {
    const char *name;
    Reader reader;
    std::string text;
    std::vector<Step> steps;
    int lines;  // the counter after the last step
};

TEST(EventStream, FamiliesOverFiles) {
    const std::string two = std::string(kSwitch) + "\n" + kMsgA + "\n";
    const FileCase cases[] = {
        {"comments only", Rec, "#a\n#b\n", {{0, 0, 47, nullptr}}, 1},
        {"comments only", Record, "#a\n#b\n", {{0, 0, 47, nullptr}}, 1},
        {"comments only", Bounded, "#a\n#b", {{0, 0, 47, nullptr}}, 1},
        {"one comment, three records",
         Rec,
         "#h\n" + two + kSwitch + "\n",
         {{43, 3, 0, nullptr}, {47, 1, 0, nullptr}, {43, 3, 0, nullptr}, {0, 0, 47, nullptr}},
         4},
        {"a blank line is passed over",
         Rec,
         std::string(kSwitch) + "\n \t\n\n" + kMsgA,
         {{43, 3, 0, nullptr}, {47, 1, 0, nullptr}},
         2},
        {"a blank line is malformed",
         Record,
         std::string(kSwitch) + "\n \t\n" + kMsgA,
         {{43, 3, 0, nullptr}, {0, 0, 46, "bad eventName"}, {47, 1, 0, nullptr}},
         3},
        {"a blank line is malformed",
         Bounded,
         std::string(kSwitch) + "\n \t\n" + kMsgA,
         {{43, 3, 0, nullptr}, {0, 0, 46, "bad eventName"}, {47, 1, 0, nullptr}, {0, 0, 47, nullptr}},
         4},
        {"comments between records",
         Bounded,
         "#1\n" + std::string(kSwitch) + "\n#2\n#3\n" + kMsgA,
         {{43, 3, 0, nullptr}, {47, 1, 0, nullptr}},
         2},
        {"a bad head is silent", Rec, "\"LOG_SWITCH\" \"0\" 3 77\n", {{0, 0, 46, ""}}, 1},
        {"a bad head is told", Record, "\"LOG_SWITCH\" \"0\" 3 77\n", {{0, 0, 46, "bad eventVersion"}}, 1},
        {"a bad body, then the next line",
         Record,
         "\"LOG_SWITCH\" \"10.1\" 3 x\n" + two,
         {{0, 0, 46, "LOG_SWITCH 3 offset[23:1]: lastJobId"}, {43, 3, 0, nullptr}},
         2},
        {"unknown record", Bounded, "\"NO_SUCH\" \"10.1\" 3\n", {{0, 0, 45, "NO_SUCH 3"}}, 1},
    };
    for (const FileCase &c : cases) {
        Stream s(c.text, c.reader);
        ASSERT_NE(s.f.fp, nullptr);
        int line = 0;
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step &st = c.steps[i];
            eventRec *r = s.next(&line);
            SCOPED_TRACE(std::string(c.name) + " reader " + std::to_string(c.reader) + " step " +
                         std::to_string(i));
            if (st.type == 0) {
                EXPECT_EQ(r, nullptr);
                EXPECT_EQ(vqberrno, st.err);
                if (st.errMsg != nullptr) {
                    EXPECT_STREQ(vqbEventErrMsg, st.errMsg);
                }
            } else {
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->type, st.type);
                EXPECT_EQ(r->eventTime, st.time);
            }
        }
        EXPECT_EQ(line, c.lines) << c.name;
    }
}

// A family's record stays valid while other families read, and is replaced
// by the next call of its own family.
TEST(EventStream, EachFamilyKeepsItsRecord) {
    File a(std::string(kMsgA) + "\n" + kMsgB + "\n");
    File b(std::string(kMsgB) + "\n");
    int n = 0;
    eventRec *one = vqb_geteventrec(a.fp, &n);
    ASSERT_NE(one, nullptr);
    eventRec *two = vqb_geteventrecord(b.fp, &n);
    ASSERT_NE(two, nullptr);
    eventRec byLine{};
    ASSERT_EQ(vqb_geteventrecbyline(kSwitch, &byLine), 0);
    EXPECT_STREQ(one->eventLog.jobExternalMsgLog.desc, "first");
    EXPECT_STREQ(two->eventLog.jobExternalMsgLog.desc, "second");
    EXPECT_EQ(byLine.eventLog.logSwitchLog.lastJobId, 77);

    eventRec *again = vqb_geteventrec(a.fp, &n);
    ASSERT_EQ(again, one);
    EXPECT_STREQ(one->eventLog.jobExternalMsgLog.desc, "second");
    // A failed call has replaced the record too.
    EXPECT_EQ(vqb_geteventrec(a.fp, &n), nullptr);
    EXPECT_EQ(one->type, 0);
    EXPECT_EQ(one->eventLog.jobExternalMsgLog.desc, nullptr);
}

TEST(EventStream, LineHandedBack) {
    std::string longLine = std::string(kMsgA);
    File f("#c\n   " + longLine + "\t \n" + kSwitch + "\n");
    char buf[16];
    int n = 0;
    ASSERT_NE(vqb_geteventrec_ex(f.fp, &n, buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), std::string("   ") + longLine.substr(0, 12));
    char big[256];
    ASSERT_NE(vqb_geteventrec_ex(f.fp, &n, big, sizeof big), nullptr);
    EXPECT_STREQ(big, kSwitch);

    File g(std::string(kSwitch) + "\n\"JUNK\" \"1\" 1\n");
    char *text = strdup("before");
    ASSERT_NE(vqb_geteventrecordEx(g.fp, &n, &text), nullptr);
    EXPECT_STREQ(text, kSwitch);
    EXPECT_EQ(vqb_geteventrecordEx(g.fp, &n, &text), nullptr);
    EXPECT_EQ(vqberrno, 45);
    EXPECT_STREQ(text, "\"JUNK\" \"1\" 1");  // the line that failed
    free(text);

    File h(std::string(kSwitch) + "\t\n");
    fileHandler *fh = _openfile_(h.path.c_str(), "r", 0, 0, 0);
    ASSERT_NE(fh, nullptr);
    text = nullptr;
    ASSERT_NE(vqb_geteventrecordEx2(fh, &n, &text), nullptr);
    EXPECT_STREQ(text, kSwitch);
    free(text);
    _closefile_(fh);
}

// The bounded stream ends with 455 at its byte limit and 47 at the end of
// the file; a start offset skips what comes before it.
TEST(EventStream, BoundedStreamLimit) {
    const std::string first = std::string(kSwitch) + "\n";
    File f(first + kMsgA + "\n" + kMsgB + "\n");
    const int64_t one = static_cast<int64_t>(first.size());
    struct {
        int64_t start, limit;
        int records;
        int lastErr;
    } cases[] = {
        {0, one, 1, 455}, {0, 0, 3, 47},       {0, one + static_cast<int64_t>(strlen(kMsgA)) + 1, 2, 455},
        {one, 0, 2, 47},  {0, 1000000, 3, 47},
    };
    for (const auto &c : cases) {
        fileHandler *h = _openfile_(f.path.c_str(), "r", 0, c.start, c.limit);
        ASSERT_NE(h, nullptr);
        int n = 0;
        int got = 0;
        while (vqb_geteventrecord2(h, &n) != nullptr) got++;
        EXPECT_EQ(got, c.records) << c.start << " " << c.limit;
        EXPECT_EQ(vqberrno, c.lastErr) << c.start << " " << c.limit;
        _closefile_(h);
    }
}

// A read error of the bounded stream is reported as the failed system call
// it is, not as the end of the file or the byte limit.
TEST(EventStream, BoundedStreamReadError) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += std::string(kSwitch) + "\n";
    File f(text);
    fileHandler *h = _openfile_(f.path.c_str(), "r", 512, 0, 0);
    ASSERT_NE(h, nullptr);
    vqtest::ReadFault fault(3);
    int n = 0;
    int got = 0;
    while (vqb_geteventrecord2(h, &n) != nullptr) got++;
    EXPECT_LT(got, 200);
    EXPECT_GT(got, 0);
    EXPECT_EQ(vqberrno, VQBE_SYS_CALL);
    EXPECT_EQ(errno, EIO);
    _closefile_(h);
}

// A line is read the same whether it lies whole in the stream's buffer and
// needs no change, or is normalised as it is copied (other white space than
// blanks, a line cut by the buffer's end, the last line without a newline):
// the same record and text, and the stream stands right after the line.
TEST(EventStream, LineReadInBufferOrCopied) {
    const std::string head = "\"LOG_SWITCH\" \"10.1\" 3 7";
    struct Case {
        std::string name;
        std::string line;  // as the file holds it, its newline included
        std::string text;  // as the reader hands it back
    };
    std::vector<Case> cases = {
        {"a message", std::string(kMsgA) + "\n", kMsgA},
        {"trailing blanks", std::string(kMsgA) + "   \n", kMsgA},
        {"a carriage return", std::string(kMsgA) + "\r\n", kMsgA},
        {"a tab between fields", "\"JOB_EXT_MSG\" \"10.1\"\t1 3 0 1 0 11 1 2 \"first\" \"u\" 0 4\n", kMsgA},
        {"a tab in a text", "\"JOB_EXT_MSG\" \"10.1\" 1 3 0 1 0 11 1 2 \"fi\trst\" \"u\" 0 4\n",
         "\"JOB_EXT_MSG\" \"10.1\" 1 3 0 1 0 11 1 2 \"fi rst\" \"u\" 0 4"},
    };
    // The newline at every place of the sixteen-byte steps, after blanks or
    // after a form feed among them.
    for (size_t blanks = 0; blanks <= 40; blanks++) {
        cases.push_back({"blanks " + std::to_string(blanks), head + std::string(blanks, ' ') + "\n", head});
        if (blanks == 0) continue;
        std::string fed = head + std::string(blanks, ' ') + "\n";
        fed[head.size() + blanks / 2] = '\f';
        cases.push_back({"a form feed " + std::to_string(blanks), fed, head});
    }
    const std::string next = std::string(kSwitch) + "\n";
    for (const Case &c : cases) {
        // The stream's own buffer, and one of 24 bytes that cuts the line.
        for (size_t bufSize : {size_t{0}, size_t{24}}) {
            SCOPED_TRACE(c.name + " buffer " + std::to_string(bufSize));
            File f(c.line + next + c.line.substr(0, c.line.size() - 1));
            ASSERT_NE(f.fp, nullptr);
            std::vector<char> buf(bufSize + 1);
            if (bufSize > 0) setvbuf(f.fp, buf.data(), _IOFBF, bufSize);
            int n = 0;
            char *text = nullptr;
            eventRec *rec = vqb_geteventrecordEx(f.fp, &n, &text);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(ftell(f.fp), static_cast<long>(c.line.size()));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), c.text);
            const int type = rec->type;
            if (type == EVENT_JOB_EXT_MSG) {
                EXPECT_EQ(rec->eventTime, 1);
                EXPECT_STREQ(rec->eventLog.jobExternalMsgLog.desc, c.text == kMsgA ? "first" : "fi rst");
            } else {
                EXPECT_EQ(type, EVENT_LOG_SWITCH);
                EXPECT_EQ(rec->eventLog.logSwitchLog.lastJobId, 7);
            }
            rec = vqb_geteventrecordEx(f.fp, &n, &text);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->eventLog.logSwitchLog.lastJobId, 77);
            EXPECT_STREQ(text, kSwitch);
            EXPECT_EQ(ftell(f.fp), static_cast<long>(c.line.size() + next.size()));
            // The last line, without its newline.
            rec = vqb_geteventrecordEx(f.fp, &n, &text);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->type, type);
            EXPECT_EQ(std::string(text), c.text);
            EXPECT_EQ(vqb_geteventrecordEx(f.fp, &n, &text), nullptr);
            EXPECT_EQ(vqberrno, VQBE_EOF);
            EXPECT_EQ(n, 4);
            free(text);
            fclose(f.fp);
            f.fp = nullptr;
        }
    }
    // Lines of blanks passed over by the reader that skips them, and comment
    // lines by both, wherever they lie.
    for (size_t bufSize : {size_t{0}, size_t{24}}) {
        File f("\n   \n#" + std::string(40, 'c') + "\n \t \n" + next + "#\n\n" + next);
        std::vector<char> buf(bufSize + 1);
        if (bufSize > 0) setvbuf(f.fp, buf.data(), _IOFBF, bufSize);
        int n = 0;
        for (int i = 0; i < 2; i++) {
            eventRec *rec = vqb_geteventrec(f.fp, &n);
            ASSERT_NE(rec, nullptr) << bufSize;
            EXPECT_EQ(rec->eventLog.logSwitchLog.lastJobId, 77);
        }
        EXPECT_EQ(vqb_geteventrec(f.fp, &n), nullptr);
        EXPECT_EQ(vqberrno, VQBE_EOF);
        EXPECT_EQ(n, 3);
        fclose(f.fp);
        f.fp = nullptr;
    }
}

// A line of a bounded stream is read the same whether it lies whole in the
// handle's buffer within the byte limit and needs no change, or is read by
// the line reader (other white space than blanks, a NUL, which ends the
// line there, a line cut by the buffer's end, the last line without a
// newline): the same record or failure and text, and the handle stands
// right after the line.
TEST(EventStream, BoundedLineReadInBufferOrByLineReader) {
    struct Case {
        std::string name;
        std::string line;  // as the file holds it, its newline included
        std::string text;  // as the reader hands it back
        int err;           // 0: the line reads
    };
    const std::string nul("\"JOB_EXT_MSG\" \"10.1\" 1 3 0 1 0 11 1 2 \"fi\0rst\" \"u\" 0 4\n", 55);
    const std::vector<Case> cases = {
        {"a message", std::string(kMsgA) + "\n", kMsgA, 0},
        {"trailing blanks", std::string(kMsgA) + "   \n", kMsgA, 0},
        {"a carriage return", std::string(kMsgA) + "\r\n", kMsgA, 0},
        {"a tab in a text", "\"JOB_EXT_MSG\" \"10.1\" 1 3 0 1 0 11 1 2 \"fi\trst\" \"u\" 0 4\n",
         "\"JOB_EXT_MSG\" \"10.1\" 1 3 0 1 0 11 1 2 \"fi rst\" \"u\" 0 4", 0},
        {"a NUL in a text", nul, "\"JOB_EXT_MSG\" \"10.1\" 1 3 0 1 0 11 1 2 \"fi", VQBE_BAD_EVENT},
    };
    const std::string next = std::string(kSwitch) + "\n";
    for (const Case &c : cases) {
        // The handle's own buffer, and one of 24 bytes that cuts the line.
        for (int bufSize : {0, 24}) {
            SCOPED_TRACE(c.name + " buffer " + std::to_string(bufSize));
            // (The first line fills the buffer.)
            File f(next + c.line + next + c.line.substr(0, c.line.size() - 1));
            fileHandler *h = _openfile_(f.path.c_str(), "r", bufSize, 0, 0);
            ASSERT_NE(h, nullptr);
            int n = 0;
            char *text = nullptr;
            ASSERT_NE(vqb_geteventrecordEx2(h, &n, &text), nullptr);
            for (int last = 0; last < 2; last++) {
                eventRec *rec = vqb_geteventrecordEx2(h, &n, &text);
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(std::string(text), c.text);
                if (c.err != 0) {
                    EXPECT_EQ(rec, nullptr);
                    EXPECT_EQ(vqberrno, c.err);
                } else {
                    ASSERT_NE(rec, nullptr);
                    EXPECT_EQ(rec->type, EVENT_JOB_EXT_MSG);
                    EXPECT_STREQ(rec->eventLog.jobExternalMsgLog.desc, c.text == kMsgA ? "first" : "fi rst");
                }
                if (last == 1) break;
                rec = vqb_geteventrecordEx2(h, &n, &text);
                ASSERT_NE(rec, nullptr);
                EXPECT_EQ(rec->eventLog.logSwitchLog.lastJobId, 77);
                EXPECT_STREQ(text, kSwitch);
            }
            EXPECT_EQ(vqb_geteventrecordEx2(h, &n, &text), nullptr);
            EXPECT_EQ(vqberrno, VQBE_EOF);
            EXPECT_EQ(n, 5);
            free(text);
            _closefile_(h);
        }
    }
    // A byte limit within a line: the line is read up to the limit, then
    // the limit is told.
    File f(next + kMsgA + "\n");
    fileHandler *h = _openfile_(f.path.c_str(), "r", 0, 0, static_cast<int64_t>(next.size()) + 20);
    ASSERT_NE(h, nullptr);
    int n = 0;
    char *text = nullptr;
    ASSERT_NE(vqb_geteventrecordEx2(h, &n, &text), nullptr);
    EXPECT_EQ(vqb_geteventrecordEx2(h, &n, &text), nullptr);
    EXPECT_STREQ(text, std::string(kMsgA).substr(0, 20).c_str());
    EXPECT_EQ(vqberrno, VQBE_BAD_EVENT);
    EXPECT_EQ(vqb_geteventrecordEx2(h, &n, &text), nullptr);
    EXPECT_EQ(vqberrno, 455);
    free(text);
    _closefile_(h);
}

// The stdio families take a failed read for the failed system call it is:
// neither the end of the file nor a record made of the line it cut.
TEST(EventStream, PlainStreamReadError) {
    const std::string line = std::string(kSwitch) + "\n";
    const std::string text = line + line + line;
    struct {
        const char *name;
        eventRec *(*read)(FILE *, int *);
        size_t failAt;
        int records;
        int err;
    } cases[] = {
        {"rec, inside a line", vqb_geteventrec, line.size() + 5, 1, VQBE_SYS_CALL},
        {"rec, at a line end", vqb_geteventrec, 2 * line.size(), 2, VQBE_SYS_CALL},
        {"rec, at once", vqb_geteventrec, 0, 0, VQBE_SYS_CALL},
        {"rec, no fault", vqb_geteventrec, text.size(), 3, VQBE_EOF},
        {"record, inside a line", vqb_geteventrecord, line.size() + 5, 1, VQBE_SYS_CALL},
        {"record, before the newline", vqb_geteventrecord, 3 * line.size() - 1, 2, VQBE_SYS_CALL},
        {"record, no fault", vqb_geteventrecord, text.size(), 3, VQBE_EOF},
    };
    for (const auto &c : cases) {
        FILE *fp = vqtest::failingStream(text, c.failAt);
        ASSERT_NE(fp, nullptr);
        int n = 0;
        int got = 0;
        while (eventRec *rec = c.read(fp, &n)) {
            EXPECT_EQ(rec->type, EVENT_LOG_SWITCH) << c.name;
            got++;
        }
        EXPECT_EQ(got, c.records) << c.name;
        EXPECT_EQ(vqberrno, c.err) << c.name;
        if (c.err == VQBE_SYS_CALL) {
            EXPECT_EQ(errno, EIO) << c.name;
        }
        fclose(fp);
    }
}

// A line whose head the reader has kept, with a TIME that shares the lead
// of the one before, is read as any other line: the same record or failure,
// with the same description. Each line is read twice, the first time with a
// head the reader has not met (each case has a VERSION text of its own).
TEST(EventStream, KeptHeadReadAsAnyLine) {
    const std::vector<std::string> bodies = {
        "\"LOG_SWITCH\" \"%s\" 1700000003 77",
        "\"LOG_SWITCH\" \"%s\" 1700000003 7",
        "\"LOG_SWITCH\" \"%s\" 1700000003 x",
        "\"LOG_SWITCH\" \"%s\" 1700000003",
        "\"LOG_SWITCH\" \"%s\" 17000000031 7",
        "\"LOG_SWITCH\" \"%s\" 2147483647 7",
        "\"LOG_SWITCH\" \"%s\" 2147483648 7",
        "\"JOB_EXT_MSG\" \"%s\" 1700000002 3 0 1 0 11 1 2 \"first\" \"u\" 0 4",
        "\"JOB_EXT_MSG\" \"%s\" 1700000002 3 0 1 0 11 1 2 \"first\" 0 4",
        "\"JOB_EXT_MSG\" \"%s\" 1700000002 3 0 1 0 11 1 2 \"first\"",
        "\"NO_SUCH_EVENT\" \"%s\" 1700000002 3",
    };
    struct Result {
        bool read;
        int err, type, time;
        std::string version, errMsg, body;
    };
    const auto result = [](eventRec *rec) {
        Result r{rec != nullptr, vqberrno, 0, 0, "", vqbEventErrMsg, ""};
        if (rec == nullptr) return r;
        r.type = rec->type;
        r.time = rec->eventTime;
        r.version = rec->version;
        if (rec->type == EVENT_LOG_SWITCH) r.body = std::to_string(rec->eventLog.logSwitchLog.lastJobId);
        if (rec->type == EVENT_JOB_EXT_MSG)
            r.body = std::string(rec->eventLog.jobExternalMsgLog.desc) + "/" +
                     rec->eventLog.jobExternalMsgLog.userName;
        return r;
    };
    for (size_t i = 0; i < bodies.size(); i++) {
        const std::string version = "9." + std::to_string(1001 + i);
        char line[128];
        snprintf(line, sizeof line, bodies[i].c_str(), version.c_str());
        SCOPED_TRACE(line);
        for (Reader reader : {Record, Bounded}) {
            Stream s(std::string(line) + "\n" + line + "\n" + line + "\n", reader);
            int n = 0;
            const Result first = result(s.next(&n));
            for (int again = 0; again < 2; again++) {
                const Result r = result(s.next(&n));
                EXPECT_EQ(r.read, first.read);
                EXPECT_EQ(r.err, first.err);
                EXPECT_EQ(r.type, first.type);
                EXPECT_EQ(r.time, first.time);
                EXPECT_EQ(r.version, first.version);
                EXPECT_EQ(r.errMsg, first.errMsg);
                EXPECT_EQ(r.body, first.body);
            }
        }
    }
}

// A family's record holds nothing of the record read before it: the fields
// an older layout does not carry stay empty after a record that filled
// them, whatever type came before, and a type without a body keeps an
// all-zero one.
TEST(EventStream, RecordHoldsNothingOfTheOneBefore) {
    const std::string body =
        " 1700000000 123 4 1234 1234 1.0 2 \"3*hostA\" \"hostB\" \"pre\" \"post\" 7 \"ug\" 3 \"ai\" 0";
    const std::string full = "\"JOB_START\" \"7.0\"" + body;
    std::vector<std::string> older;
    for (const char *ver : {"5.1", "3.0", "2.1"})
        older.push_back(std::string("\"JOB_START\" \"") + ver + "\"" + body);
    older.push_back(std::string(kAccept));
    std::string text;
    for (const std::string &o : older) text += full + "\n" + o + "\n" + kMsgA + "\n" + o + "\n";
    text += full + "\n\"JOB_RUN_RUSAGE\" \"9.11\" 5\n";
    auto formatted = [](eventRec *rec) {
        char *t = nullptr;
        size_t n = 0;
        EXPECT_EQ(eventFormatRecord_(rec, &t, &n), 0);
        std::string s = t != nullptr ? std::string(t, n) : "";
        free(t);
        return s;
    };
    for (Reader r : {Rec, Record, Bounded}) {
        Stream s(text, r);
        int line = 0;
        for (const std::string &o : older) {
            eventRec fresh{};
            ASSERT_EQ(vqb_readeventrecord(o.c_str(), &fresh), 0) << o;
            const std::string want = formatted(&fresh);
            freeLogRec(&fresh);
            for (int i = 0; i < 2; i++) {
                ASSERT_NE(s.next(&line), nullptr) << r << " " << o;  // the full record, then a message
                eventRec *rec = s.next(&line);
                ASSERT_NE(rec, nullptr) << r << " " << o;
                EXPECT_EQ(formatted(rec), want) << r << " " << o;
            }
        }
        ASSERT_NE(s.next(&line), nullptr);
        eventRec *bare = s.next(&line);
        ASSERT_NE(bare, nullptr) << r;
        const auto *bytes = reinterpret_cast<const unsigned char *>(&bare->eventLog);
        size_t nonZero = 0;
        for (size_t i = 0; i < sizeof bare->eventLog; i++) nonZero += bytes[i] != 0;
        EXPECT_EQ(nonZero, 0u) << r;
    }
}

// A caller may free, take or replace any text field or host name of a
// family's record, or the whole host list, or cut the list's count; the
// records read after it are whole and what the caller took keeps its text
// (the sanitizer builds see any block freed twice or used after its free).
TEST(EventStream, CallerChangesToARecordAreKept) {
    auto start = [](int job) {
        const std::string n = std::to_string(job);
        return "\"JOB_START\" \"7.0\" 1700000000 " + n + " 4 1 1 1.0 4 \"a" + n + "\" \"b" + n + "\" \"c" +
               n + "\" \"d" + n + "\" \"pre" + n + "\" \"post" + n + "\" 7 \"group" + n + "\" 3 \"info " + n +
               "\" 0";
    };
    std::vector<char *> taken;  // what the caller took, with its text
    std::vector<std::string> takenText;
    auto take = [&](char **field) {
        taken.push_back(*field);
        takenText.push_back(*field);
        *field = nullptr;
    };
    const struct {
        const char *what;
        void (*change)(jobStartLog *b, const std::function<void(char **)> &take);
    } changes[] = {
        {"nothing", [](jobStartLog *, const std::function<void(char **)> &) {}},
        {"a field taken", [](jobStartLog *b, const std::function<void(char **)> &t) { t(&b->queuePreCmd); }},
        {"a field freed", [](jobStartLog *b, const std::function<void(char **)> &) {
             free(b->additionalInfo);
             b->additionalInfo = nullptr;
         }},
        {"a field replaced", [](jobStartLog *b, const std::function<void(char **)> &) {
             free(b->userGroup);
             b->userGroup = strdup("the caller's own group text, longer than the one read");
         }},
        {"a name taken", [](jobStartLog *b, const std::function<void(char **)> &t) { t(&b->execHosts[1]); }},
        {"a name replaced", [](jobStartLog *b, const std::function<void(char **)> &) {
             free(b->execHosts[0]);
             b->execHosts[0] = strdup("mine");
         }},
        {"the count cut", [](jobStartLog *b, const std::function<void(char **)> &) {
             free(b->execHosts[3]);  // left in the list, past its count
             free(b->execHosts[2]);
             b->numExHosts = 2;
         }},
        {"the list freed", [](jobStartLog *b, const std::function<void(char **)> &) {
             for (int i = 0; i < b->numExHosts; i++) free(b->execHosts[i]);
             free(b->execHosts);
             b->execHosts = nullptr;
             b->numExHosts = 0;
         }},
        {"the list replaced", [](jobStartLog *b, const std::function<void(char **)> &) {
             for (int i = 0; i < b->numExHosts; i++) free(b->execHosts[i]);
             free(b->execHosts);
             b->execHosts = static_cast<char **>(calloc(2, sizeof(char *)));
             b->execHosts[0] = strdup("x");
             b->execHosts[1] = strdup("y");
             b->numExHosts = 2;
         }},
        {"the list taken", [](jobStartLog *b, const std::function<void(char **)> &) {
             char **hosts = b->execHosts;
             const int n = b->numExHosts;
             b->execHosts = nullptr;
             b->numExHosts = 0;
             for (int i = 0; i < n; i++) EXPECT_EQ(hosts[i][0], "abcd"[i]);
             for (int i = 0; i < n; i++) free(hosts[i]);
             free(hosts);
         }},
    };
    std::string text;
    int job = 1;
    for (size_t i = 0; i < std::size(changes) + 1; i++)
        text += start(job++) + "\n" + kAccept + "\n" + kMsgA + "\n";
    auto formatted = [](eventRec *rec) {
        char *t = nullptr;
        size_t n = 0;
        EXPECT_EQ(eventFormatRecord_(rec, &t, &n), 0);
        std::string out = t != nullptr ? std::string(t, n) : "";
        free(t);
        return out;
    };
    auto fresh = [&](const std::string &line) {
        eventRec rec{};
        EXPECT_EQ(vqb_readeventrecord(line.c_str(), &rec), 0) << line;
        std::string out = formatted(&rec);
        freeLogRec(&rec);
        return out;
    };
    const std::function<void(char **)> takeIt = take;
    for (Reader r : {Rec, Record, Bounded}) {
        Stream s(text, r);
        int line = 0;
        job = 1;
        for (const auto &c : changes) {
            eventRec *rec = s.next(&line);
            ASSERT_NE(rec, nullptr) << r << " " << c.what;
            EXPECT_EQ(formatted(rec), fresh(start(job))) << r << " " << c.what;
            c.change(&rec->eventLog.jobStartLog, takeIt);
            for (const std::string &want : {std::string(kAccept), std::string(kMsgA)}) {
                rec = s.next(&line);
                ASSERT_NE(rec, nullptr) << r << " " << c.what;
                EXPECT_EQ(formatted(rec), fresh(want)) << r << " " << c.what;
            }
            job++;
        }
        eventRec *last = s.next(&line);
        ASSERT_NE(last, nullptr) << r;
        EXPECT_EQ(formatted(last), fresh(start(job))) << r;
    }
    for (size_t i = 0; i < taken.size(); i++) {
        EXPECT_STREQ(taken[i], takenText[i].c_str());
        free(taken[i]);
    }
}

// A caller's own text, list or network put in any one field that the
// release frees is freed by the family's next read, whichever record type
// held it (a leak shows under the address sanitizer), and the records after
// read as always.
TEST(EventStream, CallerPartInAReleasedFieldIsFreedByTheNextRead) {
    const char kStart[] =
        "\"JOB_START\" \"7.0\" 9 21 4 1 1 1.0 2 \"hA\" \"hB\" \"pre\" \"post\" 7 \"grp\" 3 \"info\" 0";
    const char kAtta[] = "\"JOB_ATTA_DATA\" \"9.11\" 3 123 0 1 4 2 \"/tmp/f\"";
    const struct {
        const char *line;
        int type;
        char **(*field)(eventLog *b);  // the text field, else null
        void (*change)(eventLog *b);   // else this change
    } cases[] = {
        {kStart, EVENT_JOB_START, [](eventLog *e) { return &e->jobStartLog.queuePreCmd; }, nullptr},
        {kStart, EVENT_JOB_START, [](eventLog *e) { return &e->jobStartLog.queuePostCmd; }, nullptr},
        {kStart, EVENT_JOB_START, [](eventLog *e) { return &e->jobStartLog.userGroup; }, nullptr},
        {kStart, EVENT_JOB_START, [](eventLog *e) { return &e->jobStartLog.additionalInfo; }, nullptr},
        {kStart, EVENT_JOB_START, [](eventLog *e) { return &e->jobStartLog.effectiveResReq; }, nullptr},
        {kStart, EVENT_JOB_START, [](eventLog *e) { return &e->jobStartLog.srcCluster; }, nullptr},
        {kStart, EVENT_JOB_START, [](eventLog *e) { return &e->jobStartLog.dstCluster; }, nullptr},
        {kStart, EVENT_JOB_START, [](eventLog *e) { return &e->jobStartLog.execHosts[1]; }, nullptr},
        {kStart, EVENT_JOB_START, nullptr,
         [](eventLog *e) {
             jobStartLog &b = e->jobStartLog;
             for (int i = 0; i < b.numExHosts; i++) free(b.execHosts[i]);
             free(b.execHosts);
             b.execHosts = static_cast<char **>(calloc(1, sizeof(char *)));
             b.execHosts[0] = strdup("mine");
             b.numExHosts = 1;
         }},
        {kStart, EVENT_JOB_START, nullptr,
         [](eventLog *e) {
             jobStartLog &b = e->jobStartLog;
             b.networks = static_cast<jobNetwork *>(calloc(1, sizeof(jobNetwork)));
             b.networks[0].networkID = strdup("net");
             b.num_network = 1;
         }},
        {kAccept, EVENT_JOB_ACCEPT, [](eventLog *e) { return &e->jobAcceptLog.cluster; }, nullptr},
        {kAccept, EVENT_JOB_ACCEPT, [](eventLog *e) { return &e->jobAcceptLog.dstCluster; }, nullptr},
        {kMsgA, EVENT_JOB_EXT_MSG, [](eventLog *e) { return &e->jobExternalMsgLog.desc; }, nullptr},
        {kMsgA, EVENT_JOB_EXT_MSG, [](eventLog *e) { return &e->jobExternalMsgLog.fileName; }, nullptr},
        {kAtta, EVENT_JOB_ATTA_DATA, [](eventLog *e) { return &e->jobExternalMsgLog.desc; }, nullptr},
        {kAtta, EVENT_JOB_ATTA_DATA, [](eventLog *e) { return &e->jobExternalMsgLog.fileName; }, nullptr},
    };
    std::string text;
    for (const auto &c : cases) text += std::string(c.line) + "\n" + kSwitch + "\n";
    for (Reader r : {Rec, Record, Bounded}) {
        Stream s(text, r);
        int line = 0;
        for (size_t i = 0; i < std::size(cases); i++) {
            const auto &c = cases[i];
            eventRec *rec = s.next(&line);
            ASSERT_NE(rec, nullptr) << r << " " << i;
            ASSERT_EQ(rec->type, c.type) << r << " " << i;
            if (c.field != nullptr) {
                char **f = c.field(&rec->eventLog);
                free(*f);
                *f = strdup("the caller's own text");
            } else {
                c.change(&rec->eventLog);
            }
            rec = s.next(&line);
            ASSERT_NE(rec, nullptr) << r << " " << i;
            EXPECT_EQ(rec->type, EVENT_LOG_SWITCH) << r << " " << i;
            EXPECT_EQ(rec->eventLog.logSwitchLog.lastJobId, 77) << r << " " << i;
        }
        EXPECT_EQ(s.next(&line), nullptr) << r;
        EXPECT_EQ(vqberrno, VQBE_EOF) << r;
    }
}

// Records that need more texts than the record before held, longer ones,
// more than the reader keeps, then fewer again, read whole one after the
// other by each family.
TEST(EventStream, RecordsOfEverySizeInTurn) {
    auto start = [](int job, int hosts, size_t nameLen) {
        const std::string n = std::to_string(job);
        std::string line = "\"JOB_START\" \"7.0\" 1700000000 " + n + " 4 1 1 1.0 " + std::to_string(hosts);
        for (int h = 0; h < hosts; h++)
            line += " \"" + std::string(nameLen, static_cast<char>('a' + h % 26)) + std::to_string(h) + "\"";
        return line + " \"" + std::string(nameLen, 'p') + "\" \"post" + n + "\" 7 \"g\" 3 \"\" 0";
    };
    const struct {
        int hosts;
        size_t nameLen;
    } sizes[] = {{1, 1},   {4, 8}, {60, 4},  {2, 40}, {30, 300}, {5, 1},
                 {70, 20}, {1, 0}, {3, 600}, {4, 8},  {1, 1}};
    std::vector<std::string> lines;
    std::string text;
    int job = 1;
    for (const auto &z : sizes) {
        lines.push_back(start(job++, z.hosts, z.nameLen));
        text += lines.back() + "\n" + kMsgA + "\n";
    }
    auto formatted = [](eventRec *rec) {
        char *t = nullptr;
        size_t n = 0;
        EXPECT_EQ(eventFormatRecord_(rec, &t, &n), 0);
        std::string out = t != nullptr ? std::string(t, n) : "";
        free(t);
        return out;
    };
    auto fresh = [&](const std::string &line) {
        eventRec rec{};
        EXPECT_EQ(vqb_readeventrecord(line.c_str(), &rec), 0) << line;
        std::string out = formatted(&rec);
        freeLogRec(&rec);
        return out;
    };
    for (Reader r : {Rec, Record, Bounded}) {
        Stream s(text, r);
        int line = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            eventRec *rec = s.next(&line);
            ASSERT_NE(rec, nullptr) << r << " " << i;
            EXPECT_EQ(formatted(rec), fresh(lines[i])) << r << " " << i;
            rec = s.next(&line);
            ASSERT_NE(rec, nullptr) << r << " " << i;
            EXPECT_STREQ(rec->eventLog.jobExternalMsgLog.desc, "first") << r << " " << i;
        }
        EXPECT_EQ(s.next(&line), nullptr);
        EXPECT_EQ(vqberrno, VQBE_EOF);
    }
}

TEST(EventStream, CopyingReader) {
    File f(std::string(kAccept) + "\n" + kSwitch + "\n" + kMsgA + "\n");
    int n = 0;
    eventRec *own = vqb_geteventrec2(f.fp, &n);
    ASSERT_NE(own, nullptr);
    eventRec *again = vqb_geteventrec2(f.fp, &n);  // LOG_SWITCH is not copied
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(vqberrno, 52);
    // The copy outlives the family's record.
    EXPECT_EQ(own->type, 23);
    EXPECT_STREQ(own->eventLog.jobAcceptLog.cluster, "cA");
    EXPECT_STREQ(own->eventLog.jobAcceptLog.dstCluster, "cB");
    eventRec *msg = vqb_geteventrec2(f.fp, &n);
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg->eventLog.jobExternalMsgLog.desc, "first");
    for (eventRec *r : {own, msg}) {
        freeLogRec(r);
        free(r);
    }
}

TEST(EventStream, RecordOfOneLine) {
    struct {
        const char *line;
        int rc;
        int err;
    } cases[] = {
        {"#\"LOG_SWITCH\" \"10.1\" 3 77", -1, 46},
        {"#", -1, 46},
        {kSwitch, 0, 0},
        {"\"LOG_SWITCH\" \"10.1\" 3", -1, 46},
        {"\"NOPE\" \"1\" 3", -1, 45},
        {kAccept, 0, 0},
    };
    for (const auto &c : cases) {
        eventRec rec{};
        vqberrno = 99;
        EXPECT_EQ(vqb_geteventrecbyline(c.line, &rec), c.rc) << c.line;
        EXPECT_EQ(vqberrno, c.err) << c.line;
        if (c.rc == 0) {
            EXPECT_GT(rec.type, 0) << c.line;
        }
    }
    // The TIME is read before the VERSION is judged: a VERSION of 0 leaves
    // the NAME and TIME as the description; a bad TIME leaves none.
    eventRec one{};
    EXPECT_EQ(vqb_readeventrecord("\"LOG_SWITCH\" \"0\" 3 77", &one), -1);
    EXPECT_EQ(vqberrno, 46);
    EXPECT_STREQ(vqbEventErrMsg, "LOG_SWITCH 3");
    one = eventRec{};
    EXPECT_EQ(vqb_readeventrecord("\"LOG_SWITCH\" \"0\" x 77", &one), -1);
    EXPECT_EQ(vqberrno, 46);
    EXPECT_STREQ(vqbEventErrMsg, "");

    eventRec rec{};
    vqberrno = 99;
    EXPECT_EQ(vqb_geteventrecbyline(nullptr, &rec), -1);
    EXPECT_EQ(vqberrno, 99);
    // The body's strings are the family's until its next call.
    ASSERT_EQ(vqb_geteventrecbyline(kAccept, &rec), 0);
    EXPECT_STREQ(rec.eventLog.jobAcceptLog.cluster, "cA");
    EXPECT_EQ(rec.eventLog.jobAcceptLog.remoteJid, 17179869307LL);
    EXPECT_EQ(rec.eventLog.jobAcceptLog.dstJobId, 17179869308LL);
}

const char kJobNew[] =
    "\"JOB_NEW\" \"2.1\" 1700000000 123 1000 0 1 1700000000 0 0 0 0 0 \"alice\" -1 -1 -1 -1 -1 -1 -1 -1 -1 "
    "-1 -1 \"\" 1.00 18 \"normal\" \"\" \"hostX\" \"/home/alice\" \"\" \"\" \"\" \"\" \"/home/alice\" "
    "\"/tmp/j\" 0 \"\" \"\" \"job1\" \"sleep 10\" 0";

struct AcceptCase {
    const char *line;
    const char *cluster;
    int32_t idx, jobRmtAttr;
    const char *dstCluster;
    int64_t dstJobId;
};

struct Refused {
    const char *line;
    int err;
    const char *errMsg;  // vqbEventErrMsg after the failure
};

TEST(EventStream, SubmissionOrAcceptanceFromString) {
    const AcceptCase accepted[] = {
        {kAccept, "cA", 4, 8, "cB", 17179869308LL},
        {"\"JOB_ACCEPT\" \"3.0\" 5 12 34 \"c\"", "c", 0, 0, "", 0},
        {"\"JOB_ACCEPT\" \"3.1\" 5 12 34 \"c\" 7", "c", 7, 0, "", 0},
        {"\"JOB_ACCEPT\" \"5.0\" 5 12 34 \"c\" 7 9", "c", 7, 9, "", 0},
    };
    for (const AcceptCase &c : accepted) {
        eventRec *r = vqb_getnewjob_from_string(c.line);
        ASSERT_NE(r, nullptr) << c.line;
        const jobAcceptLog &b = r->eventLog.jobAcceptLog;
        EXPECT_EQ(r->type, 23);
        EXPECT_EQ(b.jobId, 12);
        EXPECT_STREQ(b.cluster, c.cluster) << c.line;
        EXPECT_EQ(b.idx, c.idx) << c.line;
        EXPECT_EQ(b.jobRmtAttr, c.jobRmtAttr) << c.line;
        EXPECT_STREQ(b.dstCluster, c.dstCluster) << c.line;
        EXPECT_EQ(b.dstJobId, c.dstJobId) << c.line;
    }

    const std::string name60 = "\"" + std::string(60, 'N') + "\" \"1\" 1";
    const Refused refused[] = {
        {"\"JOB_ACCEPT\" \"9.1\" 5 12", 46, "JOB_ACCEPT 5 offset[22:2]: jobId remoteJid"},
        {"\"JOB_ACCEPT\" \"9.1\" 5 12 34", 46, "JOB_ACCEPT 5 offset[26:1]: cluster"},
        {"\"JOB_ACCEPT\" \"9.1\" 5 12 34 c", 46, "JOB_ACCEPT 5 offset[28:1]: cluster"},
        {"\"JOB_ACCEPT\" \"9.1\" 5 12 34 \"c\" x", 46, "JOB_ACCEPT 5 offset[32:1]: idx"},
        {"\"JOB_ACCEPT\" \"9.1\" 5 12 34 \"c\" 1 x", 46, "JOB_ACCEPT 5 offset[34:1]: jobRmtAttr"},
        {"\"JOB_ACCEPT\" \"9.1\" 5 12 34 \"c\" 1 2", 46, "JOB_ACCEPT 5 offset[34:1]: dstCluster"},
        {"\"JOB_ACCEPT\" \"9.1\" 5 12 34 \"c\" 1 2 \"d\"", 46, "JOB_ACCEPT 5 offset[39:1] dstJobId"},
        {"\"JOB_NEW\" \"10.1\" 5 1 2 3", 46,
         "JOB_NEW 5 offset[20:4]: First 10 fields: jobId userId options numProcessors subTime beginTime "
         "termTime sigValue chkpntPeriod restartPid"},
        // The head.
        {"", 46, ""},
        {"\"JOB_NEW\"", 46, ""},
        {name60.c_str(), 46, ""},
        {"\"JOB_NEW\" \"123456789012\" 1", 46, ""},
        {"\"JOB_NEW\" \"0\" 1", 46, "bad eventVersion"},
        {"\"JOB_NEW\" \"9.11\"", 46, "bad eventTimeStamp"},
        {"\"JOB_NEW\" \"9.11\" x", 46, "bad eventTimeStamp"},
        {"\"NOT_A_RECORD\" \"9.11\" 4", 45, "NOT_A_RECORD 4"},
    };
    for (const Refused &c : refused) {
        EXPECT_EQ(vqb_getnewjob_from_string(c.line), nullptr) << c.line;
        EXPECT_EQ(vqberrno, c.err) << c.line;
        EXPECT_STREQ(vqbEventErrMsg, c.errMsg) << c.line;
    }

    eventRec *r = vqb_getnewjob_from_string(kJobNew);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 1);
    EXPECT_EQ(r->eventTime, 1700000000);
    EXPECT_EQ(r->eventLog.jobNewLog.jobId, 123);
    EXPECT_STREQ(r->eventLog.jobNewLog.queue, "normal");
    EXPECT_STREQ(r->eventLog.jobNewLog.command, "sleep 10");
    EXPECT_STREQ(r->eventLog.jobNewLog.subcwd, "/home/alice");

    // Only submissions and acceptances: a modification is refused with the
    // error number as it was.
    std::string modify = kJobNew;
    modify.replace(1, 7, "JOB_MODIFY");
    vqberrno = 7;
    EXPECT_EQ(vqb_getnewjob_from_string(modify.c_str()), nullptr);
    EXPECT_EQ(vqberrno, 7);
    // The head was read: its description is the record's NAME and TIME.
    EXPECT_STREQ(vqbEventErrMsg, "JOB_MODIFY 1700000000");
}

}  // namespace
