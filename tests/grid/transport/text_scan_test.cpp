// The configuration text scanner: logical lines in both forms, words cut at
// their buffers, bracketed values, and the section helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/kernel/vem_errno.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/text_scan.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

FILE *textFile(const std::string &text) {
    FILE *fp = tmpfile();
    fwrite(text.data(), 1, text.size(), fp);
    rewind(fp);
    return fp;
}

}  // namespace

TEST(TextScan, LogicalLinesBothForms) {
    const std::string text = "key   # note\n\nkey \\\n  value\nx\n";
    FILE *fp = textFile(text);
    int lc = 0;
    EXPECT_STREQ(_getNextLineC_(fp, &lc, 1), "key");
    EXPECT_STREQ(_getNextLineC_(fp, &lc, 1), "key    value");  // the joined newline became a blank
    EXPECT_EQ(lc, 4);
    EXPECT_STREQ(_getNextLineC_(fp, &lc, 1), "x");
    EXPECT_EQ(_getNextLineC_(fp, &lc, 1), nullptr);
    fclose(fp);

    fp = textFile(text + "a\\b\t#c\n");
    char *buf = nullptr;
    int size = 0;
    EXPECT_STREQ(_getNextLineC_r(fp, nullptr, 1, &buf, &size), "key");
    EXPECT_STREQ(_getNextLineC_r(fp, nullptr, 1, &buf, &size), "key   value");
    EXPECT_STREQ(_getNextLineC_r(fp, nullptr, 1, &buf, &size), "x");
    EXPECT_STREQ(_getNextLineC_r(fp, nullptr, 1, &buf, &size), "a\\b");
    EXPECT_EQ(_getNextLineC_r(fp, nullptr, 1, &buf, &size), nullptr);
    rewind(fp);
    // Flag off: '#' and backslashes are ordinary characters.
    EXPECT_STREQ(_getNextLineC_r(fp, nullptr, 0, &buf, &size), "key   # note");
    vemerrno = 0;
    EXPECT_EQ(_getNextLineC_r(nullptr, nullptr, 0, &buf, &size), nullptr);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
    fclose(fp);

    // A line far longer than the first buffer grows it.
    fp = textFile(std::string(5000, 'z') + "\n");
    EXPECT_EQ(strlen(_getNextLineC_r(fp, nullptr, 1, &buf, &size)), 5000u);
    EXPECT_GE(size, 5001);
    fclose(fp);
    free(buf);

    // A read error is not the end of the file.
    fp = fopen("/", "r");
    ASSERT_NE(fp, nullptr);
    buf = nullptr;
    vemerrno = 0;
    EXPECT_EQ(_getNextLineC_r(fp, nullptr, 1, &buf, &size), nullptr);
    EXPECT_EQ(vemerrno, VEME_SYSTEM);
    fclose(fp);
    free(buf);

    fp = textFile("  \n  # c\n  word \n");
    EXPECT_STREQ(nextline_(fp), "word \n");
    EXPECT_EQ(nextline_(fp), nullptr);
    fclose(fp);
}

TEST(TextScan, WordsAndValues) {
    std::string big(5000, 'w');
    char *cursor = big.data();
    EXPECT_EQ(strlen(_getNextWord_(&cursor)), 4095u);
    EXPECT_EQ(strlen(_getNextWord_(&cursor)), 905u);
    EXPECT_EQ(_getNextWord_(&cursor), nullptr);
    char text[] = " abcdef gh";
    char small[4];
    cursor = text;
    std::string seen;
    while (char *w = _getNextWord_r(&cursor, small, sizeof(small))) seen += std::string("[") + w + "]";
    EXPECT_EQ(seen, "[abc][def][gh]");

    struct {
        const char *line;
        const char *values;
    } cases[] = {
        {"a (b c) d", "[a][b c][d]"},
        {"( b c ) d", "[b c][d]"},
        {"(b) (c d)x e", "[b][c d][e]"},
        {"(b c", ""},  // no closing bracket: the value is lost
    };
    for (const auto &c : cases) {
        std::string line = c.line;
        char *cur = line.data();
        std::string got;
        while (char *v = _getNextValue_(&cur)) got += std::string("[") + v + "]";
        EXPECT_EQ(got, c.values) << c.line;
    }
}

TEST(TextScan, SectionHelpers) {
    vqtest::CaptureFd err(2);
    vem_openlog("scan", nullptr, 1, "LOG_DEBUG");
    FILE *fp = textFile("junk\n  BEGIN Host\nHOSTNAME model TYPE\nh1 (a b) -\nEnd host\n");
    int lc = 0;
    char *rest = _getBeginLine_(fp, &lc);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, " Host");
    confKeyEnt keys[] = {{"HOSTNAME", nullptr, 0}, {"MODEL", nullptr, 0}, {"TYPE", nullptr, 0},
                         {"RESOURCES", nullptr, 0}, {nullptr, nullptr, 0}};
    char title[256];
    strcpy(title, _getNextLineC_(fp, &lc, 1));
    EXPECT_EQ(_keyMatch_(keys, title, 1), 0);  // RESOURCES is not a column
    EXPECT_EQ(_keyMatch_(keys, title, 0), 1);
    EXPECT_EQ(keys[2].position, 2);
    EXPECT_EQ(keys[3].position, -1);
    char values[256];
    strcpy(values, _getNextLineC_(fp, &lc, 1));
    ASSERT_EQ(_mapValues_(keys, values), 0);
    EXPECT_STREQ(keys[0].value, "h1");
    EXPECT_STREQ(keys[1].value, "a b");
    EXPECT_STREQ(keys[2].value, "");
    char shortLine[] = "h1 m";
    char longLine[] = "h1 m t extra";
    EXPECT_EQ(_mapValues_(keys, shortLine), -1);
    EXPECT_EQ(keys[0].value, nullptr);
    EXPECT_EQ(_mapValues_(keys, longLine), -1);
    EXPECT_EQ(keys[0].value, nullptr);
    char twice[] = "HOSTNAME hostname";
    EXPECT_EQ(_keyMatch_(keys, twice, 0), 0);

    char endLine[64];
    strcpy(endLine, _getNextLineC_(fp, &lc, 1));
    EXPECT_EQ(_isSectionEnd_(endLine, "f.conf", &lc, "Host"), 1);
    EXPECT_EQ(err.text().find("ended"), std::string::npos);
    char bare[] = "end", wrong[] = "END other", notEnd[] = "ending Host";
    EXPECT_EQ(_isSectionEnd_(bare, "f.conf", &lc, "Host"), 1);
    EXPECT_NE(err.text().find("f.conf(5): section Host ended without section name, ignored"), std::string::npos);
    EXPECT_EQ(_isSectionEnd_(wrong, "f.conf", &lc, "Host"), 1);
    EXPECT_NE(err.text().find("f.conf(5): section Host ended with wrong section name other,ignored"),
              std::string::npos);
    EXPECT_EQ(_isSectionEnd_(notEnd, "f.conf", &lc, "Host"), 0);
    fclose(fp);
    vem_closelog();
}

// A failed read ends the logical lines with false and ferror set, and the
// line it cut (also one joined across a backslash) is never handed out.
TEST(TextScan, ReadErrorIsNoEnd) {
    const std::string text = "A = 1\nB = two \\\n three\nC = 3\n";
    const size_t second = text.find("B");
    struct {
        const char *name;
        size_t failAt;
        std::vector<std::string> lines;
        bool failed;
    } cases[] = {
        {"at once", 0, {}, true},
        {"inside the first line", 3, {}, true},
        {"after the first line", second, {"A = 1"}, true},
        {"inside a joined line", text.find("three") + 2, {"A = 1"}, true},
        {"after the backslash", text.find("\\") + 1, {"A = 1"}, true},
        {"before the last newline", text.size() - 1, {"A = 1", "B = two  three"}, true},
        {"no fault", text.size(), {"A = 1", "B = two  three", "C = 3"}, false},
    };
    for (const auto &c : cases) {
        FILE *fp = vqtest::failingStream(text, c.failAt);
        ASSERT_NE(fp, nullptr);
        std::vector<std::string> got;
        std::string line;
        while (readLogicalLine(fp, line)) got.push_back(line);
        EXPECT_EQ(got, c.lines) << c.name;
        EXPECT_EQ(ferror(fp) != 0, c.failed) << c.name;
        EXPECT_TRUE(line.empty()) << c.name;
        if (c.failed) {
            EXPECT_EQ(errno, EIO) << c.name;
        }
        fclose(fp);
    }
}
