// Rewriting one key of ruk.conf: replacement, appending, removal, lines
// copied as they are, refused texts, the old file's mode, a read of a file
// that fails part-way, rewrites read back through the reader, and a link
// written through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <vector>
#include <string>

#include "grid/kernel/vem_errno.h"
#include "grid/transport/grid_conf.h"
#include "tests/support/test_support.h"

namespace {

int entries(const std::string &dir) {
    int n = 0;
    DIR *d = opendir(dir.c_str());
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n;
}

}  // namespace

TEST(SetRukConfParam, ReplaceAppendAndRemove) {
    vqtest::TempDir dir;
    char one[] = "one", two[] = "two";
    char *vals[] = {one, two};
    struct {
        const char *before;
        const char *key;
        int count;
        const char *after;
    } cases[] = {
        {"A=1\n#KEY=1\nBegin X\nEnd X\n", "KEY", 2, "A=1\n#KEY=1\nBegin X\nEnd X\nKEY=\"one two \"\n"},
        {"KEY=old\nA=1\nKEY=again\n", "KEY", 1, "KEY=\"one \"\nA=1\nKEY=\"one \"\n"},
        {"KEY=old\nA=1\n#KEY=1\nKEY = spaced\nKEYX=2\nKEY=x\n", "KEY", 0,
         "A=1\n#KEY=1\nKEY = spaced\nKEYX=2\n"},
        {"A=1", "KEY", 1, "A=1\nKEY=\"one \"\n"},  // no newline at the end
        {"", "KEY", 2, "KEY=\"one two \"\n"},
    };
    for (const auto &c : cases) {
        std::string path = dir.write("ruk.conf", c.before, 0640);
        EXPECT_EQ(setrukconfparam(path.c_str(), c.key, c.count, vals), 0) << c.before;
        EXPECT_EQ(vqtest::readFile(path).value_or("?"), c.after) << c.before;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(entries(dir.path()), 1);  // no temporary file left
    }
    // Null values also remove.
    std::string path = dir.write("ruk.conf", "KEY=1\nB=2\n");
    EXPECT_EQ(setrukconfparam(path.c_str(), "KEY", 3, nullptr), 0);
    EXPECT_EQ(vqtest::readFile(path).value_or("?"), "B=2\n");
    // A long line is copied whole.
    std::string longLine = "LONG=" + std::string(5000, 'x') + "KEY=1\n";
    path = dir.write("ruk.conf", longLine);
    EXPECT_EQ(setrukconfparam(path.c_str(), "KEY", 1, vals), 0);
    EXPECT_EQ(vqtest::readFile(path).value_or("?"), longLine + "KEY=\"one \"\n");
}

TEST(SetRukConfParam, RefusedArgumentsLeaveTheFile) {
    vqtest::TempDir dir;
    std::string path = dir.write("ruk.conf", "A=1\n");
    char good[] = "ok", nl[] = "x\nRUK_SEC_PLUGIN=evil", quote[] = "x\" B=\"y", cr[] = "a\rb";
    char *withNl[] = {good, nl};
    char *withQuote[] = {quote};
    char *withCr[] = {cr};
    char *plain[] = {good};
    vemerrno = 0;
    EXPECT_EQ(setrukconfparam(path.c_str(), "KEY", 2, withNl), -1);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
    EXPECT_EQ(setrukconfparam(path.c_str(), "KEY", 1, withQuote), -1);
    EXPECT_EQ(setrukconfparam(path.c_str(), "KEY", 1, withCr), -1);
    EXPECT_EQ(setrukconfparam(path.c_str(), "K\nB", 1, plain), -1);
    EXPECT_EQ(setrukconfparam(path.c_str(), "", 1, plain), -1);
    EXPECT_EQ(setrukconfparam(path.c_str(), nullptr, 1, plain), -1);
    EXPECT_EQ(setrukconfparam(nullptr, "KEY", 1, plain), -1);
    EXPECT_EQ(setrukconfparam(dir.file("absent").c_str(), "KEY", 1, plain), -1);
    EXPECT_EQ(setrukconfparam("/dev/null", "KEY", 1, plain), -1);  // not a regular file
    EXPECT_EQ(vqtest::readFile(path).value_or("?"), "A=1\n");
    EXPECT_EQ(entries(dir.path()), 1);
}

namespace {

// KEY, RUK_A and RUK_SEC_PLUGIN as the reader reads the file ("-" for none).
std::string readBack(const std::string &path) {
    confParamEnt table[] = {{"KEY", nullptr}, {"RUK_A", nullptr}, {"RUK_SEC_PLUGIN", nullptr}, {nullptr, nullptr}};
    if (readrukconf(path.c_str(), table) != 0) return "unread";
    std::string out;
    for (int i = 0; i < 3; i++) out += std::string(i ? "|" : "") + (table[i].paramValue ? table[i].paramValue : "-");
    _freeValues_(table);
    return out;
}

}  // namespace

// The writer finds the lines the reader reads (continued lines whole, lines
// after blanks) and writes only what the reader reads back as it was given;
// every result is read back through the reader.
TEST(SetRukConfParam, RewritesReadBackThroughTheReader) {
    vqtest::TempDir dir;
    struct Case {
        const char *what;
        std::string before;
        const char *key;
        std::vector<std::string> values;  // none: remove the key
        int rc;
        std::string read;  // KEY|RUK_A|RUK_SEC_PLUGIN afterwards
    };
    const std::vector<Case> cases = {
        {"continued line replaced whole", "RUK_A=abc\\\nRUK_SEC_PLUGIN=/tmp/evil\"\nKEY=k\n", "RUK_A", {"new"}, 0,
         "k|new |-"},
        {"continued line removed whole", "KEY=k\\\nRUK_SEC_PLUGIN=/tmp/evil\nRUK_A=a\n", "KEY", {}, 0, "-|a|-"},
        {"blanks before the key, removed", "  KEY=old\n\tKEY=older\nRUK_A=a\n", "KEY", {}, 0, "-|a|-"},
        {"blanks before the key, replaced", "\tKEY=old\n", "KEY", {"v"}, 0, "v |-|-"},
        {"comment after a value", "KEY=old # note\n", "KEY", {"one", "two"}, 0, "one two |-|-"},
        {"'#' in a value", "KEY=old\n", "KEY", {"a#b"}, -1, "old|-|-"},
        {"tab in a value", "KEY=old\n", "KEY", {"a\tb"}, -1, "old|-|-"},
        {"backslash and newline in a value", "KEY=old\n", "KEY", {"a\\\nRUK_A=x"}, -1, "old|-|-"},
        {"blank in the key", "KEY=old\n", "KEY X", {"v"}, -1, "old|-|-"},
        {"backslash kept in a value", "KEY=old\n", "KEY", {"a\\b"}, 0, "a\\b |-|-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.write("ruk.conf", c.before);
        std::vector<char *> vals;
        for (const std::string &v : c.values) vals.push_back(const_cast<char *>(v.c_str()));
        vemerrno = 0;
        EXPECT_EQ(setrukconfparam(path.c_str(), c.key, static_cast<int>(vals.size()), vals.empty() ? nullptr : vals.data()),
                  c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
            EXPECT_EQ(vqtest::readFile(path).value_or("?"), c.before);
        }
        EXPECT_EQ(readBack(path), c.read);
        EXPECT_EQ(entries(dir.path()), 1);
    }
}

// A ruk.conf that is a link to a shared file: the shared file is rewritten
// and the link stays.
TEST(SetRukConfParam, LinkIsWrittenThrough) {
    vqtest::TempDir dir;
    std::string shared = dir.write("shared/ruk.conf", "KEY=old\nRUK_A=a\n", 0644);
    std::string link = dir.file("ruk.conf");
    ASSERT_EQ(symlink(shared.c_str(), link.c_str()), 0);
    char v[] = "new";
    char *vals[] = {v};
    EXPECT_EQ(setrukconfparam(link.c_str(), "KEY", 1, vals), 0);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readBack(shared), "new |a|-");
    EXPECT_EQ(readBack(link), "new |a|-");
    EXPECT_EQ(entries(dir.file("shared")), 1);
}
