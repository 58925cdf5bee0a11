#include "batch/extras/affinity_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "batch/extras/affinity_copy.h"
#include "tests/support/log_record.h"

namespace {

struct TreeFree {
    void operator()(AffinityJobData *t) const {
        freeupAffinityJobData(t);
        free(t);
    }
};
using Tree = std::unique_ptr<AffinityJobData, TreeFree>;

// Parses a copy of `text`, checking the copy is unchanged afterwards.
Tree parse(const std::string &text) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    Tree t(parseAffinityAllocField(buf.data()));
    EXPECT_EQ(std::string(buf.data()), text);
    EXPECT_EQ(buf.size(), text.size() + 1);
    return t;
}

std::string print(const AffinityJobData *t) {
    char *s = convertAffinityAlloc2Str(t);
    EXPECT_NE(s, nullptr);
    std::string out = s != nullptr ? s : "";
    free(s);
    return out;
}

const char kExample[] = "{c;1;[512.00;hostA(0;/0/0/0,/0/0/1:c:o:1;)(-1;/0/1/0:c:o:1;)]}{}";

TEST(AffinityString, ExampleTree) {
    Tree t = parse(kExample);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->numResReq, 2);
    EXPECT_EQ(t->resReqs[1], nullptr);
    const AffinityResReqData *e = t->resReqs[0];
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->level, 4);
    EXPECT_EQ(e->memPolicy, 1);
    ASSERT_EQ(e->numHosts, 1);
    const AffinityHostData &h = e->hosts[0];
    EXPECT_STREQ(h.hostName, "hostA");
    EXPECT_EQ(h.hostRef, nullptr);
    EXPECT_FLOAT_EQ(h.memSize, 512.0f);
    ASSERT_EQ(h.numTasks, 2);
    const std::vector<std::vector<std::vector<int>>> pus = {{{0, 0, 0}, {0, 0, 1}}, {{0, 1, 0}}};
    const int numa[] = {0, -1};
    for (int i = 0; i < 2; i++) {
        const AffinityTaskData &task = h.tasks[i];
        EXPECT_EQ(task.numaId, numa[i]);
        EXPECT_EQ(task.auxCount, 0);
        EXPECT_EQ(task.auxData, nullptr);
        ASSERT_EQ(task.numSubtasks, 1);
        const AffinitySubtaskData &sub = task.subtasks[0];
        EXPECT_EQ(sub.puType, 4);
        EXPECT_EQ(sub.exclType, 0);
        EXPECT_EQ(sub.count, 1);
        ASSERT_EQ(sub.numPUs, static_cast<int>(pus[i].size()));
        for (int p = 0; p < sub.numPUs; p++) {
            ASSERT_EQ(sub.pus[p].numIds, 3);
            for (int d = 0; d < 3; d++) EXPECT_EQ(sub.pus[p].ids[d], pus[i][p][d]) << i << p << d;
        }
    }
    EXPECT_EQ(print(t.get()), kExample);
    EXPECT_EQ(std::string(kExample).size(), 64u);
}

// Texts that parse, with the text they print back as.
TEST(AffinityString, ParsePrintTable) {
    const struct {
        const char *in;
        const char *out;
        int entries;
    } cases[] = {
        {"{}", "{}", 1},
        {"{}{}", "{}{}", 2},
        {"x{}y", "{}", 1},
        {"{t;2;[1;h(0;/70000:t:c:3;)]}", "{t;2;[1.00;h(0;/4464:t:c:3;)]}", 1},
        {"{s;0;[12.345;h(3;/-1:n:s:0;/2:c:t:5;)]}", "{s;0;[12.35;h(3;/65535:n:s:0;/2:c:t:5;)]}", 1},
        {"{o;0;[512;(0;/0:c:o:1;)]}", "{o;0;[512.00;(0;/0:c:o:1;)]}", 1},
        {"{n;2;[1.00;a(0;/1:c:n;)]}", "{n;2;[1.00;a(0;/1:c:n:0;)]}", 1},
        {"{}{}{}{}{}{c;1;[1.00;h(0;/0:c:o:1;)]}", "{}{}{}{}{}{c;1;[1.00;h(0;/0:c:o:1;)]}", 6},
    };
    for (const auto &c : cases) {
        Tree t = parse(c.in);
        ASSERT_NE(t, nullptr) << c.in;
        EXPECT_EQ(t->numResReq, c.entries) << c.in;
        std::string printed = print(t.get());
        EXPECT_EQ(printed, c.out) << c.in;
        Tree again = parse(printed);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(print(again.get()), printed);
    }
}

TEST(AffinityString, SeventeenHosts) {
    std::string text = "{c;1;";
    for (int i = 0; i < 17; i++)
        text += "[1.00;h" + std::to_string(i) + "(0;/" + std::to_string(i) + ":c:o:1;)]";
    text += "}";
    Tree t = parse(text);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->resReqs[0]->numHosts, 17);
    EXPECT_STREQ(t->resReqs[0]->hosts[16].hostName, "h16");
    EXPECT_EQ(print(t.get()), text);
}

TEST(AffinityString, EmptyTreePrintsEmpty) {
    AffinityJobData t{};
    EXPECT_EQ(print(&t), "");
}

// Failing texts: the level's message, then 6147 from the whole-text routine
// (except where the whole text fails), and the input unchanged.
TEST(AffinityString, Failures) {
    const struct {
        const char *in;
        const char *first;  // null: no message of the level's own
        bool group;         // followed by the failing-group message
    } cases[] = {
        {"{c;1;[1.00;h(0;/0:c:o:1)]}",
         "parseAffinityAlloc4Task: cannot find subtask information in the string <0;/0:c:o:1>.", true},
        {"{c}", "parseAffinityAlloc4Resreq: cannot find the delimiter ';' in the string <>.", true},
        {"{c;1;}", "parseAffinityAlloc4Resreq: cannot find the delimiter '[' in the string <;>.", true},
        {"{x;1;[1;h(0;/0:c:o:1;)]}",
         "parseAffinityAlloc4Resreq: the first character <x> in the string <x;1;[1;h(0;/0:c:o:1;)]> must be "
         "one of "
         "'n', 's', 'c' or 't'.",
         true},
        {"{c;1;[1;h(0;/0:o:o:1;)]}",
         "parseAffinityAlloc4Subtask: incorrect processor unit type <o>. Type must be one of 'n', 's', 'c' "
         "or 't'",
         true},
        {"{c;1;[1;h(0;/0:c:x:1;)]}",
         "parseAffinityAlloc4Subtask: incorrect exclusive processor unit type <x>.", true},
        {"{c;1;[1;h(0;;)]}", "parseAffinityAlloc4Subtask: input string is NULL or zero-length", true},
        {"{c;1;[1;h(0;//0:c:o:1;)]}", nullptr, true},
        {"{c;1;[1;h(0;/0;)]}", "parseAffinityAlloc4Subtask: cannot find the delimiter ':' in the string </0>",
         true},
        {"{c;1;[1;h0;/0:c:o:1;)]}",
         "parseAffinityAlloc4Host: cannot find the delimiter '(' in the string <h0;", true},
        {"{c;1;[1;h(0;/0:c:o:1;]}", "parseAffinityAlloc4Host: cannot find the matching delimiter ')'", true},
        {"{c;1;[1;h(0;/0:c:o:1;)}", "parseAffinityAlloc4Resreq: cannot find the matching delimiter ']'",
         true},
        {"{c;1;[1h(0/0:c:o:1)]}",
         "parseAffinityAlloc4Host: cannot find the delimiter ';' in the string <1h(0/0:c:o:1)>.", true},
        {"{c;1;[1;h(0/0:c:o:1)]}",
         "parseAffinityAlloc4Task: cannot find the delimiter ';' in the string <0/0:c:o:1>.", true},
        {"c;1", "parseAffinityAllocField: cannot find '{' in the affinity allocation string <c;1>.", false},
        {"{}{c;1",
         "parseAffinityAllocField: cannot find the matching '}' in the affinity allocation string <{c;1>.",
         false},
        {"", "parseAffinityAllocField: input string is NULL or zero-length", false},
    };
    for (const auto &c : cases) {
        vqtest::SyslogRecorder rec;
        EXPECT_EQ(parse(c.in), nullptr) << c.in;
        const auto &lines = vqtest::syslogSent();
        size_t n = 0;
        if (c.first != nullptr) {
            ASSERT_GT(lines.size(), n) << c.in;
            EXPECT_NE(lines[n].find(c.first), std::string::npos) << lines[n];
            n++;
        }
        if (c.group) {
            ASSERT_GT(lines.size(), n) << c.in;
            EXPECT_NE(lines[n].find("parseAffinityAllocField: parsing failed for the substring <"),
                      std::string::npos)
                << lines[n];
            n++;
        }
        EXPECT_EQ(lines.size(), n) << c.in;
    }
}

TEST(AffinityString, FailingGroupNamedFromItsBrace) {
    vqtest::SyslogRecorder rec;
    EXPECT_EQ(parse("{}{c;1;[1.00;h(0;/0:c:o:1)]}tail"), nullptr);
    EXPECT_TRUE(
        rec.has("parseAffinityAllocField: parsing failed for the substring <{c;1;[1.00;h(0;/0:c:o:1)]}tail> "
                "in the affinity allocation."));
}

}  // namespace
