// The invoker's rights in privileged runs: files opened as the invoker, the
// drop for good in a child, and taking on a named user.
#include "base/runtime/invoker_rights.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/setid_run.h"
#include "tests/support/test_support.h"

namespace {

using vqtest::kInvokerGid;
using vqtest::kInvokerUid;
using vqtest::kProgramGid;

// A temporary directory the invoker can enter.
struct OpenDir {
    vqtest::TempDir tmp;
    OpenDir() { chmod(tmp.path().c_str(), 0755); }
};

// Each row: the kind of run, the file's mode (owner root, group the
// program's), whether the invoker may open it.
TEST(InvokerRights, OpensWithTheInvokersRightsAndPutsTheRaisedIdsBack) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    OpenDir d;
    struct Case {
        int kind;
        mode_t mode;
        bool opens;
    } cases[] = {
        {vqtest::kSetUid, 0600, false}, {vqtest::kSetUid, 0644, true},
        {vqtest::kSetGid, 0640, false}, {vqtest::kSetGid, 0644, true},
        {vqtest::kSetUid | vqtest::kSetGid, 0660, false},
    };
    const std::string f = d.tmp.write("f", "secret\n");
    for (const Case &c : cases) {
        vqtest::ownForProgram(f, c.mode);
        const int rc = vqtest::runAsSetIdChild(c.kind, [&] {
            // The privileged side itself can read it.
            const int direct = open(f.c_str(), O_RDONLY);
            if (direct < 0) return 10;
            close(direct);
            const uid_t eu = geteuid();
            const gid_t eg = getegid();
            errno = 0;
            const int fd = osOpenAsInvoker_(f.c_str(), O_RDONLY, 0);
            const int err = errno;
            if (geteuid() != eu || getegid() != eg) return 11;
            if (fd >= 0) {
                if (fcntl(fd, F_GETFL) & O_NONBLOCK) return 12;
                if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC)) return 13;
                close(fd);
                return 1;
            }
            return err == EACCES ? 0 : 14;
        });
        EXPECT_EQ(rc, c.opens ? 1 : 0) << "kind " << c.kind << " mode " << std::oct << c.mode;
    }
}

TEST(InvokerRights, StreamRefusesWhatIsNotARegularFileWithoutWaiting) {
    OpenDir d;
    const std::string fifo = d.tmp.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    errno = 0;
    EXPECT_EQ(osFopenAsInvoker_(fifo.c_str()), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(osFopenAsInvoker_(d.tmp.path().c_str()), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(osFopenAsInvoker_(d.tmp.file("missing").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
    FILE *fp = osFopenAsInvoker_(d.tmp.write("plain", "x").c_str());
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fgetc(fp), 'x');
    fclose(fp);
}

// After the drop every id is the invoker's, the raised ones cannot be taken
// back, and the supplementary groups are the invoker's own.
TEST(InvokerRights, DropIsForGood) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    for (int kind : {int(vqtest::kSetUid), int(vqtest::kSetGid), vqtest::kSetUid | vqtest::kSetGid}) {
        const int rc = vqtest::runAsSetIdChild(kind, [&] {
            if (kind & vqtest::kSetUid) {
                // A set-user-ID root run may have gathered groups of its own.
                const gid_t extra = 0;
                if (setgroups(1, &extra) != 0) return 10;
            }
            if (osDropToInvoker_() != 0) return 11;
            uid_t ru, eu, su;
            gid_t rg, eg, sg;
            getresuid(&ru, &eu, &su);
            getresgid(&rg, &eg, &sg);
            if (ru != kInvokerUid || eu != kInvokerUid || su != kInvokerUid) return 12;
            if (rg != kInvokerGid || eg != kInvokerGid || sg != kInvokerGid) return 13;
            if (setuid(0) == 0 || setegid(kProgramGid) == 0 || setegid(0) == 0) return 14;
            gid_t groups[8];
            const int n = getgroups(8, groups);
            for (int i = 0; i < n; i++)
                if (groups[i] == 0 || groups[i] == kProgramGid) return 15;
            return 0;
        });
        EXPECT_EQ(rc, 0) << "kind " << kind;
    }
}

TEST(InvokerRights, DropWithoutRaisedRightsChangesNothing) {
    const uid_t u = geteuid();
    const gid_t g = getegid();
    EXPECT_EQ(osDropToInvoker_(), 0);
    EXPECT_EQ(geteuid(), u);
    EXPECT_EQ(getegid(), g);
}

TEST(InvokerRights, BecomesANamedUserWithItsGroups) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (osBecomeUser_(kInvokerUid, kInvokerGid, "nobody") != 0) _exit(10);
        uid_t ru, eu, su;
        getresuid(&ru, &eu, &su);
        if (ru != kInvokerUid || eu != kInvokerUid || su != kInvokerUid) _exit(11);
        if (getegid() != kInvokerGid || getgid() != kInvokerGid) _exit(12);
        gid_t groups[8];
        const int n = getgroups(8, groups);
        for (int i = 0; i < n; i++)
            if (groups[i] == 0) _exit(13);
        _exit(setuid(0) == 0 ? 14 : 0);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

// A set-user-ID root program becomes root whole, group and groups included,
// though its effective group was the invoker's.
TEST(InvokerRights, BecomesRootFromASetUserIdRun) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    const int rc = vqtest::runAsSetIdChild(vqtest::kSetUid, [] {
        if (osBecomeUser_(0, 0, "root") != 0) return 10;
        uid_t ru, eu, su;
        gid_t rg, eg, sg;
        getresuid(&ru, &eu, &su);
        getresgid(&rg, &eg, &sg);
        if (ru != 0 || eu != 0 || su != 0) return 11;
        if (rg != 0 || eg != 0 || sg != 0) return 12;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// The suites' set-id copies run as the kernel runs set-id programs: the
// invoker's real ids, the copy's owner or group as effective ids.
TEST(InvokerRights, SetIdCopiesRunWithRaisedEffectiveIds) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    const vqtest::SetIdResult u = vqtest::runSetIdCopy("/usr/bin/id", vqtest::kSetUid, {});
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_NE(u.out.find("uid=65534"), std::string::npos) << u.out;
    EXPECT_NE(u.out.find("euid=0"), std::string::npos) << u.out;
    const vqtest::SetIdResult g = vqtest::runSetIdCopy("/usr/bin/id", vqtest::kSetGid, {});
    EXPECT_NE(g.out.find("egid=4242"), std::string::npos) << g.out;
}

}  // namespace
