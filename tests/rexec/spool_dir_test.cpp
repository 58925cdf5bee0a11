// Spool-directory helpers against real directories: creation, removal with
// links and non-empty sub-directories, refused paths, and the access check.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "rexec/spool_dir.h"
#include "tests/support/test_support.h"

namespace {

bool exists(const std::string &p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

int modeOf(const std::string &p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

}  // namespace

TEST(CreateFullPath, CreatesMissingLevelsAndUndoesOnFailure) {
    vqtest::TempDir t;
    char msg[512] = "x";
    EXPECT_EQ(createFullPath((t.path() + "/a/b/c/").c_str(), msg, sizeof(msg)), 3);
    EXPECT_STREQ(msg, "");
    EXPECT_EQ(modeOf(t.path() + "/a/b/c") & 0700, 0700);
    EXPECT_EQ(createFullPath((t.path() + "/a/b/c").c_str(), msg, sizeof(msg)), 0);

    // A prefix that is a regular file.
    t.write("a/f", "x");
    EXPECT_EQ(createFullPath((t.path() + "/a/f/d1/d2").c_str(), msg, sizeof(msg)), -1);
    EXPECT_EQ(std::string(msg), "createFullPath: stat failed, error=Not a directory, " + t.path() + "/a/f");
    EXPECT_FALSE(exists(t.path() + "/a/f/d1"));

    // The whole path is a file: failure without a message.
    msg[0] = 'x';
    EXPECT_EQ(createFullPath((t.path() + "/a/f").c_str(), msg, sizeof(msg)), -1);
    EXPECT_STREQ(msg, "");

    // The last level cannot be made: the levels made before it go again.
    std::string last = t.path() + "/n1/n2/" + std::string(300, 'l');
    EXPECT_EQ(createFullPath(last.c_str(), msg, sizeof(msg)), -1);
    EXPECT_EQ(std::string(msg), "createFullPath: mkdir failed, error=File name too long, " + last);
    EXPECT_FALSE(exists(t.path() + "/n1"));
}

// An existing ancestor that is a link made by the running user (or root) to
// a directory is followed, as /var/run to /run; a link of another user, or
// one to a file, is not, and a level the call makes is never a link.
TEST(CreateFullPath, TrustedLinkedAncestorsAreFollowed) {
    vqtest::TempDir t;
    char msg[512] = "x";
    t.write("real/keep", "x");
    t.write("file", "x");
    ASSERT_EQ(symlink((t.path() + "/real").c_str(), (t.path() + "/run").c_str()), 0);
    EXPECT_EQ(createFullPath((t.path() + "/run/d1/d2").c_str(), msg, sizeof(msg)), 2) << msg;
    EXPECT_STREQ(msg, "");
    EXPECT_TRUE(exists(t.path() + "/real/d1/d2"));

    ASSERT_EQ(symlink((t.path() + "/file").c_str(), (t.path() + "/tofile").c_str()), 0);
    EXPECT_EQ(createFullPath((t.path() + "/tofile/d").c_str(), msg, sizeof(msg)), -1);
    EXPECT_EQ(std::string(msg),
              "createFullPath: stat failed, error=Too many levels of symbolic links, " + t.path() + "/tofile");

    // The last level as a link is not one the call can use.
    msg[0] = 'x';
    EXPECT_EQ(createFullPath((t.path() + "/run").c_str(), msg, sizeof(msg)), -1);
    EXPECT_STREQ(msg, "");

    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    ASSERT_EQ(symlink((t.path() + "/real").c_str(), (t.path() + "/theirs").c_str()), 0);
    ASSERT_EQ(lchown((t.path() + "/theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(createFullPath((t.path() + "/theirs/d3").c_str(), msg, sizeof(msg)), -1);
    EXPECT_EQ(std::string(msg),
              "createFullPath: stat failed, error=Too many levels of symbolic links, " + t.path() + "/theirs");
    EXPECT_FALSE(exists(t.path() + "/real/d3"));
}

TEST(CreateFullPath, RefusedArgumentsAndCutMessages) {
    vqtest::TempDir t;
    char msg[64] = "untouched";
    EXPECT_EQ(createFullPath("", msg, sizeof(msg)), -1);
    EXPECT_STREQ(msg, "untouched");
    EXPECT_EQ(createFullPath(std::string(8193, 'a').c_str(), msg, sizeof(msg)), -1);
    EXPECT_STREQ(msg, "untouched");
    EXPECT_EQ(createFullPath(nullptr, msg, sizeof(msg)), -1);
    // A ".." component is refused before anything is made.
    EXPECT_EQ(createFullPath((t.path() + "/x/../y").c_str(), msg, sizeof(msg)), -1);
    EXPECT_FALSE(exists(t.path() + "/x"));
    // A message longer than the buffer is cut, never written past it.
    char small[16];
    memset(small, 'Z', sizeof(small));
    std::string deep = t.path() + "/" + std::string(100, 'f');
    t.write(std::string(100, 'f'), "x");
    EXPECT_EQ(createFullPath((deep + "/d").c_str(), small, 10), -1);
    EXPECT_EQ(strlen(small), 9u);
    EXPECT_EQ(small[10], 'Z');
}

TEST(RmDirAndFiles, LinksPlainFilesAndSubDirectories) {
    vqtest::TempDir t;
    // A link to a directory: only the link goes.
    t.write("target/keep", "x");
    ASSERT_EQ(symlink((t.path() + "/target").c_str(), (t.path() + "/link").c_str()), 0);
    EXPECT_EQ(rmDirAndFiles((t.path() + "/link//").c_str()), 0);  // also with a trailing "/"
    EXPECT_FALSE(exists(t.path() + "/link"));
    EXPECT_TRUE(exists(t.path() + "/target/keep"));

    // A non-empty sub-directory without recursion: -1, plain files and links
    // removed, the link's target untouched, the directory not world-writable.
    t.write("spool/a", "x");
    t.write("spool/b", "y");
    t.write("spool/sub/c", "z");
    ASSERT_EQ(symlink((t.path() + "/target").c_str(), (t.path() + "/spool/ln").c_str()), 0);
    EXPECT_EQ(rmDirAndFiles((t.path() + "/spool").c_str()), -1);
    EXPECT_FALSE(exists(t.path() + "/spool/a"));
    EXPECT_FALSE(exists(t.path() + "/spool/b"));
    EXPECT_FALSE(exists(t.path() + "/spool/ln"));
    EXPECT_TRUE(exists(t.path() + "/spool/sub/c"));
    EXPECT_TRUE(exists(t.path() + "/target/keep"));
    EXPECT_EQ(modeOf(t.path() + "/spool"), 0700);

    // With recursion everything goes, links inside are never followed.
    ASSERT_EQ(symlink((t.path() + "/target").c_str(), (t.path() + "/spool/sub/ln2").c_str()), 0);
    EXPECT_EQ(rmDirAndFilesEx((t.path() + "/spool").c_str(), 1), 0);
    EXPECT_FALSE(exists(t.path() + "/spool"));
    EXPECT_TRUE(exists(t.path() + "/target/keep"));

    // Refused: missing, "..", a plain file.
    EXPECT_EQ(rmDirAndFiles((t.path() + "/absent").c_str()), -1);
    EXPECT_EQ(rmDirAndFilesEx((t.path() + "/target/../target").c_str(), 1), -1);
    EXPECT_TRUE(exists(t.path() + "/target/keep"));
    EXPECT_EQ(rmDirAndFiles((t.path() + "/target/keep").c_str()), -1);
    EXPECT_TRUE(exists(t.path() + "/target/keep"));
    EXPECT_EQ(rmDirAndFiles(nullptr), -1);
}

// A "." after a link would carry the removal or the creation into the
// link's target: such paths are refused and the target stays as it was,
// permission bits included.
TEST(SpoolLinks, DotComponentAfterALinkNeverReachesTheTarget) {
    vqtest::TempDir t;
    t.write("target/keep", "x");
    t.write("target/sub/deep", "x");
    ASSERT_EQ(chmod((t.path() + "/target").c_str(), 0755), 0);
    t.write("spool/other", "x");
    ASSERT_EQ(symlink((t.path() + "/target").c_str(), (t.path() + "/spool/lnk").c_str()), 0);
    for (const char *tail : {"/spool/lnk/.", "/spool/lnk/./", "/spool/lnk/./sub", "/spool/./lnk/sub"}) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(rmDirAndFilesEx((t.path() + tail).c_str(), 1), -1);
        EXPECT_TRUE(exists(t.path() + "/target/keep"));
        EXPECT_TRUE(exists(t.path() + "/target/sub/deep"));
        EXPECT_EQ(modeOf(t.path() + "/target"), 0755);
    }
    for (const char *tail : {"/spool/lnk/./new/file", "/spool/lnk/./file", "/spool/./lnk/new/file"}) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(createSpoolSubDir((t.path() + tail).c_str()), -1);
        EXPECT_FALSE(exists(t.path() + "/target/new"));
    }
    EXPECT_TRUE(exists(t.path() + "/spool/lnk"));
    // A leading "." is the working directory itself.
    ASSERT_EQ(chdir(t.path().c_str()), 0);  // the case runs in a process of its own
    EXPECT_EQ(createSpoolSubDir("./spool/made/file"), 0);
    EXPECT_TRUE(exists(t.path() + "/spool/made"));
}

TEST(CreateSpoolSubDir, TwoLevelsModesAndRefusals) {
    vqtest::TempDir t;
    mode_t old = umask(022);
    EXPECT_EQ(createSpoolSubDir("file"), 0);
    EXPECT_EQ(createSpoolSubDir("/file"), 0);
    EXPECT_EQ(createSpoolSubDir(nullptr), -1);
    std::string p = t.path() + "/share/user\\job.1";
    EXPECT_EQ(createSpoolSubDir(p.c_str()), 0);
    EXPECT_EQ(modeOf(t.path() + "/share/user"), 0755);
    EXPECT_EQ(modeOf(t.path() + "/share"), 01777);
    EXPECT_EQ(createSpoolSubDir(p.c_str()), 0);  // exists already
    // A missing grandparent: only two levels are made.
    EXPECT_EQ(createSpoolSubDir((t.path() + "/g/p/d/file").c_str()), -1);
    EXPECT_FALSE(exists(t.path() + "/g"));
    // Unsafe: a ".." component, a link as the directory part.
    EXPECT_EQ(createSpoolSubDir((t.path() + "/share/../evil/f").c_str()), -1);
    EXPECT_FALSE(exists(t.path() + "/evil"));
    ASSERT_EQ(symlink("/", (t.path() + "/share/ln").c_str()), 0);
    EXPECT_EQ(createSpoolSubDir((t.path() + "/share/ln/f").c_str()), -1);
    EXPECT_EQ(createSpoolSubDir((t.path() + "/share/ln//f").c_str()), -1);
    // The creation mask comes back.
    EXPECT_EQ(umask(old), 022);
}

TEST(PathForms, UnixAndWindowsParts) {
    struct {
        const char *text, *pattern, *unixPart, *ntPart;
    } cases[] = {
        {"  /home/u/f   NT   C:\\u\\f  ", "NT", "/home/u/f", "C:\\u\\f"},
        {"/home/u/f", "NT", "/home/u/f", "/home/u/f"},
        {" \t NT \n", "NT", "", ""},
        {"a NT b NT c", "NT", "a", "b NT c"},
    };
    for (const auto &c : cases) {
        char a[64], b[64];
        strcpy(a, c.text);
        strcpy(b, c.text);
        getUnixPath(a, c.pattern);
        getNTPath(b, c.pattern);
        EXPECT_STREQ(a, c.unixPart) << c.text;
        EXPECT_STREQ(b, c.ntPart) << c.text;
    }
}

TEST(MyAccess, ModesAsRootAndAsAnotherUser) {
    vqtest::TempDir t;
    std::string f = t.write("plain", "x", 0644);
    std::string x = t.write("prog", "x", 0750);
    EXPECT_EQ(my_access(nullptr, 4, 0), -1);
    EXPECT_EQ(my_access((t.path() + "/absent").c_str(), 0, 2), -1);
    EXPECT_EQ(my_access(f.c_str(), 6, -3), 0);
    if (geteuid() != 0) GTEST_SKIP() << "the root cases need root";
    EXPECT_EQ(my_access(f.c_str(), 1, 0), -1);  // root, execute, no execute bit
    EXPECT_EQ(my_access(x.c_str(), 1, 0), 0);
    // With effective ids that differ from the real ones, the file's mode
    // decides: owner, group and other triples.
    ASSERT_EQ(chown(t.path().c_str(), 0, 0), 0);
    chmod(t.path().c_str(), 0755);
    std::string own = t.write("own", "x", 0600);
    ASSERT_EQ(chown(own.c_str(), 65534, 0), 0);
    std::string grp = t.write("grp", "x", 0060);
    ASSERT_EQ(chown(grp.c_str(), 0, 65534), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (setegid(65534) != 0 || seteuid(65534) != 0) _exit(10);
        int rc = 0;
        if (my_access(own.c_str(), 6, 0) != 0) rc |= 1;   // owner rw
        if (my_access(own.c_str(), 1, 0) != -1) rc |= 2;  // no owner x
        if (my_access(grp.c_str(), 6, 0) != 0) rc |= 4;   // group rw
        if (my_access(f.c_str(), 4, 0) != 0) rc |= 8;     // other r
        if (my_access(f.c_str(), 2, 0) != -1) rc |= 16;   // no other w
        if (my_access(f.c_str(), 0, 0) != 0) rc |= 32;    // existence
        _exit(rc);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
}
