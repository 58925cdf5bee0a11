// Automount-aware file operations. The automounter's host hierarchy is a
// directory of the test (the net-root seam), so "/net" attempts are real
// file operations under it.
#include "base/wire/automount_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "base/conf/env_file.h"
#include "tests/support/test_support.h"

namespace {

class Automount : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        vq_setAutomountNetRoot_((root_.path() + "/net/").c_str());
        vq_resetAutomountMap_();
        vq_setAutomountMapKeys_(nullptr);
        setOptions(nullptr);
        host_.ai_canonname = name_;
    }
    void TearDown() override {
        if (chdir(cwd_) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
        vq_setAutomountNetRoot_(nullptr);
        vq_setAutomountMapKeys_(nullptr);
        vq_resetAutomountMap_();
        setOptions(nullptr);
    }
    void setOptions(const char *v) {
        free(genParams_[GP_VQD_AM_OPTIONS].paramValue);
        genParams_[GP_VQD_AM_OPTIONS].paramValue = v ? strdup(v) : nullptr;
        env_.unset("VQD_AM_OPTIONS");
    }
    // Creates a file below the host's "/net" directory.
    std::string netFile(const std::string &abs) { return root_.write("net/hostA" + abs, "remote"); }
    std::string here() {
        char b[PATH_MAX];
        return getcwd(b, sizeof b) ? b : "";
    }
    char cwd_[PATH_MAX];
    char name_[32] = "hostA.example.com";
    struct addrinfo host_ {};
    vqtest::TempDir root_;
    vqtest::EnvGuard env_;
};

TEST_F(Automount, OpenThroughTheHostsNetDirectory) {
    const std::string abs = root_.path() + "/only-remote/file";
    netFile(abs);
    // The path itself is missing; the "/net" form of the host holds it.
    int fd = myopen_(abs.c_str(), O_RDONLY, 0, &host_);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(std::string(chosenPath), root_.path() + "/net/hostA" + abs);

    struct stat st;
    EXPECT_EQ(mystat_(abs.c_str(), &st, &host_), 0);
    FILE *fp = myfopen_(abs.c_str(), "r", &host_);
    ASSERT_NE(fp, nullptr);
    fclose(fp);

    setOptions("AMFIRST");
    EXPECT_EQ(mystat_(abs.c_str(), &st, &host_), 0);
    setOptions("AMNEVER AMFIRST");
    errno = 0;
    EXPECT_EQ(mystat_(abs.c_str(), &st, &host_), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(std::string(chosenPath), abs);  // no "/net" attempt
}

TEST_F(Automount, PlainOperationsWithoutHost) {
    std::string f = root_.write("plain", "x");
    int fd = myopen_(f.c_str(), O_RDONLY, 0, nullptr);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(std::string(chosenPath), f);
    EXPECT_EQ(myopen_(root_.file("absent").c_str(), O_RDONLY, 0, nullptr), -1);
    EXPECT_EQ(mychmod_(f.c_str(), 0600, nullptr), 0);
    EXPECT_EQ(mymkdir_(root_.file("d").c_str(), 0755, nullptr), 0);

    // A path longer than the buffers is refused, never copied.
    std::string huge(AM_PATH_SIZE + 10, 'a');
    huge[0] = '/';
    EXPECT_EQ(myopen_(huge.c_str(), O_RDONLY, 0, nullptr), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(Automount, UnlinkReportsItsAttempt) {
    std::string f = root_.write("u", "x");
    EXPECT_EQ(myunlink_(f.c_str(), &host_, 1), 1);
    EXPECT_EQ(myunlink_(f.c_str(), &host_, 1), -1);  // no prefix found: the attempt's failure
    EXPECT_EQ(myunlink_(f.c_str(), nullptr, 0), -1);
    const std::string abs = root_.path() + "/remote-only";
    std::string remote = netFile(abs);
    EXPECT_EQ(myunlink_(abs.c_str(), &host_, 0), -1);  // no "/net" attempt allowed
    EXPECT_EQ(access(remote.c_str(), F_OK), 0);
    EXPECT_EQ(myunlink_(abs.c_str(), &host_, 1), 0);
    EXPECT_NE(access(remote.c_str(), F_OK), 0);
}

TEST_F(Automount, RenamePrefixesOnlyAbsolutePaths) {
    const std::string abs = root_.path() + "/r-old";
    netFile(abs);
    ASSERT_EQ(chdir(root_.path().c_str()), 0);
    EXPECT_EQ(myrename_(abs.c_str(), "r-new", &host_), 0);
    EXPECT_EQ(access((root_.path() + "/r-new").c_str(), F_OK), 0);
    EXPECT_EQ(myrename_("nothing", "else", nullptr), -1);
}

TEST_F(Automount, TryPwdOrder) {
    // PWD <root>/u: P1 is the root's first component, P2 its first two.
    std::string pwd = root_.path() + "/u";
    std::string p2 = root_.path().substr(0, root_.path().find('/', 1));
    size_t third = root_.path().find('/', p2.size() + 1);
    p2 = root_.path().substr(0, third);
    // path /zz1/zz2/zz3: candidates P1+path, P1+/zz2/zz3, P2+/zz3, P2+/zz2/zz3.
    ASSERT_EQ(mkdir((p2 + "/zz3").c_str(), 0755) == 0 || errno == EEXIST, true);
    EXPECT_EQ(tryPwd("/zz1/zz2/zz3", pwd.c_str()), 0);
    EXPECT_EQ(std::string(chosenPath), p2 + "/zz3");
    rmdir((p2 + "/zz3").c_str());
    EXPECT_EQ(tryPwd("/zz1/zz2/zz3", pwd.c_str()), -1);
    EXPECT_EQ(std::string(chosenPath), p2 + "/zz2/zz3");
    EXPECT_EQ(tryPwd("/x", "/"), -1);
    EXPECT_EQ(tryPwd("/x", nullptr), -1);
}

TEST_F(Automount, ChangeDirectory) {
    std::string dir = root_.path() + "/d1";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    EXPECT_EQ(mychdir_(("/tmp_mnt" + dir).c_str(), nullptr), 0);
    EXPECT_EQ(here(), dir);
    ASSERT_EQ(chdir(root_.path().c_str()), 0);
    EXPECT_EQ(mychdir_("d1", nullptr), 0);  // relative: a plain change
    EXPECT_EQ(here(), dir);

    // Map keys: key + the path without its first component; "/-" is never
    // a prefix.
    std::string key1 = root_.path() + "/mnt";
    const char *keys[] = {"/-", key1.c_str(), nullptr};
    ASSERT_EQ(mkdir(key1.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((key1 + "/proj").c_str(), 0755), 0);
    vq_setAutomountMapKeys_(keys);
    env_.unset("PWD");
    EXPECT_EQ(mychdir_("/nowhere-zq/proj", nullptr), 0);
    EXPECT_EQ(here(), key1 + "/proj");
}

TEST_F(Automount, WithoutMapServiceTheDeepSearchFails) {
    errno = 0;
    env_.unset("PWD");
    EXPECT_EQ(getMap_() == 0, false);
    vq_resetAutomountMap_();
    EXPECT_EQ(mychdir_("/nowhere-zq/more/deep", nullptr), -1);
}

}  // namespace
