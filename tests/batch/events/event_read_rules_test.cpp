// The number and quoted-text scanners the event record bodies are read with.
#include "batch/events/event_read_rules.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/events/host_list.h"

namespace {

// A 64-bit number keeps its value up to the limits and is held at the limit
// beyond them, however many digits follow.
TEST(EventReadRules, Int64ScanClampsAtTheLimits) {
    const struct {
        const char *text;
        int64_t value;
        size_t took;
    } cases[] = {
        {"42", 42, 2},
        {"  +7x", 7, 4},
        {"-0", 0, 2},
        {"123456789012345678", 123456789012345678LL, 18},
        {"1234567890123456789", 1234567890123456789LL, 19},
        {"9223372036854775807", INT64_MAX, 19},
        {"9223372036854775808", INT64_MAX, 19},
        {"-9223372036854775808", INT64_MIN, 20},
        {"-9223372036854775809", INT64_MIN, 20},
        {"99999999999999999999999 1", INT64_MAX, 23},
        {"-99999999999999999999999", INT64_MIN, 24},
        {"000000000000000000000042", 42, 24},
    };
    for (const auto &c : cases) {
        // As the end of the text, and followed by more (eight bytes and
        // more are read at once).
        for (const std::string &text : {std::string(c.text), std::string(c.text) + " 12345678 x"}) {
            int64_t v = -1;
            EXPECT_EQ(eventScanInt64_(text.data(), text.data() + text.size(), &v), c.took) << text;
            EXPECT_EQ(v, c.value) << text;
        }
    }
    for (const char *none : {"", " ", "-", "+ 1", "x1"}) {
        int64_t v = 5;
        EXPECT_EQ(eventScanInt64_(none, none + strlen(none), &v), 0u) << none;
        EXPECT_EQ(v, 5);
    }
    // The number ends where the text given ends, not at its terminator.
    const char *cut = "12345678901234567890";
    int64_t v = 0;
    EXPECT_EQ(eventScanInt64_(cut, cut + 5, &v), 5u);
    EXPECT_EQ(v, 12345);
}

// A 64-bit number of every length up to and past eighteen digits, with
// and without a sign, ended by any character, reads whole.
TEST(EventReadRules, Int64ScanEveryLength) {
    for (const bool neg : {false, true}) {
        const unsigned long long limit = neg ? static_cast<unsigned long long>(INT64_MAX) + 1 : INT64_MAX;
        for (int len = 1; len <= 21; len++) {
            std::string digits = neg ? "-" : "";
            unsigned long long want = 0;
            for (int i = 0; i < len; i++) {
                const char d = static_cast<char>('1' + (i * 5) % 9);
                digits += d;
                const unsigned long long u = static_cast<unsigned long long>(d - '0');
                want = want > (limit - u) / 10 ? limit : want * 10 + u;
            }
            const int64_t value = neg ? static_cast<int64_t>(0 - want) : static_cast<int64_t>(want);
            for (const char stop : {' ', '/', ':', '"', '\0', '\x80', '\xb9', 'a', '\xfa', '\xff'}) {
                for (const std::string lead : {"", " "}) {
                    // A digit after the stop, then a blank: the stop is judged within
                    // the sixteen bytes read at once.
                    const std::string text = lead + digits + stop + "9 99999999999999999999";
                    int64_t v = -1;
                    EXPECT_EQ(eventScanInt64_(text.data(), text.data() + text.size(), &v),
                              lead.size() + digits.size())
                        << digits << " " << static_cast<int>(stop);
                    EXPECT_EQ(v, value) << digits << " " << static_cast<int>(stop);
                }
            }
        }
    }
}

// A 32-bit number is held at its limits; numbers of every length up to and
// past eight digits, ended by any character, read whole; the same by the
// reader of times.
TEST(EventReadRules, IntScanEveryLength) {
    using Scan = size_t (*)(const char *, const char *, int32_t *);
    const Scan scans[] = {eventScanInt_, eventScanTime_};
    const struct {
        const char *text;
        int32_t value;
        size_t took;
    } cases[] = {
        {"0", 0, 1},
        {" 5", 5, 2},
        {"-1", -1, 2},
        {" -7", -7, 3},
        {"-", -1, 0},
        {"- 1", -1, 0},
        {"--1", -1, 0},
        {"-+1", -1, 0},
        {" -12", -12, 4},
        {"-1x", -1, 2},
        {" \t-5,", -5, 4},
        {"12345678", 12345678, 8},
        {"123456789", 123456789, 9},
        {"87654321/", 87654321, 8},
        {"2147483647", INT32_MAX, 10},
        {"2147483648", INT32_MAX, 10},
        {"-2147483648", INT32_MIN, 11},
        {"-2147483649", INT32_MIN, 11},
        {"99999999999999999999999", INT32_MAX, 23},
        {"-99999999999999999999999", INT32_MIN, 24},
        {"00000000000000000000012", 12, 23},
        {"1700000000 5", 1700000000, 10},
        {"0700000000 5", 700000000, 10},
        {"4294967296 5", INT32_MAX, 10},
        {"9999999999", INT32_MAX, 10},
        {"1700000000x", 1700000000, 10},
        {"170000000x0", 170000000, 9},
        {"17000000x00", 17000000, 8},
        {"1x700000000", 1, 1},
        {" 1700000000", 1700000000, 11},
        {"+1700000000", 1700000000, 11},
    };
    for (Scan scan : scans) {
        for (const auto &c : cases) {
            for (const std::string &text : {std::string(c.text), std::string(c.text) + " 12345678 x"}) {
                int32_t v = -1;
                EXPECT_EQ(scan(text.data(), text.data() + text.size(), &v), c.took) << text;
                EXPECT_EQ(v, c.value) << text;
            }
        }
    }
    // Every length from 1 to 12 digits, with and without a sign, ended by
    // each kind of byte that is no digit (those next to the digits in the
    // character table too).
    for (const bool neg : {false, true}) {
        for (int len = 1; len <= 12; len++) {
            std::string digits = neg ? "-" : "";
            long long want = 0;
            for (int i = 0; i < len; i++) {
                const char d = static_cast<char>('1' + (i * 7) % 9);
                digits += d;
                if (want < (1LL << 40)) want = want * 10 + (d - '0');
            }
            if (neg) want = -want;
            if (want > INT32_MAX) want = INT32_MAX;
            if (want < INT32_MIN) want = INT32_MIN;
            for (const char stop : {' ', '/', ':', '"', '\0', '\x80', '\xb9', 'a', '\xfa', '\xff'}) {
                for (const std::string lead : {"", " "}) {
                    // A digit after the stop, then a blank: the stop is
                    // judged within the sixteen bytes read at once.
                    const std::string text = lead + digits + stop + "9 99999999999999999999";
                    for (Scan scan : scans) {
                        int32_t v = -1;
                        EXPECT_EQ(scan(text.data(), text.data() + text.size(), &v),
                                  lead.size() + digits.size())
                            << digits << " " << static_cast<int>(stop);
                        EXPECT_EQ(v, want) << digits << " " << static_cast<int>(stop);
                    }
                }
            }
        }
    }
}

// The first quote is found wherever it stands in a run of eight bytes, and
// never past the end given.
TEST(EventReadRules, QuoteFoundAtEveryPlace) {
    for (size_t len = 0; len <= 20; len++) {
        for (size_t at = 0; at < len; at++) {
            std::string s(len, 'a');
            s[at] = '"';
            if (at + 3 < len) s[at + 3] = '"';  // a later quote does not count
            EXPECT_EQ(eventQuoteIn_(s.data(), s.data() + len), s.data() + at) << len << " " << at;
        }
        std::string none(len, '\x22' ^ 0x80);
        none += '"';  // just past the end
        EXPECT_EQ(eventQuoteIn_(none.data(), none.data() + len), nullptr) << len;
    }
}

// A quoted text of any length, with or without a doubled quote, that the
// line ends at any distance after: the text kept by a field read, by a name
// list and by a host list is the unquoted text, and the cursor stands past
// the closing quote and one blank (or at the end of the line).
TEST(EventReadRules, QuotedTextAtEveryLengthAndLineEnd) {
    for (size_t len = 0; len <= 36; len++) {
        for (int doubledAt = -1; doubledAt < static_cast<int>(len); doubledAt++) {
            for (size_t tail = 0; tail <= 36; tail++) {
                std::string text(len, 'h');
                for (size_t i = 0; i < len; i++) text[i] = static_cast<char>('a' + i % 26);
                std::string raw = text;
                if (doubledAt >= 0) {
                    text[static_cast<size_t>(doubledAt)] = '"';
                    raw = text;
                    raw.insert(static_cast<size_t>(doubledAt), 1, '"');
                }
                // What follows may hold quotes and stars of its own.
                std::string line = "\"" + raw + "\"" +
                                   std::string(" \"*\" 1 \"2*x\" 3 4 5 6 7 8 \"9\" 10 11 12 13", 0, tail);
                const char *end = line.data() + line.size();
                const char *past =
                    line.data() + (raw.size() + 3 < line.size() ? raw.size() + 3 : line.size());
                const std::string where =
                    std::to_string(len) + "/" + std::to_string(doubledAt) + "/" + std::to_string(tail);

                eventParseCtx ctx{};
                ctx.version = 10.1f;
                ctx.lineStart = line.data();
                EventCursor_ c{line.data(), end, &ctx};
                char *field = strdup("was");
                ASSERT_EQ(eventReadDup_(&c, &field, "f"), 0) << where;
                EXPECT_EQ(std::string(field), text) << where;
                EXPECT_EQ(c.pos, past) << where;
                free(field);

                EventBodyReader_ r{{line.data(), end, &ctx}};
                int32_t count = 1;
                char **names = nullptr;
                ASSERT_EQ(r.hostList(&count, &names, "execHosts"), 0) << where;
                ASSERT_EQ(count, 1) << where;
                EXPECT_EQ(std::string(names[0]), text) << where;
                EXPECT_EQ(r.c.pos, past) << where;
                freeHostList(count, names);
            }
        }
    }
}

// A host list's "n*name" entries expand whether the entry is short or long
// and wherever the star stands in it; a star outside the entries (in a text
// after the list) expands nothing.
TEST(EventReadRules, HostListEntriesExpand) {
    const struct {
        const char *line;
        int32_t count;
        std::vector<std::string> hosts;
    } cases[] = {
        {"\"2*ab\" \"c\" \"*\" 0 0 0 0 0 0 0", 2, {"ab", "ab", "c"}},
        {"\"a\" \"3*b\"", 2, {"a", "b", "b", "b"}},
        {"\"hostA\" \"hostB\" \"2*x\" 1 2 3 4 5", 2, {"hostA", "hostB"}},
        {"\"12*a\" \"b\" 1 2 3 4 5 6 7 8 9 10 11", 1, std::vector<std::string>(12, "a")},
        {"\"2*a-long-host-name-of-the-site\" \"b\"",
         2,
         {"a-long-host-name-of-the-site", "a-long-host-name-of-the-site", "b"}},
        {"\"ab*\" \"*cd\" \"x\" 1 2 3 4 5 6 7 8 9 10", 2, {"ab*", "*cd"}},
        {"\"2*host-with-a-longer-name\" \"b\" 1 2 3 4 5 6 7 8 9 10 11",
         2,
         {"host-with-a-longer-name", "host-with-a-longer-name", "b"}},
        {"\"0000000000000000002*x\" 1 2 3 4 5 6 7 8 9 10 11 12", 1, {"x", "x"}},
        {"\"a\" \"0000000000000000002*x\"", 2, {"a", "x", "x"}},
    };
    for (const auto &k : cases) {
        eventParseCtx ctx{};
        ctx.version = 10.1f;
        ctx.lineStart = k.line;
        EventBodyReader_ r{{k.line, k.line + strlen(k.line), &ctx}};
        int32_t count = k.count;
        char **names = nullptr;
        ASSERT_EQ(r.hostList(&count, &names, "execHosts"), 0) << k.line;
        std::vector<std::string> got;
        for (int32_t i = 0; i < count; i++) got.emplace_back(names[i]);
        EXPECT_EQ(got, k.hosts) << k.line;
        freeHostList(count, names);
    }
}

// A decimal fraction reads as strtof reads it, and takes what strtof takes:
// every value of one digit before and after the point, with or without a
// blank before it and whatever follows it.
TEST(EventReadRules, FloatScanReadsAsStrtof) {
    const char *befores[] = {"", " "};
    const char *afters[] = {"", " ", " 4", "5", "e1", ".", "x", "0 1"};
    for (int i = 0; i < 100; i++) {
        for (const char *before : befores) {
            for (const char *after : afters) {
                const std::string text =
                    std::string(before) + std::to_string(i / 10) + "." + std::to_string(i % 10) + after;
                char *stop = nullptr;
                const float want = strtof(text.c_str(), &stop);
                float got = -1.0f;
                const size_t took = eventScanFloat_(text.data(), text.data() + text.size(), &got);
                EXPECT_EQ(took, static_cast<size_t>(stop - text.c_str())) << text;
                EXPECT_EQ(memcmp(&got, &want, sizeof got), 0) << text << " " << got << " " << want;
            }
        }
    }
}

// A number that ends the line, or that one stop ends within the line's last
// sixteen bytes: every length with and without a blank before it reads as
// the same number followed by a long run of the line does.
TEST(EventReadRules, NumberNearTheLineEnd) {
    using Scan32 = size_t (*)(const char *, const char *, int32_t *);
    const Scan32 scans32[] = {eventScanInt_, eventScanTime_};
    const std::string far = " 12345678 99999999999999999999 x";
    for (int len = 1; len <= 20; len++) {
        std::string digits;
        for (int i = 0; i < len; i++) digits += static_cast<char>('1' + (i * 3) % 9);
        for (const std::string sign : {"", "-", "+"}) {
            for (const std::string lead : {"", " ", "  ", "\t"}) {
                for (const std::string &stop :
                     std::vector<std::string>{"", " ", "x", "/", ":", "\"", std::string(1, '\0'), "\xff"}) {
                    const std::string near = lead + sign + digits + stop;
                    const std::string ref = near + far;
                    const std::string where = "[" + near + "]";
                    for (Scan32 scan : scans32) {
                        int32_t got = -3, want = -3;
                        const size_t tookWant = scan(ref.data(), ref.data() + ref.size(), &want);
                        EXPECT_EQ(scan(near.data(), near.data() + near.size(), &got), tookWant) << where;
                        EXPECT_EQ(got, want) << where;
                    }
                    int64_t got = -3, want = -3;
                    const size_t tookWant = eventScanInt64_(ref.data(), ref.data() + ref.size(), &want);
                    EXPECT_EQ(eventScanInt64_(near.data(), near.data() + near.size(), &got), tookWant)
                        << where;
                    EXPECT_EQ(got, want) << where;
                }
            }
        }
    }
}

// A text field read into a record: an empty text that a blank follows, at
// the line end or before a doubled quote, and a text of each kind, replace
// what the field held and move the cursor as the general read does.
TEST(EventReadRules, DupTextKinds) {
    const struct {
        const char *line;
        int rc;
        const char *text;  // kept (null: the field keeps what it held)
        size_t past;       // where the cursor stands after
        const char *err;
    } cases[] = {
        {"\"\" 1", 0, "", 3, ""},
        {"\"\" \"x\"", 0, "", 3, ""},
        {"\"\"", 0, "", 2, ""},
        {"\"\" ", 0, "", 3, ""},
        {"\"\"\"\" 1", 0, "\"", 5, ""},
        {"\"\"\"x\" 1", 0, "\"x", 6, ""},
        {"\"a\" 1", 0, "a", 4, ""},
        {"\"\"x 1", 0, "", 3, ""},
        {"x \"\" 1", 0, "", 5, ""},
        {"1 2", VQBE_BAD_EVENT, nullptr, 0, " offset[1:1]: f"},
        {"\"open", VQBE_BAD_EVENT, nullptr, 0, " offset[1:1]: f"},
        {"", VQBE_BAD_EVENT, nullptr, 0, " offset[0:1]: f"},
    };
    for (const auto &k : cases) {
        eventParseCtx ctx{};
        ctx.version = 10.1f;
        ctx.lineStart = k.line;
        EventCursor_ c{k.line, k.line + strlen(k.line), &ctx};
        char *field = strdup("was");
        EXPECT_EQ(eventReadDup_(&c, &field, "f"), k.rc) << k.line;
        EXPECT_STREQ(field, k.text != nullptr ? k.text : "was") << k.line;
        if (k.rc == 0) {
            EXPECT_EQ(c.pos, k.line + k.past) << k.line;
        }
        EXPECT_STREQ(ctx.errMsg, k.err) << k.line;
        free(field);
    }
}

// A text read into a fixed field: a text within the bounds is kept whole
// however near the line end it stands; one too short or too long, or one
// that does not read, leaves the field empty with the field named.
TEST(EventReadRules, FixedTextBounds) {
    const std::string name31(31, 'n'), name32(32, 'n'), name59(59, 'n'), name60(60, 'n');
    const struct {
        std::string line;
        size_t cap, minLen;
        int rc;
        std::string text;
        size_t past;
        std::string err;
    } cases[] = {
        {"\"alice\" 0 4", 60, 1, 0, "alice", 8, ""},
        {"\"alice\"", 60, 1, 0, "alice", 7, ""},
        {"\"alice\" 0 4 and a long run of the line after it", 60, 1, 0, "alice", 8, ""},
        {"\"\" 0", 60, 1, VQBE_BAD_EVENT, "", 0, " offset[4:1]: userName"},
        {"\"\" 0", 40, 0, 0, "", 3, ""},
        {"\"a\"\"b\" 0", 60, 1, 0, "a\"b", 7, ""},
        {"\"" + name31 + "\" 0", 60, 1, 0, name31, 34, ""},
        {"\"" + name32 + "\" 0", 60, 1, 0, name32, 35, ""},
        {"\"" + name59 + "\"", 60, 1, 0, name59, 61, ""},
        {"\"" + name60 + "\" 0", 60, 1, VQBE_BAD_EVENT, "", 0, " offset[64:1]: userName"},
        {"\"abcde\" 0", 5, 1, VQBE_BAD_EVENT, "", 0, " offset[9:1]: userName"},
        {"\"abcd\" 0", 5, 1, 0, "abcd", 7, ""},
        {"alice 0", 60, 1, VQBE_BAD_EVENT, "", 0, " offset[1:1]: userName"},
        {"", 60, 1, VQBE_BAD_EVENT, "", 0, " offset[0:1]: userName"},
    };
    for (const auto &k : cases) {
        eventParseCtx ctx{};
        ctx.version = 10.1f;
        ctx.lineStart = k.line.data();
        EventCursor_ c{k.line.data(), k.line.data() + k.line.size(), &ctx};
        std::vector<char> dest(k.cap, 'z');
        EXPECT_EQ(eventReadFixed_(&c, dest.data(), k.cap, k.minLen, "userName"), k.rc) << k.line;
        EXPECT_STREQ(dest.data(), k.text.c_str()) << k.line;
        if (k.rc == 0) {
            EXPECT_EQ(c.pos, k.line.data() + k.past) << k.line;
        }
        EXPECT_STREQ(ctx.errMsg, k.err.c_str()) << k.line;
    }
}

// A version test against a version fixed in a reader, made one comparison
// when the program is built, gives what the tolerant test gives: for every
// float within a million steps of each version the readers test, and for
// zero, negatives, the extremes, infinity and NaN.
TEST(EventReadRules, VersionTestsAsOneComparison) {
    const struct {
        double x;
        EventAtLeast_ atLeast;
        EventAfter_ after;
    } cases[] = {
        {2.2, 2.2, 2.2},    {3.0, 3.0, 3.0},    {3.1, 3.1, 3.1},    {4.0, 4.0, 4.0},    {4.2, 4.2, 4.2},
        {5.0, 5.0, 5.0},    {5.1, 5.1, 5.1},    {6.0, 6.0, 6.0},    {6.1, 6.1, 6.1},    {7.0, 7.0, 7.0},
        {7.01, 7.01, 7.01}, {7.02, 7.02, 7.02}, {7.03, 7.03, 7.03}, {7.04, 7.04, 7.04}, {7.05, 7.05, 7.05},
        {7.06, 7.06, 7.06}, {8.0, 8.0, 8.0},    {8.02, 8.02, 8.02}, {8.3, 8.3, 8.3},    {9.1, 9.1, 9.1},
        {9.11, 9.11, 9.11}, {10.1, 10.1, 10.1},
    };
    const float specials[] = {0.0f,
                              -0.0f,
                              -1.0f,
                              -7.0f,
                              1e-45f,
                              1.0f,
                              1e30f,
                              3.4028235e38f,
                              -3.4028235e38f,
                              __builtin_inff(),
                              -__builtin_inff(),
                              __builtin_nanf("")};
    for (const auto &k : cases) {
        const std::string where = std::to_string(k.x);
        for (float v : specials) {
            EXPECT_EQ(k.atLeast.holds(v), eventAtLeast_(v, k.x)) << where << " " << v;
            EXPECT_EQ(k.after.holds(v), eventAfter_(v, k.x)) << where << " " << v;
        }
        const uint32_t mid = std::bit_cast<uint32_t>(static_cast<float>(k.x));
        int wrong = 0;
        for (uint32_t bits = mid - (1u << 20); bits <= mid + (1u << 20); bits++) {
            const float v = std::bit_cast<float>(bits);
            wrong += k.atLeast.holds(v) != eventAtLeast_(v, k.x);
            wrong += k.after.holds(v) != eventAfter_(v, k.x);
        }
        EXPECT_EQ(wrong, 0) << where;
        // The versions written in the records read as themselves.
        EXPECT_TRUE(k.atLeast.holds(static_cast<float>(k.x))) << where;
        EXPECT_FALSE(k.after.holds(static_cast<float>(k.x))) << where;
    }
}

}  // namespace
