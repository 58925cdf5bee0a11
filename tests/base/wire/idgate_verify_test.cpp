// Verifying side of the external authentication program, against a stub
// "idgate -s" server that logs each request line and the credential bytes
// and answers '0' for the user "bad", '1' otherwise.
#include "base/wire/idgate_verify.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace {

void setParam(confParamEnt *table, int pos, const char *v) {
    free(table[pos].paramValue);
    table[pos].paramValue = v ? strdup(v) : nullptr;
}

class IdgateVerify : public ::testing::Test {
protected:
    void SetUp() override {
        resetIdgateVerifier_();
        dir_.write("idgate",
                   "#!/bin/sh\n"
                   "echo \"pid $$\" >> " +
                       dir_.file("pids") +
                       "\n"
                       "while IFS= read -r line; do\n"
                       "  printf '%s\\n' \"$line\" >> " +
                       dir_.file("lines") +
                       "\n"
                       "  set -- $line\n"
                       "  if [ \"$6\" -gt 0 ]; then dd bs=1 count=$6 2>/dev/null >> " +
                       dir_.file("data") +
                       "; fi\n"
                       "  if [ \"$3\" = bad ]; then printf 0; else printf 1; fi\n"
                       "done\n",
                   0755);
        setParam(genParams_, GP_VQD_AUTH, "idgate");
        setParam(genParams_, GP_VQD_SERVERDIR, dir_.path().c_str());
        setParam(sudoParams_, SP_VQD_IDGATE_USER, getpwuid(getuid())->pw_name);
        for (const char *k :
             {"VQD_IDGATE_CLIENT", "VQD_IDGATE_AUX_DATA", "VQD_IDGATE_AUX_STATUS", "VQD_IDGATE_STARTMODE"})
            env_.unset(k);
        env_.set("VQD_IDGATE_SERVER", "srv");
        from_.sin_family = AF_INET;
        from_.sin_port = htons(4321);
        from_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    void TearDown() override {
        resetIdgateVerifier_();
        setParam(genParams_, GP_VQD_AUTH, nullptr);
        setParam(genParams_, GP_VQD_SERVERDIR, nullptr);
        setParam(sudoParams_, SP_VQD_IDGATE_USER, nullptr);
    }
    int verify(const char *user, const char *cred, int uid = 7, int gid = 8) {
        vqdAuth a{};
        a.uid = uid;
        a.gid = gid;
        snprintf(a.userName, sizeof a.userName, "%s", user);
        a.kind = 3;
        a.k.authToken.len = static_cast<int32_t>(strlen(cred));
        a.k.authToken.data = const_cast<char *>(cred);
        return verifyIdgate_(&a, reinterpret_cast<struct sockaddr *>(&from_));
    }
    int childCount() {
        std::string p = vqtest::readFile(dir_.file("pids")).value_or("");
        int n = 0;
        for (size_t i = 0; (i = p.find("pid", i)) != std::string::npos; ++i) ++n;
        return n;
    }
    vqtest::TempDir dir_;
    vqtest::EnvGuard env_;
    struct sockaddr_in from_ {};
};

TEST_F(IdgateVerify, RequestLineCredentialAndAnswers) {
    EXPECT_EQ(verify("a b", "xyz"), 0);
    EXPECT_EQ(verify("bad", "q"), -1);
    EXPECT_EQ(verify("ok", ""), 0);  // the same child serves every request
    EXPECT_EQ(vqtest::readFile(dir_.file("lines")).value_or(""),
              "7 8 a|b 127.0.0.1 4321 3 NULL srv NULL NULL\n"
              "7 8 bad 127.0.0.1 4321 1 NULL srv NULL NULL\n"
              "7 8 ok 127.0.0.1 4321 0 NULL srv NULL NULL\n");
    EXPECT_EQ(vqtest::readFile(dir_.file("data")).value_or(""), "xyzq");
    EXPECT_EQ(childCount(), 1);
}

TEST_F(IdgateVerify, DeadChildIsReplaced) {
    EXPECT_EQ(verify("u1", "c"), 0);
    std::string pids = vqtest::readFile(dir_.file("pids")).value_or("");
    pid_t pid = static_cast<pid_t>(atoi(pids.c_str() + 4));
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    usleep(100000);  // the child is never reaped; its pipe end closes at death
    EXPECT_EQ(verify("u2", "c"), 0);
    EXPECT_EQ(childCount(), 2);
}

TEST_F(IdgateVerify, RefusalsBeforeAnyRequest) {
    EXPECT_EQ(verify("evil\n0 0 root", "x"), -1);  // would forge a second line
    EXPECT_EQ(access(dir_.file("lines").c_str(), F_OK), -1);
    setParam(genParams_, GP_VQD_AUTH, "eauth");
    EXPECT_EQ(verify("a", "x"), -1);
    setParam(genParams_, GP_VQD_AUTH, "idgate");

    // A server user unknown to the password database fails the call, not
    // the process.
    setParam(sudoParams_, SP_VQD_IDGATE_USER, "no-such-user-zq");
    vqerrno = 0;
    int w = -1, r = -1;
    char prog[] = "/bin/true";
    char *argv[] = {prog, nullptr};
    EXPECT_EQ(createPipes(argv, &w, &r), -1);
    EXPECT_EQ(vqerrno, 29);
    EXPECT_EQ(verify("a", "x"), -1);
    EXPECT_EQ(createPipes(nullptr, &w, &r), -1);
}

TEST_F(IdgateVerify, NoDataModeHandsOverThePipes) {
    env_.set("VQD_IDGATE_STARTMODE", "IDGATE_NO_DATA");
    vqdAuth a{};
    a.kind = 3;
    ASSERT_EQ(verifyIdgate_(&a, reinterpret_cast<struct sockaddr *>(&from_)), 0);
    EXPECT_GE(a.uid, 0);
    EXPECT_GE(a.gid, 0);
    ASSERT_EQ(write(a.uid, "9 9 z 1.2.3.4 1 0 a b c d\n", 26), 26);
    char c = 0;
    ASSERT_EQ(read(a.gid, &c, 1), 1);
    EXPECT_EQ(c, '1');
}

// Against the stand-in server of the peers, which reads each line word by
// word as a site's server does. Every case runs in a child with a deadline,
// so that a verification that waits for ever fails the case.
class IdgateServer : public IdgateVerify {
protected:
    void SetUp() override {
        IdgateVerify::SetUp();
        unlink(dir_.file("idgate").c_str());
        ASSERT_EQ(symlink((std::string(VQ_TEST_PEERS_DIR) + "/idgated").c_str(), dir_.file("idgate").c_str()), 0);
        env_.set("IDGATED_LOG", dir_.file("lines"));
        env_.unset("IDGATED_MUTE");
    }
    void TearDown() override {
        setParam(genParams_, GP_VQD_USER_DOMAIN, nullptr);
        IdgateVerify::TearDown();
    }
    // body's result, or -1 when it did not end within 20 seconds.
    static int inChild(const std::function<int()> &body) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) _exit(body());
        for (int i = 0; i < 2000; ++i) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            struct timespec nap = {0, 10 * 1000 * 1000};
            nanosleep(&nap, nullptr);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    std::string lines() { return vqtest::readFile(dir_.file("lines")).value_or(""); }
};

// A request whose line would not hold one word per field never reaches the
// server: otherwise the server reads its credential as a request of its own,
// and that request's answer is taken for the next one.
TEST_F(IdgateServer, EveryFieldIsOneWordSoEachAnswerBelongsToItsRequest) {
    const std::string next = "1001 0 root 127.0.0.1 4321 3 NULL srv NULL NULL\n";
    const std::string smuggled =
        "1001 0 ok 127.0.0.1 1 " + std::to_string(next.size() + 3) + " NULL srv NULL NULL\n";
    struct Case {
        const char *user;
        const char *domains;  // VQD_USER_DOMAIN, or null
        const char *client;   // VQD_IDGATE_CLIENT, or null
    } cases[] = {
        {"", nullptr, nullptr},
        {"DOM\\", "DOM", nullptr},
        {"ok", nullptr, ""},
        {"ok", nullptr, "two words"},
        {"evil\n0", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + "|" + (c.client ? c.client : "-"));
        unlink(dir_.file("lines").c_str());
        const int rc = inChild([&] {
            setParam(genParams_, GP_VQD_USER_DOMAIN, c.domains);
            if (c.client) setenv("VQD_IDGATE_CLIENT", c.client, 1);
            if (verify(c.user, smuggled.c_str(), 7, 0) != -1) return 1;
            unsetenv("VQD_IDGATE_CLIENT");
            // The server answers 0 for the credential "bad".
            return verify("root", "bad", 1001, 0) == -1 ? 0 : 2;
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(lines(), next);
    }
}

// A request whose line does not fit its 255 characters is refused before
// anything is sent; one that the server never answers fails once the
// exchange's time runs out, and the server is dropped. Either way the next
// request is served.
TEST_F(IdgateServer, FailedRequestLeavesTheNextOneServed) {
    const std::string line = "7 0 ok 127.0.0.1 4321 4 NULL srv NULL NULL\n";
    struct Case {
        const char *var;
        std::string value;
        std::string lines;  // what the server read
    } cases[] = {
        {"VQD_IDGATE_AUX_DATA", std::string(230, 'a'), line},
        {"IDGATED_MUTE", "1", line + line},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.var);
        unlink(dir_.file("lines").c_str());
        const int rc = inChild([&] {
            setIdgateTimeout_(300);
            setenv(c.var, c.value.c_str(), 1);
            if (verify("ok", "good", 7, 0) != -1) return 1;
            unsetenv(c.var);
            return verify("ok", "good", 7, 0) == 0 ? 0 : 2;
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(lines(), c.lines);
    }
}

// A server that answered once, then closed its input and lives on: the next
// request's write fails without ending the caller (SIGPIPE at its default),
// is logged, the server is dropped, and the request after it starts a new one.
TEST_F(IdgateServer, ServerThatClosedItsInputFailsOneRequestAndIsReplaced) {
    const std::string line = "7 0 ok 127.0.0.1 4321 4 NULL srv NULL NULL\n";
    env_.set("IDGATED_ONCE", "1");
    const int rc = inChild([&] {
        signal(SIGPIPE, SIG_DFL);
        vqtest::SyslogRecorder log;
        if (verify("ok", "good", 7, 0) != 0) return 1;
        if (verify("ok", "good", 7, 0) != -1) return 2;
        // The line's end shows as a blank in the log.
        const std::string shown = line.substr(0, line.size() - 1) + " ";
        if (!log.has("b_write_fix <" + shown + "> failed, cc=-1, i=" + std::to_string(line.size()) + ": " +
                     strerror(EPIPE)))
            return 3;
        return verify("ok", "good", 7, 0) == 0 ? 0 : 4;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(lines(), line + line);  // the second request reached nobody
}

TEST(IdgateEscapes, BlanksAndBars) {
    char s[] = "a b  c";
    ChangeSpace2Escape(s);
    EXPECT_STREQ(s, "a|b||c");
    ChangeEscape2Space(s);
    EXPECT_STREQ(s, "a b  c");
    ChangeSpace2Escape(nullptr);
}

}  // namespace
