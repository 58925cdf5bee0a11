#include "base/runtime/os_shim.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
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

// A set-user-id run (real user 65534, effective root, or root kept as the
// saved id only) sees none of its invoker's settings; the invoker's own run
// sees them.
TEST(InvokerEnv, PrivilegedRunTakesNothingFromTheEnvironment) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take a second identity";
    vqtest::EnvGuard env;
    env.set("VQD_ENVDIR", "/somewhere");
    EXPECT_EQ(osPrivilegedRun_(), 0);
    EXPECT_STREQ(osInvokerEnv_("VQD_ENVDIR"), "/somewhere");
    EXPECT_EQ(osInvokerEnv_(nullptr), nullptr);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (setresuid(65534, 0, 0) != 0) _exit(99);
        bool raised = osPrivilegedRun_() == 1 && osInvokerEnv_("VQD_ENVDIR") == nullptr;
        // The raised id kept only as the saved one can be taken back at any
        // time: still a privileged run.
        bool saved = seteuid(65534) == 0 && osPrivilegedRun_() == 1 && osInvokerEnv_("VQD_ENVDIR") == nullptr;
        _exit(raised ? (saved ? 0 : 2) : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

// The libraries and programs read a configuration key (a key of any of their
// key tables, also a table's names one by one) or a directory (a name ending
// in DIR) from the environment only through the privileged-safe accessors:
// osInvokerEnv_ and, for the grid layer's keys, rukconf_getenv.
TEST(InvokerEnv, ConfigurationNamesAreReadOnlyThroughTheAccessors) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(VQ_TEST_DATA_DIR).parent_path().parent_path();
    const std::set<std::string> accessors = {"base/runtime/os_shim.cpp", "grid/transport/grid_conf.cpp"};
    const std::regex keyEntry(R"re(\{\s*"([A-Z][A-Z0-9_]*)"\s*,\s*(nullptr|NULL)\b)re");
    const std::regex envRead(R"re(\b(?:std::)?(?:secure_)?getenv\s*\(\s*"([A-Za-z0-9_]+)"\s*\))re");
    // A key table's own names read one by one (an override of the file's values).
    const std::regex tableRead(R"re(\b(?:std::)?(?:secure_)?getenv\s*\(\s*\w+(?:->|\.)paramName\s*\))re");
    struct Read {
        std::string where, name;
    };
    std::set<std::string> keys;
    std::vector<Read> reads;
    size_t files = 0;
    for (const char *top : {"base", "rexec", "batch", "batchconf", "grid", "cmd"}) {
        for (const auto &e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            files++;
            const std::string rel = fs::relative(e.path(), root).string();
            const std::vector<std::string> lines =
                vqtest::splitLines(vqtest::readFile(e.path()).value_or(""));
            for (size_t i = 0; i < lines.size(); i++) {
                const std::string &l = lines[i];
                if (l.find("{") != std::string::npos)
                    for (std::sregex_iterator m(l.begin(), l.end(), keyEntry), end; m != end; ++m)
                        keys.insert((*m)[1]);
                if (l.find("getenv") == std::string::npos || accessors.count(rel) != 0) continue;
                for (std::sregex_iterator m(l.begin(), l.end(), envRead), end; m != end; ++m)
                    reads.push_back({rel + ":" + std::to_string(i + 1), (*m)[1]});
                if (std::regex_search(l, tableRead))
                    reads.push_back({rel + ":" + std::to_string(i + 1), "(a key table's names)"});
            }
        }
    }
    ASSERT_GT(files, 100u) << "sources not found under " << root;
    ASSERT_TRUE(keys.count("VQD_CONFDIR") && keys.count("VQB_SHAREDIR")) << "key tables not found";
    std::string direct;
    for (const Read &r : reads) {
        const bool dir = r.name.size() >= 3 && r.name.compare(r.name.size() - 3, 3, "DIR") == 0;
        if (dir || keys.count(r.name) != 0 || r.name[0] == '(') direct += r.where + " " + r.name + "\n";
    }
    EXPECT_EQ(direct, "") << "direct environment reads of configuration names";
}
