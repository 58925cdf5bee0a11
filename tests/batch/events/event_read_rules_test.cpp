// The number and quoted-text scanners the event record bodies are read with.
#include "batch/events/event_read_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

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
        int64_t v = -1;
        EXPECT_EQ(eventScanInt64_(c.text, c.text + strlen(c.text), &v), c.took) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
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

}  // namespace
