// File transfer between hosts: transfer arguments, the copy through the file
// service (local, upload, download), and the external remote-shell and
// remote-copy fall-back run with stand-in `rsh` and `rcp` scripts first on
// PATH.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/env_startup.h"
#include "base/hosts/name_service.h"
#include "base/wire/log_setup.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/user_identity.h"
#include "rexec/file_xfer.h"
#include "rexec/xfer_rcp.h"
#include "tests/rexec/rexec_env.h"
#include "tests/support/child_output.h"
#include "tests/support/log_record.h"

namespace {

std::string batchUser() {
    char name[VQD_USER_NAMELEN] = "";
    getVQDUser_(name, sizeof(name));
    return name;
}

// A transfer record for two arguments, parsed as the spool staging does.
struct Xfer {
    xferInfo x = {};
    Xfer(const std::string &src, const std::string &dst) {
        createXfer(&x);
        x.srcArg = strdup(src.c_str());
        x.dstArg = strdup(dst.c_str());
        EXPECT_EQ(parseXferArg(x.srcArg, &x.srcUser, &x.srcHost, &x.srcPath), 0) << src;
        EXPECT_EQ(parseXferArg(x.dstArg, &x.dstUser, &x.dstHost, &x.dstPath), 0) << dst;
    }
    ~Xfer() { destroyXfer(&x); }
};

std::vector<char> copyBuffer() { return std::vector<char>(XFER_BUFSIZE); }

// Stand-in programs in a directory put first on PATH.
struct FakeBin {
    explicit FakeBin(rxtest::RexecEnv &e) : env(e) {
        bin = e.dir.path() + "/bin";
        std::filesystem::create_directories(bin);
        e.env.set("PATH",
                  bin + ":" + std::string(getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin"));
        e.env.set("FAKE_LOG", e.dir.file("calls.log"));
    }
    void add(const std::string &name, const std::string &body) {
        env.dir.write("bin/" + name, "#!/bin/sh\necho \"" + name + " $*\" >> \"$FAKE_LOG\"\n" + body, 0755);
    }
    std::vector<std::string> calls() const {
        return vqtest::splitLines(vqtest::readFile(env.dir.file("calls.log")).value_or(""));
    }
    rxtest::RexecEnv &env;
    std::string bin;
};

// The stand-in remote shell: runs its last argument with sh -c.
const char *kRsh = "for last; do :; done\nexec sh -c \"$last\"\n";

}  // namespace

TEST(TransferArgs, Forms) {
    rxtest::RexecEnv e;
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    std::string me = vq_getmyhostname2() != nullptr ? vq_getmyhostname2() : "";
    std::string bu = batchUser();
    ASSERT_FALSE(bu.empty());
    struct {
        const char *arg;
        int rc;
        std::string user, host, path;
    } cases[] = {
        {"u1@hosta:/tmp/f1", 0, "u1", "hosta", "/tmp/f1"},
        {"@hosta:/tmp/f1", 0, bu, "hosta", "/tmp/f1"},
        {"hosta:/tmp/f1", 0, bu, "hosta", "/tmp/f1"},
        {"/tmp/f1", 0, bu, me, "/tmp/f1"},
        {"u1@:f1", 0, bu, me, "u1@:f1"},
        {"nohost.invalid:/p", 0, bu, "nohost.invalid", "/p"},
        {":a:b", 0, bu, ":a", "b"},
        {"hosta:", -1, "", "", ""},
        {"-oProxyCommand=x:/p", -1, "", "", ""},
        {"", -1, "", "", ""},
    };
    for (const auto &c : cases) {
        char *user = nullptr, *host = nullptr, *path = nullptr;
        EXPECT_EQ(parseXferArg(c.arg, &user, &host, &path), c.rc) << c.arg;
        if (c.rc == 0) {
            EXPECT_EQ(std::string(user), c.user) << c.arg;
            EXPECT_EQ(std::string(host), c.host) << c.arg;
            EXPECT_EQ(std::string(path), c.path) << c.arg;
        }
        free(user);
        free(host);
        free(path);
    }
}

TEST(CopyFile, AccountMappingRefusedBeforeAnyLookUp) {
    vqtest::CaptureFd err(2);
    vq_openlog("xfer_test", nullptr, 1, "LOG_ERR");
    xferInfo x = {};
    createXfer(&x);
    x.srcUser = strdup("a");
    x.dstUser = strdup("b");
    x.srcHost = strdup("never.looked.up");
    x.dstHost = strdup("never.looked.up");
    auto buf = copyBuffer();
    EXPECT_EQ(copyFile(&x, buf.data(), 1), -1);
    EXPECT_EQ(vqerrno, 69);
    EXPECT_EQ(x.srcAddrs, nullptr);
    EXPECT_NE(err.text().find("copyFile: JEX does not support account mapping using rcp"), std::string::npos)
        << err.text();
    destroyXfer(&x);
}

TEST(CopyFile, LocalCopySameFileAndFailedSourceRead) {
    rxtest::RexecEnv e;
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    std::string src = e.dir.write("src", "payload", 0640);
    auto buf = copyBuffer();
    {
        Xfer t(src, e.dir.file("dst"));
        EXPECT_EQ(copyFile(&t.x, buf.data(), 0), 0);
        EXPECT_EQ(vqtest::readFile(e.dir.file("dst")).value_or(""), "payload");
    }
    {
        Xfer t(src, src);
        vqtest::CaptureFd err(2);
        EXPECT_EQ(copyFile(&t.x, buf.data(), 0), 0);
        EXPECT_EQ(err.text(), src + " and " + src + " are identical\n");
    }
    {
        // A directory opens but cannot be read: the copy fails.
        Xfer t(e.dir.path() + "/server", e.dir.file("cut"));
        EXPECT_EQ(copyFile(&t.x, buf.data(), 0), -1);
        EXPECT_EQ(vqerrno, 69);
    }
    {
        Xfer t("@hosta:/a", "@hostb:/b");  // neither side local
        EXPECT_EQ(copyFile(&t.x, buf.data(), 1), -1);
        EXPECT_EQ(vqerrno, 69);
    }
}

TEST(CopyFile, UploadAndDownloadThroughTheFileService) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJexWithFileServer());
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    std::string content(3 * 1000 * 1000 + 7, 'z');  // more than one buffer
    content[5] = 'a';
    std::string src = e.dir.write("up", content, 0640);
    auto buf = copyBuffer();
    {
        Xfer t(src, "@hosta:" + e.dir.file("spool"));
        ASSERT_EQ(copyFile(&t.x, buf.data(), XFER_NEWFILE), 0) << vqerrno;
        EXPECT_EQ(vqtest::readFile(e.dir.file("spool")).value_or("") == content, true);
        // Created exclusively, read-write, without a controlling terminal,
        // with the source's mode.
        EXPECT_NE(e.rfLog().find(e.dir.file("spool") + " flags=0x9a2 mode=0640"), std::string::npos)
            << e.rfLog();
    }
    {
        Xfer t("@hosta:" + e.dir.file("spool"), e.dir.file("down"));
        ASSERT_EQ(copyFile(&t.x, buf.data(), 0), 0) << vqerrno;
        EXPECT_EQ(vqtest::readFile(e.dir.file("down")).value_or("") == content, true);
        struct stat st;
        ASSERT_EQ(stat(e.dir.file("down").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    {
        Xfer t("@hosta:" + e.dir.file("missing"), e.dir.file("none"));
        EXPECT_EQ(copyFile(&t.x, buf.data(), 0), -1);
        EXPECT_EQ(vqerrno, 69);
        EXPECT_FALSE(vqtest::readFile(e.dir.file("none")).has_value());
    }
}

// A copy is complete only when the destination's close succeeded: the file
// server answers every close with EIO here, which fails an upload (its
// destination is remote) and not a download (only its source is).
TEST(CopyFile, FailedCloseOfTheDestinationFailsTheCopy) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startFileServer({"--close-errno", "5"}));
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(e.files.port())));
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    std::string src = e.dir.write("up", "staged bytes", 0640);
    auto buf = copyBuffer();
    vqtest::SyslogRecorder log;
    {
        Xfer t(src, "@hosta:" + e.dir.file("spool"));
        errno = 0;
        EXPECT_EQ(copyFile(&t.x, buf.data(), 0), -1);
        EXPECT_EQ(vqerrno, 69);
        EXPECT_EQ(errno, EIO);
        EXPECT_TRUE(log.has("copyFile: vq_rclose() failed. ")) << "the failed close is logged";
    }
    log.clear();
    {
        Xfer t("@hosta:" + e.dir.file("spool"), e.dir.file("down"));
        EXPECT_EQ(copyFile(&t.x, buf.data(), 0), 0) << vqerrno;
        EXPECT_EQ(vqtest::readFile(e.dir.file("down")).value_or(""), "staged bytes");
        EXPECT_FALSE(log.has("vq_rclose"));
    }
}

TEST(RemoteShellCopy, DestinationPathArrivesAsOneLiteralWord) {
    rxtest::RexecEnv e;
    FakeBin fake(e);
    fake.add("rsh", kRsh);
    std::string src = e.dir.write("src", "data\n");
    std::string odd = e.dir.file("a b'c\"d$HOME;e");
    Xfer t(src, "@hosta:" + odd);
    EXPECT_EQ(doXferRcp(&t.x, XFER_NEWFILE), 0);
    EXPECT_EQ(vqtest::readFile(odd).value_or(""), "data\n");
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("rsh hosta cat > '", 0), 0u) << calls[0];
}

TEST(RemoteShellCopy, OutputMeansFailureAndRukRshIsTriedFirst) {
    rxtest::RexecEnv e;
    FakeBin fake(e);
    fake.add("rsh", "echo oops\n");
    fake.add("myrsh", "exit 3\n");
    e.env.set("VQD_RSH", "myrsh -x 'two words'");  // becomes RUK_RSH outside the grid layer
    std::string src = e.dir.write("src", "data\n");
    Xfer t(src, "@hosta:" + e.dir.file("out"));
    vqtest::CaptureFd err(2);
    EXPECT_EQ(doXferRcp(&t.x, XFER_NEWFILE), -1);
    EXPECT_EQ(err.text(), "rsh: oops\n");
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("myrsh -x two words hosta cat > '", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("rsh hosta ", 0), 0u) << calls[1];
}

TEST(RemoteShellCopy, UnreadableSourceFails) {
    rxtest::RexecEnv e;
    FakeBin fake(e);
    fake.add("rsh", kRsh);
    Xfer t(e.dir.file("missing"), "@hosta:" + e.dir.file("out"));
    EXPECT_EQ(doXferRcp(&t.x, XFER_NEWFILE), -1);
    EXPECT_TRUE(fake.calls().empty());  // the child exits before running it
}

TEST(RemoteCopy, ArgumentsPassUnchanged) {
    rxtest::RexecEnv e;
    FakeBin fake(e);
    fake.add("rcp", "exit 0\n");
    fake.add("failcp", "exit 1\n");
    std::string src = e.dir.write("s p", "x");
    Xfer t(src, "@hosta:/spool/with space");
    EXPECT_EQ(doXferRcp(&t.x, 0), 0);
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0], "rcp -p " + src + " @hosta:/spool/with space");
    EXPECT_NE(xferRemoteCmd_("/p", false, std::vector<char>(600).data(), 600), false);
    char cmd[600];
    ASSERT_TRUE(xferRemoteCmd_("/it's", false, cmd, sizeof(cmd)));
    EXPECT_STREQ(cmd, "cat >>! '/it'\\''s'");
    EXPECT_FALSE(xferRemoteCmd_(std::string(600, 'p').c_str(), true, cmd, sizeof(cmd)));
}

// A local file whose relative name begins with '-' reaches the copy program
// as a path, never as an option: rcp would take "-r" for recursion, scp an
// "-o" for a command to run.
TEST(RemoteCopy, LocalNameStartingWithDashIsNoOption) {
    rxtest::RexecEnv e("VQD_REMOTE_COPY_CMD=\"scp -p\"\n");
    FakeBin fake(e);
    fake.add("scp", "exit 0\n");
    ASSERT_EQ(chdir(e.dir.path().c_str()), 0);  // the case runs in a process of its own
    const char *names[] = {"-r", "-oProxyCommand=touch pwned"};
    for (const char *name : names) {
        e.dir.write(name, "x");
        Xfer t(name, "@hosta:/spool/f");
        EXPECT_EQ(doXferRcp(&t.x, 0), 0) << name;
    }
    std::vector<std::string> want;
    for (const char *name : names) want.push_back(std::string("scp -p ./") + name + " @hosta:/spool/f");
    EXPECT_EQ(fake.calls(), want);
}

TEST(RemoteCopy, ConfiguredProgramAndItsFailure) {
    rxtest::RexecEnv e("VQD_REMOTE_COPY_CMD=\"failcp -q\"\n");
    FakeBin fake(e);
    fake.add("failcp", "exit 1\n");
    Xfer t(e.dir.write("s", "x"), "@hosta:/spool/f");
    EXPECT_EQ(doXferRcp(&t.x, 0), -1);
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0], "failcp -q " + e.dir.file("s") + " @hosta:/spool/f");
}

// SIGCHLD inherited as ignored: the status of the remote shell and of the
// copy program is still read, and the caller's setting comes back.
TEST(RemoteCopy, StatusReadWithSigchldInheritedAsIgnored) {
    rxtest::RexecEnv e;
    FakeBin fake(e);
    fake.add("rsh", kRsh);
    fake.add("rcp", "exit 0\n");
    std::string src = e.dir.write("src", "data\n");
    signal(SIGCHLD, SIG_IGN);
    Xfer shell(src, "@hosta:" + e.dir.file("out"));
    EXPECT_EQ(doXferRcp(&shell.x, XFER_NEWFILE), 0);
    EXPECT_EQ(vqtest::readFile(e.dir.file("out")).value_or(""), "data\n");
    Xfer copy(src, "@hosta:/spool/f");
    EXPECT_EQ(doXferRcp(&copy.x, 0), 0);
    struct sigaction now;
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    signal(SIGCHLD, SIG_DFL);
    EXPECT_EQ(fake.calls().size(), 2u);
}

// A caller under "ignore" keeps what "ignore" gives it across one copy that
// succeeds: a child that ended before the caller set "ignore" is still its
// own to wait for, and one that ends while the copy runs leaves no zombie.
// Each row runs in a child of its own, which is that caller.
TEST(RemoteCopy, CallersOtherChildrenStayAsIgnoreLeavesThem) {
    rxtest::RexecEnv e;
    FakeBin fake(e);
    // The copy program ends the caller's other child, if there is one, and
    // returns once that child has ended (a zombie, or gone).
    fake.add("rcp",
             "[ -z \"$OTHER\" ] && exit 0\n"
             "kill \"$OTHER\"\n"
             "while grep -q '^State:[[:space:]]*[A-Y]' /proc/\"$OTHER\"/status 2>/dev/null; do sleep 0.01; done\n"
             "exit 0\n");
    std::string src = e.dir.write("src", "data\n");
    const struct {
        const char *what;
        bool earlier;  // the child ended before "ignore"; else it ends during the copy
        std::string want;
    } rows[] = {
        {"ended before ignore", true, "copied exit 7"},
        {"ends during the copy", false, "copied no zombie"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::string got = vqtest::childOutput([&] {
            signal(SIGCHLD, SIG_DFL);
            pid_t other = fork();
            if (other == 0) {
                if (!r.earlier) pause();
                _exit(7);
            }
            if (r.earlier) {
                siginfo_t info;
                if (waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT) != 0)
                    return std::string("no zombie to start with");
            } else {
                setenv("OTHER", std::to_string(other).c_str(), 1);
            }
            signal(SIGCHLD, SIG_IGN);
            Xfer copy(src, "@hosta:/spool/f");
            std::string out = doXferRcp(&copy.x, 0) == 0 ? "copied " : "failed ";
            if (!r.earlier) {
                // A zombie still takes a signal; a reaped child is gone.
                out += kill(other, 0) != 0 && errno == ESRCH ? "no zombie" : "zombie left";
                // Whatever happened, the child holds this report's pipe: it
                // must not outlive the row.
                kill(other, SIGKILL);
                return out;
            }
            int st = -1;
            pid_t got = waitpid(other, &st, WNOHANG);
            if (got != other) return out + "waitpid " + std::to_string(got) + " " + strerror(errno);
            return out + (WIFEXITED(st) ? "exit " + std::to_string(WEXITSTATUS(st)) : "signal");
        });
        EXPECT_EQ(got, r.want);
    }
    EXPECT_EQ(fake.calls().size(), 2u);
}
