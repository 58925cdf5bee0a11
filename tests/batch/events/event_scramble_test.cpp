// Scrambled event lines: the scrambler's arithmetic from hand-worked
// vectors, every written body through a scrambled line and back, the plain
// copy of the last line, and the refusals of the line reader.
#include "batch/events/event_scramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "batch/events/event_job_walk.h"
#include "batch/events/event_release.h"
#include "batch/events/event_writer.h"
#include "tests/batch/events/newest_lines.h"
#include "tests/batch/events/parsed_line.h"
#include "tests/support/log_record.h"
#include "base/runtime/log_mask.h"

namespace {

std::string capture(eventRec *rec, int (*write)(FILE *, eventRec *), int *rc) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&buf, &size);
    *rc = write(fp, rec);
    fclose(fp);
    std::string out(buf, size);
    free(buf);
    return out;
}

TEST(Scrambler, Arithmetic) {
    // (k << 8) in 32 bits, remainder by 94 with the dividend's sign, made
    // positive: 1 gives 256 % 94 = 68; 1700000000 << 8 wraps to
    // -1224736768, whose remainder is -86.
    EXPECT_EQ(eventScrambleShift_(0), 0);
    EXPECT_EQ(eventScrambleShift_(1), 68);
    EXPECT_EQ(eventScrambleShift_(1700000000), 86);
    // 'A' + 0 = 'A'; 'B' + 'A' - 32 = 'c'; then one more each.
    char ab[] = "AB";
    ASSERT_EQ(encryptRecord(ab, 0), 1);
    EXPECT_STREQ(ab, "Bd");
    ASSERT_EQ(decryptRecord(ab, 0, 2), 1);
    EXPECT_STREQ(ab, "AB");
    char odd[] = " }~";
    encryptRecord(odd, 1700000000);
    EXPECT_EQ(strchr(odd, ' '), nullptr);
    decryptRecord(odd, 1700000000, 3);
    EXPECT_STREQ(odd, " } ");
    char empty[] = "";
    EXPECT_EQ(encryptRecord(empty, 1), -1);
    EXPECT_EQ(encryptRecord(nullptr, 1), -1);
    EXPECT_EQ(decryptRecord(nullptr, 1, 1), -1);
}

// Every body the writer knows goes out scrambled and comes back: the head
// through decryptLine, the body through readEventRecord, and the plain
// writer then writes the original line again.
TEST(Scrambler, EveryBodyRoundTrips) {
    for (const std::string &line : evtest::newestLines()) {
        evtest::Parsed p(line);
        ASSERT_EQ(p.rc, 0) << line;
        int rc = 0;
        std::string out = capture(&p.rec, vqb_puteventrec_encrypt, &rc);
        if (p.rec.type == EVENT_HGHOST_CTRL) {  // not written scrambled
            EXPECT_EQ(rc, -1) << line;
            EXPECT_EQ(vqberrno, 45);
            EXPECT_EQ(out, "");
            continue;
        }
        ASSERT_EQ(rc, 0) << line;
        ASSERT_EQ(out[0], '_') << out;
        ASSERT_EQ(out.back(), '\n');
        EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 1) << out;
        ASSERT_NE(evlogdEventBuf, nullptr);
        EXPECT_EQ(std::string(evlogdEventBuf), line);

        std::string text = out.substr(0, out.size() - 1);
        char *pos = text.data();
        eventRec back{};
        ASSERT_EQ(decryptLine(&pos, &back), 1) << line;
        EXPECT_STREQ(back.version, "9.11");
        EXPECT_EQ(back.eventTime, 1700000000);
        EXPECT_EQ(back.type, p.rec.type);
        vqberrno = 0;
        ASSERT_EQ(readEventRecord(pos, &back), 0) << line << " " << vqbEventErrMsg;
        int rc2 = 0;
        EXPECT_EQ(capture(&back, vqb_puteventrec, &rc2), line + "\n");
        freeLogRec(&back);
    }
}

TEST(Scrambler, WriterRefusalsAndPlainCopy) {
    eventRec rec{};
    strcpy(rec.version, "9.11");
    rec.eventTime = 1700000000;
    for (int type : {51, 53, 74, 31, 0}) {
        rec.type = type;
        int rc = 0;
        EXPECT_EQ(capture(&rec, vqb_puteventrec_encrypt, &rc), "") << type;
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(vqberrno, 45) << type;
    }
    // The plain writer ends a LOG_SWITCH body with a blank; the plain copy
    // of the scrambled line has none.
    rec.type = EVENT_LOG_SWITCH;
    rec.eventLog.logSwitchLog.lastJobId = 77;
    int rc = 0;
    capture(&rec, vqb_puteventrec_encrypt, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_STREQ(evlogdEventBuf, "\"LOG_SWITCH\" \"9.11\" 1700000000 77");
}

// Texts above 127 can scramble into a line end, a tab, NUL or a blank:
// such a record is refused with 54 and nothing written, and written plain
// instead it reads back; every record is one line the walk reads. A "~"
// scrambles like a blank and comes back as one: a record of printable
// characters with "~" is always written scrambled.
TEST(Scrambler, TextsAboveAsciiAreWrittenOneLineOrRefused) {
    struct Text {
        const char *msg;
        bool printable;  // blank to "~" only: never refused
    } const texts[] = {
        {"München 14", false},  {"naïve café", false},
        {"Größe ±5 µs", false}, {"日本語のメッセージ", false},
        {"Ωmega → ∞", false},   {"\xff\xfe\x80\x81", false},
        {"plain ascii", true},  {"cd ~/src && make", true},
        {"~/out", true},        {"~}~", true},
        {"café ~/x", false},
    };
    const int numTexts = sizeof texts / sizeof texts[0];
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    std::vector<std::string> sent;
    int refused = 0, scrambled = 0;
    for (int i = 0; i < 200; i++) {
        const Text &t = texts[i % numTexts];
        std::string msg = std::string(t.msg) + " " + std::to_string(i);
        char src[] = "s", dest[] = "d";
        eventRec rec{};
        strcpy(rec.version, "9.11");
        rec.type = EVENT_JOB_MSG;
        rec.eventTime = 1700000000 + i * 37;
        rec.eventLog.jobMsgLog = {100, 7, i, 1, src, dest, msg.data(), 0};
        const long before = ftell(fp);
        if (vqb_puteventrec_encrypt(fp, &rec) == 0) {
            scrambled++;
            EXPECT_NE(std::string(evlogdEventBuf).find(msg), std::string::npos);  // the plain copy keeps "~"
            std::replace(msg.begin(), msg.end(), '~', ' ');
        } else {
            EXPECT_FALSE(t.printable) << msg;
            EXPECT_EQ(vqberrno, 54) << msg;
            EXPECT_EQ(ftell(fp), before) << msg;  // nothing written
            refused++;
            ASSERT_EQ(vqb_puteventrec(fp, &rec), 0);
        }
        sent.push_back(msg);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(scrambled, 0);
    rewind(fp);
    std::vector<std::string> got;
    int lines = 0;
    for (int c; (c = fgetc(fp)) != EOF;) lines += c == '\n';
    EXPECT_EQ(lines, 200);
    rewind(fp);
    int lineNum = 0;
    while (eventRec *rec = vqbGetNextJobRecFromFile(fp, &lineNum, 0, nullptr, nullptr, nullptr, nullptr))
        got.push_back(rec->eventLog.jobMsgLog.msg);
    EXPECT_EQ(vqberrno, 47) << vqbEventErrMsg;
    EXPECT_EQ(got, sent);
    fclose(fp);
}

// Records with "~" in their quoted texts go out scrambled and the walk
// reads them back with each "~" a blank, all else as written; the plain
// copy keeps the "~". A "~" in an unquoted word (a host of the usage list)
// would come back as two words: that record is refused, nothing written,
// and written plain it reads back whole.
TEST(Scrambler, TildesComeBackAsBlanksThroughTheWalk) {
    const std::string h = " \"9.11\" 1700000000";
    const std::string lines[] = {
        "\"JOB_MSG\"" + h + " 1001 4321 5 1 \"from\" \"to\" \"cd ~/src && make\" 3",
        "\"JOB_MSG\"" + h + " 1001 4321 6 1 \"~\" \"to\" \"~\" 3",
        "\"JOB_MSG\"" + h + " 1001 4321 7 1 \"from\" \"to\" \"a \"\"~}\"\" ~~\" 3",
        "\"JOB_EXECUTE\"" + h +
            " 4321 1001 555 \"~/w\" \"~\" \"user1\" 556 3 \"info\" 3600 \"mem=10\" 2 100 \"src\""
            " 4294967297 \"dst\" 8589934593 \"~/out\" 9",
    };
    std::string unquoted;
    for (const std::string &line : evtest::newestLines())
        if (line.rfind("\"JOB_STATUS\"", 0) == 0) unquoted = line;
    const size_t host = unquoted.find(" hostA ");
    ASSERT_NE(host, std::string::npos);
    unquoted.replace(host, 7, " host~A ");
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    for (const std::string &line : lines) {
        evtest::Parsed p(line);
        ASSERT_EQ(p.rc, 0) << line;
        ASSERT_EQ(vqb_puteventrec_encrypt(fp, &p.rec), 0) << line << " " << vqberrno;
        EXPECT_EQ(std::string(evlogdEventBuf), line);
    }
    {
        evtest::Parsed p(unquoted);
        ASSERT_EQ(p.rc, 0) << unquoted;
        const long before = ftell(fp);
        EXPECT_EQ(vqb_puteventrec_encrypt(fp, &p.rec), -1);
        EXPECT_EQ(vqberrno, 54);
        EXPECT_EQ(ftell(fp), before);
        ASSERT_EQ(vqb_puteventrec(fp, &p.rec), 0);
    }
    rewind(fp);
    int lineNum = 0;
    for (const std::string &line : lines) {
        eventRec *rec = vqbGetNextJobRecFromFile(fp, &lineNum, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(rec, nullptr) << line << " " << vqberrno << " " << vqbEventErrMsg;
        std::string blanked = line;
        std::replace(blanked.begin(), blanked.end(), '~', ' ');
        int rc = 0;
        EXPECT_EQ(capture(rec, vqb_puteventrec, &rc), blanked + "\n");
    }
    eventRec *rec = vqbGetNextJobRecFromFile(fp, &lineNum, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr) << vqberrno << " " << vqbEventErrMsg;
    int rc = 0;
    EXPECT_EQ(capture(rec, vqb_puteventrec, &rc), unquoted + "\n");
    EXPECT_EQ(vqbGetNextJobRecFromFile(fp, &lineNum, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 47);
    fclose(fp);
}

// A QUEUE_CTRL record whose message is "~}", byte for byte: the head
// "\"9.11\" 1700000000" under the head key, the body
// "\"QUEUE_CTRL\" 2 \"normal\" 0 \"root\" \"~}\"" under its TIME, worked from
// the scrambler's steps.
TEST(Scrambler, TildeFieldWrittenByteForByte) {
    ASSERT_EQ(internalKey, 76543);
    evtest::Parsed p("\"QUEUE_CTRL\" \"9.11\" 1700000000 2 \"normal\" 0 \"root\" \"~}\"");
    ASSERT_EQ(p.rc, 0);
    int rc = 0;
    const std::string out = capture(&p.rec, vqb_puteventrec_encrypt, &rc);
    ASSERT_EQ(rc, 0) << vqberrno;
    EXPECT_EQ(out, R"x(_Un|/@BBSjz,<L\l|. yL#H}D%H|P|~~224$sgV9'))99;/~oeggiihj)x"
                   "\n");
    std::string text = out.substr(0, out.size() - 1);
    char *pos = text.data();
    eventRec back{};
    ASSERT_EQ(decryptLine(&pos, &back), 1);
    ASSERT_EQ(readEventRecord(pos, &back), 0) << vqbEventErrMsg;
    EXPECT_STREQ(back.eventLog.queueCtrlLog.message, " }");
    freeLogRec(&back);
}

TEST(Scrambler, LineRefusals) {
    eventRec rec{};
    strcpy(rec.version, "9.11");
    rec.type = EVENT_JOB_CLEAN;
    rec.eventTime = 1700000000;
    rec.eventLog.jobCleanLog = {4321, 3};
    int rc = 0;
    std::string good = capture(&rec, vqb_puteventrec_encrypt, &rc);
    good.pop_back();
    const std::string head = good.substr(0, good.find(' '));

    // An unknown NAME: the body of a JOB_CLEAN line scrambled under another.
    std::string body = "\"NO_SUCH_EVENT\" 1 2";
    encryptRecord(body.data(), 1700000000);
    struct Case {
        std::string line;
        int err;
    } cases[] = {
        {head + std::string(21 - head.size(), '!') + " x", 46},  // a first word of 21 characters
        {head, 46},                                           // nothing after the head
        {head + " ", 46},
        {"_", 46},
        {head + " " + body, 45},
    };
    for (const Case &c : cases) {
        std::string text = c.line;
        char *pos = text.data();
        eventRec back{};
        EXPECT_EQ(decryptLine(&pos, &back), -1) << c.line;
        EXPECT_EQ(vqberrno, c.err) << c.line;
    }
}

// The timed reader reports its four sums once, when a call finds no line
// at all, and only while timing is on; comment lines at the end leave the
// stream open.
TEST(TimedReader, ReportsAtTheEndWhenTiming) {
    for (int level : {0, 1}) {
        timinglevel = level;
        vqtest::SyslogRecorder log;
        FILE *fp = tmpfile();
        fputs("#0\n\"JOB_CLEAN\" \"9.11\" 1 4321 3\n#\n", fp);
        rewind(fp);
        int lineNum = 0;
        eventRec *rec = vqb_geteventrec_decrypt(fp, &lineNum);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->eventLog.jobCleanLog.idx, 3);
        EXPECT_EQ(vqb_geteventrec_decrypt(fp, &lineNum), nullptr);  // only a comment was left
        EXPECT_EQ(vqberrno, 47);
        EXPECT_FALSE(log.has("getNextLine_ time"));
        EXPECT_EQ(vqb_geteventrec_decrypt(fp, &lineNum), nullptr);  // no line at all
        EXPECT_EQ(log.has("vqb_geteventrec_decrypt(): readEvent time u "), level == 1) << level;
        EXPECT_EQ(log.has("vqb_geteventrec_decrypt(): getNextLine_ time u "), level == 1) << level;
        EXPECT_EQ(lineNum, 3);
        EXPECT_EQ(fclose(fp), 0);  // still open: the caller closes it
    }
    timinglevel = 0;
}

}  // namespace
