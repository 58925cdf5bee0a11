#include "base/conf/bracket_words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> words(const char *text) {
    std::string copy(text);
    char *cursor = copy.data();
    std::vector<std::string> out;
    while (char *w = a_getNextWord_(&cursor)) out.emplace_back(w);
    return out;
}

TEST(BracketWords, BracketsSplitWords) {
    using V = std::vector<std::string>;
    EXPECT_EQ(words("EXCLUDE(2 3)"), (V{"EXCLUDE(", "2", "3", ")"}));
    EXPECT_EQ(words("1 2 EXCLUDE(3 4)"), (V{"1", "2", "EXCLUDE(", "3", "4", ")"}));
    EXPECT_EQ(words("EXCLUDE (5)"), (V{"EXCLUDE", "(", "5", ")"}));
    EXPECT_EQ(words(") x"), (V{")", "x"}));
    EXPECT_EQ(words("a)) b"), (V{"a", ")", "b"}));  // the cursor goes to the word's last ')'
    EXPECT_EQ(words("f((x"), (V{"f(", "x"}));       // and behind its last '('
    EXPECT_EQ(words("   "), V{});
}

}  // namespace
