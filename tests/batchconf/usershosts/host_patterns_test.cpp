// Host-name patterns: recognising them, the number-range expressions, the
// list conversion handed to the compile hook, its refusals, bracket lists,
// and the programs' POSIX hooks.
#include <gtest/gtest.h>

#include <regex.h>

#include <cstdlib>
#include <random>
#include <string>

#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/posix_regex_hooks.h"

namespace {

// Holds the text most recently passed to the compile hook, so a test can check the converted
// expression and also tell whether the hook ran at all.
std::string g_lastExpression;

// Stands in for a real regex compiler: the handle it returns is a heap copy of the expression
// itself, so tests can read a handle as text and must free it.
char *recordingComp(const char *expression) {
    g_lastExpression = expression;
    return strdup(expression);
}

class HostPatterns : public ::testing::Test {
protected:
    // The hooks and vqberrno outlive a single test, so each one starts from the recording compile
    // hook, no match hook and no error. Tests that need real matching install the POSIX hooks
    // themselves.
    void SetUp() override {
        setRegCompFunc(recordingComp);
        setRegExecFunc(nullptr);
        g_lastExpression.clear();
        vqberrno = 0;
    }
    void TearDown() override { setRegCompFunc(nullptr); }
};

TEST_F(HostPatterns, RecognisesPatterns) {
    struct Case {
        // Brackets count only as an opening one followed later by its closing one, so "h[1" and
        // "h]1[" are plain words.
        const char *word;
        int expected;
    } cases[] = {{"h*", 1}, {"h[1-3]", 1}, {"*x", 1}, {"h[1", 0}, {"hostA", 0}, {"h]1[", 0}};
    for (const Case &c : cases) EXPECT_EQ(isRegExp(c.word), c.expected) << c.word;
    // The asterisk must stand as a word of its own; one attached to a name, as in "a*", is not
    // reported.
    EXPECT_EQ(searchAsterik("a * b"), 1);
    EXPECT_EQ(searchAsterik("a* b"), 0);
}

TEST_F(HostPatterns, RangeExpressions) {
    // A range is cut into a partial first decade, a partial last decade and the full decades
    // between: 5-37 gives 5-9, 30-37 and 10-29. A leading digit shared by both ends is taken out
    // in front, as the 1 of 100-199.
    struct Case {
        int lo, hi;
        const char *expected;
    } cases[] = {
        {1, 10, "([1-9]|10)"},
        {5, 37, "([5-9]|3[0-7]|[1-2][0-9])"},
        {100, 199, "1(0[0-9]|9[0-9]|[1-8][0-9])"},
        {95, 105, "(9[5-9]|10[0-5])"},
        {1, 3, "([1-3])"},
    };
    for (const Case &c : cases) EXPECT_STREQ(rangeToRegex(c.lo, c.hi), c.expected) << c.lo << "-" << c.hi;
    EXPECT_STREQ(toRegForRange(4, 4), "4");
    EXPECT_STREQ(toRegForRange(0, 7), "[0-7]");
}

// Every range expression matches exactly the numbers of its range, written
// without leading zeros.
TEST_F(HostPatterns, RangeExpressionsMatchExactlyTheirNumbers) {
    std::mt19937 rng(12345);
    auto check = [](int lo, int hi) {
        // The anchors force a match of the whole text; without them a range holding 15 would also
        // accept 115.
        std::string expr = std::string("^") + rangeToRegex(lo, hi) + "$";
        regex_t re;
        ASSERT_EQ(regcomp(&re, expr.c_str(), REG_EXTENDED | REG_NOSUB), 0) << expr;
        // Tests up to fifty numbers on either side of the range as well, stopping at 0 so that no
        // negative text is tried.
        int from = lo > 50 ? lo - 50 : 0;
        for (int v = from; v <= hi + 50; v++) {
            bool in = v >= lo && v <= hi;
            std::string text = std::to_string(v);
            EXPECT_EQ(regexec(&re, text.c_str(), 0, nullptr, 0) == 0, in) << expr << " on " << v;
            if (v > 0) {
                EXPECT_NE(regexec(&re, ("0" + text).c_str(), 0, nullptr, 0), 0) << expr;
            }
        }
        regfree(&re);
    };
    for (int i = 0; i < 300; i++) {
        // The three scales put the lower end among short, medium and seven-digit numbers, so many
        // ranges cross a change in digit count. The upper end is 1 to 3000 above it.
        int scale = i % 3 == 0 ? 100 : (i % 3 == 1 ? 5000 : 2000000);
        int lo = static_cast<int>(rng() % scale);
        int hi = lo + 1 + static_cast<int>(rng() % 3000);
        check(lo, hi);
    }
    check(0, 9);
    check(999, 1000);
    check(2000, 2105);
}

TEST_F(HostPatterns, ListConversionHandsTheCompileHookOneExpression) {
    char *handle = convertToRegExp("hostA hostB[1-3]");
    ASSERT_NE(handle, nullptr);
    // A plain name yields two alternatives, the exact name and the name followed by a dot and
    // anything, so "hostA.site" matches but "hostAB" does not. A bracket pattern carries both
    // endings in one group.
    EXPECT_STREQ(handle, "^hostA$|^hostA[.].*|^hostB([1-3])($|[.].*)");
    free(handle);
    handle = convertToRegExp("hostA.site h* n[7]x");
    // A trailing asterisk leaves the end open, and a single number in brackets becomes the bare
    // digit without parentheses.
    EXPECT_EQ(g_lastExpression, "^hostA$|^hostA[.].*|^h.*|^n7x($|[.].*)");
    free(handle);
    // A lone "*" is an empty text, without the hook.
    g_lastExpression = "untouched";
    handle = convertToRegExp("a *");
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(handle, "");
    EXPECT_EQ(g_lastExpression, "untouched");
    free(handle);
}

TEST_F(HostPatterns, BadPatternsAreRefusedWith249) {
    for (const char *list :
         {"h[01-10]", "h[5-3]", "h[1-2-3]", "h[1,2]", "h[1-3][4]", "h[a-b]", "h[1-0123456789]"}) {
        // Cleared for each list so that the 249 seen below comes from this conversion and not from
        // the one before.
        vqberrno = 0;
        EXPECT_EQ(convertToRegExp(list), nullptr) << list;
        EXPECT_EQ(vqberrno, 249) << list;
    }
    // A lone 0 is a valid lower end, unlike the leading zero of "01" refused above.
    char *ok = convertToRegExp("h[0-9]");
    EXPECT_NE(ok, nullptr);
    free(ok);
    // Without a compile hook nothing is compiled and no error is set.
    setRegCompFunc(nullptr);
    vqberrno = 0;
    EXPECT_EQ(convertToRegExp("hostA"), nullptr);
    EXPECT_EQ(vqberrno, 0);
}

TEST_F(HostPatterns, BracketListsSpreadIntoSinglePatterns) {
    char *spread = splitBracketList("h[1,5-7]x", 2);
    ASSERT_NE(spread, nullptr);
    // Each comma item becomes a full pattern with the prefix and suffix repeated and a space in
    // front; a range such as 5-7 stays whole.
    EXPECT_STREQ(spread, " h[1]x h[5-7]x");
    free(spread);
    spread = splitBracketList("h[1,2,3]", 1);  // a wrong count does not matter
    EXPECT_STREQ(spread, " h[1] h[2] h[3]");
    free(spread);
    EXPECT_EQ(splitBracketList("plain", 1), nullptr);
}

TEST_F(HostPatterns, PosixHooksMatchNamesWithOrWithoutDomain) {
    installPosixRegexHooks();
    char *handle = convertToRegExp("hostA node[8-12] web*");
    ASSERT_NE(handle, nullptr);
    struct Case {
        const char *name;
        int match;
    } cases[] = {{"hostA", 1},  {"hostA.site", 1}, {"hostAB", 0},  {"node9", 1}, {"node12.x", 1},
                 {"node13", 0}, {"node08", 0},     {"webfarm", 1}, {"xweb", 0}};
    for (const Case &c : cases) EXPECT_EQ(checkCU_regExp(handle, c.name), c.match) << c.name;
    EXPECT_EQ(checkCU_regExp("", "hostA"), 0);
    free(handle);
    EXPECT_EQ(posixRegComp("a(b"), nullptr);
    EXPECT_EQ(posixRegExec("a(b", "ab"), 0);
    clearPosixRegexCache();
}

// The hooks keep an expression as its top-level alternatives; every answer
// must be the one of the whole expression compiled at once.
TEST_F(HostPatterns, PosixHooksAnswerAsTheWholeExpression) {
    installPosixRegexHooks();
    // These place "|" where it does not separate top-level alternatives: inside parentheses,
    // inside a bracket expression, after a backslash, and after a "]" that comes first in its
    // brackets and is therefore literal.
    const char *expressions[] = {
        "^hostA$|^hostA[.].*|^node([8-9]|1[0-2])($|[.].*)|^web.*",
        "^h1(([1-9]|[1-9][0-9]))($|[.].*)|^h12$|^h12[.].*|^h.*x",
        "ab|^a(b|c)d|[|(]x|^a\\|b|^x{2}y|^xy?z|^$",
        "(a|b)|c",
        "^a[]|]b|^q[^]|]r",
    };
    const char *names[] = {"hostA", "hostA.site", "hostAB", "node8", "node12.x", "node13", "webfarm", "h11",
                           "h12", "h12.a", "h123", "hx", "hzzx", "ab", "acd", "|x", "(x", "a|", "xxy", "xz",
                           "xyz", "", "b", "c", "a]b", "a|b", "q]r", "qr", "zzz"};
    for (const char *e : expressions) {
        regex_t whole;
        ASSERT_EQ(regcomp(&whole, e, REG_EXTENDED | REG_NOSUB), 0) << e;
        char *handle = posixRegComp(e);
        ASSERT_NE(handle, nullptr) << e;
        for (const char *n : names)
            EXPECT_EQ(posixRegExec(handle, n), regexec(&whole, n, 0, nullptr, 0) == 0 ? 1 : 0)
                << e << " on <" << n << ">";
        regfree(&whole);
        free(handle);
    }
    // A bad alternative fails the whole expression.
    EXPECT_EQ(posixRegComp("^a$|^b(c"), nullptr);
    EXPECT_EQ(posixRegComp("^a$|x{2,1}"), nullptr);
    clearPosixRegexCache();
}

// Converted lists of many ranged patterns match exactly their hosts.
TEST_F(HostPatterns, ManyRangedPatternsMatchTheirHosts) {
    installPosixRegexHooks();
    std::string list;
    // The prefixes overlap, so one name can fit several patterns: h2991 is h299 with 1, but also
    // h29 with 91 and h2 with 991.
    for (int i = 0; i < 300; i++) list += "h" + std::to_string(i) + "[1-99999999] ";
    char *handle = convertToRegExp(list.c_str());
    ASSERT_NE(handle, nullptr);
    // h12345678901 matches as h123 with 45678901, and h01 as h0 with 1. h3001 fails because the
    // prefixes stop at h299 and the shorter splits, h30 with 01 or h3 with 001, leave a number
    // with a leading zero.
    struct Case {
        const char *name;
        int match;
    } cases[] = {{"h2991", 1}, {"h299.site", 1}, {"h299x", 0}, {"h29999999999", 1}, {"h0", 0}, {"h01", 1},
                 {"h3001", 0}, {"h1234567890", 1}, {"h12345678901", 1}, {"h300", 0}, {"x1", 0}};
    for (const Case &c : cases) EXPECT_EQ(checkCU_regExp(handle, c.name), c.match) << c.name;
    free(handle);
    clearPosixRegexCache();
}

}  // namespace
