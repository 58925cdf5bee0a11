/*
 * Feeds index lists such as "[1-10:2,15]%5" to idxparse and checks the cells, the limit and the
 * error texts that come back. The parser talks through globals: parse() points yybuff at the text,
 * and yyerr, idxerrno and yylineno are read afterwards. Because that state outlives a call, the
 * fixture resets the scanner before and after each test. A successful parse hands over a linked
 * list that the caller frees; a failed one must leave the caller's list and limit as they were and
 * idxAllocHead null.
 */
#include "base/conf/job_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "base/conf/expr_scanner.h"

namespace {

using Cell = std::tuple<int, int, int>;
using Cells = std::vector<Cell>;

// The presets show what the parser did not write: a limit still at -7 means the text had no limit
// part, which differs from the explicit 0 of "[1-10]%0".
struct Result {
    int rc = -1;
    Cells cells;
    int limit = -7;
};

// Copies the cells out and frees each node, reading next before the free because the node is gone
// afterwards.
Result parse(const std::string &text) {
    Result r;
    yybuff = text.c_str();
    indexRange *list = reinterpret_cast<indexRange *>(0x1);  // must stay untouched on failure
    r.rc = idxparse(&list, &r.limit);
    if (r.rc == 0) {
        while (list != nullptr) {
            r.cells.emplace_back(list->start, list->end, list->step);
            indexRange *next = list->next;
            free(list);
            list = next;
        }
    } else {
        EXPECT_EQ(list, reinterpret_cast<indexRange *>(0x1)) << text;
    }
    return r;
}

class JobIndex : public ::testing::Test {
protected:
    void SetUp() override { exprScannerReset(); }
    void TearDown() override { exprScannerReset(); }
};

}  // namespace

TEST_F(JobIndex, AcceptedLists) {
    const int kMax = 2147483647;
    struct Case {
        const char *text;
        Cells cells;
        int limit;
    };
    // An open start becomes 1 and an open end the largest int. "[7:3]" stays the single index 7
    // with step 3, and a number too large for an int is clamped to that maximum.
    const Case cases[] = {
        {"[1-10:2,15]", {{1, 10, 2}, {15, 15, 1}}, -7},
        {"[-5]", {{1, 5, 1}}, -7},
        {"[3-]", {{3, kMax, 1}}, -7},
        {"[7:3]", {{7, 7, 3}}, -7},
        {"[1-10]%5", {{1, 10, 1}}, 5},
        {"[1-10]%0", {{1, 10, 1}}, 0},
        {"[ 1 - 10 ]", {{1, 10, 1}}, -7},
        {"[99999999999]", {{kMax, kMax, 1}}, -7},
        {"[2147483646]", {{2147483646, 2147483646, 1}}, -7},
        {"[1-5]'x'3", {{1, 5, 1}}, 3},
        {"[1,2,3]\n", {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}}, -7},
    };
    for (const auto &c : cases) {
        Result r = parse(c.text);
        EXPECT_EQ(r.rc, 0) << c.text << ": " << yyerr;
        EXPECT_EQ(r.cells, c.cells) << c.text;
        EXPECT_EQ(r.limit, c.limit) << c.text;
    }
}

TEST_F(JobIndex, RejectedLists) {
    struct Case {
        const char *text;
        const char *message;  // end of yyerr
        int idxerrno;
    };
    const Case cases[] = {
        {"[0]", "boundary error", 1},    {"[5-1]", "boundary error", 1}, {"[1-10:0]", "boundary error", 1},
        {"[-0]", "boundary error", 1},   {"[]", "syntax error", -1},     {"[1,]", "syntax error", -1},
        {"[1-10]%", "syntax error", -1}, {"1-10", "syntax error", -1},   {"[1-10]%5%3", "syntax error", -1},
        {"[1-x]", "syntax error", -1},   {"[1.5]", "syntax error", -1},  {"", "syntax error", -1},
    };
    for (const auto &c : cases) {
        // Preset so that the two kinds of failure can be told apart: a boundary error sets it to
        // 1, a syntax error leaves -1.
        idxerrno = -1;
        Result r = parse(c.text);
        EXPECT_EQ(r.rc, 1) << c.text;
        EXPECT_EQ(r.limit, -7) << c.text;
        std::string err = yyerr;
        // Only the end of yyerr is compared, as its start varies with the line and token. The size
        // test comes first because substr throws if the start position lies past the end.
        EXPECT_TRUE(err.size() >= strlen(c.message) &&
                    err.substr(err.size() - strlen(c.message)) == c.message)
            << c.text << ": " << err;
        EXPECT_EQ(idxerrno, c.idxerrno) << c.text;  // a syntax error leaves it alone
        EXPECT_EQ(idxAllocHead, nullptr) << c.text;
        EXPECT_EQ(yylineno, 1);
    }
}

TEST_F(JobIndex, ErrorTexts) {
    parse("[1-x]");
    EXPECT_STREQ(yyerr, "[error 1]  line 1  near \"x\":  syntax error");
    // The boundary error for "[0]" names "]" and not "0": the range is judged once the token after
    // the number has been read.
    parse("[0]");
    EXPECT_STREQ(yyerr, "[error 1]  line 1  near \"]\":  boundary error");
    parse("[1-10]%");
    EXPECT_STREQ(yyerr, "[error 1]  line 0:  syntax error");
    parse("[1,\n\nx]");
    EXPECT_STREQ(yyerr, "[error 1]  line 3  near \"x\":  syntax error");
}

// The list keeps the depth limit of its parse stack: a long list of items
// fails with the overflow message instead of growing without bound.
TEST_F(JobIndex, LongListsHitTheStackLimit) {
    // Builds "[1,2,...,n]", with a comma after every number but the last.
    auto list = [](int n) {
        std::string s = "[";
        for (int i = 1; i <= n; ++i) s += std::to_string(i) + (i < n ? "," : "]");
        return s;
    };
    Result ok = parse(list(100));
    EXPECT_EQ(ok.rc, 0);
    EXPECT_EQ(ok.cells.size(), 100u);
    // The overflow must also release the items already read, hence the check of idxAllocHead
    // below.
    Result over = parse(list(400));
    EXPECT_EQ(over.rc, 1);
    EXPECT_NE(std::string(yyerr).find("yacc stack overflow"), std::string::npos) << yyerr;
    EXPECT_EQ(idxAllocHead, nullptr);
}
