#include "grid/transport/text_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/read_fault.h"

namespace {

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

}  // namespace
