#include "base/runtime/os_shim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/wire/channel.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

std::vector<int> sleeps;
void recordSleep(int ms) { sleeps.push_back(ms); }

// Runs fn with the current directory changed to dir.
template <typename Fn>
void inDir(const std::string &dir, Fn fn) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fn();
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace

TEST(OsShim, InitMakesTheChannelTableOnce) {
    ASSERT_EQ(osInit_(), 0);
    EXPECT_GT(clockticks, 0);
    int size = getChanMaxSize_();
    EXPECT_GE(size, 1);
    EXPECT_LE(size, 65535);
    // A second start-up does not rebuild it: a table torn down behind its
    // back stays torn down.
    chanCleanup_();
    EXPECT_EQ(osInit_(), 0);
    EXPECT_EQ(getChanMaxSize_(), 0);
    EXPECT_EQ(chanInit_(), 0);
    EXPECT_EQ(getChanMaxSize_(), size);
}

TEST(OsShim, MillisleepGoesThroughTheHook) {
    vq_setMillisleepHook_(recordSleep);
    millisleep_(1500);
    millisleep_(-5);
    vq_setMillisleepHook_(nullptr);
    EXPECT_EQ(sleeps, (std::vector<int>{1500, -5}));
    millisleep_(-5);  // the real sleeper returns at once
    millisleep_(0);
    EXPECT_EQ(sleeps.size(), 2u);
}

TEST(OsShim, ConvertPathStopsAfter4096Characters) {
    char shortPath[] = "a\\b\\c";
    osConvertPath_(shortPath);
    EXPECT_STREQ(shortPath, "a/b/c");

    std::string longPath(4096, 'x');
    longPath[4095] = '\\';
    longPath += "\\y";
    osConvertPath_(longPath.data());
    EXPECT_EQ(longPath.substr(4095), "/\\y");
}

TEST(OsShim, SmallWrappers) {
    char path[] = "/a/b";
    EXPECT_EQ(osPathName_(path), path);
    EXPECT_EQ(osIsVista(), 0);
    EXPECT_EQ(createFile("/nonexistent", 0, 0, 0644, 0), -100);
    EXPECT_EQ(osProcAlive_(getpid()), 0);
    EXPECT_EQ(getTicksPerSec(), static_cast<int>(sysconf(_SC_CLK_TCK)));
    vqtest::EnvGuard env;
    env.set("HOME", "/home/u");
    EXPECT_STREQ(osHomeEnvVar_(), "/home/u");
    env.unset("HOME");
    EXPECT_EQ(osHomeEnvVar_(), nullptr);
}

TEST(OsShim, SoOpenOfMissingFileIsNull) {
    EXPECT_EQ(soOpen_("/nonexistent/libnothing.so"), nullptr);
    soClose_(nullptr);
}

TEST(OsShim, GetwdPrefersPwdWhenItIsTheSameDirectory) {
    vqtest::TempDir tmp;
    ASSERT_EQ(mkdir(tmp.file("real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tmp.file("other").c_str(), 0755), 0);
    ASSERT_EQ(symlink(tmp.file("real").c_str(), tmp.file("link").c_str()), 0);
    vqtest::EnvGuard env;
    env.unset("CWD");
    inDir(tmp.file("real"), [&] {
        char buf[VQ_GETWD_BUFSIZE];
        char real[VQ_GETWD_BUFSIZE];
        ASSERT_NE(getcwd(real, sizeof(real)), nullptr);

        env.set("PWD", tmp.file("link"));
        ASSERT_EQ(mygetwd_(buf), buf);
        EXPECT_EQ(std::string(buf), tmp.file("link"));

        env.set("PWD", tmp.file("other"));
        ASSERT_EQ(mygetwd_(buf), buf);
        EXPECT_STREQ(buf, real);

        env.unset("PWD");
        env.set("CWD", tmp.file("link"));
        ASSERT_EQ(mygetwd_(buf), buf);
        EXPECT_EQ(std::string(buf), tmp.file("link"));
    });
}

TEST(LocalCopyFile, CopiesAFile) {
    vqtest::TempDir tmp;
    std::string data(1500, 'q');  // several 512-byte blocks and a short one
    data += "end";
    std::string src = tmp.write("src", data);
    std::string dst = tmp.write("dst", std::string(5000, 'z'));  // longer: must be cut
    EXPECT_EQ(localCopyFile(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(vqtest::readFile(dst), data);
    EXPECT_EQ(localCopyFile(src.c_str(), tmp.file("new").c_str()), 0);
    EXPECT_EQ(vqtest::readFile(tmp.file("new")), data);
}

// Two names of one file must never truncate it.
TEST(LocalCopyFile, RefusesTheSameFileUnderAnyName) {
    vqtest::TempDir tmp;
    std::string src = tmp.write("a", "keep me\n");
    ASSERT_EQ(link(src.c_str(), tmp.file("hard").c_str()), 0);
    ASSERT_EQ(symlink(src.c_str(), tmp.file("soft").c_str()), 0);
    inDir(tmp.path(), [&] {
        for (const char *d : {"a", "./a", "hard", "soft"}) {
            EXPECT_EQ(localCopyFile("a", d), -1) << d;
            EXPECT_EQ(vqtest::readFile(src), "keep me\n") << d;
        }
    });
    EXPECT_EQ(localCopyFile(src.c_str(), src.c_str()), -1);
    EXPECT_EQ(vqtest::readFile(src), "keep me\n");
}

TEST(LocalCopyFile, FailsOnUnreadableSourceOrDestination) {
    vqtest::TempDir tmp;
    std::string src = tmp.write("src", "x");
    EXPECT_EQ(localCopyFile(tmp.file("missing").c_str(), tmp.file("d").c_str()), -1);
    EXPECT_EQ(localCopyFile(src.c_str(), tmp.file("no/such/dir").c_str()), -1);
    // A directory opens for reading but cannot be read: an error, not an
    // empty file.
    EXPECT_EQ(localCopyFile(tmp.path().c_str(), tmp.file("d").c_str()), -1);
    EXPECT_EQ(localCopyFile(nullptr, src.c_str()), -1);
}
