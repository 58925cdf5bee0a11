#include "batch/core/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(StripQuotes, RemovesBlanksAndOnePairOfQuotes) {
    struct Case {
        const char *text;
        const char *want;  // NULL: result unchanged
    } cases[] = {
        {"  \"x y\"  ", "x y"},     {"xyz\"", "xyz"}, {"\"\"", ""},
        {"a \"b\" c", "a \"b\" c"}, {"", nullptr},    {nullptr, nullptr},
    };
    for (const Case &c : cases) {
        char *out = nullptr;
        stripQuotes(c.text, &out);
        if (c.want == nullptr) {
            EXPECT_EQ(out, nullptr);
        } else {
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out, c.want);
        }
        free(out);
    }
}

}  // namespace
