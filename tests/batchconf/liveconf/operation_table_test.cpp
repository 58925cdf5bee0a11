// The table of supported actions per object kind, as the daemon shows it.
#include "batchconf/liveconf/operation_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks the text table of supported actions that the daemon prints. The helper asks for the table
// with a given line prefix, records a failure if nothing comes back, copies the text and frees the
// buffer, which belongs to the caller. The tests compare the whole text once, then the line
// structure with a long prefix, then the row of a single kind.
std::string table(const char *prefix) {
    char *text = LiC_generateOperationTableString(prefix);
    EXPECT_NE(text, nullptr);
    std::string s(text ? text : "");
    free(text);
    return s;
}

TEST(OperationTable, HeadRowsAndHostBlock) {
    // Every cell is padded to ten characters, so "Y" plus nine blanks lines up under "addmember ".
    const std::string head = "addmember rmmember  update    create    delete    \n";
    const std::string y = "Y         ", n = "-         ";
    std::string want = head + n + n + y + n + n + "\t#user\n" +                         //
                       y + y + y + y + y + "\t#usergroup\n" +                           //
                       y + y + y + n + n + "\t#hostgroup\n" +                           //
                       y + y + y + n + n + "\t#queue\n" +                               //
                       y + y + y + y + y + "\t#limit\n" +                               //
                       y + y + y + n + n + "\t#gpool\n" +                               //
                       "\n" + "addmember rmmember  update    add       delete    \n" +  //
                       n + n + y + y + n + "\t#host\n";
    EXPECT_EQ(table(nullptr), want);
    EXPECT_EQ(table(""), want);
}

TEST(OperationTable, PrefixStartsEveryLineWhateverItsLength) {
    std::string prefix(300, 'p');
    std::string text = table(prefix.c_str());
    int lines = 0;
    for (size_t s = 0, nl; (nl = text.find('\n', s)) != std::string::npos; s = nl + 1) {
        std::string line = text.substr(s, nl - s);
        if (line.empty()) continue;  // the line between the two blocks
        EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        lines++;
    }
    // Two heading lines, six rows in the first block and the host row in the second make nine.
    EXPECT_EQ(lines, 9);
}

TEST(OperationTable, RowOfOneKind) {
    char *text = nullptr;
    ASSERT_EQ(LiC_strcatActionsPerObject(14, "> ", &text), 0);
    // Kind 14 is also labelled host, but with all five actions, unlike the host row of the full
    // table.
    EXPECT_STREQ(text, "> Y         Y         Y         Y         Y         \t#host\n");
    // The return is 0 here too, so a caller can't tell an unknown kind from the code alone.
    ASSERT_EQ(LiC_strcatActionsPerObject(15, "> ", &text), 0);  // no such kind: unchanged
    ASSERT_EQ(LiC_strcatActionsPerObject(-1, "> ", &text), 0);
    EXPECT_STREQ(text, "> Y         Y         Y         Y         Y         \t#host\n");
    free(text);
}

}  // namespace
