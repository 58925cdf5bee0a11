/*
 * Checks the exact text of the cell and line printers, and how command operands become a list of
 * names. Printed output is caught by redirecting descriptor 1 around a call, while the value and
 * dash helpers return their text directly. The line printer remembers its column between calls, so
 * the wrapping tests first print a line feed to reach a known position. The display-year and
 * unformatted switches are globals, and a test that sets one to 1 puts it back to 0 for those that
 * follow.
 */
#include "cmd/support/column_print.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "batch/core/vqb_init.h"
#include "tests/support/test_support.h"

namespace {

std::string captured(void (*fn)()) {
    vqtest::CaptureFd out(1);
    fn();
    // stdio may still hold the text in its buffer; it has to reach the descriptor before the
    // capture is read.
    fflush(stdout);
    return out.text();
}

TEST(ColumnPrint, WordCells) {
    EXPECT_EQ(captured([] { prtWord(5, "ab", 1); }), " ab   ");
    EXPECT_EQ(captured([] { prtWord(5, "ab", 0); }), "ab    ");
    EXPECT_EQ(captured([] { prtWord(5, "ab", -1); }), "   ab ");
    for (int align : {-1, 0, 1}) {
        // captured() takes a plain function pointer, so the lambda cannot capture the loop
        // variable and reads a static instead.
        static int a;
        a = align;
        EXPECT_EQ(captured([] { prtWord(5, "abcdefg", a); }), "abcde ");
    }
    EXPECT_EQ(captured([] { prtWordL(3, "abcdef"); }), "abcdef ");
}

TEST(ColumnPrint, ValueAndDashCells) {
    EXPECT_STREQ(prtValue(0, 42), "42 ");
    EXPECT_STREQ(prtValue(5, 42), "   42 ");
    EXPECT_STREQ(prtValue2(4, 7), "    7");
    EXPECT_STREQ(prtDash(3), "  - ");
    EXPECT_STREQ(prtDash2(3), "   -");
}

TEST(ColumnPrint, LinesWrapUnderTheIndentation) {
    vqbDisplayYear = 0;
    std::string out = captured([] {
        prtLine("\n");
        prtLine(std::string(100, 'x').c_str());
    });
    // 79 characters after the newline's column, then 21 blanks and the rest.
    EXPECT_EQ(out, "\n" + std::string(79, 'x') + "\n" + std::string(21, ' ') + std::string(21, 'x'));
    vqbDisplayYear = 1;
    // Showing the year widens the continuation indent from 21 blanks to 27.
    EXPECT_EQ(getBlankLen(), 27);
    vqbDisplayYear = 0;
    unFormatSig = 1;
    std::string flat = captured([] { prtLine(std::string(100, 'y').c_str()); });
    EXPECT_EQ(flat, std::string(100, 'y'));
    unFormatSig = 0;
}

TEST(ColumnPrint, WrapDropsALeadingBlankOfAPiece) {
    std::string out = captured([] {
        prtLine("\n");
        prtLine(std::string(79, 'a').c_str());
        prtLine(" b");
    });
    EXPECT_EQ(out, "\n" + std::string(79, 'a') + "\n" + std::string(21, ' ') + "b");
}

TEST(ColumnPrint, NameOperands) {
    char a0[] = "prog", x[] = "x", y[] = "y", x2[] = "x", all[] = "all", def[] = "default",
         my[] = "myhostname";
    char *argv1[] = {a0, x, y, x2};
    char **names = nullptr;
    int flag = -1;
    // The repeated "x" is dropped, and the list ends with a null pointer after the two names.
    EXPECT_EQ(getNames(4, argv1, 1, &names, &flag, "hostC"), 2);
    EXPECT_EQ(flag, 0);
    EXPECT_STREQ(names[0], "x");
    EXPECT_STREQ(names[1], "y");
    EXPECT_EQ(names[2], nullptr);

    char *argv2[] = {a0, x, all, y};
    // "all" discards the names around it: the count is 0 and only the flag tells the caller.
    EXPECT_EQ(getNames(4, argv2, 1, &names, &flag, "queueC"), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(getNames(4, argv2, 1, &names, &flag, "hostP"), 3);  // "all" is a name here
    EXPECT_EQ(flag, 0);

    char *argv3[] = {a0, def};
    EXPECT_EQ(getNames(2, argv3, 1, &names, &flag, "queue"), 1);
    EXPECT_EQ(flag, 1);
    char *argv4[] = {a0, x, my};
    EXPECT_EQ(getNames(3, argv4, 1, &names, &flag, "host"), 1);
    EXPECT_EQ(flag, 1);

    std::vector<std::string> words;
    std::vector<char *> argv5{a0};
    for (int i = 0; i < 40; i++) words.push_back("w" + std::to_string(i));
    for (auto &w : words) argv5.push_back(w.data());
    // Enough operands to make sure that a long list is kept whole, including its closing null at
    // index 40.
    EXPECT_EQ(getNames(41, argv5.data(), 1, &names, &flag, "user"), 40);
    EXPECT_STREQ(names[39], "w39");
    EXPECT_EQ(names[40], nullptr);
}

}  // namespace
