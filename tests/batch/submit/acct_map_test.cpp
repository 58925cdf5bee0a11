// Account map lines and files: the line grammar as a table, the map text of
// a file, and the permission rule.
#include "batch/submit/acct_map.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

TEST(AcctMapLine, Grammar) {
    struct Case {
        const char *line;
        const char *want;  // "host|user|dir", or null for an invalid line
    } cases[] = {
        {"hostA alice", "hostA|alice|"},
        {"hostB \"bob  carol\" send", "hostB|bob  carol|send"},
        {"hostB \"  bob \" recv extra words", "hostB|bob|recv"},
        {"  hostC dave recv", "hostC|dave|recv"},
        {"hostD +", "hostD|+|"},
        {"hostA", nullptr},
        {"ho\"st alice", nullptr},
        {"hostA al\"ice", nullptr},
        {"hostA \"   \"", nullptr},
        {"hostA \"bob\"x", nullptr},
        {"hostA \"bob", nullptr},
        {"hostA bob both", nullptr},
    };
    for (const Case &c : cases) {
        char *h = nullptr, *u = nullptr, *d = nullptr;
        const int cc = vqb_parseAcctMappingLine(c.line, &h, &u, &d);
        if (c.want == nullptr) {
            EXPECT_EQ(cc, -1) << c.line;
            EXPECT_EQ(h, nullptr) << c.line;
            continue;
        }
        ASSERT_EQ(cc, 0) << c.line;
        EXPECT_EQ(std::string(h) + "|" + u + "|" + (d ? d : ""), c.want) << c.line;
        free(h);
        free(u);
        free(d);
    }
    char *h, *u, *d;
    EXPECT_EQ(vqb_parseAcctMappingLine(nullptr, &h, &u, &d), -1);
}

TEST(AcctMapFile, MapTextAndPermissionRule) {
    vqtest::TempDir dir;
    const std::string body =
        "# my accounts\nhostA alice\nhostB \"bob  carol\" send\nhostC dave recv\nhostD +\nbad \"x\n";
    const std::string path = dir.write(".vqdhosts", body, 0600);
    int failed = 0;
    char *map = acctMapFromFile(&failed, path.c_str(), getuid());
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map, "hostA alice hostB bob,,carol ");
    free(map);
    EXPECT_EQ(failed, 0);

    for (int mode : {0620, 0640, 0604}) {
        chmod(path.c_str(), static_cast<mode_t>(mode));
        EXPECT_EQ(acctMapFromFile(&failed, path.c_str(), getuid()), nullptr) << std::oct << mode;
    }
    chmod(path.c_str(), 0600);
    // A file of another ordinary account gives no map; a link is not followed.
    if (getuid() != 0) {
        EXPECT_EQ(acctMapFromFile(&failed, path.c_str(), getuid() + 1), nullptr);
    } else {
        ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0);
        EXPECT_EQ(acctMapFromFile(&failed, path.c_str(), 4343), nullptr);
        map = acctMapFromFile(&failed, path.c_str(), 4242);
        EXPECT_NE(map, nullptr);
        free(map);
    }
    const std::string link = dir.file("link");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(acctMapFromFile(&failed, link.c_str(), getuid()), nullptr);
    EXPECT_EQ(acctMapFromFile(&failed, dir.file("none").c_str(), getuid()), nullptr);

    // Only invalid or recv lines: the empty map.
    const std::string empty = dir.write("empty", "hostC dave recv\nx \"\n", 0600);
    map = acctMapFromFile(&failed, empty.c_str(), getuid());
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map, "");
    free(map);
    EXPECT_EQ(failed, 0);
}

// A file that cannot be read to its end maps nothing, as one that cannot be
// opened, rather than the lines before the failure.
TEST(AcctMapFile, ReadErrorMapsNothing) {
    vqtest::TempDir dir;
    std::string body;
    for (int i = 0; i < 300; ++i) body += "host" + std::to_string(i) + " user" + std::to_string(i) + "\n";
    const std::string path = dir.write(".vqdhosts", body, 0600);
    int failed = 0;
    char *map = acctMapFromFile(&failed, path.c_str(), getuid());
    ASSERT_NE(map, nullptr);
    free(map);
    vqtest::ReadFault fault(2);
    EXPECT_EQ(acctMapFromFile(&failed, path.c_str(), getuid()), nullptr);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(fault.calls(), 2);
}
