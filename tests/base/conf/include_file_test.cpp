// Include lines of section files: the quoted path, the checks of the named
// file made on the file as opened, and the line filter that joins
// continuations and refuses misplaced "#include" lines.
#include "base/conf/include_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/conf/line_reader.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/support/test_support.h"

namespace {

// Each row expects either a path or a message, so one table covers both outcomes. A "#" opens a
// comment only after the closing quote: the row with "#" between the quotes is refused, while a
// note after the path is accepted. An empty quoted path is accepted here;
// checkFilePathAndPermission is what refuses it.
TEST(IncludeFileName, ExtractsTheQuotedPathOrSaysWhyNot) {
    struct Row {
        const char *rest;
        int result;
        const char *path;     // when accepted
        const char *message;  // when refused
    };
    const Row rows[] = {
        {" \"/etc/x.conf\"   # note", 1, "/etc/x.conf", nullptr},
        {"\"\"", 1, "", nullptr},
        {"\"/a b/c\"", 1, "/a b/c", nullptr},
        {"   ", 0, nullptr, "There is nothing after #include"},
        {"/etc/x.conf", 0, nullptr, "f around line 3: File path must be enclosed by double quotes."},
        {"\"/etc/x.conf\\", 0, nullptr, "cannot contain a line feed character (\"\\\")"},
        {"\"/etc/x.conf", 0, nullptr, "File path must be enclosed by double quotes"},
        {"\"/etc/x.conf\" junk", 0, nullptr, "File path must be enclosed by double quotes"},
        {"\" # \"", 0, nullptr, "File path must be enclosed by double quotes"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.rest);
        conftest::LogCapture log;
        // The preset text tells an empty path that was written, as for the row with two quotes,
        // from a buffer that was left alone.
        char path[VQ_INCLUDE_PATH_SIZE] = "unset";
        EXPECT_EQ(getIncludeFileName(r.rest, path, "f", 3), r.result);
        if (r.path != nullptr) {
            EXPECT_STREQ(path, r.path);
        }
        if (r.message != nullptr) {
            EXPECT_TRUE(log.has(r.message)) << log.text();
        }
    }
}

TEST(IncludeFileName, PathLengthIsBounded) {
    char path[VQ_INCLUDE_PATH_SIZE];
    // The slash and 4094 letters make 4095 characters, 4096 bytes with the terminator. One letter
    // more, as in tooLong below, is refused.
    std::string fits = "\"/" + std::string(4094, 'a') + "\"";
    EXPECT_EQ(getIncludeFileName(fits.c_str(), path, "f", 1), 1);
    EXPECT_EQ(strlen(path), 4095u);
    conftest::LogCapture log;
    std::string tooLong = "\"/" + std::string(4095, 'a') + "\"";
    EXPECT_EQ(getIncludeFileName(tooLong.c_str(), path, "f", 1), 0);
    EXPECT_TRUE(log.has("f(1): The file path cannot be longer that 4096 characters."));
}

TEST(IncludeFileCheck, OnlyRegularFilesWithMode644) {
    vqtest::TempDir dir;
    std::string good = dir.write("good.conf", "x\n", 0644);
    std::string loose = dir.write("loose.conf", "x\n", 0664);
    std::string tight = dir.write("tight.conf", "x\n", 0600);
    // The link row is accepted because the check looks at the file the link leads to, here
    // good.conf with mode 644.
    std::string link = dir.file("link.conf");
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    struct Row {
        std::string path;
        int result;
        const char *message;
    };
    // Mode 600 is refused although it grants less than 644, so looking only for group or other
    // write bits would not satisfy this table.
    const Row rows[] = {
        {good, 0, nullptr},
        {link, 0, nullptr},
        {"", -1, "You must specify a valid absolute file path"},
        {"rel/x.conf", -1, "File path <rel/x.conf> is not valid or does not exist."},
        {dir.file("missing"), -1, "is not valid or does not exist"},
        {dir.path(), -1, "is not a regular file or a link to regular file"},
        {tight, -1, "cannot have file permissions mode <600>"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        conftest::LogCapture log;
        EXPECT_EQ(checkFilePathAndPermission("f", r.path.c_str(), 1), r.result);
        if (r.message != nullptr) {
            EXPECT_TRUE(log.has(r.message)) << log.text();
        }
    }
    // The group-writable file is checked apart from the table to pin the whole message, including
    // the caller's name "p", the line and the octal mode.
    conftest::LogCapture log;
    EXPECT_EQ(checkFilePathAndPermission("p", loose.c_str(), 1), -1);
    EXPECT_TRUE(
        log.has("checkFilePathAndPermission(): p around line 1: Include file <" + loose +
                "> cannot have file permissions mode <664>. Set file permissions so that group accounts and "
                "other accounts cannot write to the file (644). #include line ignored."))
        << log.text();
}

TEST(IncludeFileCheck, TheOpenedFileIsTheCheckedOne) {
    vqtest::TempDir dir;
    std::string good = dir.write("good.conf", "checked\n", 0644);
    int fd = -1;
    // On success the caller owns the descriptor and must close it, as the end of this test does.
    ASSERT_EQ(openIncludeFile_("f", good.c_str(), 1, &fd), 0);
    // The name now points elsewhere; what is read is still the checked file.
    ASSERT_EQ(unlink(good.c_str()), 0);
    // The unlinked file's data lives on while fd is open, so reading "swapped" would mean the path
    // had been looked up a second time.
    dir.write("other.conf", "swapped\n", 0644);
    ASSERT_EQ(symlink(dir.file("other.conf").c_str(), good.c_str()), 0);
    char buf[16] = {};
    // One byte less than the buffer is read, so the zero fill still ends the string for the
    // comparison.
    ASSERT_GT(read(fd, buf, sizeof buf - 1), 0);
    EXPECT_STREQ(buf, "checked\n");
    close(fd);
}

TEST(IncludeLineFilter, JoinsCutsAndRefusesIncludeLines) {
    vqtest::TempDir dir;
    std::string path = dir.write("s.conf",
                                 "# comment\n"
                                 "\n"
                                 "  first line \\\n"
                                 "continued # cut here\n"
                                 "#INCLUDE \"/x\"\n"
                                 "last\n");
    // The value of included changes only which message the misplaced line gets; the lines returned
    // and the counts are the same in both passes.
    for (int included : {0, 1}) {
        SCOPED_TRACE(included);
        FILE *fp = fopen(path.c_str(), "r");
        ASSERT_NE(fp, nullptr);
        conftest::LogCapture log;
        int line = 0, saw = 0;
        char *l = getNextLineFilterInclude(fp, &line, 1, "s.conf", &included, &saw);
        ASSERT_NE(l, nullptr);
        // Two blanks stand between the words: one was before the backslash, the other replaces the
        // backslash and its newline. Leading blanks and the comment are gone.
        EXPECT_STREQ(l, "first line  continued");
        // The count is of physical lines: the comment, the empty line and the two joined ones make
        // four.
        EXPECT_EQ(line, 4);
        l = getNextLineFilterInclude(fp, &line, 1, "s.conf", &included, &saw);
        ASSERT_NE(l, nullptr);
        // The "#INCLUDE" line, matched in upper case too, is logged and skipped, so the caller
        // gets the line after it, and saw records that one was met.
        EXPECT_STREQ(l, "last");
        EXPECT_EQ(saw, 1);
        EXPECT_EQ(getNextLineFilterInclude(fp, &line, 1, "s.conf", &included, &saw), nullptr);
        if (included)
            EXPECT_TRUE(
                log.has("getNextLineFilterInclude(): s.conf around line 5: Cannot use #include syntax in a "
                        "file that is already included"));
        else
            EXPECT_TRUE(log.has(
                "s.conf around line 5: All configuration #include lines must come before any sections"));
        fclose(fp);
    }
}

TEST(IncludeLineFilter, SpliceStopsAtTheEndOfTheFile) {
    vqtest::TempDir dir;
    std::string path = dir.write("s.conf", "a\\\n\\b\\");
    FILE *fp = fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int line = 0;
    // Flag 0 leaves the trailing backslash in the line, which spliceLine needs to know that
    // another line follows.
    char *first = getNextLineC_(fp, &line, 0);
    ASSERT_NE(first, nullptr);
    // The first character of a continuation line is taken as it stands.
    EXPECT_STREQ(spliceLine(first, fp, &line), "a \\b ");
    fclose(fp);
    // Only a backslash at the very end counts as a continuation; one inside the text does not.
    EXPECT_EQ(checkLineFeed("ab\\"), 1);
    EXPECT_EQ(checkLineFeed("a\\b"), 0);
    EXPECT_EQ(isRelativePath("/x"), 0);
    EXPECT_EQ(isRelativePath("x"), 1);
}

}  // namespace
