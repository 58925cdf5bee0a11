// Record lines of the cluster control and master daemon records: the head,
// the bodies at the versions where their gates differ, the error texts, and
// the sequential reader's counting of lines.
#include "batch/events/event_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/core/batch_errno.h"
#include "batch/events/event_release.h"
#include "tests/support/test_support.h"

namespace {

struct Case {
    const char *line;
    int err;
    const char *errMsg;  // after a failure; null: not checked
};

TEST(EventRecordLine, HeadAndBodyFailures) {
    const Case cases[] = {
        {"\"QUEUE_CTRL\" \"6.0\" 5 1 \"q\" 0 \"u\" \"\"", 0, nullptr},
        {"\"QUEUE_CTRL\" \"10.1\" 5 x", 46, "QUEUE_CTRL 5 offset[23:1]: opCode"},
        {"\"QUEUE_CTRL\" \"10.1\" 5 1 \"\" 0 \"u\" \"\"", 46, "QUEUE_CTRL 5 offset[25:1]: queue"},
        {"\"QUEUE_CTRL\" \"10.1\" 5 1 \"q\" 0 \"u\"", 46, "QUEUE_CTRL 5 offset[34:1]: message"},
        {"\"HBD_DIE\" \"10.1\" 5", 46, "HBD_DIE 5 offset[19:1]: master"},
        {"\"HBD_DIE\" \"10.1\" 5 \"m\" 3", 46, "HBD_DIE 5 offset[24:2]: numRemoveJobs exitCode"},
        {"\"HBD_START\" \"10.1\" 5 \"m\" \"c\" 1", 46, "HBD_START 5 offset[30:2]: numHosts numQueues"},
        {"\"LOG_SWITCH\" \"10.1\" 5", 46, "LOG_SWITCH 5 offset[22:1]: lastJobId"},
        {"\"NOPE\" \"10.1\" 5", 45, "NOPE 5"},
        // The head's description writes the TIME as "%d" does.
        {"\"NOPE\" \"10.1\" +5", 45, "NOPE 5"},
        {"\"NOPE\" \"10.1\" -0", 45, "NOPE 0"},
        {"\"NOPE\" \"10.1\" 0", 45, "NOPE 0"},
        {"\"NOPE\" \"10.1\" 007", 45, "NOPE 7"},
        {"\"NOPE\" \"10.1\" -012", 45, "NOPE -12"},
        {"\"NOPE\" \"10.1\" -12", 45, "NOPE -12"},
        {"\"NOPE\" \"10.1\" 2147483647", 45, "NOPE 2147483647"},
        {"\"NOPE\" \"10.1\" 2147483648", 45, "NOPE 2147483647"},
        {"\"NOPE\" \"10.1\" 99999999999", 45, "NOPE 2147483647"},
        {"\"NOPE\" \"10.1\" -2147483649", 45, "NOPE -2147483648"},
        {"\"NOPE\" \"10.1\"  \t 9x", 45, "NOPE 9"},
        {"\"NO\"\"PE\" \"10.1\" 5", 45, "NO\"PE 5"},
        {"\"NO\"\"PE\"", 46, "bad eventName"},
        {"\"QUEUE_CTRL\" \"0\" 5 1", 46, "bad eventVersion"},
        // A VERSION that is no number above 0 is refused, not a NaN compared.
        {"\"QUEUE_CTRL\" \"nan\" 5 1 \"q\" 0 \"u\" \"\"", 46, "bad eventVersion"},
        {"\"QUEUE_CTRL\" \"-nan\" 5 1 \"q\" 0 \"u\" \"\"", 46, "bad eventVersion"},
        {"\"QUEUE_CTRL\" \"10.1\" x", 46, "bad eventTimeStamp"},
        {"\"QUEUE_CTRL\"", 46, "bad eventName"},
        {"\"A_NAME_OF_SIXTY_CHARACTERS_XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\" \"1\" 1", 46, "bad eventName"},
        {"", 46, "bad eventName"},
        // Job records whose bodies are read elsewhere keep a zeroed body.
        {"\"JOB_FINISH2\" \"10.1\" 5 1 2 3", 0, nullptr},
        // Submission records are read here.
        {"\"JOB_NEW\" \"10.1\" 5 1 2 3", 46,
         "JOB_NEW 5 offset[20:4]: First 10 fields: jobId userId options numProcessors subTime beginTime "
         "termTime "
         "sigValue chkpntPeriod restartPid"},
    };
    for (const Case &c : cases) {
        eventRec rec{};
        eventParseCtx ctx{};
        ctx.badHeadTexts = 1;
        EXPECT_EQ(parseEventLine_(c.line, &rec, &ctx), c.err) << c.line;
        if (c.errMsg != nullptr) {
            EXPECT_STREQ(ctx.errMsg, c.errMsg) << c.line;
        }
    }
}

TEST(EventRecordLine, VersionGatesAndFields) {
    eventRec rec{};
    eventParseCtx ctx{};
    // VERSION 5.0: no comment is read even when the line has one.
    ASSERT_EQ(parseEventLine_("\"QUEUE_CTRL\" \"5.0\" -1 2 \"a\"\"b\" 7 \"root\" \"m\"", &rec, &ctx), 0);
    EXPECT_EQ(rec.type, EVENT_QUEUE_CTRL);
    EXPECT_EQ(rec.eventTime, -1);
    EXPECT_STREQ(rec.version, "5.0");
    EXPECT_EQ(rec.eventLog.queueCtrlLog.opCode, 2);
    EXPECT_STREQ(rec.eventLog.queueCtrlLog.queue, "a\"b");
    EXPECT_EQ(rec.eventLog.queueCtrlLog.userId, 7);
    EXPECT_STREQ(rec.eventLog.queueCtrlLog.userName, "root");
    EXPECT_STREQ(rec.eventLog.queueCtrlLog.message, "");

    // EVENT_HGHOST_CTRL reads its user id at every version; a host of 255
    // characters fits, 256 do not.
    std::string h255(255, 'h'), h256(256, 'h');
    rec = eventRec{};
    std::string ok = "\"EVENT_HGHOST_CTRL\" \"6.0\" 1 1 \"" + h255 + "\" \"g\" 3 \"u\" \"c\"";
    ASSERT_EQ(parseEventLine_(ok.c_str(), &rec, &ctx), 0);
    EXPECT_EQ(strlen(rec.eventLog.hgHostCtrlLog.host), 255u);
    EXPECT_STREQ(rec.eventLog.hgHostCtrlLog.grpname, "g");
    EXPECT_STREQ(rec.eventLog.hgHostCtrlLog.message, "c");
    rec = eventRec{};
    std::string tooLong = "\"HOST_CTRL\" \"6.0\" 1 1 \"" + h256 + "\" 3 \"u\" \"c\"";
    EXPECT_EQ(parseEventLine_(tooLong.c_str(), &rec, &ctx), 46);

    rec = eventRec{};
    ASSERT_EQ(parseEventLine_("\"HBD_START\" \"10.1\" 9 \"m1\" \"\" 3 2", &rec, &ctx), 0);
    EXPECT_STREQ(rec.eventLog.hbdStartLog.master, "m1");
    EXPECT_STREQ(rec.eventLog.hbdStartLog.cluster, "");
    EXPECT_EQ(rec.eventLog.hbdStartLog.numQueues, 2);
}

TEST(EventRecordReader, CountsLinesAndSkipsComments) {
    vqtest::TempDir dir;
    std::string path = dir.write("ev",
                                 "#c\n"
                                 "\"LOG_SWITCH\" \"10.1\" 1 5 \n"
                                 "#c2\n"
                                 "\t\n"
                                 "\"LOG_SWITCH\" \"10.1\"\t2 6");
    FILE *fp = fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int line = 0;
    eventRec *r = vqb_geteventrecord(fp, &line);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->eventLog.logSwitchLog.lastJobId, 5);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(vqb_geteventrecord(fp, &line), nullptr);  // the blank line
    EXPECT_EQ(vqberrno, 46);
    EXPECT_STREQ(vqbEventErrMsg, "bad eventName");
    r = vqb_geteventrecord(fp, &line);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->eventTime, 2);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(vqb_geteventrecord(fp, &line), nullptr);
    EXPECT_EQ(vqberrno, 47);
    fclose(fp);
}

}  // namespace

namespace {

// One parse context over lines of more VERSION texts than it keeps
// conversions of: each line is read at its own version.
TEST(EventRecordLine, VersionOfEachLineInASharedContext) {
    const char *versions[] = {"5.0", "6.0", "10.1", "5.1", "6", "0", "6.01", "5.0"};
    eventParseCtx shared{};
    shared.badHeadTexts = 1;
    for (int round = 0; round < 3; round++) {
        for (const char *v : versions) {
            std::string line = std::string("\"QUEUE_CTRL\" \"") + v + "\" 5 1 \"q\" 0 \"u\" \"m\"";
            eventRec rec{}, fresh{};
            eventParseCtx own{};
            own.badHeadTexts = 1;
            int want = parseEventLine_(line.c_str(), &fresh, &own);
            EXPECT_EQ(parseEventLine_(line.c_str(), &rec, &shared), want) << v;
            EXPECT_EQ(shared.version, own.version) << v;
            EXPECT_STREQ(shared.errMsg, own.errMsg) << v;
            if (want == 0) {
                EXPECT_STREQ(rec.eventLog.queueCtrlLog.message, fresh.eventLog.queueCtrlLog.message) << v;
            }
        }
    }
}

// One parse context over lines whose heads begin alike: each line reads as
// it does in a context of its own, in every way of telling head failures,
// whatever lines the shared context read before.
TEST(EventRecordLine, HeadsOfEachLineInASharedContext) {
    using namespace std::string_literals;
    const std::string lines[] = {
        "\"LOG_SWITCH\" \"10.1\" 3 77",
        "\"LOG_SWITCH\" \"10.1\"",
        "\"LOG_SWITCH\" \"10.1\" ",
        "\"LOG_SWITCH\" \"10.1\" 3",
        "\"LOG_SWITCH\" \"10.2\" 4 77",
        "\"LOG_SWITCH\" \"0\" 5 77",
        "\"LOG_SWITCH\" \"10.1\"x6 77",
        "\"LOG_SWITCHX\" \"10.1\" 7 77",
        "\"LOG_SWITC\" \"10.1\" 7 77",
        "\"LOG_\"\"SWITCH\" \"10.1\" 8 77",
        "\"LOG_SWITCH\" \"1\"\"0\" 8 77",
        "\"HBD_DIE\" \"10.1\" 9 \"m\" 3 4 \"\"",
        "\"NO_SUCH\" \"10.1\" 10",
        "\"A\" \"1\" 11",
        "\"A\" \"2\" 12",
        "\"A\" \"1\"",
        "\"LOG\0SW\" \"10.1\" 13 77"s,
        "\"LOG\0SX\" \"10.1\" 14 77"s,
        std::string(12, '\0'),
        "\"" + std::string(50, 'N') + "\" \"10.1\" 15",
        "\"" + std::string(50, 'N') + "\" \"10.2\" 16",
        "  \"LOG_SWITCH\" \"10.1\" 17 77",
        "\"LOG_SWITCH\" \"10.1\" 1700000000 77",
        "\"LOG_SWITCH\" \"10.1\" 1700000000 x    ",
        "\"LOG_SWITCH\" \"10.1\" 2147483647 77    ",
        "\"LOG_SWITCH\" \"10.1\" 2147483648 77    ",
        "\"LOG_SWITCH\" \"10.1\" 0700000000 77    ",
        "\"LOG_SWITCH\" \"10.1\" 17000000000 77   ",
        "\"LOG_SWITCH\" \"10.1\" 1700000000",
        // TIMEs whose first eight digits are those of the one before.
        "\"LOG_SWITCH\" \"10.1\" 1700000042 77",
        "\"LOG_SWITCH\" \"10.1\" 17000000421 77",
        "\"LOG_SWITCH\" \"10.1\" 17000000x1 77",
        "\"LOG_SWITCH\" \"10.1\" 170000004 77",
        "\"LOG_SWITCH\" \"10.1\" 1700000099",
        "\"LOG_SWITCH\" \"10.1\" 1700000099x 77",
        "\"LOG_SWITCH\" \"10.1\" 2147483600 77",
        "\"LOG_SWITCH\" \"10.1\" 2147483699 77",
        "\"LOG_SWITCH\" \"10.1\" 9999999900 77",
        "\"LOG_SWITCH\" \"10.1\" 9999999999 77",
        "\"LOG_SWITCH\" \"10.1\" 0999999999 77",
        "\"LOG_SWITCH\" \"10.1\" 0999999998 77",
        "\"LOG_SWITCH\" \"10.1\" -999999999 77",
        "\"LOG_SWITCH\" \"10.1\" -999999998 77",
        "\"LOG_SWITCH\" \"10.1\" +170000004 77",
        "\"NO_SUCH\" \"10.1\" 1700000000 1 2 3 4 5",
        "\"A\" \"1\" 1700000000 1 2 3 4 5",
    };
    for (int mode = 0; mode <= 3; mode++) {
        eventParseCtx shared{};
        shared.badHeadTexts = mode;
        for (int round = 0; round < 2; round++) {
            for (const std::string &line : lines) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ": " + line);
                eventRec rec{}, fresh{};
                eventParseCtx own{};
                own.badHeadTexts = mode;
                const int want = parseEventLineN_(line.data(), line.size(), &fresh, &own, 1);
                EXPECT_EQ(parseEventLineN_(line.data(), line.size(), &rec, &shared, 1), want);
                EXPECT_EQ(rec.type, fresh.type);
                EXPECT_EQ(rec.eventTime, fresh.eventTime);
                EXPECT_STREQ(rec.version, fresh.version);
                EXPECT_STREQ(shared.errMsg, own.errMsg);
                // A line that fails before its VERSION leaves the number
                // of the one before.
                if (own.version != 0.0f) {
                    EXPECT_EQ(shared.version, own.version);
                }
                if (want == 0) {
                    EXPECT_EQ(shared.bodyStart - line.data(), own.bodyStart - line.data());
                }
                freeLogRec(&rec);
                freeLogRec(&fresh);
            }
        }
    }
}

}  // namespace

namespace {

// A line read from a file has tab to carriage return turned into blanks and
// its trailing blanks cut, whatever its length and wherever these bytes
// stand (the bytes next to them, 8 and 14, and bytes above 0x7F stay); a
// line copied from a stream has the same bytes turned into blanks, and
// nothing past it is written.
TEST(EventRecordLine, NormalisedAtEveryLengthAndPlace) {
    const char specials[] = {'\t', '\n',   '\v',   '\f',   '\r',   ' ',    8,      14,
                             '"',  '\x80', '\x89', '\x8d', '\x8e', '\xf7', '\xff', '\x7f'};
    for (size_t len = 0; len <= 50; len++) {
        for (size_t at = 0; at < len; at++) {
            for (char special : specials) {
                std::string line(len, 'x');
                for (size_t i = 0; i < len; i++) line[i] = static_cast<char>('a' + (i * 7) % 26);
                line[at] = special;
                if (len > 1) line[len - 1] = '\n';
                std::string want = line;
                for (char &ch : want)
                    if (ch >= '\t' && ch <= '\r') ch = ' ';
                while (!want.empty() && want.back() == ' ') want.pop_back();
                std::string copied(len + 1, '#');
                eventBlankCopy_(copied.data(), line.data(), len);
                std::string blanked = line;
                for (char &ch : blanked)
                    if (ch >= '\t' && ch <= '\r') ch = ' ';
                EXPECT_EQ(copied, blanked + '#') << len << " " << at << " " << static_cast<int>(special);
                std::string buf = line + '#';  // one byte for the terminator
                size_t got = normalizeEventLine_(buf.data(), len);
                ASSERT_EQ(got, want.size()) << len << " " << at << " " << static_cast<int>(special);
                EXPECT_EQ(buf.substr(0, got), want) << len << " " << at;
                EXPECT_EQ(buf[got], '\0') << len << " " << at;
            }
        }
    }
}

}  // namespace
