/*
 * Pins what the string helpers return for ordinary, boundary, null and malformed input: number
 * checks and conversions, bounded copying and formatting, tokenising, allocation and environment
 * setting. Most tests run a table of inputs through one helper and add the text to the trace, so
 * that a failure names its row. Failed conversions are recognised by the two marker values shared
 * by the number tests. Some tests also plant a stale errno, limit the address space or change the
 * environment, so the order of steps inside them matters.
 */
#include "base/runtime/str_util.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "tests/support/address_limit.h"
#include "tests/support/test_support.h"

namespace {

// What my_atoi gives for "no number". It equals INT_MAX, so a text of 2147483647 cannot be told
// from a failure.
constexpr int kInfInt = 2147483647;
// The float marker for "no number" is 2 to the power 31, which a float holds exactly; 2147483647
// would round to it.
constexpr float kInfFloat = 2147483648.0f;

// One input and the exact result wanted from a check function; the text may be null, which is a
// case of its own.
struct TestRow {
    const char *text;
    int want;
};

// Runs one check over its rows. The results are compared with 0 or 1 exactly, so a check that
// returned some other non-zero value for "yes" would fail.
void checkTest(int (*fn)(const char *), const std::vector<TestRow> &rows)
{
    for (const TestRow &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(null)");
        EXPECT_EQ(fn(r.text), r.want);
    }
}

TEST(StrUtil, VqStrlen)
{
    // Unlike the C library's strlen, a null text is allowed and counts as empty.
    EXPECT_EQ(vq_strlen(nullptr), 0u);
    EXPECT_EQ(vq_strlen(""), 0u);
    EXPECT_EQ(vq_strlen("abc"), 3u);
}

TEST(StrUtil, IsInt)
{
    // The two lowest int values are refused although they fit: the range starts at -2147483646. A
    // leading blank or plus is accepted, a trailing blank is not.
    checkTest(isint_, {
        {"-2147483646", 1}, {"2147483647", 1}, {" 12", 1}, {"+5", 1}, {"0", 1},
        {"-2147483647", 0}, {"-2147483648", 0}, {"2147483648", 0}, {"12 ", 0},
        {"99999999999999999999", 0}, {"", 0}, {nullptr, 0}, {"-", 0}, {"1x", 0}, {" ", 0},
    });
    // A range error left by an earlier call is not this conversion's.
    errno = ERANGE;
    EXPECT_EQ(isint_("5"), 1);
}

TEST(StrUtil, IsLongInt)
{
    // Digits only, so "+5" fails although its value would fit. The largest accepted value is that
    // of a signed 64-bit integer, and one more is refused.
    checkTest(islongint_, {
        {"9223372036854775807", 1}, {"0", 1}, {"42", 1},
        {"9223372036854775808", 0}, {"-5", 0}, {"+5", 0}, {"", 0}, {nullptr, 0},
    });
}

TEST(StrUtil, DigitAndFloatStrings)
{
    checkTest(isdigitstr_, {{"0123", 1}, {"", 0}, {nullptr, 0}, {"+1", 0}, {" 1", 0}, {"1.0", 0}});
    // Only the form is judged here: digits with at most one point, no sign and no exponent. The
    // empty text passes, while isdigitstr_ refuses it.
    checkTest(isfloatstr_, {{"", 1}, {"1.5", 1}, {".5", 1}, {"7", 1}, {"1.2.3", 0}, {"1e2", 0}, {"-1", 0}, {nullptr, 0}});
}

TEST(StrUtil, IsANumber)
{
    // The long constant is the largest float written as a double. It is accepted as the upper
    // bound, but its negative is refused. 1e-400 is too small for a double and counts as a range
    // error, not as zero.
    checkTest(isanumber_, {
        {"1e2", 1}, {"-1.5", 1}, {" 3", 1}, {"3.4028234663852886e38", 1},
        {"3.5e38", 0}, {"-3.4028234663852886e38", 0}, {"nan", 0}, {"inf", 0}, {"-inf", 0},
        {"1e-400", 0}, {"1.5x", 0}, {"", 0}, {nullptr, 0},
    });
}

TEST(StrUtil, Atoi64)
{
    struct Row {
        const char *text;
        int64_t want;
    };
    // Reading stops at the first character that does not fit, so "12abc" gives 12 where my_atoi
    // would refuse it. Out-of-range values give 0 instead of the nearest bound, as do the two
    // lowest 64-bit values, so a result of 0 does not prove that the text was "0".
    const Row rows[] = {
        {"12abc", 12}, {"abc", 0}, {nullptr, 0}, {"", 0}, {" -42", -42},
        {"9223372036854775807", INT64_MAX}, {"9223372036854775808", 0},
        {"-9223372036854775806", -9223372036854775806LL},
        {"-9223372036854775807", 0}, {"-9223372036854775808", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(null)");
        EXPECT_EQ(atoi64_(r.text), r.want);
    }
}

TEST(StrUtil, MyAtoiAndMyAtof)
{
    // The limits come as upper, then lower, and both are exclusive: with 10 and 0, 5 converts but
    // 10 and 0 themselves do not.
    EXPECT_EQ(my_atoi("5", 10, 0), 5);
    EXPECT_EQ(my_atoi("10", 10, 0), kInfInt);
    EXPECT_EQ(my_atoi("0", 10, 0), kInfInt);
    EXPECT_EQ(my_atoi("x", 10, 0), kInfInt);
    EXPECT_EQ(my_atoi(nullptr, 10, 0), kInfInt);
    // This value lies strictly between the limits and is still refused, because the conversion
    // itself starts at -2147483646, as isint_ does.
    EXPECT_EQ(my_atoi("-2147483647", INT_MAX, INT_MIN), kInfInt);
    EXPECT_EQ(my_atoi("-2147483646", INT_MAX, INT_MIN), -2147483646);
    // Only a whole number within the int range converts.
    for (const char *bad : {"", "7x", "7 ", " ", "2147483648", "99999999999999999999"})
        EXPECT_EQ(my_atoi(bad, INT_MAX, INT_MIN), kInfInt) << "<" << bad << ">";
    EXPECT_EQ(my_atoi("2147483646", INT_MAX, INT_MIN), 2147483646);

    EXPECT_EQ(my_atof("1.5", 10.0f, 0.0f), 1.5f);
    EXPECT_EQ(my_atof("x", 10.0f, 0.0f), kInfFloat);
    EXPECT_EQ(my_atof("10", 10.0f, 0.0f), kInfFloat);
    EXPECT_EQ(my_atof("0", 10.0f, 0.0f), kInfFloat);
    EXPECT_EQ(my_atof("3.5e38", 3.4e38f, 0.0f), kInfFloat);
    // Out of float range, cut short or trailing text: no number. A stale
    // range error from earlier does not spoil a good one.
    for (const char *bad : {"", "1.5 ", "1.5x", "1e39", "-1e39", "1e-400", "1e400", "nan"})
        EXPECT_EQ(my_atof(bad, kInfFloat, -kInfFloat), kInfFloat) << "<" << bad << ">";
    errno = ERANGE;
    EXPECT_EQ(my_atof("2.5", 10.0f, 0.0f), 2.5f);
    errno = ERANGE;
    EXPECT_EQ(my_atoi("3", 10, 0), 3);
}

// Plain digit texts convert to the value the C library's readers give, at
// the bounds of the quick conversion and past them.
TEST(StrUtil, PlainNumbersConvertAsTheLibraryReadsThem)
{
    // The digit counts run up to and past what a double holds exactly. 16777217 is 2 to the power
    // 24 plus 1, which a float cannot hold, so it must come out as 16777216. The two texts
    // starting 1.0000000596 lie just below and exactly on the midpoint between 1 and the next
    // float.
    const char *const floats[] = {
        "0", "1", "1.0", "2.0", "0.1", "0.3", ".5", "3.", "007.250", "123456789012345", "1234567890123456",
        "12345678901234567890", "0.000000000000001", "0.0000000000000001", "9.99999999999999", "99999999.9999999",
        "16777217", "0.1000000000000000055511151231257827", "1.00000005960464477539062", "1.000000059604644775390625",
        "3.4028235e38", "1e5", "-1.5", "+2", " 4", "4 ", "1.2.3", ".", "-", "0x10", "1,5",
    };
    for (const char *text : floats) {
        SCOPED_TRACE(text);
        char *end = nullptr;
        double d = strtod(text, &end);
        // The whole text must be used, so "4 " fails on its blank. "0x10" does not: strtod reads
        // hexadecimal, and 16 is expected.
        bool whole = end != text && *end == '\0' && d > -3.4028234663852886e38 && d <= 3.4028234663852886e38;
        // The value is rounded to double first and then to float. A reader that went straight to
        // float could differ for texts very close to a midpoint. The limits are applied after the
        // narrowing.
        float want = whole && static_cast<float>(d) > -kInfFloat && static_cast<float>(d) < kInfFloat
                         ? static_cast<float>(d)
                         : kInfFloat;
        EXPECT_EQ(my_atof(text, kInfFloat, -kInfFloat), want);
    }
    // Nine and ten digits are both covered, including ten zeros, where the text is long but the
    // value is small.
    const char *const ints[] = {"0", "7", "000000001", "999999999", "1000000000", "0000000000", "2147483646",
                                "2147483647", "12a", "+5", "-5", " 5", "5 "};
    for (const char *text : ints) {
        SCOPED_TRACE(text);
        char *end = nullptr;
        long v = strtol(text, &end, 10);
        // The strict comparisons mirror my_atoi: INT_MAX is excluded by the limit, and INT_MIN + 1
        // by the range of the conversion.
        int want = end != text && *end == '\0' && v > INT_MIN + 1 && v < INT_MAX ? static_cast<int>(v) : kInfInt;
        EXPECT_EQ(my_atoi(text, INT_MAX, INT_MIN), want);
    }
}

// A number read where it lies in a longer text (the text before a '/', as
// threshold values are read) gives what my_atof gives for those characters
// alone, and nothing past them is read.
TEST(StrUtil, SpanConvertsAsTheTextOfItsCharactersAlone)
{
    const char *const numbers[] = {
        "1.0", "2", "-1.5", "+2", ".5", "3.", "1e5", "1.5e-3", " 4", "4 ", "x", "1.2.3", "-", ".", "0x10", "nan",
        "1e39", "16777217", "0.1000000000000000055511151231257827", "12345678901234567890", "0.000000000000001",
        "3.4028235e38",
    };
    for (const char *number : numbers) {
        SCOPED_TRACE(number);
        // Several of these tails would extend the number if the length were ignored: "2" followed
        // by "e5" would read as 200000, and "1.0" followed by "9" as 1.09.
        for (const char *rest : {"", "/2.0", "9", "e5", ".5"}) {
            std::string text = std::string(number) + rest;
            EXPECT_EQ(my_atofSpan_(text.c_str(), strlen(number), kInfFloat, -kInfFloat),
                      my_atof(number, kInfFloat, -kInfFloat))
                << "<" << text << ">";
            // Narrow limits show that the span reader applies them too: 2 still converts, while
            // 16777217 now gives the marker.
            EXPECT_EQ(my_atofSpan_(text.c_str(), strlen(number), 10.0f, 0.0f), my_atof(number, 10.0f, 0.0f));
        }
    }
    // Numbers longer than the copy room on the stack.
    std::string longNumber = "1." + std::string(300, '0') + "1";
    std::string text = longNumber + "/7";
    EXPECT_EQ(my_atofSpan_(text.c_str(), longNumber.size(), kInfFloat, -kInfFloat), 1.0f);
    std::string longBad = std::string(300, '1') + "x";
    EXPECT_EQ(my_atofSpan_(longBad.c_str(), longBad.size(), kInfFloat, -kInfFloat), kInfFloat);
    // A length of zero is an empty text, whatever character the pointer refers to.
    EXPECT_EQ(my_atofSpan_("5", 0, kInfFloat, -kInfFloat), kInfFloat);
    EXPECT_EQ(my_atofSpan_(nullptr, 3, kInfFloat, -kInfFloat), kInfFloat);
}

TEST(StrUtil, ParseTiosPortRange)
{
    struct Row {
        std::string text;
        bool stored;
        unsigned short low, high;
    };
    // Ports are cut to 16 bits: 70000 - 65536 = 4464. The order is not checked, so 2048-1024 is
    // stored as written. Both numbers must be present, or neither output is written.
    const std::vector<Row> rows = {
        {"1024-2048", true, 1024, 2048},
        {"70000-70001", true, 4464, 4465},
        {"2048-1024", true, 2048, 1024},
        {"1024", false, 0, 0},
        {"x-y", false, 0, 0},
        {"-5", false, 0, 0},
        {"1024-", false, 0, 0},
        {"1-" + std::string(509, '0'), true, 1, 0},   // 511 characters
        {"1-" + std::string(510, '0'), false, 0, 0},  // 512 characters
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text.substr(0, 20));
        // The outputs start with values that no row stores, so an untouched output can be told
        // from a stored zero.
        unsigned short low = 7, high = 9;
        parseTiosPortRange(r.text.c_str(), &low, &high);
        EXPECT_EQ(low, r.stored ? r.low : 7);
        EXPECT_EQ(high, r.stored ? r.high : 9);
    }
    unsigned short low = 7, high = 9;
    parseTiosPortRange(nullptr, &low, &high);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 9);
}

TEST(StrUtil, PutstrCopies)
{
    char *a = putstr_("abc");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "abc");
    // Null gives an allocated empty string that the caller frees like any other copy, which leaves
    // a null result to mean that memory ran out.
    char *b = putstr_(nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "");
    std::free(a);
    std::free(b);
}

TEST(StrUtil, PutstrOutOfMemorySetsError23)
{
#ifdef VQ_NO_ADDRESS_LIMIT
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
#else
    // The address space left is far smaller than the text: its copy cannot
    // be had.
    const size_t size = 64u << 20;
    // The text must exist before the limit is set, since its own 64 MiB would not fit into the 8
    // MiB left afterwards.
    std::string big(size, 'x');
    // Leave far less room than the copy needs.
    vqtest::AddressLimit limit(8u << 20);
    ASSERT_TRUE(limit.set());
    vqerrno = 0;
    char *copy = putstr_(big.c_str());
    // The error code is saved at once, so that nothing done while lifting the limit can change it.
    const int err = vqerrno;
    // Lifted before the expectations, because reporting a failure needs memory as well.
    limit.lift();
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(err, 23);
    std::free(copy);
#endif
}

TEST(StrUtil, CaseChanges)
{
    // The last byte lies outside ASCII and must stay as it is; only the ASCII letters change.
    char text[] = "AbC-1\xc9";
    strToLower_(text);
    EXPECT_STREQ(text, "abc-1\xc9");
    strToLower_(nullptr);
    char out[8] = "zzzzzzz";
    EXPECT_EQ(upperStr("abC-1", out), 0);
    EXPECT_STREQ(out, "ABC-1");
}

TEST(StrUtil, VqStrcat)
{
    char buf[8] = "abc";
    EXPECT_EQ(vq_strcat(buf, sizeof buf, "de"), 0);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(vq_strcat(buf, sizeof buf, "fg"), 0);  // exactly fills it
    EXPECT_STREQ(buf, "abcdefg");

    char cut[8] = "abc";
    // Eight characters and a terminator need nine bytes. Four of the five new characters are
    // copied, the last byte keeps the terminator, and -1 reports the cut.
    EXPECT_EQ(vq_strcat(cut, sizeof cut, "defgh"), -1);
    EXPECT_STREQ(cut, "abcdefg");  // what fitted stays
    EXPECT_EQ(vq_strcat(cut, sizeof cut, nullptr), -1);

    // No terminator within the size: not touched, never read beyond.
    char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(vq_strcat(full, sizeof full, "a"), -1);
    EXPECT_EQ(std::memcmp(full, "wxyz", 4), 0);
}

TEST(StrUtil, VqAppendstring)
{
    char *s = vq_appendstring(nullptr, "x");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "x");
    // Appending null changes nothing and hands back the same pointer, so the result can be
    // assigned to s in either case.
    EXPECT_EQ(vq_appendstring(s, nullptr), s);
    s = vq_appendstring(s, "yz");
    EXPECT_STREQ(s, "xyz");
    std::free(s);
    EXPECT_EQ(vq_appendstring(nullptr, nullptr), nullptr);
}

TEST(StrUtil, BoundedCopies)
{
    char d[8] = "keep";
    // The size includes the terminator, so "abc" needs 4. Text that does not fit empties the
    // target instead of being cut.
    EXPECT_EQ(sstrncpy(d, "abc", 3), -1);
    EXPECT_STREQ(d, "");
    EXPECT_EQ(sstrncpy(d, "abc", 4), 0);
    EXPECT_STREQ(d, "abc");
    // A null argument or a size of zero also fails, but leaves the target as it was.
    EXPECT_EQ(sstrncpy(d, nullptr, 4), -1);
    EXPECT_EQ(sstrncpy(nullptr, "a", 4), -1);
    EXPECT_EQ(sstrncpy(d, "a", 0), -1);
    EXPECT_STREQ(d, "abc");

    char m[8] = "zzzzzzz";
    // This copy cuts silently and returns the target: size 4 keeps three characters. Size 0 writes
    // nothing, and size 1 leaves room for the terminator alone.
    EXPECT_EQ(mystrncpy(m, "abcdef", 4), m);
    EXPECT_STREQ(m, "abc");
    EXPECT_EQ(mystrncpy(m, "q", 0), m);
    EXPECT_STREQ(m, "abc");
    mystrncpy(m, "q", 1);
    EXPECT_STREQ(m, "");

    EXPECT_EQ(sstrnlen("abc", 4), 3);
    // The terminator must lie within the size; three characters in a size of 3 leave none to be
    // found.
    EXPECT_EQ(sstrnlen("abc", 3), -1);
    EXPECT_EQ(sstrnlen(nullptr, 3), -1);
}

TEST(StrUtil, FormattingIntoBuffers)
{
    char b[4] = "zz";
    // Output that does not fit leaves an empty string, whereas snprintfcat below keeps the part
    // that fitted.
    EXPECT_EQ(ssnprintf(b, sizeof b, "%s", "abcd"), -1);
    EXPECT_STREQ(b, "");
    EXPECT_EQ(ssnprintf(b, sizeof b, "%d", 123), 0);
    EXPECT_STREQ(b, "123");
    EXPECT_EQ(ssnprintf(nullptr, 4, "x"), -1);
    EXPECT_EQ(ssnprintf(b, 0, "x"), -1);
    EXPECT_STREQ(b, "123");

    char c[4] = "ab";
    EXPECT_EQ(snprintfcat(c, sizeof c, "%s", "cd"), -1);
    EXPECT_STREQ(c, "abc");
    char e[4] = "ab";
    EXPECT_EQ(snprintfcat(e, sizeof e, "%c", 'c'), 0);
    EXPECT_STREQ(e, "abc");
    char full[3] = {'a', 'b', 'c'};
    EXPECT_EQ(snprintfcat(full, sizeof full, "x"), -1);
    EXPECT_EQ(std::memcmp(full, "abc", 3), 0);
    EXPECT_EQ(snprintfcat(nullptr, 4, "x"), -1);
}

TEST(StrUtil, RepeatedName)
{
    const char *raw[] = {"a", "b", nullptr, "c"};
    char **list = const_cast<char **>(raw);
    EXPECT_EQ(repeatedName("b", list, 4), 1);
    EXPECT_EQ(repeatedName("c", list, 4), 0);  // the scan stops at the null entry
    EXPECT_EQ(repeatedName("B", list, 4), 0);
    // The count bounds the scan: "b" is the second entry and is not reached.
    EXPECT_EQ(repeatedName("b", list, 1), 0);
    EXPECT_EQ(repeatedName("a", list, 0), 0);
}

// Collects the tokens of a text by calling getNextToken until it gives null. The text is copied
// into a writable, terminated buffer because the cursor is a pointer to non-const characters.
std::vector<std::string> allTokens(const std::string &text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    char *cursor = buf.data();
    std::vector<std::string> out;
    // The cap of 20 ends the loop even if the cursor should stop advancing.
    for (char *t; (t = getNextToken(&cursor)) != nullptr && out.size() < 20;)
        out.emplace_back(t);
    return out;
}

TEST(StrUtil, GetNextToken)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(allTokens("x=1:y=2"), (V{"x", "1", "y", "2"}));
    EXPECT_EQ(allTokens(" a:b"), (V{"a", "b"}));
    EXPECT_EQ(allTokens("a b:c"), (V{"a b", "c"}));  // a blank separates only at a token's start
    EXPECT_EQ(allTokens(":"), V{});
    EXPECT_EQ(allTokens(""), V{});
    // 511 characters is the longest token; one more yields no token at all, not a shortened one.
    EXPECT_EQ(allTokens(std::string(511, 'k')), V{std::string(511, 'k')});
    EXPECT_EQ(allTokens(std::string(512, 'k')), V{});
    EXPECT_EQ(getNextToken(nullptr), nullptr);
    char *none = nullptr;
    EXPECT_EQ(getNextToken(&none), nullptr);
}

TEST(StrUtil, GetValPair)
{
    struct Row {
        const char *text;
        int rc, first, second;
    };
    // Either ',' or '/' separates the pair. A missing side gives the marker and is no error, but a
    // lone separator, a bad number or a third value is. The zeros in the failing rows are not
    // compared.
    const Row rows[] = {
        {"3/9", 0, 3, 9},       {"3,9", 0, 3, 9},   {"5,", 0, 5, kInfInt},
        {",7", 0, kInfInt, 7},  {"4", 0, 4, kInfInt}, {"", 0, kInfInt, kInfInt},
        {"-2,-3", 0, -2, -3},   {",", -1, 0, 0},    {"x,2", -1, 0, 0},
        {"2,x", -1, 0, 0},      {"1,2,3", -1, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        std::string text = r.text;
        char *cursor = text.data();
        int a = 0, b = 0;
        EXPECT_EQ(getValPair(&cursor, &a, &b), r.rc);
        if (r.rc == 0) {
            EXPECT_EQ(a, r.first);
            EXPECT_EQ(b, r.second);
        }
    }
    // Successive pairs of one text.
    std::string two = "1,2:3/4";
    char *cursor = two.data();
    int a = 0, b = 0;
    // The first call must leave the cursor after the ':', or the second would not read 3/4.
    // Packing the pair as a * 10 + b checks both values at once: 1 and 2 give 12.
    EXPECT_EQ(getValPair(&cursor, &a, &b), 0);
    EXPECT_EQ(a * 10 + b, 12);
    EXPECT_EQ(getValPair(&cursor, &a, &b), 0);
    EXPECT_EQ(a * 10 + b, 34);
}

TEST(StrUtil, AllocationWrappers)
{
    EXPECT_EQ(safe_calloc(0, 4), nullptr);
    auto *z = static_cast<unsigned char *>(safe_calloc(3, 4));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(z[i], 0);
    auto *g = static_cast<unsigned char *>(myrealloc(z, 64));
    ASSERT_NE(g, nullptr);
    // Byte 11 is the last of the original twelve, so this shows that growing kept the contents.
    // The bytes beyond it are not checked.
    EXPECT_EQ(g[11], 0);
    std::free(g);
    void *fresh = myrealloc(nullptr, 16);
    EXPECT_NE(fresh, nullptr);
    std::free(fresh);
}

TEST(StrUtil, PutEnv)
{
    vqtest::EnvGuard env;
    env.unset("VQ_STRUTIL_T");
    EXPECT_EQ(putEnv("VQ_STRUTIL_T", "v1"), 0);
    EXPECT_STREQ(std::getenv("VQ_STRUTIL_T"), "v1");
    // A null value sets the variable to an empty string; it does not remove it.
    EXPECT_EQ(putEnv("VQ_STRUTIL_T", nullptr), 0);
    EXPECT_STREQ(std::getenv("VQ_STRUTIL_T"), "");
    // An empty or null name reports success, unlike the malformed name below.
    EXPECT_EQ(putEnv("", "x"), 0);
    EXPECT_EQ(putEnv(nullptr, "x"), 0);
    EXPECT_NE(putEnv("A=B", "x"), 0);  // setenv refuses a name with '='
}

}  // namespace
