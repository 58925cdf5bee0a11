/*
 * Checks how lists of requeue exit values such as "1 2 EXCLUDE(3 4)" are checked and parsed.
 * requeueEValuesCheck yields a result code and a normalised text; requeueEStructParse yields an
 * array of entries closed by {255, 0, 0}. Small wrappers copy these results into C++ values and
 * free the C memory, so that whole results can be compared. Errors show up in vqberrno, on stderr
 * or in the recorded syslog, depending on the kind of caller passed in.
 */
#include "batch/jobmsg/requeue_values.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace {

// Largest 32-bit int, the value an "all" entry carries in the parsed array. "all ~0" uses the next
// one down, 2147483646, because minus zero would equal plain 0.
const int kAll = 2147483647;

struct Entry {
    int kind, value, inUse;
    bool operator==(const Entry &o) const { return kind == o.kind && value == o.value && inUse == o.inUse; }
};

// rc counts the closing {255, 0, 0} entry too, so "1 2 EXCLUDE(3 4)" gives 5, not 4. On failure rc
// is -1, the loop body never runs and the result is empty.
std::vector<Entry> parse(const char *list, int kind, int *rc, int *skipped = nullptr) {
    requeueEStruct *ent = nullptr;
    *rc = requeueEStructParse(&ent, list, skipped, kind);
    std::vector<Entry> out;
    for (int i = 0; i < *rc; i++) out.push_back({ent[i].type, ent[i].value, ent[i].inUse});
    free(ent);
    return out;
}

// Logged check messages, by their catalogue index (7300 + index).
std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const std::string &line : vqtest::syslogSent()) out.push_back(line);
    return out;
}

bool loggedWith(const std::string &part) {
    for (const std::string &line : vqtest::syslogSent()) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

class Requeue : public ::testing::Test {
protected:
    void SetUp() override {
        vqberrno = 0;
    }
    vqtest::SyslogRecorder log_;

    // The check of a list: its result code and normalised text ("(unset)").
    static std::pair<int, std::string> check(const char *list, int kind) {
        char *text = nullptr;
        int rc = requeueEValuesCheck(&text, list, "vqb.queues", "normal", 12, kind);
        std::string s = text ? text : "(unset)";
        free(text);
        return {rc, s};
    }
};

TEST_F(Requeue, NormalisedTextsOfEveryCallerKind) {
    const struct {
        const char *list;
        int kind;
        int rc;
        const char *text;
    } cases[] = {
        {"all", 0, 0, "all"},
        {"all", 2, 0, "all"},
        {"1 2 EXCLUDE(3 4)", 0, 0, "1 2 EXCLUDE( 3 4 )"},
        {"1 2 EXCLUDE(3 4)", 2, 0, "1 2 EXCLUDE( 3 4 )"},
        {"all ~5", 1, 0, "all ~5"},
        {"EXCLUDE(all ~5)", 0, 0, "EXCLUDE( all ~5 )"},
        {"EXCLUDE(all) 5", 2, 0, "EXCLUDE( all ) 5"},
        {"all ~0", 2, 0, "all ~0"},
        {"all ~0", 3, -1, "all"},  // 0 is refused in the parameters file
        {"0 0", 0, 0, "0 0"},
        {"007 +7", 0, -1, "007"},
        {"exclude(5)", 0, 0, "exclude( 5 )"},
        {"all 5", 0, -1, "all"},
        {"EXCLUDE(all 5)", 0, -1, "EXCLUDE( all )"},
        {"all all", 0, -1, "all"},
        {"5 5", 0, -1, "5"},
        {"~5", 0, -1, "(unset)"},
        {"256", 0, -1, "(unset)"},
        {"-1", 1, -1, "(unset)"},
        {"ALL", 0, -1, "(unset)"},
        {"abc", 0, -1, "(unset)"},
        {"all ~99", 3, -1, "all"},
        {"EXCLUDE(1)", 3, -1, "1"},
        {"all 7", 3, -1, "all"},
        {"~7", 3, -1, "(unset)"},
        {"", 3, -1, "(unset)"},
    };
    // A failing list can still yield text: for these kinds the checker drops the bad word and goes
    // on, so "EXCLUDE(all 5)" loses only the 5 and keeps its closing bracket.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.list) + " kind " + std::to_string(c.kind));
        // Reset for each row, or the 98 left by one failing row would satisfy the check of a later
        // one.
        vqberrno = 0;
        auto [rc, text] = check(c.list, c.kind);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(text, c.text);
        if (rc == -1) {
            EXPECT_EQ(vqberrno, 98);
        }
    }
}

TEST_F(Requeue, SubmissionStopsAtTheFirstBadWordWithItsNumber) {
    const struct {
        const char *list;
        int error;
        const char *stderrText;
    } cases[] = {
        {"~5", 302, "~5: "},           {"all 5", 301, "5: "},         {"all all", 300, "all: "},
        {"5 5", 300, "5: "},           {"256", 299, "256: "},         {"ALL", 299, "ALL: "},
        {"EXCLUDE (5)", 333, "EXCLUDE: "}, {"", 303, ": "},           {"1 ~x", 299, "~x: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        vqtest::CaptureFd err(2);
        char *text = nullptr;
        // Submission hands back no partial text: "1 ~x" has a good first word, yet text stays
        // null.
        EXPECT_EQ(requeueEValuesCheck(&text, c.list, nullptr, nullptr, 0, REQUEUE_KIND_SUBMIT), -1);
        EXPECT_EQ(vqberrno, c.error);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(err.text(), c.stderrText);
    }
    EXPECT_TRUE(vqtest::syslogSent().empty());  // submission logs nothing
}

TEST_F(Requeue, QueueMessagesNameFileLineWordAndQueue) {
    check("~5", REQUEUE_KIND_QUEUE);
    EXPECT_TRUE(loggedWith("requeueEValuesCheck: File vqb.queues in section Queue ending at line 12: requeue exit "
                           "value <~5> for queue <normal> without \"all\"; ignoring"));
    // A second message follows because dropping ~5 left the list without a valid value.
    EXPECT_TRUE(loggedWith("requeueEValuesCheck: File vqb.queues in section Queue ending at line 12: No valid "
                           "requeue exit values <~5> for queue <normal>; ignoring"));
}

TEST_F(Requeue, ProfileAndParameterMessagesUseTheirOwnOrder) {
    check("5 5", REQUEUE_KIND_APP);
    EXPECT_TRUE(loggedWith("requeueEValuesCheck: REQUEUE_EXIT_VALUES <5> of application profile <normal> in "
                           "<vqb.queues> is repeated; ignoring"));
    vqtest::syslogSent().clear();
    check("EXCLUDE(1)", REQUEUE_KIND_PREEXEC);
    // EXCLUDE is no keyword for this kind: the list falls into the words "EXCLUDE(", "1" and ")",
    // and the two that are not numbers are refused one by one.
    EXPECT_TRUE(loggedWith("requeueEValuesCheck: File vqb.queues in the Parameters section ending at line 12: "
                           "Requeue exit value <EXCLUDE(> must be an integer between 1-98 or 100-255; ignoring"));
    EXPECT_TRUE(loggedWith("Requeue exit value <)> must be an integer between 1-98 or 100-255; ignoring"));
    vqtest::syslogSent().clear();
    check("~7", REQUEUE_KIND_PREEXEC);
    EXPECT_EQ(messages().size(), 1u);  // message 13, and no "nothing valid" message
}

TEST_F(Requeue, ParseGivesTheEntriesJobSubmissionSends) {
    int rc;
    EXPECT_EQ(parse("all", 2, &rc), (std::vector<Entry>{{0, kAll, 1}, {255, 0, 0}}));
    EXPECT_EQ(parse("1 2 EXCLUDE(3 4)", 0, &rc),
              (std::vector<Entry>{{0, 1, 1}, {0, 2, 1}, {1, 3, 1}, {1, 4, 1}, {255, 0, 0}}));
    EXPECT_EQ(rc, 5);
    // Kind 3 files a plain list under type 1, the type that kinds 0 and 2 give to values inside
    // EXCLUDE( ).
    EXPECT_EQ(parse("all ~5", 3, &rc), (std::vector<Entry>{{1, kAll, 1}, {1, -5, 1}, {255, 0, 0}}));
    EXPECT_EQ(parse("EXCLUDE(all ~5)", 2, &rc), (std::vector<Entry>{{1, kAll, 1}, {1, -5, 1}, {255, 0, 0}}));
    EXPECT_EQ(parse("all ~0", 2, &rc), (std::vector<Entry>{{0, kAll, 1}, {0, 2147483646, 1}, {255, 0, 0}}));
    // An empty list parses to the closing entry alone, although requeueEValuesCheck refuses it.
    EXPECT_EQ(parse("", 2, &rc), (std::vector<Entry>{{255, 0, 0}}));

    // Twenty values make the array grow past its first room.
    std::string many;
    for (int i = 1; i <= 20; i++) many += std::to_string(i) + " ";
    std::vector<Entry> got = parse(many.c_str(), 2, &rc);
    ASSERT_EQ(rc, 21);
    EXPECT_EQ(got[19], (Entry{0, 20, 1}));
    EXPECT_EQ(got[20], (Entry{255, 0, 0}));
}

TEST_F(Requeue, ParseRefusesRepeatsAndBadValues) {
    int rc, skipped = 0;
    parse("0 0", 2, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(vqberrno, 300);
    parse("3 ~300", 2, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(vqberrno, 299);
    // Kind 0 carries on where kind 2 stops. Two words drop out, the second 0 and 256, but skipped
    // ends at 1, so it must not be read as the number of dropped words.
    EXPECT_EQ(parse("0 0 256 7", 0, &rc, &skipped), (std::vector<Entry>{{0, 0, 1}, {0, 7, 1}, {255, 0, 0}}));
    EXPECT_EQ(skipped, 1);
}

TEST_F(Requeue, LongListsAreNeitherCutNorOverrun) {
    // Far more than the 4096 characters and 400 codes a fixed buffer held.
    std::string list = "1";
    for (int i = 0; i < 3000; i++) list += " 0";
    // The list has 1 + 3000 * 2 = 6001 characters and 3001 values. Repeated zeros pass this check
    // and the words are already one space apart, so the text must come back at the same length.
    auto [rc, text] = check(list.c_str(), REQUEUE_KIND_QUEUE);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text.size(), list.size());
}

}  // namespace
