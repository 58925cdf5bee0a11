#include "base/conf/expr_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/conf/job_index.h"

namespace {

std::vector<int> tokens(const char *text) {
    exprScannerReset();
    yybuff = text;
    std::vector<int> out;
    for (int t = yylex(); t != 0 && out.size() < 100; t = yylex()) out.push_back(t);
    return out;
}

using Toks = std::vector<int>;

struct ScanCase {
    const char *text;
    Toks expected;
};

class ExprScanner : public ::testing::Test {
protected:
    void SetUp() override { exprScannerReset(); }
    void TearDown() override { exprScannerReset(); }
};

}  // namespace

TEST_F(ExprScanner, TokenTable) {
    const ScanCase cases[] = {
        {"MON Mon mon monday", {4, 4, 4, 4}},
        {"sun sunday sat", {10, 10, 9}},
        {"jan january may dec December", {11, 11, 15, 22, 22}},
        {"yy fy week month quarter day", {23, 24, 25, 26, 27, 28}},
        {"|| && <= >= == ..", {29, 30, 31, 32, 33, 34}},
        {"h m range dates zzzz", {35, 36, 39, 40, 41}},
        {"12 12. 12.5x", {1, 2, 2, 38}},
        {"Monx a_1", {38, 38}},
        {"/* x */ mon /* y */", {}},
        {"/* open mon", {'/', '*', 38, 4}},
        {"# mon", {4}},
        {"#", {}},
        {"'x' 'y'", {37}},
        {"'x", {39, 38}},
        {"\"x", {34, 38}},
        {"$ & ! ( ) * , - / : @ [ ] %", {36, 38, 33, 40, 41, 42, 44, 45, 47, 58, 64, 91, 93, 37}},
        {"a\rb", {38, 13, 38}},
        {"\xe9 '\xe9'", {233, 37}},
        {"mon\n\ttue", {4, 5}},
        {"1..2", {2, 46, 1}},
    };
    for (const auto &c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST_F(ExprScanner, SavedTokenTextAndKeywordCase) {
    yybuff = "Monx 42 MON";
    EXPECT_EQ(yylex(), EXPR_NAME);
    EXPECT_STREQ(token, "Monx");
    EXPECT_STREQ(yytext, "Monx");
    EXPECT_EQ(yylex(), EXPR_NUMBER);
    EXPECT_STREQ(token, "42");
    EXPECT_EQ(yylex(), EXPR_MON);
    EXPECT_STREQ(yytext, "mon");  // keywords are lower-cased
    EXPECT_STREQ(token, "42");    // and leave the saved text alone
    EXPECT_EQ(yylex(), 0);
    EXPECT_STREQ(yytext, "");

    yybuff = "'a' 'b'";
    EXPECT_EQ(yylex(), EXPR_STRING);
    EXPECT_STREQ(token, "'a' 'b'");
}

TEST_F(ExprScanner, LineCountingAndPushback) {
    yybuff = "a\n\nb";
    EXPECT_EQ(yylex(), EXPR_NAME);
    EXPECT_EQ(yylineno, 1);  // the newline read after "a" went back
    EXPECT_EQ(yylex(), EXPR_NAME);
    EXPECT_EQ(yylineno, 3);

    exprScannerReset();
    yybuff = "bc";
    yyunput('a');
    EXPECT_EQ(yyinput(), 'a');
    EXPECT_EQ(yyinput(), 'b');
    yyunput('\n');
    EXPECT_EQ(yylineno, 0);
    EXPECT_EQ(yyinput(), '\n');
    EXPECT_EQ(yylineno, 1);
    EXPECT_EQ(yyinput(), 'c');
    EXPECT_EQ(yyinput(), 0);
    EXPECT_EQ(yyinput(), 0);
    for (int i = 0; i < 3 * YYLMAX; ++i) yyunput('x');  // a full buffer drops the rest
    EXPECT_EQ(yysptr - yysbuf, YYLMAX);
}

// Tokens never exceed the 199 characters of yytext: a longer run is cut and
// its rest scanned as the next token; a quoted string whose closing quote
// lies beyond the limit is no string.
TEST_F(ExprScanner, LongRunsStayBounded) {
    std::string name(450, 'a');
    EXPECT_EQ(tokens(name.c_str()), (Toks{38, 38, 38}));
    EXPECT_EQ(strlen(token), 450u - 2 * 199);
    std::string digits(300, '9');
    EXPECT_EQ(tokens(digits.c_str()), (Toks{1, 1}));
    std::string quoted = "'" + std::string(300, 'q') + "'";
    Toks t = tokens(quoted.c_str());
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], EXPR_RANGE);
    std::string blanks(1000, ' ');
    EXPECT_EQ(tokens((blanks + "mon").c_str()), (Toks{4}));
}

TEST_F(ExprScanner, WhereShowsTokenAndCursor) {
    yybuff = "abc def ghijklmnopq";
    yylex();
    char buf[200] = "";
    EXPECT_EQ(yywhere(buf, sizeof(buf)), 1);
    // The blank that ended "abc" waits in the pushback buffer, so the text
    // shown after the token starts past it.
    EXPECT_STREQ(buf, " line 1  near \"abcdef ghij\": ");

    exprScannerReset();
    yybuff = "";
    yylex();
    buf[0] = '\0';
    yywhere(buf, sizeof(buf));
    EXPECT_STREQ(buf, " line 0: ");

    char tiny[8] = "";
    yywhere(tiny, sizeof(tiny));
    EXPECT_EQ(strlen(tiny), 7u);
}

TEST_F(ExprScanner, ReporterWritesErrorTextAndReleases) {
    yybuff = "x]";
    yylex();
    ASSERT_NE(yyalloc(&calAllocHead, 16), nullptr);
    calnerrs = 2;
    calerror("syntax error");
    EXPECT_STREQ(yyerr, "[error 3]  line 1  near \"x\":  syntax error");
    EXPECT_EQ(calerrno, 5);
    EXPECT_EQ(calAllocHead, nullptr);
    EXPECT_EQ(yysptr, yysbuf);

    calerrno = 0;
    idxerror(std::string(2000, 'e').c_str());
    EXPECT_EQ(strlen(yyerr), sizeof(yyerr) - 1);
    EXPECT_EQ(calerrno, 0);
}

TEST_F(ExprScanner, AllocationTracking) {
    allocLink *list = nullptr;
    void *a = yyalloc(&list, 8);
    void *b = yyalloc(&list, 8);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(list->obj, b);  // newest first
    yyfree(&list, a);
    EXPECT_EQ(list->next->obj, nullptr);
    yparseSucc(&list);  // b now belongs to the caller
    EXPECT_EQ(list, nullptr);
    free(b);
    yyalloc(&list, 8);
    yparseFail(&list);
    EXPECT_EQ(list, nullptr);
    yparseFail(nullptr);
}

TEST_F(ExprScanner, CheckNameSpec) {
    struct Case {
        const char *name;
        int ok;
        const char *message;
    };
    const Case cases[] = {
        {"holidays", 1, ""},
        {"holidays@admin", 1, ""},
        {"holidays@", 0, "User name is wrong: \"holidays\""},
        {"holidays@7", 0, "User name is wrong: \"7\""},
        {"x y", 0, "Name is invalid: \"x y\""},
        {"7days", 0, "Name cannot start with digits: \"7days\""},
        {"1.5", 0, "Name cannot start with digits: \"1.5\""},
        {"Friday", 0, "Name cannot be name of week: \"Friday\""},
        {"jan", 0, "Name cannot be name of month: \"jan\""},
        {"range", 0, "Name cannot be reserved word: \"range\""},
        {"(x", 0, "Name cannot be reserved word: \"(x\""},
        {"'q'", 0, "Name cannot be reserved word: \"'q'\""},
        {"", 0, "Name is invalid: \"\""},
        {"[x", 0, "Name is invalid: \"[x\""},
        {"a@b@c", 0, "Name is invalid: \"a@b@c\""},
    };
    for (const auto &c : cases) {
        char *msg = nullptr;
        yylineno = 9;
        EXPECT_EQ(checkNameSpec(c.name, &msg), c.ok) << c.name;
        ASSERT_NE(msg, nullptr);
        EXPECT_STREQ(msg, c.message) << c.name;
        EXPECT_EQ(yylineno, 1);
        EXPECT_EQ(yysptr, yysbuf);
    }
    std::string longName(3000, 'n');
    char *msg = nullptr;
    EXPECT_EQ(checkNameSpec(longName.c_str(), &msg), 0);
    EXPECT_EQ(strlen(msg), 1023u);
}
