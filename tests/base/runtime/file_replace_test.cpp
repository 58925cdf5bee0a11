// Replacing a file whole: what the new file takes from the old one. Only a
// file of the writer's own (or root's) hands on its mode and group, never
// its set-id bits; the fresh form always makes a new file under the umask.
#include "base/runtime/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

const uid_t kOtherUser = 65534;

struct stat statOf(const std::string &path) {
    struct stat sb {};
    EXPECT_EQ(lstat(path.c_str(), &sb), 0) << path;
    return sb;
}

bool writeText(FILE *fp) { return fputs("new\n", fp) >= 0; }

mode_t umaskMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

TEST(FileReplace, OwnFilesHandOnTheirModeWithoutSetIdBits) {
    vqtest::TempDir dir;
    struct Case {
        mode_t old, want;
    } cases[] = {{0640, 0640}, {0600, 0600}, {04755, 0755}, {06777, 0777}, {02750, 0750}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.old));
        std::string path = dir.write("own", "old\n");
        ASSERT_EQ(chmod(path.c_str(), c.old), 0);
        ASSERT_EQ(replaceFile(path.c_str(), writeText), 0);
        EXPECT_EQ(statOf(path).st_mode & 07777, c.want);
        EXPECT_EQ(statOf(path).st_uid, geteuid());
        EXPECT_EQ(vqtest::readFile(path), "new\n");
    }
    // The fresh form, and no old file: a new file under the umask.
    std::string path = dir.write("fresh", "old\n");
    ASSERT_EQ(chmod(path.c_str(), 06640), 0);
    ASSERT_EQ(replaceFileFresh(path.c_str(), writeText), 0);
    EXPECT_EQ(statOf(path).st_mode & 07777, umaskMode());
    ASSERT_EQ(replaceFile(dir.file("none").c_str(), writeText), 0);
    EXPECT_EQ(statOf(dir.file("none")).st_mode & 07777, umaskMode());
}

TEST(FileReplace, AnotherUsersFileDecidesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "planting a file of another user needs root";
    // In a shared sticky directory another user has planted the file,
    // writable by anyone (or with set-id bits): the writer's new file is
    // its own, under the umask, and nobody else may write it.
    vqtest::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    const mode_t savedMask = umask(022);
    for (mode_t planted : {mode_t{0666}, mode_t{06777}}) {
        SCOPED_TRACE(std::to_string(planted));
        std::string path = dir.write("shared", "7");
        ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(chmod(path.c_str(), planted), 0);
        ASSERT_EQ(replaceFile(path.c_str(), writeText), 0);
        struct stat sb = statOf(path);
        EXPECT_EQ(sb.st_uid, 0u);
        EXPECT_EQ(sb.st_gid, getegid());
        EXPECT_EQ(sb.st_mode & 07777, umaskMode());
        EXPECT_EQ(sb.st_mode & 0022, 0u) << "others may write the new file";
    }
    umask(savedMask);
}

}  // namespace
