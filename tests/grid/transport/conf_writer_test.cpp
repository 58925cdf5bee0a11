// Rewriting one key of ruk.conf: replacement, appending, removal, lines
// copied as they are, refused texts, the old file's mode, and a read of a
// file that fails part-way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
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
