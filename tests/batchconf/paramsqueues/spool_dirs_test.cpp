// The spool and attachment directory checks.
#include "batchconf/paramsqueues/spool_dirs.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

TEST(SpoolDirs, SpoolSyntax) {
    struct Case {
        std::string value;
        int result;
        std::string after;
    } cases[] = {
        {"", 0, ""},
        {"/a|\\\\srv\\share", 0, "/a|\\\\srv\\share"},
        {"/var/spool  | c:\\spool", 0, "/var/spool  | c:\\spool"},
        {"/a|/b", -1, "/a|/b"},
        {"a|b", 0, "a|b"},
        {"/a|b|c", -1, "/a|b|c"},
        {"  /tmp", 0, "/tmp"},
        {"c:", 0, "c:"},
        {"\\\\srv", 0, "\\\\srv"},
        {"spool", -1, "spool"},
        {"   ", -1, ""},
        {"/" + std::string(4093, 'x'), 0, "/" + std::string(4093, 'x')},
        {"/" + std::string(4094, 'x'), -1, "/" + std::string(4094, 'x')},
        {"/a|c:" + std::string(1022, 'x'), -1, "/a|c:" + std::string(1022, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.substr(0, 40));
        std::string v = c.value;
        EXPECT_EQ(checkSpoolDir(v.data()), c.result);
        EXPECT_EQ(std::string(v.c_str()), c.after);
    }
}

TEST(SpoolDirs, AttachmentDirectoryMustExist) {
    vqtest::TempDir dir;
    std::string file = dir.write("plain", "x");
    struct Case {
        std::string value;
        int result;
        std::string after;
    } cases[] = {
        {"/tmp/", 1, "/tmp"},
        {"/", 1, "/"},
        {"  " + dir.path() + "/", 1, dir.path()},
        {file, 0, file},
        {"", 0, ""},
        {"\\\\server", 0, "\\\\server"},
        {"/tmp|c:\\x", 0, "/tmp|c:\\x"},
        {"tmp", 0, "tmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        std::string v = c.value;
        EXPECT_EQ(checkJobAttaDir(v.data()), c.result);
        EXPECT_EQ(std::string(v.c_str()), c.after);
    }
}

}  // namespace
