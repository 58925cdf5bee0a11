// Authentication of the calling user: kinds, the external program's client
// mode, and the secrecy of the token.
#include "base/wire/auth_user.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/msg_header.h"
#include "base/wire/user_identity.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

// Gives each test a known environment and an empty server directory of its own. VQD_SERVERDIR
// points there, so idgate is missing until installStub() has been called.
class AuthUser : public ::testing::Test {
protected:
    void SetUp() override {
        // This name ends the log file's name, authtest.log.hosta, which the log test reads.
        env_.set("VIRTUAL_HOSTNAME", "hosta");
        // Values left in the caller's environment would change what the stub prints and how it
        // exits.
        env_.unset("STUB_RECORD");
        env_.unset("STUB_OUTPUT");
        env_.unset("STUB_EXIT");
        env_.unset("VQB_SUB_ABORT_VALUE");
        env_.unset("VQD_IDGATE_CLIENT");
        env_.unset("VQD_IDGATE_SERVER");
        setConfParam("VQD_AUTH", nullptr);
        setConfParam("VQD_SERVERDIR", serverDir_.path().c_str());
        // logclass and vqerrno outlive a test, so they are set back before the next one.
        logclass = 0;
        vqerrno = 0;
    }
    void TearDown() override {
        // The log directory is local to a test body and gone by now, while the log settings would
        // carry over into later tests.
        resetLog_();
        logclass = 0;
    }
    // Puts the stub program into the server directory as "idgate".
    void installStub() {
        const auto stub = vqtest::readFile(std::string(VQ_TEST_DATA_DIR) + "/auth/idgate");
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(stub.has_value());
        // The mode makes the copy executable, as it is run as a program.
        serverDir_.write("idgate", *stub, 0755);
    }
    static std::string myName() {
        struct passwd *pw = getpwuid(getuid());
        return pw != nullptr ? pw->pw_name : "";
    }

    vqtest::EnvGuard env_;
    vqtest::TempDir serverDir_;
};

TEST_F(AuthUser, KindFollowsVqdAuth) {
    struct Row {
        const char *value;
        int kind;
    };
    // The match is exact: "IDENT" and unknown words give kind 0, although getVQDAuthKind() still
    // returns the text as set.
    const Row rows[] = {{nullptr, 0}, {"ident", 1}, {"xyz", 0}, {"IDENT", 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value ? r.value : "(unset)");
        setConfParam("VQD_AUTH", r.value);
        if (r.value == nullptr)
            EXPECT_EQ(getVQDAuthKind(), nullptr);
        else
            EXPECT_STREQ(getVQDAuthKind(), r.value);
        vqdAuth a{};
        // Matches no row, so the expected kind has to be written by getAuth_.
        a.kind = 99;
        ASSERT_EQ(getAuth_(&a, "hostb"), 0);
        EXPECT_EQ(a.kind, r.kind);
        EXPECT_EQ(a.uid, static_cast<int32_t>(getuid()));
        EXPECT_EQ(a.gid, static_cast<int32_t>(getgid()));
        EXPECT_EQ(std::string(a.userName), myName());
        EXPECT_EQ(a.k.filler, 0);
    }
}

TEST_F(AuthUser, IdgateOutputBecomesTheCredentialByteForByte) {
    installStub();
    setConfParam("VQD_AUTH", "idgate");
    // The newline belongs to the token, which makes it four bytes long and not three.
    env_.set("STUB_OUTPUT", "abc\n");
    const std::string record = serverDir_.file("record");
    env_.set("STUB_RECORD", record);
    ASSERT_EQ(putIdgateClientEnvVar("cli-mode"), 0);
    ASSERT_EQ(putIdgateServerEnvVar(nullptr), 0);

    vqdAuth a{};
    ASSERT_EQ(getAuth_(&a, "hostb"), 0);
    EXPECT_EQ(a.kind, 3);
    ASSERT_EQ(a.k.authToken.len, 4);
    ASSERT_NE(a.k.authToken.data, nullptr);
    EXPECT_EQ(std::string(a.k.authToken.data, 4), "abc\n");
    // The terminator lies behind len, so the buffer has at least five bytes. The caller owns it
    // and frees it.
    EXPECT_EQ(a.k.authToken.data[4], '\0');
    free(a.k.authToken.data);

    // The record holds the program's arguments, then the two variables. The null server value set
    // above appears as empty text.
    EXPECT_EQ(vqtest::readFile(record).value_or(""), "-c\nhostb\nclient=cli-mode\nserver=\n");
}

TEST_F(AuthUser, IdgateFailuresGiveError79) {
    installStub();
    setConfParam("VQD_AUTH", "idgate");
    struct Row {
        const char *what;
        const char *output;
        const char *exitCode;
        const char *abortValue;
    };
    // No output is a failure even with exit code 0. In the second row a token is printed, but the
    // exit code equals VQB_SUB_ABORT_VALUE, so it is dropped.
    const Row rows[] = {
        {"prints nothing", nullptr, "0", nullptr},
        {"exits with the abort value", "abc\n", "97", "97"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.output) env_.set("STUB_OUTPUT", r.output); else env_.unset("STUB_OUTPUT");
        env_.set("STUB_EXIT", r.exitCode);
        if (r.abortValue) env_.set("VQB_SUB_ABORT_VALUE", r.abortValue);
        vqdAuth a{};
        vqerrno = 0;
        EXPECT_EQ(getAuth_(&a, "hostb"), -1);
        EXPECT_EQ(vqerrno, 79);
        EXPECT_EQ(a.kind, 3);
        // A failure leaves no token behind, so the caller has nothing to free.
        EXPECT_EQ(a.k.authToken.data, nullptr);
    }
    // Another exit code is no failure.
    env_.unset("VQB_SUB_ABORT_VALUE");
    env_.set("STUB_OUTPUT", "ok");
    env_.set("STUB_EXIT", "1");
    vqdAuth a{};
    ASSERT_EQ(getAuth_(&a, "hostb"), 0);
    // Exactly the two bytes of "ok", although the program ended with exit code 1.
    EXPECT_EQ(a.k.authToken.len, 2);
    free(a.k.authToken.data);
}

TEST_F(AuthUser, MissingProgramOrServerDirectoryGivesError79) {
    setConfParam("VQD_AUTH", "idgate");
    vqdAuth a{};
    EXPECT_EQ(getAuth_(&a, "hostb"), -1);  // no idgate in the directory
    EXPECT_EQ(vqerrno, 79);
    setConfParam("VQD_SERVERDIR", nullptr);
    vqerrno = 0;
    EXPECT_EQ(getIdgate(&a.k.authToken, "hostb"), -1);
    EXPECT_EQ(vqerrno, 79);
    // A directory whose path does not fit the 1024-byte path buffer.
    setConfParam("VQD_SERVERDIR", ("/" + std::string(1020, 'd')).c_str());
    // The directory set above has 1021 characters; with "/idgate" added the path would need 1028.
    vqerrno = 0;
    EXPECT_EQ(getIdgate(&a.k.authToken, "hostb"), -1);
    EXPECT_EQ(vqerrno, 79);
    EXPECT_EQ(a.k.authToken.data, nullptr);
}

TEST_F(AuthUser, TokenNeverReachesTheLog) {
    installStub();
    vqtest::TempDir logDir;
    _vq_openlog("authtest", logDir.path().c_str(), 0, "LOG_DEBUG3");
    logclass = -1;  // every class, LC_AUTH, LC_TRACE and LC_XDRVERSION included
    setConfParam("VQD_AUTH", "idgate");
    // An unusual text, so a hit for "s3cr3t" in the log can only stem from the token. Its 18
    // characters are the len=18 expected in the log below.
    const std::string secret = "s3cr3t-T0KEN-value";
    env_.set("STUB_OUTPUT", secret);

    vqdAuth a{};
    ASSERT_EQ(getAuth_(&a, "hostb"), 0);
    // Frame it and read it back, so that the codecs' debug lines run too.
    VQDHeader h;
    initVQDHeader_(&h);
    std::vector<char> buf(256);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    ASSERT_EQ(xdr_encodeMsg(&x, nullptr, &h, nullptr, 0, &a), 1);
    xdr_destroy(&x);
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    VQDHeader d{};
    vqdAuth back{};
    // The header comes first in the stream and has to be decoded first, because xdr_vqdAuth needs
    // it to know the form of the block.
    ASSERT_TRUE(xdr_VQDHeader(&x, &d));
    ASSERT_TRUE(xdr_vqdAuth(&x, &back, &d));
    xdr_destroy(&x);
    EXPECT_EQ(std::string(back.k.authToken.data), secret);
    // Decoding allocated its own copy of the token, so both copies are freed.
    free(back.k.authToken.data);
    free(a.k.authToken.data);

    // The failing paths write their lines too.
    env_.set("STUB_EXIT", "97");
    env_.set("VQB_SUB_ABORT_VALUE", "97");
    vqdAuth failed{};
    EXPECT_EQ(getAuth_(&failed, "hostb"), -1);
    // The system message is a second way for text to get out, so it is checked as well as the log.
    EXPECT_EQ(std::string(vq_sysmsg()).find("s3cr3t"), std::string::npos);

    const std::string log = vqtest::readFile(logDir.file("authtest.log.hosta")).value_or("");
    // These lines must be present; otherwise a missing or empty log would pass the last check
    // without proving anything.
    EXPECT_NE(log.find("runIdgate: <" + serverDir_.file("idgate") + "> got len=18"), std::string::npos)
        << log;
    EXPECT_NE(log.find("runIdgate(): path=<"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
}

TEST_F(AuthUser, IdgateEnvironmentSetters) {
    struct Row {
        int (*setter)(const char *);
        const char *name;
    };
    const Row rows[] = {
        {putIdgateClientEnvVar, "VQD_IDGATE_CLIENT"},
        {putIdgateServerEnvVar, "VQD_IDGATE_SERVER"},
        {putIdgateStartModeEnvVar, "VQD_IDGATE_STARTMODE"},
        {putIdgateAuxDataEnvVar, "VQD_IDGATE_AUX_DATA"},
        {putIdgateAuxStatusEnvVar, "VQD_IDGATE_AUX_STATUS"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        env_.unset(r.name);  // restored afterwards
        ASSERT_EQ(r.setter("v1"), 0);
        EXPECT_STREQ(getenv(r.name), "v1");
        // Null does not remove the variable: it stays defined with an empty value.
        ASSERT_EQ(r.setter(nullptr), 0);
        ASSERT_NE(getenv(r.name), nullptr);
        EXPECT_STREQ(getenv(r.name), "");
    }
}

}  // namespace
