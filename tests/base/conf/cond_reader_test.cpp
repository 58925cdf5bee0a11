// The conditional configuration reader: the block tree built from the
// directives, the walk that yields only the lines of blocks whose
// conditions hold, rewinding, line cleaning and the syntax errors that fail
// a whole file.
#include "base/conf/cond_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/support/test_support.h"

namespace {

class CondReader : public testing::Test {
protected:
    void TearDown() override { vq_freeconf(handle); }

    confHandle *load(const std::string &text) {
        vq_freeconf(handle);
        path = dir.write("c.conf", text);
        handle = vq_getconf(path.c_str());
        return handle;
    }

    void set(const char *cond, int value) {
        for (int i = 0; i < handle->numConds; ++i)
            if (std::string(handle->conds[i]) == cond) {
                handle->values[i] = value;
                return;
            }
        ADD_FAILURE() << "no condition " << cond;
    }

    // Every line of one pass, each as "number:text".
    std::vector<std::string> pass(int flag = 1) {
        std::vector<std::string> out;
        int num = 0;
        char *line;
        while ((line = getNextLineC_conf(handle, &num, flag)) != nullptr)
            out.push_back(std::to_string(num) + ":" + line);
        return out;
    }

    using Lines = std::vector<std::string>;
    vqtest::TempDir dir;
    std::string path;
    confHandle *handle = nullptr;
};

TEST_F(CondReader, MacroNamesTheConditionAndRewindReReads) {
    ASSERT_NE(load("#define FAST A\n#if FAST\na=1\n#else\na=2\n#endif\nb=3\n"), nullptr);
    ASSERT_EQ(handle->numConds, 1);
    EXPECT_STREQ(handle->conds[0], "A");
    EXPECT_EQ(pass(), (Lines{"5:a=2", "7:b=3"}));
    set("A", 1);
    vq_rewindconf(handle);
    EXPECT_EQ(pass(), (Lines{"3:a=1", "7:b=3"}));
}

TEST_F(CondReader, ElifChainsAndNestedBlocks) {
    ASSERT_NE(load("top\n"
                   "#if A\n"
                   "  #if B\n"
                   "ab\n"
                   "  #endif\n"
                   "a\n"
                   "#elif C # note\n"
                   "c\n"
                   "#elif D\n"
                   "d\n"
                   "#else\n"
                   "none\n"
                   "#endif\n"
                   "end\n"),
              nullptr);
    ASSERT_EQ(handle->numConds, 4);
    EXPECT_STREQ(handle->conds[2], "C");
    struct Row {
        std::vector<const char *> on;
        Lines lines;
    };
    const Row rows[] = {
        {{}, {"1:top", "12:none", "14:end"}},
        {{"A"}, {"1:top", "6:a", "14:end"}},
        {{"A", "B"}, {"1:top", "4:ab", "6:a", "14:end"}},
        {{"C", "D"}, {"1:top", "8:c", "14:end"}},
        {{"D", "B"}, {"1:top", "10:d", "14:end"}},
    };
    for (const Row &r : rows) {
        for (int i = 0; i < handle->numConds; ++i) handle->values[i] = 0;
        for (const char *c : r.on) set(c, 1);
        vq_rewindconf(handle);
        EXPECT_EQ(pass(), r.lines);
    }
}

// Many conditions and macros: each name listed once in the order first met,
// the first definition of a macro kept, and every block walked by the value
// of its own condition.
TEST_F(CondReader, ManyConditionsKeepTheirOrderAndValues) {
    std::string text = "#define M c7\n#define M c8\n#define N M\n";
    for (int i = 0; i < 300; ++i) {
        std::string c = "c" + std::to_string(i % 100);  // each name three times
        text += "#if " + c + "\nline" + std::to_string(i) + "\n#elif M\nm" + std::to_string(i) + "\n#endif\n";
    }
    text += "#if N\nlast\n#endif\n";
    ASSERT_NE(load(text), nullptr);
    // c7 is met first through M, right after c0.
    ASSERT_EQ(handle->numConds, 100);
    Lines order;
    for (int i = 0; i < 100; ++i) order.push_back(handle->conds[i]);
    Lines want = {"c0", "c7"};
    for (int i = 1; i < 100; ++i)
        if (i != 7) want.push_back("c" + std::to_string(i));
    EXPECT_EQ(order, want);
    set("c42", 1);
    set("c7", 1);
    Lines got;
    for (const std::string &l : pass()) got.push_back(l.substr(l.find(':') + 1));
    want.clear();
    for (int i = 0; i < 300; ++i)
        if (i % 100 == 42 || i % 100 == 7) want.push_back("line" + std::to_string(i));
        else want.push_back("m" + std::to_string(i));
    want.push_back("last");
    EXPECT_EQ(got, want);
}

TEST_F(CondReader, RewindAfterAnEarlyStopStartsClean) {
    ASSERT_NE(load("#if A\nx\n#if B\ny\n#endif\n#endif\nz\n"), nullptr);
    set("A", 1);
    set("B", 1);
    int num = 0;
    ASSERT_NE(getNextLineC_conf(handle, &num, 1), nullptr);
    ASSERT_NE(getNextLineC_conf(handle, &num, 1), nullptr);  // stopped inside both blocks
    set("B", 0);
    vq_rewindconf(handle);
    EXPECT_EQ(pass(), (Lines{"2:x", "7:z"}));
    set("A", 0);
    vq_rewindconf(handle);
    EXPECT_EQ(pass(), (Lines{"7:z"}));
}

TEST_F(CondReader, EmptyThenPartAndTextLookingLikeDirectives) {
    ASSERT_NE(load("#if A\n#else\nelse\n#endif\n# if A\n#ifdef A\n#IF A\nupper\n#ENDIF\n"), nullptr);
    EXPECT_EQ(pass(), (Lines{"3:else"}));
    set("A", 1);
    vq_rewindconf(handle);
    EXPECT_EQ(pass(), (Lines{"8:upper"}));
    vq_rewindconf(handle);
    // Without cleaning the stored lines come back as read.
    EXPECT_EQ(pass(0), (Lines{"5:# if A", "6:#ifdef A", "8:upper"}));
}

TEST_F(CondReader, CleaningCommentsContinuationsAndBackslashes) {
    ASSERT_NE(load("K=\"a#b\" x\n"
                   "L=1 \\\n"
                   "  2\n"
                   "M=p\\q\\ r\n"
                   "\\\n"
                   "N\n"
                   "last \\\n"),
              nullptr);
    EXPECT_EQ(pass(), (Lines{"1:K=\"a", "3:L=1   2", "4:M=p\\qr", "6:N"}));
}

// The line handed out grows while a line is cleaned into it: lines each
// longer than any before, alone and joined, come out whole.
TEST_F(CondReader, LinesLongerThanAnyBeforeComeOutWhole) {
    std::string text, a, b;
    Lines want;
    int num = 1;
    for (size_t n = 5; n < 20000; n = n * 3 + 7) {
        a = std::string(n, 'a') + "\t" + std::string(n / 2, 'b');
        b = std::string(n + 3, 'c');
        text += a + "\n" + a + " \\\n" + b + "\\\n" + a + "\n";
        std::string clean = a;
        clean[n] = ' ';
        want.push_back(std::to_string(num) + ":" + clean);
        want.push_back(std::to_string(num + 3) + ":" + clean + " " + b + clean);
        num += 4;
    }
    ASSERT_NE(load(text), nullptr);
    EXPECT_EQ(pass(), want);
}

// Every byte the cleaning acts on, at every place of a line around the
// first two steps (of sixteen bytes, or eight) plain text goes over in: the
// same result wherever it is.
TEST_F(CondReader, CleaningActsOnItsBytesWhereverTheyStand) {
    struct Case {
        const char *put;   // put at the place
        const char *gets;  // what stands there in the cleaned line
        bool cut;          // the rest of the line goes
    } cases[] = {
        {"#", "", true},          {"\t", " ", false},    {"\v", " ", false},     {"\f", " ", false},
        {"\r", " ", false},      {"\\x", "\\x", false}, {"\\ ", "", false},   {"\\\t", "", false},
        {"\x01", "\x01", false}, {" ", " ", false},     {"~", "~", false},      {"\x7f", "\x7f", false},
        // Bytes above 0x7f, and bytes acted on next to each other.
        {"\xff", "\xff", false}, {"\x80", "\x80", false}, {"\xff\t", "\xff ", false}, {"\x8e\r", "\x8e ", false},
        {"\t\v", "  ", false},   {"\\\\", "\\\\", false}, {"\xe9\\ ", "\xe9", false}, {"\t#", "", true},
    };
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (const Case &c : cases)
        for (size_t at = 0; at <= 34; at++) {
            std::string line = plain.substr(0, at) + c.put + plain.substr(at, 20);
            std::string want = c.cut ? plain.substr(0, at) : plain.substr(0, at) + c.gets + plain.substr(at, 20);
            SCOPED_TRACE(testing::PrintToString(line));
            ASSERT_NE(load("first\n" + line + "\nlast\n"), nullptr);
            // A line cleaned to nothing is passed over.
            EXPECT_EQ(pass(), want.empty() ? (Lines{"1:first", "3:last"}) : (Lines{"1:first", "2:" + want, "3:last"}));
        }
}

TEST_F(CondReader, SyntaxErrorsFailTheWholeFile) {
    struct Row {
        const char *text;
        const char *message;
    };
    const Row rows[] = {
        {"#endif\n", "vq_getconf: %s(1): If-less endif."},
        {"x\n#else\n", "vq_getconf: %s(2): If-less else."},
        {"#elif A\n", "vq_getconf: %s(1): If-less elif."},
        {"#if A\nx\n", "vq_getconf: %s(2): Missing endif."},
        {"#if   # only a note\n#endif\n", "vq_getconf: %s(1): Condition name expected after #if.."},
        {"#if A\n#elif\n#endif\n", "vq_getconf: %s(2): Condition name expected after #elif.."},
        {"#define\n", "vq_getconf: %s(1): Both macro and condition name expected after #define."},
        {"#define M\n", "vq_getconf: %s(1): Both macro and condition name expected after #define."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        conftest::LogCapture log;
        vqerrno = 5;
        EXPECT_EQ(load(r.text), nullptr);
        EXPECT_EQ(vqerrno, 0);
        char expected[512];
        snprintf(expected, sizeof expected, r.message, path.c_str());
        EXPECT_TRUE(log.has(expected)) << log.text();
    }
    conftest::LogCapture log;
    EXPECT_EQ(vq_getconf(dir.file("missing").c_str()), nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_TRUE(log.has("vq_getconf: Can't open configuration file <" + dir.file("missing") + ">."));
    EXPECT_EQ(vq_getconf(nullptr), nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_TRUE(log.has("vq_getconf: Null filename."));
}

TEST_F(CondReader, BranchAfterTheElseFailsTheFile) {
    // A second #else, or an #elif after the #else, would leave what follows
    // the block with no place in the tree: the file is refused where the
    // surplus branch starts, an inner block's #else counting for it alone.
    struct Row {
        const char *text;
        const char *message;
    };
    const Row rows[] = {
        {"#if A\na\n#else\nb\n#else\nc\n#endif\nd\ne\n", "vq_getconf: %s(5): #else after #else."},
        {"#if A\n#else\n#else\n#endif\n", "vq_getconf: %s(3): #else after #else."},
        {"#if A\n#elif B\n#else\nb\n#else\n#endif\n", "vq_getconf: %s(5): #else after #else."},
        {"#if A\na\n#else\nb\n#elif B\nc\n#endif\nd\n", "vq_getconf: %s(5): #elif after #else."},
        {"#if A\n#if B\n#else\n#endif\n#else\n#if C\n#else\n#endif\n#elif D\n#endif\n",
         "vq_getconf: %s(9): #elif after #else."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        conftest::LogCapture log;
        vqerrno = 5;
        EXPECT_EQ(load(r.text), nullptr);
        EXPECT_EQ(vqerrno, 0);
        char expected[512];
        snprintf(expected, sizeof expected, r.message, path.c_str());
        EXPECT_TRUE(log.has(expected)) << log.text();
    }
    // Each inner block has its own #else: every line after them is read.
    ASSERT_NE(load("#if A\n#if B\n#else\nb\n#endif\n#else\n#if C\n#else\nc\n#endif\n#endif\nd\ne\n"), nullptr);
    EXPECT_EQ(pass(), (Lines{"9:c", "12:d", "13:e"}));
}

TEST(CondStack, GrowsPastItsFirstCapacity) {
    stackRec *s = initStack();
    ASSERT_NE(s, nullptr);
    int items[12];
    for (int &i : items) EXPECT_EQ(pushStack(s, &i), 0);
    EXPECT_EQ(s->size, 20);
    EXPECT_EQ(pushStack(s, nullptr), -1);
    for (int i = 11; i >= 0; --i) EXPECT_EQ(popStack(s), &items[i]);
    EXPECT_EQ(popStack(s), nullptr);
    freeStack(s);
}

}  // namespace
